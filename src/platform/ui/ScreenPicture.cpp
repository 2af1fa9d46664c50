#include "platform/ui/ScreenPicture.h"

#include <memory>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// A window over the key one counts when one of its views stands on the screen: the keyboard's window holds its
// keys below the screen's edge while the keyboard is down.
bool showsSomething(Window& window) {
  if (window.isHidden() || window.alpha() < 0.01) return false;
  window.layoutIfNeeded();
  const Rect screen = window.bounds();
  for (const auto& view : window.subviews()) {
    if (view->isHidden() || view->alpha() < 0.01) continue;
    const Rect frame = view->presentationFrame();
    if (frame.minX() < screen.maxX() && frame.maxX() > screen.minX() && frame.minY() < screen.maxY() &&
        frame.maxY() > screen.minY()) {
      return true;
    }
  }
  return false;
}

// The windows drawn over the key window, in the order the application lists them.
std::vector<std::shared_ptr<Window>> windowsOver(const std::shared_ptr<Window>& key) {
  std::vector<std::shared_ptr<Window>> over;
  for (const auto& window : Application::shared().windows()) {
    if (window != key && showsSomething(*window)) over.push_back(window);
  }
  return over;
}

}  // namespace

std::string describeScreen() {
  auto key = Application::shared().keyWindow();
  if (!key) return {};
  std::string out = describe(key.get());
  for (const auto& window : windowsOver(key)) out += describe(window.get());
  return out;
}

ImagePtr renderScreen() {
  auto key = Application::shared().keyWindow();
  if (!key) return nullptr;
  key->layoutIfNeeded();
  GraphicsContext context(key->bounds().size, Opacity::NotOpaque, 0);
  renderView(*key, context);
  for (const auto& window : windowsOver(key)) {
    context.saveState();
    context.translate(window->frame().x() - key->frame().x(), window->frame().y() - key->frame().y());
    renderView(*window, context);
    context.restoreState();
  }
  return context.makeImage();
}

}  // namespace ui
