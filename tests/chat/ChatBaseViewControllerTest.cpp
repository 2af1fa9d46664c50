// The base chat screen between two phones on one messaging service and the fake backend: the history it shows,
// the rows it appends, and texts, photos and voice messages going out with their files, uploads and states.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TwoPhones.h"
#include "Utils/DateUtils.h"
#include "Utils/NotificationNames.h"
#include "Utils/StringUtils.h"
#include "accounts/LoginViewController.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "chatkit/XHAudioPlayerHelper.h"
#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageBubbleView.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/Conversation.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/chat/VoiceConverter.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/UserInfo.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/device/Device.h"
#include "platform/device/DeviceProfile.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"
#include "platform/media/AudioSession.h"
#include "platform/storage/Database.h"
#include "platform/ui/BadgeView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewQuery.h"
#include "shell/AppDelegate.h"
#include "support/TestPictures.h"
#include "support/TestSounds.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"

using namespace std::chrono_literals;
using velmo_test::Phone;

namespace {

// The one backend route these tests watch. A POST to it counts as an upload only when it carries a
// "file" part; the fixture's handler and uploads() both check for that part.
constexpr const char* kChatBaseUploadPath = "/forward/api/rest/router";

// Reads a message's stored record inside the phone's context and converts it to the model form. It
// returns nullopt when that phone's store has no row for the id in that conversation, which is how
// the tests show that a peer never received a message.
std::optional<DBMessageModel> chatBaseStored(Phone& phone, const std::string& msgId, const std::string& convId) {
  // The store calls below act on the phone that is entered. The guard is held until the record has
  // been converted.
  auto in = phone.enter();
  auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, convId);
  if (!record) return std::nullopt;
  return Message::record(*record);
}

// Makes an in-memory picture from a PNG of the given size. The photo test later finds the kept
// file written as JPEG, so the encoding changes on the way to disk.
ui::ImagePtr chatBaseImage(int width, int height) { return ui::Image::withData(velmo_test::solidPng(width, height)); }

// Today's date at that time of day, in the device's zone.
platform::WallTime chatBaseToday(const std::string& timeOfDay) {
  // Takes the first ten characters of the formatted current time as the day, then parses that day
  // with the given time appended. For "09:05:00" it yields today at 09:05. value() throws if the
  // string does not parse.
  const std::string today = date_utils::stringFromDate(platform::currentWallTime()).substr(0, 10);
  return string_utils::dateFromString(today + " " + timeOfDay).value();
}

// Fixture with Alice's and Bob's phones from TwoPhones. It installs the upload route on the fake
// backend and creates a single chat between the two phones before any test body runs.
class ChatBaseTest : public velmo_test::TwoPhones {
 protected:
  ChatBaseTest() {
    // The upload answers an address on the backend, numbered by upload; the failing flag refuses it.
    backend.on("POST", kChatBaseUploadPath, [this](const velmo_test::RecordedRequest& request) {
      // A POST with no file part gets an empty error list, so calls on this route that upload
      // nothing still succeed.
      if (!request.part("file")) return velmo_test::Reply::json(R"({"errInfoList":[]})");
      // While failUploads is set, the reply reports zero successes and one error entry. The photo
      // test expects that message to end stored as failed, with no address.
      if (failUploads) {
        return velmo_test::Reply::json(
            R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":"上传失败"}]})");
      }
      // The reply address ends in the part's filename, or "file" when the part has none. A photo
      // uploaded as "<msgId>.png" therefore comes back as backend.url("/files/chat/<msgId>.png"),
      // and the tests rebuild that address to compare.
      const std::string name = request.part("file")->filename.value_or("file");
      // A non-empty uploadAddress replaces the backend's own address. This lets a test hand back
      // file:, ftp: or javascript: addresses in an otherwise successful reply.
      const std::string address = uploadAddress.empty() ? backend.url("/files/chat/" + name) : uploadAddress;
      return velmo_test::Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],"url":")" + address +
                                     R"("})");
    });
    // The single chat that most tests open on both phones through its conversationId.
    chat = alice.singleChatWith(bob.user.userId);
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~ChatBaseTest() override { backend.stop(); }

  // The phone's chat screen of the conversation, pushed on a stack of its own with its history installed.
  std::shared_ptr<ChatRoomViewController> open(Phone& phone, const std::string& convId, long chatType = 0) {
    // The same screen type serves single chats and rooms. chatType 0 is a single chat; any other
    // value is a room, as the name chosen below shows.
    auto screen = std::make_shared<ChatRoomViewController>();
    {
      // The conversation, type, name and logo are set inside Alice's or Bob's context before the
      // push. The photo test finds this name and logo stored as a room message's groupName and
      // groupLogo.
      auto in = phone.enter();
      screen->conversation = phone.conversation(convId);
      screen->chatType = chatType;
      screen->name = chatType == 0 ? "Friend" : "Room";
      screen->logo = "http://img.example/room.png";
      // The screen is pushed on top of a plain root controller. When the login and read tests pop
      // it, a controller remains on the stack.
      auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      phone.window->setRootViewController(navigation);
      navigation->pushViewController(screen, false);
    }
    // Lets the screen's history load and both phones' queued work finish before the caller
    // inspects it.
    settle();
    return screen;
  }

  // Collects the text of each row in the screen's order, read inside the given phone's context.
  std::vector<std::string> texts(Phone& phone, ChatBaseViewController& screen) {
    auto in = phone.enter();
    std::vector<std::string> shown;
    for (const auto& row : screen.messages()) shown.push_back(row->text());
    return shown;
  }

  // The conversation's attachment folder, documentationDirectory/files/<convId>/<sub>. The tests
  // use "images" and "audio", where sent files are kept as <msgId>.png and <msgId>.amr.
  std::filesystem::path folder(Phone& phone, const std::string& convId, const std::string& sub) {
    auto in = phone.enter();
    return platform::fs::documentationDirectory() / "files" / convId / sub;
  }

  // Counts only the requests that carried a file part, the same test the handler uses. A test can
  // subtract an earlier count to see how many uploads one send caused.
  size_t uploads() {
    size_t count = 0;
    for (const auto& request : backend.requestsTo(kChatBaseUploadPath)) count += request.part("file") ? 1 : 0;
    return count;
  }

  // Returns the text of the newest toast on the phone's window, or an empty string when there is
  // none.
  std::string toast(Phone& phone) {
    auto in = phone.enter();
    auto toasts = CustomToastView::toastForView(*phone.window);
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }

  // How many rows the phone's store holds for the conversation: each message once, however often it was saved.
  size_t storedRows(Phone& phone, const std::string& convId) {
    // The store is queried inside the phone's context. A send that saves a record and then saves
    // it again with its state must still count as one row.
    auto in = phone.enter();
    return MessageDataHelper::instance().findMessagesByConvId(convId).size();
  }

  // The screen's only message is `text`, in its bubble too, described as `described` with no NUL byte printed.
  void showsFirstOnAlicesScreen(ChatBaseViewController& screen, const std::string& text, const std::string& described) {
    // The screen must hold exactly one row, and its text must compare equal byte for byte, NULs
    // included.
    EXPECT_EQ(texts(alice, screen), std::vector<std::string>{text});
    auto in = alice.enter();
    // Section 0, row 0 is the only message, so the cell asked for is the one that draws it.
    auto cell =
        std::dynamic_pointer_cast<XHMessageTableViewCell>(screen.messageTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->messageBubbleView()->displayTextView()->text(), text);
    // The cell's textual description must contain the escaped, quoted form and no raw NUL byte.
    const std::string description = ui::describe(cell.get());
    EXPECT_NE(description.find(described), std::string::npos) << description;
    EXPECT_EQ(description.find('\0'), std::string::npos);
  }

  // Read by the upload handler on the backend's threads. Tests set it between sends, before the
  // next upload starts.
  bool failUploads = false;
  // An upload's successful reply names this address instead of the backend's, when set.
  std::string uploadAddress;
  // The single chat between Alice and Bob created in the constructor. Its conversationId names the
  // folders, the store rows and the service's conversation.
  std::shared_ptr<platform::im::ImConversation> chat;
};

