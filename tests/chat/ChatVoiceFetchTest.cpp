// The chat screen's voice rows between two phones: a received voice fetched into the chat's folder under a name
// of its own, stored as fetched and played, and every bound and refusal on the way.

#include "chat/ChatMediaFixture.h"

using namespace std::chrono_literals;

namespace {

using namespace chat_media;

TEST_F(ChatMediaTest, AReceivedVoiceIsFetchedStoredAsPlayedAndThenPlaysFromItsFile) {
  auto bobs = open(bob, chat->conversationId());
  const std::string msgId = bobSendsVoice(*bobs);
  ASSERT_TRUE(settleUntil(bob, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, chat->conversationId());
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  const std::string path = "/files/chat/" + msgId + ".amr";
  auto mine = open(alice, chat->conversationId());
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 1u);
    auto cell = rowOf(*mine, 0);
    ASSERT_TRUE(cell);
    auto bubble = cell->messageBubbleView();
    EXPECT_FALSE(bubble->voiceUnreadDotView()->isHidden());
    EXPECT_ACTS(ui::tap(*bubble->bubbleImageView()));
    EXPECT_TRUE(bubble->voiceUnreadDotView()->isHidden());
    EXPECT_EQ(mine->currentSelectedCell(), cell);
    EXPECT_TRUE(bubble->animationVoiceImageView()->isAnimating()) << "animates while it is fetched";
  }
  ASSERT_TRUE(settleUntil(alice, [] { return XHAudioPlayerHelper::shareInstance().isPlaying(); }));
  EXPECT_EQ(fetchesOf(path), 1u);
  auto fetched = stored(alice, msgId, chat->conversationId());
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->voiceStatus, kVoiceStatusPlayed);
  EXPECT_EQ(fetched->voicePath, ChatBaseViewController::fetchedVoiceFileName("u-bob", msgId))
      << "named by its sender and id";
  {
    auto in = alice.enter();
    const auto file = platform::fs::documentationDirectory() / "files" / chat->conversationId() / "audio" /
                      ChatBaseViewController::fetchedVoiceFileName("u-bob", msgId);
    EXPECT_EQ(platform::fs::readFile(file).value_or("").substr(0, 6), "#!AMR\n");
    // A second tap stops it.
    auto cell = rowOf(*mine, 0);
    EXPECT_ACTS(ui::tap(*cell->messageBubbleView()->bubbleImageView()));
    EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying());
    EXPECT_FALSE(mine->currentSelectedCell());
    EXPECT_FALSE(cell->messageBubbleView()->animationVoiceImageView()->isAnimating());
  }
  // Opened again: played, no dot, and the file plays without a fetch.
  auto again = open(alice, chat->conversationId());
  auto in = alice.enter();
  auto cell = rowOf(*again, 0);
  EXPECT_TRUE(cell->messageBubbleView()->voiceUnreadDotView()->isHidden());
  EXPECT_ACTS(ui::tap(*cell->messageBubbleView()->bubbleImageView()));
  EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying()) << "its copy is made off the main thread first";
  EXPECT_TRUE(cell->messageBubbleView()->animationVoiceImageView()->isAnimating());
  alice.app.process().waitForBackgroundWork();
  alice.app.runUntilIdle();
  EXPECT_TRUE(XHAudioPlayerHelper::shareInstance().isPlaying());
  EXPECT_EQ(fetchesOf(path), 1u);
  // Leaving the chat stops the voice and its animation.
  navigation->popViewControllerAnimated(false);
  EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying());
  EXPECT_FALSE(again->currentSelectedCell());
}

