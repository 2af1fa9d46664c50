// Drawing a view tree: backgrounds, corner radii, clipping, each view's own content, subviews in order, then
// borders, with alpha. Views are laid out first. The key window, drawn whole, has the status bar (StatusBar.h) over
// what it holds. Main thread.
#pragma once

#include <functional>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

// Draws the tree with the view's bounds at the context's origin.
void renderView(View& view, GraphicsContext& context);
// What a drawing of a window leaves to a caller that draws the phone's screen in layers: the window's own
// subviews that stand above other windows, and the status bar, which it draws over all of them.
struct WindowLayer {
  std::function<bool(const View&)> leavesOut;
  bool statusBar = true;
};
void renderView(View& view, GraphicsContext& context, const WindowLayer& layer);
// A picture of the tree at `scale` (0 or less: the main screen's), the size of the view's bounds.
ImagePtr render(View& view, double scale = 0);

}  // namespace ui