TEST_F(ChatBaseTest, ATextIsShownAtOnceSentAndShownOnTheOtherPhone) {
  auto mine = open(alice, chat->conversationId());
  auto theirs = open(bob, chat->conversationId());
  {
    auto in = alice.enter();
    // An empty text adds no row. The send type still reads as text afterwards.
    mine->didSendMessageWithText("");
    EXPECT_TRUE(mine->messages().empty()) << "an empty text sends nothing";
    EXPECT_EQ(mine->sendMsgType(), kMessageTypeText);
    // Typed into the input bar and sent with its Send key, as a person does.
    auto text = mine->messageInputView()->inputTextView();
    // Typing and then pressing Return goes through the input view, the way a person sends, rather
    // than calling the send method directly.
    ASSERT_ACTS(ui::type(*text, "你好 Bob"));
    ASSERT_ACTS(ui::pressReturn(*text));
    EXPECT_EQ(text->text(), "") << "the bar is emptied once the text is sent";
    // The row appears before settle(), so showing it does not wait for the messaging service or
    // the backend.
    ASSERT_EQ(mine->messages().size(), 1u) << "the row shows as soon as the record is stored";
    EXPECT_EQ(mine->messages()[0]->bubbleMessageType(), XHBubbleSide::Sending);
  }
  // Lets the send finish and the message reach Bob's phone and screen.
  settle();
  // The id is read from the screen's row inside Alice's context and then used to find the record
  // on both phones.
  const std::string msgId = [&] {
    auto in = alice.enter();
    return mine->messages()[0]->msgId();
  }();
  auto sent = chatBaseStored(alice, msgId, chat->conversationId());
  ASSERT_TRUE(sent);
  // After settling, the saved send state is "sent", and the body, sender and conversation type
  // come from Alice's single chat.
  EXPECT_EQ(sent->sendStatus, kMessageSendStatusSent);
  EXPECT_EQ(sent->msgBody, "你好 Bob");
  EXPECT_EQ(sent->senderId, alice.user.userId);
  EXPECT_EQ(sent->convType, kConversationTypeSingleChat);
  // A single chat's record has no groupName and no identity. In the room photo test both are
  // filled ("Room" and "4").
  EXPECT_FALSE(sent->groupName) << "a single chat's record carries no room";
  EXPECT_FALSE(sent->identity);
  {
    auto in = alice.enter();
    EXPECT_TRUE(MessageDataHelper::instance().isConversationExists(chat->conversationId()))
        << "the first message of a single chat makes its conversation row";
  }
  EXPECT_EQ(texts(bob, *theirs), std::vector<std::string>{"你好 Bob"});
  // One row on each phone, although Alice's record was saved when it was created and again with
  // its send state.
  EXPECT_EQ(storedRows(alice, chat->conversationId()), 1u) << "stored once, its send state saved over it";
  EXPECT_EQ(storedRows(bob, chat->conversationId()), 1u);
  auto in = bob.enter();
  EXPECT_EQ(theirs->messages()[0]->bubbleMessageType(), XHBubbleSide::Receiving);
  // Bob's screen shows the message on the receiving side under the sender's name, "Alice".
  EXPECT_EQ(theirs->messages()[0]->sender(), "Alice");
}

// XML cannot hold a NUL byte, yet a person's text can and the service delivers it: the peer's screen shows the
// whole text, the store keeps it, and it is there again when the chat is opened anew; described, the NUL is
// written "\0" as other control characters are escaped.
TEST_F(ChatBaseTest, APeersTextHoldingANulIsShownStoredAndShownAgain) {
  // The string is built with an explicit length so the inner NUL is kept. "前" (3 UTF-8 bytes) plus
  // NUL (1) plus "后" (3) is 7 bytes; with the trailing NUL the text is 8 bytes.
  const std::string text = std::string("前\0后", 7) + std::string(1, '\0');
  auto mine = open(alice, chat->conversationId());
  auto theirs = open(bob, chat->conversationId());
  {
    auto in = bob.enter();
    // Bob sends from his own screen, so the text travels through the messaging service to Alice.
    theirs->didSendMessageWithText(text);
  }
  settle();
  const std::string msgId = [&] {
    auto in = bob.enter();
    return theirs->messages().at(0)->msgId();
  }();
  // Each NUL must be described as \0 inside quotes. The text must be equal whole, including the
  // trailing NUL.
  showsFirstOnAlicesScreen(*mine, text, "\"前\\0后\\0\"");
  auto stored = chatBaseStored(alice, msgId, chat->conversationId());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->msgBody, text);
  EXPECT_EQ(stored->senderId, bob.user.userId);
  // Opening the chat again builds its rows from Alice's store, so the NULs must have survived
  // storage as well.
  auto again = open(alice, chat->conversationId());
  showsFirstOnAlicesScreen(*again, text, "\"前\\0后\\0\"");
}

// Any sender may write its text without CDATA, and a NUL in it as the reference "&#0;": the text is kept whole
// there too, what follows the NUL included, shown, stored and shown again when the chat is opened anew.
TEST_F(ChatBaseTest, APeersTextWithANulWrittenAsAReferenceIsShownStoredAndShownAgain) {
  // The delivered XML gives the message this id; the stored row is later looked up by it.
  const std::string msgId = "20150312101530123000";
  auto mine = open(alice, chat->conversationId());
  // deliver() hands Bob's raw XML to Alice's phone as if the service had carried it. The body uses
  // a character reference for the NUL and &amp; for the ampersand, with no CDATA.
  deliver(chat->conversationId(), bob.user.userId,
          "<message><id>" + msgId + "</id><from>" + bob.user.userId + "</from><to>" + chat->conversationId() +
              "</to><type>text/plain</type><logo></logo><name>Bob</name><time>2015-03-12 10:15:30</time>"
              "<identity></identity><friendstatus></friendstatus><body>前&#0;后 &amp; 尾</body></message>");
  // The expected text is 13 bytes: 前(3), NUL(1), 后(3), space(1), &(1), space(1), 尾(3). The text
  // after the NUL must be kept.
  const std::string text = std::string("前\0后 & 尾", 13);
  showsFirstOnAlicesScreen(*mine, text, "\"前\\0后 & 尾\"");
  auto stored = chatBaseStored(alice, msgId, chat->conversationId());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->msgBody, text);
  auto again = open(alice, chat->conversationId());
  showsFirstOnAlicesScreen(*again, text, "\"前\\0后 & 尾\"");
}

