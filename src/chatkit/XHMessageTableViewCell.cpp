/*
 * Builds one message row and fills it for each message shown in it. initWithMessage makes the row
 * under a shared pointer, then setup adds its recognisers and build adds the badge, avatar button,
 * name label and bubble to the content view; the fields only hold weak pointers to those parts.
 * configureCellWithMessage fills every part for the current message, and layoutSubviews places
 * them from the bubble message's side and the saved badge flag. A long press opens the shared edit
 * menu and remembers the message and index path it was opened on. The menu's choices come back
 * through performAction, and reportMenuAction passes them to the delegate.
 */
#include "chatkit/XHMessageTableViewCell.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "chatkit/XHBubblePhotoImageView.h"
#include "chatkit/XHMessageAvatarFactory.h"
#include "chatkit/XHMessageBubbleView.h"
#include "chatkit/XHRemoteImage.h"
#include "platform/bundle/Bundle.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/GregorianCalendar.h"
#include "platform/runtime/Process.h"
#include "platform/ui/BadgeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// Looks the key up in the main bundle's ChatPanelKitString table.
std::string kitString(const char* key) {
  return platform::Bundle::main().localizedString(key, "", "ChatPanelKitString");
}

// The bundled "avatar" image, shaped by the avatar factory for the given shape.
ui::ImagePtr avatarPlaceholder(long shape) {
  return XHMessageAvatarFactory::avatarImageNamed(ui::Image::named("avatar"), shape);
}

// With the badge shown, the avatar and the bubble both sit 20 points lower, below the badge, which
// is 20 high at y 5.
double avatarTop(bool displayTimestamp) { return displayTimestamp ? 35 : 15; }
double bubbleTop(bool displayTimestamp) { return displayTimestamp ? 28 : 8; }

}  // namespace

// Example: a bubble 30 high with the badge gives 66 + max(50, 30) = 116; a bubble 80 high without
// it gives 41 + 80 = 121.
double XHMessageTableViewCell::calculateCellHeightWithMessage(const XHMessageModel& message, bool displaysTimestamp) {
  return (displaysTimestamp ? 66 : 41) +
         std::max(kAvatarSide, XHMessageBubbleView::calculateCellHeightWithMessage(message));
}

XHMessageTableViewCell::XHMessageTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : XHBaseTableViewCell(style, std::move(reuseIdentifier)) {}

XHMessageTableViewCell::~XHMessageTableViewCell() = default;

// shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the row. This is why
// initWithMessage creates the row with make_shared before it calls setup and build.
std::shared_ptr<XHMessageTableViewCell> XHMessageTableViewCell::self() {
  return std::static_pointer_cast<XHMessageTableViewCell>(shared_from_this());
}

