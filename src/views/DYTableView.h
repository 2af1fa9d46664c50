// A table that shows a view of its screen's choosing as its background while it is empty: with no sections,
// or none in its first section (whatever the others hold). Main thread.
#pragma once

#include <memory>

#include "platform/ui/TableView.h"

class DYTableView : public ui::TableView {
 public:
  using ui::TableView::TableView;

  // Null until a screen or a subclass sets one; then nothing shows while the table is empty.
  const std::shared_ptr<ui::View>& noResultView() const { return noResultView_; }
  void setNoResultView(std::shared_ptr<ui::View> view) { noResultView_ = std::move(view); }

  // Reloads the rows, then installs noResultView as the background while empty and removes it otherwise.
  void reloadTable();

 private:
  std::shared_ptr<ui::View> noResultView_;
};
