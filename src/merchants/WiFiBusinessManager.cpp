/*
 * Keeps the process-wide record of which merchant the WiFi-business tab shows and answers each
 * merchant field from it. Every field accessor first checks showConnectedBusiness_. When it is
 * set, the field comes from the router-bound record. Otherwise the store's own name and group id
 * are used, while logo, id and counts come from the business model nested in the current store.
 * The chat list is the only state guarded by a mutex, so other threads can copy, replace or read
 * it in place.
 */
#include "merchants/WiFiBusinessManager.h"

#include "core/session/DeviceHelper.h"
#include "platform/runtime/Process.h"

namespace {

// The product's name as the service's networks carry it. Other spellings ("VELMO", "velmo") are networks of
// their own: the portal binding uses a looser test, this one decides whether a router lookup is worth sending.
constexpr const char* kServiceWifiName = "Velmo";

}  // namespace

WiFiBusinessManager& WiFiBusinessManager::shareInstance() {
  // The constructor is private with Process as a friend, so this call is the only way to reach the
  // instance.
  return platform::Process::current().singleton<WiFiBusinessManager>();
}

bool WiFiBusinessManager::isConnectedVelMoWifi() {
  // The test is a case-sensitive substring search, so any SSID without that exact text reads
  // false, an empty one included. The stored flag is overwritten on every call and stays false
  // until the first one.
  isConnectedVelMoWifi_ = DeviceHelper::currentWifiSSIDName().find(kServiceWifiName) != std::string::npos;
  return isConnectedVelMoWifi_;
}

BusinessModel* WiFiBusinessManager::currentBusinessModel() const {
  // The pointer refers into the store record that currentStore_ shares, so writes through it
  // change that shared record. It stays valid only while that store and its model are held.
  if (!currentStore_ || !currentStore_->businessModel) return nullptr;
  return &*currentStore_->businessModel;
}

std::optional<std::string> WiFiBusinessManager::businessName() const {
  // When the current store is shown, the name is the store's groupName, not a field of its
  // business model.
  if (showConnectedBusiness_) return connectBusiness_ ? connectBusiness_->BusinessName : std::nullopt;
  return currentStore_ ? currentStore_->groupName : std::nullopt;
}

std::optional<std::string> WiFiBusinessManager::businessLogoUrl() const {
  if (showConnectedBusiness_) return connectBusiness_ ? connectBusiness_->LogoUrl : std::nullopt;
  const BusinessModel* merchant = currentBusinessModel();
  return merchant ? merchant->logoUrl : std::nullopt;
}

std::optional<std::string> WiFiBusinessManager::businessID() const {
  if (showConnectedBusiness_) return connectBusiness_ ? connectBusiness_->BusinessID : std::nullopt;
  const BusinessModel* merchant = currentBusinessModel();
  return merchant ? merchant->businessID : std::nullopt;
}

std::optional<std::string> WiFiBusinessManager::grouopID() const {
  if (showConnectedBusiness_) return connectBusiness_ ? connectBusiness_->GroupID : std::nullopt;
  return currentStore_ ? currentStore_->groupId : std::nullopt;
}

std::optional<std::string> WiFiBusinessManager::praise() const {
  if (showConnectedBusiness_) return connectBusiness_ ? connectBusiness_->Praise : std::nullopt;
  const BusinessModel* merchant = currentBusinessModel();
  return merchant ? merchant->praise : std::nullopt;
}

void WiFiBusinessManager::setPraise(const std::optional<std::string>& praise) {
  // An unset count returns here, before either record is touched.
  if (!praise) return;
  if (showConnectedBusiness_) {
    if (connectBusiness_) connectBusiness_->Praise = praise;
  } else if (BusinessModel* merchant = currentBusinessModel()) {
    merchant->praise = praise;
  }
}

std::optional<std::string> WiFiBusinessManager::attention() const {
  if (showConnectedBusiness_) return connectBusiness_ ? connectBusiness_->Attention : std::nullopt;
  const BusinessModel* merchant = currentBusinessModel();
  return merchant ? merchant->attention : std::nullopt;
}

void WiFiBusinessManager::setAttention(const std::optional<std::string>& attention) {
  // Unlike setPraise, this has no early return for an unset count, so nullopt is stored and clears
  // the held count.
  if (showConnectedBusiness_) {
    if (connectBusiness_) connectBusiness_->Attention = attention;
  } else if (BusinessModel* merchant = currentBusinessModel()) {
    merchant->attention = attention;
  }
}

std::vector<DBMessageModel> WiFiBusinessManager::chatList() const {
  // Returns a copy made under the lock, so the caller can iterate it without holding the lock.
  std::lock_guard lock(chatListMutex_);
  return chatList_;
}

void WiFiBusinessManager::setChatList(std::vector<DBMessageModel> messages) {
  std::lock_guard lock(chatListMutex_);
  chatList_ = std::move(messages);
}

void WiFiBusinessManager::readChatList(const std::function<void(const std::vector<DBMessageModel>&)>& read) const {
  std::lock_guard lock(chatListMutex_);
  // The list is passed by reference while the lock is held, so nothing is copied; it is not
  // recursive.
  read(chatList_);
}
