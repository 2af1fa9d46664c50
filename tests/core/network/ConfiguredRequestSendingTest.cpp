/*
 * Drives configured requests end to end against a fake HTTP backend. The fixture points the app
 * server base URL setting at the backend, installs a four-entry request table in the shared
 * wrapper, and each test queues canned replies before it sends. Block requests report through a
 * completion that fills a Reported record, and send() pumps the test process's run loop until that
 * record is marked done. Asynchronous requests report through the delegate callbacks instead,
 * which the fixture collects into two vectors. Tests check both what the backend receives and the
 * ResultModel the caller gets back, for reply envelopes, priorities, uploads and downloads.
 */
#include <gtest/gtest.h>

#include "core/network/CoreReplyModels.h"
#include "core/network/HealthDataModels.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/PushMessageModel.h"
#include "core/network/WebService.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/net/HttpErrorCodes.h"
#include "platform/settings/Settings.h"
#include "support/FakeBackend.h"
#include "support/TestProcess.h"

using platform::Json;
using platform::PlistValue;
using velmo_test::Reply;
namespace fs = platform::fs;

namespace {

// Filled by the completion that into() builds. done stays false until the wrapper calls back, so
// tests poll it to learn that a request has finished.
struct Reported {
  bool done = false;
  bool success = false;
  ResultModel result;
};

// Serves both as the fixture and as the wrapper's delegate, so asynchronous results can be checked
// through the succeeded and failed vectors.
class ConfiguredRequestTest : public velmo_test::ProcessTest,
                              public HttpServiceWrapperSucceedDelegate,
                              public HttpServiceWrapperFailedDelegate {
 protected:
  // Reply models are registered so the returnClass names in the table can be matched to classes; a
  // name with no registered class gets no reply class.
  ConfiguredRequestTest() {
    registerCoreReplyModels();
    platform::Settings::shared().override("APP_SERVER_BASE_URL", backend.baseUrl());
    PlistValue table = PlistValue::dictionary();
    // Router entries get "/router" appended to the base and isJavaAPI set, while plain entries use
    // the base as it is. The placeholder resolves from the overridden setting, so every entry
    // points at the fake backend.
    auto add = [&](const char* type, const char* path, const char* method, bool router, const char* cls) {
      PlistValue e = PlistValue::dictionary();
      e.set("baseURL", PlistValue(router ? "$(APP_SERVER_BASE_URL)/router" : "$(APP_SERVER_BASE_URL)"));
      e.set("requestPath", PlistValue(path));
      e.set("methodType", PlistValue(method));
      e.set("isJavaAPI", PlistValue::boolean(router));
      e.set("returnClass", PlistValue(cls));
      table.set(type, e);
    };
    add("plain", "/plain", "POST", false, "PushMessageListModel");
    add("router", "tarka.velmo.chat.upload", "POST", true, "JavaBasicRespondModel");
    add("history", "tarka.steelyard.history.get", "POST", true, "HealthHistoryDataModel");
    add("put", "/put", "PUT", false, "");
    HttpServiceWrapper::instance().setMethodDict(table);
  }
  void requestSucceed(const ResultModel& result) override { succeeded.push_back(result); }
  void requestFailed(const ResultModel& result) override { failed.push_back(result); }

  // The lambda holds r by reference, so the Reported must outlive the callback. send() keeps this
  // rule by waiting on its own local.
  HttpServiceWrapper::Completion into(Reported& r) {
    return [&r](bool success, const ResultModel& result) {
      r.done = true;
      r.success = success;
      r.result = result;
    };
  }
  // Blocks on the run loop until the completion fires. If the wait times out, the EXPECT fails but
  // the record is still returned, with done false.
  Reported send(const char* type, const Json& params = Json::object()) {
    Reported r;
    HttpServiceWrapper::instance().sendBlockRequest(params, type, into(r));
    EXPECT_TRUE(app.runUntil([&] { return r.done; }));
    return r;
  }

  velmo_test::FakeBackend backend;
  std::vector<ResultModel> succeeded;
  std::vector<ResultModel> failed;
};

TEST_F(ConfiguredRequestTest, PlainRepliesReadTheCodeEnvelope) {
  // The replies are served in order, one per send: a success envelope, a refusal, a bare array in
  // Data, and an envelope whose Code is an object.
  backend.on("POST", "/plain",
             std::vector<Reply>{Reply::json(R"({"Code":200,"Message":"ok","Data":{"Data":[{"id":"1"}]}})"),
                                Reply::json(R"({"Code":500,"Message":"服务器错误"})"),
                                Reply::json(R"({"Code":200,"Data":[1,2]})"), Reply::json(R"({"Code":{"x":1}})")});
  // A Code of 200 is reported as code 0 with success. Message fills both message and msg, the
  // nested Data maps onto PushMessageListModel, and the form carries the version field the wrapper
  // adds.
  Reported ok = send("plain", Json{{"page", 1}});
  EXPECT_TRUE(ok.success);
  EXPECT_EQ(ok.result.code, 0);
  EXPECT_EQ(ok.result.message, "ok");
  EXPECT_EQ(ok.result.msg, "ok");
  EXPECT_EQ(ok.result.requestType, "plain");
  ASSERT_TRUE(ok.result.response.as<PushMessageListModel>());
  EXPECT_EQ(ok.result.response.as<PushMessageListModel>()->Data.at(0).id, "1");
  EXPECT_EQ(backend.lastRequest()->formValue("v"), "2.3.0");

  // A Code of 500 passes through unchanged and marks the request failed.
  Reported refused = send("plain");
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.result.code, 500);
  EXPECT_EQ(refused.result.message, "服务器错误");

