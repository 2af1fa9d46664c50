// The emotion grid's layout: 60-point items in columns that scroll sideways, as many columns to a screen width
// as 72 points go into it, spread so that one screen width holds whole columns with half a gap at either side.
// The grid pages by its own width, so with the grid as wide as the screen every page holds the same columns.
// Main thread.
#pragma once

#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Geometry.h"

class XHEmotionCollectionViewFlowLayout : public ui::CollectionViewFlowLayout {
 public:
  static constexpr double kItemSide = 60;
  static constexpr double kColumnWidth = 72;
  static constexpr double kTopInset = 10;

  // From the main screen's width as it is now.
  XHEmotionCollectionViewFlowLayout();

  // Columns to a screen width (at least one, so that a narrow screen still shows its emotions).
  static long columnsForScreenWidth(double width);

  // How many emotions one page of a grid of this size shows in full: its whole columns times the items one
  // column holds (at least one of each). The page indicator counts pages by it, so it always agrees with the
  // pages a person can turn to.
  long itemsPerPage(ui::Size gridSize) const;
};
