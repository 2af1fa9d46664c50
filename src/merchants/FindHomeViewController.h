// The Discover tab ("发现"): a head row with the ways to the nearby stores, the nearby hot-chat rooms and the
// nearby tickets, then the first page of nearby tickets under a section header. A tapped ticket opens its coupon
// page, and the tickets load again each time a coupon page is about to disappear. A tab root, made by name from
// the tab table with std::make_shared. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "merchants/NearTicketModel.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/DYButton.h"

class FindHomeViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::TableViewRowHeights,
                               public ui::TableViewSectionHeights {
 public:
  static constexpr const char* kTitle = "发现";
  static constexpr double kRowHeight = 72;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void initData();
  void initUI();
  // The first page of tickets near the user, of every category, nearest first.
  void requestTicketList();
  void ticketListShouldRefresh() { requestTicketList(); }
  void onMoreButtonClicked(ui::Control& sender);
  void onNearStoreButtonClicked(ui::Control& sender);
  void onNearHotChatButtonClicked(ui::Control& sender);

  const std::vector<NearTicketModel>& ticketArray() const { return ticketArray_; }
  const std::shared_ptr<ui::TableView>& mainTableView() const { return mainTableView_; }
  const std::shared_ptr<ui::View>& ticketTitleView() const { return ticketTitleView_; }
  const std::shared_ptr<ui::TableViewCell>& headCell() const { return headCell_; }
  const std::shared_ptr<DYButton>& nearStoreButton() const { return nearStoreButton_; }
  const std::shared_ptr<DYButton>& nearChatButton() const { return nearChatButton_; }
  const std::shared_ptr<DYButton>& nearTicketButton() const { return nearTicketButton_; }

  long numberOfSectionsInTableView(ui::TableView& tableView) override;
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(ui::TableView& tableView, long section) override;
  double heightForFooterInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, long section) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  // Pushes a screen of that class, made by the screen registry; nothing when no library registered it.
  void pushScreen(const char* className);

  std::vector<NearTicketModel> ticketArray_;
  std::shared_ptr<ui::TableView> mainTableView_;
  std::shared_ptr<ui::View> ticketTitleView_;
  std::shared_ptr<ui::TableViewCell> headCell_;
  std::shared_ptr<DYButton> nearStoreButton_;
  std::shared_ptr<DYButton> nearChatButton_;
  std::shared_ptr<DYButton> nearTicketButton_;
  platform::ObserverToken ticketObserver_;
};
