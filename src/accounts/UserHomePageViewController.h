// The own page ("我的"), a tab root the shell makes by name from the tab table: the header row (UserInfoCell)
// drawn from the session store, the rows "收藏的店铺" and "我的礼券", the settings behind the right bar button,
// and a pull-down that reloads the user's own profile into the session and user stores. A logged-out user is
// sent to the login by every row and button that needs a user. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

class RefreshTableView;
class SelfInfo;
class UserInfoModel;

class UserHomePageViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::TableViewRowHeights {
 public:
  static constexpr double kRowHeight = 44;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void initData();
  void initUI();
  void refreshTable();
  void dropRefresh();
  void getUserInfo();
  void onTapRightButton() override;

  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::string>& imageNames() const { return imageNames_; }
  const std::shared_ptr<RefreshTableView>& menuTableView() const { return menuTableView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // The own-profile fields a refresh copies into the session's profile, in order; never the birthday, which
  // only the profile editor sets.
  static void copyRefreshedFields(const SelfInfo& from, UserInfoModel& to);

 private:
  std::shared_ptr<UserHomePageViewController> self();
  void userInfoArrived(bool success, const std::shared_ptr<SelfInfo>& info);

  std::vector<std::string> titles_;
  std::vector<std::string> imageNames_;
  std::shared_ptr<RefreshTableView> menuTableView_;
  platform::ObserverToken accountObserver_;
};
