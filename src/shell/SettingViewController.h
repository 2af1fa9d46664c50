// The settings list that the user's own page pushes. Its rows come from the bundle's "SettingsConfig" and act by
// their titles: "清除缓存" (the cache size in the row; a confirmation, then the app's Caches folder and the
// image cache are emptied), "演示免费上网" (the tips screen, presented in its own stack), "意见反馈" (the hosted
// service's feedback screen), "分享维墨智能" (the share panel; a logged-in user's successful share earns points)
// and "关于维墨" (the About screen, pushed). Any other title shows and does nothing. Below the list a logout
// button, shown only to a user logged in when the screen loads, logs the user out of the app without asking
// the server. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/CustomShareView.h"
#include "views/ShareHost.h"

class SettingViewController : public BaseViewController,
                              public ShareHost,
                              public ui::AlertViewDelegate,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::TableViewSectionHeights {
 public:
  static constexpr long kClearCacheAlertTag = 1233;
  static constexpr long kLogoutAlertTag = 1234;
  static constexpr double kSignoutDelay = 1.0;  // seconds
  static constexpr const char* kCellIdentifier = "Cell";

  // One row of "SettingsConfig".
  struct Item {
    std::string title;
    std::string image;  // empty: no icon
  };

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Hides the logout button unless a user is logged in.
  void initUI();

  // The rows' actions.
  void clearCacheClicked();
  void showTips();
  void showFeedback();
  void showShareView();
  void showAbout();

  void logoutButtonClicked();
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;
  // Logout: the app-wide HUD "正在退出...", then signout kSignoutDelay seconds later.
  void logoutCurrentAccount();
  // Tells the app the user logged out, hides the HUD and the button, returns chat to the guest client and
  // closes the screen.
  void signout();

  // Empties the Caches folder and the image cache on the next turn of the main loop.
  void clearCachesAsync();
  void clearCacheItems();
  // Megabytes in the app's Caches folder and the image cache, each counted once.
  static float getCacheFolderSize();
  // The size row's detail: "%.fMB" above 1 MB, else "%.fKB".
  static std::string cacheSizeText(float megabytes);

  // The bundle's rows; none when the resource is missing or is not a list.
  static std::vector<Item> loadItems();
  const std::vector<Item>& itemsArray() const { return itemsArray_; }

  // The share panel, made on first use over the application window.
  std::shared_ptr<CustomShareView> shareView();

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(ui::TableView& tableView, long section) override;
  double heightForFooterInSection(ui::TableView& tableView, long section) override;

  const std::shared_ptr<ui::TableView>& mainTableView() const { return mainTableView_; }
  const std::shared_ptr<ui::Button>& logoutBtn() const { return logoutBtn_; }

 protected:
  Award shareAward() const override;
  std::shared_ptr<ui::ViewController> shareHostScreen() override;
  void shareRewardShown() override;

 private:
  std::shared_ptr<SettingViewController> self();

  std::shared_ptr<ui::TableView> mainTableView_;
  std::shared_ptr<ui::Button> logoutBtn_;
  std::vector<Item> itemsArray_;
  std::shared_ptr<CustomShareView> shareView_;
};
