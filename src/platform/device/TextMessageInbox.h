// The phone's text messages: what reaches this phone by SMS (a verification code a server sends to its number), as
// the phone itself receives it, outside any app. A sender anywhere in the program (another thread, a server in the
// same process) hands a message to the phone through a `Line`; the phone takes it on its main thread, keeps the
// newest few, and announces each on the notification centre, where the phone's own parts show it (a banner over
// the app, the keyboard's offer of the code it carries). Nothing else of the program reads them: a message is
// shown on the phone's screen and nowhere else, never written to a file or the console.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

namespace platform {

struct TextMessage {
  std::string sender;
  std::string text;
  TimePoint received{};
};

class TextMessageInbox {
 public:
  // Posted on the main thread when a message has arrived; its user info is the TextMessage.
  static constexpr const char* kMessageDidArrive = "platform.TextMessageDidArrive";
  // The messages kept, the newest last.
  static constexpr size_t kMostKept = 20;
  // How long the keyboard offers a code from a message, as a phone's keyboard offers only a fresh one.
  static constexpr Duration kCodeOfferedFor = std::chrono::minutes(10);

  // The current Process's inbox. Main thread.
  static TextMessageInbox& shared();

  // A way to send to this phone, held by whoever sends: any thread, and after the phone has ended (the message is
  // then dropped, as a text to a phone that is off).
  class Line {
   public:
    Line() = default;
    // False when no phone takes it any more. However fast a sender sends, what waits for the phone's thread is
    // at most the newest kMostKept of a line, what the inbox would keep of them anyway.
    bool send(std::string sender, std::string text) const;

   private:
    friend class TextMessageInbox;
    struct Waiting;
    explicit Line(LoopHandle loop);
    LoopHandle loop_;
    std::shared_ptr<Waiting> waiting_;
  };
  // A line to the current Process's phone. Any thread with a current Process.
  static Line line();

  // Takes a message as it arrives. Main thread.
  void receive(std::string sender, std::string text);
  const std::vector<TextMessage>& messages() const { return messages_; }
  // The code the newest message still fresh carries (its first run of 4 to 8 digits standing alone); none when no
  // fresh message carries one.
  std::optional<std::string> offeredCode() const;

 private:
  friend class Process;
  TextMessageInbox() = default;
  std::vector<TextMessage> messages_;
};

// The verification code a message's words carry: the first run of 4 to 8 ASCII digits with no digit beside it.
std::optional<std::string> codeInMessage(std::string_view text);

}  // namespace platform
