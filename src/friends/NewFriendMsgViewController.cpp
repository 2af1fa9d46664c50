/*
 * Shows the friend-request inbox from the friend messages in the chat store and lets the user
 * answer, open or delete them. The list is read from the store on load and on each reload
 * notification. An answer sets the stored message's friend state and saves, after which the list
 * is read again. onScreen_ holds between viewWillAppear and viewWillDisappear and decides whether
 * a reload marks the messages read. Callbacks hold the screen weakly, so a screen closed meanwhile
 * is neither kept alive nor touched.
 */
#include "friends/NewFriendMsgViewController.h"

#include <string>
#include <utility>

#include "Utils/NotificationNames.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/storage/UserDataHelper.h"
#include "friends/FindFriendByIdModel.h"
#include "friends/FriendInfoViewController.h"
#include "friends/NewFriendCell.h"
#include "platform/runtime/Dispatch.h"
#include "platform/text/NumberText.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "views/CustomToastView.h"
#include "views/MessagingManager.h"

NewFriendMsgViewController::~NewFriendMsgViewController() = default;

// Works only once a shared_ptr owns the screen, because shared_from_this needs that owner.
std::shared_ptr<NewFriendMsgViewController> NewFriendMsgViewController::self() {
  return std::static_pointer_cast<NewFriendMsgViewController>(shared_from_this());
}

void NewFriendMsgViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  auto me = self();
  const ui::Rect screen = ui::Screen::mainBounds();
  // The height leaves 64 points out: on a 667-point screen the table is 603 high.
  friendMsgTableView_ = std::make_shared<RefreshTableView>(ui::Rect(0, 0, screen.size.width, screen.size.height - 64));
  friendMsgTableView_->setAccessibilityIdentifier("newFriends.table");
  friendMsgTableView_->setup();
  friendMsgTableView_->setRowHeight(kRowHeight);
  friendMsgTableView_->setSeparatorInset(ui::EdgeInsets{});
  friendMsgTableView_->setLayoutMargins(ui::EdgeInsets{});
  // The table keeps the cell maker and the centre keeps the observer block, both owned beyond the
  // call. A strong capture would tie the screen's lifetime to its own table.
  std::weak_ptr<NewFriendMsgViewController> weak = me;
  // Each cell is wired once, when it is made; a reused cell only takes its new row's tag.
  friendMsgTableView_->registerClass(NewFriendCell::kIdentifier, [weak] {
    auto cell = std::make_shared<NewFriendCell>();
    // Once the screen is gone, a new cell is returned without wired buttons.
    if (auto screen = weak.lock()) {
      cell->acceptButton()->addTarget(screen, &NewFriendMsgViewController::agreeFriendRequest,
                                      ui::ControlEvents::TouchUpInside);
      cell->denyButton()->addTarget(screen, &NewFriendMsgViewController::refuseFriendRequest,
                                    ui::ControlEvents::TouchUpInside);
    }
    return cell;
  });
  friendMsgTableView_->setDataSource(me);
  friendMsgTableView_->setDelegate(me);
  view()->addSubview(friendMsgTableView_);
  loadMessageData();
  // Each reload notification rereads the store on the main thread, and only while the screen still
  // lives.
  reloadObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kReloadFriendRequestNotification, [weak](const platform::Notification&) {
        platform::dispatch::onMainThread([weak] {
          if (auto screen = weak.lock()) screen->loadMessageData();
        });
      });
}

void NewFriendMsgViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The flag stays true only while the inbox is shown; viewWillDisappear sets it back.
  if (auto app = AppDelegate::shared()) app->isFriendMessageRead = true;
  onScreen_ = true;
  // The friend messages are shown now, so read: the "新的朋友" row of the message list loses its count.
  MessageDataHelper::instance().updateFriendRequestReadStatus();
}

void NewFriendMsgViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (auto app = AppDelegate::shared()) app->isFriendMessageRead = false;
  onScreen_ = false;
}

void NewFriendMsgViewController::loadMessageData() {
  auto& store = MessageDataHelper::instance();
  // The whole list is replaced, so rows deleted or answered elsewhere disappear or change on the
  // next load.
  messages_ = store.findMessagesByConversationType(kMessageTypeFriend);
  friendMsgTableView_->reloadTableView();
  // A message that came while a user card covers the inbox stays unread until the inbox shows it.
  if (onScreen_) store.updateFriendRequestReadStatus();
}

void NewFriendMsgViewController::reloadMessagesData() {
  std::weak_ptr<NewFriendMsgViewController> weak = self();
  // Pending store changes are saved first, and the list is reread only after a successful save. A
  // failed save leaves the shown list as it was.
  MessageDataHelper::instance().saveChanges([weak](bool succeeded, const auto&) {
    if (!succeeded) return;
    if (auto screen = weak.lock()) screen->loadMessageData();
  });
}

long NewFriendMsgViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(messages_.size());
}

