#include "platform/ui/ViewQuery.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/TerminalText.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowCover.h"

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

// Where views may show, in the coordinates the layers are measured in; none: nothing bounds them (a tree in no
// window on the screen).
using Area = std::optional<Rect>;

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

// A view as the picture draws it at this moment: where it stands (its frame part way through a move, within its
// superviews as they are drawn) and what of it the picture can show before what is drawn over it.
struct Layer {
  const View* view = nullptr;
  size_t end = 0;         // past the last view it holds, in the tree's order
  size_t drawn = 0;       // its place in the order the screen is drawn in
  size_t lastDrawn = 0;   // the place of the last view drawn of it and what it holds
  Area area;              // where it may show: what its superviews leave of the screen
  Rect rect;              // where it is drawn
  bool listed = false;    // describe lists it: no private part of a view's look, nor inside one
  bool covers = false;    // drawn opaque all over its rectangle, but for rounded corners
};

bool opaque(const View& view) {
  return view.backgroundColor().alpha >= 0.99 && view.alpha() >= 0.99 && view.presentationAlpha() >= 0.99;
}

// What the layer's view hides of what was drawn before it: its rectangle within its area, less its rounded corners
// (an alert's box, a sheet's buttons).
std::vector<Rect> coverRects(const Layer& layer) {
  const Rect rect = layer.area ? *narrowed(layer.area, layer.rect) : layer.rect;
  const double radius =
      std::clamp(layer.view->cornerRadius(), 0.0, std::min(layer.rect.width(), layer.rect.height()) / 2);
  if (radius <= 0) return {rect};
  const Rect& whole = layer.rect;
  return {*narrowed(rect, whole.insetBy(radius, 0)), *narrowed(rect, whole.insetBy(0, radius))};
}

// What the view draws of itself: a label on no ground of its own draws its text's lines alone (none: a line of no
// height across its middle), and a label whose frame reaches into a list past its lines (a pull-down header's date
// above the rows) shows nothing there.
Rect drawnPart(const Layer& layer) {
  const auto* label = dynamic_cast<const Label*>(layer.view);
  if (label == nullptr || !label->backgroundColor().isClear()) return layer.rect;
  const Rect text = label->textRect();
  return {layer.rect.x() + text.x(), layer.rect.y() + text.y(), text.width(), text.height()};
}

// Collects the view, drawn at `rect`, and what it holds, in the tree's order: each view held at its frame as drawn
// now, moved by the holder's place and its bounds origin (a scroll view's offset), as the renderer draws it.
void collectLayers(const View& view, const Rect& rect, const Area& area, bool listed, bool seeThrough,
                   std::vector<Layer>& layers) {
  const size_t at = layers.size();
  layers.push_back({&view, 0, 0, 0, area, rect, listed, !seeThrough && opaque(view)});
  const Area inside = view.clipsToBounds() ? narrowed(area, rect) : area;
  const bool childrenSeeThrough = seeThrough || view.alpha() < 0.99 || view.presentationAlpha() < 0.99;
  const Point content{rect.x() - view.bounds().x(), rect.y() - view.bounds().y()};
  for (const auto& child : view.subviews()) {
    if (!visible(*child)) continue;
    const Rect drawn = child->presentationFrame();
    collectLayers(*child, Rect(content.x + drawn.x(), content.y + drawn.y(), drawn.width(), drawn.height()), inside,
                  listed && !child->isPrivateSubview(), childrenSeeThrough, layers);
  }
  layers[at].end = layers.size();
}

// The views the tree or the screen draws, in the tree's order, each with its place in the drawing's order.
struct Drawing {
  std::vector<Layer> layers;
  std::vector<size_t> byDrawn;  // the layers' indices in the order they are drawn
};

void addTree(const View& root, const Rect& rect, const Area& area, Drawing& drawing) {
  collectLayers(root, rect, area, true, false, drawing.layers);
}

// Places the layers [from, to) next in the drawing's order, but for the ranges left out (drawn later).
void drawInOrder(Drawing& drawing, size_t from, size_t to, const std::vector<std::pair<size_t, size_t>>& leftOut) {
  for (size_t i = from; i < to;) {
    const auto skipped = std::find_if(leftOut.begin(), leftOut.end(), [i](const auto& range) { return range.first == i; });
    if (skipped != leftOut.end()) {
      i = skipped->second;
      continue;
    }
    drawing.layers[i].drawn = drawing.byDrawn.size();
    drawing.byDrawn.push_back(i);
    ++i;
  }
}

