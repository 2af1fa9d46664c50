#include "friends/AddressBookManager.h"

#include "Utils/JudgeString.h"
#include "platform/contacts/AddressBook.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"

AddressBookManager& AddressBookManager::instance() {
  return platform::Process::current().singleton<AddressBookManager>();
}

std::string AddressBookManager::getPhoneNumberFomat(const std::optional<std::string>& phone) {
  std::string digits;
  if (!phone) return digits;
  for (char c : *phone) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

bool AddressBookManager::doesStringContain(std::string_view text, std::string_view character) {
  // UTF-8 never begins a character inside another, so a whole character found is one of the text's.
  return !character.empty() && text.find(character) != std::string_view::npos;
}

std::shared_ptr<AddressBookModel> AddressBookManager::contactFromPerson(const platform::contacts::Person& person) {
  auto contact = std::make_shared<AddressBookModel>();
  if (person.compositeName) {
    contact->name = *person.compositeName;
  } else if (person.lastName) {
    contact->name = person.firstName ? *person.firstName + " " + *person.lastName : *person.lastName;
  } else {
    contact->name = person.firstName.value_or("");
  }
  contact->recordID = person.recordID;
  if (!person.phones.empty()) contact->tel = getPhoneNumberFomat(person.phones.front());
  if (!judge_string::isValidateMobile(contact->tel)) return nullptr;
  if (person.imageData) contact->photoImage = ui::Image::withData(*person.imageData);
  return contact;
}

void AddressBookManager::fill(AddressBookContacts& contacts) const {
  for (const platform::contacts::Person& person : platform::contacts::AddressBook::current().allPeople()) {
    if (auto contact = contactFromPerson(person)) contacts.push_back(std::move(contact));
  }
}

void AddressBookManager::getPersonInfo(Completion completion) {
  auto contacts = std::make_shared<AddressBookContacts>();
  dataArray_ = contacts;
  // The system answers on a thread of its own; the book is read on the main thread, as its list is the
  // main thread's, and whatever the answer, since a refusal simply reads as nobody.
  platform::contacts::AddressBook::current().requestAccess(
      [contacts, completion = std::move(completion)](bool) mutable {
        platform::dispatch::onMainThread([contacts, completion = std::move(completion)] {
          AddressBookManager::instance().fill(*contacts);
          if (completion) completion(contacts);
        });
      });
}
