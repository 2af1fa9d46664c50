// The texts of the elements directly under an envelope's root, read the way every peer of the chat expects:
// text and CDATA sections are one text, trimmed of white space and line breaks at both ends; attributes and
// comments do not count. A NUL byte, which XML cannot hold but a peer may send, stays in its text, and so does the
// NUL that a reference names ("&#0;"), with what follows it. Any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

class EnvelopeElements {
 public:
  struct Limits {
    size_t maxLength;  // bytes read at most; the rest is treated as missing
    int maxDepth;      // elements below the root nested deeper than this end the reading
  };

  // Never fails: text that is not XML, or an envelope with a document type declaration, gives no elements at
  // all; an envelope that breaks off (malformed, cut, over a limit) gives the elements complete before the
  // break. The root's name is not checked.
  static EnvelopeElements read(std::string_view xml, Limits limits);

  // The text of the first element of that name. None when there is no such element, when the first one is
  // empty after trimming or holds elements of its own, or when the reading broke off inside it. A repeated
  // element never replaces the first, so text that smuggles in a second "from" cannot change the sender.
  std::optional<std::string> text(std::string_view name) const;

 private:
  std::map<std::string, std::optional<std::string>, std::less<>> texts_;
};
