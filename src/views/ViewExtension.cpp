/*
 * Each setter copies the frame, changes one field and sets the whole frame back, so the view gets
 * a single frame change with the other fields unchanged.
 */
#include "views/ViewExtension.h"

namespace view_extension {

void setX(ui::View& v, double x) {
  ui::Rect f = v.frame();
  f.origin.x = x;
  v.setFrame(f);
}

void setY(ui::View& v, double y) {
  ui::Rect f = v.frame();
  f.origin.y = y;
  v.setFrame(f);
}

void setWidth(ui::View& v, double width) {
  ui::Rect f = v.frame();
  f.size.width = width;
  v.setFrame(f);
}

void setHeight(ui::View& v, double height) {
  ui::Rect f = v.frame();
  f.size.height = height;
  v.setFrame(f);
}

void setSize(ui::View& v, ui::Size size) { v.setFrame({v.frame().origin, size}); }

void setOrigin(ui::View& v, ui::Point origin) { v.setFrame({origin, v.frame().size}); }

}  // namespace view_extension
