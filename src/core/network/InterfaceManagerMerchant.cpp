// The merchant, profile, store and ticket calls of the facade, all configured requests.
#include <utility>

#include "core/network/InterfaceManager.h"
#include "core/network/RequestTypes.h"
#include "core/session/AppDataService.h"
#include "platform/json/Json.h"

using platform::Json;

namespace {

// The login gate: answers the caller at once when nobody is logged in.
bool refusedWhenLoggedOut(InterfaceManager::Completion& completion) {
  // completion is taken by reference. When someone is logged in it is left untouched, so the
  // caller can still move it into the request.
  if (AppDataService::instance().isLogin()) return false;
  // When nobody is logged in the completion is called before anything is sent. It receives false,
  // the fixed not-logged-in text and an empty ReplyObject, and the true return makes the caller
  // stop.
  completion(false, std::string(InterfaceManager::kNotLoggedInText), ReplyObject());
  return true;
}

// The four praise and attention calls share this helper and differ only in the request type. A
// missing ID sends nothing and never calls the completion.
void markBusiness(const std::optional<std::string>& businessId, std::string_view requestType,
                  InterfaceManager::Completion completion) {
  if (!businessId) return;
  // The body holds exactly two keys: the business ID and nosign set to the string "1".
  InterfaceManager::sendConfigured(Json({{"BusinessID", *businessId}, {"nosign", "1"}}), requestType,
                                   std::move(completion));
}

}  // namespace

// With no RMac nothing is sent and the completion is never called.
void InterfaceManager::getBusinessInfoWithRMac(const std::optional<std::string>& rmac, Completion completion) {
  if (!rmac) return;
  sendConfigured(Json({{"RMac", *rmac}}), kRequestTypeGetBusinessInfo, std::move(completion));
}

void InterfaceManager::updateUserInfo(const Json& fields, Completion completion) {
  // An argument that is not an object, or an empty object, sends nothing and leaves the completion
  // uncalled. Only a non-empty object reaches the server, passed through unchanged.
  if (!fields.is_object() || fields.empty()) return;
  sendConfigured(fields, kRequestTypeUpdateUserInfo, std::move(completion));
}

void InterfaceManager::getUserInfoCompletion(Completion completion) {
  if (refusedWhenLoggedOut(completion)) return;
  sendConfigured(Json::object(), kRequestTypeGetUserInfo, std::move(completion));
}

void InterfaceManager::praiseBusiness(const std::optional<std::string>& businessId, Completion completion) {
  markBusiness(businessId, kRequestTypePraiseBusiness, std::move(completion));
}

void InterfaceManager::cancelPraiseBusiness(const std::optional<std::string>& businessId, Completion completion) {
  markBusiness(businessId, kRequestTypeCancelPraiseBusiness, std::move(completion));
}

void InterfaceManager::attentionBusiness(const std::optional<std::string>& businessId, Completion completion) {
  markBusiness(businessId, kRequestTypeAttentionBusiness, std::move(completion));
}

void InterfaceManager::cancelAttentionBusiness(const std::optional<std::string>& businessId, Completion completion) {
  markBusiness(businessId, kRequestTypeCancelAttentionBusiness, std::move(completion));
}

// This call needs a login and also sets nosign to "1", as markBusiness does.
void InterfaceManager::getUserPraiseAndAttentionInfoCompletion(Completion completion) {
  if (refusedWhenLoggedOut(completion)) return;
  sendConfigured(Json({{"nosign", "1"}}), kRequestTypeGetPraiseAttentionInfo, std::move(completion));
}

void InterfaceManager::getAttentionBusinessListPageIndex(int pageIndex, int pageSize, const std::string& orderBy,
                                                         int isASC, Completion completion) {
  if (refusedWhenLoggedOut(completion)) return;
  Json body = Json::object();
  body["pageindex"] = pageIndex;
  body["pagesize"] = pageSize;
  body["orderby"] = orderBy;
  body["isAsc"] = isASC;
  // This is the only call in the file that passes FailureReply::Dropped. The others use the
  // default of sendConfigured.
  sendConfigured(body, kRequestTypeGetUserAttentionBusiness, std::move(completion), FailureReply::Dropped);
}

void InterfaceManager::getNearStoreConfigCompletion(Completion completion) {
  sendConfigured(Json::object(), kRequestTypeGetNearStoreConfig, std::move(completion));
}

// The position comes from placeTexts, not from the arguments. Note the mixed key spellings,
// page_index and Distance, which must stay as they are.
void InterfaceManager::getStoreListWith(const std::string& city, const std::string& ctype, const std::string& district,
                                        const std::string& brandid, const std::string& sortby, int range, int pageIndex,
                                        const std::string& search, double distance, Completion completion) {
  const auto place = placeTexts();
  Json body = Json::object();
  body["city"] = city;
  body["ctype"] = ctype;
  body["district"] = district;
  // geo puts longitude first. For example, longitude "116.3" and latitude "39.9" give
  // "116.3,39.9".
  body["geo"] = place.longitude + "," + place.latitude;
  body["brandid"] = brandid;
  body["sortby"] = sortby;
  body["range"] = range;
  body["page_index"] = pageIndex;
  body["search"] = search;
  body["Distance"] = distance;
  sendConfigured(body, kRequestTypeGetStoreList, std::move(completion));
}

void InterfaceManager::getNearTicketWith(int businessCategory, int orderField, int orderType, int pageIndex,
                                         int pageSize, Completion completion) {
  const auto place = placeTexts();
  Json body = Json::object();
  // This call sends the position as two separate keys rather than one geo string.
  body["Longitude"] = place.longitude;
  body["Latitude"] = place.latitude;
  body["BusinessCategory"] = businessCategory;
  body["OrderField"] = orderField;
  body["OrderType"] = orderType;
  body["PageIndex"] = pageIndex;
  body["PageSize"] = pageSize;
  sendConfigured(body, kRequestTypeGetNearTicketList, std::move(completion));
}

void InterfaceManager::getBusinessTicketWith(const std::string& businessId, Completion completion) {
  // The business ID is keyed "BID" here but "bid" in sendRequestTicketWith. Each spelling belongs
  // to its own request type.
  sendConfigured(Json({{"BID", businessId}}), kRequestTypeGetBusinessTicketList, std::move(completion));
}

void InterfaceManager::sendRequestTicketWith(const std::string& businessId, Completion completion) {
  sendConfigured(Json({{"bid", businessId}}), kRequestTypeRequestTicket, std::move(completion));
}
