#include "devserver/RequestReader.h"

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

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
         });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The methods whose body httplib reads; any other request ends with its head.
bool hasBody(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "PRI" || method == "DELETE";
}

}  // namespace

RequestReader::RequestReader(const ConnectionBounds& bounds) : bounds_(bounds) {}

RequestReader::Progress RequestReader::refuse(int status) {
  progress_ = Progress::Refused;
  refusal_ = status;
  return progress_;
}

void RequestReader::append(const char* bytes, size_t count) { request_.append(bytes, count); }

RequestReader::Progress RequestReader::take(const char* bytes, size_t count) {
  size_t at = 0;
  while (progress_ == Progress::Reading && !headRead_ && at < count) {
    const bool requestLine = line_ == 0;
    if (lineBytes_ >= (requestLine ? bounds_.requestLineBytes : bounds_.headerLineBytes)) {
      return refuse(requestLine ? 414 : 431);
    }
    if (request_.size() >= bounds_.headBytes) return refuse(431);
    const char byte = bytes[at++];
    request_ += byte;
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

void RequestReader::readHead() {
  headRead_ = true;
  headSize_ = request_.size();
  const std::string_view head(request_);
  const size_t firstEnd = head.find('\n');
  const std::string_view method = head.substr(0, std::min(head.find(' '), firstEnd));
  std::optional<std::string_view> length, transfer, type, expect;
  bool encoded = false;
  // httplib takes the first of each header, and only lines ending in "\r\n"; its names ignore case.
  for (size_t start = firstEnd + 1; start < headSize_ - 2;) {
    const size_t end = head.find('\n', start);
    const std::string_view line = head.substr(start, end - start);
    const size_t lineStart = start;
    start = end + 1;
    if (line.empty() || line.back() != '\r') continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trimmed(line.substr(colon + 1, line.size() - colon - 2));
    if (sameLetters(name, "Content-Length")) {
      if (!length) length = value;
    } else if (sameLetters(name, "Transfer-Encoding")) {
      if (!transfer) transfer = value;
    } else if (sameLetters(name, "Content-Type")) {
      if (!type) type = value;
    } else if (sameLetters(name, "Expect")) {
      if (!expect) {
        expect = value;
        expectLine_ = lineStart;
        expectLineBytes_ = line.size() + 1;
      }
    } else if (sameLetters(name, "Content-Encoding")) {
      encoded = encoded || !(value.empty() || sameLetters(value, "identity"));
    }
  }
  if (!hasBody(method)) {
    progress_ = Progress::Complete;
    return;
  }
  // httplib inflates a gzip, deflate or brotli body with no bound on what it inflates to; the app sends none.
  if (encoded) {
    refuse(415);
    return;
  }
  upload_ = type && type->rfind("multipart/form-data", 0) == 0;
  const bool form = type && type->rfind("application/x-www-form-urlencoded", 0) == 0;
  bound_ = upload_ ? bounds_.uploadBytes : form ? std::min(bounds_.formBytes, bounds_.bodyBytes) : bounds_.bodyBytes;
  expectsContinue_ = expect && *expect == "100-continue";
  if (transfer && sameLetters(*transfer, "chunked")) {
    framing_ = Framing::Chunked;
  } else if (length) {
    // Read as httplib reads it, so that the length refused is the length it would read.
    const uint64_t announced = std::strtoull(std::string(*length).c_str(), nullptr, 10);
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
  if (progress_ == Progress::Reading) request_.reserve(headSize_ + (announced_ ? *announced_ : 0));
}

void RequestReader::dropExpectation() {
  if (!expectsContinue_) return;
  request_.erase(expectLine_, expectLineBytes_);
  headSize_ -= expectLineBytes_;
  expectsContinue_ = false;
}

void RequestReader::takeBody(const char* bytes, size_t count) {
  if (framing_ == Framing::Length) {
    const size_t used = std::min<uint64_t>(count, *announced_ - bodyBytes_);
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

std::string RequestReader::takeRequest() { return std::exchange(request_, std::string()); }

}  // namespace devserver
