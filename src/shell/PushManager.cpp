#include "shell/PushManager.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/network/InterfaceManager.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/PushMessageModel.h"
#include "core/storage/DBHelper.h"
#include "core/storage/PushInfoModel.h"
#include "platform/bundle/Bundle.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/media/AudioPlayer.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/MainTabBarController.h"

using platform::Json;

namespace {

// The push service caps a whole payload at 4 KB, so a longer field did not come from it.
constexpr size_t kMaxPushText = 4096;

// A payload value as the app writes it into a notice: text as it is, a number as its decimal text. Anything
// else (an object, a list, a flag) or an over-long text is no value at all.
std::optional<std::string> text(const Json& value) {
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    if (s.size() > kMaxPushText) return std::nullopt;
    return s;
  }
  if (value.is_number_integer())
    return value.is_number_unsigned() ? std::to_string(value.get<uint64_t>()) : std::to_string(value.get<int64_t>());
  if (value.is_number()) return platform::dumpJson(value);
  return std::nullopt;
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string nowInMilliseconds() {
  const auto now = platform::Process::current().clock().wallNow();
  const double ms = std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lf", ms);
  return buffer;
}

}  // namespace

PushManager& PushManager::instance() { return platform::Process::current().singleton<PushManager>(); }

const std::shared_ptr<platform::media::AudioPlayer>& PushManager::audioPlayer() {
  if (!playerLoaded_) {
    playerLoaded_ = true;
    if (auto path = platform::Bundle::main().pathForResource("Pushin", "caf")) {
      audioPlayer_ = platform::media::AudioPlayer::withContentsOfFile(path->string());
      if (audioPlayer_) audioPlayer_->prepareToPlay();
    }
  }
  return audioPlayer_;
}

void PushManager::handlePushInfo(const Json& payload) {
  const Json* aps = member(payload, "aps");
  const Json* alert = aps ? member(*aps, "alert") : nullptr;
  auto read = [](const Json* value) { return value ? text(*value) : std::nullopt; };
  auto id = read(member(payload, "ID"));
  auto logo = read(member(payload, "LogoUrl"));
  auto title = read(member(payload, "MessageTitle"));
  auto alertText = read(alert);
  auto coord = read(member(payload, "Coord"));
  // A missing, mistyped or over-long required value drops the whole payload before any sound or storage.
  if (!id || !logo || !title || !alertText || !coord) return;

  auto& application = ui::Application::shared();
  const bool active = application.applicationState() == ui::ApplicationState::Active;
  if (active) {
    if (auto& player = audioPlayer(); player && !player->isPlaying()) player->play();
  }

  PushInfoModel notice;
  notice.ID = std::move(id);
  notice.LogoUrl = std::move(logo);
  notice.MessageTitle = std::move(title);
  notice.alert = std::move(alertText);
  notice.geo = std::move(coord);
  notice.date = nowInMilliseconds();
  const bool discount = read(member(payload, "type")) == "1";
  if (!discount) notice.mid = "0";
  DBHelper::instance().insertOrUpdatePushInfo(notice, discount ? "nearbyDiscountInfo" : "messageInfo");
  // An inbox on screen shows the notice now, not at the next pull.
  platform::NotificationCenter::defaultCenter().post(kReloadNotification);

  if (!active) {
    auto app = AppDelegate::shared();
    if (!app) return;
    auto tabs = app->tabBarController();
    tabs->view();
    if (tabs->viewControllers().empty()) return;
    tabs->setSelectedIndex(0);
    if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().front())) {
      stack->popToRootViewControllerAnimated(false);
    }
  }
}

void PushManager::loadPushMessagesList() {
  Json parameters = Json::object();
  if (auto newest = DBHelper::instance().getMaxPushInfoId(); newest && !newest->empty()) {
    parameters["since_id"] = *newest;
  }
  InterfaceManager::getPushMessageList(parameters, [](bool success, const auto&, const ReplyObject& reply) {
    if (!success) return;
    auto list = reply.as<PushMessageListModel>();
    if (!list || storePushMessageList(*list) == 0) return;
    platform::NotificationCenter::defaultCenter().post(kReloadNotification);
  });
}

namespace {

// The parts of a pulled notice that both lists store alike; each list has its own ID.
PushInfoModel noticeOf(const PushMessageModel& item) {
  PushInfoModel notice;
  notice.MessageTitle = item.title;
  notice.LogoUrl = item.cover_pic;
  notice.alert = item.text;
  notice.geo = item.geo;
  notice.date = item.timestamp;
  return notice;
}

}  // namespace

size_t PushManager::storePushMessageList(const PushMessageListModel& list) {
  std::vector<PushInfoModel> notices;
  notices.reserve(list.Data.size());
  for (const auto& item : list.Data) {
    PushInfoModel& notice = notices.emplace_back(noticeOf(item));
    notice.ID = item.id;
    notice.mid = item.mid;
  }
  // One commit for the page, and a page that cannot be stored whole leaves the inbox as it was.
  return DBHelper::instance().insertOrUpdatePushInfoList(notices, "messageInfo") ? notices.size() : 0;
}

void PushManager::loadPushDiscountMessageList() {
  InterfaceManager::getMessageWithPage(Json::object(), [](bool success, const auto&, const ReplyObject& reply) {
    if (!success) return;
    // The router transport reads the nearby-discount reply into its message envelope, not the class the call
    // names.
    auto list = reply.as<JavaResponedMessageModel>();
    if (!list || list->data.empty()) return;
    std::vector<PushInfoModel> notices;
    notices.reserve(list->data.size());
    for (const auto& item : list->data) {
      PushInfoModel& notice = notices.emplace_back(noticeOf(item));
      notice.ID = item.idstr;
    }
    DBHelper::instance().insertOrUpdatePushInfoList(notices, "nearbyDiscountInfo");
    platform::NotificationCenter::defaultCenter().post(kReloadNotification);
  });
}
