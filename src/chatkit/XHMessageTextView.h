// The input bar's growing text view: a plain text view in the chat's look (system font 16, black on white,
// left-aligned, scrolling, not scrolling to the top on a status-bar tap) that redraws whenever its text
// changes, and counts its lines the way the bar grows it: by characters per line, not by the laid-out text.
// Main thread.
#pragma once

#include <string_view>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/TextView.h"

class XHMessageTextView : public ui::TextView {
 public:
  explicit XHMessageTextView(ui::Rect frame = {});

  // How many characters fill a line: 33 on a phone, 109 on a pad.
  static long maxCharactersPerLine();
  // The text's length (in UTF-16 units, as the platform counts it) over maxCharactersPerLine, plus one.
  static long numberOfLinesForMessage(std::string_view text);
  long numberOfLinesOfText() const { return numberOfLinesForMessage(text()); }

 private:
  void setup();

  platform::ObserverToken textDidChange_;
};