  // Data that does not fit the reply class is still handed on as raw JSON rather than dropped.
  Reported list = send("plain");
  EXPECT_TRUE(list.success);
  EXPECT_EQ(list.result.response.value()->dump(), "[1,2]");

  Reported unreadable = send("plain");
  EXPECT_TRUE(unreadable.success) << "as written: a reply that does not map reads as code 0";
  EXPECT_TRUE(unreadable.result.response.empty());
}

TEST_F(ConfiguredRequestTest, RouterRepliesTransferFailuresAndUnsentTypes) {
  // The three replies go to the three router sends in order. The later calls for "put" and "none"
  // must not use up a fourth.
  backend.on("POST", "/router",
             std::vector<Reply>{
                 Reply::json(R"({"errorCount":"0","errInfoList":[]})"),
                 Reply::json(R"({"errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":"拒绝","pkInfo":""}]})"),
                 Reply::text("missing", 404)});
  // With errorCount "0" the request succeeds and the message stays empty, since there is no error
  // description to copy.
  Reported ok = send("router");
  EXPECT_TRUE(ok.success);
  EXPECT_TRUE(ok.result.response.as<JavaBasicRespondModel>());
  EXPECT_EQ(ok.result.message, "");
  // errorCount becomes the code and the first errorDes becomes msg.
  Reported refused = send("router");
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.result.code, 1);
  EXPECT_EQ(refused.result.msg, "拒绝");
  // A 404 with a text body becomes the HTTP layer's bad-server-response code and is still tagged
  // with its request type.
  Reported missing = send("router");
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(missing.result.code, platform::net::http_error::kBadServerResponse);
  EXPECT_FALSE(missing.result.message.empty());
  EXPECT_EQ(missing.result.requestType, "router");

  // No completion is expected here, so runUntilIdle drains the loop and the flag is checked
  // afterwards.
  bool called = false;
  HttpServiceWrapper::instance().sendBlockRequest(Json::object(), "put",
                                                  [&](bool, const ResultModel&) { called = true; });
  HttpServiceWrapper::instance().sendBlockRequest(Json::object(), "none",
                                                  [&](bool, const ResultModel&) { called = true; });
  app.runUntilIdle();
  EXPECT_FALSE(called) << "nothing is sent and nothing completes";
  // Only the three router requests arrived, so neither of the two calls reached the network.
  EXPECT_EQ(backend.requestCount(), 3u);
}

