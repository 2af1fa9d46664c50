// The user card ("详细资料") of one user: avatar, the shown name (the remark, else the nickname), the gender
// badge, the distance, a last-seen bucket and the 昵称 / 地区 / 签名 rows. A friend's card starts a single chat
// and, under "更多", edits the remark or deletes the friend; a non-friend's card sends a friend request; the
// logged-in user's own card has no buttons. Every opener sets the user and whether the user is a friend before
// pushing it. The chat goes through the messaging manager's seam, the editors are made by class name. Made with
// std::make_shared. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/DBUserInfoModel.h"
#include "platform/intl/DateFormatter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "views/BaseViewController.h"
#include "views/RoundImageView.h"

class FriendInfoViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::ActionSheetDelegate {
 public:
  static constexpr const char* kTitle = "详细资料";
  static constexpr const char* kMoreTitle = "更多";
  static constexpr const char* kNoLastSeenText = "一个月以前";
  static constexpr const char* kDeletingText = "请稍候...";
  static constexpr const char* kDeletedText = "已删除好友";
  static constexpr const char* kDeleteFailedText = "删除失败，请稍后重试";
  static constexpr long kMoreSheetTag = 102;
  static constexpr double kRowHeight = 44;
  static constexpr double kHeaderHeight = 110;

  FriendInfoViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void onTapRightButton() override;

  // The opener's record; a remark the remark editor writes into it shows when the card comes back.
  const DBUserInfoModel& friendInfo() const { return *friendInfo_; }
  void setFriendInfo(DBUserInfoModel friendInfo) { *friendInfo_ = std::move(friendInfo); }
  bool isFriend() const { return isFriend_; }
  void setIsFriend(bool isFriend) { isFriend_ = isFriend; }
  bool isMarked() const { return isMarked_; }

  // The last-seen bucket of a "yyyy-MM-dd HH:mm:ss" time against now; none for an absent, empty or unreadable
  // time (the card then says kNoLastSeenText).
  std::optional<std::string> detailWithDateString(const std::optional<std::string>& dateString) const;

  void onSendButtonClicked();
  void onAddFriendButtonClicked();

  const std::shared_ptr<ui::TableView>& infoTableView() const { return infoTableView_; }
  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& nickNameLabel() const { return nickNameLabel_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }
  const std::shared_ptr<ui::Label>& updateTimeLabel() const { return updateTimeLabel_; }
  const std::shared_ptr<ui::View>& sexAndEageView() const { return sexAndEageView_; }
  const std::shared_ptr<ui::ImageView>& genderImageView() const { return genderImageView_; }
  const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
  const std::shared_ptr<ui::ImageView>& sendMsgImageView() const { return sendMsgImageView_; }
  const std::shared_ptr<ui::Button>& addFriendButton() const { return addFriendButton_; }
  const std::shared_ptr<ui::ImageView>& addImageView() const { return addImageView_; }
  // The last "更多" sheet shown; null before one was.
  const std::shared_ptr<ui::ActionSheet>& moreSheet() const { return moreSheet_; }

  // --- The rows.
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // --- The "更多" sheet: 0 备注信息, 1 发给好友 (nothing), 2 删除好友, 3 取消.
  void clickedButtonAtIndex(ui::ActionSheet& actionSheet, long buttonIndex) override;

 private:
  std::shared_ptr<FriendInfoViewController> self();
  void initUI();
  void configHeadView();
  void layoutButtons();
  bool isOwnCard() const;
  void pushEditor(long type);
  void deleteFriend();

  std::shared_ptr<DBUserInfoModel> friendInfo_;
  bool isFriend_ = false;
  bool isMarked_ = false;
  // The remark shown when the card last came on screen; none before its first appearance.
  std::optional<std::optional<std::string>> shownRemark_;
  platform::intl::DateFormatter dateFormatter_;
  std::shared_ptr<ui::TableView> infoTableView_;
  std::shared_ptr<ui::View> infoHeadView_;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> nickNameLabel_;
  std::shared_ptr<ui::Label> distanceLabel_;
  std::shared_ptr<ui::View> sexAndEageView_;
  std::shared_ptr<ui::ImageView> genderImageView_;
  std::shared_ptr<ui::Label> updateTimeLabel_;
  std::shared_ptr<ui::ImageView> sendMsgImageView_;
  std::shared_ptr<ui::Button> sendButton_;
  std::shared_ptr<ui::ImageView> addImageView_;
  std::shared_ptr<ui::Button> addFriendButton_;
  std::shared_ptr<ui::ActionSheet> moreSheet_;
};
