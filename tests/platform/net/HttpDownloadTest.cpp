#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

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
    // Makes its body as it goes, far more of it than any test lets in, and stops when the client goes.
    server.routes().Get("/endless", [this](const httplib::Request& request, httplib::Response& response) {
      server.record(request);
      response.set_chunked_content_provider("audio/amr", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= kEndlessBytes) {
          sink.done();
          return true;
        }
        const std::string piece(64 * 1024, 'a');
        return sink.write(piece.data(), piece.size());
      });
    });
    // Announces its length, then holds the body back until the gate opens.
    server.routes().Get("/withheld", [this](const httplib::Request& request, httplib::Response& response) {
      server.record(request);
      response.set_content_provider(kWithheldBytes, "audio/amr", [this](size_t, size_t, httplib::DataSink&) {
        server.gate.wait();
        return false;
      });
    });
    // The header at once, then a byte every 50 ms: never idle for long, never done in time.
    const auto drips = [this](const httplib::Request& request, httplib::Response& response) {
      server.record(request);
      response.set_chunked_content_provider("audio/amr", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= kDrippedBytes) {
          sink.done();
          return true;
        }
        if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return sink.write("d", 1);
      });
    };
    server.routes().Get("/drips", drips);
    server.routes().Post("/drips", drips);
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

  static constexpr size_t kEndlessBytes = size_t{200} << 20;
  static constexpr size_t kDrippedBytes = 200;  // ten seconds of dripping at most
  static constexpr size_t kWithheldBytes = 960'007;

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
    // Only the stall is waited out: the others are answered at once, however long a busy machine takes to do it.
    std::chrono::milliseconds timeout = std::chrono::minutes(1);
  } failures[] = {
      {"status", server.url("/missing"), http_error::kBadServerResponse},
      {"refused", "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/voice.amr",
       http_error::kCannotConnectToHost},
      {"stalled after part of the file", server.url("/stalls"), http_error::kTimedOut, std::chrono::milliseconds(300)},
  };
  for (const auto& failure : failures) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(failure.name) + (existing ? ", over an existing file" : ""));
      const auto destination = folder_ / "message.amr";
      std::filesystem::remove(destination);
      if (existing) std::ofstream(destination) << "an older recording";
      const Outcome outcome = download(failure.url, destination, failure.timeout);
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

// A server that sends more than was asked for, announced or not, fills no disk: the file is refused as soon as
// it is known to be too large, and nothing of it stays.
TEST_F(HttpDownloadTest, AFileIsBoundBySizeAnnouncedOrNot) {
  const struct {
    const char* path;
    size_t limit;
    long code;
  } cases[] = {
      {"/voice.amr", file_.size() - 1, http_error::kDataLengthExceedsMaximum},  // announced
      {"/endless", size_t{1} << 20, http_error::kDataLengthExceedsMaximum},     // chunked, no length
      {"/voice.amr", file_.size(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " within " + std::to_string(c.limit));
    const auto destination = folder_ / "message.amr";
    std::ofstream(destination) << "an older recording";
    HttpRequest request(HttpMethod::Get, server.url(c.path));
    request.maxReplyBytes = c.limit;
    Outcome outcome;
    client.download(request, destination, outcome.completion());
    ASSERT_TRUE(app.runUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.errorCode(), c.code) << outcome.error().description;
    EXPECT_EQ(contentsOf(destination) == file_, c.code == 0);
    if (c.code != 0) {
      EXPECT_EQ(contentsOf(destination), "an older recording");
    }
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"message.amr"}) << "no temporary file left";
  }
}

// A file whose header announces one byte past the bound is refused from the header, as a body in memory is: the
// download neither waits for the body nor writes a byte of it.
TEST_F(HttpDownloadTest, AFileAnnouncedPastItsBoundIsRefusedBeforeItsBody) {
  const auto destination = folder_ / "message.amr";
  HttpRequest request(HttpMethod::Get, server.url("/withheld"));
  request.maxReplyBytes = kWithheldBytes - 1;
  // A refusal only once the body came would end at this timeout instead.
  request.timeout = std::chrono::seconds(5);
  Outcome outcome;
  client.download(std::move(request), destination, outcome.completion());
  ASSERT_TRUE(app.runUntil([&] { return outcome.done(); }, std::chrono::seconds(20)));
  EXPECT_EQ(outcome.errorCode(), http_error::kDataLengthExceedsMaximum) << outcome.error().description;
  EXPECT_EQ(server.seenCount("/withheld"), 1u);
  EXPECT_TRUE(namesIn(folder_).empty()) << "no file and no temporary file";
}

// A header and then a byte now and then: the request's timeout counts the whole exchange, so neither a fetch,
// a download nor a post is held past it, however steadily the bytes come.
TEST_F(HttpDownloadTest, ADrippingServerHoldsNoRequestPastItsTimeout) {
  const struct {
    const char* name;
    HttpMethod method;
    bool download;
  } cases[] = {
      {"fetch", HttpMethod::Get, false}, {"download", HttpMethod::Get, true}, {"post", HttpMethod::Post, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request(c.method, server.url("/drips"));
    if (c.method == HttpMethod::Post) request.body = RawBody{std::string(100'000, 'p')};
    request.timeout = std::chrono::milliseconds(600);
    Outcome outcome;
    const auto started = std::chrono::steady_clock::now();
    if (c.download) {
      client.download(request, folder_ / "dripped.amr", outcome.completion());
    } else {
      client.send(request, outcome.completion());
    }
    ASSERT_TRUE(app.runUntil([&] { return outcome.done(); }));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(outcome.errorCode(), http_error::kTimedOut);
    EXPECT_GE(took, std::chrono::milliseconds(550));
    EXPECT_LT(took, std::chrono::milliseconds(600) + std::chrono::seconds(2)) << "ten seconds of dripping";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "dripped.amr"));
  }
  EXPECT_TRUE(namesIn(folder_).empty());
}

}  // namespace
}  // namespace net_test
