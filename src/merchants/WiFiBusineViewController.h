#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "merchants/HotChatMessageView.h"
#include "merchants/WiFiBusinessManager.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

// The WiFi-business tab, the root of the first tab. On load it decides which merchant to show: the one bound to
// the joined router when the WiFi is one of the service's, else the store nearest to the device that has a
// hot-chat room (or, failing the router, that store after all). It shows the merchant's name over the rolling
// latest messages of the merchant's room, follows the network state, and ends the first launch each time it
// comes on screen. The header keeps room for the logo and the recommend and follow marks above the messages,
// and the table below the header is where the merchant's coupons go.
//
// The set-up and the header are in WiFiBusineViewController.cpp, the lookups and the network state in
// WiFiBusineViewControllerLookup.cpp, the rolling messages in WiFiBusineViewControllerHotChat.cpp. Main thread.
class WiFiBusineViewController : public BaseViewController {
 public:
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

  // --- The header: the shown merchant's name, and what the merchant's change reloads.
  void refreshBusinessInfo();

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
  // Whether the nearest-store lookup is waiting for the device's position.
  bool isWaitingForPosition() const { return positionObserver_.isActive(); }

 private:
  void layoutViews();
  void placeViews();
  std::shared_ptr<ui::View> makeConnectionBar(double width);
  std::shared_ptr<ui::View> makeBusinessHeader(double width);
  std::shared_ptr<ui::View> makeNoNetView(ui::Rect frame);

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
