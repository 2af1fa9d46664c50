#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "platform/runtime/Process.h"
#include "platform/text/AsciiCase.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextLayout.h"

namespace ui {
namespace {

// The scheme of an absolute address in lower case; empty for a relative one.
std::string schemeOf(std::string_view url) {
  for (size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (c == ':') return i == 0 ? std::string() : platform::ascii::lower(url.substr(0, i));
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.' || c == '_')) return {};
  }
  return {};
}

// "/a/b/../c/./d" as "/a/c/d".
std::string withoutDotSegments(const std::string& path) {
  std::vector<std::string> kept;
  size_t start = 1;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
      if (end == path.size()) kept.emplace_back();
    } else if (segment == ".") {
      if (end == path.size()) kept.emplace_back();
    } else {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& segment : kept) out += "/" + segment;
  return out.empty() ? "/" : out;
}

}  // namespace

// Draws what the scroll view shows of the page; its frame is that part of the content.
class WebView::PageView : public View {
 public:
  explicit PageView(WebView* owner) : owner_(owner) { setUserInteractionEnabled(false); }
  void forgetOwner() { owner_ = nullptr; }
  void drawRect(GraphicsContext& context, const Rect&) override {
    if (owner_ != nullptr) owner_->drawPage(context, frame());
  }

 private:
  WebView* owner_;
};

// Scrolls the page: the page view goes where the content is shown, and the web view hears of every move and of
// every tap on the page.
class WebView::WebScrollView : public ScrollView {
 public:
  WebScrollView(WebView* owner, std::shared_ptr<PageView> page) : page_(std::move(page)), owner_(owner) {
    addPrivateSubview(page_, 0);
    auto tap = std::make_shared<TapGestureRecognizer>();
    // The recognizer is the scroll view's own, so it never outlives the pointer to its owner it reads.
    tap->addTarget([this](GestureRecognizer& r) {
      if (owner_ == nullptr || r.state() != GestureState::Ended) return;
      auto keep = owner_->weak_from_this().lock();
      owner_->pageTapped(r.locationInView(this));
    });
    addGestureRecognizer(tap);
  }
  void forgetOwner() {
    owner_ = nullptr;
    page_->forgetOwner();
  }
  void layoutSubviews() override { placePage(); }

 protected:
  void contentOffsetDidChange() override {
    placePage();
    if (owner_ != nullptr) owner_->pageScrolled();
  }

 private:
  void placePage() {
    if (page_->frame() != bounds()) page_->setFrame(bounds());
    page_->setNeedsDisplay();
  }

  std::shared_ptr<PageView> page_;
  WebView* owner_;
};

WebView::WebView(Rect frame) : View(frame) {
  setBackgroundColor(Color::whiteColor());
  scroll_ = std::make_shared<WebScrollView>(this, std::make_shared<PageView>(this));
  scroll_->setFrame({{0, 0}, frame.size});
  addSubview(scroll_);
}

WebView::~WebView() {
  // The scroll view may be held past the web view; what it holds no longer reaches back.
  scroll_->forgetOwner();
}

std::optional<URLRequest> WebView::request() const {
  if (index_ < 0 || index_ >= static_cast<long>(history_.size())) return std::nullopt;
  return history_[static_cast<size_t>(index_)].request;
}

void WebView::loadRequest(const URLRequest& request) {
  navigate({request, std::nullopt, {}}, WebViewNavigationType::Other, -1);
}

void WebView::loadHTMLString(std::string html, std::string baseURL) {
  navigate({{baseURL.empty() ? "about:blank" : std::move(baseURL)}, std::move(html), {}}, WebViewNavigationType::Other,
           -1);
}

void WebView::reload() {
  if (index_ < 0) return;
  navigate(history_[static_cast<size_t>(index_)], WebViewNavigationType::Reload, index_);
}

void WebView::goBack() {
  if (!canGoBack()) return;
  navigate(history_[static_cast<size_t>(index_ - 1)], WebViewNavigationType::BackForward, index_ - 1);
}

void WebView::goForward() {
  if (!canGoForward()) return;
  navigate(history_[static_cast<size_t>(index_ + 1)], WebViewNavigationType::BackForward, index_ + 1);
}

