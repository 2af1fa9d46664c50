/*
 * Runs a chat room screen on top of the base chat screen. A group shows its member count in the
 * title, plus mute and option buttons for a logged-in user; any other chat shows a settings
 * button. The option menu, built on first use, opens the active members list, saves or removes the
 * room from the user's saved groups, or quits it. Saving and removing ask the server first and
 * then update the local user store. isGroupExistsInLocal_ decides whether the menu offers save or
 * remove and is kept in step with each change.
 */
#include "chat/ChatRoomViewController.h"

#include <utility>

#include "Utils/NotificationNames.h"
#include "chat/ActiveMembersViewController.h"
#include "chat/SingleChatConfigViewController.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/storage/UserDataHelper.h"
#include "friends/DBUserGroupModel.h"
#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "views/CustomToastView.h"

namespace {

constexpr double kChatRoomBarButtonSide = 32;

// Prefers the app delegate's window and falls back to the application's key window when there is
// no delegate or it has no window.
std::shared_ptr<ui::Window> chatRoomMenuWindow() {
  if (auto delegate = AppDelegate::shared(); delegate && delegate->window()) return delegate->window();
  return ui::Application::shared().keyWindow();
}

}  // namespace

// shared_from_this needs the screen already owned by a shared_ptr; otherwise it throws
// std::bad_weak_ptr.
std::shared_ptr<ChatRoomViewController> ChatRoomViewController::roomSelf() {
  return std::static_pointer_cast<ChatRoomViewController>(shared_from_this());
}

// Empty when there is no conversation, and that empty id is what the store and server calls then
// receive.
std::string ChatRoomViewController::roomId() const {
  return conversation ? conversation->conversationId() : std::string();
}

void ChatRoomViewController::viewDidLoad() {
  ChatBaseViewController::viewDidLoad();
  // Read from the store once here; later saves and removals set the flag directly instead of
  // asking the store again.
  isGroupExistsInLocal_ = UserDataHelper::instance().isChatGroupExists(roomId());
}

void ChatRoomViewController::viewWillAppear(bool animated) {
  ChatBaseViewController::viewWillAppear(animated);
  setupScreenTitle();
}

void ChatRoomViewController::setupScreenTitle() {
  // Any type other than group takes this path, not just single chats.
  if (chatType != kConversationTypeGroup) {
    setTitle(name);
    initRightButtonWithImage(kSettingsImage);
    rightButton()->setAccessibilityIdentifier("chatRoom.settings");
    return;
  }
  // For example, a room named "Cafe" with 12 members is titled "Cafe(12)".
  setTitle(name + "(" + std::to_string(memberCount) + ")");
  // A guest may read a room but neither mute nor keep it: the buttons come with a login.
  if (AppDataService::instance().isLogin()) initBarButtonItems();
}

void ChatRoomViewController::initBarButtonItems() {
  // Starts from the conversation's own muted state; with no conversation the bell shows as
  // unmuted.
  isMute_ = conversation && conversation->muted();
  // The tap handlers hold only a weak pointer, so buttons owned by the screen never keep the
  // screen alive.
  std::weak_ptr<ChatRoomViewController> weak = roomSelf();
  // Builds a 32-point square button whose tap calls the given member function, but only if the
  // screen still exists.
  auto button = [&weak](const char* image, const char* identifier, void (ChatRoomViewController::*action)()) {
    auto made = std::make_shared<ui::Button>(ui::Rect(0, 0, kChatRoomBarButtonSide, kChatRoomBarButtonSide),
                                             ui::ButtonType::Custom);
    // Insets of left 8 and right -8 move the image 8 points right without shrinking it.
    made->setImageEdgeInsets({0, 8, 0, -8});
    made->setImage(ui::Image::named(image), ui::ControlState::Normal);
    made->setAccessibilityIdentifier(identifier);
    made->addTarget(ui::ControlEvents::TouchUpInside, [weak, action](ui::Control&) {
      if (auto screen = weak.lock()) ((*screen).*action)();
    });
    return made;
  };
  btnMute_ = button(isMute_ ? kMutedImage : kBellImage, "chatRoom.mute", &ChatRoomViewController::muteButtonClicked);
  btnOption_ = button(kOptionImage, "chatRoom.option", &ChatRoomViewController::optionButtonClicked);
  // The bar holds one item a side: the two buttons share one, the option button outermost at the right edge.
  auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, 2 * kChatRoomBarButtonSide, kChatRoomBarButtonSide));
  holder->setBackgroundColor(ui::Color::clearColor());
  // The mute button keeps its frame at x 0 and the option button moves to x 32, so the 64-wide
  // holder shows them side by side.
  btnOption_->setFrame({kChatRoomBarButtonSide, 0, kChatRoomBarButtonSide, kChatRoomBarButtonSide});
  holder->addSubview(btnMute_);
  holder->addSubview(btnOption_);
  navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(holder));
}

