#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextLayout.h"

namespace ui {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The scheme of an absolute address in lower case; empty for a relative one.
std::string schemeOf(std::string_view url) {
  for (size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (c == ':') return i == 0 ? std::string() : lower(url.substr(0, i));
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.' || c == '_')) return {};
  }
  return {};
}

void appendCodePoint(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The longest character reference read, "&" to ";" in bytes: "&#x10FFFF;" and every named one the reader knows fit.
// An "&" with no ";" this near is text as written, and the search for one ends here: a page of "&" would otherwise
// be searched to its end once for each.
constexpr size_t kLongestReference = 11;

// The text with its character references read; unknown ones stay as written.
std::string decodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());  // a reference read is never longer than as written
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    size_t semicolon = text.substr(i, kLongestReference).find(';');
    if (semicolon == std::string_view::npos) {
      out += '&';
      continue;
    }
    semicolon += i;
    std::string_view name = text.substr(i + 1, semicolon - i - 1);
    std::string decoded;
    if (!name.empty() && name[0] == '#') {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      std::string digits(name.substr(hex ? 2 : 1));
      if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](unsigned char c) {
            return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
          })) {
        appendCodePoint(decoded, std::stoul(digits, nullptr, hex ? 16 : 10));
      }
    } else if (name == "amp") {
      decoded = "&";
    } else if (name == "lt") {
      decoded = "<";
    } else if (name == "gt") {
      decoded = ">";
    } else if (name == "quot") {
      decoded = "\"";
    } else if (name == "apos") {
      decoded = "'";
    } else if (name == "nbsp") {
      decoded = " ";
    }
    if (decoded.empty()) {
      out += '&';
      continue;
    }
    out += decoded;
    i = semicolon;
  }
  return out;
}

// Where the end tag "</name" first starts at or after `from`, in any case; `name` is in lower case. Searched from
// where the element starts, so each script or style costs its own length and no more.
size_t findEndTag(std::string_view html, size_t from, std::string_view name) {
  for (size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 1)) {
    const std::string_view candidate = html.substr(at + 2, name.size());
    if (std::equal(candidate.begin(), candidate.end(), name.begin(), name.end(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
        })) {
      return at;
    }
  }
  return std::string_view::npos;
}

// The text with its white space runs as single spaces and none at either end. `places`, offsets into `text` in
// order, become those of the first character at or after each in the result.
std::string collapse(std::string_view text, std::vector<size_t>* places = nullptr) {
  std::string out;
  bool space = false;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    while (places && next < places->size() && (*places)[next] <= i) (*places)[next++] = out.size();
    out += c;
  }
  while (places && next < places->size()) (*places)[next++] = out.size();
  return out;
}

// The value of attribute `name` in a tag's inside ("a href='x' class=y"); none when absent.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  const std::string lowered = lower(tag);
  size_t at = 0;
  while ((at = lowered.find(name, at)) != std::string::npos) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(lowered[at - 1]));
    size_t p = at + name.size();
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (!starts || p >= tag.size() || tag[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size()) return std::string();
    if (tag[p] == '"' || tag[p] == '\'') {
      const size_t end = tag.find(tag[p], p + 1);
      return decodeEntities(tag.substr(p + 1, (end == std::string_view::npos ? tag.size() : end) - p - 1));
    }
    size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return decodeEntities(tag.substr(p, end - p));
  }
  return std::nullopt;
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

struct Page {
  std::string title;
  std::string text;
  std::vector<WebLink> links;
  // Where each link's words start in `text`.
  std::vector<size_t> linkPlaces;
};

