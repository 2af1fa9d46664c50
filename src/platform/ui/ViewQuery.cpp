#include "platform/ui/ViewQuery.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/TerminalText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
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

// Less than the screen's text prints of a point: a view showing only that much of itself does not show.
constexpr double kSliver = 0.005;

// Where views may show, in the coordinates of their tree's root; none: nothing bounds them (a tree in no window).
using Area = std::optional<Rect>;

Rect inRoot(const View& view) { return view.convertRect(view.bounds(), nullptr); }

Area narrowed(const Area& area, const Rect& rect) {
  if (!area) return rect;
  const double left = std::max(area->minX(), rect.minX());
  const double top = std::max(area->minY(), rect.minY());
  const double right = std::min(area->maxX(), rect.maxX());
  const double bottom = std::min(area->maxY(), rect.maxY());
  return Rect(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

// Along one axis: a view with length overlaps the area's inside; one without stands on or inside its edges.
bool meetsAlong(double low, double high, double areaLow, double areaHigh) {
  if (areaHigh - areaLow <= kSliver) return false;
  if (high - low <= kSliver) return low >= areaLow - kSliver && low <= areaHigh + kSliver;
  return low < areaHigh - kSliver && high > areaLow + kSliver;
}

bool meets(const Rect& rect, const Area& area) {
  return !area || (meetsAlong(rect.minX(), rect.maxX(), area->minX(), area->maxX()) &&
                   meetsAlong(rect.minY(), rect.maxY(), area->minY(), area->maxY()));
}

// What the view leaves its subviews of the area it stands in: all of it, or, when it clips, its own bounds' part.
Area areaInside(const View& view, const Area& area) {
  return view.clipsToBounds() ? narrowed(area, inRoot(view)) : area;
}

// The screen in the coordinates of the tree's root: a window's, placed where the window stands.
Area screenArea(const View& root) {
  if (dynamic_cast<const Window*>(&root) == nullptr) return std::nullopt;
  const Rect screen = Screen::mainBounds();
  return Rect(-root.frame().x(), -root.frame().y(), screen.width(), screen.height());
}

// The view's superviews from its tree's root down to its own superview.
std::vector<std::shared_ptr<View>> superviewsOf(const View& view) {
  std::vector<std::shared_ptr<View>> chain;
  for (auto up = view.superview(); up; up = up->superview()) chain.push_back(up);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

const View& rootOf(const View& view, const std::vector<std::shared_ptr<View>>& superviews) {
  return superviews.empty() ? view : *superviews.front();
}

// Whether the view, or a view it holds and describe would list, meets the area it stands in: what clips it, not what
// covers it.
bool meetsArea(const View& view, const Area& area) {
  if (meets(inRoot(view), area)) return true;
  const Area inside = areaInside(view, area);
  for (const auto& child : view.subviews()) {
    if (child->isPrivateSubview() || !visible(*child)) continue;
    if (meetsArea(*child, inside)) return true;
  }
  return false;
}

// A view as the picture draws it, in drawing order (a view, then what it holds, in subview order): where it
// stands and what of it the picture can show before what is drawn over it.
struct Layer {
  const View* view = nullptr;
  size_t end = 0;       // past the last view it holds
  Area area;            // where it may show
  Rect rect;            // its frame, in the root's coordinates
  bool listed = false;  // describe lists it: no private part of a view's look, nor inside one
  bool covers = false;  // drawn opaque all over its rectangle
};

bool opaque(const View& view) {
  return view.backgroundColor().alpha >= 0.99 && view.alpha() >= 0.99 && view.presentationAlpha() >= 0.99 &&
         view.cornerRadius() <= 0;
}

void collectLayers(const View& view, const Area& area, bool listed, bool seeThrough, std::vector<Layer>& layers) {
  const size_t at = layers.size();
  layers.push_back({&view, 0, area, inRoot(view), listed, !seeThrough && opaque(view)});
  const Area inside = areaInside(view, area);
  const bool childrenSeeThrough = seeThrough || view.alpha() < 0.99 || view.presentationAlpha() < 0.99;
  for (const auto& child : view.subviews()) {
    if (!visible(*child)) continue;
    collectLayers(*child, inside, listed && !child->isPrivateSubview(), childrenSeeThrough, layers);
  }
  layers[at].end = layers.size();
}

// The views of the tree that holds the view, from its root, and where the view stands among them.
std::vector<Layer> layersOfTree(const View& view, size_t& index) {
  const auto superviews = superviewsOf(view);
  const View& root = rootOf(view, superviews);
  std::vector<Layer> layers;
  collectLayers(root, screenArea(root), true, false, layers);
  index = layers.size();
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].view == &view) index = i;
  }
  return layers;
}

