// The cells of a scrolling list of reusable cells (TableView, CollectionView): those on screen by index path,
// those that left it in a queue per reuse identifier, and the factories that make a cell for an identifier
// whose queue is empty. A list shows only the rows that meet its bounds, so however long it is it holds about a
// screenful of cells. Main thread.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"

namespace ui {

class View;

template <class Cell>
class CellReuse {
 public:
  using Factory = std::function<std::shared_ptr<Cell>()>;

  void registerClass(const std::string& identifier, Factory factory) { factories_[identifier] = std::move(factory); }
  // The cell queued last under the identifier, unselected, unhighlighted and told it is reused; null when none
  // waits.
  std::shared_ptr<Cell> dequeue(const std::string& identifier);
  // As dequeue, else a new cell of the registered factory; null, and a console line naming `owner`, for an
  // identifier never registered.
  std::shared_ptr<Cell> dequeueOrMake(const std::string& identifier, const char* owner);
  // Out of `owner`'s tree and into the queue of its identifier (a cell without one is let go).
  void enqueue(View& owner, const std::shared_ptr<Cell>& cell);

  // --- On screen, by index path.
  std::map<IndexPath, std::shared_ptr<Cell>> visible;

  std::shared_ptr<Cell> visibleCell(const IndexPath& path) const {
    auto it = visible.find(path);
    return it == visible.end() ? nullptr : it->second;
  }
  std::vector<std::shared_ptr<Cell>> visibleCells() const {
    std::vector<std::shared_ptr<Cell>> cells;
    for (const auto& [path, cell] : visible) cells.push_back(cell);
    return cells;
  }
  std::vector<IndexPath> visiblePaths() const {
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : visible) paths.push_back(path);
    return paths;
  }
  std::optional<IndexPath> pathOf(const Cell& cell) const {
    for (const auto& [path, shown] : visible) {
      if (shown.get() == &cell) return path;
    }
    return std::nullopt;
  }
  // Takes every cell off the screen, in order of path, for the caller to queue.
  std::vector<std::shared_ptr<Cell>> takeAll() {
    std::vector<std::shared_ptr<Cell>> cells = visibleCells();
    visible.clear();
    return cells;
  }

  // One layout pass over the paths that meet the bounds, in order (`wanted`): the cells of the others leave the
  // screen through `leave`; a cell already on screen moves to `frameOf` its path; for another path `ask` gives
  // a cell (null: the place stays empty), which counts as on screen from then on and `show` places with its frame.
  // `exists` is asked before and again after each `ask`, since a data source may reload the list meanwhile.
  template <class Leave, class Exists, class FrameOf, class Ask, class Show>
  void layOut(const std::vector<IndexPath>& wanted, Leave leave, Exists exists, FrameOf frameOf, Ask ask, Show show) {
    std::vector<std::shared_ptr<Cell>> leaving;
    for (auto it = visible.begin(); it != visible.end();) {
      if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
        leaving.push_back(it->second);
        it = visible.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& cell : leaving) leave(cell);
    for (const IndexPath& path : wanted) {
      if (!exists(path)) continue;
      if (auto it = visible.find(path); it != visible.end()) {
        it->second->setFrame(frameOf(path));
        continue;
      }
      std::shared_ptr<Cell> cell = ask(path);
      if (!cell || !exists(path)) continue;
      visible[path] = cell;
      show(cell, path, frameOf(path));
    }
  }

 private:
  std::map<std::string, std::vector<std::shared_ptr<Cell>>> reusable_;
  std::map<std::string, Factory> factories_;
};

// A person's tap on a row or item of a list whose chosen ones `selected` holds: in multiple selection a chosen
// one is let go; otherwise the others chosen are let go first, each through `unchoose` (which tells the
// delegate), and then `choose` takes this one.
template <class Unchoose, class Choose>
void tapToChoose(const std::set<IndexPath>& selected, const IndexPath& path, bool multiple, Unchoose unchoose,
                 Choose choose) {
  if (multiple && selected.count(path) > 0) {
    unchoose(path);
    return;
  }
  if (!multiple) {
    std::vector<IndexPath> before;
    for (const auto& p : selected) {
      if (p != path) before.push_back(p);
    }
    for (const auto& p : before) unchoose(p);
  }
  choose(path);
}

class TableViewCell;
class CollectionViewCell;
extern template class CellReuse<TableViewCell>;
extern template class CellReuse<CollectionViewCell>;

}  // namespace ui
