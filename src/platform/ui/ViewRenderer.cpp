#include "platform/ui/ViewRenderer.h"

#include <algorithm>
#include <typeinfo>

#include "platform/ui/Animation.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

void drawTree(View& view, GraphicsContext& context, const WindowLayer* root) {
  // What a person sees now: animated changes part way through.
  const double alpha = view.presentationAlpha();
  if (view.isHidden() || alpha < 0.01) return;
  const Rect shown = view.presentationFrame();
  const Rect local({0, 0}, shown.size);
  context.saveState();
  if (!root) context.translate(shown.x(), shown.y());
  const bool translucent = alpha < 1;
  if (translucent) context.beginTransparencyLayer();

  // The view's own content comes first: what drawing changes of its look shows in this same picture. A plain view
  // or window draws none, and setting aside a picture of its size for nothing cost a screen's picture a third more.
  const bool ownContent = typeid(view) != typeid(View) && typeid(view) != typeid(Window);
  if (ownContent) {
    context.beginRecording(local);
    view.drawRect(context, local);
    context.endRecording();
  }

  const double radius = std::clamp(view.cornerRadius(), 0.0, std::min(local.width(), local.height()) / 2);
  if (view.clipsToBounds()) {
    context.addRoundedRect(local, radius);
    context.clipToPath();
  }
  if (!view.backgroundColor().isClear()) {
    context.setFillColor(view.backgroundColor());
    context.addRoundedRect(local, radius);
    context.fillPath();
  }
  if (ownContent) context.paintRecording();

  context.saveState();
  context.translate(-view.bounds().x(), -view.bounds().y());
  std::vector<std::shared_ptr<View>> children = view.subviews();
  for (const auto& child : children) {
    if (root == nullptr || !root->leavesOut || !root->leavesOut(*child)) drawTree(*child, context, nullptr);
  }
  context.restoreState();
  // The phone draws its status bar over the screen the key window shows, whatever lies there.
  if (root && root->statusBar && dynamic_cast<Window*>(&view) != nullptr && static_cast<Window&>(view).isKeyWindow()) {
    StatusBar::draw(context, local.width());
  }

  if (view.borderWidth() > 0 && !view.borderColor().isClear()) {
    const double w = view.borderWidth();
    context.setStrokeColor(view.borderColor());
    context.setLineWidth(w);
    context.addRoundedRect(local.insetBy(w / 2, w / 2), std::max(0.0, radius - w / 2));
    context.strokePath();
  }
  if (translucent) context.endTransparencyLayer(alpha);
  context.restoreState();
}

}  // namespace

void renderView(View& view, GraphicsContext& context) { renderView(view, context, WindowLayer{}); }

void renderView(View& view, GraphicsContext& context, const WindowLayer& layer) {
  // One moment for the whole tree: on the real clock the drawing takes time, and what moves would be drawn at
  // different moments of its way, a bar apart from the keys it rides on.
  const Animator::Still moment;
  view.layoutIfNeeded();
  drawTree(view, context, &layer);
}

ImagePtr render(View& view, double scale) {
  const Animator::Still moment;
  view.layoutIfNeeded();
  GraphicsContext context(view.bounds().size, Opacity::NotOpaque, scale);
  const WindowLayer whole;
  drawTree(view, context, &whole);
  return context.makeImage();
}

}  // namespace ui