// The parts of `piece` that `cover` leaves.
void subtract(const Rect& piece, const Rect& cover, std::vector<Rect>& left) {
  const double top = std::max(piece.minY(), cover.minY());
  const double bottom = std::min(piece.maxY(), cover.maxY());
  const double leftEdge = std::max(piece.minX(), cover.minX());
  const double rightEdge = std::min(piece.maxX(), cover.maxX());
  if (bottom - top <= kSliver || rightEdge - leftEdge <= kSliver) {
    left.push_back(piece);
    return;
  }
  const auto keep = [&left](double x, double y, double width, double height) {
    if (width > kSliver && height > kSliver) left.push_back(Rect(x, y, width, height));
  };
  keep(piece.minX(), piece.minY(), piece.width(), top - piece.minY());
  keep(piece.minX(), bottom, piece.width(), piece.maxY() - bottom);
  keep(piece.minX(), top, leftEdge - piece.minX(), bottom - top);
  keep(rightEdge, top, piece.maxX() - rightEdge, bottom - top);
}

// The opaque view drawn after the layer's view and all it holds that hides the last of what shows of it; null
// when some of it shows. A view of no width or height is under a view whose inside holds its place.
const View* coveredBy(const std::vector<Layer>& layers, size_t index) {
  const Layer& layer = layers[index];
  const Rect shown = layer.area ? *narrowed(layer.area, layer.rect) : layer.rect;
  const bool point = layer.rect.width() <= kSliver || layer.rect.height() <= kSliver;
  std::vector<Rect> pieces{shown};
  for (size_t i = layer.end; i < layers.size(); ++i) {
    const Layer& over = layers[i];
    if (!over.covers) continue;
    const Rect cover = over.area ? *narrowed(over.area, over.rect) : over.rect;
    if (point) {
      const Point at = layer.rect.origin;
      if (at.x > cover.minX() && at.x < cover.maxX() && at.y > cover.minY() && at.y < cover.maxY()) return over.view;
      continue;
    }
    std::vector<Rect> left;
    for (const Rect& piece : pieces) subtract(piece, cover, left);
    pieces = std::move(left);
    if (pieces.empty()) return over.view;
  }
  return nullptr;
}

// Whether the picture shows some of the layer's view itself: inside its area and not all under what is drawn later.
bool showsItself(const std::vector<Layer>& layers, size_t index) {
  const Layer& layer = layers[index];
  return meets(layer.rect, layer.area) && coveredBy(layers, index) == nullptr;
}

// Whether the picture shows some of the layer's view or of a listed view it holds.
bool shownLayer(const std::vector<Layer>& layers, size_t index) {
  if (showsItself(layers, index)) return true;
  for (size_t child = index + 1; child < layers[index].end; child = layers[child].end) {
    if (layers[child].listed && shownLayer(layers, child)) return true;
  }
  return false;
}

// Appends the lines of the layer's view and what it holds, and answers whether it wrote any: none for a view the
// picture does not show that holds nothing it shows.
bool describeLayer(const std::vector<Layer>& layers, size_t index, int depth, std::string& out) {
  const size_t start = out.size();
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += describeLine(*layers[index].view);
  out += '\n';
  const size_t ownLine = out.size();
  for (size_t child = index + 1; child < layers[index].end; child = layers[child].end) {
    if (layers[child].listed) describeLayer(layers, child, depth + 1, out);
  }
  if (out.size() == ownLine && !showsItself(layers, index)) {
    out.resize(start);
    return false;
  }
  return true;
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

// Why nothing of the view lies where it could show: off the screen, or outside a superview that clips; empty when
// some of it does.
std::string whereCutOff(const View& view) {
  const auto superviews = superviewsOf(view);
  Area area = screenArea(rootOf(view, superviews));
  if (!meetsArea(view, area)) return "outside the screen";
  for (const auto& up : superviews) {
    area = areaInside(*up, area);
    if (!meetsArea(view, area)) return "outside what " + describeLine(*up) + " shows";
  }
  return {};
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

bool isShown(const View& view) {
  size_t index = 0;
  const auto layers = layersOfTree(view, index);
  return index < layers.size() && shownLayer(layers, index);
}

std::string whyNotShown(const View& view) {
  size_t index = 0;
  const auto layers = layersOfTree(view, index);
  if (index >= layers.size() || shownLayer(layers, index)) return {};
  if (std::string cut = whereCutOff(view); !cut.empty()) return cut;
  if (const View* cover = coveredBy(layers, index)) return "under " + describeLine(*cover);
  return "under what is drawn over it";
}

std::string describe(View* root) {
  root = rootOrKeyWindow(root);
  if (root == nullptr) return {};
  root->layoutIfNeeded();
  std::string out;
  if (!visible(*root)) return out;
  size_t index = 0;
  const auto layers = layersOfTree(*root, index);
  if (index < layers.size()) describeLayer(layers, index, 0, out);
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
