/*
 * Runs the user card for one user record: a header, rows of details, bottom buttons and, for
 * friends, a "more" sheet. The header shows the avatar, the remark or else the nickname, gender,
 * distance and last-seen time. The rows show the nickname (only when a remark replaces it in the
 * header), the area and the signature. Which bottom buttons show depends on the viewer. The own
 * card has none. A friend gets only "发消息", across the full width. Anyone else gets "发消息" and "加好友"
 * side by side. "发消息" fetches the conversation from the messaging service and opens the chat. The
 * "more" sheet opens the remark editor or deletes the friend, and a deletion also clears the local
 * chat store and the friends cache. The remark editor writes into the card's shared record, and
 * the next `viewWillAppear` passes the change on.
 */
#include "friends/FriendInfoViewController.h"

#include <chrono>
#include <string>
#include <utility>

#include "Utils/DateFormatterUtils.h"
#include "accounts/AccountForms.h"
#include "accounts/InputFieldScreen.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "friends/FriendInfoCell.h"
#include "friends/FriendsManager.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImError.h"
#include "platform/imaging/WebImage.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Console.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"
#include "views/HUDAdd.h"
#include "views/MessagingManager.h"
#include "views/ScreenRegistry.h"

namespace {

constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";

// Why 发消息 opened no chat, in the words the rooms use for the same failures.
const char* openChatFailedText(const std::optional<platform::im::ImError>& error) {
  if (!error || error->domain != platform::im::kImErrorDomain) return "服务端异常，请您稍后再试";
  switch (error->code) {
    case platform::im::im_error::kNotOpened:
    case platform::im::im_error::kNotConnected:
      return "网络连接失败，请检查网络设置";
    case platform::im::im_error::kNotKept:
      // The new conversation was refused by the service's keeper (its disk full): nothing was made.
      return "服务端无法保存会话，暂时不能发消息，请您稍后再试";
    default:
      return "服务端异常，请您稍后再试";
  }
}
constexpr double kButtonHeight = 44;
// The bar and the status bar above the screen's view.
constexpr double kBarsHeight = 64;

enum MoreSheetButton : long { kRemarkButton = 0, kSendToFriendButton = 1, kDeleteButton = 2 };

}  // namespace

// The record starts empty, so the card can lay out before the opener hands over the user's record.
FriendInfoViewController::FriendInfoViewController() : friendInfo_(std::make_shared<DBUserInfoModel>()) {}

// The screen as its own class, for the table, the buttons and the callbacks that hold it.
std::shared_ptr<FriendInfoViewController> FriendInfoViewController::self() {
  return std::static_pointer_cast<FriendInfoViewController>(shared_from_this());
}

void FriendInfoViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The formatter must exist before `initUI`, because `configHeadView` reads the last-seen time
  // through it.
  dateFormatter_ = date_formatter_utils::dateFormatterWithFormat(kDateFormat);
  initUI();
}

