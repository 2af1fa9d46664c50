// The friend-request inbox ("新的朋友"): the friend messages the logged-in user received, newest first, as the
// chat store keeps them. A pending request is accepted or refused here (the server first, then the requester
// by a friend message, then the stored state); any other row opens the sender's user card; a swipe deletes a
// row. While the inbox is on screen, friend messages that arrive are stored as read and reload the list. The
// friend messages go through the messaging manager's seam. Made with std::make_shared. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/NotificationCenter.h"
#include "platform/storage/StoredObject.h"
#include "views/BaseViewController.h"
#include "views/RefreshTableView.h"

class NewFriendMsgViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::TableViewCommitEditing {
 public:
  static constexpr const char* kTitle = "新的朋友";
  static constexpr double kRowHeight = 84;
  static constexpr const char* kRequestGoneText = "好友请求不存在";
  static constexpr const char* kAnswerFailedText = "操作失败，请稍后重试";
  static constexpr const char* kUserFailedText = "查询失败，请稍后重试";

  NewFriendMsgViewController() = default;
  ~NewFriendMsgViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // The stored friend messages anew, then the rows; on screen, they are read from then on.
  void loadMessageData();
  // Saves the changed messages and, once saved, loads them again.
  void reloadMessagesData();
  // The answers to the request of the row the button's tag names.
  void agreeFriendRequest(ui::Control& button);
  void refuseFriendRequest(ui::Control& button);

  const std::vector<platform::storage::ObjectPtr>& messages() const { return messages_; }
  const std::shared_ptr<RefreshTableView>& friendMsgTableView() const { return friendMsgTableView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                          const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<NewFriendMsgViewController> self();
  // Accept: result "1", the requester is told "-1", the row becomes "11"; refuse: "2", "-2", "12".
  void answerRequest(long row, const char* result, const char* friendState, const char* localState);
  void openUserCard(const std::string& userId);

  std::shared_ptr<RefreshTableView> friendMsgTableView_;
  std::vector<platform::storage::ObjectPtr> messages_;
  platform::ObserverToken reloadObserver_;
  // Between the appearing and the disappearing: what the list shows is what the user sees.
  bool onScreen_ = false;
};