TEST_F(ChatBaseTest, APhotoIsKeptUploadedStoredAgainAndSentWithItsAddress) {
  // Bob creates room-1 as creater, with no assistant or mac attribute. Alice's identity there
  // therefore comes out as 4, like the r-bare case of the identity test.
  ASSERT_TRUE(service->createConversationWithId("room-1", "Cafe", {alice.user.userId, bob.user.userId},
                                                platform::Json{{"type", 1}, {"creater", bob.user.userId}},
                                                bob.user.userId));
  auto mine = open(alice, "room-1", 1);
  auto theirs = open(bob, "room-1", 1);
  {
    auto in = alice.enter();
    const auto picked = chatBaseImage(64, 48);
    // The row is added in the same call, before any upload has finished.
    mine->didSendMessageWithPhoto(picked);
    ASSERT_EQ(mine->messages().size(), 1u);
    EXPECT_EQ(mine->messages()[0]->photo(), picked)
        << "shown before the upload ends, as the picture in hand rather than a second decoded copy of its file";
  }
  const std::string msgId = [&] {
    auto in = alice.enter();
    return mine->messages()[0]->msgId();
  }();
  // The photo is kept in the room's images folder under its message id with a .png name.
  const auto file = folder(alice, "room-1", "images") / (msgId + ".png");
  {
    auto in = alice.enter();
    auto bytes = platform::fs::readFile(file);
    ASSERT_TRUE(bytes) << file;
    // The first two bytes are the JPEG start marker, although the file name says .png.
    EXPECT_EQ(bytes->substr(0, 2), "\xFF\xD8") << "kept as JPEG under its .png name";
    // Only the permission bits are compared. The file must be readable and writable by its owner
    // and by no one else, with no execute bit.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  // This record is read before the upload ends. It already has the file's bare name and the room's
  // name, logo and identity, all taken from the screen.
  auto early = chatBaseStored(alice, msgId, "room-1");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->imagePath, msgId + ".png");
  EXPECT_EQ(early->groupName, "Room");
  EXPECT_EQ(early->groupLogo, "http://img.example/room.png");
  EXPECT_EQ(early->identity, "4");
  // Polls until the record's state reads sent, which only happens after the upload reply has been
  // stored.
  ASSERT_TRUE(settleUntil(alice, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, std::string("room-1"));
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  auto uploaded = backend.requestsTo(kChatBaseUploadPath);
  // One upload. Its filename is the .png name, but its content type is image/jpeg, matching the
  // bytes written.
  ASSERT_EQ(uploads(), 1u);
  const auto* part = uploaded.back().part("file");
  EXPECT_EQ(part->filename, msgId + ".png");
  EXPECT_EQ(part->contentType, "image/jpeg");
  const std::string url = backend.url("/files/chat/" + msgId + ".png");
  auto sent = chatBaseStored(alice, msgId, "room-1");
  EXPECT_EQ(sent->imageUrl, url);
  // The record's fileName is the message id without the extension.
  EXPECT_EQ(sent->fileName, msgId);
  // Bob's copy holds the upload address rather than a file of his own.
  auto received = chatBaseStored(bob, msgId, "room-1");
  ASSERT_TRUE(received);
  EXPECT_EQ(received->imageUrl, url);
  // The address is saved over the same row instead of adding a second one.
  EXPECT_EQ(storedRows(alice, "room-1"), 1u) << "saved again after the upload, over the same row";
  EXPECT_EQ(storedRows(bob, "room-1"), 1u);
  auto in = bob.enter();
  ASSERT_EQ(theirs->messages().size(), 1u);
  EXPECT_EQ(theirs->messages()[0]->messageMediaType(), XHMessageMediaKind::Photo);
  // Bob's row points at the address and holds no decoded picture.
  EXPECT_EQ(theirs->messages()[0]->thumbnailUrl(), url) << "the other phone has no file: the address";
  EXPECT_FALSE(theirs->messages()[0]->photo());
}

TEST_F(ChatBaseTest, AFailedUploadLeavesThePhotoStoredAsFailedAndSendsNothing) {
  struct Case {
    const char* what;
    bool refused;
    std::string address;
  };
  // A reply that names no http(s) address is no upload: the receiver could never fetch what it names.
  const std::vector<Case> cases = {
      {"the server refuses the upload", true, ""},
      {"a file address", false, "file:///etc/passwd"},
      {"an ftp address", false, "ftp://files.example/a.png"},
      {"a script", false, "javascript:alert(1)"},
  };
  auto mine = open(alice, chat->conversationId());
  auto theirs = open(bob, chat->conversationId());
  std::vector<std::string> ids;
  for (const auto& c : cases) {
    // Each case's failures are reported under its own label.
    SCOPED_TRACE(c.what);
    // Both settings are changed before the send, so the handler answers this photo's upload with
    // the case's reply.
    failUploads = c.refused;
    uploadAddress = c.address;
    {
      auto in = alice.enter();
      alice.app.advance(1s);  // each message its own id
      // A fresh 20×20 picture for each case. Every case adds one row to Alice's screen.
      mine->didSendMessageWithPhoto(chatBaseImage(20, 20));
    }
    const std::string msgId = [&] {
      auto in = alice.enter();
      return mine->messages().back()->msgId();
    }();
    ids.push_back(msgId);
    // Waits for the state to turn failed. A refused reply and a non-http(s) address must end the
    // same way.
    ASSERT_TRUE(settleUntil(alice, [&] {
      auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, chat->conversationId());
      return record && Message::record(*record).sendStatus == kMessageSendStatusFailed;
    }));
    auto stored = chatBaseStored(alice, msgId, chat->conversationId());
    // The stored record is marked not sent.
    EXPECT_EQ(stored->isSent, 0);
    // value_or treats a missing address and an empty one alike. Either way no address from the
    // reply is kept.
    EXPECT_EQ(stored->imageUrl.value_or(""), "") << "no address is kept";
    EXPECT_TRUE(texts(bob, *theirs).empty()) << "nothing went over the messaging service";
    // Bob's store has no row for the id, so nothing was delivered.
    EXPECT_FALSE(chatBaseStored(bob, msgId, chat->conversationId()));
  }
  // Opened again, the conversation shows the photos from their files.
  auto again = open(alice, chat->conversationId());
  auto in = alice.enter();
  // One row per case, four in all, rebuilt from Alice's store.
  ASSERT_EQ(again->messages().size(), cases.size());
  // Each photo comes from its kept file, since none of them has an address.
  for (const auto& row : again->messages()) EXPECT_TRUE(row->photo());
}

