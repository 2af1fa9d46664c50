// Reading and replacing one part of a view's frame, the rest of the frame unchanged. Main thread.
#pragma once

#include "platform/ui/View.h"

namespace view_extension {

inline double x(const ui::View& v) { return v.frame().x(); }
inline double y(const ui::View& v) { return v.frame().y(); }
inline double width(const ui::View& v) { return v.frame().width(); }
inline double height(const ui::View& v) { return v.frame().height(); }
inline ui::Size size(const ui::View& v) { return v.frame().size; }
inline ui::Point origin(const ui::View& v) { return v.frame().origin; }

void setX(ui::View& v, double x);
void setY(ui::View& v, double y);
void setWidth(ui::View& v, double width);
void setHeight(ui::View& v, double height);
void setSize(ui::View& v, ui::Size size);
void setOrigin(ui::View& v, ui::Point origin);

}  // namespace view_extension