// A message id is only its sender's clock: Bob's voice may carry the id of Alice's own, sent earlier. Each row
// stays its own message and plays its own sound, also after the chat is opened again.
TEST_F(ChatMediaTest, VoicesOfTwoMembersWithOneIdEachPlayTheirOwnAudio) {
  const std::string convId = chat->conversationId();
  auto mine = open(alice, convId);
  std::string id;
  std::string ownBytes;
  {
    auto in = alice.enter();
    const auto wav = platform::fs::cachesDirectory() / "20261213-MySound.wav";
    ASSERT_TRUE(platform::fs::writeFileAtomically(wav, velmo_test::toneWav(3, 3000)));
    const auto amr = (platform::fs::cachesDirectory() / "20261213-MySound.amr").string();
    ASSERT_EQ(VoiceConverter::wavToAmr(wav.string(), amr), 0);
    mine->didSendMessageWithVoice(amr, "3");
    id = mine->messages().back()->msgId();
  }
  ASSERT_TRUE(settleUntil(alice, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(id, convId);
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  const auto audio = [&] {
    auto in = alice.enter();
    return platform::fs::documentationDirectory() / "files" / convId / "audio";
  }();
  {
    auto in = alice.enter();
    ownBytes = platform::fs::readFile(audio / (id + ".amr")).value_or("");
    ASSERT_FALSE(ownBytes.empty());
  }
  // Bob's five seconds, at an address of its own, under Alice's id and an older time.
  std::string bobsBytes;
  {
    auto in = bob.enter();
    const auto wav = platform::fs::cachesDirectory() / "bob-MySound.wav";
    ASSERT_TRUE(platform::fs::writeFileAtomically(wav, velmo_test::toneWav(5, 6000)));
    const auto amr = (platform::fs::cachesDirectory() / "bob-MySound.amr").string();
    ASSERT_EQ(VoiceConverter::wavToAmr(wav.string(), amr), 0);
    bobsBytes = platform::fs::readFile(amr).value_or("");
  }
  {
    std::lock_guard lock(filesMutex);
    files["/files/chat/bob.amr"] = bobsBytes;
  }
  deliver(convId, bob.user.userId,
          ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = id,
                                                              .msgType = kMessageTypeVoice,
                                                              .senderId = bob.user.userId,
                                                              .sendTime = "2015-03-12 10:15:30",
                                                              .senderName = "Bob",
                                                              .voiceUrl = backend.url("/files/chat/bob.amr"),
                                                              .voiceDuration = "5",
                                                              .fileName = id}));
  settle();

  auto play = [&](ChatBaseViewController& screen, const std::string& sender) {
    SCOPED_TRACE("the voice of " + sender);
    {
      auto in = alice.enter();
      XHAudioPlayerHelper::shareInstance().stopAudio();
      long row = -1;
      for (size_t i = 0; i < screen.messages().size(); ++i) {
        if (screen.messages()[i]->senderId() == sender) row = static_cast<long>(i);
      }
      ASSERT_GE(row, 0);
      EXPECT_ACTS(ui::tap(*rowOf(screen, row)->messageBubbleView()->bubbleImageView()));
    }
    ASSERT_TRUE(settleUntil(alice, [] { return XHAudioPlayerHelper::shareInstance().isPlaying(); }));
    auto in = alice.enter();
    EXPECT_NEAR(XHAudioPlayerHelper::shareInstance().player()->duration(), sender == bob.user.userId ? 5 : 3, 0.1);
  };
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u) << "Bob's message is shown, not a second copy of Alice's";
    EXPECT_EQ(mine->messages()[0]->senderId(), alice.user.userId);
    EXPECT_EQ(mine->messages()[1]->senderId(), bob.user.userId);
    EXPECT_EQ(mine->messages()[1]->bubbleMessageType(), XHBubbleSide::Receiving);
  }
  play(*mine, bob.user.userId);
  play(*mine, alice.user.userId);
  {
    auto in = alice.enter();
    EXPECT_EQ(platform::fs::readFile(audio / (id + ".amr")).value_or(""), ownBytes) << "Alice's file is untouched";
    EXPECT_EQ(
        platform::fs::readFile(audio / ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, id)).value_or(""),
        bobsBytes);
    auto bobs = MessageDataHelper::instance().getMessageByMsgId(id, convId, bob.user.userId);
    auto own = MessageDataHelper::instance().getMessageByMsgId(id, convId, alice.user.userId);
    ASSERT_TRUE(bobs && own);
    EXPECT_EQ(bobs->get(Message::voicePath), ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, id));
    EXPECT_EQ(own->get(Message::voicePath), id + ".amr");
  }
  auto again = open(alice, convId);
  play(*again, bob.user.userId);
  play(*again, alice.user.userId);
  EXPECT_EQ(fetchesOf("/files/chat/bob.amr"), 1u) << "the second time from its own file";
}