void FriendInfoViewController::initUI() {
  setTitle(kTitle);
  initRightButtonWithTitle(kMoreTitle);
  rightButton()->setAccessibilityIdentifier("friendInfo.more");
  // Hidden by default; `layoutButtons` shows it only for a friend.
  rightButton()->setHidden(true);
  auto me = self();
  auto root = view();
  const ui::Rect screen = ui::Screen::mainBounds();
  const double width = screen.size.width;

  infoTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, width, screen.size.height - kBarsHeight));
  infoTableView_->setAccessibilityIdentifier("friendInfo.table");
  infoTableView_->setRowHeight(kRowHeight);
  infoTableView_->setSeparatorInset(ui::EdgeInsets{});
  infoTableView_->setLayoutMargins(ui::EdgeInsets{});
  infoTableView_->registerClass(FriendInfoCell::kIdentifier, [] { return std::make_shared<FriendInfoCell>(); });
  infoTableView_->setDataSource(me);
  infoTableView_->setDelegate(me);
  root->addSubview(infoTableView_);

  infoHeadView_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, kHeaderHeight));
  infoHeadView_->setBackgroundColor(ui::Color::whiteColor());
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(15, 20, 70, 70));
  infoHeadView_->addSubview(headImageView_);
  nickNameLabel_ = std::make_shared<ui::Label>(ui::Rect(100, 24, width - 115, 22));
  nickNameLabel_->setAccessibilityIdentifier("friendInfo.name");
  nickNameLabel_->setFont(ui::Font::boldSystemFont(17));
  nickNameLabel_->setTextColor(color::colorFromHexRGB("333333"));
  infoHeadView_->addSubview(nickNameLabel_);
  sexAndEageView_ = std::make_shared<ui::View>(ui::Rect(100, 54, 36, 20));
  sexAndEageView_->setCornerRadius(10);
  genderImageView_ = std::make_shared<ui::ImageView>(ui::Rect(11, 3, 14, 14));
  sexAndEageView_->addSubview(genderImageView_);
  infoHeadView_->addSubview(sexAndEageView_);
  distanceLabel_ = std::make_shared<ui::Label>(ui::Rect(146, 54, 80, 20));
  distanceLabel_->setAccessibilityIdentifier("friendInfo.distance");
  distanceLabel_->setFont(ui::Font::systemFont(13));
  distanceLabel_->setTextColor(color::colorFromHexRGB("999999"));
  infoHeadView_->addSubview(distanceLabel_);
  updateTimeLabel_ = std::make_shared<ui::Label>(ui::Rect(width - 115, 54, 100, 20));
  updateTimeLabel_->setAccessibilityIdentifier("friendInfo.lastSeen");
  updateTimeLabel_->setFont(ui::Font::systemFont(13));
  updateTimeLabel_->setTextColor(color::colorFromHexRGB("999999"));
  updateTimeLabel_->setTextAlignment(ui::TextAlignment::Right);
  infoHeadView_->addSubview(updateTimeLabel_);
  infoTableView_->setTableHeaderView(infoHeadView_);
  infoTableView_->setTableFooterView(std::make_shared<ui::View>());
  // Runs after every header view exists, since it fills each of them from `friendInfo_`.
  configHeadView();

  // Below the rows, side by side across the bottom of the screen: send a message, and add the user.
  const double buttonY = screen.size.height - kBarsHeight - kButtonHeight;
  sendButton_ = std::make_shared<ui::Button>(ui::Rect(0, buttonY, width / 2, kButtonHeight));
  sendButton_->setAccessibilityIdentifier("friendInfo.send");
  sendButton_->setTitle("发消息", ui::ControlState::Normal);
  sendButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  sendButton_->setBackgroundColor(color::colorFromHexRGB("55b700"));
  sendButton_->addTarget(me, &FriendInfoViewController::onSendButtonClicked, ui::ControlEvents::TouchUpInside);
  root->addSubview(sendButton_);
  // Each icon sits 46 points left of its half's centre, so it stands beside the title; on a
  // 320-wide screen the icons are at x 34 and 194.
  sendMsgImageView_ = std::make_shared<ui::ImageView>(ui::Rect(width / 4 - 46, buttonY + 12, 20, 20));
  sendMsgImageView_->setImage(ui::Image::named("icon_sendmsg"));
  root->addSubview(sendMsgImageView_);
  addFriendButton_ = std::make_shared<ui::Button>(ui::Rect(width / 2, buttonY, width / 2, kButtonHeight));
  addFriendButton_->setAccessibilityIdentifier("friendInfo.add");
  addFriendButton_->setTitle("加好友", ui::ControlState::Normal);
  addFriendButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  addFriendButton_->setBackgroundColor(color::colorFromHexRGB("ff9900"));
  addFriendButton_->addTarget(me, &FriendInfoViewController::onAddFriendButtonClicked,
                              ui::ControlEvents::TouchUpInside);
  root->addSubview(addFriendButton_);
  addImageView_ = std::make_shared<ui::ImageView>(ui::Rect(width * 3 / 4 - 46, buttonY + 12, 20, 20));
  addImageView_->setImage(ui::Image::named("icon_add"));
  root->addSubview(addImageView_);
  // Runs after the buttons exist, because it moves and hides them.
  layoutButtons();
}

void FriendInfoViewController::layoutButtons() {
  const ui::Rect screen = ui::Screen::mainBounds();
  const double width = screen.size.width;
  if (account_forms::isSmallScreen()) {
    for (ui::View* moved : {static_cast<ui::View*>(sendButton_.get()), static_cast<ui::View*>(sendMsgImageView_.get()),
                            static_cast<ui::View*>(addFriendButton_.get()),
                            static_cast<ui::View*>(addImageView_.get())}) {
      ui::Rect frame = moved->frame();
      // On small screens all four bottom views move up 88 points.
      frame.origin.y -= 88;
      moved->setFrame(frame);
    }
  }
  // The own card hides every button; a stranger keeps both buttons as built; a friend keeps only
  // the send button, widened to the full width.
  if (isOwnCard()) {
    sendButton_->setHidden(true);
    sendMsgImageView_->setHidden(true);
    addFriendButton_->setHidden(true);
    addImageView_->setHidden(true);
    infoTableView_->setFrame(ui::Rect(0, 0, width, screen.size.height - kBarsHeight));
  } else if (isFriend_) {
    addFriendButton_->setHidden(true);
    addImageView_->setHidden(true);
    sendButton_->setFrame(ui::Rect(0, screen.size.height - kBarsHeight - kButtonHeight, width, kButtonHeight));
    sendMsgImageView_->setFrame(ui::Rect(110, screen.size.height - kBarsHeight - 32, 20, 20));
    rightButton()->setHidden(false);
  }
}