TEST_F(ConfiguredRequestTest, ARequestAPersonStartedIsNotQueuedBehindTheAppsOwn) {
  // The plain route is held for the backend's longest delay, so the background requests fill every
  // connection allowed per host and stay open.
  backend.on("POST", "/plain", Reply::json(R"({"Code":200})").after(velmo_test::FakeBackend::kMaxDelay));
  backend.on("POST", "/router", Reply::json(R"({"errorCount":"0","errInfoList":[]})"));
  std::vector<Reported> background(platform::net::HttpClient::kMaxConnectionsPerHost);
  for (auto& r : background) HttpServiceWrapper::instance().sendBlockRequest(Json::object(), "plain", into(r));
  // Waiting until all of them have arrived makes sure the pool is full before the user-initiated
  // request starts.
  ASSERT_TRUE(backend.waitForRequests(background.size()));
  Reported login;
  // This router request, marked UserInitiated, must finish while no background request has, which
  // shows it was not queued behind them.
  HttpServiceWrapper::instance().sendBlockRequest(Json::object(), "router", into(login),
                                                  platform::net::HttpPriority::UserInitiated);
  ASSERT_TRUE(app.runUntil([&] { return login.done; }));
  EXPECT_TRUE(login.success);
  for (const auto& r : background) EXPECT_FALSE(r.done);
}

TEST_F(ConfiguredRequestTest, RouterReplyWithoutTheCallsRequiredFieldsIsUnreadable) {
  const std::string bareSuccess = R"({"successCount":"1","errorCount":"0","errInfoList":[]})";
  // The history entry's reply class needs fields that a bare router success lacks. The replies are
  // served in order: bare success, refusal, full reply, then bare success again for the
  // asynchronous send.
  backend.on("POST", "/router",
             std::vector<Reply>{
                 Reply::json(bareSuccess),
                 Reply::json(R"({"errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":"无数据","pkInfo":""}]})"),
                 Reply::json(R"({"errorCount":"0","errInfoList":[],"userHealthList":[],"weight":"61"})"),
                 Reply::json(bareSuccess)});
  // A success reply that cannot be mapped becomes a read fault, with a fixed message, no response
  // and the request type kept.
  Reported empty = send("history");
  EXPECT_FALSE(empty.success);
  EXPECT_EQ(empty.result.code, WebService::kReadFaultCode);
  EXPECT_EQ(empty.result.message, "未能读取数据，因为它的格式不正确。");
  EXPECT_TRUE(empty.result.response.empty());
  EXPECT_EQ(empty.result.requestType, "history");

  Reported refused = send("history");
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.result.code, 1) << "a refusal needs none of the call's fields";
  EXPECT_EQ(refused.result.message, "无数据");

  Reported full = send("history");
  EXPECT_TRUE(full.success);
  EXPECT_TRUE(full.result.response.as<HealthHistoryDataModel>());

  // The delegate hears of it as of a failure, not as of a reply.
  std::shared_ptr<HttpServiceWrapperDelegate> self(this, [](HttpServiceWrapperDelegate*) {});
  // The no-op deleter leaves ownership with the test framework; the shared pointer only lets the
  // wrapper reach this fixture.
  HttpServiceWrapper::instance().delegate = self;
  HttpServiceWrapper::instance().sendAsyncRequest(Json::object(), "history");
  // The fourth queued reply is the bare success, and it reaches the delegate through
  // requestFailed.
  ASSERT_TRUE(app.runUntil([&] { return failed.size() == 1; }));
  EXPECT_EQ(failed[0].code, WebService::kReadFaultCode);
  EXPECT_TRUE(succeeded.empty());
}

