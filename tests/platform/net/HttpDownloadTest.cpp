#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "HttpTestFixture.h"

using namespace platform::net;

namespace net_test {
namespace {

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class HttpDownloadTest : public HttpTest {
 protected:
  void SetUp() override {
    // Bytes of every value, and enough of them to arrive in many pieces.
    for (size_t i = 0; i < 3'000'000; ++i) file_ += static_cast<char>((i * 7 + i / 256) & 0xFF);
    server.routes().Get("/voice.amr", server.reply(200, file_, "audio/amr"));
    server.routes().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/voice.amr", 302);
    });
    server.routes().Get("/missing", server.reply(404, "no such file", "text/html"));
    // Sends a first piece of the file, then nothing more until the gate opens.
    server.routes().Get("/stalls", [this](const httplib::Request& request, httplib::Response& response) {
      server.record(request);
      response.set_chunked_content_provider("audio/amr", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write(file_.data(), 100'000);
        server.gate.wait();
        sink.done();
        return true;
      });
    });
    server.start();
    folder_ = scratch() / "voices";
    std::filesystem::create_directories(folder_);
  }

  Outcome download(const std::string& url, const std::filesystem::path& destination,
                   platform::Duration timeout = HttpRequest::kDefaultTimeout) {
    HttpRequest request(HttpMethod::Get, url);
    request.timeout = timeout;
    Outcome outcome;
    client.download(std::move(request), destination, outcome.completion());
    EXPECT_TRUE(app.runUntil([&] { return outcome.done(); }));
    return outcome;
  }

  std::string file_;
  std::filesystem::path folder_;
};

TEST_F(HttpDownloadTest, BodyIsStreamedIntoTheDestinationReplacingWhatWasThere) {
  for (const bool existing : {false, true}) {
    const auto destination = folder_ / "message.amr";
    if (existing) std::ofstream(destination) << "an older recording";
    const Outcome outcome = download(server.url(existing ? "/moved" : "/voice.amr"), destination);
    ASSERT_TRUE(outcome.ok()) << outcome.error().description;
    EXPECT_TRUE(outcome.onMainThread());
    EXPECT_EQ(outcome.reply().status, 200);
    EXPECT_EQ(outcome.reply().body, "");
    EXPECT_EQ(outcome.reply().headers.get("Content-Type"), "audio/amr");
    EXPECT_TRUE(contentsOf(destination) == file_) << "existing: " << existing;
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"message.amr"});
  }
}

TEST_F(HttpDownloadTest, FailureLeavesTheDestinationAsItWasAndNoTemporaryFile) {
  const struct {
    const char* name;
    std::string url;
    long code;
  } failures[] = {
      {"status", server.url("/missing"), http_error::kBadServerResponse},
      {"refused", "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/voice.amr",
       http_error::kCannotConnectToHost},
      {"stalled after part of the file", server.url("/stalls"), http_error::kTimedOut},
  };
  for (const auto& failure : failures) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(failure.name) + (existing ? ", over an existing file" : ""));
      const auto destination = folder_ / "message.amr";
      std::filesystem::remove(destination);
      if (existing) std::ofstream(destination) << "an older recording";
      const Outcome outcome = download(failure.url, destination, std::chrono::milliseconds(300));
      EXPECT_EQ(outcome.errorCode(), failure.code);
      EXPECT_EQ(std::filesystem::exists(destination), existing);
      if (existing) {
        EXPECT_EQ(contentsOf(destination), "an older recording");
      }
      EXPECT_EQ(namesIn(folder_).size(), existing ? 1u : 0u);
    }
  }
}

TEST_F(HttpDownloadTest, StatusErrorCarriesTheErrorPage) {
  const Outcome outcome = download(server.url("/missing"), folder_ / "message.amr");
  ASSERT_EQ(outcome.errorCode(), http_error::kBadServerResponse);
  EXPECT_EQ(outcome.error().httpStatus, 404);
  ASSERT_TRUE(outcome.error().reply);
  EXPECT_EQ(outcome.error().reply->body, "no such file");
}

TEST_F(HttpDownloadTest, DestinationThatCannotBeWrittenFailsWithoutSending) {
  for (const auto& destination : {folder_ / "no-such-folder" / "message.amr", folder_ / ""}) {
    EXPECT_EQ(download(server.url("/voice.amr"), destination).errorCode(), http_error::kCannotWriteFile) << destination;
  }
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(HttpDownloadTest, LargeFileIsNotBoundByTheInMemoryReplyLimit) {
  HttpRequest request(HttpMethod::Get, server.url("/voice.amr"));
  request.maxReplyBytes = 1000;
  Outcome outcome;
  client.download(request, folder_ / "message.amr", outcome.completion());
  ASSERT_TRUE(app.runUntil([&] { return outcome.done(); }));
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(std::filesystem::file_size(folder_ / "message.amr"), file_.size());
}

}  // namespace
}  // namespace net_test
