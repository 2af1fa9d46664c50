// The conversation list, the "私信" page of the message centre: the current user's conversations from the chat
// store, newest first with the pinned one on top, in a pull-to-refresh table. A row opens the friend-request
// inbox ("新的朋友") or its chat (a room joined first when the user is no member); a swipe deletes the row, whose
// messages stay. The list reloads on every conversation change and login state change. The view is the data
// source and delegate of its table. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/NotificationCenter.h"
#include "platform/storage/StoredObject.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "views/RefreshTableView.h"

class PrivateMessageView : public ui::View,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::TableViewRowHeights,
                           public ui::TableViewCommitEditing {
 public:
  static constexpr double kRowHeight = 72;
  // The navigation bar and status bar the table leaves room for.
  static constexpr double kTopBarsHeight = 64;
  // Seconds the pull-down's spinner stays after the rows were read again.
  static constexpr double kRefreshEndDelay = 1.0;
  static constexpr const char* kServerFailureText = "服务端异常，请您稍后再试";
  static constexpr const char* kNetworkFailureText = "网络连接失败，请检查网络设置";

  // A new list showing the stored conversations. The caller keeps it, usually as a subview.
  static std::shared_ptr<PrivateMessageView> initWithFrame(const ui::Rect& frame);

  const std::shared_ptr<RefreshTableView>& privateMsgTableView() const { return privateMsgTableView_; }
  // The message centre, whose navigation stack receives the screens the rows open. Held weakly: it holds this
  // view.
  std::shared_ptr<ui::ViewController> messageViewController() const { return messageViewController_.lock(); }
  void setMessageViewController(const std::shared_ptr<ui::ViewController>& controller) {
    messageViewController_ = controller;
  }
  // The rows, stored `Conversation` objects in list order.
  const std::vector<platform::storage::ObjectPtr>& conversations() const { return conversations_; }

  void setupRefresh();
  // The pull-down: the rows read again.
  void refreshMessages();
  void getAllConversations();
  void refreshConversation(const platform::Notification& notification);
  // Deletes the row's conversation from the store (its messages stay) and takes the row out. An index out of
  // the rows does nothing.
  void deleteConversationAtIndex(long index);

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
  bool canEditRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                          const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  explicit PrivateMessageView(const ui::Rect& frame);
  void openConversation(const platform::storage::ObjectPtr& conversation);

  std::shared_ptr<RefreshTableView> privateMsgTableView_;
  std::weak_ptr<ui::ViewController> messageViewController_;
  std::vector<platform::storage::ObjectPtr> conversations_;
  std::vector<platform::ObserverToken> observers_;
};
