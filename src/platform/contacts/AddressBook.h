// The phone's address book as the app reaches it: an access request that the system answers on a thread of
// its own after a while, and the people, which only an app that was granted access sees. The book and the
// system's answers are the device profile's `addressBook`; while access is not determined, a request asks the
// person in the system's alert on the key window (the app's name wants the contacts; 不允许 / 好) and waits for
// the answer, given by a tap on the alert or by `answerAccessRequest` (which tests and the program's scripts
// give, and which takes the alert away); that answer then holds for every later request, which asks nobody.
// Any thread, unless a method says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"

namespace platform {
class Process;
}
namespace ui {
class AlertView;
}

namespace platform::contacts {

// One person as the app reads them.
struct Person {
  int32_t recordID = 0;  // the person's place in the book, from 1
  std::optional<std::string> compositeName;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::vector<std::string> phones;
  // The photo's bytes; none without a photo, or when its file cannot be read or is over kMaxPhotoBytes.
  std::optional<std::string> imageData;
};

class AddressBook {
 public:
  // Photo files larger than this are not read.
  static constexpr std::uintmax_t kMaxPhotoBytes = 8u << 20;
  // The system's question, with the app's display name for the placeholder, and its two answers.
  static constexpr const char* kAccessQuestionFormat = "“%@”想访问您的通讯录";
  static constexpr const char* kDenyTitle = "不允许";
  static constexpr const char* kAllowTitle = "好";
  // Called once, on a background thread, with whether access is granted.
  using AccessCompletion = std::function<void(bool granted)>;

  static AddressBook& current();

  AddressBookAuthorization authorizationStatus() const;
  // Asks for access. The answer comes after the profile's delay, on a background thread; while access is not
  // determined, only after the person has answered.
  void requestAccess(AccessCompletion completion);
  // The person's answer to the access question: it becomes the authorisation, and every waiting request is
  // answered with it. Returns how many requests were waiting.
  size_t answerAccessRequest(bool granted);
  size_t pendingRequests() const;
  // The system's question while it is shown; null otherwise. Main thread.
  std::shared_ptr<ui::AlertView> accessQuestion() const { return question_; }

  // Every person in the book's order; empty unless access is granted.
  std::vector<Person> allPeople() const;

 private:
  friend class platform::Process;
  AddressBook() = default;
  class QuestionAnswer;
  static void answer(AccessCompletion completion, bool granted);
  // Puts the question before the person, unless it was answered meanwhile. Main thread.
  void ask();
  // Takes the question away once an answer holds. Main thread.
  void withdrawQuestion();

  mutable std::mutex mutex_;
  std::vector<AccessCompletion> waiting_;
  bool asking_ = false;  // a question is shown or on its way to the main thread
  // Main thread only.
  std::shared_ptr<ui::AlertView> question_;
  std::shared_ptr<QuestionAnswer> questionAnswer_;
};

}  // namespace platform::contacts
