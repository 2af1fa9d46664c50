#include "platform/ui/ScreenPicture.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// A window over the key one is drawn when one of its views stands on the screen where it is seen now: the
// keyboard's window holds its keys below the screen's edge while the keyboard is down, and on their way up they
// come into sight only once they have risen past it.
bool showsSomething(Window& window) {
  if (window.isHidden() || window.alpha() < 0.01) return false;
  window.layoutIfNeeded();
  const Rect screen = window.bounds();
  for (const auto& view : window.subviews()) {
    if (view->isHidden() || view->presentationAlpha() < 0.01) continue;
    const Rect frame = view->presentationFrame();
    if (frame.minX() < screen.maxX() && frame.maxX() > screen.minX() && frame.minY() < screen.maxY() &&
        frame.maxY() > screen.minY()) {
      return true;
    }
  }
  return false;
}

// The point of the screen in the view's own coordinates, for a view at the root of its tree (a window) or held by
// one at the screen's origin.
Point inRoot(const View& root, Point point) {
  const Rect frame = root.frame();
  return {point.x - frame.x() + root.bounds().x(), point.y - frame.y() + root.bounds().y()};
}

// The windows of that level drawn over the key window, in the order the application lists them.
std::vector<std::shared_ptr<Window>> windowsOver(const std::shared_ptr<Window>& key, WindowLevel level) {
  std::vector<std::shared_ptr<Window>> over;
  for (const auto& window : Application::shared().windows()) {
    if (window != key && window->level() == level && showsSomething(*window)) over.push_back(window);
  }
  return over;
}

void drawWindows(const std::vector<std::shared_ptr<Window>>& windows, const Window& key, GraphicsContext& context) {
  for (const auto& window : windows) {
    context.saveState();
    context.translate(window->frame().x() - key.frame().x(), window->frame().y() - key.frame().y());
    renderView(*window, context);
    context.restoreState();
  }
}

// The view of the windows, topmost first, that a finger at `point` reaches; a window itself lets it through.
std::shared_ptr<View> hitInWindows(const std::vector<std::shared_ptr<Window>>& windows, Point point) {
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    auto hit = (*it)->hitTest(inRoot(**it, point));
    if (hit && hit != *it) return hit;
  }
  return nullptr;
}

// The key window's sheets and alerts and what it holds over them (a toast shown while a sheet is up), in the order
// it holds them: drawn over the keyboard, one over the other as the window's own order has them.
std::vector<std::shared_ptr<View>> aboveKeyboard(const Window& key) {
  const auto& views = key.subviews();
  const auto first =
      std::find_if(views.begin(), views.end(), [](const auto& view) { return standsAboveKeyboard(*view); });
  return {first, views.end()};
}

}  // namespace

bool standsAboveKeyboard(const View& view) {
  return dynamic_cast<const ActionSheet*>(&view) != nullptr || dynamic_cast<const AlertView*>(&view) != nullptr;
}

DrawnScreen drawnScreen() {
  DrawnScreen screen;
  screen.key = Application::shared().keyWindow();
  if (!screen.key) return screen;
  screen.key->layoutIfNeeded();
  screen.appWindows = windowsOver(screen.key, WindowLevel::App);
  if (!screen.key->isHidden() && screen.key->presentationAlpha() >= 0.01) {
    screen.aboveKeyboard = aboveKeyboard(*screen.key);
  }
  screen.phoneWindows = windowsOver(screen.key, WindowLevel::Phone);
  return screen;
}

bool isOnScreen(Window& window) {
  const DrawnScreen screen = drawnScreen();
  if (!screen.key) return false;
  if (screen.key.get() == &window) return true;
  const auto is = [&window](const auto& over) { return over.get() == &window; };
  return std::any_of(screen.appWindows.begin(), screen.appWindows.end(), is) ||
         std::any_of(screen.phoneWindows.begin(), screen.phoneWindows.end(), is);
}

std::string describeScreen() {
  // One moment for every window: on the real clock the keys would otherwise be listed further along their way than
  // the bar that rides on them.
  const Animator::Still moment;
  const DrawnScreen screen = drawnScreen();
  if (!screen.key) return {};
  std::string out = describe(screen.key.get());
  for (const auto& window : screen.appWindows) out += describe(window.get());
  for (const auto& window : screen.phoneWindows) out += describe(window.get());
  return out;
}

ImagePtr renderScreen() {
  // Every layer at one moment: the keyboard's window is drawn after the app's, and on the real clock the keys
  // would otherwise be drawn further along their way than the bar that rides on them.
  const Animator::Still moment;
  const DrawnScreen screen = drawnScreen();
  if (!screen.key) return nullptr;
  const Window& key = *screen.key;
  GraphicsContext context(key.bounds().size, Opacity::NotOpaque, 0);
  const auto& above = screen.aboveKeyboard;
  const auto drawnAbove = [&above](const View& view) {
    return std::any_of(above.begin(), above.end(), [&view](const auto& over) { return over.get() == &view; });
  };
  renderView(*screen.key, context, WindowLayer{drawnAbove, false});
  drawWindows(screen.appWindows, key, context);
  for (const auto& view : above) {
    const Rect shown = view->presentationFrame();
    context.saveState();
    context.translate(shown.x() - key.bounds().x(), shown.y() - key.bounds().y());
    renderView(*view, context);
    context.restoreState();
  }
  if (!key.isHidden() && key.presentationAlpha() >= 0.01) StatusBar::draw(context, key.bounds().width());
  drawWindows(screen.phoneWindows, key, context);
  return context.makeImage();
}

std::shared_ptr<View> hitTestScreen(Point point) {
  const DrawnScreen screen = drawnScreen();
  if (!screen.key) return nullptr;
  if (auto hit = hitInWindows(screen.phoneWindows, point)) return hit;
  const Point inKey = inRoot(*screen.key, point);
  if (screen.key->isUserInteractionEnabled()) {
    for (auto it = screen.aboveKeyboard.rbegin(); it != screen.aboveKeyboard.rend(); ++it) {
      if (auto hit = (*it)->hitTest(inRoot(**it, inKey))) return hit;
    }
  }
  if (auto hit = hitInWindows(screen.appWindows, point)) return hit;
  return screen.key->hitTest(inKey);
}

}  // namespace ui
