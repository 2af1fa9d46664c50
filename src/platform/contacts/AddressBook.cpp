#include "platform/contacts/AddressBook.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/device/Device.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"

namespace platform::contacts {
namespace {

std::optional<std::string> readPhoto(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > AddressBook::kMaxPhotoBytes) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The file may have grown since its size was read.
  if (bytes.size() > AddressBook::kMaxPhotoBytes) return std::nullopt;
  return bytes;
}

}  // namespace

AddressBook& AddressBook::current() { return Process::current().singleton<AddressBook>(); }

AddressBookAuthorization AddressBook::authorizationStatus() const {
  return Device::current().profile().addressBook.authorization;
}

void AddressBook::answer(AccessCompletion completion, bool granted) {
  const auto delay = Device::current().profile().addressBook.answerDelay;
  dispatch::background().asyncAfter(delay, [completion = std::move(completion), granted] { completion(granted); });
}

void AddressBook::requestAccess(AccessCompletion completion) {
  if (!completion) return;
  std::unique_lock lock(mutex_);
  const auto status = authorizationStatus();
  if (status == AddressBookAuthorization::NotDetermined) {
    waiting_.push_back(std::move(completion));
    return;
  }
  lock.unlock();
  answer(std::move(completion), status == AddressBookAuthorization::Authorized);
}

size_t AddressBook::answerAccessRequest(bool granted) {
  std::vector<AccessCompletion> waiting;
  {
    std::lock_guard lock(mutex_);
    Device::current().updateProfile([granted](DeviceProfile& profile) {
      profile.addressBook.authorization =
          granted ? AddressBookAuthorization::Authorized : AddressBookAuthorization::Denied;
    });
    waiting.swap(waiting_);
  }
  for (auto& completion : waiting) answer(std::move(completion), granted);
  return waiting.size();
}

size_t AddressBook::pendingRequests() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

std::vector<Person> AddressBook::allPeople() const {
  const AddressBookFacts facts = Device::current().profile().addressBook;
  std::vector<Person> people;
  if (facts.authorization != AddressBookAuthorization::Authorized) return people;
  people.reserve(facts.people.size());
  int32_t recordID = 0;
  for (const AddressBookPerson& entry : facts.people) {
    Person person;
    person.recordID = ++recordID;
    person.compositeName = entry.compositeName;
    person.firstName = entry.firstName;
    person.lastName = entry.lastName;
    person.phones = entry.phones;
    if (entry.photo) person.imageData = readPhoto(*entry.photo);
    people.push_back(std::move(person));
  }
  return people;
}

}  // namespace platform::contacts
