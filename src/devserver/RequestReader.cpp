#include "devserver/RequestReader.h"

#include <httplib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace devserver {
namespace {

// Only so much of a chunk-size line is looked at: the size's digits come first, anything after them is an
// extension httplib ignores too.
constexpr size_t kSizeLineKept = 64;
// A block of a body: grown as its bytes come, up to this.
constexpr size_t kBlockBytes = size_t{64} << 10;

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
         });
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The methods whose body httplib reads; any other request ends with its head.
bool hasBody(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "PRI" || method == "DELETE";
}

// A line of the head (its "\n" left out) as httplib takes it for a header: only a line ending in "\r\n", the
// name as it stands before the first colon, the value without the blanks around it; a line whose value is empty
// is no header.
struct HeaderLine {
  std::string_view name;
  std::string_view value;
};
std::optional<HeaderLine> headerOf(std::string_view line) {
  if (line.empty() || line.back() != '\r') return std::nullopt;
  line.remove_suffix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  return HeaderLine{line.substr(0, colon), value};
}

// httplib unescapes every header's value ("%2F", "%u002F") before anyone reads it, so a value is judged as it will
// read it.
std::string valueAsRead(std::string_view value) { return httplib::detail::decode_url(std::string(value), false); }

// Headers httplib would act on to build an answer in memory from the whole of it: parts of it ("Range",
// "If-Range"), a compressed copy ("Accept-Encoding"). The app asks for neither; httplib is not shown them.
bool keptFromHttplib(std::string_view name) {
  return sameLetters(name, "Range") || sameLetters(name, "If-Range") || sameLetters(name, "Accept-Encoding");
}

// The fields of a request target's query, as httplib makes them ("&" between them).
size_t queryFieldsOf(std::string_view requestLine) {
  const size_t targetStart = requestLine.find(' ');
  if (targetStart == std::string_view::npos) return 0;
  const size_t targetEnd = requestLine.find(' ', targetStart + 1);
  const std::string_view target = requestLine.substr(
      targetStart + 1, targetEnd == std::string_view::npos ? targetEnd : targetEnd - targetStart - 1);
  const size_t query = target.find('?');
  if (query == std::string_view::npos || query + 1 == target.size()) return 0;
  return 1 + static_cast<size_t>(std::count(target.begin() + static_cast<long>(query), target.end(), '&'));
}

bool isLoopbackName(std::string_view host) { return host == "127.0.0.1" || sameLetters(host, "localhost"); }

}  // namespace

OwnAddress::OwnAddress(const std::string& host, int port) {
  const std::string colonPort = ":" + std::to_string(port);
  if (isLoopbackName(host)) {
    hosts_ = {"127.0.0.1" + colonPort, "localhost" + colonPort};
  } else {
    hosts_ = {host + colonPort};
  }
}

bool OwnAddress::isOwnHost(std::string_view value) const {
  return std::any_of(hosts_.begin(), hosts_.end(),
                     [value](const std::string& host) { return sameLetters(value, host); });
}

bool OwnAddress::isOwnOrigin(std::string_view value) const {
  constexpr std::string_view kScheme = "http://";
  return value.size() > kScheme.size() && sameLetters(value.substr(0, kScheme.size()), kScheme) &&
         isOwnHost(value.substr(kScheme.size()));
}

bool OwnAddress::isOwnPage(std::string_view value) const {
  // Its origin, then its path: "http://127.0.0.1:4000" is not the origin of "http://127.0.0.1:40001/".
  const size_t authority = value.find("//");
  const size_t path = authority == std::string_view::npos ? authority : value.find('/', authority + 2);
  return isOwnOrigin(value.substr(0, path));
}

RequestReader::RequestReader(const ConnectionBounds& bounds, const OwnAddress& own) : bounds_(bounds), own_(own) {}

RequestReader::Progress RequestReader::refuse(int status) {
  progress_ = Progress::Refused;
  refusal_ = status;
  return progress_;
}

void RequestReader::append(const char* bytes, size_t count) {
  while (count > 0) {
    if (body_.empty() || body_.back().size() == kBlockBytes) body_.emplace_back();
    std::string& block = body_.back();
    const size_t used = std::min(count, kBlockBytes - block.size());
    // Grown as the bytes come, never ahead of them (an announced length is only a client's word), and to no more
    // than a block: a string's own growth may double past it.
    if (block.size() + used > block.capacity()) {
      std::string grown;
      grown.reserve(std::min(kBlockBytes, std::max(block.size() + used, 2 * block.capacity())));
      grown = block;
      block.swap(grown);
    }
    block.append(bytes, used);
    bytes += used;
    count -= used;
  }
}

