// What the device's e-mail and text-message composers can do: whether an e-mail account is set up, whether the
// device sends text messages, and whether the next send fails. Set by tests and the program; a new Process can
// send both and nothing fails. Main thread.
#pragma once

namespace platform {
class Process;
}

namespace platform::sharing {

class ComposerFacts {
 public:
  static ComposerFacts& current();

  bool canSendMail = true;
  bool canSendText = true;
  // Each send that is tapped while this is set fails instead.
  bool sendingFails = false;

 private:
  friend class platform::Process;
  ComposerFacts() = default;
};

}  // namespace platform::sharing
