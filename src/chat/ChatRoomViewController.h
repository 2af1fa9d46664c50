#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chat/ChatBaseViewController.h"
#include "views/CustomPopMenu.h"

class DBUserGroupModel;
namespace ui {
class Button;
}

// The chat screen of single chats (chat type 0) and of group and hot-chat rooms (chat type 1), as the
// messaging manager, the user card and the conversation list open it: the opener sets the conversation, its
// name, logo, chat type and member count before pushing it. The base chat screen does the listing and the
// sending; this one adds the title, the bar buttons (a single chat's settings; a logged-in user's mute bell and
// option menu in a room), the room's menu (its recently active members, saving it to or removing it from the
// user's saved groups, quitting it) and a back button that returns to the first screen of the stack.
// Main thread.
class ChatRoomViewController : public ChatBaseViewController, public CustomPopMenuDelegate {
 public:
  static constexpr const char* kTitleFormat = "%@(%@)";
  static constexpr const char* kSettingsImage = "icon_set";
  static constexpr const char* kBellImage = "icon_bell";
  static constexpr const char* kMutedImage = "icon_shut_down";
  static constexpr const char* kOptionImage = "icon_more";
  static constexpr const char* kMutedText = "仅接收消息但不提醒";
  static constexpr const char* kUnmutedText = "取消免打扰";
  static constexpr const char* kActiveMembersItem = "最近活跃成员";
  static constexpr const char* kSaveItem = "保存到通讯录";
  static constexpr const char* kRemoveItem = "从通讯录移除";
  static constexpr const char* kQuitItem = "退出热聊";
  static constexpr const char* kSavedText = "成功保存到通讯录";
  // What the server answers when the room is among the user's saved groups already.
  static constexpr const char* kAlreadySavedMessage = "已添加";
  static constexpr const char* kRemovedText = "已从通讯录移除";
  static constexpr const char* kQuitText = "您已退出热聊";
  static constexpr const char* kQuitFailedText = "退出热聊失败，网络好像有问题哦";
  // The menu's top: just under the navigation bar.
  static constexpr double kMenuOriginY = 64;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void setupScreenTitle();
  void initBarButtonItems();

  // Back returns to the stack's first screen, closing every chat pushed on this one's way.
  void onTapLeftButton() override;
  // A single chat's settings.
  void onTapRightButton() override;

  void muteButtonClicked();
  void optionButtonClicked();
  void didSelectOptionWithIndex(long index) override;

  // The saved-group record of the open room.
  DBUserGroupModel currentGroupModel() const;
  void saveChat();
  void removeChat();
  void deleteChat();
  void quitConversation();
  // The menu's items for that saved state.
  void resetOptions(bool saved);
  // Made on first use, over the application's window.
  const std::shared_ptr<CustomPopMenu>& popMenu();

  // The menu's items for a saved state, in their order.
  static std::vector<std::string> optionItems(bool saved);

  const std::shared_ptr<ui::Button>& btnMute() const { return btnMute_; }
  const std::shared_ptr<ui::Button>& btnOption() const { return btnOption_; }
  bool isMute() const { return isMute_; }
  bool isGroupExistsInLocal() const { return isGroupExistsInLocal_; }

 private:
  std::shared_ptr<ChatRoomViewController> roomSelf();
  std::string roomId() const;
  // The room is saved locally from now on, and the menu says so.
  void markSaved();
  // Takes the room out of the account's saved rooms at the server; on success runs `removed`, then forgets the
  // room locally and has the room lists reload. A failure toasts the server's text.
  void removeFromSavedGroups(std::function<void(ChatRoomViewController&)> removed);

  std::shared_ptr<ui::Button> btnMute_;
  std::shared_ptr<ui::Button> btnOption_;
  std::shared_ptr<CustomPopMenu> popMenu_;
  bool isMute_ = false;
  bool isGroupExistsInLocal_ = false;
};
