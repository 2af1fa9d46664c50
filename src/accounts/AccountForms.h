// What the account forms (login, verification code) share: the app-wide loading HUD they wait under, ending
// the editing of a form, and the upward move of a form while the keyboard covers its lower fields on the
// small screen. Main thread.
#pragma once

#include <memory>

namespace ui {
class ProgressHUD;
class View;
}  // namespace ui

namespace account_forms {

// The application delegate's spinner; for a screen shown without the delegate's window, one kept on the key
// window and reused. Null without any window. Owned by the window it covers.
std::shared_ptr<ui::ProgressHUD> spinner();

// The keyboard goes down when a text input inside `root` has it.
void endEditing(ui::View& root);
// A touch that ends on `root`'s background closes the keyboard.
void endEditingOnBackgroundTap(const std::shared_ptr<ui::View>& root);

// The phones whose screen mode is 640 by 960 pixels, where the keyboard covers the lower form fields.
bool isSmallScreen();

// Moves the view by `dy` points (negative: up) from wherever it is now, over 0.25 s.
void moveView(ui::View& view, double dy);

}  // namespace account_forms