// A fetched voice is named by a digest of its sender and id: a sender id holding "_", a sender and id longer than
// a plain name, and ids that are no plain names (a path out of the folder, an absolute path, a NUL) each play
// their own audio from a file of their own inside the chat's audio folder, and from that file again once the
// chat is opened anew.
TEST_F(ChatMediaTest, EverySendersVoiceIsFetchedIntoTheChatsFolderUnderANameOfItsOwn) {
  const std::string convId = "room-voices";
  ASSERT_TRUE(service->createConversationWithId(convId, "Voices", {alice.user.userId, bob.user.userId},
                                                platform::Json{{"type", 1}}, bob.user.userId));
  struct Case {
    const char* what;
    std::string senderId;
    std::string msgId;
  };
  const std::vector<Case> cases = {
      {"a sender id holding \"_\"", "u_b", "c"},
      {"the same characters split elsewhere", "u", "b_c"},
      {"a sender and id of 60 characters together", std::string(30, 's'), std::string(30, '7')},
      {"an id of 300 characters", bob.user.userId, std::string(300, '7')},
      {"a path out of the folder", bob.user.userId, "../../../Library/escaped"},
      {"an absolute path", bob.user.userId, "/etc/passwd"},
      {"a NUL in the id", bob.user.userId, std::string("a\0b", 3)},
      {"the folder itself", bob.user.userId, ".."},
  };
  std::vector<std::string> voices;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each its own length, so that each bubble is heard to play its own.
    voices.push_back(voiceOf(alice, static_cast<double>(i + 1)));
    deliver(convId, cases[i].senderId,
            voiceEnvelope(cases[i].senderId, cases[i].msgId, "/files/chat/voice-" + std::to_string(i) + ".amr",
                          voices.back(), "2026-12-12 09:0" + std::to_string(i) + ":00"));
  }
  const auto audio = [&] {
    auto in = alice.enter();
    return platform::fs::documentationDirectory() / "files" / convId / "audio";
  }();

  auto mine = open(alice, convId, 1);
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), cases.size());
  }
  std::set<std::string> names;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(playRow(*mine, static_cast<long>(i)), static_cast<double>(i + 1), 0.1);
    EXPECT_EQ(toast(alice), "");
    const std::string name = ChatBaseViewController::fetchedVoiceFileName(c.senderId, c.msgId);
    names.insert(name);
    auto in = alice.enter();
    auto stored = MessageDataHelper::instance().getMessageByMsgId(c.msgId, convId, c.senderId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get(Message::voicePath), name);
    EXPECT_EQ(stored->get(Message::voiceStatus), kVoiceStatusPlayed);
    EXPECT_EQ(platform::fs::readFile(audio / name).value_or(""), voices[i]);
  }
  EXPECT_EQ(names.size(), cases.size()) << "no two messages share a file";
  {
    auto in = alice.enter();
    EXPECT_EQ(platform::fs::contentsOfDirectory(audio).value_or(std::vector<std::string>{}).size(), cases.size());
    // Whatever the ids said, each voice lies in the chat's audio folder and nowhere else.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::fs::homeDirectory())) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = platform::fs::readFile(entry.path()).value_or("");
      if (std::find(voices.begin(), voices.end(), bytes) == voices.end()) continue;
      EXPECT_EQ(entry.path().parent_path(), audio) << entry.path();
    }
  }

  // Opened again: each plays from its own file, with no fetch.
  auto again = open(alice, convId, 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_NEAR(playRow(*again, static_cast<long>(i)), static_cast<double>(i + 1), 0.1);
    EXPECT_EQ(fetchesOf("/files/chat/voice-" + std::to_string(i) + ".amr"), 1u);
  }
  // The names: a digest in 52 letters and digits, the same for the same sender and id, another for another.
  const std::string name = ChatBaseViewController::fetchedVoiceFileName("u-bob", "20150312101530123000");
  EXPECT_EQ(name.size(), 56u);
  EXPECT_TRUE(ChatBaseViewController::isSafeFileId(name));
  EXPECT_EQ(name, ChatBaseViewController::fetchedVoiceFileName("u-bob", "20150312101530123000"));
  EXPECT_NE(name, ChatBaseViewController::fetchedVoiceFileName("u-bo", "b20150312101530123000"));
  EXPECT_NE(name, ChatBaseViewController::fetchedVoiceFileName("", "u-bob20150312101530123000"));
  EXPECT_NE(name, ChatBaseViewController::fetchedVoiceFileName("", "20150312101530123000"));
}

