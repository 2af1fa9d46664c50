#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/network/ResultModel.h"
#include "core/network/WebService.h"
#include "platform/json/JsonFwd.h"

// The one facade through which screens and services talk to the servers. It holds nothing between calls:
// each call reads the device identifier, the router address, the located place and the user defaults
// afresh, sends one request and calls its completion once. Calls may be made from any thread; completions run
// on the main thread, except a refusal for lack of network, which arrives at once on the calling thread.
class InterfaceManager {
 public:
  // success, the message for the user (none when the server gave none), the reply (empty for none).
  using Completion = std::function<void(bool success, std::optional<std::string> message, ReplyObject reply)>;

  // The no-network text that a refused call hands its completion.
  static constexpr const char* kNoNetworkText = "网络不可用,请检查网络设置";

  // --- Address forms and helpers. Any thread.
  // The app server's address with no path.
  static std::string apiRoot();
  // apiRoot() followed by "/app".
  static std::string apiBase();
  // The API base, "/", the action word and its path piece from the action table (empty when it has none).
  static std::string actionAddress(std::string_view word);
  // The path piece of an action word from the action table; empty when it has none.
  static std::string actionPiece(std::string_view word);
  // A caller's value as "%@" writes it: text as it is, a number as its decimal text; empty when missing.
  static std::string parameterText(const platform::Json& parameters, const char* key);
  // The address followed by "?iosuuid=" and the device identifier, nothing escaped.
  static std::string urlConfig(std::string_view url);
  // The address with "key=value" pairs of an object appended in its order, joined by "&", nothing escaped.
  static std::string getUrlWithBaseUrl(std::string_view url, const platform::Json& parameters);
  static std::string documentFilePath(std::string_view name);
  // `ukey`, `key` and `ucode`: the client key, its Base64 form and the device identifier.
  static platform::Json clientFields();

  // --- The device's session with the app server and the app.
  static void getAppsListWithParameters(const platform::Json& parameters, Completion completion);
  static void getRecommendAppsCategoriesCompletion(Completion completion);
  static void updateDeviceTokenCompletion(Completion completion);
  static void appRegistrationIDCompletion(Completion completion);
  // The heartbeat.
  static void appAuthorizedCertificationCompletion(Completion completion);
  static void appExitWithCompletion(Completion completion);
  static void getAppConfigCompletion(Completion completion);
  static void getWiFiListCompletion(Completion completion);
  // Opens the binding-check page of the configuration for this device; the answer is not read.
  static void getPingBaidu();
  // Looks the city up by the device's public address. A found city goes into the location model; the
  // completion is called only when the lookup fails.
  static void getCityCompletion(Completion completion);
  static void getPriorityWiFiList(Completion completion);

  // --- Account, points and laptop portal.
  static void userRegistrationWithParameter(const platform::Json& parameter, const std::string& filePath,
                                            const std::string& fileName, bool codeType, Completion completion);
  static void userLoginWith(const std::string& phone, const std::string& password, Completion completion);
  static void userGetIntegralWith(const std::string& relatedId, long type, const std::string& remark,
                                  const std::string& platform, Completion completion);
  static void userSendVerifycode(const std::string& phone, const std::string& countrycode, bool codeType,
                                 Completion completion);
  static void verifyCodeWith(const std::string& phone, const std::string& authcode, bool type, Completion completion);
  static void updatePassword(const std::string& phone, const std::string& newPassword, bool codeType,
                             Completion completion);
  // `pageIndex` and `pagesize` of the parameters page the history.
  static void userIntegrallistWith(const platform::Json& parameters, Completion completion);
  static void userIntegralcommoditylistCompletion(Completion completion);
  // `AuthCode` of the parameters is the laptop's authorisation code.
  static void notebookRegistrationID(const platform::Json& parameters, Completion completion);
  // `registrationid` of the parameters is the laptop's registration.
  static void notebookAuthorizedCertification(const platform::Json& parameters, Completion completion);

  // --- Push, nearby, voucher and subscription calls.
  static void getNearbyMessageListWithPage(const platform::Json& parameters, Completion completion);
  static void getPushMessageList(const platform::Json& parameters, Completion completion);
  // Type 0: the home categories; 1: the filter options; any other: the chain-store brands.
  static void getNearbyMessage(const platform::Json& parameters, long type, Completion completion);
  static void getNearbyMerchantsMessage(const platform::Json& parameters, Completion completion);
  static void getMyVoucherList(const platform::Json& parameters, Completion completion);
  static void usingVoucher(const platform::Json& parameters, Completion completion);
  static void getMessageWithPage(const platform::Json& parameters, Completion completion);
  static void getOrderListCompletion(Completion completion);
  static void orderMessageType(const platform::Json& parameters, Completion completion);
  static void refuseMessageCompletion(Completion completion);

  // --- Smart scale. The body is the caller's, sent unchanged.
  static void healthHeartbeat(const platform::Json& body, Completion completion);
  static void healthScan(const platform::Json& body, Completion completion);
  static void healthGetCurrentData(const platform::Json& body, Completion completion);
  static void healthGetHealthData(const platform::Json& body, Completion completion);
  static void healthGetHistoryData(const platform::Json& body, Completion completion);
  static void healthSetBasicData(const platform::Json& body, Completion completion);
  static void healthGetBasicData(const platform::Json& body, Completion completion);
  // Kept for callers of the order messages; they send nothing and never complete.
  static void judgeOrderMessageCompletion(Completion completion);
  static void getUnreadMessageCompletion(Completion completion);
  static void modifyMessageType(const platform::Json& type, Completion completion);