void finishOrder(Drawing& drawing) {
  auto& layers = drawing.layers;
  for (size_t i = layers.size(); i-- > 0;) {
    layers[i].lastDrawn = layers[i].drawn;
    for (size_t child = i + 1; child < layers[i].end; child = layers[child].end) {
      layers[i].lastDrawn = std::max(layers[i].lastDrawn, layers[child].lastDrawn);
    }
  }
}

// The whole screen as the phone draws it now (ScreenPicture.h), in screen points: the key window and each window
// drawn over it, the views that stand above the keyboard drawn after the keyboard's window.
Drawing screenDrawing(const DrawnScreen& screen) {
  Drawing drawing;
  const Rect bounds = Screen::mainBounds();
  const Area whole = Rect(0, 0, bounds.width(), bounds.height());
  const auto add = [&](const Window& window) {
    const size_t from = drawing.layers.size();
    addTree(window, window.presentationFrame(), whole, drawing);
    return std::pair{from, drawing.layers.size()};
  };
  const auto key = add(*screen.key);
  std::vector<std::pair<size_t, size_t>> above;
  for (size_t i = key.first + 1; i < key.second; i = drawing.layers[i].end) {
    const View* view = drawing.layers[i].view;
    if (std::any_of(screen.aboveKeyboard.begin(), screen.aboveKeyboard.end(),
                    [view](const auto& over) { return over.get() == view; })) {
      above.emplace_back(i, drawing.layers[i].end);
    }
  }
  drawInOrder(drawing, key.first, key.second, above);
  for (const auto& window : screen.appWindows) {
    const auto range = add(*window);
    drawInOrder(drawing, range.first, range.second, {});
  }
  for (const auto& [from, to] : above) drawInOrder(drawing, from, to, {});
  for (const auto& window : screen.phoneWindows) {
    const auto range = add(*window);
    drawInOrder(drawing, range.first, range.second, {});
  }
  finishOrder(drawing);
  return drawing;
}

