#include "platform/text/AttributedString.h"

#include <algorithm>
#include <utility>

namespace platform {

AttributedString::AttributedString(std::string text) : text_(std::move(text)) {
  if (!text_.empty()) runs_.push_back(Run{0, text_.size(), {}});
}

size_t AttributedString::splitAt(size_t offset) {
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    if (run.location == offset) return i;
    if (offset > run.location && offset < run.location + run.length) {
      Run tail{offset, run.location + run.length - offset, run.attributes};
      run.length = offset - run.location;
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return i + 1;
    }
  }
  return runs_.size();
}

void AttributedString::coalesce() {
  std::vector<Run> merged;
  for (Run& run : runs_) {
    if (!merged.empty() && merged.back().attributes == run.attributes) {
      merged.back().length += run.length;
    } else {
      merged.push_back(std::move(run));
    }
  }
  runs_ = std::move(merged);
}

void AttributedString::addAttributes(const Attributes& attributes, size_t location, size_t length) {
  if (location >= text_.size()) return;
  const size_t end = location + std::min(length, text_.size() - location);
  if (end == location) return;
  const size_t first = splitAt(location);
  const size_t last = splitAt(end);
  for (size_t i = first; i < last; ++i) {
    if (attributes.font) runs_[i].attributes.font = attributes.font;
    if (attributes.foregroundColor) runs_[i].attributes.foregroundColor = attributes.foregroundColor;
    if (attributes.link) runs_[i].attributes.link = attributes.link;
  }
  coalesce();
}

AttributedString::Attributes AttributedString::attributesAt(size_t index) const {
  for (const Run& run : runs_) {
    if (index >= run.location && index < run.location + run.length) return run.attributes;
  }
  return {};
}

}  // namespace platform
