// A table row that shows none of the platform cell's own picture and texts: the kit's rows build their own.
// Main thread.
#pragma once

#include <string>

#include "platform/ui/TableViewCell.h"

class XHBaseTableViewCell : public ui::TableViewCell {
 public:
  explicit XHBaseTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                               std::string reuseIdentifier = {});

  // The platform cell's image view without picture and its labels without text, all hidden.
  void baseSetup();
  void awakeFromNib() override {}
};