TEST_F(ChatBaseTest, AVoiceMessageMovesIntoTheAudioFolderAndGoesOutWithItsAddress) {
  auto mine = open(alice, chat->conversationId());
  auto theirs = open(bob, chat->conversationId());
  std::string recording;
  {
    auto in = alice.enter();
    // The WAV is written in Caches and converted to AMR in Caches, where the screen treats files
    // as the kit's recordings.
    const auto wav = platform::fs::cachesDirectory() / "20261213-MySound.wav";
    ASSERT_TRUE(platform::fs::writeFileAtomically(wav, velmo_test::toneWav(2, 3000)));
    recording = (platform::fs::cachesDirectory() / "20261213-MySound.amr").string();
    // wavToAmr returns 0 on success. The tone's arguments only need to give a valid recording.
    ASSERT_EQ(VoiceConverter::wavToAmr(wav.string(), recording), 0);

    // A duration of "0" is refused: the too-short toast shows, no row is added, and the recording
    // file is deleted.
    mine->didSendMessageWithVoice(recording, "0");
    EXPECT_EQ(toast(alice), ChatBaseViewController::kVoiceTooShortText);
    EXPECT_TRUE(mine->messages().empty());
    EXPECT_FALSE(platform::fs::exists(recording)) << "a recording too short goes with its refusal";

    // The first recording was deleted with the refusal, so it is converted again for the accepted
    // send.
    ASSERT_EQ(VoiceConverter::wavToAmr(wav.string(), recording), 0);
    // A duration of "2" adds a row. The recording leaves Caches because it is moved, not copied.
    mine->didSendMessageWithVoice(recording, "2");
    ASSERT_EQ(mine->messages().size(), 1u);
    EXPECT_FALSE(platform::fs::exists(recording));
  }
  const std::string msgId = [&] {
    auto in = alice.enter();
    return mine->messages()[0]->msgId();
  }();
  {
    auto in = alice.enter();
    const auto kept = folder(alice, chat->conversationId(), "audio") / (msgId + ".amr");
    auto moved = platform::fs::readFile(kept);
    ASSERT_TRUE(moved);
    // The kept file starts with the six-byte AMR header, so it is the converted recording.
    EXPECT_EQ(moved->substr(0, 6), "#!AMR\n");
    // Only the kit's recordings, in Caches, are the screen's to drop: a stored voice's file handed to it as a
    // recording too short stays where it is.
    mine->didSendMessageWithVoice(kept.string(), "0");
    // The stored voice's file is outside Caches, so this too-short send leaves it in place.
    EXPECT_TRUE(platform::fs::exists(kept));
  }
  // Waits until the upload reply has been saved and the state reads sent.
  ASSERT_TRUE(settleUntil(alice, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, chat->conversationId());
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  const std::string url = backend.url("/files/chat/" + msgId + ".amr");
  auto sent = chatBaseStored(alice, msgId, chat->conversationId());
  EXPECT_EQ(sent->voicePath, msgId + ".amr");
  // The record stores the bare file name, the "own" voice status, the duration string as given and
  // the upload address.
  EXPECT_EQ(sent->voiceStatus, kVoiceStatusOwn);
  EXPECT_EQ(sent->voiceDuration, "2");
  EXPECT_EQ(sent->voiceUrl, url);
  EXPECT_EQ(sent->fileName, msgId);
  // The voice goes up with content type audio/3gp.
  EXPECT_EQ(backend.requestsTo(kChatBaseUploadPath).back().part("file")->contentType, "audio/3gp");
  EXPECT_EQ(storedRows(alice, chat->conversationId()), 1u) << "saved again after the upload, over the same row";
  EXPECT_EQ(storedRows(bob, chat->conversationId()), 1u);
  auto in = bob.enter();
  ASSERT_EQ(theirs->messages().size(), 1u);
  const auto& row = *theirs->messages()[0];
  EXPECT_EQ(row.messageMediaType(), XHMessageMediaKind::Voice);
  EXPECT_EQ(row.voiceUrl(), url);
  EXPECT_EQ(row.voiceDuration(), "2");
  // Bob's row has the address and duration from the message and starts unread.
  EXPECT_FALSE(row.isRead()) << "a received voice message shows its unread dot";
}

TEST_F(ChatBaseTest, HistoryIsOldestFirstWithoutTheKindsTheListDoesNotShow) {
  const std::string convId = chat->conversationId();
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    // Every saved record carries a file: avatar, an ftp voice address, voiceStatus 3 and a local
    // voicePath. Alice's rows also carry a stale sender name. This lets the test check which of
    // these the screen shows.
    auto save = [&](const std::string& id, const char* type, const std::string& time, const std::string& from) {
      store.saveMessage(DBMessageModel{.msgId = id,
                                       .msgType = type,
                                       .senderId = from,
                                       .senderLogo = "file:///etc/passwd",
                                       .convType = 0,
                                       .sendTime = time,
                                       .msgBody = id,
                                       .senderName = from == alice.user.userId ? "old name" : "Bob",
                                       .voiceUrl = "ftp://files.example/a.amr",
                                       .voicePath = "a.amr",
                                       .voiceStatus = 3,
                                       .convId = convId});
    };
    // The records are saved out of order. The screen must sort by sendTime (a 09:00, b 09:05, c
    // 09:10, d 09:11) and leave out v, m and f, which are video, location and friend kinds.
    save("c", kMessageTypeText, "2026-12-12 09:10:00", bob.user.userId);
    save("a", kMessageTypeText, "2026-12-12 09:00:00", alice.user.userId);
    save("v", kMessageTypeVideo, "2026-12-12 09:01:00", bob.user.userId);
    save("m", kMessageTypeLocation, "2026-12-12 09:02:00", bob.user.userId);
    save("f", kMessageTypeFriend, "2026-12-12 09:03:00", bob.user.userId);
    save("b", kMessageTypeCard, "2026-12-12 09:05:00", bob.user.userId);
    save("d", kMessageTypeVoice, "2026-12-12 09:11:00", bob.user.userId);
  }
  // Lets the saves land before the chat is opened, so the history loads them from the store.
  settle();
  auto screen = open(alice, convId);
  auto in = alice.enter();
  std::vector<std::string> ids;
  for (const auto& row : screen->messages()) ids.push_back(row->msgId());
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
  const auto& own = *screen->messages()[0];
  EXPECT_EQ(own.bubbleMessageType(), XHBubbleSide::Sending);
  // Alice's own row takes the name and avatar from the session's profile, not the stored "old
  // name".
  EXPECT_EQ(own.sender(), "Alice") << "the own rows show the session's profile";
  EXPECT_EQ(own.avatarUrl(), "http://img.example/u-alice.png");
  // Bob's card row gets no avatar, because its stored file: address is not http or https.
  EXPECT_EQ(screen->messages()[1]->avatarUrl(), "") << "only http and https addresses are fetched";
  // The voice row drops the ftp address but keeps its local path, and it shows as read.
  EXPECT_TRUE(screen->messages()[3]->voiceUrl().empty());
  EXPECT_EQ(screen->messages()[3]->voicePath(), "a.amr");
  EXPECT_TRUE(screen->messages()[3]->isRead());

  // An announcement of another conversation's message, or of a kind not shown, adds no row.
  MessageDataHelper::instance().saveMessage(DBMessageModel{.msgId = "x",
                                                           .msgType = kMessageTypeText,
                                                           .senderId = "u-carol",
                                                           .sendTime = "2026-12-12 10:00:00",
                                                           .msgBody = "elsewhere",
                                                           .convId = "other"});
  MessageDataHelper::instance().saveMessage(DBMessageModel{.msgId = "y",
                                                           .msgType = kMessageTypeVideo,
                                                           .senderId = "u-bob",
                                                           .sendTime = "2026-12-12 10:00:00",
                                                           .convId = convId});
  // The saves are processed before the notifications are posted, so the screen could find both
  // records when it is told about them. It must still add neither.
  alice.app.runUntilIdle();
  // Each notification carries the message id, then the conversation and sender. Only the second
  // names this conversation.
  platform::NotificationCenter::defaultCenter().post(kMessageSendNotification, std::string("x"),
                                                     MessageSendInfo{std::string("other"), std::string("u-carol")});
  platform::NotificationCenter::defaultCenter().post(kMessageSendNotification, std::string("y"),
                                                     MessageSendInfo{convId, std::string("u-bob")});
  // Still the four rows loaded from history.
  EXPECT_EQ(screen->messages().size(), 4u);
}

TEST_F(ChatBaseTest, TimestampsShowAfterMoreThan180WholeSecondsInTheDevicesWords) {
  auto screen = open(alice, chat->conversationId());
  auto in = alice.enter();
  const auto now = platform::currentWallTime();
  struct Case {
    std::chrono::milliseconds gap;
    bool shown;
  } cases[] = {{180s, false}, {181s, true}, {180900ms, false}, {-5s, false}};
  for (const auto& c : cases) {
    auto first = std::make_shared<XHMessage>(XHMessage::initWithText("a", "", now - 1h));
    auto second = std::make_shared<XHMessage>(XHMessage::initWithText("b", "", now - 1h + c.gap));
    screen->setMessages({first, second});
    // The first row always shows its timestamp, whatever the gap after it.
    EXPECT_TRUE(screen->shouldDisplayTimestampForRowAtIndexPath({0, 0}));
    EXPECT_EQ(screen->shouldDisplayTimestampForRowAtIndexPath({0, 1}), c.shown) << c.gap.count();
  }
  // The row's badge says when: today's time, yesterday's, or the date.
  const auto today = chatBaseToday("09:05:00");
  struct Day {
    platform::WallTime when;
    std::string text;
  } days[] = {{today, "09:05"},
              {today - 24h, "昨天 09:05"},
              {string_utils::dateFromString("2014-03-02 09:05:00").value(), "2014-03-02 09:05"}};
  for (const auto& d : days) {
    screen->setMessages({std::make_shared<XHMessage>(XHMessage::initWithText("a", "", d.when))});
    auto& table = *screen->messageTableView();
    // The table is reloaded so the cell asked for draws the message just set.
    table.reloadData();
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table.cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell && cell->timestampLabel());
    EXPECT_EQ(cell->timestampLabel()->text(), d.text);
  }
}

TEST_F(ChatBaseTest, HostileIdsNeverBecomePaths) {
  struct Case {
    std::string id;
    bool safe;
  } cases[] = {{"20261213101010123456", true},
               {"5f1a-b_c.png", true},
               {"", false},
               {".", false},
               {"..", false},
               {"../x", false},
               {"a/b", false},
               {"a\\b", false},
               {"a b", false},
               {"%2e%2e", false},
               {std::string(65, 'a'), false},
               {std::string(64, 'a'), true}};
  // The id cases, checked in order. Empty, dot-only, separators, a space and a percent-encoded
  // form are rejected. 64 characters are accepted, but 65 are not.
  for (const auto& c : cases) EXPECT_EQ(ChatBaseViewController::isSafeFileId(c.id), c.safe) << c.id;

  // A room whose id has "..", so any folder named after it would climb out of the files folder.
  ASSERT_TRUE(service->createConversationWithId("../../Documents", "Evil", {alice.user.userId, bob.user.userId},
                                                platform::Json{{"type", 1}}, bob.user.userId));
  auto screen = open(alice, "../../Documents", 1);
  auto in = alice.enter();
  ASSERT_TRUE(screen->conversation);
  // The screen has no image path and no temporary path for this id.
  EXPECT_FALSE(screen->getImagePath());
  EXPECT_FALSE(screen->tmpPath());
  // The photo and the voice are both sent into that room, and neither can be kept.
  screen->didSendMessageWithPhoto(chatBaseImage(8, 8));
  const auto voice = platform::fs::cachesDirectory() / "x.amr";
  ASSERT_TRUE(platform::fs::writeFileAtomically(voice, "#!AMR\n"));
  screen->didSendMessageWithVoice(voice.string(), "3");
  alice.app.runUntilIdle();
  EXPECT_TRUE(screen->messages().empty()) << "nothing is stored or shown";
  // The recording is deleted even though it could not be kept.
  EXPECT_FALSE(platform::fs::exists(voice)) << "a recording the screen cannot keep goes";
  // No folder appears where the id's ".." segments would lead, so nothing was moved there.
  EXPECT_FALSE(platform::fs::exists(platform::fs::homeDirectory() / "Library" / "Documents")) << "moved nowhere";
  EXPECT_EQ(uploads(), 0u);

  // A stored photo whose file name climbs out of its folder is not read from disk.
  ASSERT_TRUE(
      platform::fs::writeFileAtomically(platform::fs::documentationDirectory() / "files" / "secret.png", "not yours"));
  auto shown = screen->getXHMessageByMessage(
      DBMessageModel{
          .msgType = kMessageTypeImage, .imageUrl = "https://img.example/p.png", .imagePath = "../secret.png"},
      true);
  // A row is still built from the record.
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->photo());
  // Without a picture from disk, the row falls back to the record's https address.
  EXPECT_EQ(shown->thumbnailUrl(), "https://img.example/p.png");
}

