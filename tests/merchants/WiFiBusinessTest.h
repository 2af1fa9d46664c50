// The WiFi-business screen on a key window, talking to a fake backend that plays the merchant lookup, the
// store query and the rooms' chat logs.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/DBMessageModel.h"
#include "merchants/WiFiBusineViewController.h"
#include "platform/json/Json.h"
#include "platform/ui/ViewController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"

namespace velmo_test {

class WiFiBusinessTest : public UiTest {
 private:
  // Declared before the backend, whose server threads read them until it stops.
  mutable std::mutex mutex_;
  Reply merchant_;
  Reply stores_;
  std::map<std::string, Reply, std::less<>> logs_;
  std::map<std::string, Reply, std::less<>> appReplies_;

 protected:
  static constexpr const char* kRouter = "d4:ee:07:5a:10:01";
  static constexpr const char* kServiceWifi = "Velmo-Lobby";
  static constexpr const char* kOtherWifi = "VELMO-Cafe";  // the product's name, but not as the service writes it
  static constexpr const char* kMerchantRoom = "g-1001";
  static constexpr const char* kStoreRoom = "g-2002";

  WiFiBusinessTest();
  ~WiFiBusinessTest() override;

  // The device on a WiFi network, with the app-wide status written as the application delegate would.
  void joinWifi(const std::string& ssid, const std::string& bssid = kRouter);
  // Tells the screens that reachability changed, as the reachability monitor does.
  void announceReachability(int status);
  // A fix at the position, announced once it is named (or could not be named, for a place nobody knows).
  enum class Place { Known, Unknown };
  void locate(double latitude, double longitude, Place place = Place::Known);

  // A new screen as the root of a navigation stack on the window, loaded and shown.
  std::shared_ptr<WiFiBusineViewController> show();
  // The process-wide merchant state back as at launch, for a table of cases in one test.
  void forgetMerchants();

  // --- What the backend answers.
  // The merchant lookup's reply; by default the merchant "Velmo咖啡" with room kMerchantRoom.
  void answerMerchant(Reply reply);
  static Reply merchantReply(const std::string& name = "Velmo咖啡", const std::string& room = kMerchantRoom);
  // The store query's reply; by default one store "湘味小馆" with room kStoreRoom.
  void answerStores(Reply reply);
  static Reply storesReply(const std::vector<std::pair<std::string, std::string>>& namesAndRooms);
  // A room's chat log reply; rooms without one answer an empty log.
  void answerLog(const std::string& room, Reply reply);
  static Reply logReply(const std::vector<std::string>& envelopes);
  // The envelope a sender's app writes for a message of that type and body; a sender without a picture address
  // unless one is given.
  static std::string envelope(const std::string& type, const std::optional<std::string>& body,
                              const std::string& sender = "u-1", const std::optional<std::string>& logo = {});
  // A red square PNG of that side, as a picture address answers it.
  static Reply redPicture(int side);

  // The app server's answer on a path of the marks, the coupons and the claim (kMarksPath, kPraisePath, ...).
  // By default: no marks, counts "13" and "6" after a mark, coupons kDefaultTickets, a claim that succeeds.
  void answerApp(const std::string& path, Reply reply);
  static Reply appReply(const platform::Json& data);
  static Reply appFailure(const std::string& message, int code = 500);
  static constexpr const char* kMarksPath = "/api/user/praise-attention";
  static constexpr const char* kPraisePath = "/api/business/praise";
  static constexpr const char* kCancelPraisePath = "/api/business/praise/cancel";
  static constexpr const char* kAttentionPath = "/api/business/attention";
  static constexpr const char* kCancelAttentionPath = "/api/business/attention/cancel";
  static constexpr const char* kTicketsPath = "/api/business/tickets";
  static constexpr const char* kClaimPath = "/api/ticket/request";

  // A logged-in user with a token; and logged out again.
  void logIn();
  void logOut();
  // The router's merchant on screen: on the service's WiFi, loaded until its name and coupons show.
  std::shared_ptr<WiFiBusineViewController> showRoutersMerchant();
  // The screen on top of the window's navigation stack.
  std::shared_ptr<ui::ViewController> topScreen() const;
  // Rooms opened through the messaging manager, in order.
  std::vector<std::string> openedRooms() const;
  // A field of a request, wherever the request carried it (query, form or JSON body).
  static std::optional<std::string> fieldOf(const RecordedRequest& request, std::string_view name);

  // --- What the backend was asked.
  size_t merchantLookups() const;
  // Router requests of that method, in order.
  std::vector<RecordedRequest> routerRequests(std::string_view method) const;
  // Runs the loop until `done`, for real network replies; the manual clock stands still meanwhile.
  bool waitFor(const std::function<bool()>& done);
  // Runs the loop until the replies on their way have been handled, then for a moment of real time, so that a
  // reply that should not come has had its chance.
  void settle();

  static constexpr const char* kStoreQuery = "tarka.velmo.chat.group.hot.get";
  static constexpr const char* kChatLogQuery = "tarka.velmo.chat.log.get";

  FakeBackend backend;

 private:
  std::shared_ptr<std::vector<std::string>> openedRooms_ = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<class RecordingMessagingManager> messaging_;
};

}  // namespace velmo_test
