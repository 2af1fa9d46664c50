/*
 * Builds the find page as a two-section table. The first section is one fixed cell of three entry
 * buttons; the second lists nearby tickets under a header with a more button. viewDidLoad creates
 * every view, then initData sends the ticket request and initUI finishes the head; the reply
 * replaces ticketArray_ and reloads the table. The buttons push screens by class name through
 * ScreenRegistry, a ticket row opens its page in TicketInfoViewController, and a notification from
 * that screen asks for the list again.
 */
#include "merchants/FindHomeViewController.h"

#include "core/network/InterfaceManager.h"
#include "merchants/GetNearTicketListModel.h"
#include "merchants/TicketCell.h"
#include "merchants/TicketInfoViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "views/ColorHexRGB.h"
#include "views/ScreenRegistry.h"

namespace {

constexpr double kHeadHeight = 72;

// Builds one head button with the shared title look; the caller sets its frame and its action.
std::shared_ptr<DYButton> entry(ui::Rect frame, const char* title, const char* id) {
  auto button = std::make_shared<DYButton>(frame);
  button->setTitle(title, ui::ControlState::Normal);
  button->setTitleColor(color::colorFromHexRGB("333333"), ui::ControlState::Normal);
  button->titleLabel()->setFont(ui::Font::systemFont(15));
  button->setAccessibilityIdentifier(id);
  return button;
}

}  // namespace

void FindHomeViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The content starts under the bars whether the screen is its stack's first or a pushed one.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  auto self = std::static_pointer_cast<FindHomeViewController>(shared_from_this());
  const ui::Rect bounds = view()->bounds();

  mainTableView_ = std::make_shared<ui::TableView>(bounds);
  mainTableView_->setDataSource(self);
  mainTableView_->setDelegate(self);
  mainTableView_->registerClass(TicketCell::kIdentifier, [] { return std::make_shared<TicketCell>(); });
  view()->addSubview(mainTableView_);

  headCell_ = std::make_shared<ui::TableViewCell>();
  headCell_->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // The head splits at x 160. The store button fills the left side at full height, while the chat
  // and ticket buttons stack on the right, each half of kHeadHeight. They start at 160.6 so that
  // the 0.6-point divider added in initUI fits between the two sides.
  nearStoreButton_ = entry({0, 0, 160, kHeadHeight}, "附近商家", "find.nearStores");
  nearStoreButton_->addTarget(self, &FindHomeViewController::onNearStoreButtonClicked,
                              ui::ControlEvents::TouchUpInside);
  nearChatButton_ = entry({160.6, 0, bounds.width() - 160.6, kHeadHeight / 2}, "附近热聊", "find.nearChats");
  nearChatButton_->addTarget(self, &FindHomeViewController::onNearHotChatButtonClicked,
                             ui::ControlEvents::TouchUpInside);
  nearTicketButton_ =
      entry({160.6, kHeadHeight / 2, bounds.width() - 160.6, kHeadHeight / 2}, "附近礼券", "find.nearTickets");
  // The ticket entry shares the more button's action, so both open the ticket list screen.
  nearTicketButton_->addTarget(self, &FindHomeViewController::onMoreButtonClicked, ui::ControlEvents::TouchUpInside);
  for (const auto& button : {nearStoreButton_, nearChatButton_, nearTicketButton_}) {
    headCell_->contentView()->addSubview(button);
  }

  ticketTitleView_ = std::make_shared<ui::View>(ui::Rect(0, 0, bounds.width(), 50));
  ticketTitleView_->setBackgroundColor(ui::Color::whiteColor());
  auto heading = std::make_shared<ui::Label>(ui::Rect(12, 15, 160, 20));
  heading->setText("附近礼券");
  heading->setFont(ui::Font::boldSystemFont(15));
  heading->setTextColor(color::colorFromHexRGB("333333"));
  ticketTitleView_->addSubview(heading);
  auto more = std::make_shared<ui::Button>(ui::Rect(bounds.width() - 72, 10, 60, 30));
  more->setTitle("更多", ui::ControlState::Normal);
  more->setTitleColor(color::colorFromHexRGB("55b700"), ui::ControlState::Normal);
  more->setAccessibilityIdentifier("find.more");
  more->addTarget(self, &FindHomeViewController::onMoreButtonClicked, ui::ControlEvents::TouchUpInside);
  ticketTitleView_->addSubview(more);

  // The table must exist before the request goes out, because the reply reloads it.
  initData();
  initUI();
  // The observer holds only a weak pointer, so a notification arriving after the screen is gone
  // does nothing. ticketObserver_ keeps what addObserver returns.
  std::weak_ptr<FindHomeViewController> weak = self;
  ticketObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      TicketInfoViewController::kTicketListShouldRefreshNotification, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->ticketListShouldRefresh();
      });
}

void FindHomeViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The view takes its final place under the navigation bar only once it is on its stack.
  mainTableView_->setFrame(view()->bounds());
}

void FindHomeViewController::initData() { requestTicketList(); }

void FindHomeViewController::initUI() {
  setTitle(kTitle);
  auto divider = std::make_shared<ui::View>(ui::Rect(160, 0, 0.6, kHeadHeight));
  divider->setBackgroundColor(color::colorFromHexRGB("e6e6e6"));
  headCell_->contentView()->addSubview(divider);
  mainTableView_->setSeparatorColor(color::colorFromHexRGB("e6e6e6"));
  // A pressed button shows a translucent grey image; the normal state keeps the cell's own
  // background.
  const ui::Color pressed = ui::Color::rgba(0.2, 0.2, 0.2, 0.2);
  for (const auto& button : {nearStoreButton_, nearChatButton_, nearTicketButton_}) {
    button->setBackgroundImage(DYButton::imageWithColor(pressed), ui::ControlState::Highlighted);
  }
}

void FindHomeViewController::requestTicketList() {
  std::weak_ptr<FindHomeViewController> weak = std::static_pointer_cast<FindHomeViewController>(shared_from_this());
  InterfaceManager::getNearTicketWith(
      -1, 1, 1, 1, 10, [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto self = weak.lock();
        auto list = reply.as<GetNearTicketListModel>();
        // A closed screen, a failure or an unreadable reply keeps the tickets already shown.
        if (!self || !success || !list) return;
        // The reply replaces the list rather than adding to it, so a refresh never doubles the
        // rows.
        self->ticketArray_ = list->Result;
        self->mainTableView_->reloadData();
      });
}

void FindHomeViewController::pushScreen(const char* className) {
  auto navigation = navigationController();
  auto screen = ScreenRegistry::shared().make(className);
  // Without a navigation controller, or without a registered class of that name, the tap does
  // nothing.
  if (navigation && screen) navigation->pushViewController(screen, true);
}

void FindHomeViewController::onMoreButtonClicked(ui::Control&) { pushScreen("NearTicketListViewController"); }

void FindHomeViewController::onNearStoreButtonClicked(ui::Control&) { pushScreen("NearStoreViewController"); }

void FindHomeViewController::onNearHotChatButtonClicked(ui::Control&) { pushScreen("NearHotChatViewController"); }

long FindHomeViewController::numberOfSectionsInTableView(ui::TableView&) { return 2; }

long FindHomeViewController::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 is always the single head cell; section 1 has one row per ticket, and none until the
  // first reply.
  return section == 0 ? 1 : static_cast<long>(ticketArray_.size());
}

std::shared_ptr<ui::TableViewCell> FindHomeViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
  if (indexPath.section == 0) return headCell_;
  auto cell =
      std::dynamic_pointer_cast<TicketCell>(tableView.dequeueReusableCellWithIdentifier(TicketCell::kIdentifier));
  if (!cell) cell = std::make_shared<TicketCell>();
  // A row the list no longer holds (asked for before the table took a shorter reply) is left blank rather than
  // read past the list's end.
  const auto row = static_cast<size_t>(indexPath.row);
  cell->setTicketModel(indexPath.row >= 0 && row < ticketArray_.size() ? ticketArray_[row] : NearTicketModel{});
  cell->contentView()->setBackgroundColor(ui::Color::whiteColor());
  return cell;
}

// Every row of both sections, the head cell included, takes kRowHeight.
double FindHomeViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return kRowHeight; }

double FindHomeViewController::heightForHeaderInSection(ui::TableView&, long section) {
  // Section 1's 50 matches the 50-point ticketTitleView_ built in viewDidLoad, and section 0 gets
  // almost no header.
  return section == 0 ? 0.1 : 50;
}

// The 20-point footer under the head sets it apart from the ticket header.
double FindHomeViewController::heightForFooterInSection(ui::TableView&, long section) { return section == 0 ? 20 : 0; }

std::shared_ptr<ui::View> FindHomeViewController::viewForHeaderInSection(ui::TableView&, long section) {
  return section == 1 ? ticketTitleView_ : nullptr;
}

void FindHomeViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath&) {
  // Zero separator insets and margins on both the table and the cell let the separator lines run
  // the full width.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setSeparatorInset(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void FindHomeViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The highlight is cleared even for taps that open nothing.
  tableView.deselectRowAtIndexPath(indexPath, true);
  // The head cell, and a row past the current list, open nothing.
  if (indexPath.section == 0 || static_cast<size_t>(indexPath.row) >= ticketArray_.size()) return;
  auto page = std::make_shared<TicketInfoViewController>();
  // The ticket's H5Url becomes the page's base address; this is the same screen whose notification
  // refreshes this list.
  page->setBaseUrlString(ticketArray_[static_cast<size_t>(indexPath.row)].H5Url);
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
