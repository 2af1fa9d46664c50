/*
 * Runs the own page: a table whose row 0 is the header cell and whose further rows come from
 * titles_ and imageNames_, with a pull-down refresh and a settings button. initData runs before
 * initUI, so the titles and the account observer exist before the table is created. A pull-down
 * calls getUserInfo, and its reply goes through userInfoArrived into the stored profile by
 * own_profile::save before the table reloads. An account-status notification reloads and lays out
 * the table at once. Rows 1 and 2 push their lists for a logged-in user and the login otherwise.
 */
#include "accounts/UserHomePageViewController.h"

#include "Utils/NotificationNames.h"
#include "accounts/GetSelfInfoModel.h"
#include "accounts/LoginViewController.h"
#include "accounts/OwnProfile.h"
#include "accounts/SelfInfo.h"
#include "accounts/UserInfoCell.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "merchants/AttentionBusinessListViewController.h"
#include "merchants/MyVoucherViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/SettingViewController.h"
#include "views/RefreshTableView.h"
#include "views/ScrollViewPullKit.h"
#include "views/TableViewCellUtils.h"

// Usable only once the page is held by a shared_ptr. static_pointer_cast does no check; it relies
// on shared_from_this belonging to this same object.
std::shared_ptr<UserHomePageViewController> UserHomePageViewController::self() {
  return std::static_pointer_cast<UserHomePageViewController>(shared_from_this());
}

void UserHomePageViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // A tab's root as the other tabs are: the page starts below the status and navigation bars, so the header's
  // avatar and nickname are not under them, and ends at the tab bar.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  initData();
  initUI();
}

void UserHomePageViewController::initData() {
  titles_ = {"收藏的店铺", "我的礼券"};
  // Read together with titles_ by the same index, so each title's icon is the name at its
  // position.
  imageNames_ = {"icon_order", "icon_setting_shop", "icon_card", "icon_health"};
  // The block captures a weak pointer so the notification center does not keep the page alive; the
  // token lives in accountObserver_ as long as the page does.
  std::weak_ptr<UserHomePageViewController> weak = self();
  accountObserver_ = platform::NotificationCenter::defaultCenter().addObserver(kAccountStatusChangedNotification,
                                                                               [weak](const platform::Notification&) {
                                                                                 if (auto page = weak.lock())
                                                                                   page->refreshTable();
                                                                               });
}

void UserHomePageViewController::initUI() {
  initRightButtonWithImage("icon_set");
  if (rightButton()) rightButton()->setAccessibilityIdentifier("me.settings");
  // The page's layout: the list fills the space between the bars.
  const ui::Rect screen = ui::Screen::mainBounds();
  // The bars' heights are taken off the screen height: on a 320-by-568 screen the list is 320 by
  // 455.
  menuTableView_ = std::make_shared<RefreshTableView>(ui::Rect(0, 0, screen.width(), screen.height() - 64 - 49));
  menuTableView_->setAccessibilityIdentifier("me.list");
  menuTableView_->setDataSource(self());
  menuTableView_->setDelegate(self());
  view()->addSubview(menuTableView_);
  // Pulling the header down calls dropRefresh on this page.
  pull_kit::addHeaderWithTarget(*menuTableView_, self(), &UserHomePageViewController::dropRefresh);
  menuTableView_->setBackgroundColor(ui::Color::clearColor());
  menuTableView_->setTableFooterView(std::make_shared<ui::View>());
}

void UserHomePageViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Each appearance redraws the header from the session store, so session changes made while
  // another screen stood over the page show on return.
  if (menuTableView_) menuTableView_->reloadData();
}

void UserHomePageViewController::refreshTable() {
  if (!menuTableView_) return;
  menuTableView_->reloadData();
  // A login or a logout comes while another screen stands over the page (the login screen, the settings), and the
  // list would fill its rows only when it is next laid out, once it shows again: the header is filled now, so the
  // account's avatar is on its way through the image cache with the login and drawn when the page shows.
  menuTableView_->layoutIfNeeded();
}

void UserHomePageViewController::dropRefresh() { getUserInfo(); }

