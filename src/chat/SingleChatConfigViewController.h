#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/storage/StoredObject.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

namespace platform::im {
class ImConversation;
}
namespace ui {
class Switch;
}

// "聊天设置" of a one-to-one chat: pinning it to the top of the conversation list, its notifications (the
// messaging service's mute and the stored flag) and clearing its stored history. The chat screen pushes it with
// the chat's conversation. Pin and mute live in the chat store's conversation row, read once when the view
// loads; a chat that has no row yet changes only the service's mute. Main thread.
class SingleChatConfigViewController : public BaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public ui::TableViewRowHeights,
                                       public ui::TableViewSectionHeights {
 public:
  static constexpr const char* kTitle = "聊天设置";
  static constexpr const char* kPinOption = "置顶聊天";
  static constexpr const char* kNotifyOption = "显示通知";
  static constexpr const char* kClearOption = "清空聊天记录";
  static constexpr const char* kClearedText = "已清空聊天记录";
  static constexpr const char* kSwitchCellIdentifier = "switchCell";
  static constexpr const char* kClearCellIdentifier = "clearRecordCell";
  static constexpr const char* kTrashImage = "icon_trash";
  static constexpr long kPinRow = 0;
  static constexpr long kNotifyRow = 1;
  static constexpr long kClearRow = 2;
  static constexpr double kRowHeight = 44;
  static constexpr double kHeaderHeight = 20;

  const std::shared_ptr<platform::im::ImConversation>& conversation() const { return conversation_; }
  // Before the screen is shown.
  void setConversation(std::shared_ptr<platform::im::ImConversation> conversation) {
    conversation_ = std::move(conversation);
  }

  void viewDidLoad() override;

  // A switch's tag is its row.
  void toggleSwitchButton(ui::Switch& sender);
  void changeConversationOrder(ui::Switch& sender);
  void changeConversationMuteStatus(ui::Switch& sender);

  const std::shared_ptr<ui::TableView>& configTableView() const { return configTableView_; }
  const std::vector<std::string>& options() const { return options_; }
  // The chat store's row of the chat when the view loaded; null when it had none.
  const platform::storage::ObjectPtr& conv() const { return conv_; }
  bool isMuted() const { return isMuted_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(ui::TableView& tableView, long section) override;
  double heightForFooterInSection(ui::TableView& tableView, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::string conversationId() const;
  bool switchStartsOn(long row) const;

  std::shared_ptr<platform::im::ImConversation> conversation_;
  std::shared_ptr<ui::TableView> configTableView_;
  std::vector<std::string> options_;
  platform::storage::ObjectPtr conv_;
  bool isMuted_ = false;
};