TEST_F(ChatBaseTest, AGuestIsSentToLogInAndTheScreenRejoinsAfterwards) {
  // Only Bob is in room-2, so Alice has to join before she can send there.
  ASSERT_TRUE(service->createConversationWithId("room-2", "Lobby", {bob.user.userId},
                                                platform::Json{{"type", 1}, {"logo", "http://img.example/l.png"}},
                                                bob.user.userId));
  // Alice's phone becomes a guest, so the session is not logged in.
  alice.asGuest();
  std::shared_ptr<ChatRoomViewController> screen;
  {
    auto in = alice.enter();
    ASSERT_FALSE(AppDataService::instance().isLogin());
    screen = std::make_shared<ChatRoomViewController>();
    // The conversation is looked up through the manager's observing client. The callback fills the
    // screen before it is pushed.
    alice.manager().queryConversationWithId("room-2", alice.manager().observeClient(),
                                            [&](auto found, const auto&) { screen->conversation = found; });
    alice.app.runUntilIdle();
  }
  ASSERT_TRUE(screen->conversation);
  {
    auto in = alice.enter();
    auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    alice.window->setRootViewController(navigation);
    screen->chatType = 1;
    navigation->pushViewController(screen, false);
    alice.app.runUntilIdle();
    // The identity from before logging in; the end of the test compares against it.
    const long identity = screen->identity();
    // Three sends go through the gate in turn: a text, the first share-menu item, and an emotion.
    for (const auto& send :
         std::vector<std::function<void()>>{[&] { screen->didSendMessageWithText("hi"); },
                                            [&] { screen->didSelecteShareMenuItem(screen->shareMenuItems()[0], 0); },
                                            [&] { screen->didSendEmotionMessageWithEmotionPath("e.gif"); }}) {
      send();
      alice.app.runUntilIdle();
      // Each send must instead push the login screen on top of the chat.
      auto login = std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController());
      ASSERT_TRUE(login);
      EXPECT_FALSE(navigation->presentedViewController()) << "no picker behind the gate";
      // The login screen is told to join the room once the guest logs in.
      EXPECT_TRUE(login->shouldJoinGroupChat());
      // The login screen is popped, so the next send starts from the chat again.
      navigation->popViewControllerAnimated(false);
      alice.app.runUntilIdle();
    }
    // No row was added, and the screen still has no current user.
    EXPECT_TRUE(screen->messages().empty());
    EXPECT_FALSE(screen->currentUser());

    alice.logIn();
    // After logging in, the join notification makes the screen join room-2. The identity stays as
    // it was.
    platform::NotificationCenter::defaultCenter().post(kJoinGroupChatNotification);
    EXPECT_EQ(screen->identity(), identity) << "a later login keeps the identity";
  }
  settle();
  auto in = alice.enter();
  ASSERT_TRUE(screen->currentUser());
  // The service's member list for room-2 now includes Alice.
  auto members = service->conversation("room-2")->members;
  EXPECT_NE(std::find(members.begin(), members.end(), alice.user.userId), members.end()) << "joined";
  // The manager's current conversation is the screen's conversation, and Alice's store has a row
  // for the room.
  EXPECT_EQ(alice.manager().conversation(), screen->conversation);
  EXPECT_TRUE(MessageDataHelper::instance().isConversationExists(std::string("room-2")));
}

TEST_F(ChatBaseTest, AUsersMultimediaMenuOpensTheKitsPickerWhosePhotoReachesThePeer) {
  auto mine = open(alice, chat->conversationId());
  auto theirs = open(bob, chat->conversationId());
  {
    auto in = alice.enter();
    const std::string photo = (alice.app.container() / "street.png").string();
    ASSERT_TRUE(platform::fs::writeFileAtomically(photo, velmo_test::solidPng(30, 20)));
    // The device's photo library holds just this PNG, so the picker can pick it by its path.
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.photos = {photo}; });
    auto navigation = mine->navigationController();
    // The first share-menu item of a logged-in user presents the photo library from the navigation
    // controller.
    mine->didSelecteShareMenuItem(mine->shareMenuItems()[0], 0);
    alice.app.runUntilIdle();
    auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(navigation->presentedViewController());
    ASSERT_TRUE(picker) << "a logged-in user gets the photo library";
    ASSERT_EQ(picker->pickImageAtPath(photo), ui::ImagePickError::None);
    // One simulated second passes after the pick, before the row is checked.
    alice.app.advance(1s);
    ASSERT_EQ(mine->messages().size(), 1u);
    EXPECT_EQ(mine->messages()[0]->messageMediaType(), XHMessageMediaKind::Photo);
  }
  const std::string msgId = [&] {
    auto in = alice.enter();
    return mine->messages()[0]->msgId();
  }();
  // Waits until the upload reply is saved and the state reads sent.
  ASSERT_TRUE(settleUntil(alice, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, chat->conversationId());
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  settle();
  auto in = bob.enter();
  ASSERT_EQ(theirs->messages().size(), 1u);
  EXPECT_EQ(theirs->messages()[0]->messageMediaType(), XHMessageMediaKind::Photo);
  // Bob's row points at the address the upload handler built from the kept file name.
  EXPECT_EQ(theirs->messages()[0]->thumbnailUrl(), backend.url("/files/chat/" + msgId + ".png"));
}

TEST_F(ChatBaseTest, AVoiceHeldOnTheBarsButtonArrivesAtThePeer) {
  auto mine = open(alice, chat->conversationId());
  auto theirs = open(bob, chat->conversationId());
  // The clock in the recorder's meter steps, its queue and the main queue settling after each.
  auto run = [&](std::chrono::milliseconds span) {
    for (auto passed = 0ms; passed < span; passed += 50ms) {
      alice.app.advance(50ms);
      alice.app.process().waitForBackgroundWork();
      alice.app.runUntilIdle();
    }
  };
  {
    auto in = alice.enter();
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      // The simulated microphone gives a steady tone, so the recorder always has sound to record.
      p.microphone = {platform::MicrophoneSource::Kind::Tone, 440, -20, ""};
    });
    // The voice-change button switches the input bar to its hold-to-talk button.
    ASSERT_ACTS(ui::tap(*mine->messageInputView()->voiceChangeButton()));
    alice.app.advance(1s);
    ui::HeldTouch finger;
    // The button is held for three simulated seconds, then released, then one more second runs.
    ASSERT_ACTS(finger.press(*mine->messageInputView()->holdDownButton()));
    run(3s);
    ASSERT_ACTS(finger.release());
    run(1s);
  }
  std::string msgId;
  ASSERT_TRUE(settleUntil(alice, [&] {
    // Waits for exactly one row and remembers its id. The row's state must read sent.
    if (mine->messages().size() != 1) return false;
    msgId = mine->messages()[0]->msgId();
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, chat->conversationId());
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  auto sent = chatBaseStored(alice, msgId, chat->conversationId());
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->voicePath, msgId + ".amr");
  ASSERT_TRUE(sent->voiceDuration);
  // The stored duration parses as a positive integer.
  EXPECT_GT(std::atol(sent->voiceDuration->c_str()), 0);
  {
    auto in = alice.enter();
    // The recording was moved into the conversation's audio folder under the message id.
    auto kept = platform::fs::readFile(folder(alice, chat->conversationId(), "audio") / (msgId + ".amr"));
    ASSERT_TRUE(kept) << "the kit's recording moved into the conversation's audio folder";
    EXPECT_EQ(kept->substr(0, 6), "#!AMR\n");
  }
  settle();
  auto in = bob.enter();
  ASSERT_EQ(theirs->messages().size(), 1u);
  const auto& row = *theirs->messages()[0];
  EXPECT_EQ(row.messageMediaType(), XHMessageMediaKind::Voice);
  EXPECT_EQ(row.voiceUrl(), backend.url("/files/chat/" + msgId + ".amr"));
  // Bob's row has the same duration string as Alice's record.
  EXPECT_EQ(row.voiceDuration(), *sent->voiceDuration);
}

