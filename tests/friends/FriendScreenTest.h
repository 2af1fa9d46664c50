// A friend screen over a logged-in user, its router requests answered per method by the fake backend, the
// rooms it opens recorded. Time runs on the manual clock; replies arrive over loopback.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accounts/AccountScreenTest.h"
#include "core/session/AppDataService.h"
#include "friends/FriendLibrary.h"
#include "friends/FriendsManager.h"

namespace velmo_test {

// The messaging manager as far as the friend screens use it: the rooms asked for.
struct RoomRecorder : RecordingMessaging {
  std::vector<std::string> rooms;
  void addGroupChat(const std::string& conversationId, const std::shared_ptr<ui::NavigationController>&) override {
    rooms.push_back(conversationId);
  }
};

class FriendScreenTest : public AccountScreenTest {
 protected:
  static constexpr const char* kFriendList = "tarka.velmo.friend.list.get";
  static constexpr const char* kGroups = "tarka.velmo.group.collect.list";
  static constexpr const char* kFindByPhone = "tarka.velmo.friend.find.phone";

  FriendScreenTest() {
    setUpFriendLibrary();
    auto profile = std::make_shared<UserInfoModel>();
    profile->userId = "u-1";
    AppDataService::instance().setUserInfo(profile);
    AppDataService::instance().setUserName(std::string("13800000000"));
    AppDataService::instance().setIsLogin(true);
    MessagingManager::install(&rooms);
    backend.on("POST", "/forward/api/rest/router", [this](const RecordedRequest& request) {
      std::lock_guard lock(mutex_);
      auto found = replies_.find(request.formValue("method").value_or(""));
      return found == replies_.end() ? routerFailure("未知的接口") : found->second;
    });
  }

  // The backend answers from its own threads with the replies below: it stops before they are gone.
  ~FriendScreenTest() override { backend.stop(); }

  // Every later request of that method gets `reply`.
  void answer(const std::string& method, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[method] = std::move(reply);
  }
  // A friend-list reply holding these friend records (JSON objects, joined).
  void answerFriends(const std::string& friends) {
    answer(kFriendList, routerSuccess(R"("userInfoList":[)" + friends + "]"));
  }
  void answerGroups(const std::string& groups) { answer(kGroups, routerSuccess(R"("groupDtos":[)" + groups + "]")); }

  // Runs the loop until the toast shows that text.
  void waitForToast(const std::string& text) {
    ASSERT_TRUE(app.runUntil([&] { return toastText() == text; })) << "no toast " << text;
  }

  RoomRecorder rooms;
  FriendsManager& cache = FriendsManager::shareInstance();

 private:
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
};

}  // namespace velmo_test