TEST_F(ConfiguredRequestTest, DelegateHearsRepliesAndFailures) {
  // Here the split follows the transport: the 500 envelope goes to requestSucceed and the 410 text
  // goes to requestFailed.
  std::shared_ptr<HttpServiceWrapperDelegate> self(this, [](HttpServiceWrapperDelegate*) {});
  HttpServiceWrapper::instance().delegate = self;
  backend.on("POST", "/plain",
             std::vector<Reply>{Reply::json(R"({"Code":500,"Message":"x"})"), Reply::text("gone", 410)});
  HttpServiceWrapper::instance().sendAsyncRequest(Json::object(), "plain");
  ASSERT_TRUE(app.runUntil([&] { return succeeded.size() == 1; }));
  EXPECT_EQ(succeeded[0].code, 500) << "a reply goes to requestSucceed whatever its code";
  HttpServiceWrapper::instance().sendAsyncRequest(Json::object(), "plain");
  ASSERT_TRUE(app.runUntil([&] { return failed.size() == 1; }));
}

TEST_F(ConfiguredRequestTest, UploadsSendOneFilePartWithItsType) {
  backend.on("POST", "/router", Reply::json(R"({"errorCount":"0","errInfoList":[]})"));
  // In the expected types, lowercase .png and .jpg both get image/jpeg, while .amr and the
  // uppercase PHOTO.PNG both get audio/3gp.
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"voice.amr", "audio/3gp"}, {"photo.png", "image/jpeg"}, {"photo.jpg", "image/jpeg"}, {"PHOTO.PNG", "audio/3gp"}};
  for (const auto& c : cases) {
    // Each file is written into the app container's Documents directory, and the part's filename
    // must be the bare name, not the path.
    const auto path = app.container() / "Documents" / c.name;
    ASSERT_TRUE(fs::writeFileAtomically(path, "bytes"));
    Reported r;
    HttpServiceWrapper::instance().uploadFile("file", path.string(), Json{{"to", "u2"}}, "router", into(r));
    ASSERT_TRUE(app.runUntil([&] { return r.done; }));
    EXPECT_TRUE(r.success) << c.name;
    const auto request = *backend.lastRequest();
    const auto* part = request.part("file");
    ASSERT_NE(part, nullptr) << c.name;
    EXPECT_EQ(part->filename, c.name);
    EXPECT_EQ(part->contentType, c.type) << c.name;
    // The router entry's requestPath travels as a "method" part next to the file part.
    EXPECT_EQ(request.part("method")->bytes, "tarka.velmo.chat.upload");
  }
  Reported unreadable;
  // A path that cannot be read completes as a failure with the file-unreadable code.
  HttpServiceWrapper::instance().uploadFile("file", "/no/such/file.amr", Json::object(), "router", into(unreadable));
  ASSERT_TRUE(app.runUntil([&] { return unreadable.done; }));
  EXPECT_FALSE(unreadable.success);
  EXPECT_EQ(unreadable.result.code, platform::net::http_error::kFileUnreadable);
}