// Voices fetched before were stored under the names of their time (the message id, then sender and id): each still
// plays from its file without a fetch, and one whose file is gone is fetched again under its new name.
TEST_F(ChatMediaTest, VoicesStoredUnderEarlierNamesStillPlay) {
  const std::string convId = chat->conversationId();
  struct Case {
    std::string msgId;
    std::string storedName;
    bool fileKept;
  };
  const std::vector<Case> cases = {{"v-first", "v-first.amr", true},
                                   {"v-second", "u-bob_v-second.amr", true},
                                   {"v-gone", "u-bob_v-gone.amr", false}};
  std::vector<std::string> voices;
  for (size_t i = 0; i < cases.size(); ++i) voices.push_back(voiceOf(alice, static_cast<double>(i + 1)));
  {
    auto in = alice.enter();
    const auto audio = platform::fs::documentationDirectory() / "files" / convId / "audio";
    ASSERT_TRUE(platform::fs::createDirectories(audio));
    for (size_t i = 0; i < cases.size(); ++i) {
      {
        std::lock_guard lock(filesMutex);
        files["/files/chat/" + cases[i].msgId + ".amr"] = voices[i];
      }
      if (cases[i].fileKept) {
        ASSERT_TRUE(platform::fs::writeFileAtomically(audio / cases[i].storedName, voices[i]));
      }
      MessageDataHelper::instance().saveMessage(
          DBMessageModel{.msgId = cases[i].msgId,
                         .msgType = kMessageTypeVoice,
                         .senderId = bob.user.userId,
                         .sendTime = "2026-12-12 09:0" + std::to_string(i) + ":00",
                         .senderName = "Bob",
                         .voiceUrl = backend.url("/files/chat/" + cases[i].msgId + ".amr"),
                         .voicePath = cases[i].storedName,
                         .voiceStatus = kVoiceStatusPlayed,
                         .voiceDuration = std::to_string(i + 1),
                         .convId = convId});
    }
  }
  settle();
  auto mine = open(alice, convId);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.msgId);
    EXPECT_NEAR(playRow(*mine, static_cast<long>(i)), static_cast<double>(i + 1), 0.1);
    EXPECT_EQ(fetchesOf("/files/chat/" + c.msgId + ".amr"), c.fileKept ? 0u : 1u);
    auto in = alice.enter();
    auto stored = MessageDataHelper::instance().getMessageByMsgId(c.msgId, convId, bob.user.userId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get(Message::voicePath),
              c.fileKept ? c.storedName : ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, c.msgId));
  }
}

// The remote history's rows carry no sender. A voice among them is fetched and plays, named and kept as played by
// the stored copy of that message (its id at its address), so the chat opened again shows it played and plays it
// from its file. A row that no stored copy answers for (the newest message of its id is another member's) plays
// too, and no stored message is taken for it.
TEST_F(ChatMediaTest, VoicesOfTheRemoteHistoryWithoutASenderPlay) {
  const std::string convId = "room-history";
  ASSERT_TRUE(service->createConversationWithId(convId, "History", {alice.user.userId, bob.user.userId, "u-carol"},
                                                platform::Json{{"type", 1}}, bob.user.userId));
  const std::string bobs = voiceOf(alice, 2);
  const std::string carols = voiceOf(alice, 3);
  deliver(convId, bob.user.userId,
          voiceEnvelope(bob.user.userId, "v-same", "/files/chat/bob.amr", bobs, "2026-12-12 09:00:00"));
  deliver(convId, "u-carol",
          voiceEnvelope("u-carol", "v-same", "/files/chat/carol.amr", carols, "2026-12-12 09:05:00"));
  {
    auto in = alice.enter();
    MessageDataHelper::instance().deleteAllMessageFromConversation(convId);
  }
  settle();
  auto mine = open(alice, convId, 1);
  {
    auto in = alice.enter();
    ASSERT_TRUE(mine->messages().empty());
    // The history is asked on a background thread, which waits for the service's answer on the main loop.
    mine->loadMessageWithRemote();
    ASSERT_TRUE(alice.app.runUntil([&] { return mine->messages().size() == 2; }));
  }
  settle();
  auto rowOfSender = [&](ChatBaseViewController& screen, const std::string& name) {
    auto in = alice.enter();
    for (size_t i = 0; i < screen.messages().size(); ++i) {
      if (screen.messages()[i]->sender() == name) return static_cast<long>(i);
    }
    return -1L;
  };
  {
    auto in = alice.enter();
    for (const auto& row : mine->messages()) EXPECT_EQ(row->senderId(), "") << "the remote history names no sender";
  }
  const auto audio = [&] {
    auto in = alice.enter();
    return platform::fs::documentationDirectory() / "files" / convId / "audio";
  }();
  auto storedOf = [&](const std::string& sender) {
    auto in = alice.enter();
    auto record = MessageDataHelper::instance().getMessageByMsgId("v-same", convId, sender);
    return record ? std::optional<DBMessageModel>(Message::record(*record)) : std::nullopt;
  };

  EXPECT_NEAR(playRow(*mine, rowOfSender(*mine, "u-carol")), 3, 0.1);
  const std::string carolsName = ChatBaseViewController::fetchedVoiceFileName("u-carol", "v-same");
  ASSERT_TRUE(storedOf("u-carol"));
  EXPECT_EQ(storedOf("u-carol")->voicePath, carolsName);
  EXPECT_EQ(storedOf("u-carol")->voiceStatus, kVoiceStatusPlayed);
  EXPECT_NEAR(playRow(*mine, rowOfSender(*mine, bob.user.userId)), 2, 0.1);
  ASSERT_TRUE(storedOf(bob.user.userId));
  EXPECT_FALSE(storedOf(bob.user.userId)->voicePath) << "Carol's copy is the newest of that id, not Bob's";
  EXPECT_EQ(storedOf(bob.user.userId)->voiceStatus, kVoiceStatusUnplayed);
  {
    auto in = alice.enter();
    EXPECT_EQ(platform::fs::readFile(audio / carolsName).value_or(""), carols) << "Carol's file is Carol's voice";
  }

  // Opened again, from the store: Carol's plays from its file, Bob's is fetched as the stored history names it.
  auto again = open(alice, convId, 1);
  {
    auto in = alice.enter();
    EXPECT_TRUE(rowOf(*again, rowOfSender(*again, "u-carol"))->messageBubbleView()->voiceUnreadDotView()->isHidden());
  }
  EXPECT_NEAR(playRow(*again, rowOfSender(*again, "u-carol")), 3, 0.1);
  EXPECT_EQ(fetchesOf("/files/chat/carol.amr"), 1u);
  EXPECT_NEAR(playRow(*again, rowOfSender(*again, bob.user.userId)), 2, 0.1);
  EXPECT_EQ(fetchesOf("/files/chat/bob.amr"), 2u);
  EXPECT_EQ(storedOf(bob.user.userId)->voicePath,
            ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, "v-same"));
}