void UserHomePageViewController::getUserInfo() {
  // A logged-out user has nothing to fetch, but the header must still be told to end or the
  // pull-down stays open.
  if (!AppDataService::instance().isLogin()) {
    pull_kit::headerEndRefreshing(*menuTableView_);
    return;
  }
  std::weak_ptr<UserHomePageViewController> weak = self();
  // The reply reaches the page through a weak pointer, so a page gone before the reply ignores it.
  // The profile is copied out of the reply model into its own SelfInfo before it is handed on.
  InterfaceManager::getUserInfoCompletion([weak](bool success, std::optional<std::string>, ReplyObject reply) {
    auto page = weak.lock();
    if (!page) return;
    auto model = reply.as<GetSelfInfoModel>();
    std::shared_ptr<SelfInfo> info;
    if (model && model->userInfo) info = std::make_shared<SelfInfo>(*model->userInfo);
    page->userInfoArrived(success, info);
  });
}

// Each assignment copies the optional as it is, so a field absent from the reply becomes absent in
// the stored profile too.
void UserHomePageViewController::copyRefreshedFields(const SelfInfo& from, UserInfoModel& to) {
  to.id = from.id;
  to.phone = from.phone;
  to.userId = from.userId;
  to.logo = from.logo;
  to.nickName = from.nickName;
  to.gender = from.gender;
  to.area = from.area;
  to.introduction = from.introduction;
  to.trendCover = from.trendCover;
  to.backImage = from.backImage;
  to.integral = from.integral;
  to.money = from.money;
}

void UserHomePageViewController::userInfoArrived(bool success, const std::shared_ptr<SelfInfo>& info) {
  // The pull-down ends on every reply, before the checks below can return.
  pull_kit::headerEndRefreshing(*menuTableView_);
  // A reply without the profile has nothing to copy; copying it would empty the stored one.
  if (!success || !info) return;
  // A logout while the request was on its way leaves no session to write into.
  if (!AppDataService::instance().isLogin()) return;
  // The lambda captures info by reference and is used only within this call.
  own_profile::save([&info](UserInfoModel& profile) { copyRefreshedFields(*info, profile); });
  menuTableView_->reloadData();
}

void UserHomePageViewController::onTapRightButton() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<SettingViewController>(), true);
  }
}

long UserHomePageViewController::numberOfRowsInSection(ui::TableView&, long) {
  // One header row plus one row per title: with two titles the rows are 0 to 2.
  return static_cast<long>(titles_.size()) + 1;
}

std::shared_ptr<ui::TableViewCell> UserHomePageViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                     const ui::IndexPath& indexPath) {
  if (indexPath.row == 0) {
    // The header is looked up under the identifier its own constructor sets. The page link and
    // selection style are set only when a new cell is made.
    auto cell = std::dynamic_pointer_cast<UserInfoCell>(tableView.dequeueReusableCellWithIdentifier("cellIdentifier"));
    if (!cell) {
      cell = table_view_cell_utils::cellFromNib<UserInfoCell>();
      cell->setHomeViewController(self());
      cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    // The cell is redrawn from the session on every request, whether new or reused.
    cell->configCellData();
    return cell;
  }
  auto cell = tableView.dequeueReusableCellWithIdentifier("optionCell");
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "optionCell");
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  // Row 1 maps to index 0. The bound check leaves a row past the titles blank instead of reading
  // out of range.
  const auto index = static_cast<size_t>(indexPath.row - 1);
  if (index < titles_.size()) {
    cell->textLabel()->setText(titles_[index]);
    cell->textLabel()->setFont(ui::Font::systemFont(15));
    cell->imageView()->setImage(ui::Image::named(imageNames_[index]));
  }
  return cell;
}

double UserHomePageViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  return indexPath.row == 0 ? UserInfoCell::kHeight : kRowHeight;
}

void UserHomePageViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath&) {
  // Zero insets on both the table and the cell let the separators run the full width.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void UserHomePageViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  // Only rows 1 and 2 navigate; a tap on the header row is only deselected, since the header's own
  // buttons handle its taps.
  if (indexPath.row != 1 && indexPath.row != 2) return;
  auto navigation = navigationController();
  if (!navigation) return;
  // A logged-out user gets the login from either row.
  if (!AppDataService::instance().isLogin()) {
    navigation->pushViewController(std::make_shared<LoginViewController>(), true);
  } else if (indexPath.row == 1) {
    navigation->pushViewController(std::make_shared<AttentionBusinessListViewController>(), true);
  } else {
    navigation->pushViewController(std::make_shared<MyVoucherViewController>(), true);
  }
}
