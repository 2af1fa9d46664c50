#include "chatkit/XHEmotionCollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Screen.h"

namespace {
// Room for rounding: 768 / 76.8 must still count as ten columns.
constexpr double kSlack = 1e-6;
}  // namespace

long XHEmotionCollectionViewFlowLayout::columnsForScreenWidth(double width) {
  return std::max(1L, static_cast<long>(std::max(0.0, width) / kColumnWidth));
}

XHEmotionCollectionViewFlowLayout::XHEmotionCollectionViewFlowLayout() {
  const double width = ui::Screen::mainBounds().width();
  const long columns = columnsForScreenWidth(width);
  const double spacing = std::max(0.0, width / static_cast<double>(columns) - kItemSide);
  setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  setItemSize({kItemSide, kItemSide});
  setMinimumLineSpacing(spacing);
  setSectionInset({kTopInset, spacing / 2, 0, spacing / 2});
}

long XHEmotionCollectionViewFlowLayout::itemsPerPage(ui::Size gridSize) const {
  const ui::Size item = itemSize();
  const double columnPitch = item.width + minimumLineSpacing();
  const long columns =
      columnPitch > 0 ? std::max(1L, static_cast<long>(std::floor(gridSize.width / columnPitch + kSlack))) : 1;
  // A column holds as many items as fit between the top and bottom insets, the way the layout fills it.
  const double room = gridSize.height - sectionInset().top - sectionInset().bottom;
  const double rowPitch = item.height + minimumInteritemSpacing();
  long rows = 1;
  if (rowPitch > 0 && room > item.height) {
    rows += static_cast<long>(std::floor((room - item.height) / rowPitch + kSlack));
  }
  return columns * rows;
}
