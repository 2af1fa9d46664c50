// A logged-in user, the chat store and the notifications it posts, for the chat store's tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Utils/NotificationNames.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/storage/Database.h"
#include "support/TestProcess.h"

namespace velmo_test {

class ChatStoreTest : public ProcessTest {
 protected:
  ChatStoreTest() {
    for (const char* name :
         {kMessageSendNotification, kMessageStatusRefreshNotification, kConversationRefreshNotification}) {
      observers_.push_back(app.process().notificationCenter().addObserver(
          name, [this](const platform::Notification& n) { posted.push_back(n.name); }));
    }
    logInAs("me");
  }

  static MessageDataHelper& store() { return MessageDataHelper::instance(); }

  static void logInAs(std::optional<std::string> userId, std::optional<std::string> nickName = std::nullopt) {
    if (!userId) {
      AppDataService::instance().setUserInfo(nullptr);
      return;
    }
    auto profile = std::make_shared<UserInfoModel>();
    profile->userId = std::move(userId);
    profile->nickName = std::move(nickName);
    AppDataService::instance().setUserInfo(profile);
  }

  // Every save handed to the writer is in the file and has reported back on the main loop.
  void settle() {
    VelmoChatModel::mainContext().saveAndWait();
    app.runUntilIdle();
  }

  // What the file holds: what has been written.
  static int64_t rowsInFile(const std::string& table) {
    // The store's own connection is the file's only one.
    int64_t n = -1;
    VelmoChatModel::setupStore().store().runOnConnection([&](platform::storage::Database& db) {
      auto rows = db.query("SELECT count(*) AS n FROM \"" + table + "\"");
      if (rows && !rows->empty()) n = rows->front().integer("n").value_or(-1);
    });
    return n;
  }

  // A text message as the chat screens and the receive path make them.
  static DBMessageModel text(std::string id, std::string conv, std::string sender, std::string time,
                             std::optional<std::string> body = "hi", long isRead = 0) {
    DBMessageModel m;
    m.msgId = std::move(id);
    m.convId = std::move(conv);
    m.receiverId = m.convId;
    m.senderId = std::move(sender);
    m.senderName = "name of " + *m.senderId;
    m.senderLogo = "http://logo/" + *m.senderId;
    m.sendTime = std::move(time);
    m.msgType = kMessageTypeText;
    m.msgBody = std::move(body);
    m.convType = kConversationTypeSingleChat;
    m.isRead = isRead;
    return m;
  }

  static DBMessageModel friendMessage(std::string id, std::string conv, std::string sender, std::string status,
                                      std::optional<std::string> body = std::nullopt,
                                      std::string time = "2015-03-01 10:00:00") {
    DBMessageModel m;
    m.msgId = std::move(id);
    m.convId = std::move(conv);
    m.senderId = std::move(sender);
    m.senderName = *m.senderId;
    m.sendTime = std::move(time);
    m.msgType = kMessageTypeFriend;
    m.friendStatus = std::move(status);
    m.msgBody = std::move(body);
    m.isRead = 0;
    return m;
  }

  std::vector<std::string> posted;

 private:
  std::vector<platform::ObserverToken> observers_;
};

}  // namespace velmo_test
