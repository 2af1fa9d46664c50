#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "merchants/BusinessTicketModel.h"
#include "merchants/HotChatMessageView.h"
#include "merchants/UserPraiseAndAttentionInfo.h"
#include "merchants/WiFiBusinessManager.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/BlurImageView.h"
#include "views/RoundImageView.h"

// The WiFi-business tab, the root of the first tab. On load it decides which merchant to show: the one bound to
// the joined router when the WiFi is one of the service's, else the store nearest to the device that has a
// hot-chat room (or, failing the router, that store after all). Its header shows the merchant's logo over a
// blurred copy of it, the name, the recommend and follow marks with their counts and the rolling latest messages
// of the merchant's room; below it the merchant's coupons. It follows the network state and ends the first
// launch each time it comes on screen. From it the user opens the merchant's page, a coupon's page, the room,
// the other shops and the nearby coupons, and claims the merchant's coupon; recommending, following and
// claiming need a logged-in user, and without one the screen opens the login screen.
//
// Each mark is a small state machine: 0 not set, 1 a request under way (taps are ignored), 2 set.
//
// The set-up and the header are in WiFiBusineViewController.cpp, the lookups and the network state in
// WiFiBusineViewControllerLookup.cpp, the rolling messages in WiFiBusineViewControllerHotChat.cpp, the marks in
// WiFiBusineViewControllerMarks.cpp and the coupons and the navigation in WiFiBusineViewControllerCoupons.cpp.
// Main thread.
class WiFiBusineViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  enum MarkState : int32_t { kUnmarked = 0, kMarkWaiting = 1, kMarked = 2 };
  // Names longer than this many characters are shortened, so that they fit the header's one line.
  static constexpr size_t kNameCharacters = 10;
  // A logo address shorter than this is no address: the header shows the app's own pictures.
  static constexpr size_t kShortestLogoUrl = 6;
  // What the room shows while it has no messages.
  static constexpr const char* kNoHotChatText = "当前暂无热聊，快来发言吧";
  // Messages of a room read at most, and kept.
  static constexpr int kChatLogLimit = 10;
  // Seconds between the starts of two rolls, and how long one roll moves.
  static constexpr double kRollInterval = 3.0;
  static constexpr double kRollDuration = 0.5;
  // Checks for a position, a second apart, before the nearest-store lookup relies on the location
  // notification alone.
  static constexpr int kPositionRetryLimit = 10;

  WiFiBusineViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // --- The lookups and the network state.
  void initData();
  // The merchant bound to the joined router.
  void getWifiBusinessInfo();
  // The nearest store with a hot-chat room; without a position yet, the lookup waits for one.
  void getHotChat();
  // Shows the app-wide network status, which the application delegate has already written, and on one of the
  // service's networks asks the router for its merchant unless that merchant already shows.
  void reachabilityChanged();

  // --- The header: the shown merchant's name, logo and counts, and what the merchant's change reloads.
  void refreshBusinessInfo();

  // --- The marks.
  // The user's recommended and followed merchants from the server; logged out, both marks unset.
  void getPraiseAndAttentionData();
  // Keeps the lists and shows both marks from them; none shows both unset.
  void setUserAttentionInfo(std::shared_ptr<UserPraiseAndAttentionInfo> info);
  // Both marks from the lists of the last load, when there are lists.
  void refreshPraiseAndAttentionType();
  // After a lookup: the marks judged again when the merchant shown is not `before`.
  void markAnotherMerchant(const std::optional<std::string>& before);
  // Each mark set when the list holds the shown merchant's id (compared as integers).
  void setPraiseTypeWithPraises(const std::vector<std::string>& praises);
  void setAttentionTypeWithAttentions(const std::vector<std::string>& attentions);
  void onPraiseButtonClicked();
  void onFavoriteButtonClicked();

  // --- The coupons and the ways off the screen.
  void getBusinessTicket();
  // The page address of a coupon of the shown merchant, for where the device is.
  std::string getTicketURLWithId(const std::string& ticketId) const;
  void onRequestTicketBtnClicked();
  void onHeadButtonClicked();
  void onBuinessBtnClicked();
  void onNearTicketBtnClicked();
  void onChatButtonClicked();

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, long section) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // --- The rolling messages.
  // Fetches the latest messages of the shown merchant's room.
  void getChatLog();
  // Shows the list from its first message and starts rolling when it holds two or more.
  void showHotChat();
  // One roll, and the next one scheduled.
  void rollingMessage();

  WiFiBusinessManager* businessManager() const { return businessManager_; }
  int32_t messageIndex() const { return messageIndex_; }
  const std::shared_ptr<HotChatMessageView>& currentMessageView() const { return currentMessageView_; }
  const std::shared_ptr<HotChatMessageView>& nextMessageView() const { return nextMessageView_; }
  const std::shared_ptr<ui::View>& wifiConnectView() const { return wifiConnectView_; }
  const std::shared_ptr<ui::Label>& wifiConnectInfoLabel() const { return wifiConnectInfoLabel_; }
  const std::shared_ptr<ui::Label>& wifiMessageLabel() const { return wifiMessageLabel_; }
  const std::shared_ptr<ui::TableView>& contentTableView() const { return contentTableView_; }
  const std::shared_ptr<ui::View>& buisneInfoView() const { return buisneInfoView_; }
  const std::shared_ptr<ui::Label>& storeNameLabel() const { return storeNameLabel_; }
  const std::shared_ptr<ui::View>& msgContenView() const { return msgContenView_; }
  const std::shared_ptr<ui::View>& noNetView() const { return noNetView_; }
  int32_t praiseType() const { return praiseType_; }
  int32_t attentionType() const { return attentionType_; }
  const std::shared_ptr<UserPraiseAndAttentionInfo>& userAttentionInfo() const { return userAttentionInfo_; }
  const std::vector<BusinessTicketModel>& ticketArray() const { return ticketArray_; }
  const std::shared_ptr<BlurImageView>& blurImageView() const { return blurImageView_; }
  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Button>& praiseButton() const { return praiseButton_; }
  const std::shared_ptr<ui::Button>& favoriteButton() const { return favoriteButton_; }
  const std::shared_ptr<ui::Label>& praiseCountLabel() const { return praiseCountLabel_; }
  const std::shared_ptr<ui::Label>& favoriteCountLabel() const { return favoriteCountLabel_; }
  const std::shared_ptr<ui::Label>& praiseLabel() const { return praiseLabel_; }
  const std::shared_ptr<ui::Label>& favoriteLabel() const { return favoriteLabel_; }
  const std::shared_ptr<ui::View>& noTicketShowView() const { return noTicketShowView_; }
  // Whether the nearest-store lookup is waiting for the device's position.
  bool isWaitingForPosition() const { return positionObserver_.isActive(); }

 private:
  // Replies and timers hold the screen weakly: a screen popped while a request runs is not kept alive by it.
  std::weak_ptr<WiFiBusineViewController> weakSelf();
  void layoutViews();
  void placeViews();
  std::shared_ptr<ui::View> makeConnectionBar(double width);
  std::shared_ptr<ui::View> makeBusinessHeader(double width);
  std::shared_ptr<ui::View> makeNoNetView(ui::Rect frame);
  void addMarks(ui::View& header, double width);
  void addHeaderControls(ui::View& header, double width);
  std::shared_ptr<ui::View> makeNoTicketView(double width);
  void observeRefreshes();
  enum class Mark { Praise, Attention };
  void showPraise(int32_t state);
  void showAttention(int32_t state);
  void showMark(Mark mark, int32_t state);
  // A tap on a mark: the login screen, nothing while it waits, or the request that sets or withdraws it.
  void tapMark(Mark mark);
  // Pushes a screen made by its class name on this screen's stack; false when there is no such screen.
  bool pushScreen(const char* className);
  // Pushes the login screen when nobody is logged in; true when it did.
  bool openLoginWhenLoggedOut();

  // The strip, the table and the no-network view as the status has them; true on one of the service's
  // networks.
  bool showNetworkState();
  void waitForPosition();
  void stopWaitingForPosition();
  void showChatList(std::vector<DBMessageModel> messages);
  void rollFinished(uint64_t roll);
  void putMessageViewsAtRest();

  WiFiBusinessManager* businessManager_ = nullptr;
  int32_t messageIndex_ = 0;

  std::shared_ptr<ui::View> connectionBar_;
  std::shared_ptr<ui::View> wifiConnectView_;
  std::shared_ptr<ui::Label> wifiConnectInfoLabel_;
  std::shared_ptr<ui::Label> wifiMessageLabel_;
  std::shared_ptr<ui::TableView> contentTableView_;
  std::shared_ptr<ui::View> buisneInfoView_;
  std::shared_ptr<ui::Label> storeNameLabel_;
  std::shared_ptr<ui::View> msgContenView_;
  std::shared_ptr<HotChatMessageView> currentMessageView_;
  std::shared_ptr<HotChatMessageView> nextMessageView_;
  std::shared_ptr<ui::View> noNetView_;
  std::shared_ptr<BlurImageView> blurImageView_;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Button> praiseButton_;
  std::shared_ptr<ui::Button> favoriteButton_;
  std::shared_ptr<ui::Label> praiseCountLabel_;
  std::shared_ptr<ui::Label> favoriteCountLabel_;
  std::shared_ptr<ui::Label> praiseLabel_;
  std::shared_ptr<ui::Label> favoriteLabel_;
  std::shared_ptr<ui::View> noTicketShowView_;
  std::shared_ptr<ui::Button> chatButton_;

  int32_t praiseType_ = kUnmarked;
  int32_t attentionType_ = kUnmarked;
  std::shared_ptr<UserPraiseAndAttentionInfo> userAttentionInfo_;
  std::vector<BusinessTicketModel> ticketArray_;

  platform::ObserverToken loginObserver_;
  platform::ObserverToken businessRefreshObserver_;
  platform::ObserverToken ticketRefreshObserver_;

  platform::ObserverToken reachabilityObserver_;
  platform::ObserverToken positionObserver_;
  platform::ObserverToken positionFailObserver_;
  platform::TaskHandle positionRetry_;
  int positionRetries_ = 0;

  // The room whose messages the list holds (or is fetching): a change of room empties the list at once.
  std::optional<std::string> chatRoom_;
  bool chatRoomKnown_ = false;
  platform::TaskHandle nextRoll_;
  // Counts the rolls begun; a roll whose animation ends after the list was shown afresh leaves the views alone.
  uint64_t rollCount_ = 0;
};
