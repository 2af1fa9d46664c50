/*
 * Applies border width, colour and corner radius directly to the view, switching clipping on first
 * so the rounded corners also clip the view's content.
 */
#include "views/ViewSetBorder.h"

namespace set_border {

void setborderWidth(ui::View& view, float width, const ui::Color& borderColor, float cornerRadius) {
  view.setClipsToBounds(true);
  view.setBorderWidth(width);
  view.setBorderColor(borderColor);
  view.setCornerRadius(cornerRadius);
}

void setborderCornerRadius(ui::View& view, float cornerRadius) {
  view.setClipsToBounds(true);
  view.setCornerRadius(cornerRadius);
}

}  // namespace set_border
