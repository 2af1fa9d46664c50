/*
 * Computes every item's frame and the content size in one pass over the sections. Each section's
 * item sizes come from the delegate when it implements CollectionViewItemSizes, else from the
 * fixed item size. The items are then broken greedily into lines that fit the room across and
 * stacked down the page. A running position is carried from section to section, so the content
 * size ends where the last section's inset ends.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/ui/CollectionView.h"

namespace ui {

CollectionViewFlowLayout::Placement CollectionViewFlowLayout::place(CollectionView& view,
                                                                    const std::vector<long>& counts) const {
  const bool vertical = direction_ == CollectionViewScrollDirection::Vertical;
  const Size bounds = view.bounds().size;
  auto watcher = view.delegate();
  // With no delegate, or one that does not implement CollectionViewItemSizes, the cast gives null
  // and every item takes itemSize_.
  auto* sizes = dynamic_cast<CollectionViewItemSizes*>(watcher.get());
  // Along a line ("across") and from line to line ("down").
  const double crossStart = vertical ? sectionInset_.left : sectionInset_.top;
  // Clamped at zero so insets wider than the bounds leave no room rather than negative room; each
  // line then holds just its first item.
  const double crossRoom = std::max(0.0, vertical ? bounds.width - sectionInset_.left - sectionInset_.right
                                                  : bounds.height - sectionInset_.top - sectionInset_.bottom);
  auto across = [vertical](Size s) { return vertical ? s.width : s.height; };
  auto down = [vertical](Size s) { return vertical ? s.height : s.width; };

  Placement placement;
  double position = 0;
  for (size_t s = 0; s < counts.size(); ++s) {
    std::vector<Size> items;
    for (long i = 0; i < counts[s]; ++i) {
      items.push_back(sizes ? sizes->sizeForItemAtIndexPath(view, {static_cast<long>(s), i}) : itemSize_);
    }
    std::vector<std::pair<size_t, size_t>> lines;  // first item, count
    for (size_t i = 0; i < items.size();) {
      size_t n = 1;
      double used = across(items[i]);
      // A line takes its first item even when that item is wider than the room. The 1e-9 tolerance
      // keeps an exact fit from being rejected by rounding: three 100-wide items with 10 spacing
      // fill 320 of room exactly.
      while (i + n < items.size() && used + interitemSpacing_ + across(items[i + n]) <= crossRoom + 1e-9) {
        used += interitemSpacing_ + across(items[i + n]);
        ++n;
      }
      lines.emplace_back(i, n);
      i += n;
    }
    position += vertical ? sectionInset_.top : sectionInset_.left;
    std::vector<Rect> frames(items.size());
    double gridSpacing = interitemSpacing_;
    for (size_t l = 0; l < lines.size(); ++l) {
      auto [first, n] = lines[l];
      double total = 0;
      double thickness = 0;
      for (size_t k = first; k < first + n; ++k) {
        total += across(items[k]);
        thickness = std::max(thickness, down(items[k]));
      }
      const bool last = l + 1 == lines.size();
      double spacing = gridSpacing;
      // A full line spreads its leftover room evenly between its items, and later lines reuse that
      // spacing: room 320 with three 90-wide items gives (320 − 270) / 2 = 25. The last line, and
      // any one-item line, keeps the previous spacing, so the items line up in columns.
      if (!last && n > 1) spacing = gridSpacing = (crossRoom - total) / static_cast<double>(n - 1);
      double c = crossStart;
      for (size_t k = first; k < first + n; ++k) {
        // An item shorter than its line is centred in the line's thickness: a 40-high item in a
        // 60-high line starts 10 below the line.
        const double offset = position + (thickness - down(items[k])) / 2;
        frames[k] = vertical ? Rect(c, offset, items[k].width, items[k].height)
                             : Rect(offset, c, items[k].width, items[k].height);
        c += across(items[k]) + spacing;
      }
      position += thickness + (last ? 0 : lineSpacing_);
    }
    position += vertical ? sectionInset_.bottom : sectionInset_.right;
    placement.frames.push_back(std::move(frames));
  }
  // The content matches the bounds across and reaches down to the end of the last section's inset;
  // with no sections its length down is zero.
  placement.contentSize = vertical ? Size{bounds.width, position} : Size{position, bounds.height};
  return placement;
}

}  // namespace ui
