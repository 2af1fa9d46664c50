/*
 * Shows the members recently active in a conversation. viewDidLoad builds the table, hooks a
 * pull-to-refresh header to getActiveUsers and starts that header refreshing. Each successful
 * reply replaces membersArray_ and reloads the table, and the data-source methods read that array,
 * checking its bounds. Tapping a row looks the member up and pushes their card onto this screen's
 * navigation stack.
 */
#include "chat/ActiveMembersViewController.h"

#include <optional>
#include <string>
#include <utility>

#include "chat/ActiveMemberCell.h"
#include "chat/DBActiveMemberListModel.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/storage/UserDataHelper.h"
#include "friends/FindFriendByIdModel.h"
#include "friends/FriendInfoViewController.h"
#include "platform/im/ImConversation.h"
#include "platform/text/NumberText.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "views/CustomToastView.h"
#include "views/RefreshTableView.h"
#include "views/ScrollViewPullKit.h"
#include "views/TableViewCellUtils.h"

namespace {

// An absent or empty message shows no toast at all.
void activeMembersToast(const std::optional<std::string>& message) {
  if (message && !message->empty()) CustomToastView::toast(*message);
}

}  // namespace

// shared_from_this requires the controller to be owned by a shared_ptr already, so none of the
// methods that call this may run before that.
std::shared_ptr<ActiveMembersViewController> ActiveMembersViewController::self() {
  return std::static_pointer_cast<ActiveMembersViewController>(shared_from_this());
}

void ActiveMembersViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  // The table must exist before setupRefresh, which dereferences tableView_.
  initTableView();
  setupRefresh();
}

void ActiveMembersViewController::initTableView() {
  const ui::Rect screen = ui::Screen::mainBounds();
  // The table is the screen's height less 64 points.
  tableView_ = std::make_shared<RefreshTableView>(ui::Rect(0, 0, screen.width(), screen.height() - 64),
                                                  ui::TableViewStyle::Plain);
  tableView_->setAccessibilityIdentifier("activeMembers.list");
  auto me = self();
  tableView_->setDataSource(me);
  tableView_->setDelegate(me);
  view()->addSubview(tableView_);
}

void ActiveMembersViewController::setupRefresh() {
  pull_kit::addHeaderWithTarget(*tableView_, self(), &ActiveMembersViewController::getActiveUsers);
  pull_kit::headerBeginRefreshing(*tableView_);
}

void ActiveMembersViewController::getActiveUsers() {
  // Before the first fix there is no place to tell: the request goes out without one rather than not at all.
  std::string longitude;
  std::string latitude;
  // With only one coordinate known, the other is sent empty.
  if (const auto& place = BaiduLocationManager::instance().locationModel()) {
    if (place->longitude) longitude = platform::number_text::decimalText(*place->longitude);
    if (place->latitude) latitude = platform::number_text::decimalText(*place->latitude);
  }
  // Without a conversation the request carries an empty group id.
  const std::string groupId = conversation_ ? conversation_->conversationId() : std::string();
  // Weak, so a reply that arrives after the screen is gone is dropped rather than keeping it
  // alive.
  std::weak_ptr<ActiveMembersViewController> weak = self();
  InterfaceManager::getActiveUserList(
      groupId, longitude, latitude,
      [weak](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        // The header stops refreshing before success is checked, so it stops on failure too.
        pull_kit::headerEndRefreshing(*screen->tableView_);
        auto members = reply.as<DBActiveMemberListModel>();
        // On failure the previous list stays on screen and only the server's message, if any, is
        // shown.
        if (!success || !members) {
          activeMembersToast(message);
          return;
        }
        // Replaced wholesale: an empty member list empties the table.
        screen->membersArray_ = members->memberList;
        screen->tableView_->reloadTableView();
      });
}

long ActiveMembersViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(membersArray_.size());
}

std::shared_ptr<ui::TableViewCell> ActiveMembersViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                      const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<ActiveMemberCell>(
      tableView.dequeueReusableCellWithIdentifier(ActiveMemberCell::kIdentifier));
  // Built anew only when the table has no reusable cell under the identifier.
  if (!cell) cell = table_view_cell_utils::cellFromNib<ActiveMemberCell>();
  // A row outside the array returns the cell unconfigured, with whatever it showed before.
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < membersArray_.size()) {
    cell->configCellWithData(membersArray_[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

double ActiveMembersViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return kRowHeight; }

void ActiveMembersViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                                  const ui::IndexPath&) {
  // Zero insets and margins on both the table and the cell let separators run from edge to edge.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void ActiveMembersViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= membersArray_.size()) return;
  // Copied now: a refresh may replace membersArray_ before the answer comes.
  const std::optional<std::string> userId = membersArray_[static_cast<size_t>(indexPath.row)].userId;
  // The card is pushed whenever the answer comes, as long as the screen's stack is still there.
  InterfaceManager::findUserById(
      userId,
      [screen = self(), userId](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        auto found = reply.as<FindFriendByIdModel>();
        if (!success || !found || !found->friendInfoDto) {
          activeMembersToast(message);
          return;
        }
        // Nothing is pushed when the screen is no longer in a navigation stack.
        auto navigation = screen->navigationController();
        if (!navigation) return;
        auto card = std::make_shared<FriendInfoViewController>();
        card->setFriendInfo(AppDataService::instance().getUserInfoModelfromFriendInfo(*found->friendInfoDto));
        // The friend flag is looked up by the id sent with the request, not by the id in the
        // reply.
        card->setIsFriend(UserDataHelper::instance().isFriend(userId));
        navigation->pushViewController(card, true);
      });
}