// A name that another stored message already plays is not fetched over, whatever the history's length: the store
// is asked, no history read.
TEST_F(ChatMediaTest, AVoiceIsNeverFetchedOverAFileAnotherMessagePlays) {
  const std::string convId = chat->conversationId();
  {
    std::lock_guard lock(filesMutex);
    files["/files/chat/any.amr"] = velmo_test::toneWav(1);
  }
  {
    auto in = alice.enter();
    MessageDataHelper::instance().saveMessage(
        DBMessageModel{.msgId = "earlier",
                       .msgType = kMessageTypeVoice,
                       .senderId = alice.user.userId,
                       .sendTime = "2026-12-12 08:00:00",
                       .voicePath = ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, "taken"),
                       .convId = convId});
  }
  deliver(convId, bob.user.userId,
          ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = "taken",
                                                              .msgType = kMessageTypeVoice,
                                                              .senderId = bob.user.userId,
                                                              .sendTime = "2026-12-12 09:30:00",
                                                              .senderName = "Bob",
                                                              .voiceUrl = backend.url("/files/chat/any.amr"),
                                                              .voiceDuration = "1",
                                                              .fileName = "x"}));
  auto taken = open(alice, convId);
  {
    auto in = alice.enter();
    ASSERT_EQ(taken->messages().back()->msgId(), "taken");
    const auto row = static_cast<long>(taken->messages().size()) - 1;
    EXPECT_ACTS(ui::tap(*rowOf(*taken, row)->messageBubbleView()->bubbleImageView()));
    EXPECT_EQ(toast(alice), ChatBaseViewController::kInvalidVoiceUrlText);
  }
  settle();
  EXPECT_EQ(fetchesOf("/files/chat/any.amr"), 0u);
}

TEST_F(ChatMediaTest, AVoiceWithoutAFileOrAnAddressToastsAndKeepsItsDot) {
  const std::string convId = chat->conversationId();
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    for (const auto& [id, url] : std::vector<std::pair<std::string, std::string>>{
             {"v-gone", backend.url("/files/chat/nothing.amr")}, {"v-none", ""}}) {
      store.saveMessage(DBMessageModel{.msgId = id,
                                       .msgType = kMessageTypeVoice,
                                       .senderId = bob.user.userId,
                                       .sendTime = "2026-12-12 09:00:00",
                                       .senderName = "Bob",
                                       .voiceUrl = url,
                                       .voiceStatus = kVoiceStatusUnplayed,
                                       .voiceDuration = "3",
                                       .convId = convId});
    }
  }
  settle();
  auto mine = open(alice, convId);
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u);
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 1)->messageBubbleView()->bubbleImageView()));
    EXPECT_EQ(toast(alice), ChatBaseViewController::kInvalidVoiceUrlText);
    EXPECT_FALSE(mine->currentSelectedCell());
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 0)->messageBubbleView()->bubbleImageView()));
  }
  ASSERT_TRUE(settleUntil(alice, [&] { return !mine->currentSelectedCell(); }));
  EXPECT_FALSE(toast(alice).empty());
  EXPECT_NE(toast(alice), ChatBaseViewController::kInvalidVoiceUrlText) << "the failure's own description";
  EXPECT_EQ(stored(alice, "v-gone", convId)->voiceStatus, kVoiceStatusUnplayed);
  auto again = open(alice, convId);
  auto in = alice.enter();
  EXPECT_FALSE(rowOf(*again, 0)->messageBubbleView()->voiceUnreadDotView()->isHidden());
  EXPECT_FALSE(rowOf(*again, 0)->messageBubbleView()->animationVoiceImageView()->isAnimating());
}

