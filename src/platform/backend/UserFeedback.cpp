/*
 * Records this device's feedback messages in the Process-wide UserFeedback store, under one mutex.
 * Getters return copies.
 */
#include "platform/backend/UserFeedback.h"

#include "platform/intl/UnicodeText.h"
#include "platform/runtime/Process.h"

namespace platform::backend {

UserFeedback& UserFeedback::shared() { return Process::current().singleton<UserFeedback>(); }

bool UserFeedback::send(const std::string& title, const std::optional<std::string>& contact,
                        const std::string& content) {
  // Trimming and the clock read happen before the lock is taken. A blank text leaves title and
  // contact unchanged.
  std::string text = intl::trimWhitespace(content);
  if (text.empty()) return false;
  const WallTime now = Process::current().clock().wallNow();
  std::lock_guard lock(mutex_);
  title_ = title;
  contact_ = contact;
  messages_.push_back({std::move(text), now});
  return true;
}

std::string UserFeedback::title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

std::optional<std::string> UserFeedback::contact() const {
  std::lock_guard lock(mutex_);
  return contact_;
}

std::vector<FeedbackMessage> UserFeedback::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

}  // namespace platform::backend
