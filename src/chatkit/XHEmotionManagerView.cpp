/*
 * Builds and runs the emotion panel. initWithFrame makes the panel and then calls setup, which
 * stacks the grid, the page indicator and the group bar from top to bottom and makes the panel the
 * grid's data source and delegate and the bar's delegate. Every grid callback and reloadData read
 * the group through shownGroup, which asks the data source for the group at selectedIndex_.
 * Choosing a group on the bar changes selectedIndex_, puts the grid and indicator back on page 0
 * and reloads. The page count comes from layout_, which the panel keeps for that reason.
 */
#include "chatkit/XHEmotionManagerView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "chatkit/XHEmotionCollectionViewCell.h"

std::shared_ptr<XHEmotionManagerView> XHEmotionManagerView::initWithFrame(ui::Rect frame) {
  // The constructor is protected and setup needs shared_from_this, which works only once a
  // shared_ptr owns the object, so setup cannot run from the constructor.
  std::shared_ptr<XHEmotionManagerView> panel(new XHEmotionManagerView(frame));
  panel->setup();
  return panel;
}

XHEmotionManagerView::XHEmotionManagerView(ui::Rect frame) : View(frame) {}

void XHEmotionManagerView::setup() {
  auto self = std::static_pointer_cast<XHEmotionManagerView>(shared_from_this());
  const double width = bounds().width();
  setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
  setBackgroundColor(ui::Color::withWhite(0.961, 1));

  auto grid = emotionCollectionView_.lock();
  if (!grid) {
    layout_ = std::make_shared<XHEmotionCollectionViewFlowLayout>();
    // The grid takes what height the indicator and bar leave, and never less than zero. For a
    // 216-point panel: 216 - 38 - 36 = 142, so the indicator spans 142 to 180 and the bar spans
    // 180 to 216.
    grid = std::make_shared<ui::CollectionView>(
        ui::Rect(0, 0, width, std::max(0.0, bounds().height() - kPageControlHeight - kSectionBarHeight)), layout_);
    grid->setBackgroundColor(backgroundColor());
    grid->registerClass(XHEmotionCollectionViewCell::kReuseIdentifier,
                        [] { return std::make_shared<XHEmotionCollectionViewCell>(); });
    grid->setShowsHorizontalScrollIndicator(false);
    grid->setShowsVerticalScrollIndicator(false);
    grid->setScrollsToTop(false);
    grid->setPagingEnabled(true);
    grid->setDelegate(self);
    grid->setDataSource(self);
    addSubview(grid);
    emotionCollectionView_ = grid;
  }

  auto pages = emotionPageControl_.lock();
  if (!pages) {
    // Placed at the grid's bottom edge, so it needs the grid made or found above.
    pages = std::make_shared<ui::PageControl>(ui::Rect(0, grid->frame().maxY(), width, kPageControlHeight));
    pages->setCurrentPageIndicatorTintColor(ui::Color::withWhite(0.471, 1));
    pages->setPageIndicatorTintColor(ui::Color::withWhite(0.678, 1));
    pages->setBackgroundColor(backgroundColor());
    pages->setHidesForSinglePage(true);
    addSubview(pages);
    emotionPageControl_ = pages;
  }

  if (!emotionSectionBar_.lock()) {
    auto bar = XHEmotionSectionBar::initWithFrame(ui::Rect(0, pages->frame().maxY(), width, kSectionBarHeight),
                                                  isShowEmotionStoreButton_);
    bar->setDelegate(self);
    bar->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    bar->setBackgroundColor(ui::Color::withWhite(0.886, 1));
    addSubview(bar);
    emotionSectionBar_ = bar;
  }
}

std::shared_ptr<XHEmotionManager> XHEmotionManagerView::shownGroup() {
  // Null when the data source is gone or has no group for the selected column; callers then treat
  // the group as empty.
  auto source = dataSource_.lock();
  return source ? source->emotionManagerForColumn(selectedIndex_) : nullptr;
}

void XHEmotionManagerView::reloadData() {
  auto source = dataSource_.lock();
  // Returning here also leaves the bar, the page count and the grid as they were.
  if (!source || source->numberOfEmotionManagers() == 0) return;
  if (auto bar = emotionSectionBar_.lock()) {
    bar->setEmotionManagers(source->emotionManagersAtManager());
    bar->reloadData();
  }
  auto grid = emotionCollectionView_.lock();
  if (auto pages = emotionPageControl_.lock(); pages && grid) {
    auto group = shownGroup();
    const long count = group ? static_cast<long>(group->emotions.size()) : 0;
    // itemsPerPage never returns less than one, so the division below cannot be by zero. The count
    // rounds up: with 8 to a page, 25 emotions give 3 + 1 = 4 pages, and 24 give exactly 3.
    const long perPage = layout_->itemsPerPage(grid->bounds().size);
    pages->setNumberOfPages(count / perPage + (count % perPage != 0 ? 1 : 0));
  }
  if (grid) grid->reloadData();
}

void XHEmotionManagerView::didSelecteEmotionManager(const std::shared_ptr<XHEmotionManager>&, long section) {
  // The group passed in is not kept: shownGroup asks the data source again for this index.
  selectedIndex_ = section;
  if (auto pages = emotionPageControl_.lock()) pages->setCurrentPage(0);
  // The grid goes back to its first page with the indicator: a group shorter than the page left open would
  // otherwise show an empty page under an indicator that says the first.
  if (auto grid = emotionCollectionView_.lock()) grid->setContentOffset({0, grid->contentOffset().y});
  reloadData();
}

void XHEmotionManagerView::didSelectEmotionStoreButton(ui::Button& storeButton) {
  if (auto watcher = delegate_.lock()) watcher->didSelectEmotionStoreButton(storeButton);
}

// The section is not checked, because the grid has one section.
long XHEmotionManagerView::numberOfItemsInSection(ui::CollectionView&, long) {
  auto group = shownGroup();
  return group ? static_cast<long>(group->emotions.size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> XHEmotionManagerView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                                     const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<XHEmotionCollectionViewCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(XHEmotionCollectionViewCell::kReuseIdentifier, indexPath));
  // A dequeued cell of any other type gives no cell.
  if (!cell) return nullptr;
  auto group = shownGroup();
  const long row = indexPath.row;
  // A row outside the group shows an empty cell and does not read past the vector.
  cell->setEmotion(group && row >= 0 && static_cast<size_t>(row) < group->emotions.size()
                       ? group->emotions[static_cast<size_t>(row)]
                       : nullptr);
  return cell;
}

void XHEmotionManagerView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath) {
  auto watcher = delegate_.lock();
  if (!watcher) return;
  // The emotion is looked up in the group shown now, so the picture tapped is the one reported.
  auto group = shownGroup();
  const long row = indexPath.row;
  if (!group || row < 0 || static_cast<size_t>(row) >= group->emotions.size()) return;
  watcher->didSelecteEmotion(group->emotions[static_cast<size_t>(row)], indexPath);
}

void XHEmotionManagerView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  const double w = scrollView.frame().width();
  auto pages = emotionPageControl_.lock();
  // The test !(w > 0) also turns away a NaN width.
  if (!pages || !(w > 0)) return;
  const double x = scrollView.contentOffset().x;
  // The page whose middle the offset has passed: halfway across counts as the next page.
  pages->setCurrentPage(static_cast<long>(std::floor((x - w / 2) / w)) + 1);
}

void XHEmotionManagerView::didMoveToSuperview() {
  // Removal from a superview also calls this, with a null superview, and then nothing is reloaded.
  if (superview()) reloadData();
}