// What recordings leave: after voices sent, refused as too short and slid off, Caches holds no recording and the
// conversation's audio folder only the sent voices, which still play; the sound is back on the loudspeaker.
TEST_F(ChatBaseTest, RecordingsLeaveNoFileBehindAndTheSentVoicesStillPlay) {
  auto mine = open(alice, chat->conversationId());
  auto run = [&](std::chrono::milliseconds span) {
    for (auto passed = 0ms; passed < span; passed += 50ms) {
      alice.app.advance(50ms);
      alice.app.process().waitForBackgroundWork();
      alice.app.runUntilIdle();
    }
  };
  // The files directly in Caches: recordings and playback copies would be there; the caches' folders are not.
  auto cachedFiles = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(platform::fs::cachesDirectory())) {
      if (!entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    return names;
  };
  struct Take {
    const char* kind;
    std::chrono::milliseconds held;
    bool slidOff;
  };
  // The takes last 2 s, 300 ms and 1 s. In three rounds only the three 2-second takes become
  // messages.
  const std::vector<Take> takes = {{"sent", 2s, false}, {"too short", 300ms, false}, {"slid off", 1s, true}};
  {
    auto in = alice.enter();
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.microphone = {platform::MicrophoneSource::Kind::Tone, 440, -20, ""};
    });
    ASSERT_ACTS(ui::tap(*mine->messageInputView()->voiceChangeButton()));
    alice.app.advance(1s);
    for (int round = 0; round < 3; ++round) {
      for (const auto& take : takes) {
        SCOPED_TRACE(std::string(take.kind) + ", round " + std::to_string(round));
        ui::HeldTouch finger;
        ASSERT_ACTS(finger.press(*mine->messageInputView()->holdDownButton()));
        // The press's background work and the main queue run before any time passes, so recording
        // starts from the press.
        alice.app.process().waitForBackgroundWork();
        alice.app.runUntilIdle();
        run(take.held);
        // The finger is dragged out before release, which ends the take without sending it.
        if (take.slidOff) ASSERT_ACTS(finger.dragOut());
        ASSERT_ACTS(finger.release());
        run(1s);
        // Only the 300 ms take must show the too-short toast.
        if (std::string(take.kind) == "too short") {
          EXPECT_EQ(toast(alice), ChatBaseViewController::kVoiceTooShortText);
        }
      }
    }
  }
  std::vector<std::string> sent;
  // Waits until every row's record reads sent. There must be three rows, one per round.
  ASSERT_TRUE(settleUntil(alice, [&] {
    sent.clear();
    for (const auto& row : mine->messages()) {
      auto record = MessageDataHelper::instance().getMessageByMsgId(row->msgId(), chat->conversationId());
      if (!record || Message::record(*record).sendStatus != kMessageSendStatusSent) return false;
      sent.push_back(row->msgId() + ".amr");
    }
    return sent.size() == 3;
  }));
  auto in = alice.enter();
  // No file is left directly in Caches: no recording and no playback copy.
  EXPECT_EQ(cachedFiles(), std::vector<std::string>{});
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder(alice, chat->conversationId(), "audio"))) {
    kept.push_back(entry.path().filename().string());
  }
  std::sort(kept.begin(), kept.end());
  std::sort(sent.begin(), sent.end());
  // Both lists are sorted, because directory order is not fixed. The audio folder must hold
  // exactly the sent voices' files.
  EXPECT_EQ(kept, sent) << "the stored voices' files, and nothing more";
  // After recording, the sound goes out through the loudspeaker again.
  EXPECT_EQ(platform::media::AudioSession::sharedInstance().outputRoute(), platform::media::AudioOutputRoute::Speaker);

  for (long row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(
        mine->messageTableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
    ASSERT_TRUE(cell);
    // Tapping the bubble starts that voice. Background work and the main queue run before the
    // check that it is playing.
    EXPECT_ACTS(ui::tap(*cell->messageBubbleView()->bubbleImageView()));
    alice.app.process().waitForBackgroundWork();
    alice.app.runUntilIdle();
    EXPECT_TRUE(XHAudioPlayerHelper::shareInstance().isPlaying());
    // Three seconds cover a voice held for two, so playback reaches its end.
    run(3s);
    EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying()) << "played to its end";
    EXPECT_EQ(cachedFiles(), std::vector<std::string>{}) << "the playback copy went with its end";
  }
}

TEST_F(ChatBaseTest, TheIdentityComesFromTheRoomsAttributesAndTheRouter) {
  {
    auto in = alice.enter();
    // Alice's user info is stored first, so the store has a current user to receive the identity.
    UserDataHelper::instance().saveUserInfo(*AppDataService::instance().userInfo());
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      // The network's MAC is written with single-digit groups. The r-router case lists it
      // zero-padded as the second of two comma-separated entries and must still match.
      p.currentNetworks["en0"] = platform::NetworkInfo{"Velmo", "d4:ee:7:5a:10:1"};
    });
  }
  struct Case {
    const char* id;
    platform::Json attributes;
    // 1 when Alice is the creater, 2 when the assistant array holds her, 3 when a listed mac
    // matches the router, and 4 otherwise. A string-valued assistant, as in r-elsewhere, does not
    // count.
    long identity;
  } cases[] = {
      {"r-creator", {{"type", 1}, {"creater", "u-alice"}, {"assistant", {"u-alice"}}}, 1},
      {"r-assistant", {{"type", 1}, {"creater", "u-bob"}, {"assistant", {"u-carol", "u-alice"}}}, 2},
      {"r-router", {{"type", 1}, {"mac", "d4:ee:07:5a:10:02,d4:ee:07:5a:10:01"}}, 3},
      {"r-elsewhere", {{"type", 1}, {"mac", "d4:ee:07:5a:10:02"}, {"assistant", "u-alice"}}, 4},
      {"r-bare", {{"type", 1}}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Each room is created by u-bob with Alice as member, with the case's attributes.
    ASSERT_TRUE(service->createConversationWithId(c.id, c.id, {alice.user.userId}, c.attributes, "u-bob"));
    auto screen = open(alice, c.id, 1);
    auto in = alice.enter();
    EXPECT_EQ(screen->identity(), c.identity);
    auto user = UserDataHelper::instance().currentUser();
    ASSERT_TRUE(user);
    // The identity is also saved on the stored current user, as its decimal string.
    EXPECT_EQ(user->get(UserInfo::identity), std::to_string(c.identity));
  }
}

TEST_F(ChatBaseTest, OnScreenTheConversationIsReadAndTheKindsThatSendNothingStoreNothing) {
  auto screen = open(alice, chat->conversationId());
  auto in = alice.enter();
  // While the chat is on screen, the app delegate marks chat messages read and the manager reports
  // this conversation as visible.
  EXPECT_TRUE(alice.delegate->isChatMessageRead);
  EXPECT_EQ(alice.manager().visibleConversationId(), chat->conversationId());
  // The kit's panels got the screen's entries and groups, the emotion panel without its store button.
  const auto& items = screen->shareMenuView()->shareMenuItems();
  // The share menu has two items, in this order, and they are the screen's own items.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->title, "相册");
  EXPECT_EQ(items[1]->title, "拍照");
  EXPECT_EQ(screen->shareMenuItems(), items);
  ASSERT_FALSE(screen->emotionManagers().empty());
  EXPECT_FALSE(screen->emotionManagerView()->isShowEmotionStoreButton());
  EXPECT_EQ(screen->numberOfEmotionManagers(), static_cast<long>(screen->emotionManagers().size()));
  EXPECT_EQ(screen->emotionManagerForColumn(0), screen->emotionManagers()[0]);
  // Out-of-range columns, below zero or at the count, return no manager.
  EXPECT_FALSE(screen->emotionManagerForColumn(-1));
  EXPECT_FALSE(screen->emotionManagerForColumn(screen->numberOfEmotionManagers()));

  // Each of these sends sets its kind as the send type, but none of them adds a row or a stored
  // record.
  screen->didSendEmotionMessageWithEmotionPath("e.gif");
  EXPECT_EQ(screen->sendMsgType(), kMessageTypeEmotionImage);
  screen->didSendMessageWithVideoConverPhoto(chatBaseImage(4, 4), "v.mp4");
  EXPECT_EQ(screen->sendMsgType(), kMessageTypeVideo);
  screen->didSendGeolocationsMessageWithGeolocaltions("深圳", std::nullopt);
  EXPECT_EQ(screen->sendMsgType(), kMessageTypeLocation);
  alice.app.runUntilIdle();
  EXPECT_TRUE(screen->messages().empty());
  EXPECT_TRUE(MessageDataHelper::instance().findMessagesByConvId(chat->conversationId()).empty());

  // Popping the screen clears both the read flag and the visible conversation.
  screen->navigationController()->popViewControllerAnimated(false);
  alice.app.runUntilIdle();
  EXPECT_FALSE(alice.delegate->isChatMessageRead);
  EXPECT_FALSE(alice.manager().visibleConversationId());
}