void WebView::stopLoading() {
  loading_.reset();
  if (client_) client_->cancelAll();
}

std::string WebView::resolve(const std::string& href) const {
  if (!schemeOf(href).empty()) return href;
  std::string base = request() ? request()->url : std::string();
  const std::string scheme = schemeOf(base);
  if (scheme.empty()) return href;
  if (href.rfind("//", 0) == 0) return scheme + ":" + href;
  const size_t hostStart = base.find("//") == scheme.size() + 1 ? scheme.size() + 3 : scheme.size() + 1;
  const size_t pathStart = std::min(base.find_first_of("/?#", hostStart), base.size());
  const std::string origin = base.substr(0, pathStart);
  if (href.empty()) return base;
  if (href[0] == '/') {
    const size_t query = std::min(href.find_first_of("?#"), href.size());
    return origin + withoutDotSegments(href.substr(0, query)) + href.substr(query);
  }
  if (href[0] == '#') return base.substr(0, std::min(base.find('#'), base.size())) + href;
  std::string path = base.substr(pathStart, std::min(base.find_first_of("?#", pathStart), base.size()) - pathStart);
  if (href[0] == '?') return origin + path + href;
  const size_t slash = path.rfind('/');
  path = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
  const size_t query = std::min(href.find_first_of("?#"), href.size());
  return origin + withoutDotSegments(path + href.substr(0, query)) + href.substr(query);
}

void WebView::followLink(const std::string& href, WebViewNavigationType type) {
  navigate({{resolve(href)}, std::nullopt, {}}, type, -1);
}

void WebView::navigate(const Entry& entry, WebViewNavigationType type, long historyIndex) {
  auto keep = weak_from_this().lock();
  if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, entry.request, type)) return;
  const std::string scheme = schemeOf(entry.request.url);
  const bool web = scheme == "http" || scheme == "https";
  const bool local = entry.html.has_value() || entry.request.url == "about:blank";
  if (!web && !local && Application::shared().canOpenURL(entry.request.url)) {
    Application::shared().openURL(entry.request.url);
    return;
  }
  if (loading_) {
    const uint64_t interrupted = loading_->id;
    if (client_) client_->cancelAll();
    fail(interrupted, platform::net::HttpError::make(platform::net::http_error::kCancelled));
  }
  const uint64_t id = nextLoad_++;
  loading_ = Load{id, entry, type, historyIndex};
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  if (!loading_ || loading_->id != id) return;  // the delegate started another load, or stopped this one
  std::weak_ptr<View> weak = weak_from_this();
  if (!web && !local) {
    platform::Process::current().mainLoop().post([weak, id] {
      if (auto self = std::static_pointer_cast<WebView>(weak.lock())) {
        self->fail(id, platform::net::HttpError::make(platform::net::http_error::kInvalidRequest));
      }
    });
    return;
  }
  if (local) {
    std::string html = entry.html.value_or(std::string());
    std::string url = entry.request.url;
    platform::Process::current().mainLoop().post([weak, id, html = std::move(html), url = std::move(url)]() mutable {
      if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->commit(id, std::move(html), url, 0);
    });
    return;
  }
  if (!client_) client_ = std::make_unique<platform::net::HttpClient>();
  platform::net::HttpRequest load(platform::net::HttpMethod::Get, entry.request.url);
  // A page is anyone's: what it loads is its asking, never the app's own, even at the app's own server.
  load.ownRequest = false;
  client_->send(std::move(load), [weak, id](platform::net::HttpResult result) {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    if (!self) return;
    if (result.ok()) {
      self->commit(id, std::move(result.reply().body), result.reply().url, result.reply().status);
    } else if (result.error().reply) {
      // The server answered with an error status: the error page is the page.
      self->commit(id, result.error().reply->body, result.error().reply->url, result.error().reply->status);
    } else {
      self->fail(id, result.error());
    }
  });
}

