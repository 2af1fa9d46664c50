// The hosted service's feedback thread of this device: what the person wrote to the developers, under the
// thread's title and with the contact the app gave (none: the person left none). This in-process stand-in keeps
// the thread for the Process's life, as the service keeps it on its side; nothing leaves the device. Any thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Clock.h"

namespace platform {
class Process;
}

namespace platform::backend {

struct FeedbackMessage {
  std::string content;
  WallTime time{};
};

class UserFeedback {
 public:
  static UserFeedback& shared();

  // Adds the text, without blanks at either end, to the thread; the thread takes the title and contact of its
  // latest message. False, and nothing kept, for a text of blanks only.
  bool send(const std::string& title, const std::optional<std::string>& contact, const std::string& content);

  // Empty before the first message.
  std::string title() const;
  std::optional<std::string> contact() const;
  // Oldest first.
  std::vector<FeedbackMessage> messages() const;

 private:
  friend class platform::Process;
  UserFeedback() = default;
  mutable std::mutex mutex_;
  std::string title_;
  std::optional<std::string> contact_;
  std::vector<FeedbackMessage> messages_;
};

}  // namespace platform::backend
