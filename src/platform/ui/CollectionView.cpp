/*
 * Turns a grid's item counts and frames into cells on screen. load asks the data source for the
 * counts and the layout for the frames and content size. Most queries call loadIfNeeded, so the
 * first use loads. reloadData sends every visible cell back to its queue and clears the selection
 * before loading. layoutSubviews places again when the bounds size changes and lets CellReuse
 * keep, ask for or queue the cells meeting the bounds. Selection lives in selected_ and is copied
 * onto visible cells.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

namespace ui {

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {
  setBackgroundColor(Color::blackColor());
}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout) {
  layout_ = layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>();
  // Before the first load, the new layout is simply kept, and the first layout pass places items
  // with it.
  if (loaded_) load();
}

void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(delegate);
}

void CollectionView::load() {
  counts_.clear();
  if (auto source = dataSource()) {
    // Negative counts from the data source are taken as zero, so -3 items gives an empty section.
    const long sections = std::max(0L, source->numberOfSectionsInCollectionView(*this));
    for (long s = 0; s < sections; ++s) counts_.push_back(std::max(0L, source->numberOfItemsInSection(*this, s)));
  }
  auto placement = layout_->place(*this, counts_);
  frames_ = std::move(placement.frames);
  // Records the size the frames were placed for, so layoutSubviews places them again only when the
  // bounds size changes.
  placedFor_ = bounds().size;
  setContentSize(placement.contentSize);
  setNeedsLayout();
}

void CollectionView::reloadData() {
  // Cells go back to their queues before the counts change, so no cell keeps an item of the old
  // data.
  for (auto& cell : cells_.takeAll()) enqueue(cell);
  selected_.clear();
  loaded_ = true;
  load();
}

void CollectionView::loadIfNeeded() {
  if (!loaded_) reloadData();
}

long CollectionView::numberOfSections() {
  loadIfNeeded();
  return static_cast<long>(counts_.size());
}

long CollectionView::numberOfItemsInSection(long section) {
  loadIfNeeded();
  // A section out of range answers 0 rather than failing.
  if (section < 0 || section >= static_cast<long>(counts_.size())) return 0;
  return counts_[static_cast<size_t>(section)];
}

// Checks against frames_, so an item exists only once the layout has placed it.
bool CollectionView::exists(const IndexPath& path) const {
  return path.section >= 0 && path.section < static_cast<long>(frames_.size()) && path.row >= 0 &&
         path.row < static_cast<long>(frames_[static_cast<size_t>(path.section)].size());
}

void CollectionView::registerClass(const std::string& identifier, CellFactory factory) {
  cells_.registerClass(identifier, std::move(factory));
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, const IndexPath&) {
  auto cell = cells_.dequeueOrMake(identifier, "CollectionView");
  // A collection cell is made without its identifier: it learns it here, so that it returns to its queue.
  if (cell) cell->reuseIdentifier_ = identifier;
  return cell;
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) { cells_.enqueue(*this, cell); }

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) {
  // Lays out first, so the answer matches the current bounds and content offset.
  layoutIfNeeded();
  return cells_.visibleCell(indexPath);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  layoutIfNeeded();
  return cells_.visibleCells();
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  return cells_.visiblePaths();
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
  return cells_.pathOf(cell);
}

// A linear scan where the first frame containing the point wins if frames overlap.
std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
  loadIfNeeded();
  for (size_t s = 0; s < frames_.size(); ++s) {
    for (size_t i = 0; i < frames_[s].size(); ++i) {
      if (frames_[s][i].contains(point)) return IndexPath{static_cast<long>(s), static_cast<long>(i)};
    }
  }
  return std::nullopt;
}

Rect CollectionView::frameForItemAtIndexPath(const IndexPath& indexPath) {
  loadIfNeeded();
  if (!exists(indexPath)) return {};
  return frames_[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)];
}

void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& indexPath) {
  loadIfNeeded();
  // In single selection, or for a null path, everything is deselected first, so nullopt clears the
  // selection. The delegate is not told.
  if (!allowsMultipleSelection_ || !indexPath) {
    std::vector<IndexPath> before(selected_.begin(), selected_.end());
    for (const auto& p : before) deselectItemAtIndexPath(p);
  }
  // In single selection, a path that does not exist still clears the selection but adds nothing.
  if (!indexPath || !exists(*indexPath)) return;
  selected_.insert(*indexPath);
  if (auto it = cells_.visible.find(*indexPath); it != cells_.visible.end()) it->second->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath) {
  selected_.erase(indexPath);
  if (auto it = cells_.visible.find(indexPath); it != cells_.visible.end()) it->second->setSelected(false);
}

void CollectionView::tapItem(const IndexPath& indexPath) {
  // Holds the view alive while the delegate callbacks run, when a shared pointer owns it.
  auto keep = weak_from_this().lock();
  loadIfNeeded();
  if (!allowsSelection_ || !exists(indexPath)) return;
  // Fetched once, so both callbacks tell the same delegate.
  auto watcher = delegate();
  tapToChoose(
      selected_, indexPath, allowsMultipleSelection_,
      [this, &watcher](const IndexPath& path) {
        deselectItemAtIndexPath(path);
        if (watcher) watcher->didDeselectItemAtIndexPath(*this, path);
      },
      [this, &watcher](const IndexPath& path) {
        // Unlike selectItemAtIndexPath, this marks the cell and then tells the delegate.
        selected_.insert(path);
        if (auto cell = cells_.visibleCell(path)) cell->setSelected(true);
        if (watcher) watcher->didSelectItemAtIndexPath(*this, path);
      });
}

void CollectionView::layoutSubviews() {
  auto keep = weak_from_this().lock();
  loadIfNeeded();
  // A size change re-places every item, while a scroll alone reuses frames_.
  if (placedFor_ != bounds().size) load();
  const Rect visible = bounds();
  std::vector<IndexPath> wanted;
  for (size_t s = 0; s < frames_.size(); ++s) {
    for (size_t i = 0; i < frames_[s].size(); ++i) {
      // Paths are collected section by section, in item order, which is the order in which cells
      // are asked for.
      if (frames_[s][i].intersects(visible)) wanted.push_back({static_cast<long>(s), static_cast<long>(i)});
    }
  }
  auto source = dataSource();
  cells_.layOut(
      wanted, [this](const auto& cell) { enqueue(cell); }, [this](const IndexPath& path) { return exists(path); },
      [this](const IndexPath& path) {
        return frames_[static_cast<size_t>(path.section)][static_cast<size_t>(path.row)];
      },
      [this, &source](const IndexPath& path) { return source ? source->cellForItemAtIndexPath(*this, path) : nullptr; },
      [this](const std::shared_ptr<CollectionViewCell>& cell, const IndexPath& path, const Rect& frame) {
        // Selection is applied before the cell joins the tree and willDisplayCell runs, so the
        // delegate sees its final state.
        cell->setSelected(selected_.count(path) > 0);
        cell->setFrame(frame);
        addSubview(cell);
        if (auto watcher = delegate()) watcher->willDisplayCell(*this, *cell, path);
      });
  // The items lie in the tree in their order, so that a description reads from the first.
  size_t position = 0;
  for (auto& [path, cell] : cells_.visible) {
    // Cells placed under another view are skipped and take no slot.
    if (cell->superview().get() != this) continue;
    // Subviews that are not collection cells are stepped over, so only the cells' relative order
    // is changed.
    while (position < subviews().size() && !std::dynamic_pointer_cast<CollectionViewCell>(subviews()[position])) {
      ++position;
    }
    if (position >= subviews().size() || subviews()[position] != cell) insertSubview(cell, position);
    ++position;
  }
}

}  // namespace ui
