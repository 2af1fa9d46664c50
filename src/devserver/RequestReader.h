// One request of the development server read as its bytes arrive, held to the server's bounds where they enter:
// httplib itself reads a request line, a header line and a body whole, however long, so the bytes are taken
// here first, and httplib is given the request only once all of it has come. The head is read as httplib reads
// it (lines ending in "\n", the head ending at a line that is "\r\n" alone, a header's value unescaped, the first
// of a name counting), and the body as httplib will take it: by "Transfer-Encoding: chunked", else by
// "Content-Length", else to the connection's end, for the methods whose body httplib reads.
//
// A request must be addressed to the server itself, as the app's are: its "Host" names the server's own address
// and port, and it bears none of the marks a browser gives a request that a page of another site makes. Any site
// a person visits can make the browser send a form or a GET to a loopback address, and a name that resolves to
// 127.0.0.1 brings a page's own requests here; both are refused with the head, before any route sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/ConnectionBounds.h"

namespace devserver {

// A request's bytes as read: its head, and its body in blocks, each of which is allocated as its bytes come (no
// block is moved or grown past 64 KB), so that what a request holds is what it has sent.
struct RequestBytes {
  std::string head;
  std::vector<std::string> body;
};

// The server's own address as a request names it in its "Host" ("127.0.0.1:27821"): the address it listens on and
// its port; for a loopback server listening on 127.0.0.1 or "localhost", either name with that port.
class OwnAddress {
 public:
  OwnAddress(const std::string& host, int port);
  // Whether a "Host" value names the server (names and letters as a browser may write them, in either case).
  bool isOwnHost(std::string_view value) const;
  // Whether an "Origin" value is the server's own ("http://" and its own host), and a "Referer" an address of it.
  bool isOwnOrigin(std::string_view value) const;
  bool isOwnPage(std::string_view value) const;

 private:
  std::vector<std::string> hosts_;
};

class RequestReader {
 public:
  RequestReader(const ConnectionBounds& bounds, const OwnAddress& own);

  enum class Progress { Reading, Complete, Refused };
  // Takes the bytes that arrived. What falls past a bound, or past the request's end, is not kept.
  Progress take(const char* bytes, size_t count);
  // The client has closed its side: a body read to the connection's end is complete there; anything else is
  // Refused with no status (nothing to answer).
  Progress takeEnd();

  // The status a refusal calls for: 400 (a chunk size that is none, no "Host" or more than one), 403 (a browser's
  // marks of another site: an "Origin" or a "Referer" not the server's own, a "Sec-Fetch-Site" other than
  // "same-origin" or "none"), 421 (a "Host" naming another address or port), 411 (a form that does not state its
  // length), 413 (a body past its bound, a form of too many fields), 414 (the request line), 415 (a compressed body,
  // which httplib would inflate without a bound), 431 (a header line or the whole head); 0 for none.
  int refusal() const { return refusal_; }

  bool headRead() const { return headRead_; }
  // Once the head is read: whether the body is an upload (multipart/form-data) or a form, the length it
  // announced, and whether the client waits for "100 Continue" before sending it.
  bool upload() const { return upload_; }
  bool form() const { return form_; }
  std::optional<uint64_t> announcedBody() const { return announced_; }
  bool expectsContinue() const { return expectsContinue_; }
  // Takes the "Expect" line out of the head once the server has answered it (or the body came without waiting),
  // so that httplib does not answer it a second time.
  void dropExpectation();

  // The head as httplib will be given it (without the lines the server does not let httplib see: "Range",
  // "If-Range", "Accept-Encoding").
  size_t headBytes() const { return head_.size(); }
  size_t bodyBytes() const { return bodyBytes_; }
  // The fields httplib makes of the request: its address's query and its form body ("&" between them).
  size_t fields() const { return queryFields_ + formFields_; }
  // What the reader has allocated for the request so far.
  size_t heldBytes() const;
  // The request's bytes as read, head and body; the reader keeps none.
  RequestBytes takeRequest();

 private:
  enum class Framing { None, Length, Chunked, ToEnd };
  enum class Chunk { SizeLine, Data, DataEnd, LastLine };

  Progress refuse(int status);
  // Reads the head just completed: which body follows, and whether it is refused at once.
  void readHead();
  void takeBody(const char* bytes, size_t count);
  // The chunked framing over `count` bytes; how many it used.
  size_t takeChunked(const char* bytes, size_t count);
  // Adds body bytes.
  void append(const char* bytes, size_t count);

  // Whether the head just read is addressed to the server itself: the refusal's status, or 0.
  int addressRefusal(std::string_view head) const;

  const ConnectionBounds bounds_;
  const OwnAddress& own_;
  Progress progress_ = Progress::Reading;
  int refusal_ = 0;
  std::string head_;
  std::vector<std::string> body_;
  // Where the head is: which line (the request line first), how far into it, the byte before.
  size_t line_ = 0;
  size_t lineBytes_ = 0;
  char last_ = 0;
  bool headRead_ = false;
  // The body that follows.
  Framing framing_ = Framing::None;
  bool upload_ = false;
  bool form_ = false;
  std::optional<uint64_t> announced_;
  bool expectsContinue_ = false;
  size_t expectLine_ = 0;
  size_t expectLineBytes_ = 0;
  size_t bound_ = 0;
  size_t bodyBytes_ = 0;
  size_t queryFields_ = 0;
  size_t formFields_ = 0;
  Chunk chunk_ = Chunk::SizeLine;
  std::string sizeLine_;
  uint64_t chunkLeft_ = 0;
};

}  // namespace devserver
