// The data source and delegate a view hands its own tables. A table keeps both weakly, so the view owns this
// object, which passes the table's questions on to the view's `numberOfRows`, `cellForRow` and `didSelectRow`
// (the view makes it a friend when they are private). Main thread.
#pragma once

#include <memory>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"

template <class Owner>
class ForwardedRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  explicit ForwardedRows(Owner& owner) : owner_(owner) {}
  long numberOfRowsInSection(ui::TableView& tableView, long) override { return owner_.numberOfRows(tableView); }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override {
    return owner_.cellForRow(tableView, indexPath);
  }
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
    owner_.didSelectRow(tableView, indexPath);
  }

 private:
  Owner& owner_;
};
