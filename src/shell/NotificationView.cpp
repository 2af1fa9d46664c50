/*
 * Implements the push inbox: initWithFrame wires the table to this view, starts the first pull and
 * fills `rows_` from the database. `rows_` is the list's only source: each pull stores what the
 * server sent through PushManager and then re-reads the database, as does the reload notice.
 * Deleting or opening a notice first changes its database mark and then the rows. The table asks
 * for row counts and cells only from `rows_`, so rows and table must change together.
 */
#include "shell/NotificationView.h"

#include "core/network/InterfaceManager.h"
#include "core/network/PushMessageModel.h"
#include "core/storage/DBHelper.h"
#include "platform/json/Json.h"
#include "platform/ui/NavigationController.h"
#include "shell/MessageDetailsViewController.h"
#include "shell/PushManager.h"
#include "views/NotificationCell.h"
#include "views/ScrollViewPullKit.h"
#include "views/TableViewCellUtils.h"

namespace {

// The table that the delete and read marks go to, which is the same one PushManager stores pulled
// notices in.
constexpr const char* kTable = "messageInfo";

}  // namespace

std::shared_ptr<NotificationView> NotificationView::initWithFrame(const ui::Rect& frame) {
  // The private constructor only builds the table. Wiring happens here because the data source,
  // the delete targets and setupRefresh use shared_from_this, which needs an owning shared_ptr.
  std::shared_ptr<NotificationView> view(new NotificationView(frame));
  view->notifyTableView_->setDataSource(view);
  view->notifyTableView_->setDelegate(view);
  view->setupRefresh();
  // What earlier runs stored shows at once, not only once a pull brought something new.
  view->getDataFromDatabase();
  return view;
}

NotificationView::NotificationView(const ui::Rect& frame)
    : View(frame),
      notifyTableView_(std::make_shared<RefreshTableView>(
          ui::Rect(0, 0, bounds().width(), bounds().height() - kTopBarsHeight), ui::TableViewStyle::Plain)) {
  notifyTableView_->setRowHeight(kRowHeight);
  addSubview(notifyTableView_);
}

NotificationView::~NotificationView() = default;

void NotificationView::setupRefresh() {
  auto self = std::static_pointer_cast<NotificationView>(shared_from_this());
  pull_kit::addHeaderWithTarget(*notifyTableView_, self, &NotificationView::headerRereshing);
  pull_kit::headerBeginRefreshing(*notifyTableView_);
  // The observer holds the view weakly, so a notice that arrives after the inbox is gone is
  // ignored.
  std::weak_ptr<NotificationView> weak = self;
  reloadObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      PushManager::kReloadNotification, [weak](const platform::Notification& notification) {
        if (auto view = weak.lock()) view->reloadPushInfo(notification);
      });
}

void NotificationView::reloadPushInfo(const platform::Notification&) { getDataFromDatabase(); }

void NotificationView::headerRereshing() {
  platform::Json parameters = platform::Json::object();
  // With an empty store, or an empty newest id, no since_id is sent.
  if (auto newest = DBHelper::instance().getMaxPushInfoId(); newest && !newest->empty()) {
    parameters["since_id"] = *newest;
  }
  std::weak_ptr<NotificationView> weak = std::static_pointer_cast<NotificationView>(shared_from_this());
  InterfaceManager::getPushMessageList(parameters, [weak](bool success, std::optional<std::string>, ReplyObject reply) {
    auto view = weak.lock();
    // The spinner stops whatever the answer.
    if (view) pull_kit::headerEndRefreshing(*view->notifyTableView_);
    if (success) {
      // A reply that does not read as a list stores nothing.
      if (auto list = reply.as<PushMessageListModel>()) PushManager::storePushMessageList(*list);
    }
    // Re-read after every answer: the database may hold notices this list has not shown yet (received pushes,
    // or another pull's), and a failed pull leaves the rows as the database has them.
    if (view) view->getDataFromDatabase();
  });
}

void NotificationView::getDataFromDatabase() {
  rows_ = DBHelper::instance().getAllPushMessage();
  notifyTableView_->reloadTableView();
}

void NotificationView::deletePushInfo(ui::Control& sender) {
  // The row is looked up at the tap: after rows above it were deleted the cell shows another index.
  for (auto view = sender.superview(); view; view = view->superview()) {
    if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(view)) {
      if (auto path = notifyTableView_->indexPathForCell(*cell)) deletePushInfoAtIndex(path->row);
      return;
    }
  }
}

void NotificationView::deletePushInfoAtIndex(long index) {
  // Indexes come from cells and from edits, so a stale index is dropped.
  if (index < 0 || index >= static_cast<long>(rows_.size())) return;
  const auto position = rows_.begin() + index;
  // A notice without an ID is not marked in the database; only the list drops it until the next
  // re-read.
  if (position->ID) DBHelper::instance().maskMessageAsDelete(kTable, "ID", *position->ID);
  // The row leaves `rows_` before the table deletes it, because the table then asks for the new
  // count and it must be one less.
  rows_.erase(position);
  notifyTableView_->deleteRowsAtIndexPaths({ui::IndexPath{0, index}}, ui::TableViewRowAnimation::Left);
  // Passes the remaining count, so 0 can show the empty state.
  notifyTableView_->refreshTable(static_cast<long>(rows_.size()));
}

long NotificationView::numberOfRowsInSection(ui::TableView&, long) { return static_cast<long>(rows_.size()); }

std::shared_ptr<ui::TableViewCell> NotificationView::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<NotificationCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    // Only a new cell gets the delete target, so a reused cell never fires twice.
    cell = table_view_cell_utils::cellFromNib<NotificationCell>();
    cell->setBackgroundColor(ui::Color::clearColor());
    if (auto button = cell->deleteButton()) {
      button->addTarget(std::static_pointer_cast<NotificationView>(shared_from_this()),
                        &NotificationView::deletePushInfo, ui::ControlEvents::TouchUpInside);
    }
  }
  // A row outside `rows_` returns the cell as it is, showing whatever it last held.
  if (indexPath.row >= 0 && indexPath.row < static_cast<long>(rows_.size())) {
    cell->configWithData(rows_[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

bool NotificationView::canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return true; }

void NotificationView::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style,
                                          const ui::IndexPath& indexPath) {
  if (style == ui::TableViewCellEditingStyle::Delete) deletePushInfoAtIndex(indexPath.row);
}

void NotificationView::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath&) {
  // Separators run from edge to edge.
  const ui::EdgeInsets none{};
  // The table's inset is only written when it differs.
  if (tableView.separatorInset() != none) tableView.setSeparatorInset(none);
  tableView.setLayoutMargins(none);
  cell.setSeparatorInset(none);
  cell.setLayoutMargins(none);
}

void NotificationView::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= static_cast<long>(rows_.size())) return;
  // A reference into `rows_`, which stays valid only until getDataFromDatabase replaces the rows.
  PushInfoModel& message = rows_[static_cast<size_t>(indexPath.row)];

  auto details = std::make_shared<MessageDetailsViewController>();
  details->setPushInfo(message);
  // The title is set before messageDetails, in the order the detail screen expects.
  details->setTitle(kDetailTitle);
  details->messageDetails(message);
  if (auto screen = messageViewController()) {
    if (auto stack = screen->navigationController()) stack->pushViewController(details, true);
  }

  // Only an unread notice is marked; the re-read then turns its row grey.
  if (!message.isReading) {
    message.isReading = true;
    if (message.ID) DBHelper::instance().maskMessageAsRead(kTable, "ID", *message.ID);
    getDataFromDatabase();
  }
}
