/*
 * Shows the stored conversations in a table that this view feeds and handles. initWithFrame wires
 * the table, installs the pull-down, reads the rows and subscribes to two notifications, each of
 * which reloads the rows on the main thread. conversations_ is the only source of rows: the row
 * count, the cells, deletion and selection all index it, and getAllConversations replaces it and
 * then reloads the table. Opening a row looks up the chat conversation behind a mask. A group room
 * is joined first if the user is not a member, and it is caught up before its screen is pushed.
 */
#include "chat/PrivateMessageView.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "Utils/NotificationNames.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Conversation.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/storage/VelmoChatModel.h"
#include "friends/NewFriendMsgViewController.h"
#include "platform/im/ImConversation.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "views/CustomToastView.h"
#include "views/PrivateMessageCell.h"
#include "views/ScrollViewPullKit.h"
#include "views/TableViewCellUtils.h"

using platform::im::ImConversation;
using platform::im::ImError;

namespace {

// The mask is shown before each asynchronous chat call, and the callback of that call turns it off
// on every path.
void privateMessageMask(bool show) {
  if (auto delegate = AppDelegate::shared()) delegate->showMaskView(show);
}

// Gives null when the list or its message centre is gone, or when the centre is not on a stack; a
// push then does nothing.
std::shared_ptr<ui::NavigationController> privateMessageStack(const std::weak_ptr<PrivateMessageView>& weak) {
  auto view = weak.lock();
  auto screen = view ? view->messageViewController() : nullptr;
  return screen ? screen->navigationController() : nullptr;
}

void privateMessagePush(const std::weak_ptr<PrivateMessageView>& weak,
                        const std::shared_ptr<ui::ViewController>& screen) {
  if (auto stack = privateMessageStack(weak)) stack->pushViewController(screen, true);
}

}  // namespace

std::shared_ptr<PrivateMessageView> PrivateMessageView::initWithFrame(const ui::Rect& frame) {
  // The constructor is private, so std::make_shared cannot reach it. The shared pointer must exist
  // before setupRefresh, because setupRefresh calls shared_from_this.
  std::shared_ptr<PrivateMessageView> view(new PrivateMessageView(frame));
  view->privateMsgTableView_->setDataSource(view);
  view->privateMsgTableView_->setDelegate(view);
  view->setupRefresh();
  view->getAllConversations();
  std::weak_ptr<PrivateMessageView> weak = view;
  auto& center = platform::NotificationCenter::defaultCenter();
  // The tokens are kept in observers_ for the view's lifetime. Each handler holds only a weak
  // reference, so a notification that arrives after the list is gone does nothing.
  for (const char* name : {kConversationRefreshNotification, kAccountStatusChangedNotification}) {
    view->observers_.push_back(center.addObserver(name, [weak](const platform::Notification& notification) {
      // The login state may change on another thread (the logged-in-elsewhere alert's login); the store is
      // read on the main one.
      platform::dispatch::onMainThread([weak, notification] {
        if (auto list = weak.lock()) list->refreshConversation(notification);
      });
    }));
  }
  return view;
}

// The table leaves kTopBarsHeight at the bottom. For example, a 320 by 568 frame gives a 320 by
// 504 table.
PrivateMessageView::PrivateMessageView(const ui::Rect& frame)
    : View(frame),
      privateMsgTableView_(std::make_shared<RefreshTableView>(
          ui::Rect(0, 0, bounds().width(), bounds().height() - kTopBarsHeight), ui::TableViewStyle::Plain)) {
  privateMsgTableView_->setAccessibilityIdentifier("messages.privateList");
  privateMsgTableView_->setRowHeight(kRowHeight);
  addSubview(privateMsgTableView_);
}

void PrivateMessageView::setupRefresh() {
  auto self = std::static_pointer_cast<PrivateMessageView>(shared_from_this());
  pull_kit::addHeaderWithTarget(*privateMsgTableView_, self, &PrivateMessageView::refreshMessages);
}

void PrivateMessageView::refreshMessages() {
  getAllConversations();
  std::weak_ptr<RefreshTableView> table = privateMsgTableView_;
  // kRefreshEndDelay is given in seconds as a double and converted here to the platform's duration
  // type.
  const auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kRefreshEndDelay));
  // The delayed call holds only a weak reference to the table, so ending the spinner is skipped if
  // the table is gone.
  platform::dispatch::main().asyncAfter(delay, [table] {
    if (auto shown = table.lock()) pull_kit::headerEndRefreshing(*shown);
  });
}

void PrivateMessageView::getAllConversations() {
  // The store decides the row order; the list keeps whatever order it is given.
  conversations_ = MessageDataHelper::instance().findAllConversation();
  privateMsgTableView_->reloadTableView();
}

void PrivateMessageView::refreshConversation(const platform::Notification&) { getAllConversations(); }

long PrivateMessageView::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(conversations_.size());
}