void WebView::commit(uint64_t id, std::string html, const std::string& finalUrl, int status) {
  if (!loading_ || loading_->id != id) return;
  auto keep = weak_from_this().lock();
  Load load = std::move(*loading_);
  loading_.reset();
  // Moved, not copied: a page given as a string is held once, by its history entry.
  Entry entry = std::move(load.entry);
  if (!entry.html && !finalUrl.empty()) entry.request.url = finalUrl;
  // The page shown is left where it stands: its entry keeps the place, which the page shows again from when the
  // history brings it back (a reload, where it stands now).
  if (index_ >= 0 && index_ < static_cast<long>(history_.size())) {
    history_[static_cast<size_t>(index_)].place = scroll_->contentOffset();
  }
  Point place;
  if (load.historyIndex >= 0 && load.historyIndex < static_cast<long>(history_.size())) {
    index_ = load.historyIndex;
    place = history_[static_cast<size_t>(index_)].place;
    entry.place = place;
    history_[static_cast<size_t>(index_)] = std::move(entry);
  } else {
    entry.place = {};
    history_.resize(static_cast<size_t>(index_ + 1));
    history_.push_back(std::move(entry));
    index_ = static_cast<long>(history_.size()) - 1;
  }
  WebPage page = readWebPage(html);
  html_ = std::move(html);
  title_ = std::move(page.title);
  text_ = std::move(page.text);
  links_ = std::move(page.links);
  linkPlaces_ = std::move(page.linkPlaces);
  cut_ = page.cut;
  status_ = status;
  // A new page shows from its top, a page of the history from where it was left; its lines made anew.
  linesWidth_ = -1;
  linesForWidth();
  scroll_->setContentOffset({0, 0});
  if (place != Point{}) showPageFrom(place);
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::fail(uint64_t id, const platform::net::HttpError& error) {
  if (!loading_ || loading_->id != id) return;
  auto keep = weak_from_this().lock();
  loading_.reset();
  if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  // A page always knows its own address and title, as in a browser; only the rest of a page's script needs a
  // stand-in.
  if (script == "document.URL" || script == "location.href" || script == "window.location.href") {
    auto shown = request();
    return shown ? shown->url : std::string();
  }
  if (script == "document.title") return title_;
  if (answerer_) return answerer_(*this, script);
  return std::string();
}

namespace {

const Font& titleFont() {
  static const Font font = Font::boldSystemFont(17);
  return font;
}

const Font& textFont() {
  static const Font font = Font::systemFont(14);
  return font;
}

// Lines wholly inside [top, bottom], as a person reads them; a line cut by an edge is not read.
std::vector<LazyTextLines::Line> wholeLines(std::vector<LazyTextLines::Line> lines, double top, double bottom) {
  std::erase_if(
      lines, [&](const LazyTextLines::Line& l) { return l.top < top - 0.5 || l.top + l.line.height > bottom + 0.5; });
  return lines;
}

// At most `most` characters of `text` from its start, cut at a character's start: bytes that start no character
// (bytes that are no UTF-8 keep their place in a page's text) count as characters too past four of them.
std::string_view firstCharacters(std::string_view text, size_t most) {
  size_t characters = 0;
  size_t run = 0;  // bytes since the last one that starts a character
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 || ++run > 3;
    if (!starts) continue;
    run = 0;
    if (characters++ == most) return text.substr(0, i);
  }
  return text;
}

// The lines' text, after "…" when lines of `text` come before them and followed by "…" when more of it follows; a
// line, and what lies between two lines, read up to WebView::kMostReadOfALine characters and then "…".
std::string readLines(std::string_view text, const std::vector<LazyTextLines::Line>& lines) {
  std::string read = lines.front().line.begin > 0 ? "\u2026" : "";
  const auto readUpTo = [&read](std::string_view part) {
    const std::string_view kept = firstCharacters(part, WebView::kMostReadOfALine);
    read += kept;
    if (kept.size() < part.size()) read += "\u2026";
  };
  size_t at = lines.front().line.begin;
  for (const auto& l : lines) {
    readUpTo(text.substr(at, l.line.begin - at));
    readUpTo(text.substr(l.line.begin, l.line.end - l.line.begin));
    at = l.line.end;
  }
  if (at < text.size()) read += "\u2026";
  return read;
}

// The lines as one text from the first line's start to the last one's end, laid out as they were found.
struct DrawnLines {
  platform::AttributedString text;
  TextLayout layout;
  size_t from = 0;  // where the text starts in the whole
};

DrawnLines drawnLines(std::string_view whole, const std::vector<LazyTextLines::Line>& lines) {
  DrawnLines drawn;
  drawn.from = lines.front().line.begin;
  drawn.text = platform::AttributedString(std::string(whole.substr(drawn.from, lines.back().line.end - drawn.from)));
  double height = 0;
  for (const auto& l : lines) {
    TextLine line = l.line;
    line.begin -= drawn.from;
    line.end -= drawn.from;
    height += line.height;
    drawn.layout.lines.push_back(line);
  }
  drawn.layout.size = {0, height};
  return drawn;
}

}  // namespace

