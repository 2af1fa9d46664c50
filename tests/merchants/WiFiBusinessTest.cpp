/*
 * Builds the shared fixture for the WiFi-business screen tests. It points both server base URLs at
 * the fake backend and registers handlers for the merchant lookup, the router's POST (dispatched
 * by its `method` form field) and the app paths. Each handler returns a reply that a test can swap
 * at any time, with handlers and setters locking one mutex. It also installs a recording messaging
 * manager and a login-screen factory, then joins a non-service WiFi. The helpers set device state,
 * show the screen inside a navigation controller, build replies in the servers' envelopes, and
 * drive the app loop until a condition holds or all work settles.
 */
#include "merchants/WiFiBusinessTest.h"

#include <chrono>

#include "core/chat/ChatMessageEnvelope.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "merchants/MerchantReplyModels.h"
#include "merchants/WiFiBusinessManager.h"
#include "platform/device/Device.h"
#include "platform/location/MapEngine.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/NavigationController.h"
#include "views/BaseViewController.h"
#include "views/MessagingManager.h"
#include "views/ScreenRegistry.h"

using namespace std::chrono_literals;
using platform::Json;

namespace velmo_test {

namespace {

constexpr const char* kRouterPath = "/forward/api/rest/router";

// Starts from one success and no errors, then lays the caller's fields on top, so a caller key of
// the same name wins. For example, `{"count":1}` gives four keys.
std::string routerReply(Json fields) {
  Json reply = {{"successCount", "1"}, {"errorCount", "0"}, {"errInfoList", Json::array()}};
  for (auto& [key, value] : fields.items()) reply[key] = std::move(value);
  return reply.dump();
}

// Stands in for the login screen of the accounts library, which the merchant screens open by its name.
class LoginStandIn : public BaseViewController {
 public:
  // Tests recognise the opened login screen by this title.
  LoginStandIn() { setTitle("登录"); }
};

}  // namespace

// Stands in for the chat library's manager: remembers the rooms it was asked to open.
class RecordingMessagingManager : public MessagingManager {
 public:
  // The vector is shared with the fixture's `openedRooms_`, so rooms recorded here can be read
  // after the screens ask for them.
  explicit RecordingMessagingManager(std::shared_ptr<std::vector<std::string>> rooms) : rooms_(std::move(rooms)) {}
  void openWithClientId(const std::string&) override {}
  void observeWithClientId(const std::string&) override {}
  void closeIM() override {}
  // Only the conversation id is kept; the navigation controller passed in is ignored.
  void addGroupChat(const std::string& conversationId, const std::shared_ptr<ui::NavigationController>&) override {
    rooms_->push_back(conversationId);
  }

