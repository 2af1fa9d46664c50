// Texts of message bubbles with their links, phone numbers and dates marked, made once per text. One helper per
// Process; any thread (the list measures bubbles on a background queue too).
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/text/AttributedString.h"

namespace platform::intl {
class DataDetector;
}

class XHMessageBubbleHelper {
 public:
  // The colour of a detected item.
  static constexpr platform::AttributedString::Color kDetectedColor{0.185, 0.583, 1.0, 1.0};
  // The platform's cache evicts by itself under memory pressure; here the oldest texts go past this many, so
  // that a long chat of distinct texts cannot grow it without end.
  static constexpr size_t kCacheLimit = 1000;

  XHMessageBubbleHelper();
  ~XHMessageBubbleHelper();

  static XHMessageBubbleHelper& sharedMessageBubbleHelper();

  // The text with every detected item coloured, links and phone numbers also carrying their address. The same
  // text gives the very object made for it first while it is cached; the empty text a new empty string.
  std::shared_ptr<const platform::AttributedString> bubbleAttributtedStringWithText(const std::string& text);

  // Adds `attributes` (when given) over every match of the detector in the whole text; a link match also gets
  // its address, a phone number its number as the link.
  static void setDataDetectorsAttributedAttributedString(
      platform::AttributedString& attributedString, const std::string& text,
      const platform::intl::DataDetector& detector,
      const std::optional<platform::AttributedString::Attributes>& attributes);

  size_t cachedCount() const;

 private:
  struct Entry {
    std::shared_ptr<const platform::AttributedString> value;
    std::list<std::string>::iterator age;
  };

  std::unique_ptr<platform::intl::DataDetector> detector_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> attributedStringCache_;
  std::list<std::string> order_;  // oldest first
};