// build runs while displayTimestamp_ is still false, so the parts start at the no-badge positions.
// configureCellWithMessage and the next layout move them afterwards.
std::shared_ptr<XHMessageTableViewCell> XHMessageTableViewCell::initWithMessage(std::shared_ptr<XHMessageModel> message,
                                                                                bool /*displaysTimestamp*/,
                                                                                std::string reuseIdentifier) {
  auto cell = std::make_shared<XHMessageTableViewCell>(ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
  cell->setup();
  cell->build(message);
  return cell;
}

void XHMessageTableViewCell::setup() {
  setBackgroundColor(ui::Color::clearColor());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  setAccessoryType(ui::TableViewCellAccessoryType::None);
  setAccessoryView(nullptr);
  auto longPress = std::make_shared<ui::LongPressGestureRecognizer>();
  longPress->setMinimumPressDuration(kLongPressDuration);
  longPress->addTarget(self(), &XHMessageTableViewCell::longPressGestureRecognizerHandle);
  addGestureRecognizer(longPress);
  // A plain tap anywhere on the row only hides the edit menu, through tapGestureRecognizerHandle.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(self(), &XHMessageTableViewCell::tapGestureRecognizerHandle);
  addGestureRecognizer(tap);
}

void XHMessageTableViewCell::build(const std::shared_ptr<XHMessageModel>& message) {
  const auto& content = contentView();
  const double screenWidth = ui::Screen::mainBounds().width();
  // A null message counts as the user's own, so its parts go on the right.
  const bool receiving = message && message->bubbleMessageType() == XHBubbleSide::Receiving;

  // The badge spans the screen's width and is centred. Its flexible side margins keep it centred,
  // and it is brought to the front so the bubble never covers it.
  auto badge = std::make_shared<ui::BadgeView>(ui::Rect{0, 5, screenWidth, 20});
  badge->setAutoresizingMask(ui::AutoresizingMask::FlexibleLeftMargin | ui::AutoresizingMask::FlexibleRightMargin);
  badge->setBadgeColor(ui::Color{0, 0, 0, 0.38});
  badge->setTextColor(ui::Color::whiteColor());
  badge->setFont(ui::Font::systemFont(13));
  badge->setCenter({screenWidth / 2, badge->center().y});
  content->addSubview(badge);
  content->bringSubviewToFront(*badge);
  timestampLabel_ = badge;

  const double width = content->bounds().width();
  // A received message's avatar goes at x 8. A sent one goes at width − 58, for example 262 on a
  // row 320 wide.
  auto avatar = std::make_shared<ui::Button>(ui::Rect{receiving ? kAvatarMargin : width - kAvatarMargin - kAvatarSide,
                                                      avatarTop(displayTimestamp_), kAvatarSide, kAvatarSide});
  avatar->setCornerRadius(kAvatarSide / 2);
  avatar->setClipsToBounds(true);
  // This square placeholder only lasts until configAvatarWithMessage sets the avatar for the
  // message.
  avatar->setImage(avatarPlaceholder(XHMessageAvatarTypeSquare), ui::ControlState::Normal);
  avatar->addTarget(self(), &XHMessageTableViewCell::avatarButtonClicked, ui::ControlEvents::TouchUpInside);
  content->addSubview(avatar);
  avatarButton_ = avatar;

  auto name = std::make_shared<ui::Label>(ui::Rect{0, 0, kAvatarSide + 20, 20});
  name->setTextAlignment(ui::TextAlignment::Center);
  name->setBackgroundColor(ui::Color::clearColor());
  name->setFont(ui::Font::systemFont(12));
  name->setTextColor(ui::Color::blackColor());
  content->addSubview(name);
  userNameLabel_ = name;

  // This frame is provisional: layoutSubviews resets the bubble to a top of 28 or 8 and its side's
  // x. The bubble is sent to the back so the avatar and the badge draw over it.
  const double top = displayTimestamp_ ? 33 : 13;
  auto bubble = XHMessageBubbleView::initWithFrame(
      {receiving ? kBubbleLeft : 0, top, content->bounds().width() - kBubbleLeft, content->bounds().height() - top},
      message);
  bubble->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight |
                              ui::AutoresizingMask::FlexibleBottomMargin);
  content->addSubview(bubble);
  content->sendSubviewToBack(*bubble);
  messageBubbleView_ = bubble;
}

void XHMessageTableViewCell::configureCellWithMessage(std::shared_ptr<XHMessageModel> message, bool displaysTimestamp) {
  // A null message leaves the row showing whatever it showed before.
  if (!message) return;
  // The badge goes first because it saves displayTimestamp_, which the layout requested below
  // reads to place the avatar and the bubble.
  configureTimestamp(displaysTimestamp, *message);
  configAvatarWithMessage(*message);
  configUserNameWithMessage(*message);
  configureMessageBubbleViewWithMessage(std::move(message));
  setNeedsLayout();
}

void XHMessageTableViewCell::configureTimestamp(bool displayTimestamp, const XHMessageModel& message) {
  // The flag is saved even when the row has no badge, because layout still reads it.
  displayTimestamp_ = displayTimestamp;
  auto badge = timestampLabel();
  if (!badge) return;
  badge->setHidden(!displayTimestamp);
  if (!displayTimestamp) return;
  const auto timestamp = message.timestamp();
  // A message without a time gets an empty badge, which still shows.
  if (!timestamp) {
    badge->setText({});
    return;
  }
  const platform::intl::GregorianCalendar calendar;
  const platform::WallTime now = platform::Process::current().clock().wallNow();
  const platform::WallTime day = calendar.startOfDay(*timestamp);
  std::string dayText;
  // The days are compared by their start. For example, a message sent at 23:50, read at 00:10 the
  // next day, gets "Yesterday" and its short time; a message dated in the future falls through to
  // the medium date.
  if (day == calendar.startOfDay(now)) {
    dayText = kitString("Today");
  } else if (day == calendar.startOfDayByAddingDays(-1, now)) {
    dayText = kitString("Yesterday");
  } else {
    dayText = platform::intl::DateFormatter::localizedStringFromDate(
        *timestamp, platform::intl::DateFormatterStyle::Medium, platform::intl::DateFormatterStyle::None);
  }
  const std::string timeText = platform::intl::DateFormatter::localizedStringFromDate(
      *timestamp, platform::intl::DateFormatterStyle::None, platform::intl::DateFormatterStyle::Short);
  badge->setText(dayText + " " + timeText);
}

