// Border and corner helpers for any view: each also turns clipping to the bounds on. Main thread.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace set_border {

void setborderWidth(ui::View& view, float width, const ui::Color& borderColor, float cornerRadius);
void setborderCornerRadius(ui::View& view, float cornerRadius);

}  // namespace set_border