bool FriendInfoViewController::isOwnCard() const {
  auto profile = AppDataService::instance().userInfo();
  // True only when both ids are present and equal; a missing id on either side never counts as the
  // own card.
  return profile && profile->userId && friendInfo_->userId && *profile->userId == *friendInfo_->userId;
}

void FriendInfoViewController::configHeadView() {
  platform::imaging::setImageWithURL(*headImageView_, friendInfo_->logo.value_or(""),
                                     ui::Image::named("img_head_mr2"));
  // A missing gender counts as "0", the pink girl badge; any other value gives the blue boy badge.
  const std::string gender = friendInfo_->gender.value_or("0");
  if (gender == "0") {
    sexAndEageView_->setBackgroundColor(ui::Color::rgb255(255, 153, 199));
    genderImageView_->setImage(ui::Image::named("icon_girl"));
  } else {
    sexAndEageView_->setBackgroundColor(ui::Color::rgb255(153, 204, 255));
    genderImageView_->setImage(ui::Image::named("icon_boy"));
  }
  // Without a distance, the label keeps whatever text it had.
  if (friendInfo_->distance) distanceLabel_->setText(*friendInfo_->distance);
  updateTimeLabel_->setText(detailWithDateString(friendInfo_->disUpdateTime).value_or(kNoLastSeenText));
}

void FriendInfoViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The card holds its own copy of the opener's record: a remark the editor wrote into it since the card last
  // showed goes on to the friends cache (and through it the list and the user store).
  if (shownRemark_ && *shownRemark_ != friendInfo_->remark && isFriend_) {
    FriendsManager::shareInstance().setRemark(friendInfo_->userId, friendInfo_->remark);
  }
  shownRemark_ = friendInfo_->remark;
  // An empty remark counts as none, so the header shows the nickname and the table has two rows.
  isMarked_ = friendInfo_->remark && !friendInfo_->remark->empty();
  nickNameLabel_->setText(isMarked_ ? *friendInfo_->remark : friendInfo_->nickName.value_or(""));
  infoTableView_->reloadData();
}

std::optional<std::string> FriendInfoViewController::detailWithDateString(
    const std::optional<std::string>& dateString) const {
  if (!dateString || dateString->empty()) return std::nullopt;
  const auto moment = dateFormatter_.dateFromString(*dateString);
  // A time nobody can read says as little as a missing one.
  if (!moment) return std::nullopt;
  // The wall clock minus the parsed time, in seconds; 700 seconds gives "20分钟以内", and 90000
  // seconds gives "一天前".
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(platform::currentWallTime() - *moment).count();
  if (elapsed < 600) return "10分钟以内";
  if (elapsed < 1200) return "20分钟以内";
  if (elapsed < 1800) return "30分钟以内";
  if (elapsed < 3600) return "一个小时以内";
  if (elapsed < 86400) return "一天以内";
  return "一天前";
}

// With a remark the header shows it, so the nickname gets a row of its own; without one, the
// nickname row is left out.
long FriendInfoViewController::numberOfRowsInSection(ui::TableView&, long) { return isMarked_ ? 3 : 2; }

std::shared_ptr<ui::TableViewCell> FriendInfoViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<FriendInfoCell>(
      tableView.dequeueReusableCellWithIdentifier(FriendInfoCell::kIdentifier, indexPath));
  // Without a remark, rows shift past the nickname; table row 1 becomes row 2, the signature.
  const long row = isMarked_ ? indexPath.row : indexPath.row + 1;
  switch (row) {
    case 0:
      cell->titleLabel()->setText("昵称");
      cell->detailLabel()->setText(friendInfo_->nickName.value_or(""));
      break;
    case 1:
      cell->titleLabel()->setText("地区");
      cell->detailLabel()->setText(friendInfo_->area.value_or(""));
      break;
    default:
      cell->titleLabel()->setText("签名");
      cell->detailLabel()->setText(friendInfo_->introduction.value_or(""));
      break;
  }
  return cell;
}

void FriendInfoViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
}