void XHMessageTableViewCell::configAvatarWithMessage(const XHMessageModel& message) {
  // A picture the model already holds shows at once, and an avatar URL, if present, is also loaded
  // onto the button. A message with neither gets the round placeholder.
  if (message.avatar()) {
    configAvatarWithPhoto(message.avatar());
    if (!message.avatarUrl().empty()) configAvatarWithPhotoURLString(message.avatarUrl());
  } else if (!message.avatarUrl().empty()) {
    configAvatarWithPhotoURLString(message.avatarUrl());
  } else {
    configAvatarWithPhoto(avatarPlaceholder(XHMessageAvatarTypeRound));
  }
}

void XHMessageTableViewCell::configAvatarWithPhoto(ui::ImagePtr photo) {
  if (auto avatar = avatarButton()) avatar->setImage(std::move(photo), ui::ControlState::Normal);
}

void XHMessageTableViewCell::configAvatarWithPhotoURLString(const std::string& photoURLString) {
  auto avatar = avatarButton();
  if (!avatar) return;
  xh_remote_image::setMessageAvatarType(*avatar, XHMessageAvatarTypeRound);
  xh_remote_image::setImageWithURL(*avatar, photoURLString, ui::Image::named("avatar"));
}

void XHMessageTableViewCell::configUserNameWithMessage(const XHMessageModel& message) {
  // A model without a sender leaves the label empty.
  if (auto name = userNameLabel()) name->setText(message.sender());
}

void XHMessageTableViewCell::configureMessageBubbleViewWithMessage(std::shared_ptr<XHMessageModel> message) {
  auto bubble = messageBubbleView();
  if (!bubble || !message) return;
  auto bubbleImage = bubble->bubbleImageView();
  auto photo = bubble->bubblePhotoImageView();
  // Rows are reused across kinds, so both views lose every recogniser first. Without this, a
  // reused row would keep the previous kind's tap. The loop walks a copy of the list, not the list
  // it removes from.
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{bubbleImage, photo}) {
    if (!view) continue;
    const auto recognizers = view->gestureRecognizers();
    for (const auto& recognizer : recognizers) view->removeGestureRecognizer(*recognizer);
  }

  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  std::shared_ptr<ui::View> target;
  // Photo, video and location bubbles take a single tap on the photo view. A text bubble takes a
  // double tap on the bubble picture. Voice and emotion bubbles take a single tap on the bubble
  // picture. Any other value gets no recogniser.
  switch (message->messageMediaType()) {
    case XHMessageMediaKind::Photo:
    case XHMessageMediaKind::Video:
    case XHMessageMediaKind::LocalPosition:
      tap->addTarget(self(), &XHMessageTableViewCell::sigleTapGestureRecognizerHandle);
      target = photo;
      break;
    case XHMessageMediaKind::Text:
      tap->setNumberOfTapsRequired(2);
      tap->addTarget(self(), &XHMessageTableViewCell::doubleTapGestureRecognizerHandle);
      target = bubbleImage;
      break;
    case XHMessageMediaKind::Voice:
    case XHMessageMediaKind::Emotion:
      // An emotion's bubble picture is hidden, so an emotion reacts to no tap.
      tap->addTarget(self(), &XHMessageTableViewCell::sigleTapGestureRecognizerHandle);
      target = bubbleImage;
      break;
    default:
      break;
  }
  if (target) target->addGestureRecognizer(tap);

  if (message->messageMediaType() == XHMessageMediaKind::Voice) {
    // For example, a duration of "12" shows as 12''.
    if (auto duration = bubble->voiceDurationLabel()) duration->setText(message->voiceDuration() + "''");
  }
  bubble->configureCellWithMessage(std::move(message));
}

XHBubbleSide XHMessageTableViewCell::bubbleMessageType() const {
  auto bubble = messageBubbleView();
  // Without a bubble or a bubble message, these report a sent text message.
  return bubble && bubble->message() ? bubble->message()->bubbleMessageType() : XHBubbleSide::Sending;
}

XHMessageMediaKind XHMessageTableViewCell::messageMediaType() const {
  auto bubble = messageBubbleView();
  return bubble && bubble->message() ? bubble->message()->messageMediaType() : XHMessageMediaKind::Text;
}

// The row takes the keyboard's focus without showing keys. The long press needs that focus before
// it opens the menu.
bool XHMessageTableViewCell::becomeFirstResponder() { return ui::Keyboard::shared().takeFocusWithoutKeys(*this); }

bool XHMessageTableViewCell::resignFirstResponder() {
  ui::Keyboard::shared().releaseFocus(*this);
  return true;
}

bool XHMessageTableViewCell::isFirstResponder() const { return ui::Keyboard::shared().firstResponder().get() == this; }