std::string_view WebView::drawnText() const {
  // The page's heading usually repeats its title, which is already drawn above.
  std::string_view body = text_;
  if (!title_.empty() && body.substr(0, title_.size()) == title_) body.remove_prefix(title_.size());
  while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
  return body;
}

std::shared_ptr<ScrollView> WebView::scrollView() const { return scroll_; }

void WebView::linesForWidth() const {
  if (linesWidth_ == pageWidth()) return;
  linesWidth_ = pageWidth();
  titleLines_ = LazyTextLines(title_, titleFont(), linesWidth_);
  textLines_ = LazyTextLines(drawnText(), textFont(), linesWidth_);
}

double WebView::textTop() const { return kPageMargin + (title_.empty() ? 0 : titleLines_.foundHeight() + kPageMargin); }

void WebView::findLinesTo(double bottom) const {
  linesForWidth();
  titleLines_.findTo(bottom - kPageMargin);
  if (titleLines_.isComplete()) textLines_.findTo(bottom - textTop());
}

void WebView::pageScrolled() {
  const Rect shown = scroll_->bounds();
  findLinesTo(shown.maxY() + shown.height());
  const double title = title_.empty() ? 0 : titleLines_.estimatedHeight() + kPageMargin;
  const double height = std::ceil(kPageMargin + title + textLines_.estimatedHeight() + kPageMargin);
  if (scroll_->contentSize() != Size{bounds().width(), height}) scroll_->setContentSize({bounds().width(), height});
}

void WebView::layoutSubviews() {
  if (scroll_->frame() != Rect({0, 0}, bounds().size)) scroll_->setFrame({{0, 0}, bounds().size});
  pageScrolled();
}

std::string WebView::visibleText() const {
  // As the view draws it, those lines that a person reads whole; a huge page costs the screen's description what
  // the view shows of it, not the page.
  const Rect shown(scroll_->contentOffset(), bounds().size);
  if (pageWidth() <= 0) return {};
  linesForWidth();
  if (!title_.empty()) {
    const double top = shown.minY() - kPageMargin;
    const double bottom = shown.maxY() - kPageMargin;
    auto lines = wholeLines(titleLines_.linesBetween(top, bottom), top, bottom);
    if (!lines.empty()) return readLines(title_, lines);
    if (!titleLines_.isComplete()) return {};
  }
  const double top = shown.minY() - textTop();
  const double bottom = shown.maxY() - textTop();
  auto lines = wholeLines(textLines_.linesBetween(top, bottom), top, bottom);
  return lines.empty() ? std::string() : readLines(textLines_.text(), lines);
}

void WebView::showPageFrom(Point offset) {
  // Laid out down to the offset first, so that the content is known to reach it or known to end before it.
  scroll_->setContentOffset(offset);
  const Point most = scroll_->maximumContentOffset();
  const Point least = scroll_->minimumContentOffset();
  const Point within{std::clamp(offset.x, least.x, std::max(least.x, most.x)),
                     std::clamp(offset.y, least.y, std::max(least.y, most.y))};
  if (within != offset) scroll_->setContentOffset(within);
}