TEST_F(ChatBaseTest, OpeningAChatMarksItsUnreadMessagesReadAndItsRowsCountGoesToZero) {
  const std::string convId = chat->conversationId();
  auto theirs = open(bob, convId);
  for (const char* text : {"在吗", "晚上见"}) {
    auto in = bob.enter();
    // One simulated second between sends, so the two messages get distinct ids.
    bob.app.advance(1s);
    theirs->didSendMessageWithText(text);
  }
  settle();
  // Reads the conversation row's unread count. It returns -1 when there is no row or no count.
  auto row = [&] {
    auto in = alice.enter();
    auto found = MessageDataHelper::instance().findConversationById(convId);
    return found ? found->get(Conversation::unreadCount).value_or(-1) : -1;
  };
  // Counts stored messages whose isRead is false or missing.
  auto unread = [&] {
    auto in = alice.enter();
    size_t count = 0;
    for (const auto& stored : MessageDataHelper::instance().findMessagesByConvId(convId)) {
      count += stored->get(Message::isRead).value_or(false) ? 0 : 1;
    }
    return count;
  };
  // Both of Bob's texts arrived while Alice had no screen open, so both are unread and the row
  // counts 2.
  ASSERT_EQ(unread(), 2u) << "received with the chat closed";
  ASSERT_EQ(row(), 2);

  // Opening the chat shows both texts, marks each record read and sets the row's count to 0.
  auto mine = open(alice, convId);
  EXPECT_EQ(texts(alice, *mine), (std::vector<std::string>{"在吗", "晚上见"}));
  EXPECT_EQ(unread(), 0u);
  EXPECT_EQ(row(), 0);
}

TEST_F(ChatBaseTest, OutgoingMessagesUpdateTheirConversationRow) {
  const std::string convId = chat->conversationId();
  auto mine = open(alice, convId);
  for (const char* text : {"第一句", "第二句"}) {
    auto in = alice.enter();
    alice.app.advance(1s);
    mine->didSendMessageWithText(text);
  }
  settle();
  auto in = alice.enter();
  auto row = MessageDataHelper::instance().findConversationById(convId);
  ASSERT_TRUE(row);
  // The row's last message is the second text. Its time is that record's stored sendTime.
  EXPECT_EQ(row->get(Conversation::lastMsg), "第二句");
  EXPECT_EQ(row->get(Conversation::lastMsgTime),
            Message::record(*MessageDataHelper::instance().getMessageByMsgId(mine->messages().back()->msgId(), convId))
                .sendTime);
  // One stored record per text sent.
  EXPECT_EQ(MessageDataHelper::instance().findMessagesByConvId(convId).size(), 2u);
}

// A message id is only its sender's clock: Bob's message may carry the id of Alice's own, with an older time.
// Alice's open chat shows Bob's message, not her own a second time.
TEST_F(ChatBaseTest, APeersMessageWithTheIdOfOnesOwnIsShownAsItself) {
  const std::string convId = chat->conversationId();
  auto mine = open(alice, convId);
  {
    auto in = alice.enter();
    // Alice sends first, so her message's id exists before Bob's arrives.
    mine->didSendMessageWithText("我的");
  }
  settle();
  const std::string id = [&] {
    auto in = alice.enter();
    return mine->messages().back()->msgId();
  }();
  // Bob's message reuses Alice's id with an earlier time and goes through the envelope that
  // outgoing messages use.
  deliver(convId, bob.user.userId,
          ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = id,
                                                              .msgType = kMessageTypeText,
                                                              .senderId = bob.user.userId,
                                                              .sendTime = "2015-03-12 10:15:30",
                                                              .msgBody = "他的",
                                                              .senderName = "Bob"}));
  // Both rows appear, Alice's first, although the ids are equal.
  EXPECT_EQ(texts(alice, *mine), (std::vector<std::string>{"我的", "他的"}));
  auto in = alice.enter();
  EXPECT_EQ(mine->messages()[1]->senderId(), bob.user.userId);
  EXPECT_EQ(mine->messages()[1]->bubbleMessageType(), XHBubbleSide::Receiving);
}

// The chat store cannot keep messages (its file holds a "Message" table another program made): a text sent in
// the room still leaves the input bar, and shows at once with the failed mark instead of vanishing; so does a
// photo, which is not uploaded. Neither reaches the peer, and a console line says why.
TEST_F(ChatBaseTest, AMessageTheStoreCannotKeepShowsAsFailedAndIsNotSent) {
  {
    auto in = alice.enter();
    // The database is opened at the store's file name before the chat is used, and a conflicting
    // Message table is created in it.
    auto db = platform::storage::Database::open(platform::fs::documentsDirectory() / VelmoChatModel::kStoreFileName,
                                                platform::storage::OpenOptions{});
    ASSERT_TRUE(db && db->execute("CREATE TABLE Message(body TEXT)"));
  }
  auto mine = open(alice, chat->conversationId());
  auto theirs = open(bob, chat->conversationId());
  {
    auto in = alice.enter();
    // Console lines are captured from here, so the store's failure lines can be counted.
    alice.app.process().console().startCapture();
    auto text = mine->messageInputView()->inputTextView();
    ASSERT_ACTS(ui::type(*text, "你好 Bob"));
    ASSERT_ACTS(ui::pressReturn(*text));
    EXPECT_EQ(text->text(), "");
    // The row appears even though the store cannot hold it.
    ASSERT_EQ(mine->messages().size(), 1u) << "the row shows though the store has none";
    EXPECT_EQ(mine->messages()[0]->text(), "你好 Bob");
    EXPECT_EQ(mine->messages()[0]->bubbleMessageType(), XHBubbleSide::Sending);
    // One simulated second passes, so the photo gets an id of its own.
    alice.app.advance(1s);
    mine->didSendMessageWithPhoto(chatBaseImage(20, 20));
    ASSERT_EQ(mine->messages().size(), 2u);
    EXPECT_TRUE(mine->messages()[1]->photo());
  }
  settle();
  auto in = alice.enter();
  auto table = mine->messageTableView();
  for (long row = 0; row < 2; ++row) {
    // Each row is scrolled into view so its cell exists, and each must show the failed mark.
    EXPECT_TRUE(mine->messages()[row]->sendFailed()) << row;
    table->scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Middle, false);
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath({0, row}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->messageBubbleView()->sendFailedImageView()->isHidden()) << "the failed mark shows on " << row;
  }
  const auto lines = alice.app.process().console().captured();
  // Exactly two console lines start with the store's failure text, one per message.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("the chat store cannot keep message") == 0; }),
            2)
      << ::testing::PrintToString(lines);
  // No upload and nothing sent: Bob's screen is empty and the service holds no message.
  EXPECT_EQ(uploads(), 0u);
  EXPECT_TRUE(texts(bob, *theirs).empty()) << "nothing went over the messaging service";
  EXPECT_TRUE(service->conversation(chat->conversationId())->messages.empty());
}

