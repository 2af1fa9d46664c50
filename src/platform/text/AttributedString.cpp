#include "platform/text/AttributedString.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform {

AttributedString::AttributedString(std::string text) : text_(std::move(text)) {
  if (!text_.empty()) runs_.push_back(Run{0, text_.size(), {}});
}

size_t AttributedString::runAt(size_t offset) const {
  // The runs partition the text in order: the last run that starts at or before `offset` holds it.
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), offset, [](size_t at, const Run& run) { return at < run.location; });
  return static_cast<size_t>(std::distance(runs_.begin(), after)) - 1;
}

size_t AttributedString::splitAt(size_t offset) {
  if (offset >= text_.size()) return runs_.size();
  const size_t i = runAt(offset);
  Run& run = runs_[i];
  if (run.location == offset) return i;
  Run tail{offset, run.location + run.length - offset, run.attributes};
  run.length = offset - run.location;
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
  return i + 1;
}

void AttributedString::coalesce(size_t first, size_t last) {
  // Only the runs changed and their two neighbours can have come to equal one another; the rest already differ,
  // so a page coloured link by link costs each link its own runs, not the whole text again.
  first = first > 0 ? first - 1 : 0;
  last = std::min(last + 1, runs_.size());
  size_t kept = first;
  for (size_t i = first + 1; i < last; ++i) {
    if (runs_[kept].attributes == runs_[i].attributes) {
      runs_[kept].length += runs_[i].length;
    } else if (++kept != i) {
      runs_[kept] = std::move(runs_[i]);
    }
  }
  if (last > first)
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(kept) + 1,
                runs_.begin() + static_cast<std::ptrdiff_t>(last));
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
  coalesce(first, last);
}

AttributedString::Attributes AttributedString::attributesAt(size_t index) const {
  if (index >= text_.size()) return {};
  return runs_[runAt(index)].attributes;
}

}  // namespace platform
