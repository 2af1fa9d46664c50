/*
 * Paints the clear button: a grey disc kDisc wide centred in the given rect is filled first, then
 * a white cross is stroked over it.
 */
#include "platform/ui/TextFieldClearButton.h"

#include "platform/ui/GraphicsContext.h"

namespace ui {

TextFieldClearButton::TextFieldClearButton() : Button(Rect(0, 0, kWidth, kWidth)) {}

void TextFieldClearButton::drawRect(GraphicsContext& context, const Rect& rect) {
  const Point centre = rect.center();
  context.setFillColor(Color::rgb255(142, 142, 147));
  context.addEllipse({centre.x - kDisc / 2, centre.y - kDisc / 2, kDisc, kDisc});
  context.fillPath();
  // Each arm reaches 3.5 points from the centre, making a 7-point cross inside the 19-point disc.
  const double arm = 3.5;
  context.setStrokeColor(Color::whiteColor());
  context.setLineWidth(1.6);
  context.moveTo({centre.x - arm, centre.y - arm});
  context.lineTo({centre.x + arm, centre.y + arm});
  context.moveTo({centre.x + arm, centre.y - arm});
  context.lineTo({centre.x - arm, centre.y + arm});
  context.strokePath();
}

}  // namespace ui