 private:
  std::shared_ptr<std::vector<std::string>> rooms_;
};

// `merchant_` and `stores_` get their default replies before any handler can read them.
WiFiBusinessTest::WiFiBusinessTest() : merchant_(merchantReply()), stores_(storesReply({{"湘味小馆", kStoreRoom}})) {
  registerMerchantReplyModels();
  auto& settings = platform::Settings::shared();
  // Both servers resolve to the one fake backend, so router and app requests land on the handlers
  // below.
  for (const char* name : {"ROUTER_BASE_URL", "APP_SERVER_BASE_URL"}) settings.override(name, backend.baseUrl());
  // Copies the current reply under the mutex, so a concurrent `answerMerchant` never swaps it
  // mid-read.
  backend.on("GET", "/api/business/info", [this](const RecordedRequest&) {
    std::lock_guard lock(mutex_);
    return merchant_;
  });
  // `kStoreQuery` gets the stores reply and `kChatLogQuery` gets the log stored for its `convId`,
  // or an empty log. Any other method gets an error envelope with one error.
  backend.on("POST", kRouterPath, [this](const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const std::string method = request.formValue("method").value_or("");
    if (method == kStoreQuery) return stores_;
    if (method == kChatLogQuery) {
      auto log = logs_.find(request.formValue("convId").value_or(""));
      return log != logs_.end() ? log->second : logReply({});
    }
    return Reply::json(R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorDes":"未知的接口"}]})");
  });
  // The defaults follow from the merchant's 12 recommendations and 5 follows: a recommendation
  // gives 13 and withdrawing one gives 11, a follow gives 6 and an unfollow gives 4.
  appReplies_[kMarksPath] = appReply({{"Zan", Json::array()}, {"GuanZhu", Json::array()}});
  appReplies_[kPraisePath] = appReply({{"num", "13"}});
  appReplies_[kCancelPraisePath] = appReply({{"num", "11"}});
  appReplies_[kAttentionPath] = appReply({{"num", "6"}});
  appReplies_[kCancelAttentionPath] = appReply({{"num", "4"}});
  appReplies_[kTicketsPath] = appReply(
      {{"Result", Json::array({{{"Id", "t1"}, {"Title", "全场8折券"}, {"PickedNum", "23"}, {"TemplateType", "1"}},
                               {{"Id", "t2"}, {"Title", "满30减5"}, {"PickedNum", "8"}, {"TemplateType", "2"}}})}});
  appReplies_[kClaimPath] = appReply(nullptr);
  // All seven paths were filled in just above, so `at` finds each of them. The path is copied into
  // a `std::string` for the map lookup.
  for (const char* path :
       {kMarksPath, kPraisePath, kCancelPraisePath, kAttentionPath, kCancelAttentionPath, kTicketsPath, kClaimPath}) {
    backend.on(FakeBackend::kAnyMethod, path, [this, path = std::string(path)](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      return appReplies_.at(path);
    });
  }
  // The fixture owns the manager and installs only a raw pointer; the destructor uninstalls it
  // before the member is destroyed.
  messaging_ = std::make_unique<RecordingMessagingManager>(openedRooms_);
  MessagingManager::install(messaging_.get());
  ScreenRegistry::shared().add("LoginViewController", [] { return std::make_shared<LoginStandIn>(); });
  // Each test starts on a network that isn't the service's, and later tests move to `kServiceWifi`
  // where they need the merchant.
  joinWifi(kOtherWifi);
}

// The backend is stopped first, so no handler runs while the fixture is torn down. Logging out
// resets the shared session for the next test.
WiFiBusinessTest::~WiFiBusinessTest() {
  backend.stop();
  MessagingManager::install(nullptr);
  logOut();
}

// Later requests to `path` get `reply`; a request already answered is not affected.
void WiFiBusinessTest::answerApp(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  appReplies_[path] = std::move(reply);
}

Reply WiFiBusinessTest::appReply(const Json& data) {
  return Reply::json(Json({{"Code", 200}, {"Message", "成功"}, {"Data", data}}).dump());
}

// Uses the same envelope as `appReply` but with a caller-chosen code and message and a null
// `Data`.
Reply WiFiBusinessTest::appFailure(const std::string& message, int code) {
  return Reply::json(Json({{"Code", code}, {"Message", message}, {"Data", nullptr}}).dump());
}

// The marks tests look for "token-42" in the `Authorization` header of the marks request.
void WiFiBusinessTest::logIn() {
  AppDataService::instance().setToken("token-42");
  AppDataService::instance().setIsLogin(true);
}

void WiFiBusinessTest::logOut() {
  AppDataService::instance().setIsLogin(false);
  AppDataService::instance().setToken(std::nullopt);
}

// The ticket request follows the handling of the lookup's answer, so waiting for the name and that
// request means the merchant is fully shown. The `waitFor` result is not checked, so a timeout
// falls through to `settle`.
std::shared_ptr<WiFiBusineViewController> WiFiBusinessTest::showRoutersMerchant() {
  joinWifi(kServiceWifi);
  auto screen = show();
  waitFor([&] { return screen->storeNameLabel()->text() == "Velmo咖啡" && !backend.requestsTo(kTicketsPath).empty(); });
  settle();
  return screen;
}

// Returns null when the window's root is not a navigation controller.
std::shared_ptr<ui::ViewController> WiFiBusinessTest::topScreen() const {
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
  return navigation ? navigation->topViewController() : nullptr;
}

std::vector<std::string> WiFiBusinessTest::openedRooms() const { return *openedRooms_; }

// Looks in the query string, then the form body, then the JSON body; the first place that has the
// name wins.
std::optional<std::string> WiFiBusinessTest::fieldOf(const RecordedRequest& request, std::string_view name) {
  if (auto value = request.queryValue(name)) return value;
  if (auto value = request.formValue(name)) return value;
  return request.jsonField(name);
}

// Replaces the network list with `en0` alone and sets the status without posting a notification;
// `announceReachability` does the posting.
void WiFiBusinessTest::joinWifi(const std::string& ssid, const std::string& bssid) {
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
    p.reachability = platform::NetworkReachability::WiFi;
    p.currentNetworks.clear();
    p.currentNetworks["en0"] = {ssid, bssid};
  });
  NetworkStatus::set(NetworkStatus::kWiFi);
}

void WiFiBusinessTest::announceReachability(int status) {
  NetworkStatus::set(status);
  platform::NotificationCenter::defaultCenter().post(platform::net::Reachability::kReachabilityChangedNotification);
  app.runUntilIdle();
}

// The position is always set, but a place fact is added only for `Place::Known`. Any other value
// leaves the places empty, so the location can't be named.
void WiFiBusinessTest::locate(double latitude, double longitude, Place place) {
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
    p.location.position = platform::GeoCoordinate{latitude, longitude};
    p.location.places.clear();
    if (place == Place::Known) {
      platform::PlaceFact known;
      known.coordinate = {latitude, longitude};
      known.city = "深圳市";
      known.address = "科苑路15号";
      p.location.places.push_back(known);
    }
  });
  // Places are named by the map component, which the app starts at launch.
  platform::location::MapEngine::shared().start("test-map-key");
  BaiduLocationManager::instance().startLocation();
  app.runUntilIdle();
}

// A fresh navigation controller becomes the window's root on every call, and running until idle
// lets the screen load and appear.
std::shared_ptr<WiFiBusineViewController> WiFiBusinessTest::show() {
  auto screen = std::make_shared<WiFiBusineViewController>();
  window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
  app.runUntilIdle();
  return screen;
}