// Back returns to the navigation root, not to the previous screen.
void ChatRoomViewController::onTapLeftButton() {
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

// The settings screen gets the same conversation.
void ChatRoomViewController::onTapRightButton() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto settings = std::make_shared<SingleChatConfigViewController>();
  settings->setConversation(conversation);
  navigation->pushViewController(settings, true);
}

void ChatRoomViewController::muteButtonClicked() {
  if (!conversation) return;
  isMute_ = !isMute_;
  // The button and the stored flag follow the tap at once; what the service answers is not waited for.
  if (btnMute_) btnMute_->setImage(ui::Image::named(isMute_ ? kMutedImage : kBellImage), ui::ControlState::Normal);
  CustomToastView::toast(isMute_ ? kMutedText : kUnmutedText);
  MessageDataHelper::instance().updateConversation(roomId(), isMute_);
  auto ignored = [](bool, const std::optional<platform::im::ImError>&) {};
  if (isMute_) {
    conversation->mute(ignored);
  } else {
    conversation->unmute(ignored);
  }
}

// The order must match didSelectOptionWithIndex: 0 is members, 1 is save or remove, 2 is quit.
std::vector<std::string> ChatRoomViewController::optionItems(bool saved) {
  return {kActiveMembersItem, saved ? kRemoveItem : kSaveItem, kQuitItem};
}

// Built on first use with the items for the saved flag at that moment; later changes reach it
// through resetOptions.
const std::shared_ptr<CustomPopMenu>& ChatRoomViewController::popMenu() {
  if (!popMenu_) {
    auto window = chatRoomMenuWindow();
    popMenu_ = std::make_shared<CustomPopMenu>(window, optionItems(isGroupExistsInLocal_));
    popMenu_->setOriginY(kMenuOriginY);
    // The screen becomes the delegate that receives didSelectOptionWithIndex.
    popMenu_->setDelegate(roomSelf());
  }
  return popMenu_;
}

void ChatRoomViewController::optionButtonClicked() { popMenu()->show(); }

// Does nothing before the menu exists, because popMenu() builds its items from the current flag
// when it is first opened.
void ChatRoomViewController::resetOptions(bool saved) {
  if (popMenu_) popMenu_->resetItems(optionItems(saved));
}

void ChatRoomViewController::didSelectOptionWithIndex(long index) {
  switch (index) {
    case 0: {
      auto navigation = navigationController();
      if (!navigation) return;
      auto members = std::make_shared<ActiveMembersViewController>();
      members->setConversation(conversation);
      navigation->pushViewController(members, true);
      return;
    }
    case 1:
      // The flag chooses the action, and it also chose the label shown at index 1.
      if (isGroupExistsInLocal_) {
        removeChat();
      } else {
        saveChat();
      }
      return;
    // Quitting first removes the room from the server's saved groups; if that fails, the room is
    // not quit.
    case 2:
      deleteChat();
      return;
    default:
      return;
  }
}

