// The user's own profile at the development server: the profile as the own page reloads it, the one-field
// updates of the profile editor and the avatar upload. The edits are kept in the server's data directory, so
// the demo account shows them again in the next run of `velmo`.
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "devserver/DevServer.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptFields.h"
#include "devserver/TestGate.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"

namespace devserver {

using platform::Json;

namespace {

// The test control of DevServer::setAvatarGate.
TestGate<>& avatarGate() {
  static auto* gate = new TestGate<>;
  return *gate;
}

// The fields the profile editor changes, each taken as the kept profile takes it (KeptFields.h), with the words of
// its refusal.
constexpr std::pair<const char*, const char*> kEdits[] = {{"nickName", "昵称不合法"},
                                                          {"introduction", "签名过长"},
                                                          {"gender", "参数错误"},
                                                          {"birth", "参数错误"},
                                                          {"area", "参数错误"}};

// The account of a login token; null without one. Holds the state's lock.
Json* accountOf(ServerState& state, const std::string& phone) {
  for (auto& account : state.world["accounts"]) {
    if (fieldText(account, "phone") == phone) return &account;
  }
  return nullptr;
}

Json profileOf(ServerState& state, const Json& account) {
  const std::string phone = fieldText(account, "phone");
  auto points = state.points.find(phone);
  return {{"id", fieldText(account, "userId")},
          {"phone", phone},
          {"userId", fieldText(account, "userId")},
          {"logo", fieldText(account, "logo")},
          {"nickName", fieldText(account, "nickName")},
          {"gender", account.value("gender", "1")},
          {"area", account.value("area", "深圳")},
          {"introduction", fieldText(account, "introduction")},
          {"birth", fieldText(account, "birth")},
          {"trendCover", ""},
          {"backImage", ""},
          {"integral", std::to_string(points == state.points.end() ? 0 : points->second)},
          {"money", account.value("money", "0.00")}};
}

Json updateProfile(ServerState& state, const httplib::Request& request, const Json& fields) {
  const auto phone = tokenOwner(state, request);
  if (!phone) return routerFailure("TOKEN_INVALID", "请先登录");
  const httplib::MultipartFormData* avatar = nullptr;
  for (const auto& [name, part] : request.files) {
    if (name != "logo" || part.filename.empty()) continue;
    if (part.content.size() > kMaxAvatarBytes) return routerFailure("LOGO_TOO_LARGE", "头像文件过大");
    if (!avatarKind(chatFileKind(part.content))) return routerFailure("LOGO_FORMAT", "头像格式不支持");
    avatar = &part;
  }
  for (const auto& [key, refusal] : kEdits) {
    if (!fields.contains(key)) continue;
    const std::string value = fieldText(fields, key);
    if (!keptProfileField(key, value)) return routerFailure("PARAM_ERROR", textRefusal(value, refusal));
  }
  std::string userId;
  {
    std::lock_guard lock(state.mutex);
    const Json* account = accountOf(state, *phone);
    if (!account) return routerFailure("TOKEN_INVALID", "请先登录");
    userId = fieldText(*account, "userId");
  }
  // The avatar lives only in its file. Its bytes are written whole first, outside the lock, beside where they are
  // kept and under a name a killed write leaves (which the next launch removes); once its number is drawn they wait
  // under that number (waitingAvatarFile) before any account names it, and take the account's place only once the
  // account that names them is on disk, so that a refused change leaves the avatar as it was, and a kill at any
  // moment leaves the kept account naming a picture that is there. Until then its address is answered 404: no phone
  // holds the old picture under the new address.
  std::optional<std::filesystem::path> folder;
  std::filesystem::path uploaded;
  if (avatar) {
    folder = filesFolder(state);
    if (folder) {
      uploaded = avatarFile(*folder, userId);
      uploaded += ".tmp-" + std::to_string(std::random_device{}());
    }
    if (!folder || !platform::fs::writeFileAtomically(uploaded, avatar->content)) {
      return routerFailure("LOGO_SAVE", "头像保存失败");
    }
  }
  // Until the upload waits under its number, it is this request's alone to remove; from then on it is removed under
  // the state's lock, with the change that named it, before another request may draw its number again.
  bool waiting = false;
  const auto refuse = [&](Json refusal) {
    if (avatar && !waiting) platform::fs::removeItem(uploaded);
    return refusal;
  };
  Json reply = {{"msg", "资料已更新"}};
  long version = 0;
  bool kept = false;
  {
    // This request's own wait for the account's text: the avatar moves in only once it is kept.
    KeptFileWriter::Confirmed written;
    {
      std::lock_guard lock(state.mutex);
      Json* account = accountOf(state, *phone);
      if (!account) return refuse(routerFailure("TOKEN_INVALID", "请先登录"));
      KeptFileWriter::Undo restore = restoreAccount(state, *phone);
      if (avatar) {
        // On from the newest address the account names (one still being written included) and the one kept.
        const auto shown = state.avatarVersions.find(userId);
        version = std::max(avatarNumber(fieldText(*account, "logo")),
                           shown == state.avatarVersions.end() ? 0L : shown->second) +
                  1;
        if (version > kMostAvatarNumber) return refuse(routerFailure("LOGO_SAVE", "头像保存失败"));
        const auto numbered = waitingAvatarFile(*folder, userId, version);
        if (!platform::fs::moveItem(uploaded, numbered)) return refuse(routerFailure("LOGO_SAVE", "头像保存失败"));
        uploaded = numbered;
        waiting = true;
        restore = [account = std::move(restore), numbered] {
          account();
          platform::fs::removeItem(numbered);
        };
        const std::string logo = state.baseUrl + "/avatar/" + userId + "/" + std::to_string(version) + ".jpg";
        (*account)["logo"] = logo;
        reply["logoUrl"] = logo;
      }
      for (const auto& [key, refusal] : kEdits) {
        if (fields.contains(key)) (*account)[key] = fieldText(fields, key);
      }
      if (!saveAccounts(state, restore)) {
        restore();
        return refuse(keptWorldFull());
      }
    }
    kept = written.written();
  }
  // Refused, the change and its upload were taken back together.
  if (!kept) return refuse(routerFailure("STORAGE_WRITE", kUnwrittenWords));
  if (!avatar) return routerSuccess(std::move(reply));
  avatarGate().pass();
  std::lock_guard lock(state.mutex);
  // A newer picture of the account kept first keeps its place.
  const auto shown = state.avatarVersions.find(userId);
  if (shown != state.avatarVersions.end() && shown->second >= version) {
    platform::fs::removeItem(uploaded);
    return routerSuccess(std::move(reply));
  }
  if (!platform::fs::moveItem(uploaded, avatarFile(*folder, userId))) {
    // The account names a picture it does not have: it names the one it has again.
    Json* account = accountOf(state, *phone);
    if (account && shown != state.avatarVersions.end()) {
      (*account)["logo"] = state.baseUrl + "/avatar/" + userId + "/" + std::to_string(shown->second) + ".jpg";
    } else if (account) {
      account->erase("logo");
    }
    saveAccounts(state, {});
    platform::fs::removeItem(uploaded);
    return routerFailure("LOGO_SAVE", "头像保存失败");
  }
  state.avatarVersions[userId] = version;
  return routerSuccess(std::move(reply));
}

}  // namespace

std::optional<Json> answerProfile(ServerState& state, const httplib::Request& request, const std::string& method,
                                  const Json& fields) {
  // The account service's own profile call (the facade's completion of a profile, with its avatar as "logo") is the
  // same update under the same proof, a login.
  if (method == "tarka.velmo.user.info.update" || method == "tarka.user.velmo.update") {
    return updateProfile(state, request, fields);
  }
  if (method != "tarka.velmo.user.info.get") return std::nullopt;
  const auto phone = tokenOwner(state, request);
  if (!phone) return routerFailure("TOKEN_INVALID", "请先登录");
  std::lock_guard lock(state.mutex);
  const Json* account = accountOf(state, *phone);
  if (!account) return routerFailure("TOKEN_INVALID", "请先登录");
  return routerSuccess({{"userInfo", profileOf(state, *account)}, {"bizInfo", Json::array()}});
}

void addAvatarRoutes(RouteTable& server, ServerState& state) {
  server.Get(R"(/avatar/([A-Za-z0-9_-]{1,64})/([0-9]{1,9})\.jpg)",
             [&state](const httplib::Request& request, httplib::Response& response) {
               std::optional<std::filesystem::path> file;
               {
                 std::lock_guard lock(state.mutex);
                 const std::string userId = request.matches[1].str();
                 // Only the avatars of this world's accounts, read from the file without the lock; an address
                 // past the kept picture's number names one not kept yet (or never), which no phone may hold as
                 // the kept one.
                 const auto kept = state.avatarVersions.find(userId);
                 const long asked = std::strtol(request.matches[2].str().c_str(), nullptr, 10);
                 if (kept != state.avatarVersions.end() && asked <= kept->second) {
                   const auto folder =
                       state.dataDirectory.empty() ? state.privateFolder.path() : std::optional(state.dataDirectory);
                   if (folder) file = avatarFile(*folder, userId);
                 }
               }
               auto avatar = file ? openAvatar(*file) : std::nullopt;
               if (!avatar) {
                 response.status = 404;
                 return;
               }
               const char* type = avatar->kind() == "png" ? "image/png" : "image/jpeg";
               if (!std::move(*avatar).answer(response, type)) response.status = 500;
             });
}

void DevServer::setAvatarGate(std::function<void()> gate) { avatarGate().set(std::move(gate)); }

}  // namespace devserver
