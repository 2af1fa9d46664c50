#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "platform/runtime/Process.h"
#include "platform/text/AsciiCase.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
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

WebView::WebView(Rect frame) : View(frame) { setBackgroundColor(Color::whiteColor()); }

WebView::~WebView() = default;

std::optional<URLRequest> WebView::request() const {
  if (index_ < 0 || index_ >= static_cast<long>(history_.size())) return std::nullopt;
  return history_[static_cast<size_t>(index_)].request;
}

void WebView::loadRequest(const URLRequest& request) {
  navigate({request, std::nullopt}, WebViewNavigationType::Other, -1);
}

void WebView::loadHTMLString(std::string html, std::string baseURL) {
  navigate({{baseURL.empty() ? "about:blank" : std::move(baseURL)}, std::move(html)}, WebViewNavigationType::Other, -1);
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
  navigate({{resolve(href)}, std::nullopt}, type, -1);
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
      if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->commit(id, std::move(html), url);
    });
    return;
  }
  if (!client_) client_ = std::make_unique<platform::net::HttpClient>();
  client_->send(platform::net::HttpRequest(platform::net::HttpMethod::Get, entry.request.url),
                [weak, id](platform::net::HttpResult result) {
                  auto self = std::static_pointer_cast<WebView>(weak.lock());
                  if (!self) return;
                  if (result.ok()) {
                    self->commit(id, std::move(result.reply().body), result.reply().url);
                  } else if (result.error().reply) {
                    // The server answered with an error status: the error page is the page.
                    self->commit(id, result.error().reply->body, result.error().reply->url);
                  } else {
                    self->fail(id, result.error());
                  }
                });
}

void WebView::commit(uint64_t id, std::string html, const std::string& finalUrl) {
  if (!loading_ || loading_->id != id) return;
  auto keep = weak_from_this().lock();
  Load load = std::move(*loading_);
  loading_.reset();
  // Moved, not copied: a page given as a string is held once, by its history entry.
  Entry entry = std::move(load.entry);
  if (!entry.html && !finalUrl.empty()) entry.request.url = finalUrl;
  if (load.historyIndex >= 0 && load.historyIndex < static_cast<long>(history_.size())) {
    index_ = load.historyIndex;
    history_[static_cast<size_t>(index_)] = std::move(entry);
  } else {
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
  setNeedsDisplay();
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

// A page's text past this is not laid out: the view shows the top of a page, and a huge page must not make every
// drawing slow.
constexpr size_t kMaxDrawnText = 16 * 1024;

// The longest start of `text` of at most `limit` bytes that ends on a character boundary.
std::string_view prefixOf(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

const Font& titleFont() {
  static const Font font = Font::boldSystemFont(17);
  return font;
}

const Font& textFont() {
  static const Font font = Font::systemFont(14);
  return font;
}

// One part of the page (the title, the text) as the view lays it out from `top` down, in a page `rect`: the lines
// that fit above the bottom and their height.
struct WebPagePart {
  TextLayout layout;
  double height = 0;
  bool cut = false;  // lines were left out
};

WebPagePart layOutPagePart(const platform::AttributedString& text, const Font& font, const Rect& rect, double top) {
  WebPagePart part;
  if (text.string().empty()) return part;
  part.layout = layoutText(text, {font, rect.width() - 2 * WebView::kPageMargin, 0, LineBreakMode::WordWrap});
  size_t shown = 0;
  for (const TextLine& line : part.layout.lines) {
    if (top + part.height + line.height > rect.maxY() + 0.5) break;
    part.height += line.height;
    ++shown;
  }
  part.cut = shown < part.layout.lines.size();
  part.layout.lines.resize(shown);
  return part;
}

}  // namespace

std::string_view WebView::drawnText() const {
  // The page's heading usually repeats its title, which is already drawn above.
  std::string_view body = text_;
  if (!title_.empty() && body.substr(0, title_.size()) == title_) body.remove_prefix(title_.size());
  while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
  return body;
}

std::string WebView::visibleText() const {
  // As the view draws it: the title's lines, or the text's on a page without a title, those that fit the view; a
  // huge page costs the screen's description what the view shows of it, not the page.
  const Rect rect = bounds();
  if (rect.width() - 2 * kPageMargin <= 0) return {};
  const std::string_view whole = title_.empty() ? drawnText() : std::string_view(title_);
  const std::string_view laidOut = prefixOf(whole, kMaxDrawnText);
  const WebPagePart part = layOutPagePart(platform::AttributedString(std::string(laidOut)),
                                          title_.empty() ? textFont() : titleFont(), rect, rect.y() + kPageMargin);
  const auto& lines = part.layout.lines;
  std::string shown(laidOut.substr(0, lines.empty() ? 0 : lines.back().end));
  if (part.cut || laidOut.size() < whole.size()) shown += "\u2026";
  return shown;
}

void WebView::drawRect(GraphicsContext& context, const Rect& rect) {
  const double width = rect.width() - 2 * kPageMargin;
  if (width <= 0) return;
  double y = rect.y() + kPageMargin;
  const platform::AttributedString title(std::string(prefixOf(title_, kMaxDrawnText)));
  if (!title.string().empty()) {
    const WebPagePart part = layOutPagePart(title, titleFont(), rect, y);
    if (!part.layout.lines.empty()) {
      context.drawText(title, part.layout, {rect.x() + kPageMargin, y, width, part.height}, TextAlignment::Left,
                       titleFont(), Color::blackColor());
    }
    y += part.height + kPageMargin;
  }

  // The text is laid out without its links' colour, which moves no character; then only the lines shown are
  // coloured and drawn, so a drawing costs what it shows however many links the page holds.
  const std::string_view body = prefixOf(drawnText(), kMaxDrawnText);
  if (body.empty()) return;
  const WebPagePart part = layOutPagePart(platform::AttributedString(std::string(body)), textFont(), rect, y);
  if (part.layout.lines.empty()) return;
  const std::string_view shown = body.substr(0, part.layout.lines.back().end);
  platform::AttributedString text{std::string(shown)};
  platform::AttributedString::Attributes link;
  link.foregroundColor = platform::AttributedString::Color::rgb(0, 102, 204);
  // Each link's own words, where the page has them: the same words elsewhere are no link. The links come in the
  // order of their words, so each colouring costs its own words.
  const size_t leftOut = static_cast<size_t>(body.data() - text_.data());
  for (size_t k = 0; k < links_.size() && k < linkPlaces_.size(); ++k) {
    const size_t length = links_[k].text.size();
    if (length == 0 || linkPlaces_[k] < leftOut) continue;  // no words, or words of the heading left out
    const size_t at = linkPlaces_[k] - leftOut;
    if (at >= shown.size()) break;         // this link and those after it lie past the lines shown
    text.addAttributes(link, at, length);  // cut to the lines shown
  }
  context.drawText(text, part.layout, {rect.x() + kPageMargin, y, width, part.height}, TextAlignment::Left, textFont(),
                   Color::blackColor());
}

}  // namespace ui
