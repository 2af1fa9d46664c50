// The points screen ("商城"), a tab root: the user's current points (墨币) with the way into the points history, a
// link to the picture guide on earning points, and a placeholder that says there is nothing to redeem yet or asks
// a logged-out user to log in. The login state and the points total are read anew at every appearance, the total
// from the server. Made with std::make_shared. Main thread.
//
// The screen also carries the points shop's commodity list, which it does not offer: nothing on the screen asks
// for it, so the table keeps its one section. Once loaded, the commodities follow as a second section whose
// redeem buttons tell a logged-in user that the points are not enough (the server has no redeeming), and a failed
// load turns the placeholder into a retry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/network/IntegralModel.h"
#include "merchants/IntegralCell.h"
#include "platform/plist/PlistValue.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/CustomPopView.h"
#include "views/CustomPromptView.h"

class IntegralViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::TableViewRowHeights,
                               public ui::TableViewSectionHeights,
                               public IntegralCellDelegate,
                               public IntegralCellRedeeming,
                               public CustomPromptViewDelegate {
 public:
  static constexpr const char* kTitle = "商城";
  static constexpr double kRowHeight = 60;
  static constexpr const char* kListFailedText = "墨币兑换列表加载失败";
  static constexpr const char* kNotEnoughText = "抱歉，您的墨币不够";
  // A longer list is cut: every commodity is a row of the table.
  static constexpr size_t kMaxCommodities = 200;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void retryFetchingData() override;
  // The points total, for a logged-in user: the newest record of the points history holds it, and the session
  // store keeps it, as the history does when it loads, so the figure shows from the screen's first appearance.
  void loadPointsTotal();
  // Asks for the commodity list for a logged-in user while it has not been loaded, with the loading HUD.
  void loadCommodityList();
  // The redeem button of a commodity: the not-enough notice for a logged-in user, the login otherwise.
  void currentIntegral(IntegralCell& cell) override;

  // The points row's text, "当前墨币：" and the total, and where the total starts in it (its last occurrence,
  // in bytes); for a logged-out user "登录账户" and npos.
  static std::pair<std::string, size_t> pointsText(bool loggedIn, const std::string& total);

  const std::shared_ptr<ui::TableView>& integralTableView() const { return integralTableView_; }
  const std::shared_ptr<CustomPromptView>& promptView() const { return promptView_; }
  const std::shared_ptr<ui::Button>& guideButton() const { return guideButton_; }
  bool isLoaded() const { return isLoaded_; }
  const std::vector<IntegralcommodityModel>& integralArray() const { return integralArray_; }
  // The not-enough notice; null until first shown.
  const std::shared_ptr<CustomPopView>& customPopView() const { return customPopView_; }

  long numberOfSectionsInTableView(ui::TableView& tableView) override;
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(ui::TableView& tableView, long section) override;
  double heightForFooterInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView& tableView, long section) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<IntegralViewController> self();
  void showPlaceholder();
  void push(const char* className);
  void openGuide();

  std::shared_ptr<ui::TableView> integralTableView_;
  bool isLoaded_ = false;
  std::vector<IntegralcommodityModel> integralArray_;
  std::shared_ptr<CustomPopView> customPopView_;
  std::shared_ptr<CustomPromptView> promptView_;
  std::shared_ptr<ui::Button> guideButton_;
};

// The picture guide on earning points ("赚取墨币"): one page per entry of "IntegralDescriptionList.plist", side by
// side in a paging scroll view, each on its colour with its picture for the screen's height.
class IntegralDescriptionViewController : public BaseViewController {
 public:
  static constexpr const char* kTitle = "赚取墨币";
  // A list longer than this is cut: every page is a view kept for the screen's life.
  static constexpr size_t kMaxPages = 20;

  void viewDidLoad() override;

  // "#" and six hexadecimal digits as red, green and blue; an empty text gives green; anything else is none.
  static std::optional<ui::Color> pageColor(const std::string& text);

  const std::shared_ptr<ui::ScrollView>& descriptionScrollerView() const { return descriptionScrollerView_; }
  const std::vector<platform::PlistValue>& descriptionArray() const { return descriptionArray_; }

 private:
  std::shared_ptr<ui::ScrollView> descriptionScrollerView_;
  std::vector<platform::PlistValue> descriptionArray_;
};