// A peer's voice message at a server that sends without end fills no disk: the fetch stops at the longest voice
// the player plays, and nothing of it stays; one that drips its bytes is dropped when the chat closes.
TEST_F(ChatMediaTest, AVoiceFetchIsBoundByTheLongestVoiceAndEndsWhenTheChatCloses) {
  const std::string convId = chat->conversationId();
  backend.on("GET", "/files/endless.amr", velmo_test::Reply::streamed(uint64_t{300} << 20));
  backend.on("GET", "/files/drips.amr", velmo_test::Reply::dripped(100'000, 50ms));
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    for (const auto& [id, path] : std::vector<std::pair<std::string, std::string>>{{"v-endless", "/files/endless.amr"},
                                                                                   {"v-drips", "/files/drips.amr"}}) {
      store.saveMessage(DBMessageModel{.msgId = id,
                                       .msgType = kMessageTypeVoice,
                                       .senderId = bob.user.userId,
                                       .sendTime = "2026-12-12 09:00:00",
                                       .senderName = "Bob",
                                       .voiceUrl = backend.url(path),
                                       .voiceStatus = kVoiceStatusUnplayed,
                                       .voiceDuration = "3",
                                       .convId = convId});
    }
  }
  settle();
  auto leftovers = [&] {
    auto in = alice.enter();
    std::vector<std::string> found;
    const auto audio = platform::fs::documentationDirectory() / "files" / convId / "audio";
    for (const auto& folder : {platform::fs::cachesDirectory(), audio}) {
      for (const auto& name : platform::fs::contentsOfDirectory(folder).value_or(std::vector<std::string>{})) {
        if (name.find("amr") != std::string::npos || name.find("download") != std::string::npos) found.push_back(name);
      }
    }
    return found;
  };

  auto mine = open(alice, convId);
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u);
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 0)->messageBubbleView()->bubbleImageView()));
  }
  ASSERT_TRUE(settleUntil(alice, [&] { return !mine->currentSelectedCell(); }));
  EXPECT_FALSE(toast(alice).empty()) << "the failure is told";
  EXPECT_EQ(stored(alice, "v-endless", convId)->voiceStatus, kVoiceStatusUnplayed);
  EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());

  {
    auto in = alice.enter();
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 1)->messageBubbleView()->bubbleImageView()));
  }
  ASSERT_TRUE(settleUntil(alice, [&] { return !backend.requestsTo("/files/drips.amr").empty(); }));
  size_t toasts = 0;
  {
    auto in = alice.enter();
    toasts = CustomToastView::toastForView(*alice.window).size();
    EXPECT_GE(platform::net::HttpClient::transfersInFlight(), 1u) << "the dripping fetch runs";
    navigation->popViewControllerAnimated(false);
  }
  ASSERT_TRUE(settleUntil(alice, [] { return platform::net::HttpClient::transfersInFlight() == 0; }))
      << "closing the chat ends its fetch";
  EXPECT_EQ(stored(alice, "v-drips", convId)->voiceStatus, kVoiceStatusUnplayed);
  EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());
  auto in = alice.enter();
  EXPECT_LE(CustomToastView::toastForView(*alice.window).size(), toasts) << "no toast for a chat that has closed";
}

