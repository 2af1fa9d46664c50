#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LoopbackServer.h"
#include "platform/net/HttpClient.h"
#include "platform/runtime/Dispatch.h"
#include "support/TestProcess.h"

namespace net_test {

// What one completion received, and where. Copies share the record, so a completion that runs late (after a
// failed wait) never writes to a gone object.
class Outcome {
 public:
  struct Record {
    std::optional<platform::net::HttpResult> result;
    int calls = 0;
    bool onMainThread = false;
  };

  platform::net::HttpClient::Completion completion() const {
    return [record = record_](platform::net::HttpResult received) {
      ++record->calls;
      record->onMainThread = platform::dispatch::isMainThread();
      record->result = std::move(received);
    };
  }
  bool done() const { return record_->calls > 0; }
  int calls() const { return record_->calls; }
  bool onMainThread() const { return record_->onMainThread; }
  bool ok() const { return record_->result && record_->result->ok(); }
  // 0 when there is no error (yet).
  long errorCode() const { return record_->result && !record_->result->ok() ? record_->result->error().code : 0; }
  // Precondition: ok().
  const platform::net::HttpReply& reply() const { return record_->result->reply(); }
  // The error, or a stand-in when the transfer succeeded or has not completed, so that a failure message
  // can always name it.
  const platform::net::HttpError& error() const {
    static const platform::net::HttpError none = platform::net::HttpError::make(0, "no error");
    return record_->result && !record_->result->ok() ? record_->result->error() : none;
  }

 private:
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

// A loopback server whose routes each test adds before starting it, a Process and a client. The Process ends
// before the server, so that the server is not left waiting on the client's idle kept-alive connections.
class HttpTest : public ::testing::Test {
 protected:
  // Sends and runs the main loop until the completion has run.
  Outcome fetch(platform::net::HttpRequest request) {
    Outcome outcome;
    client.send(std::move(request), outcome.completion());
    EXPECT_TRUE(app.runUntil([&] { return outcome.done(); }));
    return outcome;
  }
  Outcome fetch(platform::net::HttpMethod method, std::string_view path) {
    return fetch(platform::net::HttpRequest(method, server.url(path)));
  }
  std::filesystem::path scratch() const { return app.container() / "tmp"; }

  LoopbackServer server;
  velmo_test::TestProcess app;
  platform::net::HttpClient client;
};

}  // namespace net_test