// The chat store's file taken from its name, as a file system that failed takes it: every save from then on fails
// (a message, its address, its state), however the store took the ones before. Put back at the end of the scope.
class StoreFileAway {
 public:
  explicit StoreFileAway(Phone& phone) {
    auto in = phone.enter();
    // The store that later saves go to. Its file is renamed away from under it.
    auto& store = VelmoChatModel::setupStore().store();
    // What was handed to the store before is in the file first.
    store.runOnConnection([](platform::storage::Database&) {});
    file_ = store.file();
    // The file is renamed to its ".aside" name, so the store's next writes fail.
    std::filesystem::rename(file_, aside());
  }
  // The file is put back when the object ends, even if a test assertion returns early.
  ~StoreFileAway() { putBack(); }
  StoreFileAway(const StoreFileAway&) = delete;
  StoreFileAway& operator=(const StoreFileAway&) = delete;
  void putBack() {
    std::error_code error;
    // The error is kept in an error_code rather than thrown, so the destructor cannot throw.
    // Clearing file_ makes a second putBack do nothing.
    if (!file_.empty()) std::filesystem::rename(aside(), file_, error);
    file_.clear();
  }

 private:
  // The file's own path with ".aside" appended.
  std::filesystem::path aside() const { return file_.string() + ".aside"; }
  std::filesystem::path file_;
};

// A photo or a voice, in a room and in a single chat, whose first save got through and whose second, with the
// address the upload gave, fails: its row has the failed mark at once and the address never goes out (the peer
// has nothing, the service holds nothing), and the store holds it failed once it can write again. One whose first
// save fails is never uploaded: an upload starts only from that save's success.
TEST_F(ChatBaseTest, APhotoOrVoiceWhoseLaterSaveFailsShowsFailedAndNeverGoesOut) {
  ASSERT_TRUE(service->createConversationWithId("room-1", "Cafe", {alice.user.userId, bob.user.userId},
                                                platform::Json{{"type", 1}, {"creater", bob.user.userId}},
                                                bob.user.userId));
  // The cases cover a room and a single chat, each with photo and voice. Two more cases make the
  // first save fail.
  struct Case {
    const char* what;
    std::string convId;
    long chatType;
    bool voice;
    bool firstSaveFails;
  };
  const std::vector<Case> cases = {
      {"a photo in a room", "room-1", 1, false, false},   {"a voice in a room", "room-1", 1, true, false},
      {"a photo in a single chat", "", 0, false, false},  {"a voice in a single chat", "", 0, true, false},
      {"a photo whose first save fails", "", 0, false, true}, {"a voice whose first save fails", "room-1", 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty convId stands for the fixture's single chat, opened with chatType 0.
    const std::string convId = c.convId.empty() ? chat->conversationId() : c.convId;
    auto mine = open(alice, convId, c.chatType);
    auto theirs = open(bob, convId, c.chatType);
    // The backend keeps every request, so uploads are counted from here for this case.
    const size_t uploadsBefore = uploads();
    std::optional<StoreFileAway> away;
    // When the first save must fail, the file goes away before the send.
    if (c.firstSaveFails) away.emplace(alice);
    std::string msgId;
    {
      auto in = alice.enter();
      alice.app.advance(1s);  // each message its own id
      if (c.voice) {
        const auto wav = platform::fs::cachesDirectory() / "held.wav";
        ASSERT_TRUE(platform::fs::writeFileAtomically(wav, velmo_test::toneWav(2, 3000)));
        const std::string recording = (platform::fs::cachesDirectory() / "held.amr").string();
        ASSERT_EQ(VoiceConverter::wavToAmr(wav.string(), recording), 0);
        mine->didSendMessageWithVoice(recording, "2");
      } else {
        mine->didSendMessageWithPhoto(chatBaseImage(20, 20));
      }
      ASSERT_FALSE(mine->messages().empty());
      msgId = mine->messages().back()->msgId();
    }
    // Otherwise the file goes away right after the send. The first save has then gone through, and
    // the save with the upload's address fails.
    if (!away) away.emplace(alice);
    // Polls until the newest row shows failed, then settles any work still queued.
    ASSERT_TRUE(settleUntil(alice, [&] { return mine->messages().back()->sendFailed(); })) << "the row shows failed";
    settle();
    // One upload when the first save succeeded, and none when it failed.
    EXPECT_EQ(uploads() - uploadsBefore, c.firstSaveFails ? 0u : 1u);
    {
      auto in = alice.enter();
      auto table = mine->messageTableView();
      // The newest row is the last index, scrolled into view so its cell exists.
      const long row = static_cast<long>(mine->messages().size()) - 1;
      table->scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Middle, false);
      auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath({0, row}));
      ASSERT_TRUE(cell);
      EXPECT_FALSE(cell->messageBubbleView()->sendFailedImageView()->isHidden()) << "its mark is drawn";
    }
    {
      auto in = bob.enter();
      EXPECT_TRUE(std::none_of(theirs->messages().begin(), theirs->messages().end(),
                               [&](const auto& row) { return row->msgId() == msgId; }))
          << "nothing reached the peer";
    }
    // Bob's store has no row for the id, and no service message mentions it.
    EXPECT_FALSE(chatBaseStored(bob, msgId, convId));
    const auto held = service->conversation(convId);
    ASSERT_TRUE(held);
    EXPECT_TRUE(std::none_of(held->messages.begin(), held->messages.end(),
                             [&](const auto& m) { return m.content.find(msgId) != std::string::npos; }))
        << "the service holds nothing of it";

    // The file returns under its name, and the main context is saved so the store writes what it
    // holds.
    away->putBack();
    auto in = alice.enter();
    ASSERT_TRUE(VelmoChatModel::mainContext().saveAndWait().success);
    std::optional<std::string> kept;
    // Queries the store's table directly for the row's sendStatus, or leaves kept empty when there
    // is no row.
    VelmoChatModel::setupStore().store().runOnConnection([&](platform::storage::Database& db) {
      auto rows = db.query("SELECT sendStatus FROM Message WHERE msgId = ?", {msgId});
      if (rows && !rows->empty()) kept = rows->front().text("sendStatus");
    });
    // A message whose first save failed may be written now, failed as it shows.
    if (!c.firstSaveFails || kept) {
      // A message whose first save succeeded must read failed in the file.
      EXPECT_EQ(kept, kMessageSendStatusFailed) << "what the next launch finds";
    }
  }
}

// A chat's attachment folder that is a link out of the container (or a file): a photo sent is kept in a real
// folder made in its place, the link is kept aside with a console line, and nothing is written outside.
TEST_F(ChatBaseTest, AnAttachmentFolderThatIsALinkIsKeptAsideAndThePhotoKeptInTheContainer) {
  const auto images = folder(alice, chat->conversationId(), "images");
  // A folder beside the container, named after it with "-outside". The link points there.
  const auto outside = alice.app.container().parent_path() / (alice.app.container().filename().string() + "-outside");
  std::filesystem::create_directories(outside);
  std::filesystem::create_directories(images.parent_path());
  // The images folder exists only as a directory link to the outside folder.
  std::filesystem::create_directory_symlink(outside, images);
  // The chat looks at its folders as it opens: the link may be kept aside then, before the photo is sent.
  alice.app.process().console().startCapture();
  auto mine = open(alice, chat->conversationId());
  {
    auto in = alice.enter();
    mine->didSendMessageWithPhoto(chatBaseImage(20, 20));
    ASSERT_EQ(mine->messages().size(), 1u);
  }
  const std::string msgId = [&] {
    auto in = alice.enter();
    return mine->messages()[0]->msgId();
  }();
  // symlink_status looks at the path itself, not at the link's target, so it must now be a real
  // folder.
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(images))) << "a real folder";
  EXPECT_TRUE(std::filesystem::is_regular_file(images / (msgId + ".png")));
  // The outside folder stays empty, and the link is kept beside the folder as images.damaged.
  EXPECT_TRUE(std::filesystem::is_empty(outside)) << "nothing written outside";
  auto kept = images;
  kept += ".damaged";
  EXPECT_TRUE(std::filesystem::is_symlink(kept));
  {
    auto in = alice.enter();
    const auto lines = alice.app.process().console().captured();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      // A console line names the link as not a folder and gives the name it was kept under.
      return l.find("is not a folder; kept as images.damaged") != std::string::npos;
    })) << ::testing::PrintToString(lines);
  }
  // The photo in the new folder is uploaded and marked sent like any photo.
  EXPECT_TRUE(settleUntil(alice, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, chat->conversationId());
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  })) << "and it goes out as any photo";
  // The outside folder is removed at the end of the test.
  std::filesystem::remove_all(outside);
}

}  // namespace
