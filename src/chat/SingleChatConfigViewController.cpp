/*
 * Settings screen of a one-to-one chat: a table with a pin switch, a notifications switch and a
 * row that clears the stored history. viewDidLoad reads conversation_ once and looks up the chat
 * store's row for it, so setConversation must come before the view loads. A switch carries its row
 * as its tag, and a flip goes through toggleSwitchButton to the pin or mute handler, which writes
 * that store row and saves it. Selecting the clear row deletes the stored messages.
 */
#include "chat/SingleChatConfigViewController.h"

#include <cstdint>

#include "Utils/NotificationNames.h"
#include "core/chat/Conversation.h"
#include "core/chat/MessageDataHelper.h"
#include "platform/im/ImConversation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "views/CustomToastView.h"

namespace {

constexpr double kChatConfigFontSize = 15;
constexpr double kChatConfigTrashSide = 24;

// Row 0 gets the pin identifier and any other row the notify one.
const char* chatConfigSwitchIdentifier(long row) {
  return row == SingleChatConfigViewController::kPinRow ? "chatConfig.pin" : "chatConfig.notify";
}

}  // namespace

std::string SingleChatConfigViewController::conversationId() const {
  return conversation_ ? conversation_->conversationId() : std::string();
}

void SingleChatConfigViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setEdgesForExtendedLayout(ui::RectEdge::None);
  setTitle(kTitle);
  // The order must match kPinRow 0, kNotifyRow 1 and kClearRow 2: titles come from options_[row],
  // while behaviour comes from comparing the row with those constants.
  options_ = {kPinOption, kNotifyOption, kClearOption};
  isMuted_ = conversation_ && conversation_->muted();
  // Null without a conversation or when the store has no row for it; then pinning does nothing and
  // the mute switch changes only the service.
  conv_ = conversation_ ? MessageDataHelper::instance().findConversationById(conversationId()) : nullptr;

  const ui::Rect screen = ui::Screen::mainBounds();
  configTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, screen.width(), screen.height() - 64),
                                                     ui::TableViewStyle::Grouped);
  configTableView_->setAccessibilityIdentifier("chatConfig.table");
  auto me = std::static_pointer_cast<SingleChatConfigViewController>(shared_from_this());
  configTableView_->setDataSource(me);
  configTableView_->setDelegate(me);
  view()->addSubview(configTableView_);
}

long SingleChatConfigViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(options_.size());
}

bool SingleChatConfigViewController::switchStartsOn(long row) const {
  // Pin is on only when isOnTop is exactly 1, so no row or no value reads as off. Notify inverts
  // mute: it uses the stored isMute when there is a row (no value reads as on), else the service's
  // flag.
  if (row == kPinRow) return conv_ && conv_->get(Conversation::isOnTop).value_or(0) == 1;
  if (conv_) return !conv_->get(Conversation::isMute).value_or(false);
  return !(conversation_ && conversation_->muted());
}