void FriendInfoViewController::onSendButtonClicked() {
  auto* messaging = MessagingManager::current();
  if (!messaging) return;
  if (auto app = AppDelegate::shared()) app->startLoading();
  std::weak_ptr<FriendInfoViewController> weak = self();
  // The record is copied, so the callback titles the chat from the record as it was at the tap,
  // whatever happens to the card afterwards.
  const DBUserInfoModel shown = *friendInfo_;
  messaging->fetchConversationWithUserId(
      shown.userId.value_or(""),
      [weak, shown](std::shared_ptr<platform::im::ImConversation> conversation,
                    const std::optional<platform::im::ImError>& error) {
        // Loading stops on every answer, even when the card has already closed.
        if (auto app = AppDelegate::shared()) app->stopLoading();
        auto screen = weak.lock();
        auto* messaging = MessagingManager::current();
        if (!screen || !messaging) return;
        if (error || !conversation) {
          // Only a real error is logged; a missing conversation with no error still gets the
          // generic toast.
          if (error) {
            platform::consoleLog("the chat with %s cannot be opened: %s (%ld)", shown.userId.value_or("").c_str(),
                                 error->description.c_str(), error->code);
          }
          CustomToastView::toast(openChatFailedText(error));
          return;
        }
        // The chat is titled with the nickname the user chose, whatever remark the card shows.
        messaging->openSingleChat(conversation, shown.nickName.value_or(""), shown.logo.value_or(""),
                                  screen->navigationController());
      });
}

void FriendInfoViewController::onAddFriendButtonClicked() { pushEditor(InputFieldScreen::kTypeFriendRequest); }

void FriendInfoViewController::pushEditor(long type) {
  auto navigation = navigationController();
  auto screen = ScreenRegistry::shared().make(InputFieldScreen::kClassName);
  auto editor = std::dynamic_pointer_cast<InputFieldScreen>(screen);
  if (!navigation || !editor) return;
  editor->setType(type);
  editor->setUserId(friendInfo_->userId);
  // Only the remark editor gets the shared record; it writes the new remark into it, and
  // `viewWillAppear` passes that on.
  if (type == InputFieldScreen::kTypeRemark) editor->setFriendInfo(friendInfo_);
  navigation->pushViewController(screen, true);
}

void FriendInfoViewController::onTapRightButton() {
  // The "more" button is shown only to friends, and this check holds the same rule.
  if (!isFriend_) return;
  moreSheet_ = std::make_shared<ui::ActionSheet>("", self(), "取消", std::nullopt,
                                                 std::vector<std::string>{"备注信息", "发给好友", "删除好友"});
  moreSheet_->setTag(kMoreSheetTag);
  moreSheet_->showInView(*view());
}

void FriendInfoViewController::clickedButtonAtIndex(ui::ActionSheet& actionSheet, long buttonIndex) {
  // The tag keeps answers from any other sheet out of this switch.
  if (actionSheet.tag() != kMoreSheetTag) return;
  switch (buttonIndex) {
    case kRemarkButton:
      pushEditor(InputFieldScreen::kTypeRemark);
      break;
    case kDeleteButton:
      deleteFriend();
      break;
    default:
      break;
  }
}

void FriendInfoViewController::deleteFriend() {
  // The spinner is shared, so the callback fetches it anew to hide it.
  auto spinner = account_forms::spinner();
  if (spinner) {
    spinner->setLabelText(kDeletingText);
    spinner->show(true);
  }
  const std::string friendId = friendInfo_->userId.value_or("");
  std::weak_ptr<FriendInfoViewController> weak = self();
  InterfaceManager::deleteFriendById(
      friendId, [weak, friendId](bool success, const std::optional<std::string>& message, const ReplyObject&) {
        if (auto spinner = account_forms::spinner()) spinner->hide(true);
        auto screen = weak.lock();
        if (!success) {
          // Prefers the service's own message, and falls back to the card's text.
          CustomToastView::toast(message.value_or(kDeleteFailedText));
          return;
        }
        // The delete already happened on the service, so the local clean-up below runs even when
        // the card has closed; only the success HUD and the pop need the screen.
        if (screen) hud_add::showSuccess(kDeletedText, screen->view().get());
        if (auto* messaging = MessagingManager::current()) {
          messaging->fetchConversationWithUserId(
              friendId, [](std::shared_ptr<platform::im::ImConversation> conversation,
                           const std::optional<platform::im::ImError>& error) {
                // With no conversation to find, the local messages are left as they are.
                if (error || !conversation) return;
                auto& store = MessageDataHelper::instance();
                store.deleteAllMessageFromConversation(conversation->conversationId());
                store.deleteCommonConversation(conversation->conversationId());
              });
          // Tells the messaging layer the friendship is gone, with no message attached.
          messaging->handleFriendRequest(friendId, std::nullopt, kFriendStatusRemoved);
        }
        FriendsManager::shareInstance().deleteFriendById(friendId);
        if (!screen) return;
        if (auto navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
      });
}
