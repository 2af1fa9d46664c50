// One row of a chat screen's message list: an optional timestamp badge across the top, the sender's round
// avatar with the name under it, and the message bubble beside it, on the right for the user's own messages
// and on the left for everyone else's. It turns touches into events for its delegate: a long press opens the
// shared edit menu (forward, copy and the platform's delete, by kind), a tap on a photo, video, location or
// voice bubble, a double tap on a text bubble and a tap on the avatar report the message with the row's index
// path. Rows are reused for any kind and side: every configuration sets all the row shows. Main thread.
#pragma once

#include <memory>
#include <string>

#include "chatkit/XHBaseTableViewCell.h"
#include "chatkit/XHMessageModel.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/MenuController.h"

namespace ui {
class BadgeView;
class Button;
class GestureRecognizer;
class Label;
}  // namespace ui

class XHMessageBubbleView;
class XHMessageTableViewCell;

// The edit menu's choices, as reported to the delegate.
enum XHMenuActionKind : long {
  XHMenuActionKindCopy = 0,
  XHMenuActionKindTranspond = 1,
  XHMenuActionKindDelete = 2,
};

// What a row reports; a delegate that leaves a method out hears nothing of it.
class XHMessageTableViewCellDelegate {
 public:
  virtual ~XHMessageTableViewCellDelegate() = default;
  // A tap on a photo, video, location or voice bubble.
  virtual void multiMediaMessageDidSelectedOnMessage(const std::shared_ptr<XHMessageModel>& /*message*/,
                                                     const ui::IndexPath& /*indexPath*/,
                                                     XHMessageTableViewCell& /*cell*/) {}
  // A double tap on a text bubble.
  virtual void didDoubleSelectedOnTextMessage(const std::shared_ptr<XHMessageModel>& /*message*/,
                                              const ui::IndexPath& /*indexPath*/) {}
  virtual void didSelectedAvatarOnMessage(const std::shared_ptr<XHMessageModel>& /*message*/,
                                          const ui::IndexPath& /*indexPath*/) {}
  // A choice in the edit menu: the row's kind, the action and the row's index path.
  virtual void didSelectMenuItemWithBubbleMessageMediaType(XHMessageMediaKind /*mediaType*/,
                                                           XHMenuActionKind /*actionType*/,
                                                           const ui::IndexPath& /*indexPath*/) {}
  // The same choice with the message the menu was opened on, and that message's kind and row as they were
  // then: the list may have reloaded while the menu showed, and the row moved or been reused for another
  // message. Reported as the choice above unless overridden.
  virtual void didSelectMenuItemOnMessage(const std::shared_ptr<XHMessageModel>& /*message*/,
                                          XHMessageMediaKind mediaType, XHMenuActionKind actionType,
                                          const ui::IndexPath& indexPath) {
    didSelectMenuItemWithBubbleMessageMediaType(mediaType, actionType, indexPath);
  }
};

class XHMessageTableViewCell : public XHBaseTableViewCell, public ui::EditMenuResponder {
 public:
  // Every message row has this identifier.
  static constexpr const char* kReuseIdentifier = "XHMessageTableViewCell";
  static constexpr double kAvatarSide = 50;
  static constexpr double kAvatarMargin = 8;
  static constexpr double kBubbleLeft = 66;  // a received bubble's x: the avatar, its margins and a gap
  static constexpr double kLongPressDuration = 0.4;
  // The edit menu's actions.
  static constexpr const char* kCopyAction = "copyed:";
  static constexpr const char* kTranspondAction = "transpond:";
  static constexpr const char* kDeleteAction = "delete:";

  // (66 with the badge, 41 without) + the larger of 50 and the bubble's height.
  static double calculateCellHeightWithMessage(const XHMessageModel& message, bool displaysTimestamp);

  // A row built for its first message (the flag is not used: every configuration sets the badge).
  static std::shared_ptr<XHMessageTableViewCell> initWithMessage(std::shared_ptr<XHMessageModel> message,
                                                                 bool displaysTimestamp, std::string reuseIdentifier);
  // Use initWithMessage; the constructor alone makes a row without its parts and recognisers.
  XHMessageTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
  ~XHMessageTableViewCell() override;