const WebLink* WebView::linkAt(Point point) const {
  if (pageWidth() <= 0) return nullptr;
  linesForWidth();
  // The title is no link, and the text below a title not yet laid out is not drawn.
  if (!title_.empty() && !titleLines_.isComplete()) return nullptr;
  const double y = point.y - textTop();
  const double x = point.x - kPageMargin;
  if (y < 0 || x < 0) return nullptr;
  auto lines = textLines_.linesBetween(y - 1, y + 1);
  std::erase_if(lines, [y](const LazyTextLines::Line& l) { return y < l.top || y >= l.top + l.line.height; });
  if (lines.empty() || x >= lines.front().line.width) return nullptr;
  const TextLine& line = lines.front().line;
  // Each character stands in the room the text model gives it, as the page view draws it.
  const platform::AttributedString shown(std::string(textLines_.text().substr(line.begin, line.end - line.begin)));
  double left = 0;
  std::optional<size_t> at;
  for (const ClusterRoom& room : clusterRooms(shown, textFont())) {
    if (x >= left && x < left + room.advance) {
      at = room.begin;
      break;
    }
    left += room.advance;
  }
  if (!at) return nullptr;
  const size_t place = static_cast<size_t>(textLines_.text().data() - text_.data()) + line.begin + *at;
  // The links' words come in their order and never overlap: only the last one that starts at or before the place
  // can hold it.
  const size_t places = std::min(links_.size(), linkPlaces_.size());
  const auto placesEnd = linkPlaces_.begin() + static_cast<long>(places);
  const auto after = std::upper_bound(linkPlaces_.begin(), placesEnd, place);
  if (after == linkPlaces_.begin()) return nullptr;
  const auto k = static_cast<size_t>(after - linkPlaces_.begin() - 1);
  return place < linkPlaces_[k] + links_[k].text.size() ? &links_[k] : nullptr;
}

void WebView::pageTapped(Point point) {
  // A tap away from the links' words does nothing, as on a phone's page.
  if (const WebLink* link = linkAt(point)) followLink(std::string(link->href));
}

void WebView::drawPage(GraphicsContext& context, const Rect& shown) const {
  const double width = pageWidth();
  if (width <= 0) return;
  linesForWidth();
  if (!title_.empty()) {
    auto lines = titleLines_.linesBetween(shown.minY() - kPageMargin, shown.maxY() - kPageMargin);
    if (!lines.empty()) {
      const DrawnLines title = drawnLines(title_, lines);
      context.drawText(title.text, title.layout,
                       {kPageMargin, kPageMargin + lines.front().top - shown.y(), width, title.layout.size.height},
                       TextAlignment::Left, titleFont(), Color::blackColor());
    }
    if (!titleLines_.isComplete()) return;
  }

  // Only the lines shown are laid out, coloured and drawn, so a drawing costs what it shows however long the page
  // and however many links it holds.
  const double top = textTop();
  auto lines = textLines_.linesBetween(shown.minY() - top, shown.maxY() - top);
  if (lines.empty()) return;
  DrawnLines text = drawnLines(textLines_.text(), lines);
  platform::AttributedString::Attributes link;
  link.foregroundColor = platform::AttributedString::Color::rgb(0, 102, 204);
  // Each link's own words, where the page has them: the same words elsewhere are no link. The links' words come
  // in their order and never overlap, so only the one that starts last before the lines shown can reach into them.
  const size_t from = static_cast<size_t>(textLines_.text().data() - text_.data()) + text.from;
  const size_t to = from + text.text.string().size();
  const size_t places = std::min(links_.size(), linkPlaces_.size());
  const auto placesEnd = linkPlaces_.begin() + static_cast<long>(places);
  size_t k = static_cast<size_t>(std::upper_bound(linkPlaces_.begin(), placesEnd, from) - linkPlaces_.begin());
  for (k = k > 0 ? k - 1 : 0; k < places && linkPlaces_[k] < to; ++k) {
    const size_t begin = std::max(linkPlaces_[k], from);
    const size_t end = std::min(linkPlaces_[k] + links_[k].text.size(), to);
    if (begin < end) text.text.addAttributes(link, begin - from, end - begin);
  }
  context.drawText(text.text, text.layout,
                   {kPageMargin, top + lines.front().top - shown.y(), width, text.layout.size.height},
                   TextAlignment::Left, textFont(), Color::blackColor());
}

}  // namespace ui
