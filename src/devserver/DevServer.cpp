#include "devserver/DevServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "devserver/BoundedServer.h"
#include "devserver/ChanceText.h"
#include "devserver/DemoData.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptMessaging.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/json/JsonParse.h"
#include "platform/net/PhoneMark.h"
#include "platform/runtime/Console.h"
#include "platform/settings/Settings.h"

namespace devserver {

using platform::Json;

struct DevServer::Impl {
  // Declared before the server, which serves from it until the server is gone.
  RouteTable routes;
  BoundedServer server;
  std::thread thread;
  int port = 0;
  ServerKeys keys;
  ServerState state;
  // The origins earlier runs on the data directory were served at, which the app takes for this one's.
  std::vector<std::string> formerOrigins;
  // After the state, which it writes from: gone before it.
  std::unique_ptr<KeptMessaging> keptMessaging;
  // What the owner makes in the messaging service before it is kept, once, when the server starts.
  std::function<void()> makeOwnMessaging;
  // While the server serves, the app's own requests to it carry the phone's mark.
  platform::net::PhoneMark phoneMark;
};

namespace {

bool hasJsonBody(const httplib::Request& request) {
  return request.get_header_value("Content-Type").find("application/json") != std::string::npos;
}

}  // namespace

platform::Json requestFields(const httplib::Request& request) {
  Json fields = Json::object();
  if (hasJsonBody(request)) {
    auto body = platform::parseJson(request.body);
    if (body && body->is_object()) return std::move(*body);
    return fields;
  }
  // Gathered by name first: the object's own insertion searches every name before it, which a body of many names
  // would make cost the square of their number. A repeated name keeps its last value, a multipart body's text
  // parts coming after the query's and form's fields.
  std::map<std::string, const std::string*, std::less<>> named;
  for (const auto& [name, value] : request.params) named[name] = &value;
  for (const auto& [name, part] : request.files) {
    if (part.filename.empty()) named[name] = &part.content;
  }
  auto& members = fields.get_ref<Json::object_t&>();
  members.reserve(named.size());
  for (const auto& [name, value] : named) members.emplace_back(name, *value);
  return fields;
}

bool refuseUnreadableBody(const httplib::Request& request, httplib::Response& response) {
  if (request.body.empty() || !hasJsonBody(request) || platform::parseJson(request.body)) return false;
  response.status = 400;
  return true;
}

void refuseUnwritten(const httplib::Request& request, httplib::Response& response) {
  if (request.path == kRouterPath) return replyJson(response, routerFailure("STORAGE_WRITE", kUnwrittenWords));
  if (request.path.starts_with("/api/")) return replyJson(response, envelope(500, kUnwrittenWords, nullptr));
  response.status = 500;
  response.set_content(kUnwrittenWords, "text/plain; charset=utf-8");
}

std::optional<std::string> tokenOwner(ServerState& state, const httplib::Request& request) {
  std::string token = request.get_header_value("Authorization");
  if (token.rfind("Bearer ", 0) == 0) token.erase(0, 7);
  std::lock_guard lock(state.mutex);
  auto it = state.tokens.find(token);
  if (it == state.tokens.end()) return std::nullopt;
  return it->second;
}

void replyJson(httplib::Response& response, const Json& body, int status) {
  response.status = status;
  // A text the server holds or echoes that is not UTF-8 goes out with U+FFFD in place of its bad bytes: the JSON
  // writer's default throws, which left the request an empty 500, and every later one that carried the same text.
  response.set_content(platform::dumpJson(body), "application/json; charset=utf-8");
}

DevServer::DevServer() : impl_(std::make_unique<Impl>()) {}

DevServer::~DevServer() { stop(); }

bool DevServer::start(int port) {
  if (impl_->thread.joinable()) return true;
  auto& settings = platform::Settings::shared();
  impl_->keys = {settings.value("ROUTER_SIGNING_SECRET"), settings.value("REQUEST_SIGNING_SECRET"),
                 settings.value("API_APP_KEY"), settings.value("PORTAL_CLIENT_KEY")};
  auto& server = impl_->server;
  // The port is this server's alone. httplib's default options add SO_REUSEPORT, with which a second `velmo`
  // binds the same port beside the first and the kernel shares the connections out between the two servers, each
  // with its own accounts and files; without it the second one's bind fails and it takes a free port instead.
  // SO_REUSEADDR only lets a new run bind while the last run's connections linger in TIME_WAIT.
  server.set_socket_options([](socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (!impl_->state.makeCode) impl_->state.makeCode = [] { return chanceDigits(6); };
  impl_->state.phone = platform::TextMessageInbox::line();
  // A mark for the run: without the kernel's generator there is none, and no request is the phone's; the code flows
  // then answer no client, which the console says.
  impl_->state.phoneMark = platform::net::PhoneMark::drawn().value_or("");
  if (impl_->state.phoneMark.empty()) {
    platform::consoleLog(
        "the development server drew no mark for the phone (the kernel's generator failed): its code flows answer no "
        "client");
  }
  impl_->port = server.listenOn("127.0.0.1", port);
  if (impl_->port <= 0) return false;
  if (!impl_->state.phoneMark.empty()) impl_->phoneMark = platform::net::PhoneMark(baseUrl(), impl_->state.phoneMark);

  Json& world = impl_->state.world;
  world = DemoData::world();
  addDemoFriends(world);
  addDemoRooms(world);
  addDemoHotChatTypes(world);
  DemoData::fillInBase(world, baseUrl());
  impl_->state.baseUrl = baseUrl();
  // The phone's zone is read here, on the thread that starts the server, and never by a request's thread.
  impl_->state.timeZone = platform::intl::DeviceLocale::currentTimeZoneIdentifier();
  checkDataDirectory(impl_->state);
  {
    const KeptFileWriter::Confirmed written;
    impl_->formerOrigins = keepServedOrigin(impl_->state);
  }
  // The world's moment is written by the writer while the launch goes on, not waited for: no answer confirms it,
  // and the stop waits for it with every kept file.
  keepWorldMade(impl_->state);
  DemoData::fillInDates(world, impl_->state.worldMade, impl_->state.timeZone);
  loadSavedAccounts(impl_->state);
  loadSavedFriends(impl_->state);
  loadSavedMarks(impl_->state);
  loadSavedPoints(impl_->state);

  std::shared_ptr<platform::im::InProcessImService> messaging;
  {
    std::lock_guard lock(impl_->state.mutex);
    messaging = impl_->state.messaging;
  }
  if (messaging) {
    impl_->keptMessaging =
        std::make_unique<KeptMessaging>(impl_->state, messaging, std::exchange(impl_->makeOwnMessaging, {}));
  }

  auto& routes = impl_->routes;
  addRouterRoutes(routes, impl_->state, impl_->keys);
  addAppServerRoutes(routes, impl_->state, impl_->keys);
  addConfiguredRoutes(routes, impl_->state, impl_->keys);
  addPageRoutes(routes, impl_->state);
  addPictureRoutes(routes);
  addChatFileRoutes(routes, impl_->state);
  addAvatarRoutes(routes, impl_->state);
  routes.setCheck(refuseUnreadableBody);
  routes.setUnwrittenAnswer(refuseUnwritten);
  routes.serveOn(server);
  impl_->thread = std::thread([this] { impl_->server.serve(); });
  return true;
}

void DevServer::stop() {
  if (!impl_->thread.joinable()) return;
  // A request waiting for a password's derivation gives up now, so that no thread the server joins waits for one.
  stopDerivations(impl_->state);
  impl_->server.end();
  impl_->thread.join();
  // Whatever listens on the port next is no server of this program's.
  impl_->phoneMark = {};
  impl_->keptMessaging.reset();
  impl_->state.keptFiles.flush();
}

void DevServer::setMessagingService(std::shared_ptr<platform::im::InProcessImService> messaging,
                                    std::function<void()> makeOwn) {
  const std::string sender = platform::Settings::shared().value("IM_SYSTEM_CLIENT_ID");
  {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.messaging = messaging;
    impl_->state.systemSender = sender;
  }
  // Before start() the service is kept once the kept world is loaded.
  if (!impl_->thread.joinable()) {
    impl_->makeOwnMessaging = std::move(makeOwn);
    return;
  }
  impl_->keptMessaging.reset();
  if (messaging) {
    impl_->keptMessaging = std::make_unique<KeptMessaging>(impl_->state, std::move(messaging), std::move(makeOwn));
  } else if (makeOwn) {
    makeOwn();
  }
}

void DevServer::setCodeMaker(std::function<std::optional<std::string>()> maker) {
  std::lock_guard lock(impl_->state.mutex);
  impl_->state.makeCode = std::move(maker);
}

void DevServer::setCodeFlowsOpen(bool open) {
  std::lock_guard lock(impl_->state.mutex);
  impl_->state.codeFlowsOpen = open;
}

void DevServer::setConnectionBounds(const ConnectionBounds& bounds) { impl_->server.setBounds(bounds); }

void DevServer::setDataDirectory(std::filesystem::path directory) {
  std::lock_guard lock(impl_->state.mutex);
  impl_->state.dataDirectory = std::move(directory);
}

int DevServer::port() const { return impl_->port; }

std::string DevServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::optional<DevServer::UserFace> DevServer::userFace(const std::string& userId) const {
  std::lock_guard lock(impl_->state.mutex);
  const Json& world = impl_->state.world;
  for (const char* people : {"accounts", "friendUsers"}) {
    auto list = world.find(people);
    if (list == world.end() || !list->is_array()) continue;
    for (const auto& user : *list) {
      if (!user.is_object() || user.value("userId", "") != userId) continue;
      const std::string name = user.value("nickName", "");
      return UserFace{name.empty() ? userId : name, user.value("logo", "")};
    }
  }
  return std::nullopt;
}

std::vector<DevServer::User> DevServer::users() const {
  std::lock_guard lock(impl_->state.mutex);
  const Json& world = impl_->state.world;
  std::vector<User> found;
  for (const char* people : {"accounts", "friendUsers"}) {
    auto list = world.find(people);
    if (list == world.end() || !list->is_array()) continue;
    for (const auto& user : *list) {
      User entry{fieldText(user, "userId"), fieldText(user, "nickName"), fieldText(user, "phone")};
      const bool listed =
          std::any_of(found.begin(), found.end(), [&](const User& u) { return u.userId == entry.userId; });
      if (!entry.userId.empty() && !listed) found.push_back(std::move(entry));
    }
  }
  // u-1001 before u-2001 before u-5001: the demo world's numbering, then the accounts registered.
  std::sort(found.begin(), found.end(), [](const User& a, const User& b) {
    return a.userId.size() != b.userId.size() ? a.userId.size() < b.userId.size() : a.userId < b.userId;
  });
  return found;
}

std::optional<std::string> DevServer::actOnFriendship(const std::string& userId, const std::string& otherId,
                                                      FriendAction action) {
  KeptFileWriter::Confirmed written;
  auto refusal = devserver::actOnFriendship(impl_->state, userId, otherId, action);
  if (!written.written() && !refusal) return std::string(kUnwrittenWords);
  return refusal;
}

void DevServer::setKeptFileGate(std::function<void(const std::string& name)> gate) {
  KeptFileWriter::setGate(std::move(gate));
}

void DevServer::setKeptFileWrittenGate(std::function<void(const std::string& name)> gate) {
  KeptFileWriter::setWrittenGate(std::move(gate));
}

std::vector<std::pair<std::string, std::string>> DevServer::hostSettings() const {
  const std::string base = baseUrl();
  std::vector<std::pair<std::string, std::string>> settings = {
      {"ROUTER_BASE_URL", base},
      {"ROUTER_UPLOAD_URL", base + kRouterPath},
      {"APP_SERVER_BASE_URL", base},
      {"IP_GEO_BASE_URL", base},
      {"PUSH_PAGE_BASE_URL", base},
      {"BINDING_CHECK_BASE_URL", base},
      {"OFFICIAL_SITE_URL", base},
      {"MERCHANT_SITE_URL", base},
      // Its own origin with its port: any other program on this machine listens on another port of the
      // same host, and its pages are no pages of the service.
      {"WEB_TRUSTED_HOSTS", base}};
  // What the phone stored from an earlier run names that run's origin: it reaches this server all the same.
  if (!impl_->formerOrigins.empty()) {
    std::string former;
    for (const auto& origin : impl_->formerOrigins) former += (former.empty() ? "" : " ") + origin;
    settings.emplace_back("SERVICE_FORMER_ORIGINS", std::move(former));
  }
  return settings;
}

}  // namespace devserver
