// The phone's whole screen as a person sees it, in layers: the key window; over it the app's windows the
// application lists after it that show something there (the keyboard's); over those the system's action sheets and
// alerts, which the key window holds but the phone shows above the keyboard, with what the key window holds over them
// (a toast shown while a sheet is up), in the window's order; then the status bar's marks; and above
// everything the phone's own windows (WindowLevel::Phone: a text message's banner). Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace ui {

class View;
class Window;

// Whether a view the key window holds stands above the keyboard: the system's action sheets and alerts.
bool standsAboveKeyboard(const View& view);

// What the phone draws at this moment, in the order it draws it: the key window without the views that stand above
// the keyboard; the app's windows over it that show something now (the keyboard's, once its keys have risen into
// sight, until they have gone below the edge); those views, when the key window shows; the status bar's marks; the
// phone's own windows. The picture, the screen's text and a finger all read this one account.
struct DrawnScreen {
  std::shared_ptr<Window> key;
  std::vector<std::shared_ptr<Window>> appWindows;
  std::vector<std::shared_ptr<View>> aboveKeyboard;
  std::vector<std::shared_ptr<Window>> phoneWindows;
};
// Empty (no key window) without a key window.
DrawnScreen drawnScreen();

// Whether the window is drawn on the screen now: the key window, or one over it that shows something there.
bool isOnScreen(Window& window);

// describe() of the key window, followed by that of each window over it that the picture draws, the phone's own
// last, each view where it is drawn at this moment (a keyboard on its way up at the height it has reached).
std::string describeScreen();
// The screen's layers drawn at the main screen's scale, each view where it is seen now; null without a key window.
ImagePtr renderScreen();
// The view a finger at `point` (screen points) reaches, through the layers from the top: a view of the phone's
// own windows that takes touches, a sheet or alert, then a view of a window over the key window (a key of the
// keyboard; elsewhere such a window lets the finger through), then the key window's; null when nothing takes it.
std::shared_ptr<View> hitTestScreen(Point point);

}  // namespace ui
