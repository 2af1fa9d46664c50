// A text message as the phone shows it when it arrives: a rounded banner near the top of the screen with the
// messages app's name, the sender and the message's words wrapped over two lines (a longer text ends with "…"),
// over whatever the app shows. It takes no touch: a tap where it stands reaches the app under it. Main thread.
#pragma once

#include <memory>

#include "platform/device/TextMessageInbox.h"
#include "platform/ui/View.h"

namespace ui {

class Label;

class MessageBanner : public View {
 public:
  static constexpr double kHeight = 72;
  // The lines the words are wrapped over.
  static constexpr int kWordLines = 2;

  // The banner across a screen of that width, below the status bar.
  MessageBanner(double screenWidth, const platform::TextMessage& message);

  const std::shared_ptr<Label>& wordsLabel() const { return words_; }

 private:
  std::shared_ptr<Label> words_;
};

}  // namespace ui