RequestReader::Progress RequestReader::take(const char* bytes, size_t count) {
  size_t at = 0;
  while (progress_ == Progress::Reading && !headRead_ && at < count) {
    const bool requestLine = line_ == 0;
    if (lineBytes_ >= (requestLine ? bounds_.requestLineBytes : bounds_.headerLineBytes)) {
      return refuse(requestLine ? 414 : 431);
    }
    if (head_.size() >= bounds_.headBytes) return refuse(431);
    const char byte = bytes[at++];
    head_ += byte;
    ++lineBytes_;
    if (byte == '\n') {
      const bool blank = !requestLine && lineBytes_ == 2 && last_ == '\r';
      ++line_;
      lineBytes_ = 0;
      if (blank) readHead();
    }
    last_ = byte;
  }
  if (progress_ == Progress::Reading && headRead_ && at < count) takeBody(bytes + at, count - at);
  return progress_;
}

RequestReader::Progress RequestReader::takeEnd() {
  if (progress_ != Progress::Reading) return progress_;
  if (headRead_ && framing_ == Framing::ToEnd) {
    progress_ = Progress::Complete;
    return progress_;
  }
  return refuse(0);
}

int RequestReader::addressRefusal(std::string_view head) const {
  size_t hosts = 0;
  bool ownHost = false;
  for (size_t start = head.find('\n') + 1; start < head.size();) {
    const size_t end = head.find('\n', start);
    const auto header = headerOf(head.substr(start, end - start));
    start = end + 1;
    // Every line of a name counts, not only the first httplib reads: a browser sends each once.
    if (!header) continue;
    const std::string_view name = header->name;
    const std::string_view value = header->value;
    if (sameLetters(name, "Host")) {
      ++hosts;
      ownHost = own_.isOwnHost(value);
    } else if ((sameLetters(name, "Origin") && !own_.isOwnOrigin(value)) ||
               (sameLetters(name, "Referer") && !own_.isOwnPage(value)) ||
               (sameLetters(name, "Sec-Fetch-Site") && !sameLetters(value, "same-origin") &&
                !sameLetters(value, "none"))) {
      return 403;
    }
  }
  if (hosts != 1) return 400;
  return ownHost ? 0 : 421;
}

void RequestReader::readHead() {
  headRead_ = true;
  // The head is written again without the lines httplib is not shown.
  const std::string head = std::exchange(head_, std::string());
  if (const int refusal = addressRefusal(head)) {
    refuse(refusal);
    return;
  }
  head_.reserve(head.size());
  const size_t firstEnd = head.find('\n');
  const std::string_view requestLine = std::string_view(head).substr(0, firstEnd + 1);
  head_.append(requestLine);
  const std::string_view method = requestLine.substr(0, std::min(requestLine.find(' '), firstEnd));
  queryFields_ = queryFieldsOf(requestLine);
  std::optional<std::string> length, transfer, type, expect;
  bool encoded = false;
  for (size_t start = firstEnd + 1; start < head.size() - 2;) {
    const size_t end = head.find('\n', start);
    const std::string_view line = std::string_view(head).substr(start, end + 1 - start);
    start = end + 1;
    const auto header = headerOf(line.substr(0, line.size() - 1));
    if (!header) {
      head_.append(line);
      continue;
    }
    const std::string_view name = header->name;
    if (keptFromHttplib(name)) continue;
    // httplib takes the first of each name; names ignore case.
    if (sameLetters(name, "Content-Length")) {
      if (!length) length = valueAsRead(header->value);
    } else if (sameLetters(name, "Transfer-Encoding")) {
      if (!transfer) transfer = valueAsRead(header->value);
    } else if (sameLetters(name, "Content-Type")) {
      if (!type) type = valueAsRead(header->value);
    } else if (sameLetters(name, "Expect")) {
      if (!expect) {
        expect = valueAsRead(header->value);
        expectLine_ = head_.size();
        expectLineBytes_ = line.size();
      }
    } else if (sameLetters(name, "Content-Encoding")) {
      const std::string value = valueAsRead(header->value);
      encoded = encoded || !sameLetters(value, "identity");
    }
    head_.append(line);
  }
  head_.append("\r\n");
  if (!hasBody(method)) {
    progress_ = Progress::Complete;
    return;
  }
  // httplib inflates a gzip, deflate or brotli body with no bound on what it inflates to; the app sends none.
  if (encoded) {
    refuse(415);
    return;
  }
  // As httplib tells them: by how the type begins, letter case counting.
  upload_ = type && type->rfind("multipart/form-data", 0) == 0;
  form_ = type && type->rfind("application/x-www-form-urlencoded", 0) == 0;
  bound_ = upload_ ? bounds_.uploadBytes : form_ ? bounds_.formBytes : bounds_.bodyBytes;
  expectsContinue_ = expect && *expect == "100-continue";
  const bool chunked = transfer && sameLetters(*transfer, "chunked");
  // The server reads a form's fields itself, from the body as it came (see BoundedServer), so a form states its
  // length, as the app's do.
  if (form_ && (chunked || !length)) {
    refuse(411);
    return;
  }
  if (chunked) {
    framing_ = Framing::Chunked;
  } else if (length) {
    // Read as httplib reads it, so that the length refused is the length it would read.
    const uint64_t announced = std::strtoull(length->c_str(), nullptr, 10);
    if (announced > bound_) {
      refuse(413);
      return;
    }
    announced_ = announced;
    framing_ = Framing::Length;
    if (announced == 0) progress_ = Progress::Complete;
  } else {
    framing_ = Framing::ToEnd;
  }
}

