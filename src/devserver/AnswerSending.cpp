/*
 * Writes HTTP answers to a socket without ever waiting. refusalText formats a complete answer with
 * no body that closes the connection. sendWhatGoes pushes the head, then the body, then the file's
 * bytes, resuming from the running count `sent`. When the socket takes no more it returns Blocked,
 * so a later call with the same count goes on where this one stopped.
 */
#include "devserver/AnswerSending.h"

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>

namespace devserver {
namespace {

// Any status not listed here gets the phrase "Service Unavailable".
const char* reasonOf(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return "Service Unavailable";
  }
}

}  // namespace

std::string refusalText(int status) {
  // The longest answer, with the 31-character phrase of 431, comes to 86 bytes, well within the
  // buffer.
  char text[160];
  std::snprintf(text, sizeof text, "HTTP/1.1 %d %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status,
                reasonOf(status));
  return text;
}

Sending sendWhatGoes(int socket, const std::string& head, const std::string& body, int file, uint64_t fileBytes,
                     uint64_t& sent) {
  const uint64_t inMemory = head.size() + body.size();
  const uint64_t total = inMemory + fileBytes;
  while (sent < total) {
    ssize_t count = 0;
    if (sent < inMemory) {
      const bool inHead = sent < head.size();
      const std::string& part = inHead ? head : body;
      // Example: with a 100-byte head, a 50-byte body and sent at 120, the body goes out from its
      // byte 20.
      const size_t at = static_cast<size_t>(inHead ? sent : sent - head.size());
      // The head goes with what follows it in as few packets as may be.
      const bool more = sent + (part.size() - at) < total;
      // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE here; sendfile takes no such
      // flag, which is why the header asks for the signal to be held when there is a file.
      count = ::send(socket, part.data() + at, part.size() - at, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    } else {
      // The file position comes from `sent` on every pass: with 150 bytes of head and body and
      // sent at 400, sending starts at the file's byte 250.
      off_t at = static_cast<off_t>(sent - inMemory);
      count = ::sendfile(socket, file, &at, static_cast<size_t>(total - sent));
      // A file that ends before its bytes (cut short since it was opened) cannot give what the head promised.
      if (count == 0) return Sending::Failed;
    }
    if (count > 0) {
      sent += static_cast<uint64_t>(count);
      continue;
    }
    // A call cut short by a signal is simply tried again; a full socket buffer returns Blocked
    // with `sent` kept as it stands.
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Sending::Blocked : Sending::Failed;
  }
  return Sending::Whole;
}

}  // namespace devserver
