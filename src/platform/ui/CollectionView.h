// A scrolling grid of items, placed by a flow layout and filled by a data source, watched by a delegate (both
// held weakly). reloadData (and the first layout) asks the number of sections and of each section's items and
// places them; cells are asked at layout for the items that meet the visible bounds, in order, and go back to
// the reuse queue of their identifier when they leave them. Code that selects or deselects does not tell the
// delegate; a person's tap does. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/CellReuse.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class CollectionView;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual long numberOfSectionsInCollectionView(CollectionView&) { return 1; }
  virtual long numberOfItemsInSection(CollectionView& collectionView, long section) = 0;
  // Usually a dequeued cell; a null cell leaves the item empty.
  virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                                     const IndexPath& indexPath) = 0;
};

class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
  virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  virtual void didDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
};

// A delegate whose items differ in size.
class CollectionViewItemSizes {
 public:
  virtual ~CollectionViewItemSizes() = default;
  virtual Size sizeForItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) = 0;
};

class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

  // Kept alive by the collection view; a null layout is a default flow layout.
  CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout);
  ~CollectionView() override;

  const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout);

  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource) { dataSource_ = dataSource; }
  // Also the scroll view's delegate.
  std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate);

  void reloadData();
  long numberOfSections();
  long numberOfItemsInSection(long section);

  // Cells of an identifier come from its reuse queue, or from the registered factory when the queue is
  // empty; null (and a console line) when the identifier was never registered.
  void registerClass(const std::string& identifier, CellFactory factory);
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                             const IndexPath& indexPath);
  // Visible items only (laid out first); null for an item off screen.
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath);
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
  std::optional<IndexPath> indexPathForItemAtPoint(Point point);
  // In content coordinates; empty for an item that does not exist.
  Rect frameForItemAtIndexPath(const IndexPath& indexPath);

  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
  void selectItemAtIndexPath(const std::optional<IndexPath>& indexPath);
  void deselectItemAtIndexPath(const IndexPath& indexPath);

  // A person's tap on a visible item (see Interaction.h): with selection allowed the item is selected (the
  // one before it deselected first, and the delegate told of both), or in multiple selection toggled.
  void tapItem(const IndexPath& indexPath);

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override { setNeedsLayout(); }

 private:
  void load();
  void loadIfNeeded();
  bool exists(const IndexPath& path) const;
  void enqueue(const std::shared_ptr<CollectionViewCell>& cell);

  std::shared_ptr<CollectionViewFlowLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;

  bool loaded_ = false;
  Size placedFor_;
  std::vector<long> counts_;
  std::vector<std::vector<Rect>> frames_;
  CellReuse<CollectionViewCell> cells_;
  std::set<IndexPath> selected_;
};

}  // namespace ui