  // --- Friends, groups and chat (configured requests). A missing argument that a call needs sends nothing
  // and never completes.
  static void chatGetHotChatWithMethodId(int methodId, double longitude, double latitude, int pageNo,
                                         Completion completion);
  static void getFriendList(const std::optional<std::string>& updateTime, Completion completion);
  static void getUserCollectGroupsCompletion(Completion completion);
  static void findFriendsByKeyWord(const std::optional<std::string>& keyWord, Completion completion);
  static void updateFriendMark(const std::optional<std::string>& friendId, const std::string& remark,
                               Completion completion);
  static void addUserGroup(const std::optional<std::string>& groupId, Completion completion);
  static void deleteUserGroup(const std::optional<std::string>& groupId, Completion completion);
  static void getUserJoinedGroupsCompletion(Completion completion);
  static void deleteFriendById(const std::optional<std::string>& friendId, Completion completion);
  static void requestAddFriend(const std::optional<std::string>& friendId, const std::string& friendResource,
                               const std::string& remark, Completion completion);
  static void findFriendByPhone(const std::optional<std::string>& phone, Completion completion);
  static void findFriendById(const std::optional<std::string>& friendId, Completion completion);
  static void findUserById(const std::optional<std::string>& userId, Completion completion);
  static void handleFriendRequest(const std::optional<std::string>& friendId,
                                  const std::optional<std::string>& handleResult, const std::string& remark,
                                  Completion completion);
  static void getFriendRequest(const std::optional<std::string>& type, const std::optional<std::string>& handleResult,
                               Completion completion);
  static void getChatLog(const std::optional<std::string>& convId, int limitNum, Completion completion);
  static void getActiveUserList(const std::string& groupId, const std::optional<std::string>& longitude,
                                const std::optional<std::string>& latitude, Completion completion);
  static void getHotChatTypeCompletion(Completion completion);
  static void getNearHotChatWithType(const std::string& type, int pageNo, int pageSize, Completion completion);

  // --- Merchants, the user's profile, stores and tickets (configured requests). The calls with a login gate
  // answer (NO, "当前未登录") at once, on the calling thread, while nobody is logged in.
  static constexpr const char* kNotLoggedInText = "当前未登录";
  static void getBusinessInfoWithRMac(const std::optional<std::string>& rmac, Completion completion);
  static void updateUserInfo(const platform::Json& fields, Completion completion);
  static void getUserInfoCompletion(Completion completion);
  static void praiseBusiness(const std::optional<std::string>& businessId, Completion completion);
  static void cancelPraiseBusiness(const std::optional<std::string>& businessId, Completion completion);
  static void attentionBusiness(const std::optional<std::string>& businessId, Completion completion);
  static void cancelAttentionBusiness(const std::optional<std::string>& businessId, Completion completion);
  static void getUserPraiseAndAttentionInfoCompletion(Completion completion);
  static void getAttentionBusinessListPageIndex(int pageIndex, int pageSize, const std::string& orderBy, int isASC,
                                                Completion completion);
  static void getNearStoreConfigCompletion(Completion completion);
  static void getStoreListWith(const std::string& city, const std::string& ctype, const std::string& district,
                               const std::string& brandid, const std::string& sortby, int range, int pageIndex,
                               const std::string& search, double distance, Completion completion);
  static void getNearTicketWith(int businessCategory, int orderField, int orderType, int pageIndex, int pageSize,
                                Completion completion);
  static void getBusinessTicketWith(const std::string& businessId, Completion completion);
  static void sendRequestTicketWith(const std::string& businessId, Completion completion);

  // --- Completion rules shared by the facade's calls.
  // The transport callbacks of the app-server completion rule for one call. With `quoteServer`, a failure the server
  // answered in plain words of its own (a point its disk did not take) gives those words in place of the fixed text.
  static std::pair<WebService::Success, WebService::Failure> appServerRule(Completion completion,
                                                                           std::string successText,
                                                                           std::string failureText,
                                                                           bool quoteServer = false);
  // An app-server call with its fixed texts: code 0 gives (YES, success text, reply); another code gives
  // (NO, the server's message, reply); the no-network refusal gives (NO, its text); any other failure gives
  // (NO, failure text). The account calls a person makes on the account screens pass UserInitiated.
  static void sendAppServer(const std::string& url, const platform::Json& body, const platform::ModelClass* replyClass,
                            bool json, bool bearer, std::string successText, std::string failureText,
                            Completion completion, WebService::Priority priority = WebService::Priority::Background);
  // A signed router call with the app-server completion rule.
  static void sendRouter(const std::string& method, const platform::Json& body, const platform::ModelClass* replyClass,
                         std::string successText, std::string failureText, Completion completion,
                         WebService::Priority priority = WebService::Priority::Background);

  // A signed router call with the router completion rule: a reply gives (error count is 0, the first error
  // description, the reply); any failure, the no-network refusal included, gives (NO, failure text).
  static void sendRouterReplying(const std::string& method, const platform::Json& body,
                                 const platform::ModelClass* replyClass, std::string failureText, Completion completion,
                                 bool logReply = false);
  // What a configured request's failure carries besides the flag and the message.
  enum class FailureReply { Passed, Dropped };
  // A configured request: (the flag, the result's message, its reply), the reply dropped on failure when
  // asked.
  static void sendConfigured(const platform::Json& parameters, std::string_view requestType, Completion completion,
                             FailureReply onFailure = FailureReply::Passed);
  // The located place as request texts: longitude, latitude ("0" before any fix) and the city.
  struct PlaceTexts {
    std::string longitude;
    std::string latitude;
    std::string city;
  };
  static PlaceTexts placeTexts();

  InterfaceManager() = delete;
};
