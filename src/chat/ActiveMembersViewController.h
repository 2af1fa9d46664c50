#pragma once

#include <memory>
#include <vector>

#include "chat/DBActiveMemberModel.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

class RefreshTableView;
namespace platform::im {
class ImConversation;
}

// "最近活跃成员": the members of a hot-chat room recently active near the device, as the server lists them,
// loaded when the screen opens and on every pull-down; a member opens the user's card. The chat room's menu
// pushes it with the room's conversation. Main thread.
class ActiveMembersViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::TableViewRowHeights {
 public:
  static constexpr const char* kTitle = "最近活跃成员";
  static constexpr double kRowHeight = 80;

  const std::shared_ptr<platform::im::ImConversation>& conversation() const { return conversation_; }
  // Before the screen is shown.
  void setConversation(std::shared_ptr<platform::im::ImConversation> conversation) {
    conversation_ = std::move(conversation);
  }

  void viewDidLoad() override;
  void initTableView();
  void setupRefresh();
  // The pull-down's action: asks for the members with the device's place, which is sent empty while none is
  // known yet.
  void getActiveUsers();

  const std::shared_ptr<RefreshTableView>& tableView() const { return tableView_; }
  // The last successful reply's members.
  const std::vector<DBActiveMemberModel>& membersArray() const { return membersArray_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<ActiveMembersViewController> self();

  std::shared_ptr<platform::im::ImConversation> conversation_;
  std::shared_ptr<RefreshTableView> tableView_;
  std::vector<DBActiveMemberModel> membersArray_;
};
