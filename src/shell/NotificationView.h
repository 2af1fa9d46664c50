// The push inbox: a pull-to-refresh list of the stored pushed notices ("messageInfo"), newest first, read ones
// in grey. Pulling down asks the app server for the notices newer than the newest stored one; a tapped notice
// opens its page on the messages screen's navigation stack and is marked read; a deleted one is marked deleted
// and leaves the list (its row stays in the table with its mark). The list shows what the database holds when
// the inbox is made, after every pull that answered, and on "kNotificationReloadPushMessages". The view is the
// data source and delegate of its table. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "core/storage/PushInfoModel.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "views/RefreshTableView.h"

namespace ui {
class Control;
}

class NotificationView : public ui::View,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public ui::TableViewCommitEditing {
 public:
  static constexpr double kRowHeight = 84;
  static constexpr const char* kCellIdentifier = "cellIdentifier";
  static constexpr const char* kDetailTitle = "消息详情";
  // The navigation bar and status bar the table leaves room for.
  static constexpr double kTopBarsHeight = 64;

  // A new inbox showing the stored notices, with its first pull started (it runs once the list is drawn in a
  // window). The caller keeps it, usually as a subview.
  static std::shared_ptr<NotificationView> initWithFrame(const ui::Rect& frame);
  ~NotificationView() override;

  const std::shared_ptr<RefreshTableView>& notifyTableView() const { return notifyTableView_; }
  // The messages screen whose navigation stack receives the detail screens. Held weakly: the screen holds
  // this view.
  std::shared_ptr<ui::ViewController> messageViewController() const { return messageViewController_.lock(); }
  void setMessageViewController(const std::shared_ptr<ui::ViewController>& controller) {
    messageViewController_ = controller;
  }
  // What the list shows, as the database last gave it.
  const std::vector<PushInfoModel>& rows() const { return rows_; }

  void setupRefresh();
  void reloadPushInfo(const platform::Notification& notification);
  // The pull: the notices after the newest stored list id, stored and then shown.
  void headerRereshing();
  void getDataFromDatabase();
  // The delete button of a row: deletes the row that holds the button when it is tapped.
  void deletePushInfo(ui::Control& sender);
  // Marks the notice deleted, takes its row out and shows the empty state when none is left. An index out
  // of the rows does nothing.
  void deletePushInfoAtIndex(long index);

  // The table's data source and delegate.
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                          const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  explicit NotificationView(const ui::Rect& frame);

  std::shared_ptr<RefreshTableView> notifyTableView_;
  std::weak_ptr<ui::ViewController> messageViewController_;
  std::vector<PushInfoModel> rows_;
  platform::ObserverToken reloadObserver_;
};