// A logo is set only when the attributes are an object holding a string logo. The member count is
// stored as text, so 5 members gives "5". With no conversation, only the id is set.
DBUserGroupModel ChatRoomViewController::currentGroupModel() const {
  DBUserGroupModel group;
  group.groupId = roomId();
  if (conversation) {
    const platform::Json attributes = conversation->attributes();
    if (attributes.is_object()) {
      auto logo = attributes.find(kConversationAttributeLogo);
      if (logo != attributes.end() && logo->is_string()) group.groupLogo = logo->get<std::string>();
    }
    group.groupMemberCount = std::to_string(conversation->members().size());
    group.groupName = conversation->name();
  }
  return group;
}

// Writes the store first, then sets the flag and menu to offer removal.
void ChatRoomViewController::markSaved() {
  UserDataHelper::instance().saveChatGroup(currentGroupModel());
  isGroupExistsInLocal_ = true;
  resetOptions(true);
}

void ChatRoomViewController::saveChat() {
  startLoading();
  // The answer is kept even when it comes after the user left the room: the screen lives until then.
  InterfaceManager::addUserGroup(
      roomId(), [screen = roomSelf()](bool success, const std::optional<std::string>& message, const ReplyObject&) {
        screen->stopLoading();
        if (success) {
          CustomToastView::toast(kSavedText);
          screen->markSaved();
          return;
        }
        // An optional equals a string only when it holds that string, so an absent message falls
        // through to the last step.
        if (message == kAlreadySavedMessage) {
          // The server kept it already: only a local copy may be missing.
          CustomToastView::toast(kSavedText);
          // Looks in the store first so a copy that already exists is not written again.
          if (!UserDataHelper::instance().isChatGroupExists(screen->roomId())) screen->markSaved();
          return;
        }
        if (message && !message->empty()) CustomToastView::toast(*message);
      });
}

// Shared by remove and quit. On success it runs the given step, deletes the local copy and posts a
// reload of the hot-chat list; on failure it shows the server's message, if any, and skips all of
// these.
void ChatRoomViewController::removeFromSavedGroups(std::function<void(ChatRoomViewController&)> removed) {
  startLoading();
  InterfaceManager::deleteUserGroup(
      roomId(), [screen = roomSelf(), removed = std::move(removed)](
                    bool success, const std::optional<std::string>& message, const ReplyObject&) {
        screen->stopLoading();
        if (!success) {
          if (message && !message->empty()) CustomToastView::toast(*message);
          return;
        }
        // The step runs before the local delete, so removeChat's flag change, or the quit request,
        // comes first.
        removed(*screen);
        UserDataHelper::instance().deleteChatGroupById(screen->roomId());
        platform::NotificationCenter::defaultCenter().post(kReloadHotChatListNotification);
      });
}

void ChatRoomViewController::removeChat() {
  removeFromSavedGroups([](ChatRoomViewController& screen) {
    CustomToastView::toast(kRemovedText);
    screen.isGroupExistsInLocal_ = false;
    screen.resetOptions(false);
  });
}

void ChatRoomViewController::deleteChat() {
  removeFromSavedGroups([](ChatRoomViewController& screen) { screen.quitConversation(); });
}

void ChatRoomViewController::quitConversation() {
  if (!conversation) return;
  std::weak_ptr<ChatRoomViewController> weak = roomSelf();
  // The id is captured by value because the screen may be gone when the quit answers.
  conversation->quit([weak, id = roomId()](bool succeeded, const std::optional<platform::im::ImError>&) {
    // A failed quit leaves the local messages and conversation in place.
    if (!succeeded) {
      CustomToastView::toast(kQuitFailedText);
      return;
    }
    // Pops only while the screen still exists; the messages and conversation are deleted from the
    // store either way.
    if (auto screen = weak.lock()) {
      if (auto navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
    }
    auto& store = MessageDataHelper::instance();
    store.deleteAllMessageFromConversation(id);
    store.deleteCommonConversation(id);
    CustomToastView::toast(kQuitText);
  });
}