bool XHMessageTableViewCell::canPerformAction(const std::string& action) {
  // Only the three menu actions are offered; the platform hides every other action.
  return action == kDeleteAction || action == kCopyAction || action == kTranspondAction;
}

void XHMessageTableViewCell::performAction(const std::string& action) {
  if (action == kCopyAction) copyed();
  if (action == kTranspondAction) transpond();
  if (action == kDeleteAction) deleteMessage();
}

void XHMessageTableViewCell::copyed() {
  // The message the menu was opened on comes first, because the row may show another message by
  // now. The bubble's current message is only used when no menu was opened.
  auto message = menuMessage_;
  auto bubble = messageBubbleView();
  if (!message && bubble) message = bubble->message();
  if (!message) return;
  // A text message is copied here directly. An emotion is passed to the delegate as a copy choice,
  // and other kinds are ignored. Only the text branch gives up the focus.
  switch (message->messageMediaType()) {
    case XHMessageMediaKind::Text: {
      // The text as the bubble shows it while the row still shows that message, else the message's own.
      auto text = bubble && bubble->message() == message ? bubble->displayTextView() : nullptr;
      ui::Pasteboard::general().setString(text ? text->text() : message->text());
      resignFirstResponder();
      break;
    }
    case XHMessageMediaKind::Emotion:
      reportMenuAction(XHMenuActionKindCopy);
      break;
    default:
      break;
  }
}

void XHMessageTableViewCell::transpond() { reportMenuAction(XHMenuActionKindTranspond); }

void XHMessageTableViewCell::deleteMessage() { reportMenuAction(XHMenuActionKindDelete); }

void XHMessageTableViewCell::reportMenuAction(XHMenuActionKind action) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // A saved menu message is reported with its own kind and the index path saved with it. Otherwise
  // the row's current message, kind and index path are reported.
  if (menuMessage_) {
    delegate->didSelectMenuItemOnMessage(menuMessage_, menuMessage_->messageMediaType(), action, menuIndexPath_);
    return;
  }
  auto bubble = messageBubbleView();
  delegate->didSelectMenuItemOnMessage(bubble ? bubble->message() : nullptr, messageMediaType(), action, indexPath_);
}

void XHMessageTableViewCell::longPressGestureRecognizerHandle(ui::GestureRecognizer& recognizer) {
  // It reacts once, when the press is recognised, and only if the row took the focus.
  if (recognizer.state() != ui::GestureState::Began || !becomeFirstResponder()) return;
  const ui::MenuItem copy{kitString("copy"), kCopyAction};
  const ui::MenuItem transpondItem{kitString("transpond"), kTranspondAction};
  ui::MenuController& menu = ui::MenuController::shared();
  // Video and location leave the shared menu's items as the last row set them.
  switch (messageMediaType()) {
    case XHMessageMediaKind::Text:
    case XHMessageMediaKind::Emotion:
      menu.setMenuItems({transpondItem, copy});
      break;
    case XHMessageMediaKind::Photo:
    case XHMessageMediaKind::Voice:
      menu.setMenuItems({transpondItem});
      break;
    default:  // video and location keep whatever the menu held
      break;
  }
  auto bubble = messageBubbleView();
  if (!bubble) return;
  // These are saved before the menu shows, so a later choice still refers to this message and row
  // if the list reloads.
  menuMessage_ = bubble->message();
  menuIndexPath_ = indexPath_;
  // The menu points at the bubble's frame in the row's coordinates, 4 points in from the top and
  // the bottom.
  const ui::Rect target = bubble->convertRect(bubble->bubbleFrame(), this).insetBy(ui::EdgeInsets{4, 0, 4, 0});
  menu.setTargetRect(target, *this);
  std::weak_ptr<XHMessageTableViewCell> weak = self();
  // The closure holds the row weakly, so a pending notification does not keep a discarded row
  // alive.
  menuWillShowObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      ui::kMenuControllerWillShowMenuNotification, [weak](const platform::Notification& notification) {
        if (auto cell = weak.lock()) cell->handleMenuWillShowNotification(notification);
      });
  menu.setMenuVisible(true, true);
}

void XHMessageTableViewCell::sigleTapGestureRecognizerHandle(ui::GestureRecognizer& recognizer) {
  if (recognizer.state() != ui::GestureState::Ended) return;
  // The menu is hidden before the delegate hears of the tap.
  setupNormalMenuController();
  auto bubble = messageBubbleView();
  if (auto delegate = delegate_.lock(); delegate && bubble) {
    delegate->multiMediaMessageDidSelectedOnMessage(bubble->message(), indexPath_, *this);
  }
}