// Resets every piece of merchant state the manager holds, including the chat list.
void WiFiBusinessTest::forgetMerchants() {
  auto& manager = WiFiBusinessManager::shareInstance();
  manager.setConnectBusiness(nullptr);
  manager.setLocationStore(nullptr);
  manager.setCurrentStore(nullptr);
  manager.setShowConnectedBusiness(false);
  manager.setDidChangeBusiness(false);
  manager.setChatList({});
}

void WiFiBusinessTest::answerMerchant(Reply reply) {
  std::lock_guard lock(mutex_);
  merchant_ = std::move(reply);
}

// The id and the counts 12 and 5 are the ones the marks tests expect; only the name and room vary.
Reply WiFiBusinessTest::merchantReply(const std::string& name, const std::string& room) {
  const Json merchant = {{"BusinessID", "1001"}, {"BusinessName", name}, {"LogoUrl", "http://img.example/1001.png"},
                         {"Praise", "12"},       {"Attention", "5"},     {"GroupID", room}};
  return Reply::json(Json({{"Code", 200}, {"Message", "成功"}, {"Data", merchant}}).dump());
}

void WiFiBusinessTest::answerStores(Reply reply) {
  std::lock_guard lock(mutex_);
  stores_ = std::move(reply);
}

// Ids count up from 2001, so two stores get 2001 and 2002. Each store's `businessID` repeats its
// id, and `count` is the number of stores.
Reply WiFiBusinessTest::storesReply(const std::vector<std::pair<std::string, std::string>>& namesAndRooms) {
  Json stores = Json::array();
  int id = 2000;
  for (const auto& [name, room] : namesAndRooms) {
    ++id;
    stores.push_back({{"id", std::to_string(id)},
                      {"groupId", room},
                      {"groupName", name},
                      {"peopleNum", "8"},
                      {"distance", "120m"},
                      {"businessModel", {{"businessID", std::to_string(id)}, {"praise", "3"}, {"attention", "1"}}}});
  }
  return Reply::json(routerReply({{"count", static_cast<int>(namesAndRooms.size())}, {"dtoList", stores}}));
}

void WiFiBusinessTest::answerLog(const std::string& room, Reply reply) {
  std::lock_guard lock(mutex_);
  logs_[room] = std::move(reply);
}

// Message ids run "m1", "m2" and so on, in the order the envelopes are given.
Reply WiFiBusinessTest::logReply(const std::vector<std::string>& envelopes) {
  Json entries = Json::array();
  int id = 0;
  for (const std::string& data : envelopes) {
    entries.push_back({{"msgId", "m" + std::to_string(++id)}, {"from", "u-1"}, {"data", data}, {"timestamp", "1"}});
  }
  return Reply::json(routerReply({{"chatLogList", entries}}));
}

// Every field is fixed apart from type, body, sender and logo, and the conversation is always
// `kMerchantRoom`. The string returned is whatever `getFinalMessage` builds from the model.
std::string WiFiBusinessTest::envelope(const std::string& type, const std::optional<std::string>& body,
                                       const std::string& sender, const std::optional<std::string>& logo) {
  DBMessageModel message;
  message.msgId = "20261212093000000000";
  message.senderId = sender;
  message.convId = kMerchantRoom;
  message.msgType = type;
  message.senderName = "小维";
  message.senderLogo = logo;
  message.sendTime = "2026-12-12 09:30:00";
  message.identity = "4";
  message.msgBody = body;
  message.imageUrl = "http://files.example/a.png";
  message.voiceUrl = "http://files.example/a.amr";
  message.fileName = "a";
  message.voiceDuration = "3";
  return ChatMessageEnvelope::getFinalMessage(message);
}

size_t WiFiBusinessTest::merchantLookups() const { return backend.requestsTo("/api/business/info").size(); }

// Keeps only the router requests whose `method` form value equals `method`; requests without that
// field are dropped.
std::vector<RecordedRequest> WiFiBusinessTest::routerRequests(std::string_view method) const {
  std::vector<RecordedRequest> found;
  for (const RecordedRequest& request : backend.requestsTo(kRouterPath)) {
    if (request.formValue("method") == method) found.push_back(request);
  }
  return found;
}

// Fills a `side`-by-`side` bitmap with red and encodes it as PNG at scale 1.
Reply WiFiBusinessTest::redPicture(int side) {
  ui::Bitmap red(side, side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) red.setColorAt(x, y, ui::Color::redColor());
  }
  Reply picture;
  picture.contentType = "image/png";
  picture.body = *ui::pngRepresentation(ui::Image(red, 1));
  return picture;
}

// Returns whether the condition came true while the app loop ran.
bool WiFiBusinessTest::waitFor(const std::function<bool()>& done) { return app.runUntil(done); }

void WiFiBusinessTest::settle() {
  // Replies on their way are waited for, however busy the machine is, and so is whatever they set going.
  EXPECT_TRUE(app.settle());
}

}  // namespace velmo_test
