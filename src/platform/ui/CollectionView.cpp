#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/runtime/Console.h"

namespace ui {

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {
  setBackgroundColor(Color::blackColor());
}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout) {
  layout_ = layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>();
  if (loaded_) load();
}

void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(delegate);
}

void CollectionView::load() {
  counts_.clear();
  if (auto source = dataSource()) {
    const long sections = std::max(0L, source->numberOfSectionsInCollectionView(*this));
    for (long s = 0; s < sections; ++s) counts_.push_back(std::max(0L, source->numberOfItemsInSection(*this, s)));
  }
  auto placement = layout_->place(*this, counts_);
  frames_ = std::move(placement.frames);
  placedFor_ = bounds().size;
  setContentSize(placement.contentSize);
  setNeedsLayout();
}

void CollectionView::reloadData() {
  std::vector<std::shared_ptr<CollectionViewCell>> cells;
  for (auto& [path, cell] : visible_) cells.push_back(cell);
  visible_.clear();
  for (auto& cell : cells) enqueue(cell);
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
  if (section < 0 || section >= static_cast<long>(counts_.size())) return 0;
  return counts_[static_cast<size_t>(section)];
}

bool CollectionView::exists(const IndexPath& path) const {
  return path.section >= 0 && path.section < static_cast<long>(frames_.size()) && path.row >= 0 &&
         path.row < static_cast<long>(frames_[static_cast<size_t>(path.section)].size());
}

void CollectionView::registerClass(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, const IndexPath&) {
  auto queue = reusable_.find(identifier);
  if (queue != reusable_.end() && !queue->second.empty()) {
    auto cell = std::move(queue->second.back());
    queue->second.pop_back();
    cell->setSelected(false);
    cell->setHighlighted(false);
    cell->prepareForReuse();
    return cell;
  }
  auto factory = factories_.find(identifier);
  if (factory == factories_.end() || !factory->second) {
    platform::consoleLog("CollectionView: no cell class registered for \"%s\"", identifier.c_str());
    return nullptr;
  }
  auto cell = factory->second();
  if (cell) cell->reuseIdentifier_ = identifier;
  return cell;
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) {
  if (cell->superview().get() == this) cell->removeFromSuperview();
  if (!cell->reuseIdentifier().empty()) reusable_[cell->reuseIdentifier()].push_back(cell);
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) {
  layoutIfNeeded();
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> cells;
  for (auto& [path, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  std::vector<IndexPath> paths;
  for (auto& [path, cell] : visible_) paths.push_back(path);
  return paths;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
  for (const auto& [path, shown] : visible_) {
    if (shown.get() == &cell) return path;
  }
  return std::nullopt;
}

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
  if (!allowsMultipleSelection_ || !indexPath) {
    std::vector<IndexPath> before(selected_.begin(), selected_.end());
    for (const auto& p : before) deselectItemAtIndexPath(p);
  }
  if (!indexPath || !exists(*indexPath)) return;
  selected_.insert(*indexPath);
  if (auto it = visible_.find(*indexPath); it != visible_.end()) it->second->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath) {
  selected_.erase(indexPath);
  if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setSelected(false);
}

void CollectionView::tapItem(const IndexPath& indexPath) {
  auto keep = weak_from_this().lock();
  loadIfNeeded();
  if (!allowsSelection_ || !exists(indexPath)) return;
  auto watcher = delegate();
  if (allowsMultipleSelection_ && selected_.count(indexPath) > 0) {
    deselectItemAtIndexPath(indexPath);
    if (watcher) watcher->didDeselectItemAtIndexPath(*this, indexPath);
    return;
  }
  if (!allowsMultipleSelection_) {
    std::vector<IndexPath> before;
    for (const auto& p : selected_) {
      if (p != indexPath) before.push_back(p);
    }
    for (const auto& p : before) {
      deselectItemAtIndexPath(p);
      if (watcher) watcher->didDeselectItemAtIndexPath(*this, p);
    }
  }
  selected_.insert(indexPath);
  if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setSelected(true);
  if (watcher) watcher->didSelectItemAtIndexPath(*this, indexPath);
}

void CollectionView::layoutSubviews() {
  auto keep = weak_from_this().lock();
  loadIfNeeded();
  if (placedFor_ != bounds().size) load();
  const Rect visible = bounds();
  std::vector<IndexPath> wanted;
  for (size_t s = 0; s < frames_.size(); ++s) {
    for (size_t i = 0; i < frames_[s].size(); ++i) {
      if (frames_[s][i].intersects(visible)) wanted.push_back({static_cast<long>(s), static_cast<long>(i)});
    }
  }
  std::vector<std::shared_ptr<CollectionViewCell>> leaving;
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
      leaving.push_back(it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& cell : leaving) enqueue(cell);
  auto source = dataSource();
  for (const IndexPath& path : wanted) {
    if (!exists(path)) continue;
    const Rect frame = frames_[static_cast<size_t>(path.section)][static_cast<size_t>(path.row)];
    if (auto it = visible_.find(path); it != visible_.end()) {
      it->second->setFrame(frame);
      continue;
    }
    if (!source) break;
    auto cell = source->cellForItemAtIndexPath(*this, path);
    if (!cell || !exists(path)) continue;
    cell->setSelected(selected_.count(path) > 0);
    cell->setFrame(frame);
    addSubview(cell);
    visible_[path] = cell;
    if (auto watcher = delegate()) watcher->willDisplayCell(*this, *cell, path);
  }
  // The items lie in the tree in their order, so that a description reads from the first.
  size_t position = 0;
  for (auto& [path, cell] : visible_) {
    if (cell->superview().get() != this) continue;
    while (position < subviews().size() && !std::dynamic_pointer_cast<CollectionViewCell>(subviews()[position])) {
      ++position;
    }
    if (position >= subviews().size() || subviews()[position] != cell) insertSubview(cell, position);
    ++position;
  }
}

}  // namespace ui
