#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/chat/DBMessageModel.h"
#include "merchants/ChatGroupSayData.h"
#include "merchants/DoNetBusinessModel.h"

namespace platform {
class Process;
}

// Which merchant the WiFi-business tab shows, shared by that tab and the list of other stores: the merchant
// bound to the joined router, the store nearest to the device, the store shown instead of the router's
// merchant, and the latest messages of the shown merchant's hot-chat room. Nothing is kept across launches.
// Main thread, except the chat list, which any thread may read and replace.
class WiFiBusinessManager {
 public:
  static WiFiBusinessManager& shareInstance();

  // The nearest store with a hot-chat room, from the last nearest-store lookup that found one.
  const std::shared_ptr<ChatGroupSayData>& locationStore() const { return locationStore_; }
  void setLocationStore(std::shared_ptr<ChatGroupSayData> store) { locationStore_ = std::move(store); }
  // The store shown while the router's merchant is not: the nearest store or one the user picked.
  const std::shared_ptr<ChatGroupSayData>& currentStore() const { return currentStore_; }
  void setCurrentStore(std::shared_ptr<ChatGroupSayData> store) { currentStore_ = std::move(store); }
  // The merchant bound to the joined router, from the last router lookup that returned one.
  const std::shared_ptr<DoNetBusinessModel>& connectBusiness() const { return connectBusiness_; }
  void setConnectBusiness(std::shared_ptr<DoNetBusinessModel> merchant) { connectBusiness_ = std::move(merchant); }
  // Yes: the tab shows connectBusiness; no: currentStore.
  bool showConnectedBusiness() const { return showConnectedBusiness_; }
  void setShowConnectedBusiness(bool show) { showConnectedBusiness_ = show; }
  // Set when the user picked another store; the tab's next header refresh clears it and reloads what belongs
  // to the merchant.
  bool didChangeBusiness() const { return didChangeBusiness_; }
  void setDidChangeBusiness(bool changed) { didChangeBusiness_ = changed; }

  // Whether the joined WiFi is one of the service's: its name holds "Velmo" with exactly these capitals.
  // Read anew from the device on every call; the answer is also kept (isConnectedVelMoWifiFlag).
  bool isConnectedVelMoWifi();
  bool isConnectedVelMoWifiFlag() const { return isConnectedVelMoWifi_; }

  // The shown merchant, from whichever record showConnectedBusiness selects; none while that record is
  // missing (the setters then change nothing).
  std::optional<std::string> businessName() const;
  std::optional<std::string> businessLogoUrl() const;
  std::optional<std::string> businessID() const;
  // The merchant's hot-chat room: a conversation id of the messaging service.
  std::optional<std::string> grouopID() const;
  std::optional<std::string> praise() const;
  // An unset count leaves the one held.
  void setPraise(const std::optional<std::string>& praise);
  std::optional<std::string> attention() const;
  void setAttention(const std::optional<std::string>& attention);

  // The latest messages of the shown merchant's room, oldest of them first. Any thread.
  std::vector<DBMessageModel> chatList() const;
  void setChatList(std::vector<DBMessageModel> messages);
  // Runs `read` with the list held still, so that a count and the messages it counts agree. Any thread;
  // `read` must not call back into the list.
  void readChatList(const std::function<void(const std::vector<DBMessageModel>&)>& read) const;

 private:
  friend class platform::Process;
  WiFiBusinessManager() = default;

  BusinessModel* currentBusinessModel() const;

  std::shared_ptr<ChatGroupSayData> locationStore_;
  std::shared_ptr<ChatGroupSayData> currentStore_;
  std::shared_ptr<DoNetBusinessModel> connectBusiness_;
  bool showConnectedBusiness_ = false;
  bool isConnectedVelMoWifi_ = false;
  bool didChangeBusiness_ = false;
  mutable std::mutex chatListMutex_;
  std::vector<DBMessageModel> chatList_;
};