std::shared_ptr<ui::TableViewCell> NewFriendMsgViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                     const ui::IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<NewFriendCell>(
      tableView.dequeueReusableCellWithIdentifier(NewFriendCell::kIdentifier, indexPath));
  // The row index rides on the buttons' tags and answerRequest reads it back. It is set on every
  // dequeue, so a reused cell never answers its old row.
  cell->acceptButton()->setTag(indexPath.row);
  cell->denyButton()->setTag(indexPath.row);
  // A row outside the list keeps the reused cell's old content.
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < messages_.size()) {
    cell->configNewFriendData(*messages_[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

void NewFriendMsgViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messages_.size()) return;
  const auto& message = messages_[static_cast<size_t>(indexPath.row)];
  // Pending requests are answered with the buttons, so a tap on their row opens nothing.
  if (platform::number_text::longLongValue(message->get(Message::friendStatus).value_or("")) == 0) return;
  openUserCard(message->get(Message::senderId).value_or(""));
}

void NewFriendMsgViewController::openUserCard(const std::string& userId) {
  std::weak_ptr<NewFriendMsgViewController> weak = self();
  InterfaceManager::findUserById(
      userId, [weak, userId](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        auto found = reply.as<FindFriendByIdModel>();
        // A failed lookup, or a reply without user info, shows the server's message or else
        // kUserFailedText, and pushes nothing.
        if (!success || !found || !found->friendInfoDto) {
          CustomToastView::toast(message.value_or(kUserFailedText));
          return;
        }
        auto navigation = screen->navigationController();
        if (!navigation) return;
        auto card = std::make_shared<FriendInfoViewController>();
        card->setFriendInfo(AppDataService::instance().getUserInfoModelfromFriendInfo(*found->friendInfoDto));
        // Friendship comes from the user store that FriendsManager fills, not from the message's
        // state.
        card->setIsFriend(UserDataHelper::instance().isFriend(userId));
        navigation->pushViewController(card, true);
      });
}

void NewFriendMsgViewController::commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                                                    const ui::IndexPath& indexPath) {
  if (style != ui::TableViewCellEditingStyle::Delete) return;
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messages_.size()) return;
  const auto message = messages_[static_cast<size_t>(indexPath.row)];
  // The very row: a friend message shares its conversation with the chat, whose messages may carry its id, and
  // a pending request is kept by conversation, so even its sender and id may name another row too.
  MessageDataHelper::instance().deleteMessage(message);
  // The message is erased from messages_ before the row, so the row count the table asks for
  // already matches when it animates.
  messages_.erase(messages_.begin() + indexPath.row);
  tableView.deleteRowsAtIndexPaths({indexPath}, ui::TableViewRowAnimation::Left);
  friendMsgTableView_->refreshTable(static_cast<long>(messages_.size()));
  // Deleting the last message also drops the add-friend conversation, so no empty entry is left
  // behind.
  if (messages_.empty()) MessageDataHelper::instance().deleteAddFriendConversation();
}

void NewFriendMsgViewController::agreeFriendRequest(ui::Control& button) {
  // "1" accepts and "2" refuses. The first state goes to the messaging manager and the second into
  // the stored message.
  answerRequest(button.tag(), "1", kFriendStatusAccepted, kFriendStatusAcceptedByMe);
}

void NewFriendMsgViewController::refuseFriendRequest(ui::Control& button) {
  answerRequest(button.tag(), "2", kFriendStatusRefused, kFriendStatusRefusedByMe);
}

void NewFriendMsgViewController::answerRequest(long row, const char* result, const char* friendState,
                                               const char* localState) {
  // A tag that no longer names a row, such as after a deletion, is ignored.
  if (row < 0 || static_cast<size_t>(row) >= messages_.size()) return;
  // The stored message itself, not its row: a list reloaded meanwhile must not move the answer to another one.
  const platform::storage::ObjectPtr message = messages_[static_cast<size_t>(row)];
  const std::string requester = message->get(Message::senderId).value_or("");
  startLoading();
  std::weak_ptr<NewFriendMsgViewController> weak = self();
  // Copied so the callback can check later whether this was an acceptance.
  const std::string accepted = result;
  InterfaceManager::handleFriendRequest(
      requester, result, std::string(),
      [weak, message, requester, accepted, friendState = std::string(friendState),
       localState = std::string(localState)](bool success, const std::optional<std::string>& reply, const auto&) {
        auto screen = weak.lock();
        if (screen) screen->stopLoading();
        // A failure changes the message only when the reply text contains kRequestGoneText, which
        // marks the request gone. Any other failure only shows the toast.
        if (!success) {
          const std::string text = reply.value_or(kAnswerFailedText);
          CustomToastView::toast(text);
          if (text.find(kRequestGoneText) == std::string::npos) return;
          message->set(Message::friendStatus, std::string(kFriendStatusRequestGone));
        } else {
          // The messaging manager is told about the answer only when one exists.
          if (auto* messaging = MessagingManager::current()) {
            messaging->handleFriendRequest(requester, std::nullopt, friendState);
          }
          message->set(Message::friendStatus, localState);
        }
        // A live screen saves and rereads. A closed screen still saves, so the new state is kept
        // in the store.
        if (screen) {
          screen->reloadMessagesData();
        } else {
          MessageDataHelper::instance().saveChanges(nullptr);
        }
        // Only a successful acceptance asks the friends list to reload; a refusal or failure
        // leaves it.
        if (success && accepted == "1") {
          platform::NotificationCenter::defaultCenter().post(kReloadFriendsListNotification);
        }
      });
}
