// The push, nearby, voucher and seller-subscription calls of the facade.
#include <utility>

#include "core/network/GetOrderModel.h"
#include "core/network/InterfaceManager.h"
#include "core/network/MyVoucherModel.h"
#include "core/network/NeabyPageModel.h"
#include "core/network/NearbyMerchantsModel.h"
#include "core/network/PushMessageModel.h"
#include "core/session/DeviceUDID.h"
#include "platform/json/Json.h"
#include "platform/json/JsonBaseModel.h"

using platform::Json;

namespace {

// The caller's entries over the built body; a key the body has keeps its place and takes the caller's value.
void overlay(Json& body, const Json& parameters) {
  // Anything that is not an object is ignored, leaving the body as built. Each caller key either
  // replaces the value already in the body or is added. For example, a body with geo and city,
  // overlaid with {"geo":"1,2","page":3}, keeps city, takes "1,2" for geo and gains page.
  if (!parameters.is_object()) return;
  for (const auto& [key, value] : parameters.items()) body[key] = value;
}

// The body of the nearby calls: client fields, the located position and city, then the caller's entries.
Json nearbyBody(const Json& parameters) {
  // The caller's entries are applied last. A caller can therefore replace geo, city or any client
  // field in the body.
  const auto place = InterfaceManager::placeTexts();
  Json body = InterfaceManager::clientFields();
  body["geo"] = place.longitude + "," + place.latitude;
  body["city"] = place.city;
  overlay(body, parameters);
  return body;
}

}  // namespace

// Only since_id, count and page are copied from the parameters, each as text. geo always comes
// from placeTexts and cannot be overridden here. This body has no client fields or city, unlike
// nearbyBody.
void InterfaceManager::getNearbyMessageListWithPage(const Json& parameters, Completion completion) {
  Json body = Json::object();
  for (const char* key : {"since_id", "count", "page"}) body[key] = parameterText(parameters, key);
  const auto place = placeTexts();
  body["geo"] = place.longitude + "," + place.latitude;
  sendAppServer(apiBase() + "/place/" + "nearby_timeline", body, &platform::JsonBaseModel::classInfo(), false, false,
                "获取周边消息列表成功", "获取周边消息列表失败", std::move(completion));
}

void InterfaceManager::getPushMessageList(const Json& parameters, Completion completion) {
  Json body = Json::object();
  // The device ID is set first, so a caller entry named avosDeviceID replaces it through overlay.
  body["avosDeviceID"] = DeviceUDID::UDID();
  overlay(body, parameters);
  sendAppServer(apiBase() + "/" + actionPiece("home_timeline") + "/" + "home_timeline", body,
                &PushMessageListModel::classInfo(), false, false, "获取推送消息列表成功", "获取推送消息列表失败",
                std::move(completion));
}

void InterfaceManager::getNearbyMessage(const Json& parameters, long type, Completion completion) {
  // Type 0 picks "home" and 1 picks "config". Every other value, including negative ones, picks
  // "brand". For example, type 2 builds a path ending in category/brand and parses the reply as
  // NeabyPageListModel.
  const char* word = type == 0 ? "home" : type == 1 ? "config" : "brand";
  // Only type 1 expects the filter model; every other type expects the page list model.
  const platform::ModelClass* replyClass =
      type == 1 ? &NearbyFilterModel::classInfo() : &NeabyPageListModel::classInfo();
  sendAppServer(apiRoot() + "/" + actionPiece("category") + "/" + "category" + "/" + word, nearbyBody(parameters),
                replyClass, false, false, "获取周边分类成功", "获取周边分类失败", std::move(completion));
}

void InterfaceManager::getNearbyMerchantsMessage(const Json& parameters, Completion completion) {
  sendAppServer(apiRoot() + "/" + actionPiece("storelist") + "/" + "storelist", nearbyBody(parameters),
                &NearbyMerchantsListModel::classInfo(), false, false, "获取周边商户成功", "获取周边商户失败",
                std::move(completion));
}

// The status entry becomes the last path segment, and only the two paging keys go in the body. If
// status is absent, the path ends in whatever text parameterText yields for it.
void InterfaceManager::getMyVoucherList(const Json& parameters, Completion completion) {
  Json body = Json::object();
  body["pagesize"] = parameterText(parameters, "pagesize");
  body["pageindex"] = parameterText(parameters, "pageindex");
  sendAppServer(apiRoot() + "/" + "vouchers" + "/" + parameterText(parameters, "status"), body,
                &MyVoucherModel::classInfo(), false, true, "获取优惠券列表成功", "获取优惠券列表失败",
                std::move(completion));
}

void InterfaceManager::usingVoucher(const Json& parameters, Completion completion) {
  // The caller's object is sent as the body unchanged, and the path is fixed.
  sendAppServer(apiRoot() + "/" + "vouchers/using", parameters.is_object() ? parameters : Json::object(),
                &MyVoucherModel::classInfo(), false, true, "请求使用优惠券成功", "请求使用优惠券失败",
                std::move(completion));
}

void InterfaceManager::getMessageWithPage(const Json& parameters, Completion completion) {
  // Router calls in this file take a failure text only. A body that is not an object is swapped
  // for an empty one.
  sendRouterReplying("tarka.router.elec.fence.push.message.get", parameters.is_object() ? parameters : Json::object(),
                     &PushDiscountListModel::classInfo(), "获取身边列表失败", std::move(completion));
}

void InterfaceManager::getOrderListCompletion(Completion completion) {
  sendRouterReplying("tarka.router.elec.fence.rss.seller.get", Json::object(), &GetOrderListModel::classInfo(),
                     "获取订阅列表失败", std::move(completion));
}

void InterfaceManager::orderMessageType(const Json& parameters, Completion completion) {
  // orderMessageType and refuseMessageCompletion use the same router method. This one sends the
  // caller's object, while the refusal always sends an empty body.
  sendRouterReplying("tarka.router.elec.fence.rss.seller.update", parameters.is_object() ? parameters : Json::object(),
                     &GetOrderListModel::classInfo(), "订阅失败", std::move(completion));
}

void InterfaceManager::refuseMessageCompletion(Completion completion) {
  sendRouterReplying("tarka.router.elec.fence.rss.seller.update", Json::object(), &GetOrderListModel::classInfo(),
                     "拒绝消息失败", std::move(completion));
}