TEST_F(ConfiguredRequestTest, DownloadsReplaceTheLocalFileOrFailCleanly) {
  // Four routes: two small audio bodies, a 404, and a body delayed by 3000 ms.
  backend.on("GET", "/a.amr", Reply{200, "audio/amr", "#!AMR\nA", {}, {}, false});
  backend.on("GET", "/b.amr", Reply{200, "audio/amr", "#!AMR\nB", {}, {}, false});
  backend.on("GET", "/missing.amr", Reply::text("no", 404));
  backend.on("GET", "/slow.amr", Reply{200, "audio/amr", "late", {}, std::chrono::milliseconds(3000), false});
  const auto target = app.container() / "Documents" / "a.amr";
  // The target starts out holding "old", so a replaced file is easy to see.
  ASSERT_TRUE(fs::writeFileAtomically(target, "old"));

  // Two downloads of one kind at once each land in their own file.
  Reported a;
  Reported b;
  const auto other = app.container() / "Documents" / "b.amr";
  // Both downloads run at once. Each file must get its own body, and the result's response holds
  // the local path as a string.
  HttpServiceWrapper::instance().downloadFile(target.string(), backend.url("/a.amr"), into(a));
  HttpServiceWrapper::instance().downloadFile(other.string(), backend.url("/b.amr"), into(b));
  ASSERT_TRUE(app.runUntil([&] { return a.done && b.done; }));
  EXPECT_TRUE(a.success);
  EXPECT_EQ(fs::readFile(target), "#!AMR\nA");
  EXPECT_EQ(fs::readFile(other), "#!AMR\nB");
  EXPECT_EQ(a.result.response.value()->get<std::string>(), target.string());

  Reported missing;
  // A 404 completes as a failure, and the target keeps the content written by the earlier
  // successful download.
  HttpServiceWrapper::instance().downloadFile(target.string(), backend.url("/missing.amr"), into(missing));
  ASSERT_TRUE(app.runUntil([&] { return missing.done; }));
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(fs::readFile(target), "#!AMR\nA") << "a failed download leaves the file as it was";

  // 300 ms is well under the slow route's 3000 ms delay, so this download must end with the
  // timed-out code.
  HttpServiceWrapper::instance().downloadTimeout = std::chrono::milliseconds(300);
  Reported slow;
  HttpServiceWrapper::instance().downloadFile(target.string(), backend.url("/slow.amr"), into(slow));
  ASSERT_TRUE(app.runUntil([&] { return slow.done; }));
  EXPECT_FALSE(slow.success);
  EXPECT_EQ(slow.result.code, platform::net::http_error::kTimedOut);

  // Bound in size, whether the server announces the length or not, and cancelled on the caller's word.
  HttpServiceWrapper::instance().downloadTimeout = HttpServiceWrapper::kDownloadTimeout;
  backend.on("GET", "/endless.amr", Reply::streamed(size_t{64} << 20));
  Reply announced = Reply::streamed(size_t{2} << 20);
  announced.announceLength = true;
  backend.on("GET", "/announced.amr", announced);
  for (const char* path : {"/endless.amr", "/announced.amr"}) {
    Reported large;
    // The 1 MiB limit (1 << 20) is smaller than both bodies: 64 MiB streamed with no length and 2
    // MiB with its length announced. Both must stop with the length-exceeded code and leave the
    // target unchanged.
    HttpServiceWrapper::instance().downloadFile(target.string(), backend.url(path), into(large), size_t{1} << 20);
    ASSERT_TRUE(app.runUntil([&] { return large.done; }));
    EXPECT_EQ(large.result.code, platform::net::http_error::kDataLengthExceedsMaximum) << path;
    EXPECT_EQ(fs::readFile(target), "#!AMR\nA") << path;
  }
  // 1000 chunks at 50 ms each would take about 50 seconds, so it is cancelDownload with the
  // returned id that ends this transfer.
  backend.on("GET", "/drips.amr", Reply::dripped(1000, std::chrono::milliseconds(50)));
  Reported cancelled;
  const auto id = HttpServiceWrapper::instance().downloadFile(target.string(), backend.url("/drips.amr"), into(cancelled));
  HttpServiceWrapper::instance().cancelDownload(id);
  ASSERT_TRUE(app.runUntil([&] { return cancelled.done; }));
  EXPECT_EQ(cancelled.result.code, platform::net::http_error::kCancelled);
  EXPECT_EQ(fs::readFile(target), "#!AMR\nA");

  Reported local;
  // A file: address must fail. Afterwards, no temporary file with the download- prefix may remain
  // in the caches directory.
  HttpServiceWrapper::instance().downloadFile(target.string(), "file:///etc/passwd", into(local));
  ASSERT_TRUE(app.runUntil([&] { return local.done; }));
  EXPECT_FALSE(local.success) << "only http and https addresses";
  const auto cached = fs::contentsOfDirectory(fs::cachesDirectory()).value_or(std::vector<std::string>{});
  for (const auto& name : cached) {
    EXPECT_FALSE(name.starts_with("download-")) << "temporary left behind: " << name;
  }
}

}  // namespace