void RequestReader::dropExpectation() {
  if (!expectsContinue_) return;
  head_.erase(expectLine_, expectLineBytes_);
  expectsContinue_ = false;
}

void RequestReader::takeBody(const char* bytes, size_t count) {
  if (framing_ == Framing::Length) {
    const size_t used = std::min<uint64_t>(count, *announced_ - bodyBytes_);
    if (form_) {
      formFields_ += (bodyBytes_ == 0 && used > 0) + static_cast<size_t>(std::count(bytes, bytes + used, '&'));
      if (formFields_ > bounds_.formFields) {
        refuse(413);
        return;
      }
    }
    append(bytes, used);
    bodyBytes_ += used;
    if (bodyBytes_ == *announced_) progress_ = Progress::Complete;
    return;
  }
  for (size_t at = 0; at < count && progress_ == Progress::Reading;) {
    if (bodyBytes_ == bound_) {
      refuse(413);
      return;
    }
    const size_t room = std::min(count - at, bound_ - bodyBytes_);
    const size_t used = framing_ == Framing::Chunked ? takeChunked(bytes + at, room) : room;
    if (framing_ != Framing::Chunked) append(bytes + at, used);
    bodyBytes_ += used;
    at += used;
  }
}

size_t RequestReader::takeChunked(const char* bytes, size_t count) {
  if (chunk_ == Chunk::Data) {
    const size_t used = static_cast<size_t>(std::min<uint64_t>(count, chunkLeft_));
    append(bytes, used);
    chunkLeft_ -= used;
    if (chunkLeft_ == 0) chunk_ = Chunk::DataEnd;
    return used;
  }
  const void* lineEnd = std::memchr(bytes, '\n', count);
  const size_t used = lineEnd ? static_cast<size_t>(static_cast<const char*>(lineEnd) - bytes) + 1 : count;
  append(bytes, used);
  if (chunk_ == Chunk::SizeLine) sizeLine_.append(bytes, std::min(used, kSizeLineKept - sizeLine_.size()));
  if (!lineEnd) return used;
  switch (chunk_) {
    case Chunk::SizeLine: {
      // As httplib reads a chunk's size.
      char* end = nullptr;
      const unsigned long size = std::strtoul(sizeLine_.c_str(), &end, 16);
      if (end == sizeLine_.c_str() || size == ULONG_MAX) {
        refuse(400);
      } else if (size == 0) {
        chunk_ = Chunk::LastLine;
      } else {
        chunkLeft_ = size;
        chunk_ = Chunk::Data;
      }
      sizeLine_.clear();
      break;
    }
    case Chunk::DataEnd:
      chunk_ = Chunk::SizeLine;
      break;
    case Chunk::LastLine:
      progress_ = Progress::Complete;
      break;
    case Chunk::Data:
      break;
  }
  return used;
}

size_t RequestReader::heldBytes() const {
  // A short text is kept inside the string itself.
  const auto allocated = [](const std::string& text) {
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
  };
  size_t held = allocated(head_) + allocated(sizeLine_) + body_.capacity() * sizeof(std::string);
  for (const std::string& block : body_) held += allocated(block);
  return held;
}

RequestBytes RequestReader::takeRequest() { return {std::exchange(head_, std::string()), std::exchange(body_, {})}; }

}  // namespace devserver