std::shared_ptr<ui::TableViewCell> PrivateMessageView::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                             const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<PrivateMessageCell>(
      tableView.dequeueReusableCellWithIdentifier(PrivateMessageCell::kIdentifier));
  // When no reusable cell is available, a new one is loaded from its nib.
  if (!cell) cell = table_view_cell_utils::cellFromNib<PrivateMessageCell>();
  // A row outside conversations_ returns the cell without filling it.
  if (indexPath.row >= 0 && indexPath.row < static_cast<long>(conversations_.size())) {
    cell->configCellData(*conversations_[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

bool PrivateMessageView::canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return true; }

void PrivateMessageView::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style,
                                            const ui::IndexPath& indexPath) {
  if (style == ui::TableViewCellEditingStyle::Delete) deleteConversationAtIndex(indexPath.row);
}

void PrivateMessageView::deleteConversationAtIndex(long index) {
  if (index < 0 || index >= static_cast<long>(conversations_.size())) return;
  // The iterator is taken before the save and used afterwards to erase the same row.
  const auto position = conversations_.begin() + index;
  auto& context = VelmoChatModel::mainContext();
  context.deleteObject(*position);
  // The row leaves the file before it leaves the list: a list reloaded meanwhile must not bring it back.
  if (auto result = context.saveAndWait(); result.error) {
    // A failed save is only logged; the row still leaves the list and the table.
    platform::consoleLog("the conversation row could not be deleted: %s", result.error->description.c_str());
  }
  // The row is erased from conversations_ before the table row is deleted, so the row count the
  // table asks for already matches. Only section 0 is used.
  conversations_.erase(position);
  privateMsgTableView_->deleteRowsAtIndexPaths({ui::IndexPath{0, index}}, ui::TableViewRowAnimation::Left);
  privateMsgTableView_->refreshTable(static_cast<long>(conversations_.size()));
}

void PrivateMessageView::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath&) {
  // Separators run from edge to edge.
  const ui::EdgeInsets none{};
  // The table's separator inset is set only when it differs from zero; the margins are zeroed on
  // every cell.
  if (tableView.separatorInset() != none) tableView.setSeparatorInset(none);
  tableView.setLayoutMargins(none);
  cell.setLayoutMargins(none);
}

void PrivateMessageView::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= static_cast<long>(conversations_.size())) return;
  openConversation(conversations_[static_cast<size_t>(indexPath.row)]);
}

void PrivateMessageView::openConversation(const platform::storage::ObjectPtr& conversation) {
  std::weak_ptr<PrivateMessageView> weak = std::static_pointer_cast<PrivateMessageView>(shared_from_this());
  // A conversation without a stored type is treated as a single chat.
  const int64_t type = conversation->get(Conversation::convType).value_or(kConversationTypeSingleChat);
  if (type == kConversationTypeNewFriends) {
    privateMessagePush(weak, std::make_shared<NewFriendMsgViewController>());
    return;
  }
  // What the row showed when it was tapped: the stored object may change or go while the lookup runs.
  auto room = std::make_shared<ChatRoomViewController>();
  room->logo = conversation->get(Conversation::logo).value_or("");
  room->name = conversation->get(Conversation::convName).value_or("");
  room->chatType = static_cast<long>(type);
  // The user id is read once, here, and later tested against the group's member list.
  const std::string selfId = AppDataService::instance().valueForKey("userId").value_or("");
  privateMessageMask(true);
  ImSessionManager::instance().fetchConvWithId(
      conversation->get(Conversation::convId).value_or(""),
      [weak, room, type, selfId](const std::shared_ptr<ImConversation>& found, const std::optional<ImError>& error) {
        privateMessageMask(false);
        if (error) {
          // The no-conversation error code shows the server failure text; every other error shows
          // the network failure text.
          CustomToastView::toast(error->code == kImSessionErrorNoConversation ? kServerFailureText
                                                                              : kNetworkFailureText);
          return;
        }
        if (!found) {
          CustomToastView::toast(kServerFailureText);
          return;
        }
        room->conversation = found;
        // A chat that is not a group is pushed as soon as it is found, with no membership check.
        if (type != kConversationTypeGroup) {
          privateMessagePush(weak, room);
          return;
        }
        const auto members = found->members();
        room->memberCount = static_cast<long>(members.size());
        // A member is caught up and then pushed. A user who is not a member joins first, behind
        // the mask again, and only a successful join is caught up and pushed.
        if (std::find(members.begin(), members.end(), selfId) != members.end()) {
          ImSessionManager::instance().catchUpRoom(found, [weak, room] { privateMessagePush(weak, room); });
          return;
        }
        privateMessageMask(true);
        found->join([weak, room](bool succeeded, const std::optional<ImError>& error) {
          privateMessageMask(false);
          if (succeeded) {
            // room->conversation is the found conversation, set above before this branch.
            ImSessionManager::instance().catchUpRoom(room->conversation,
                                                     [weak, room] { privateMessagePush(weak, room); });
          } else {
            CustomToastView::toast(ImSessionManager::joinFailedText(error));
          }
        });
      });
}