// What a person reads of a page: its title, the text outside scripts and styles, and its links. Each part of the
// page is looked at a bounded number of times, so that a page made to make a reader search again and again (a
// page of nothing but scripts, or of "&") reads as fast as any other of its length.
Page readPage(std::string_view html) {
  Page page;
  std::string text;
  std::string title;
  bool inTitle = false;
  std::optional<WebLink> link;
  auto endLink = [&] {
    if (!link) return;
    page.links.push_back({link->href, collapse(link->text)});
    link.reset();
  };
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      const size_t next = std::min(html.find('<', i), html.size());
      std::string piece = decodeEntities(html.substr(i, next - i));
      if (inTitle) {
        title += piece;
      } else {
        text += piece;
        if (link) link->text += piece;
      }
      i = next;
      continue;
    }
    if (html.substr(i, 4) == "<!--") {
      const size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const size_t close = html.find('>', i);
    if (close == std::string_view::npos) break;
    std::string_view inside = html.substr(i + 1, close - i - 1);
    i = close + 1;
    const bool ending = !inside.empty() && inside[0] == '/';
    size_t n = ending ? 1 : 0;
    while (n < inside.size() && std::isalnum(static_cast<unsigned char>(inside[n]))) ++n;
    const std::string name = lower(inside.substr(ending ? 1 : 0, n - (ending ? 1 : 0)));
    if (!ending && (name == "script" || name == "style")) {
      const size_t end = findEndTag(html, i, name);
      i = end == std::string_view::npos ? html.size() : end;
      continue;
    }
    if (name == "title") {
      inTitle = !ending;
    } else if (name == "a") {
      endLink();
      if (!ending) {
        if (auto href = attribute(inside, "href")) {
          link = WebLink{*href, {}};
          page.linkPlaces.push_back(text.size());
        }
      }
    } else if (name == "br" || name == "p" || name == "div" || name == "li" || name == "tr" || name == "td" ||
               (name.size() == 2 && name[0] == 'h' && std::isdigit(static_cast<unsigned char>(name[1])))) {
      text += ' ';
      if (link) link->text += ' ';
    }
  }
  endLink();
  page.title = collapse(title);
  page.text = collapse(text, &page.linkPlaces);
  return page;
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
  Entry entry = load.entry;
  if (!entry.html && !finalUrl.empty()) entry.request.url = finalUrl;
  if (load.historyIndex >= 0 && load.historyIndex < static_cast<long>(history_.size())) {
    index_ = load.historyIndex;
    history_[static_cast<size_t>(index_)] = entry;
  } else {
    history_.resize(static_cast<size_t>(index_ + 1));
    history_.push_back(entry);
    index_ = static_cast<long>(history_.size()) - 1;
  }
  Page page = readPage(html);
  html_ = std::move(html);
  title_ = std::move(page.title);
  text_ = std::move(page.text);
  links_ = std::move(page.links);
  linkPlaces_ = std::move(page.linkPlaces);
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

}  // namespace

void WebView::drawRect(GraphicsContext& context, const Rect& rect) {
  const double width = rect.width() - 2 * kPageMargin;
  if (width <= 0) return;
  double y = rect.y() + kPageMargin;
  auto draw = [&](const platform::AttributedString& text, const Font& font) {
    if (text.string().empty()) return;
    TextLayout layout = layoutText(text, {font, width, 0, LineBreakMode::WordWrap});
    double height = 0;
    size_t shown = 0;
    for (const TextLine& line : layout.lines) {
      if (y + height + line.height > rect.maxY() + 0.5) break;
      height += line.height;
      ++shown;
    }
    layout.lines.resize(shown);
    if (shown > 0) {
      context.drawText(text, layout, {rect.x() + kPageMargin, y, width, height}, TextAlignment::Left, font,
                       Color::blackColor());
    }
    y += height + kPageMargin;
  };
  draw(platform::AttributedString(std::string(prefixOf(title_, kMaxDrawnText))), Font::boldSystemFont(17));

  // The page's heading usually repeats its title, which is already drawn above.
  std::string_view body = text_;
  if (!title_.empty() && body.substr(0, title_.size()) == title_) body.remove_prefix(title_.size());
  while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
  body = prefixOf(body, kMaxDrawnText);
  platform::AttributedString text{std::string(body)};
  platform::AttributedString::Attributes link;
  link.foregroundColor = platform::AttributedString::Color::rgb(0, 102, 204);
  // Each link's own words, where the page has them: the same words elsewhere are no link, and a page of links whose
  // words are not drawn costs no search for them.
  const size_t leftOut = static_cast<size_t>(body.data() - text_.data());
  for (size_t k = 0; k < links_.size() && k < linkPlaces_.size(); ++k) {
    const size_t length = links_[k].text.size();
    if (length == 0 || linkPlaces_[k] < leftOut) continue;  // no words, or words of the heading left out
    const size_t at = linkPlaces_[k] - leftOut;
    if (at + length > body.size()) break;  // this link and those after it lie past the drawn text
    text.addAttributes(link, at, length);
  }
  draw(text, Font::systemFont(14));
}

}  // namespace ui