// A voice is no longer than the player plays (VoiceConverter::kMaxAmrFileSize, under 1 MB), far below what other
// downloads may bring: a reply one byte past it is refused whether its length is announced or not, and nothing of
// it stays; one of just that size is fetched.
TEST_F(ChatMediaTest, AVoiceFetchStopsOneBytePastTheLongestVoice) {
  static_assert(VoiceConverter::kMaxAmrFileSize * 2 < int64_t{HttpServiceWrapper::kDefaultMaxDownloadBytes});
  const std::string convId = chat->conversationId();
  const auto longest = static_cast<uint64_t>(VoiceConverter::kMaxAmrFileSize);
  struct Case {
    std::string msgId;
    uint64_t bytes;
    bool announced;
    bool fetched;
  };
  const std::vector<Case> cases = {{"v-past-announced", longest + 1, true, false},
                                   {"v-past-unannounced", longest + 1, false, false},
                                   {"v-longest", longest, true, true}};
  {
    auto in = alice.enter();
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      auto reply = velmo_test::Reply::streamed(c.bytes);
      reply.announceLength = c.announced;
      backend.on("GET", "/files/" + c.msgId + ".amr", reply);
      MessageDataHelper::instance().saveMessage(
          DBMessageModel{.msgId = c.msgId,
                         .msgType = kMessageTypeVoice,
                         .senderId = bob.user.userId,
                         .sendTime = "2026-12-12 09:0" + std::to_string(i) + ":00",
                         .senderName = "Bob",
                         .voiceUrl = backend.url("/files/" + c.msgId + ".amr"),
                         .voiceStatus = kVoiceStatusUnplayed,
                         .voiceDuration = "3",
                         .convId = convId});
    }
  }
  settle();
  const auto audio = [&] {
    auto in = alice.enter();
    return platform::fs::documentationDirectory() / "files" / convId / "audio";
  }();
  auto mine = open(alice, convId);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.msgId);
    {
      auto in = alice.enter();
      alice.app.advance(5s);  // the toast of the row before has gone
      ASSERT_EQ(toasts(alice), 0u);
      EXPECT_ACTS(ui::tap(*rowOf(*mine, static_cast<long>(i))->messageBubbleView()->bubbleImageView()));
    }
    // A fetched file that is no voice stops the player as it is converted.
    ASSERT_TRUE(settleUntil(alice, [&] { return !mine->currentSelectedCell(); }));
    EXPECT_EQ(backend.requestsTo("/files/" + c.msgId + ".amr").size(), 1u);
    const auto file = audio / ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, c.msgId);
    auto in = alice.enter();
    EXPECT_EQ(stored(alice, c.msgId, convId)->voiceStatus, c.fetched ? kVoiceStatusPlayed : kVoiceStatusUnplayed);
    EXPECT_EQ(platform::fs::exists(file) ? platform::fs::totalSize(file) : 0, c.fetched ? longest : 0);
    EXPECT_EQ(toasts(alice), c.fetched ? 0u : 1u) << "a refusal is told";
    for (const auto& name :
         platform::fs::contentsOfDirectory(platform::fs::cachesDirectory()).value_or(std::vector<std::string>{})) {
      EXPECT_EQ(name.find("download"), std::string::npos) << name;
    }
  }
}

// A peer names its voice's address. One on this phone (another of its services, by its loopback address or by the
// name "localhost", or reached by a redirect from the service's host) or at the phone's address on its network is
// never fetched: the failure is told and the voice stays unplayed.
TEST_F(ChatMediaTest, AVoiceAtAnAddressOfThisPhoneOrItsNetworkIsNotFetched) {
  const std::string convId = chat->conversationId();
  auto voice = velmo_test::Reply::text(voiceOf(alice, 1));
  voice.contentType = "audio/amr";
  velmo_test::FakeBackend phonesOwn;  // on this phone's loopback, and none of the service's hosts
  phonesOwn.onPrefix("GET", "/", voice);
  backend.on("GET", "/files/away.amr",
             velmo_test::Reply::text("", 302).withHeader("Location", phonesOwn.url("/redirected.amr")));
  struct Case {
    std::string what;
    std::string url;
  };
  std::vector<Case> cases = {
      {"this phone's loopback at another port", phonesOwn.url("/voice.amr")},
      {"this phone by its name", "http://localhost:" + std::to_string(phonesOwn.port()) + "/voice.amr"},
      {"a redirect from the service's host to this phone", backend.url("/files/away.amr")},
  };
  // The network the phone is on, where the machine has an address there that it can reach (a test machine may
  // have none).
  std::unique_ptr<velmo_test::FakeBackend> network;
  if (const auto address = chatMediaAddressOnTheNetwork()) {
    network = std::make_unique<velmo_test::FakeBackend>(velmo_test::Transport::Http, *address);
    network->onPrefix("GET", "/", voice);
    if (chatMediaReachable(*address, network->port())) {
      cases.push_back({"the phone's address on its network, " + *address, network->url("/voice.amr")});
    }
  }
  {
    auto in = alice.enter();
    for (size_t i = 0; i < cases.size(); ++i) {
      MessageDataHelper::instance().saveMessage(
          DBMessageModel{.msgId = "v-at-" + std::to_string(i),
                         .msgType = kMessageTypeVoice,
                         .senderId = bob.user.userId,
                         .sendTime = "2026-12-12 09:0" + std::to_string(i) + ":00",
                         .senderName = "Bob",
                         .voiceUrl = cases[i].url,
                         .voiceStatus = kVoiceStatusUnplayed,
                         .voiceDuration = "1",
                         .convId = convId});
    }
  }
  settle();
  auto mine = open(alice, convId);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    {
      auto in = alice.enter();
      alice.app.advance(5s);  // the toast of the row before has gone
      ASSERT_EQ(toasts(alice), 0u);
      EXPECT_ACTS(ui::tap(*rowOf(*mine, static_cast<long>(i))->messageBubbleView()->bubbleImageView()));
    }
    // Refused, or (were it fetched) playing.
    EXPECT_TRUE(settleUntil(
        alice, [&] { return !mine->currentSelectedCell() || XHAudioPlayerHelper::shareInstance().isPlaying(); }));
    EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying());
    EXPECT_EQ(toasts(alice), 1u) << "the failure is told";
    EXPECT_EQ(stored(alice, "v-at-" + std::to_string(i), convId)->voiceStatus, kVoiceStatusUnplayed);
    auto in = alice.enter();
    XHAudioPlayerHelper::shareInstance().stopAudio();
  }
  EXPECT_EQ(phonesOwn.requestCount(), 0u) << "nothing reaches the phone's own services";
  if (network) {
    EXPECT_EQ(network->requestCount(), 0u) << "nothing reaches the phone's network";
  }
  EXPECT_EQ(backend.requestsTo("/files/away.amr").size(), 1u) << "the service's host is asked";
  auto in = alice.enter();
  const auto audio = platform::fs::documentationDirectory() / "files" / convId / "audio";
  EXPECT_TRUE(platform::fs::contentsOfDirectory(audio).value_or(std::vector<std::string>{}).empty());
}