void XHMessageTableViewCell::doubleTapGestureRecognizerHandle(ui::GestureRecognizer& recognizer) {
  if (recognizer.state() != ui::GestureState::Ended) return;
  auto bubble = messageBubbleView();
  if (auto delegate = delegate_.lock(); delegate && bubble) {
    delegate->didDoubleSelectedOnTextMessage(bubble->message(), indexPath_);
  }
}

void XHMessageTableViewCell::tapGestureRecognizerHandle(ui::GestureRecognizer& /*recognizer*/) {
  updateMenuControllerVisiable();
}

void XHMessageTableViewCell::avatarButtonClicked() {
  auto bubble = messageBubbleView();
  if (auto delegate = delegate_.lock(); delegate && bubble) {
    delegate->didSelectedAvatarOnMessage(bubble->message(), indexPath_);
  }
}

void XHMessageTableViewCell::setupNormalMenuController() {
  ui::MenuController& menu = ui::MenuController::shared();
  if (menu.isMenuVisible()) menu.setMenuVisible(false, true);
}

void XHMessageTableViewCell::updateMenuControllerVisiable() { setupNormalMenuController(); }

void XHMessageTableViewCell::handleMenuWillShowNotification(const platform::Notification& /*notification*/) {
  // The row stops listening for will-show once the menu shows, and starts listening for will-hide;
  // that listener is removed when will-hide arrives.
  menuWillShowObserver_.reset();
  std::weak_ptr<XHMessageTableViewCell> weak = self();
  menuWillHideObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      ui::kMenuControllerWillHideMenuNotification, [weak](const platform::Notification& notification) {
        if (auto cell = weak.lock()) cell->handleMenuWillHideNotification(notification);
      });
}

void XHMessageTableViewCell::handleMenuWillHideNotification(const platform::Notification& /*notification*/) {
  menuWillHideObserver_.reset();
}

void XHMessageTableViewCell::layoutSubviews() {
  XHBaseTableViewCell::layoutSubviews();
  const bool receiving = bubbleMessageType() == XHBubbleSide::Receiving;
  auto avatar = avatarButton();
  if (avatar) {
    ui::Rect frame = avatar->frame();
    // The avatar is placed again on every layout, because a reused row may have changed side or
    // badge since build.
    frame.origin = {receiving ? kAvatarMargin : bounds().width() - kAvatarMargin - kAvatarSide,
                    avatarTop(displayTimestamp_)};
    avatar->setFrame(frame);
  }
  if (auto name = userNameLabel(); name && avatar) {
    // Centred under the avatar and a little wider, but never past the row's edges: cut there, a long name would
    // lose its "…" off the screen.
    const double middle = avatar->center().x;
    // Example: on a row 320 wide, a received avatar is centred at 33, so room = 2 × min(33, 287) =
    // 66. The width is min(70, 66) = 66, and x = 0. A sent avatar is centred at 287, which gives
    // the same 66, from x 254 to 320.
    const double room = 2 * std::max(0.0, std::min(middle, contentView()->bounds().width() - middle));
    const double width = std::min(kAvatarSide + 20, room);
    const double height = name->frame().height();
    name->setFrame({middle - width / 2, avatar->frame().maxY(), width, height});
  }
  if (auto bubble = messageBubbleView()) {
    // The platform would resize the bubble with the row (it grows with the row's width and height); this
    // toolkit leaves that to the layout.
    const ui::Rect content = contentView()->bounds();
    const double top = bubbleTop(displayTimestamp_);
    // A received bubble starts at x 66 and a sent one at x 0, both 66 narrower than the content.
    // Example: a row 116 high with the badge gives a top of 28 and a height of 88. Both sizes are
    // clamped at zero.
    bubble->setFrame({receiving ? kBubbleLeft : 0, top, std::max(0.0, content.width() - kBubbleLeft),
                      std::max(0.0, content.height() - top)});
  }
}

void XHMessageTableViewCell::prepareForReuse() {
  XHBaseTableViewCell::prepareForReuse();
  // The old images and text are cleared so a reused row shows nothing of its previous message
  // before it is configured again.
  if (auto bubble = messageBubbleView()) {
    if (auto voice = bubble->animationVoiceImageView()) voice->setImage(nullptr);
    if (auto text = bubble->displayTextView()) text->setAttributedText(std::nullopt);
    if (auto photo = bubble->bubblePhotoImageView()) photo->setMessagePhoto(nullptr);
    if (auto emotion = bubble->emotionImageView()) emotion->setImage(nullptr);
  }
  if (auto badge = timestampLabel()) badge->setText({});
}