// The drawing that holds the view, and where the view stands in it (past the end when it is not drawn): the
// screen's for a view of a window the screen draws, else its tree's alone.
Drawing drawingOf(const View& view, size_t& index) {
  const View* root = &view;
  for (auto up = view.superview(); up; up = up->superview()) root = up.get();
  Drawing drawing;
  const auto* window = dynamic_cast<const Window*>(root);
  const DrawnScreen screen = window != nullptr ? drawnScreen() : DrawnScreen{};
  const auto drawn = [window](const auto& w) { return w.get() == window; };
  if (window != nullptr && screen.key &&
      (drawn(screen.key) || std::any_of(screen.appWindows.begin(), screen.appWindows.end(), drawn) ||
       std::any_of(screen.phoneWindows.begin(), screen.phoneWindows.end(), drawn))) {
    drawing = screenDrawing(screen);
  } else {
    // A window off the screen (the keyboard's while it is down) still has the screen's edges.
    const Rect bounds = Screen::mainBounds();
    const Area area = window != nullptr ? Area(Rect(0, 0, bounds.width(), bounds.height())) : std::nullopt;
    const Rect rect = window != nullptr ? window->presentationFrame() : Rect({0, 0}, root->bounds().size);
    addTree(*root, rect, area, drawing);
    drawInOrder(drawing, 0, drawing.layers.size(), {});
    finishOrder(drawing);
  }
  index = drawing.layers.size();
  for (size_t i = 0; i < drawing.layers.size(); ++i) {
    if (drawing.layers[i].view == &view) index = i;
  }
  return drawing;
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
const View* coveredBy(const Drawing& drawing, size_t index) {
  const Layer& layer = drawing.layers[index];
  const Rect drawn = drawnPart(layer);
  const Rect shown = layer.area ? *narrowed(layer.area, drawn) : drawn;
  const bool point = drawn.width() <= kSliver || drawn.height() <= kSliver;
  std::vector<Rect> pieces{shown};
  for (size_t k = layer.lastDrawn + 1; k < drawing.byDrawn.size(); ++k) {
    const Layer& over = drawing.layers[drawing.byDrawn[k]];
    if (!over.covers) continue;
    for (const Rect& cover : coverRects(over)) {
      if (point) {
        const Point at = drawn.origin;
        if (at.x > cover.minX() && at.x < cover.maxX() && at.y > cover.minY() && at.y < cover.maxY()) {
          return over.view;
        }
        continue;
      }
      std::vector<Rect> left;
      for (const Rect& piece : pieces) subtract(piece, cover, left);
      pieces = std::move(left);
    }
    if (!point && pieces.empty()) return over.view;
  }
  return nullptr;
}

// Whether the picture shows some of the layer's view itself: inside its area and not all under what is drawn later.
bool showsItself(const Drawing& drawing, size_t index) {
  const Layer& layer = drawing.layers[index];
  return meets(drawnPart(layer), layer.area) && coveredBy(drawing, index) == nullptr;
}

// Whether the picture shows some of the layer's view or of a listed view it holds.
bool shownLayer(const Drawing& drawing, size_t index) {
  if (showsItself(drawing, index)) return true;
  const auto& layers = drawing.layers;
  for (size_t child = index + 1; child < layers[index].end; child = layers[child].end) {
    if (layers[child].listed && shownLayer(drawing, child)) return true;
  }
  return false;
}

// Appends the lines of the layer's view and what it holds, and answers whether it wrote any: none for a view the
// picture does not show that holds nothing it shows.
bool describeLayer(const Drawing& drawing, size_t index, int depth, std::string& out) {
  const auto& layers = drawing.layers;
  const size_t start = out.size();
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += describeLine(*layers[index].view);
  out += '\n';
  const size_t ownLine = out.size();
  for (size_t child = index + 1; child < layers[index].end; child = layers[child].end) {
    if (layers[child].listed) describeLayer(drawing, child, depth + 1, out);
  }
  if (out.size() == ownLine && !showsItself(drawing, index)) {
    out.resize(start);
    return false;
  }
  return true;
}

// Whether the layer's view, or a listed view it holds, meets `area`, each view held narrowing it where it clips:
// what cuts it off, not what covers it.
bool meetsWithin(const std::vector<Layer>& layers, size_t index, const Area& area) {
  const Layer& layer = layers[index];
  if (meets(drawnPart(layer), area)) return true;
  const Area inside = layer.view->clipsToBounds() ? narrowed(area, layer.rect) : area;
  for (size_t child = index + 1; child < layer.end; child = layers[child].end) {
    if (layers[child].listed && meetsWithin(layers, child, inside)) return true;
  }
  return false;
}

// Why nothing of the view lies where it could show: off the screen, or outside a superview that clips; empty when
// some of it does.
std::string whereCutOff(const Drawing& drawing, size_t index) {
  const auto& layers = drawing.layers;
  // The view's superviews, from its tree's root down.
  std::vector<size_t> chain;
  for (size_t i = 0; i < index; ++i) {
    if (layers[i].end > index) chain.push_back(i);
  }
  Area area = chain.empty() ? layers[index].area : layers[chain.front()].area;
  if (!meetsWithin(layers, index, area)) return "outside the screen";
  for (size_t up : chain) {
    if (layers[up].view->clipsToBounds()) area = narrowed(area, layers[up].rect);
    if (!meetsWithin(layers, index, area)) return "outside what " + describeLine(*layers[up].view) + " shows";
  }
  return {};
}

// What hides a view, as a person knows it: the keyboard (and whose it is), a sheet or an alert, or the view itself.
std::string coverName(const View& cover) {
  const Keyboard& keyboard = Keyboard::shared();
  if (auto host = keyboard.hostView(); host && cover.isDescendantOf(*host)) {
    std::string what = "the keyboard " + toScreenText(host->presentationFrame());
    if (auto responder = keyboard.firstResponder()) what += " of " + describeLine(*responder);
    return what;
  }
  if (auto sheet = coverHolding(const_cast<View&>(cover))) return sheet->description();
  return describeLine(cover);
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
  // Where the view is drawn now: part way along a move, as the picture shows it.
  std::string line = view.className() + " " + toScreenText(view.presentationFrame());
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
  const Animator::Still moment;
  size_t index = 0;
  const Drawing drawing = drawingOf(view, index);
  return index < drawing.layers.size() && shownLayer(drawing, index);
}

std::string whyNotShown(const View& view) {
  const Animator::Still moment;
  size_t index = 0;
  const Drawing drawing = drawingOf(view, index);
  if (index >= drawing.layers.size() || shownLayer(drawing, index)) return {};
  if (std::string cut = whereCutOff(drawing, index); !cut.empty()) return cut;
  if (const View* cover = coveredBy(drawing, index)) return "under " + coverName(*cover);
  return "under what is drawn over it";
}

std::string describe(View* root) {
  root = rootOrKeyWindow(root);
  if (root == nullptr) return {};
  root->layoutIfNeeded();
  std::string out;
  if (!visible(*root)) return out;
  const Animator::Still moment;
  size_t index = 0;
  const Drawing drawing = drawingOf(*root, index);
  if (index < drawing.layers.size()) describeLayer(drawing, index, 0, out);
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
