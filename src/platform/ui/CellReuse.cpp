/*
 * Moves cells between a list and per-identifier queues. Leaving cells are queued and come back
 * reset, and an empty queue falls back to the registered factory. Both cell types are explicitly
 * instantiated here to match the extern declarations.
 */
#include "platform/ui/CellReuse.h"

#include "platform/runtime/Console.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

template <class Cell>
std::shared_ptr<Cell> CellReuse<Cell>::dequeue(const std::string& identifier) {
  auto queue = reusable_.find(identifier);
  if (queue == reusable_.end() || queue->second.empty()) return nullptr;
  // The most recently queued cell is reused first.
  auto cell = std::move(queue->second.back());
  queue->second.pop_back();
  // The previous item's selection and highlight are cleared before prepareForReuse, so the list
  // sets them afresh.
  cell->setSelected(false);
  cell->setHighlighted(false);
  cell->prepareForReuse();
  return cell;
}

template <class Cell>
std::shared_ptr<Cell> CellReuse<Cell>::dequeueOrMake(const std::string& identifier, const char* owner) {
  if (auto cell = dequeue(identifier)) return cell;
  auto factory = factories_.find(identifier);
  if (factory == factories_.end() || !factory->second) {
    platform::consoleLog("%s: no cell class registered for \"%s\"", owner, identifier.c_str());
    return nullptr;
  }
  return factory->second();
}

template <class Cell>
void CellReuse<Cell>::enqueue(View& owner, const std::shared_ptr<Cell>& cell) {
  if (!cell) return;
  // The cell is detached only while it still belongs to this owner, so a cell already moved
  // elsewhere stays there.
  if (cell->superview().get() == &owner) cell->removeFromSuperview();
  // A cell without an identifier is not queued, so after this call the queue holds no reference to
  // it.
  if (!cell->reuseIdentifier().empty()) reusable_[cell->reuseIdentifier()].push_back(cell);
}

template class CellReuse<TableViewCell>;
template class CellReuse<CollectionViewCell>;

}  // namespace ui
