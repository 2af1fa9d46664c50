// The phone's whole screen as a person sees it: the key window and, over it, the windows the application lists
// after it that show something there (the keyboard's). Main thread.
#pragma once

#include <string>

#include "platform/ui/Image.h"

namespace ui {

// describe() of the key window, followed by that of each window over it that shows something on the screen.
std::string describeScreen();
// The key window drawn with the windows over it, at the main screen's scale; null without a key window.
ImagePtr renderScreen();

}  // namespace ui