// A chat names its peers' avatars and photos by address: one at this phone's own loopback (another service of
// the phone, not the service's host) is never fetched; a picture that would decode to 128 MB is refused from
TEST_F(ChatMediaTest, AVoiceIsNotFetchedOverAFileAnotherStoredMessagePlays) {
  const std::string convId = chat->conversationId();
  auto bobs = open(bob, convId);
  const std::string msgId = bobSendsVoice(*bobs);
  ASSERT_TRUE(settleUntil(bob, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, convId);
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  const std::string path = "/files/chat/" + msgId + ".amr";
  auto tapBobsVoice = [&](ChatBaseViewController& screen) {
    auto in = alice.enter();
    XHAudioPlayerHelper::shareInstance().stopAudio();
    CustomToastView::hideAllToastsForView(*alice.window);
    const auto& rows = screen.messages();
    auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
      return row->msgId() == msgId && row->senderId() == bob.user.userId;
    });
    ASSERT_NE(found, rows.end());
    EXPECT_ACTS(ui::tap(*rowOf(screen, found - rows.begin())->messageBubbleView()->bubbleImageView()));
  };
  auto first = open(alice, convId);
  tapBobsVoice(*first);
  ASSERT_TRUE(settleUntil(alice, [] { return XHAudioPlayerHelper::shareInstance().isPlaying(); }));
  ASSERT_EQ(fetchesOf(path), 1u);
  // Whatever name the fetch gave the file, as the store keeps it.
  std::string fileName;
  std::filesystem::path file;
  {
    auto in = alice.enter();
    auto fetched = MessageDataHelper::instance().getMessageByMsgId(msgId, convId, bob.user.userId);
    ASSERT_TRUE(fetched);
    fileName = fetched->get(Message::voicePath).value_or("");
    ASSERT_FALSE(fileName.empty());
    file = platform::fs::documentationDirectory() / "files" / convId / "audio" / fileName;
  }
  struct Case {
    const char* what;
    std::string senderId;
    std::string msgId;
  };
  const Case cases[] = {
      {"Alice's message of the same id", alice.user.userId, msgId},
      {"another message of Bob's", bob.user.userId, "another"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto in = alice.enter();
      MessageDataHelper::instance().saveMessage(DBMessageModel{.msgId = c.msgId,
                                                               .msgType = kMessageTypeVoice,
                                                               .senderId = c.senderId,
                                                               .sendTime = "2026-12-12 08:00:00",
                                                               .voicePath = fileName,
                                                               .convId = convId});
      // Gone from the phone, so that a tap fetches it again.
      std::filesystem::remove(file);
    }
    settle();
    auto screen = open(alice, convId);
    tapBobsVoice(*screen);
    settle();
    EXPECT_EQ(toast(alice), ChatBaseViewController::kInvalidVoiceUrlText);
    EXPECT_EQ(fetchesOf(path), 1u);
    auto in = alice.enter();
    EXPECT_FALSE(screen->currentSelectedCell());
    MessageDataHelper::instance().deleteMessageByKey(convId, c.senderId, c.msgId);
  }
  auto last = open(alice, convId);
  tapBobsVoice(*last);
  ASSERT_TRUE(settleUntil(alice, [] { return XHAudioPlayerHelper::shareInstance().isPlaying(); }));
  EXPECT_EQ(fetchesOf(path), 2u) << "no other message names the file: fetched again";
}

}  // namespace
