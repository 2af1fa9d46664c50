// Places a collection view's items in lines: rows stacked downwards when it scrolls vertically, columns
// stacked rightwards when it scrolls horizontally. A line takes as many items as fit across the collection
// view (less the section inset) with the minimum inter-item spacing, at least one; the items of a full line are
// spread evenly across it, and the last line of a section keeps the spacing of the section's full lines (the
// minimum when it has none), so the items form a grid. Items are centred in their line's thickness; lines are
// minimumLineSpacing apart; each section is framed by its inset. Subclasses set their values in their
// constructor. Main thread.
#pragma once

#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace ui {

class CollectionView;

enum class CollectionViewScrollDirection { Vertical, Horizontal };

class CollectionViewFlowLayout {
 public:
  virtual ~CollectionViewFlowLayout() = default;

  Size itemSize() const { return itemSize_; }
  void setItemSize(Size size) { itemSize_ = size; }
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing) { lineSpacing_ = spacing; }
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing) { interitemSpacing_ = spacing; }
  const EdgeInsets& sectionInset() const { return sectionInset_; }
  void setSectionInset(const EdgeInsets& inset) { sectionInset_ = inset; }
  CollectionViewScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(CollectionViewScrollDirection direction) { direction_ = direction; }

  // Frames of every item, by section, for the collection view's data and bounds as they are now: the sizes
  // come from its delegate when that gives CollectionViewItemSizes, else itemSize.
  struct Placement {
    std::vector<std::vector<Rect>> frames;
    Size contentSize;
  };
  Placement place(CollectionView& collectionView, const std::vector<long>& itemsPerSection) const;

 private:
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  CollectionViewScrollDirection direction_ = CollectionViewScrollDirection::Vertical;
};

}  // namespace ui
