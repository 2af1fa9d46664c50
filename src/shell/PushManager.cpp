#include "shell/PushManager.h"

#include <chrono>
#include <cstdio>

#include "core/network/InterfaceManager.h"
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

// A payload value as the app writes it into a notice: text as it is, a number as its decimal text.
std::optional<std::string> text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number()) return platform::dumpJson(value);
  if (value.is_boolean()) return std::string(value.get<bool>() ? "1" : "0");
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
  const Json* id = member(payload, "ID");
  const Json* logo = member(payload, "LogoUrl");
  const Json* title = member(payload, "MessageTitle");
  const Json* aps = member(payload, "aps");
  const Json* alert = aps ? member(*aps, "alert") : nullptr;
  const Json* coord = member(payload, "Coord");
  if (!id || !logo || !title || !alert || !coord) return;

  auto& application = ui::Application::shared();
  const bool active = application.applicationState() == ui::ApplicationState::Active;
  if (active) {
    if (auto& player = audioPlayer(); player && !player->isPlaying()) player->play();
  }

  PushInfoModel notice;
  notice.ID = text(*id);
  notice.LogoUrl = text(*logo);
  notice.MessageTitle = text(*title);
  notice.alert = text(*alert);
  notice.geo = text(*coord);
  notice.date = nowInMilliseconds();
  const Json* type = member(payload, "type");
  const bool discount = type && text(*type) == "1";
  if (!discount) notice.mid = "0";
  DBHelper::instance().insertOrUpdatePushInfo(notice, discount ? "nearbyDiscountInfo" : "messageInfo");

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
  InterfaceManager::getPushMessageList(parameters, [](bool success, std::optional<std::string>, ReplyObject reply) {
    if (!success) return;
    auto list = reply.as<PushMessageListModel>();
    if (!list || storePushMessageList(*list) == 0) return;
    platform::NotificationCenter::defaultCenter().post(kReloadNotification);
  });
}

size_t PushManager::storePushMessageList(const PushMessageListModel& list) {
  for (const auto& item : list.Data) {
    PushInfoModel notice;
    notice.ID = item.id;
    notice.MessageTitle = item.title;
    notice.LogoUrl = item.cover_pic;
    notice.alert = item.text;
    notice.geo = item.geo;
    notice.mid = item.mid;
    notice.date = item.timestamp;
    DBHelper::instance().insertOrUpdatePushInfo(notice, "messageInfo");
  }
  return list.Data.size();
}

void PushManager::loadPushDiscountMessageList() {
  InterfaceManager::getMessageWithPage(Json::object(), [](bool success, std::optional<std::string>, ReplyObject reply) {
    if (!success) return;
    auto list = reply.as<PushDiscountListModel>();
    if (!list || !list->data.has_value() || !list->data->is_array() || list->data->empty()) return;
    for (const Json& item : *list->data) {
      PushInfoModel notice;
      if (const Json* v = member(item, "idstr")) notice.ID = text(*v);
      if (const Json* v = member(item, "title")) notice.MessageTitle = text(*v);
      if (const Json* v = member(item, "cover_pic")) notice.LogoUrl = text(*v);
      if (const Json* v = member(item, "text")) notice.alert = text(*v);
      if (const Json* v = member(item, "geo")) notice.geo = text(*v);
      if (const Json* v = member(item, "timestamp")) notice.date = text(*v);
      DBHelper::instance().insertOrUpdatePushInfo(notice, "nearbyDiscountInfo");
    }
    platform::NotificationCenter::defaultCenter().post(kReloadNotification);
  });
}
