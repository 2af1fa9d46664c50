// The table of the nearby lists: a DYTableView whose empty state is a FindNoResultView. Main thread.
#pragma once

#include "views/DYTableView.h"

class FindTableView : public DYTableView {
 public:
  explicit FindTableView(ui::Rect frame = {}, ui::TableViewStyle style = ui::TableViewStyle::Plain);
};
