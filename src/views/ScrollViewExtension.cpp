/*
 * Each setter reads the whole inset, offset or size, changes one component and writes the whole
 * value back once, so the other components keep their current values.
 */
#include "views/ScrollViewExtension.h"

namespace scroll_view_extension {

void setContentInsetTop(ui::ScrollView& s, double top) {
  ui::EdgeInsets insets = s.contentInset();
  insets.top = top;
  s.setContentInset(insets);
}

void setContentInsetBottom(ui::ScrollView& s, double bottom) {
  ui::EdgeInsets insets = s.contentInset();
  insets.bottom = bottom;
  s.setContentInset(insets);
}

void setContentInsetLeft(ui::ScrollView& s, double left) {
  ui::EdgeInsets insets = s.contentInset();
  insets.left = left;
  s.setContentInset(insets);
}

void setContentInsetRight(ui::ScrollView& s, double right) {
  ui::EdgeInsets insets = s.contentInset();
  insets.right = right;
  s.setContentInset(insets);
}

void setContentOffsetX(ui::ScrollView& s, double x) { s.setContentOffset({x, s.contentOffset().y}); }

void setContentOffsetY(ui::ScrollView& s, double y) { s.setContentOffset({s.contentOffset().x, y}); }

void setContentSizeWidth(ui::ScrollView& s, double width) { s.setContentSize({width, s.contentSize().height}); }

void setContentSizeHeight(ui::ScrollView& s, double height) { s.setContentSize({s.contentSize().width, height}); }

}  // namespace scroll_view_extension
