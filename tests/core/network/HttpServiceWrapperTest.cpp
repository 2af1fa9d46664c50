/*
 * Checks how the wrapper turns a table entry plus caller parameters into a ConfiguredRequest
 * without sending it. prepareRequest is called directly, and its method, URL, headers, form fields
 * and reply reader are inspected. The fixture installs seven entries covering router and plain
 * kinds, mixed-case and unsupported methods, header flags, and reply classes that are absent,
 * empty or unknown. Separate tests check every request type in the shipped table and the base64
 * text the wrapper makes from an image.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/network/CoreReplyModels.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/RequestTypes.h"
#include "core/session/AppDataService.h"
#include "platform/json/Json.h"
#include "platform/net/CompoundReplyReader.h"
#include "platform/net/FormBody.h"
#include "platform/net/JsonReplyReader.h"
#include "platform/net/RawReplyReader.h"
#include "platform/plist/PropertyList.h"
#include "platform/settings/Settings.h"
#include "platform/text/Base64.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"
#include "support/RouterSignature.h"
#include "support/TestProcess.h"

using platform::Json;
using platform::PlistValue;
namespace net = platform::net;

namespace {

// Builds one table entry. A nullopt returnClass leaves the key out entirely, which differs from an
// empty string: routerNoAuth with "" gets a generic reply class.
PlistValue entry(const char* base, const char* path, const char* method, bool router,
                 std::optional<const char*> returnClass, PlistValue headers = PlistValue::dictionary()) {
  PlistValue e = PlistValue::dictionary();
  e.set("baseURL", PlistValue(base));
  e.set("requestPath", PlistValue(path));
  e.set("methodType", PlistValue(method));
  e.set("isJavaAPI", PlistValue::boolean(router));
  if (returnClass) e.set("returnClass", PlistValue(*returnClass));
  e.set("requestHeaders", std::move(headers));
  return e;
}

PlistValue headers(std::initializer_list<std::pair<const char*, PlistValue>> items) {
  PlistValue h = PlistValue::dictionary();
  for (const auto& [k, v] : items) h.set(k, v);
  return h;
}

class HttpServiceWrapperTest : public velmo_test::ProcessTest {
 protected:
  HttpServiceWrapperTest() {
    registerCoreReplyModels();
    // Only the resolved text of this base is checked, since nothing in these tests is sent.
    platform::Settings::shared().override("ROUTER_BASE_URL", "http://127.0.0.1:9");
    PlistValue table = PlistValue::dictionary();
    // The lowercase "post" checks that methods are compared in upper case. The token flag asks for
    // the session token.
    table.set("login", entry("$(ROUTER_BASE_URL)/forward/api/rest/router", "tarka.velmo.user.login", "post", true,
                             "LoginInfoModel", headers({{"token", PlistValue::boolean(true)}})));
    table.set("routerNoAuth", entry("http://r/x", "tarka.velmo.friend.list", "POST", true, "",
                                    headers({{"token", PlistValue::boolean(false)}})));
    // NoSuchClass matches no registered class. The ClientId flag asks for a header whose value the
    // wrapper supplies.
    table.set(
        "plainPost",
        entry("http://s/api", "/praise", "POST", false, "NoSuchClass",
              headers({{"ClientId", PlistValue::boolean(true)}, {"Content-Type", PlistValue("application/json")}})));
    // The path holds a space and non-ASCII text, and the base ends in a slash, to exercise
    // escaping and joining.
    table.set("plainGet", entry("http://s/api/", "stores 列表", "get", false, std::nullopt,
                                headers({{"CONTENT-TYPE", PlistValue("text/html")}})));
    table.set("routerDelete", entry("http://r/x", "m", "DELETE", true, std::nullopt));
    // PUT and the made-up FETCH are methods that prepareRequest refuses.
    table.set("put", entry("http://s", "/p", "PUT", false, std::nullopt));
    table.set("bogus", entry("http://s", "/p", "FETCH", false, std::nullopt));
    HttpServiceWrapper::instance().setMethodDict(table);
  }
  HttpServiceWrapper& wrapper() { return HttpServiceWrapper::instance(); }
  // std::get throws if the body is not a form body, so these helpers only suit requests that post
  // fields.
  static velmo_test::Fields formFields(const ConfiguredRequest& r) {
    velmo_test::Fields fields;
    for (const auto& [k, v] : std::get<net::FormBody>(r.request.body).fields) fields.emplace_back(k, v);
    return fields;
  }
  // Returns nullopt when the key is absent, so tests can tell a missing field from an empty one.
  static std::optional<std::string> field(const ConfiguredRequest& r, std::string_view key) {
    return velmo_test::fieldValue(formFields(r), key);
  }
};

TEST_F(HttpServiceWrapperTest, RouterEntriesPostSignedFieldsToTheBaseAddress) {
  AppDataService::instance().setToken("tok");
  // The caller's "method" value is overwritten with the entry's requestPath, and the URL is the
  // base alone.
  auto login = wrapper().prepareRequest("login", Json{{"phone", "13800138000"}, {"method", "spoofed"}});
  ASSERT_TRUE(login);
  EXPECT_EQ(login->request.method, net::HttpMethod::Post) << "methods compare in upper case";
  EXPECT_EQ(login->request.url, "http://127.0.0.1:9/forward/api/rest/router");
  EXPECT_TRUE(login->isJavaAPI);
  EXPECT_EQ(login->replyClass, &LoginInfoModel::classInfo());
  EXPECT_EQ(field(*login, "method"), "tarka.velmo.user.login");
  EXPECT_FALSE(field(*login, "timestamp")) << "configured router requests carry no time stamp";
  EXPECT_EQ(field(*login, "sessionKey"), "tok");
  EXPECT_EQ(login->request.headers.get("Authorization"), "tok") << "the bare token";
  // Configured router requests are signed with the request signing secret, and the router signing
  // secret must not verify them.
  const std::string secret = platform::Settings::shared().value("REQUEST_SIGNING_SECRET");
  EXPECT_TRUE(velmo_test::checkRouterSign(formFields(*login), secret));
  EXPECT_FALSE(
      velmo_test::checkRouterSign(formFields(*login), platform::Settings::shared().value("ROUTER_SIGNING_SECRET")));

  AppDataService::instance().setToken(std::nullopt);
  // With the token flag false, no session key and no Authorization header are added, yet the
  // fields are still signed.
  auto noAuth = wrapper().prepareRequest("routerNoAuth", Json::object());
  ASSERT_TRUE(noAuth);
  EXPECT_FALSE(field(*noAuth, "sessionKey"));
  EXPECT_FALSE(noAuth->request.headers.contains("Authorization"));
  EXPECT_TRUE(noAuth->genericReplyClass);
  EXPECT_TRUE(velmo_test::checkRouterSign(formFields(*noAuth), secret));
  EXPECT_TRUE(dynamic_cast<const net::JsonReplyReader*>(noAuth->request.replyReader.get()));
}

TEST_F(HttpServiceWrapperTest, TokenEntriesSendNoAuthorizationWithoutAStoredToken) {
  // An empty stored token and no token at all both count as having no token when the header is
  // built.
  for (const std::optional<std::string>& stored : {std::optional<std::string>(""), std::optional<std::string>()}) {
    AppDataService::instance().setToken(stored);
    auto login = wrapper().prepareRequest("login", Json::object());
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->request.headers.contains("Authorization")) << (stored ? "empty token" : "no token");
    EXPECT_EQ(field(*login, "sessionKey"), "") << "the signed field stays, as the router expects it";
  }
}

TEST_F(HttpServiceWrapperTest, PlainEntriesJoinTheAddressAndCarryTheVersion) {
  // Base and path are joined with a single slash. The caller's v is replaced, and plain requests
  // get no sign field.
  auto post = wrapper().prepareRequest("plainPost", Json{{"v", "0.1"}, {"BusinessID", "42"}});
  ASSERT_TRUE(post);
  EXPECT_EQ(post->request.url, "http://s/api/praise");
  EXPECT_EQ(field(*post, "v"), "2.3.0") << "the app's version replaces the caller's";
  EXPECT_EQ(field(*post, "BusinessID"), "42");
  EXPECT_FALSE(field(*post, "sign"));
  EXPECT_EQ(post->request.headers.get("ClientId"), "qnzr_7c1e04b9d2a8f63e5b0d9c47a2e1f856");
  EXPECT_EQ(post->replyClass, nullptr) << "a class of no known name";
  EXPECT_FALSE(post->genericReplyClass);
  EXPECT_TRUE(dynamic_cast<const net::RawReplyReader*>(post->request.replyReader.get()));
}

TEST_F(HttpServiceWrapperTest, QueriesEscapeEachKeyAndValueOnItsOwn) {
  // The query escapes each key and value on its own, so &, = and # inside a value stay in it. The
  // number 2 is written as digits, and v comes last.
  auto get = wrapper().prepareRequest("plainGet", Json{{"q", "a b&c=d#e"}, {"city", "上海"}, {"page", 2}});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->request.method, net::HttpMethod::Get);
  EXPECT_EQ(get->request.url,
            "http://s/api/stores%20%E5%88%97%E8%A1%A8?q=a%20b%26c%3Dd%23e&city=%E4%B8%8A%E6%B5%B7&page=2&v=2.3.0");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(get->request.body)) << "no parameters in the body";
  EXPECT_TRUE(dynamic_cast<const net::CompoundReplyReader*>(get->request.replyReader.get()));

  // DELETE puts the caller's parameters in the query; an empty parameter object leaves no question
  // mark at all.
  auto del = wrapper().prepareRequest("routerDelete", Json{{"id", "7"}});
  ASSERT_TRUE(del);
  EXPECT_EQ(del->request.method, net::HttpMethod::Delete);
  EXPECT_EQ(del->request.url, "http://r/x?id=7") << "router entries send the caller's parameters alone, unsigned";
  auto bare = wrapper().prepareRequest("routerDelete", Json::object());
  EXPECT_EQ(bare->request.url, "http://r/x");
}

TEST_F(HttpServiceWrapperTest, UnknownTypesAndOtherMethodsMakeNoRequest) {
  // prepareRequest returns nullopt for an unsupported method, for an unknown type, and after the
  // table is replaced by an array.
  EXPECT_FALSE(wrapper().prepareRequest("put", Json::object()));
  EXPECT_FALSE(wrapper().prepareRequest("bogus", Json::object()));
  EXPECT_FALSE(wrapper().prepareRequest("kRequestTypeNothing", Json::object()));
  wrapper().setMethodDict(PlistValue::array());
  EXPECT_FALSE(wrapper().prepareRequest("login", Json::object())) << "a damaged table is an empty one";
}

}  // namespace

namespace {

// What callers rely on of each entry of the shipped table: it exists, sends, and has the kind its reply needs.
TEST(RequestConfigTable, EveryRequestTypeHasAnEntryOfTheRightKind) {
  // A fresh process with the shipped table, not the fixture's.
  velmo_test::TestProcess app;
  auto& wrapper = HttpServiceWrapper::instance();
  // These types must be plain entries. Types in open are only required to exist and send, of
  // either kind, and every other type must be a router entry.
  const std::set<std::string_view> plain = {
      kRequestTypeGetBusinessInfo,       kRequestTypePraiseBusiness,           kRequestTypeCancelPraiseBusiness,
      kRequestTypeAttentionBusiness,     kRequestTypeCancelAttentionBusiness,  kRequestTypeGetPraiseAttentionInfo,
      kRequestTypeGetBusinessTicketList, kRequestTypeGetUserAttentionBusiness, kRequestTypeGetNearStoreConfig,
      kRequestTypeGetStoreList,          kRequestTypeGetNearTicketList};
  const std::set<std::string_view> open = {
      kRequestTypeRegister,      kRequestTypeGetSMSCode,       kRequestTypeValidateSMSCode,
      kRequestTypeResetPwd,      kRequestTypeRequestTicket,    kRequestTypeUpdateFriendMark,
      kRequestTypeDeleteFriend,  kRequestTypeAddFriend,        kRequestTypeFriendRequestHandle,
      kRequestTypeAddUserGroups, kRequestTypeDeleteUserGroups, kRequestTypeGetUserGroupList};
  for (std::string_view type : kAllRequestTypes) {
    auto entry = wrapper.entryFor(type);
    ASSERT_TRUE(entry) << type;
    EXPECT_TRUE(wrapper.prepareRequest(type, Json::object())) << type << " sends";
    if (!open.count(type)) {
      EXPECT_EQ(entry->isJavaAPI, !plain.count(type)) << type;
    }
    EXPECT_TRUE(entry->baseURL.starts_with("http")) << type << ": hosts come from the settings";
  }
  EXPECT_EQ(wrapper.entryFor(kRequestTypeLogin)->returnClass, "LoginInfoModel");
  EXPECT_EQ(wrapper.entryFor(kRequestTypeGetStoreList)->returnClass, "GetNearStoreListModel");
}

}  // namespace

namespace {

TEST(ImageUploadText, Base64OfTheJpegAtHalfQuality) {
  velmo_test::TestProcess app;
  // A null image gives nullopt rather than an empty string.
  EXPECT_FALSE(HttpServiceWrapper::base64String(nullptr));

  ui::Bitmap pixels(8, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) pixels.setColorAt(x, y, ui::Color(1.0, 0.4, 0.0, 1.0));
  }
  // The expected text is computed the same way below, so the check ties base64String to a quality
  // of 0.5.
  const ui::Image image(pixels, 2);
  const auto text = HttpServiceWrapper::base64String(&image);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, platform::base64::encode(*ui::jpegRepresentation(image, 0.5)));
  // Decoding must give back JPEG bytes, which start with the FF D8 start-of-image marker, and an
  // image of the bitmap's 8 by 6 size.
  const auto jpeg = platform::base64::decode(*text);
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(jpeg->starts_with("\xFF\xD8")) << "JPEG bytes";
  const auto decoded = ui::decodeImage(*jpeg);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 8);
  EXPECT_EQ(decoded->height, 6);
  // The middle pixel is compared with a tolerance of 0.06 because JPEG is lossy.
  const ui::Color middle = decoded->colorAt(4, 3);
  EXPECT_NEAR(middle.red, 1.0, 0.06);
  EXPECT_NEAR(middle.green, 0.4, 0.06);
  EXPECT_NEAR(middle.blue, 0.0, 0.06);
}

}  // namespace
