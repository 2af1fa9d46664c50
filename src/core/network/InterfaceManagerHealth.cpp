// The smart-scale calls of the facade: signed router calls whose bodies the health screen builds.
#include <utility>

#include "core/network/HealthDataModels.h"
#include "core/network/InterfaceManager.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/Json.h"

using platform::Json;

namespace {

// The returned reference points either at the caller's own body or at one function-local empty
// object. Neither is copied, and both outlive the call that uses them.
const Json& bodyOrEmpty(const Json& body) {
  // A function-local static is built once on first use, and the language makes that first
  // initialization thread-safe.
  static const Json kEmpty = Json::object();
  return body.is_object() ? body : kEmpty;
}

}  // namespace

// The health calls pass only a failure text, with no success text. Any body that is not a JSON
// object is sent as an empty object through bodyOrEmpty.
void InterfaceManager::healthHeartbeat(const Json& body, Completion completion) {
  sendRouterReplying("tarka.steelyard.heartbeat.data", bodyOrEmpty(body), &JavaBasicRespondModel::classInfo(),
                     "维墨秤-发送心跳信号失败", std::move(completion));
}

void InterfaceManager::healthScan(const Json& body, Completion completion) {
  sendRouterReplying("tarka.steelyard.scan.qr.code", bodyOrEmpty(body), &HealthScanModel::classInfo(),
                     "维墨秤-扫描上传失败", std::move(completion));
}

void InterfaceManager::healthGetCurrentData(const Json& body, Completion completion) {
  // Three of the seven health calls pass a trailing true: this one, healthGetHealthData and
  // healthGetBasicData. The heartbeat, scan, history and set calls leave that argument to the
  // default of sendRouterReplying.
  sendRouterReplying("tarka.steelyard.current.data.get", bodyOrEmpty(body), &HealthCurrentDataModel::classInfo(),
                     "维墨秤-获取扫描数据失败", std::move(completion), true);
}

void InterfaceManager::healthGetHealthData(const Json& body, Completion completion) {
  sendRouterReplying("tarka.steelyard.data.get", bodyOrEmpty(body), &HealthDataModel::classInfo(),
                     "维墨秤-登录后查询最新的体检数据失败", std::move(completion), true);
}

void InterfaceManager::healthGetHistoryData(const Json& body, Completion completion) {
  sendRouterReplying("tarka.steelyard.history.data.get", bodyOrEmpty(body), &HealthHistoryDataModel::classInfo(),
                     "维墨秤-查询历史数据失败", std::move(completion));
}

// Setting and fetching the basic data use separate router methods and separate reply models.
// JavaBasicRespondModel is used here and HealthBasicData for the get.
void InterfaceManager::healthSetBasicData(const Json& body, Completion completion) {
  sendRouterReplying("tarka.steelyard.basic.data.set", bodyOrEmpty(body), &JavaBasicRespondModel::classInfo(),
                     "维墨秤-设置基本数据失败", std::move(completion));
}

void InterfaceManager::healthGetBasicData(const Json& body, Completion completion) {
  sendRouterReplying("tarka.steelyard.basic.data.get", bodyOrEmpty(body), &HealthBasicData::classInfo(),
                     "维墨秤-获取用户基本数据失败", std::move(completion), true);
}

void InterfaceManager::judgeOrderMessageCompletion(Completion /*completion*/) {}

void InterfaceManager::getUnreadMessageCompletion(Completion /*completion*/) {}

void InterfaceManager::modifyMessageType(const Json& /*type*/, Completion /*completion*/) {}
