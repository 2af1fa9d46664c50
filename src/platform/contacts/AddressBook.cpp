#include "platform/contacts/AddressBook.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/bundle/Bundle.h"
#include "platform/device/Device.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Font.h"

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

// The name the phone shows under the app's icon, which its questions name the app by.
std::string appDisplayName() {
  const Bundle& bundle = Bundle::main();
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    if (auto name = bundle.infoString(key); name && !name->empty()) return *name;
  }
  return {};
}

}  // namespace

// The person's tap on the question.
class AddressBook::QuestionAnswer : public ui::AlertViewDelegate {
 public:
  explicit QuestionAnswer(AddressBook& book) : book_(book) {}
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override {
    // The alert goes by itself after the tap.
    book_.question_.reset();
    book_.answerAccessRequest(buttonIndex != alert.cancelButtonIndex());
  }

 private:
  AddressBook& book_;
};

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
    if (asking_) return;
    asking_ = true;
    // The system puts its question up on its own turn of the main loop, not inside the app's call.
    dispatch::main().async([this] { ask(); });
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
    asking_ = false;
  }
  if (dispatch::isMainThread()) {
    withdrawQuestion();
  } else {
    dispatch::main().async([this] { withdrawQuestion(); });
  }
  for (auto& completion : waiting) answer(std::move(completion), granted);
  return waiting.size();
}

void AddressBook::ask() {
  {
    std::lock_guard lock(mutex_);
    // Answered by a script before the question came up: there is nothing left to ask.
    if (!asking_ || question_) return;
  }
  std::string title = kAccessQuestionFormat;
  title.replace(title.find("%@"), 2, appDisplayName());
  if (!questionAnswer_) questionAnswer_ = std::make_shared<QuestionAnswer>(*this);
  auto question =
      std::make_shared<ui::AlertView>(title, "", questionAnswer_, kDenyTitle, std::vector<std::string>{kAllowTitle});
  // The phone marks the answer it suggests, 好, and not the refusal.
  question->buttonAtIndex(0)->titleLabel()->setFont(ui::Font::systemFont(17));
  question->buttonAtIndex(1)->titleLabel()->setFont(ui::Font::boldSystemFont(17));
  question->show();
  if (question->isVisible()) {
    question_ = std::move(question);
    return;
  }
  // No window to ask in: the request waits for a scripted answer, and a later request asks again.
  std::lock_guard lock(mutex_);
  asking_ = false;
}

void AddressBook::withdrawQuestion() {
  auto question = std::move(question_);
  question_.reset();
  if (question && question->isVisible()) question->dismissWithClickedButtonIndex(question->cancelButtonIndex(), false);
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
