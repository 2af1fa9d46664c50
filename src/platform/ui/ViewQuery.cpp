#include "platform/ui/ViewQuery.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/TerminalText.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

View* rootOrKeyWindow(View* root) {
  if (root != nullptr) return root;
  return Application::shared().keyWindow().get();
}

// A view fading in counts from the start of its fade, one fading out until its fade ends.
bool visible(const View& v) { return !v.isHidden() && (v.alpha() >= 0.01 || v.presentationAlpha() >= 0.01); }

bool walk(View& view, Search search, const std::function<bool(View&)>& visit) {
  if (!visit(view)) return false;
  std::vector<std::shared_ptr<View>> children = view.subviews();
  for (const auto& child : children) {
    if (child->isPrivateSubview()) continue;
    if (search == Search::VisibleOnly && !visible(*child)) continue;
    if (!walk(*child, search, visit)) return false;
  }
  return true;
}

void describeTree(const View& view, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += describeLine(view);
  out += '\n';
  for (const auto& child : view.subviews()) {
    if (child->isPrivateSubview() || !visible(*child)) continue;
    describeTree(*child, depth + 1, out);
  }
}

bool matches(const View& v, std::string_view text, TextMatch match) {
  std::string shown = v.visibleText();
  if (match == TextMatch::Exact) return shown == text;
  return !text.empty() && shown.find(text) != std::string::npos;
}

// Which page of a paging scroll view shows, as "page 2 of 3", its pages running the way its content is longer than
// its bounds; between two pages (a turn still moving), where it stands, as "offset (160,0)".
std::string pagingLine(const ScrollView& view) {
  const Size page = view.bounds().size;
  const Size content = view.contentSize();
  const Point offset = view.contentOffset();
  const bool across = content.width - page.width >= content.height - page.height;
  const double pageLength = across ? page.width : page.height;
  const double along = across ? offset.x : offset.y;
  if (pageLength <= 0) return "offset " + toScreenText(offset);
  const double index = std::round(along / pageLength);
  if (std::abs(along - index * pageLength) >= 0.5) return "offset " + toScreenText(offset);
  // A last page narrower than the bounds is a page too.
  const double pages = std::max(1.0, std::ceil((across ? content.width : content.height) / pageLength - 0.01));
  return "page " + std::to_string(static_cast<long>(index) + 1) + " of " + std::to_string(static_cast<long>(pages));
}

}  // namespace

std::string describeLine(const View& view) {
  std::string line = view.className() + " " + toScreenText(view.frame());
  if (const auto* paged = dynamic_cast<const ScrollView*>(&view); paged && paged->isPagingEnabled()) {
    line += " " + pagingLine(*paged);
  }
  // A view's text and image name may come from a server, a peer or a scanned code: printed, their control
  // characters would act on the terminal, and a newline would break the one line per view.
  if (std::string text = view.visibleText(); !text.empty()) {
    line += " \"" + platform::terminal::printable(text) + "\"";
  }
  if (std::string image = view.visibleImageName(); !image.empty()) {
    line += " [" + platform::terminal::printable(image) + "]";
  }
  if (!view.accessibilityIdentifier().empty()) line += " #" + view.accessibilityIdentifier();
  return line;
}

std::string describe(View* root) {
  root = rootOrKeyWindow(root);
  if (root == nullptr) return {};
  root->layoutIfNeeded();
  std::string out;
  if (visible(*root)) describeTree(*root, 0, out);
  return out;
}

void forEachView(View* root, Search search, const std::function<bool(View&)>& visit) {
  root = rootOrKeyWindow(root);
  if (root == nullptr) return;
  root->layoutIfNeeded();
  walk(*root, search, visit);
}

std::shared_ptr<View> findByText(std::string_view text, View* root, TextMatch match, Search search) {
  std::shared_ptr<View> found;
  forEachView(root, search, [&](View& v) {
    if (matches(v, text, match)) found = v.weak_from_this().lock();
    return !found;
  });
  return found;
}

std::vector<std::shared_ptr<View>> findAllByText(std::string_view text, View* root, TextMatch match, Search search) {
  std::vector<std::shared_ptr<View>> found;
  forEachView(root, search, [&](View& v) {
    if (matches(v, text, match)) {
      if (auto shared = v.weak_from_this().lock()) found.push_back(std::move(shared));
    }
    return true;
  });
  return found;
}

std::shared_ptr<View> findByAccessibilityId(std::string_view id, View* root, Search search) {
  std::shared_ptr<View> found;
  forEachView(root, search, [&](View& v) {
    if (v.accessibilityIdentifier() == id) found = v.weak_from_this().lock();
    return !found;
  });
  return found;
}

std::shared_ptr<View> findByTag(long tag, View* root, Search search) {
  std::shared_ptr<View> found;
  forEachView(root, search, [&](View& v) {
    if (v.tag() == tag) found = v.weak_from_this().lock();
    return !found;
  });
  return found;
}

}  // namespace ui
