/*
 * Turns a bubble's text into an attributed string with dates, links and phone numbers coloured,
 * and links and phone numbers made tappable. A mutex-guarded map of text to result, with a list
 * that orders entries oldest first, forms a least-recently-used cache bounded at kCacheLimit. The
 * detector runs outside the lock; the store step rechecks the map so that the first stored result
 * wins.
 */
#include "chatkit/XHMessageBubbleHelper.h"

#include "platform/intl/DataDetector.h"
#include "platform/runtime/Process.h"

using platform::intl::DataDetector;

// One detector finds the three kinds together; the constructor builds it once for the helper's
// lifetime.
XHMessageBubbleHelper::XHMessageBubbleHelper()
    : detector_(std::make_unique<DataDetector>(platform::intl::DataDetectorTypeDate |
                                               platform::intl::DataDetectorTypeLink |
                                               platform::intl::DataDetectorTypePhoneNumber)) {}

XHMessageBubbleHelper::~XHMessageBubbleHelper() = default;

// The Process's singleton, so every caller shares one cache and one detector.
XHMessageBubbleHelper& XHMessageBubbleHelper::sharedMessageBubbleHelper() {
  return platform::Process::current().singleton<XHMessageBubbleHelper>();
}

std::shared_ptr<const platform::AttributedString> XHMessageBubbleHelper::bubbleAttributtedStringWithText(
    const std::string& text) {
  // Empty text skips the cache and the detector and gets a fresh empty string each time.
  if (text.empty()) return std::make_shared<const platform::AttributedString>();
  {
    std::lock_guard lock(mutex_);
    if (auto it = attributedStringCache_.find(text); it != attributedStringCache_.end()) {
      // A hit moves its key to the newest end. splice keeps the list iterators stored in the map
      // valid.
      order_.splice(order_.end(), order_, it->second.age);
      return it->second.value;
    }
  }
  // Detection runs outside the lock; two threads racing on one new text keep the first result stored.
  platform::AttributedString marked(text);
  platform::AttributedString::Attributes colour;
  colour.foregroundColor = kDetectedColor;
  setDataDetectorsAttributedAttributedString(marked, text, *detector_, colour);
  auto made = std::make_shared<const platform::AttributedString>(std::move(marked));

  std::lock_guard lock(mutex_);
  // Another thread stored the same text while detection ran; its object is returned so that one
  // text keeps one object.
  if (auto it = attributedStringCache_.find(text); it != attributedStringCache_.end()) return it->second.value;
  order_.push_back(text);
  attributedStringCache_.emplace(text, Entry{made, std::prev(order_.end())});
  // Evicts from the oldest end. For example, the 1001st distinct text evicts the least recently
  // used one, leaving 1000.
  while (attributedStringCache_.size() > kCacheLimit) {
    attributedStringCache_.erase(order_.front());
    order_.pop_front();
  }
  return made;
}

void XHMessageBubbleHelper::setDataDetectorsAttributedAttributedString(
    platform::AttributedString& attributedString, const std::string& text, const DataDetector& detector,
    const std::optional<platform::AttributedString::Attributes>& attributes) {
  // Each match is coloured when attributes are given; only links and phone numbers also get the
  // match's value as their link.
  for (const auto& match : detector.matchesInString(text)) {
    if (attributes) attributedString.addAttributes(*attributes, match.location, match.length);
    if (match.type == platform::intl::DataDetectorTypeLink ||
        match.type == platform::intl::DataDetectorTypePhoneNumber) {
      platform::AttributedString::Attributes link;
      link.link = match.value;
      attributedString.addAttributes(link, match.location, match.length);
    }
  }
}

// Locks because other threads may be adding or evicting entries.
size_t XHMessageBubbleHelper::cachedCount() const {
  std::lock_guard lock(mutex_);
  return attributedStringCache_.size();
}
