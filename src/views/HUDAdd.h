// Short-lived progress HUDs for the screens: a text with a success or error icon that hides itself after
// 0.7 s, or a dimmed spinner with a text that its caller hides. A null view means the key window. Each HUD
// belongs to the view it is added to and leaves it when hidden. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ProgressHUD.h"

namespace hud_add {

// The HUD with the image of that file name from the HUD's icon bundle ("ProgressHUD.bundle"); without such an
// image it shows the text alone.
void show(const std::string& text, const std::string& icon, ui::View* view);
void showSuccess(const std::string& text, ui::View* view);
void showError(const std::string& text, ui::View* view);
// A dimmed spinner HUD with the text; the caller hides it. Null when there is neither a view nor a key window.
std::shared_ptr<ui::ProgressHUD> showMessag(const std::string& text, ui::View* view);

}  // namespace hud_add
