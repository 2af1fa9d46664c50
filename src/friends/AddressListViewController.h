// A plain list of the address book ("手机通讯录"): every person with the name and first number the book has.
// Asks for access as it loads and goes back when refused. No screen of the app opens it. Made with
// std::make_shared. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/contacts/AddressBook.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

class AddressListViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::TableViewRowHeights {
 public:
  static constexpr const char* kTitle = "手机通讯录";

  void viewDidLoad() override;

  const std::vector<platform::contacts::Person>& addressList() const { return addressList_; }
  const std::shared_ptr<ui::TableView>& listTableView() const { return listTableView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

 private:
  void accessAnswered(bool granted);

  std::vector<platform::contacts::Person> addressList_;
  std::shared_ptr<ui::TableView> listTableView_;
};
