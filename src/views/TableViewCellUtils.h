// Cells made as their layout resource describes them. Screens build their views in code, so a cell's "layout
// resource" is its own default constructor; this makes the cell that way and tells it it was loaded, as every
// cell class taken from a resource expects. Main thread.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/ui/TableViewCell.h"

namespace table_view_cell_utils {

template <class Cell>
std::shared_ptr<Cell> cellFromNib() {
  static_assert(std::is_base_of_v<ui::TableViewCell, Cell>, "a cell class");
  auto cell = std::make_shared<Cell>();
  cell->awakeFromNib();
  return cell;
}

}  // namespace table_view_cell_utils
