// Reading and replacing one component of a scroll view's inset, offset or content size, the others unchanged.
// Main thread.
#pragma once

#include "platform/ui/ScrollView.h"

namespace scroll_view_extension {

// The getters only read one component of the scroll view's current value.
inline double contentInsetTop(const ui::ScrollView& s) { return s.contentInset().top; }
inline double contentInsetBottom(const ui::ScrollView& s) { return s.contentInset().bottom; }
inline double contentInsetLeft(const ui::ScrollView& s) { return s.contentInset().left; }
inline double contentInsetRight(const ui::ScrollView& s) { return s.contentInset().right; }
inline double contentOffsetX(const ui::ScrollView& s) { return s.contentOffset().x; }
inline double contentOffsetY(const ui::ScrollView& s) { return s.contentOffset().y; }
inline double contentSizeWidth(const ui::ScrollView& s) { return s.contentSize().width; }
inline double contentSizeHeight(const ui::ScrollView& s) { return s.contentSize().height; }

// Each setter reads the current value, so consecutive calls build on each other:
// setContentInsetTop then setContentInsetBottom keeps both new values.
void setContentInsetTop(ui::ScrollView& s, double top);
void setContentInsetBottom(ui::ScrollView& s, double bottom);
void setContentInsetLeft(ui::ScrollView& s, double left);
void setContentInsetRight(ui::ScrollView& s, double right);
void setContentOffsetX(ui::ScrollView& s, double x);
void setContentOffsetY(ui::ScrollView& s, double y);
void setContentSizeWidth(ui::ScrollView& s, double width);
void setContentSizeHeight(ui::ScrollView& s, double height);

}  // namespace scroll_view_extension