std::shared_ptr<ui::TableViewCell> SingleChatConfigViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const long row = indexPath.row;
  const std::string title = row >= 0 && row < static_cast<long>(options_.size()) ? options_[row] : std::string();
  if (row == kClearRow) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kClearCellIdentifier);
    if (!cell) {
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kClearCellIdentifier);
      cell->textLabel()->setFont(ui::Font::systemFont(kChatConfigFontSize));
      auto trash = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kChatConfigTrashSide, kChatConfigTrashSide));
      trash->setImage(ui::Image::named(kTrashImage));
      cell->setAccessoryView(trash);
    }
    cell->textLabel()->setText(title);
    return cell;
  }
  auto cell = tableView.dequeueReusableCellWithIdentifier(kSwitchCellIdentifier);
  std::shared_ptr<ui::Switch> toggle;
  if (cell) {
    toggle = std::dynamic_pointer_cast<ui::Switch>(cell->accessoryView());
  } else {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kSwitchCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->textLabel()->setFont(ui::Font::systemFont(kChatConfigFontSize));
  }
  if (!toggle) {
    toggle = std::make_shared<ui::Switch>(ui::Rect(0, 0, 90, 30));
    // Held weakly, since the closure lives in a switch inside the controller's own table and a
    // strong capture would form a loop.
    std::weak_ptr<SingleChatConfigViewController> weak =
        std::static_pointer_cast<SingleChatConfigViewController>(shared_from_this());
    toggle->addTarget(ui::ControlEvents::ValueChanged, [weak](ui::Control& control) {
      auto screen = weak.lock();
      auto* flipped = dynamic_cast<ui::Switch*>(&control);
      if (screen && flipped) screen->toggleSwitchButton(*flipped);
    });
    cell->setAccessoryView(toggle);
  }
  cell->textLabel()->setText(title);
  // Set on every configuration, as a reused cell may move between the two switch rows and the tag
  // picks the handler.
  toggle->setTag(row);
  toggle->setAccessibilityIdentifier(chatConfigSwitchIdentifier(row));
  toggle->setOn(switchStartsOn(row));
  return cell;
}

double SingleChatConfigViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

double SingleChatConfigViewController::heightForHeaderInSection(ui::TableView&, long) { return kHeaderHeight; }

double SingleChatConfigViewController::heightForFooterInSection(ui::TableView& tableView, long) {
  return tableView.sectionFooterHeight();
}

void SingleChatConfigViewController::toggleSwitchButton(ui::Switch& sender) {
  if (sender.tag() == kPinRow) {
    changeConversationOrder(sender);
  } else if (sender.tag() == kNotifyRow) {
    changeConversationMuteStatus(sender);
  }
}

void SingleChatConfigViewController::changeConversationOrder(ui::Switch& sender) {
  // With no store row nothing is written, and the switch stays where the user left it.
  if (!conv_) return;
  auto& store = MessageDataHelper::instance();
  if (sender.isOn()) {
    // One pinned chat per user: the one pinned before gives way.
    if (auto pinned = store.findTopConversation()) pinned->set(Conversation::isOnTop, int64_t{0});
    // Set after clearing the old pin, so when the store's pinned chat is this one it still ends at
    // 1.
    conv_->set(Conversation::isOnTop, int64_t{1});
  } else {
    conv_->set(Conversation::isOnTop, int64_t{0});
  }
  // One save covers both rows; the list is told to refresh only when it succeeded.
  store.saveChanges([](bool succeeded, const auto&) {
    if (succeeded) platform::NotificationCenter::defaultCenter().post(kConversationRefreshNotification);
  });
}

void SingleChatConfigViewController::changeConversationMuteStatus(ui::Switch& sender) {
  if (!conversation_) return;
  // Whatever the service answers, the switch and the stored flag keep the user's choice.
  if (sender.isOn()) {
    conversation_->unmute(nullptr);
  } else {
    conversation_->mute(nullptr);
  }
  // The service call above goes out even without a store row; only the stored flag needs one.
  if (!conv_) return;
  // Switch on means notifications shown, so the stored flag is its inverse.
  conv_->set(Conversation::isMute, !sender.isOn());
  MessageDataHelper::instance().saveChanges(nullptr);
}

void SingleChatConfigViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row != kClearRow) return;
  // Empty when no conversation was set, and passed on as is; the callback posts the id taken here.
  const std::string cleared = conversationId();
  MessageDataHelper::instance().deleteAllMessageFromConversation(
      conversationId(), [cleared](bool succeeded, const auto&) {
        if (!succeeded) return;
        platform::NotificationCenter::defaultCenter().post(kChatHistoryClearedNotification, cleared);
        CustomToastView::toast(kClearedText);
      });
  // The list's row shows none of it either, as it shows a new message: also when the last messages went one by
  // one from the bubble menu and nothing was left to clear.
  MessageDataHelper::instance().clearConversationLastMessage(cleared);
}
