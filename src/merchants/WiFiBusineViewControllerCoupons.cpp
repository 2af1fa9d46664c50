// The WiFi-business screen's coupons, their claim, and the ways from the screen to the merchant's page, a
// coupon's page, the room, the other shops, the nearby coupons and the login screen.
#include <memory>

#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/GetBusinessTicketModel.h"
#include "merchants/MerchantPageAddress.h"
#include "merchants/NearBusinessViewController.h"
#include "merchants/PromotionCell.h"
#include "merchants/TicketInfoViewController.h"
#include "merchants/WiFiBusineViewController.h"
#include "platform/ui/NavigationController.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"
#include "views/MessagingManager.h"
#include "views/ScreenRegistry.h"

namespace {

// Pushes with animation only when both the navigation controller and the screen exist; a screen
// outside any navigation stack, or a screen that could not be made, pushes nothing.
void push(const std::shared_ptr<ui::NavigationController>& navigation,
          const std::shared_ptr<ui::ViewController>& screen) {
  if (navigation && screen) navigation->pushViewController(screen, true);
}

}  // namespace

// Loads the shown merchant's coupons. With no merchant id no request is sent, and the reply holds
// the screen weakly, so a popped screen ignores it.
void WiFiBusineViewController::getBusinessTicket() {
  const auto merchant = businessManager_->businessID();
  if (!merchant) return;
  auto weak = weakSelf();
  InterfaceManager::getBusinessTicketWith(
      *merchant, [weak, merchant](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto self = weak.lock();
        auto tickets = reply.as<GetBusinessTicketModel>();
        // A failed request or an unreadable reply keeps the coupons already shown.
        if (!self || !success || !tickets) return;
        // Coupons that arrive after the screen moved on to another merchant are not the shown merchant's.
        if (self->businessManager_->businessID() != merchant) return;
        // The list is replaced whole: an empty result shows the no-coupon view and empties the
        // table.
        self->ticketArray_ = tickets->Result;
        if (self->noTicketShowView_) self->noTicketShowView_->setHidden(!self->ticketArray_.empty());
        if (self->contentTableView_) self->contentTableView_->reloadData();
      });
}

std::string WiFiBusineViewController::getTicketURLWithId(const std::string& ticketId) const {
  return merchant_page_address::couponPageHere(ticketId);
}

// Returns true once the registry has made the screen, even when there is no navigation controller
// to push it on.
bool WiFiBusineViewController::pushScreen(const char* className) {
  auto screen = ScreenRegistry::shared().make(className);
  if (!screen) return false;
  push(navigationController(), screen);
  return true;
}

// Returns true whenever nobody is logged in, whatever became of the login screen, so callers stop
// either way.
bool WiFiBusineViewController::openLoginWhenLoggedOut() {
  if (AppDataService::instance().isLogin()) return false;
  pushScreen("LoginViewController");
  return true;
}

// The login check comes before the merchant check, so a logged-out user reaches the login screen
// even when no merchant shows.
void WiFiBusineViewController::onRequestTicketBtnClicked() {
  if (openLoginWhenLoggedOut()) return;
  const auto merchant = businessManager_->businessID();
  if (!merchant) return;
  // The reply touches no screen state, so the closure captures nothing. On failure the server's
  // message is toasted, and without a message nothing is shown.
  InterfaceManager::sendRequestTicketWith(
      *merchant, [](bool success, const std::optional<std::string>& message, const ReplyObject&) {
        if (success) {
          CustomToastView::toast("发送成功");
        } else if (message) {
          CustomToastView::toast(*message);
        }
      });
}

// With no merchant shown the tap does nothing; otherwise the merchant's page address is built from
// its id.
void WiFiBusineViewController::onHeadButtonClicked() {
  const auto merchant = businessManager_->businessID();
  if (!merchant) return;
  auto page = std::make_shared<BusinessInfoViewController>();
  page->setBaseUrlString(merchant_page_address::merchantPage(*merchant));
  push(navigationController(), page);
}

void WiFiBusineViewController::onBuinessBtnClicked() {
  push(navigationController(), std::make_shared<NearBusinessViewController>());
}

void WiFiBusineViewController::onNearTicketBtnClicked() { pushScreen("NearTicketListViewController"); }

void WiFiBusineViewController::onChatButtonClicked() {
  const auto room = businessManager_->grouopID();
  // A missing or empty room id opens nothing, and so does the lack of a messaging manager.
  if (!room || room->empty()) return;
  if (auto* messaging = MessagingManager::current()) messaging->addGroupChat(*room, navigationController());
}

// Every section gets one row per coupon, in the list's order.
long WiFiBusineViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(ticketArray_.size());
}

std::shared_ptr<ui::TableViewCell> WiFiBusineViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                   const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<PromotionCell>(
      tableView.dequeueReusableCellWithIdentifier("cellIdentifier", indexPath));
  const auto row = static_cast<size_t>(indexPath.row);
  // A row past the list's end, or a cell that is not a PromotionCell, is left without a coupon.
  if (cell && row < ticketArray_.size()) cell->setTicketModel(ticketArray_[row]);
  return cell;
}

std::shared_ptr<ui::View> WiFiBusineViewController::viewForHeaderInSection(ui::TableView& tableView, long) {
  // The section header is 32 points high and as wide as the table, with its title inset 12 points.
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, tableView.bounds().width(), 32));
  header->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
  auto title = std::make_shared<ui::Label>(ui::Rect(12, 6, 100, 20));
  title->setFont(ui::Font::systemFont(14));
  title->setTextColor(color::colorFromHexRGB("666666"));
  title->setText("商户礼券");
  header->addSubview(title);
  return header;
}

void WiFiBusineViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                               const ui::IndexPath&) {
  // Separators run the full width of the row.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void WiFiBusineViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Deselecting first keeps the row from staying highlighted after the coupon's page is popped.
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto row = static_cast<size_t>(indexPath.row);
  // The list may have been replaced since the tap began, so a row outside it opens nothing.
  if (row >= ticketArray_.size()) return;
  auto page = std::make_shared<TicketInfoViewController>();
  page->setBaseUrlString(getTicketURLWithId(ticketArray_[row].Id.value_or("")));
  push(navigationController(), page);
}