  std::shared_ptr<XHMessageTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<XHMessageTableViewCellDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<XHMessageBubbleView> messageBubbleView() const { return messageBubbleView_.lock(); }
  std::shared_ptr<ui::Button> avatarButton() const { return avatarButton_.lock(); }
  std::shared_ptr<ui::Label> userNameLabel() const { return userNameLabel_.lock(); }
  std::shared_ptr<ui::BadgeView> timestampLabel() const { return timestampLabel_.lock(); }
  const ui::IndexPath& indexPath() const { return indexPath_; }
  void setIndexPath(const ui::IndexPath& indexPath) { indexPath_ = indexPath; }
  bool displayTimestamp() const { return displayTimestamp_; }
  // The message the last long press opened the edit menu on; kept until the next one, also when the row is
  // reused meanwhile.
  const std::shared_ptr<XHMessageModel>& menuMessage() const { return menuMessage_; }

  // The cell's own settings and its long-press and tap recognisers.
  void setup();

  // The badge, the avatar, the name and the bubble, in that order.
  void configureCellWithMessage(std::shared_ptr<XHMessageModel> message, bool displaysTimestamp);
  // "Today", "Yesterday" or the medium date, then the short time; the text is left as it was without a badge.
  void configureTimestamp(bool displayTimestamp, const XHMessageModel& message);
  void configAvatarWithMessage(const XHMessageModel& message);
  void configAvatarWithPhoto(ui::ImagePtr photo);
  void configAvatarWithPhotoURLString(const std::string& photoURLString);
  void configUserNameWithMessage(const XHMessageModel& message);
  // Replaces the bubble's recognisers with the one of the message's kind, then configures the bubble.
  void configureMessageBubbleViewWithMessage(std::shared_ptr<XHMessageModel> message);

  // The bubble message's side and kind.
  XHBubbleSide bubbleMessageType() const;
  XHMessageMediaKind messageMediaType() const;

  bool canBecomeFirstResponder() const { return true; }
  // The platform's answer: the row takes the focus from the input that has the keyboard, which goes down (false
  // when that input keeps it, or the row is in no window).
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  bool canPerformAction(const std::string& action) override;
  void performAction(const std::string& action) override;
  void copyed();
  void transpond();
  void deleteMessage();

  void longPressGestureRecognizerHandle(ui::GestureRecognizer& recognizer);
  void sigleTapGestureRecognizerHandle(ui::GestureRecognizer& recognizer);
  void doubleTapGestureRecognizerHandle(ui::GestureRecognizer& recognizer);
  void tapGestureRecognizerHandle(ui::GestureRecognizer& recognizer);
  void avatarButtonClicked();
  // Hide the edit menu if it shows.
  void setupNormalMenuController();
  void updateMenuControllerVisiable();
  void handleMenuWillShowNotification(const platform::Notification& notification);
  void handleMenuWillHideNotification(const platform::Notification& notification);

  // Whether the row listens for the menu's will-show or will-hide notification now.
  bool isObservingMenuWillShow() const { return menuWillShowObserver_.isActive(); }
  bool isObservingMenuWillHide() const { return menuWillHideObserver_.isActive(); }

  void layoutSubviews() override;
  void prepareForReuse() override;

 private:
  void build(const std::shared_ptr<XHMessageModel>& message);
  std::shared_ptr<XHMessageTableViewCell> self();

  std::weak_ptr<XHMessageTableViewCellDelegate> delegate_;
  std::weak_ptr<XHMessageBubbleView> messageBubbleView_;
  std::weak_ptr<ui::Button> avatarButton_;
  std::weak_ptr<ui::Label> userNameLabel_;
  std::weak_ptr<ui::BadgeView> timestampLabel_;
  ui::IndexPath indexPath_;
  bool displayTimestamp_ = false;
  std::shared_ptr<XHMessageModel> menuMessage_;
  ui::IndexPath menuIndexPath_;
  // Reports an edit-menu choice about the message the menu was opened on.
  void reportMenuAction(XHMenuActionKind action);
  platform::ObserverToken menuWillShowObserver_;
  platform::ObserverToken menuWillHideObserver_;
};
