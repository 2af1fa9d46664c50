// A messaging-service conversation that only has an id and a name, for the chat store's operations that read
// no more of one. Its operations never complete, but for the history query when the test answers it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"

namespace velmo_test {

class RoomStub final : public platform::im::ImConversation {
 public:
  RoomStub(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}

  std::string conversationId() const override { return id_; }
  std::string name() const override { return name_; }
  std::vector<std::string> members() const override { return {}; }
  platform::Json attributes() const override { return platform::Json::object(); }
  bool muted() const override { return false; }
  void join(platform::im::ImBooleanCallback) override {}
  void quit(platform::im::ImBooleanCallback) override {}
  void mute(platform::im::ImBooleanCallback) override {}
  void unmute(platform::im::ImBooleanCallback) override {}
  void update(const platform::Json&, platform::im::ImBooleanCallback) override {}
  void sendMessage(const platform::im::ImMessage&, platform::im::ImBooleanCallback) override {}
  void queryMessagesBeforeId(const std::string& messageId, int64_t timestamp, int limit,
                             platform::im::ImMessagesCallback callback) override {
    if (onQuery) onQuery(messageId, timestamp, limit, std::move(callback));
  }

  // Main thread, as the service's operations are.
  std::function<void(const std::string&, int64_t, int, platform::im::ImMessagesCallback)> onQuery;

 private:
  std::string id_;
  std::string name_;
};

}  // namespace velmo_test
