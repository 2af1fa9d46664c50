/*
 * Tests the reader half of ChatMessageEnvelope, which turns an XML message envelope into a
 * DBMessageModel. The fixture pins the time zone and the process clock, so a missing or blank time
 * reads as kNow. read() wraps messageWithEnvelope, and received() fills in the id, sender,
 * conversation and time that kHead and the clock supply. The cases cover records written by
 * getFinalMessage and read back, hand-written envelopes from other peers, damaged or oversized
 * input, and the chat-log reader, which swaps the body for a label. PrintTo makes a failure show
 * only the fields a record holds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "platform/intl/DeviceLocale.h"
#include "support/TestProcess.h"

// Failures show the fields that are set.
static void PrintTo(const DBMessageModel& m, std::ostream* os) {
  // An unset field prints nothing. A set text is quoted, so an empty or space-only value still
  // shows.
  auto text = [&](const char* name, const std::optional<std::string>& v) {
    if (v) *os << name << "=\"" << *v << "\" ";
  };
  // Numeric fields print bare, and only when set.
  auto number = [&](const char* name, const std::optional<long>& v) {
    if (v) *os << name << "=" << *v << " ";
  };
  text("msgId", m.msgId), text("msgType", m.msgType), text("senderId", m.senderId);
  text("senderLogo", m.senderLogo), text("receiverId", m.receiverId), number("convType", m.convType);
  text("sendTime", m.sendTime), text("msgBody", m.msgBody), text("friendSource", m.friendSource);
  text("friendStatus", m.friendStatus), text("senderName", m.senderName), number("isSent", m.isSent);
  number("isRead", m.isRead), text("sendStatus", m.sendStatus), text("imageUrl", m.imageUrl);
  text("imagePath", m.imagePath), text("voiceUrl", m.voiceUrl), text("voicePath", m.voicePath);
  text("videoUrl", m.videoUrl), text("videoPath", m.videoPath), number("voiceStatus", m.voiceStatus);
  number("videoStatus", m.videoStatus), text("longitude", m.longitude), text("latitude", m.latitude);
  text("voiceDuration", m.voiceDuration), text("videoDuration", m.videoDuration), text("fileName", m.fileName);
  text("locationName", m.locationName), text("identity", m.identity), text("convId", m.convId);
  text("groupName", m.groupName), text("groupLogo", m.groupLogo);
}

namespace {

using namespace std::chrono;

// The local time the clock reads in SetUp. The reader falls back to it whenever an envelope gives
// no usable time.
constexpr const char* kNow = "2015-03-12 18:00:00";

// `before`, a NUL byte, then `after`.
std::string nul(const std::string& before, const std::string& after) { return before + std::string(1, '\0') + after; }
// The id, sender and conversation that received() fills in when a case leaves them unset.
const std::string kHead = "<message><id>m1</id><from>u1</from><to>c1</to>";

class ChatMessageEnvelopeReaderTest : public velmo_test::ProcessTest {
 protected:
  void SetUp() override {
    // The zone must be set first, because the same wall time reads as a different local time in
    // another zone and kNow would no longer match.
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
    // The wall time is 10 hours past midnight UTC. Shanghai is UTC+8, so the reader sees 18:00
    // local, which is kNow.
    app.process().manualClock().setWallTime(platform::WallTime(sys_days(year(2015) / 3 / 12) + hours(10)));
  }

  // Each case goes through the same entry point the receive path uses.
  static DBMessageModel read(const std::string& envelope) { return ChatMessageEnvelope::messageWithEnvelope(envelope); }

  // A record as the reader makes it of an envelope with id m1 from u1 in c1, plus the given fields.
  static DBMessageModel received(DBMessageModel fields) {
    // Defaults apply only to unset fields, so a case can still expect another id, sender,
    // conversation or time.
    if (!fields.msgId) fields.msgId = "m1";
    if (!fields.senderId) fields.senderId = "u1";
    if (!fields.convId) fields.convId = "c1";
    if (!fields.sendTime) fields.sendTime = kNow;
    return fields;
  }
};

TEST_F(ChatMessageEnvelopeReaderTest, ReadsTheLiteralTextMessage) {
  const DBMessageModel message = read(
      "<message><id>20150312101530123000</id><from>10001</from><to>c1</to><type>text/plain</type><logo></logo>"
      "<name>nick</name><time>2015-03-12 10:15:30</time><identity></identity><friendstatus></friendstatus>"
      "<body><![CDATA[hi]]></body></message>");
  // The empty logo, identity and friendstatus elements come back as unset fields, not empty
  // strings, and the CDATA wrapper is removed from the body.
  EXPECT_EQ(message, (DBMessageModel{.msgId = "20150312101530123000",
                                     .msgType = "text/plain",
                                     .senderId = "10001",
                                     .sendTime = "2015-03-12 10:15:30",
                                     .msgBody = "hi",
                                     .senderName = "nick",
                                     .convId = "c1"}));
}

// What a sender writes, a receiver reads back: every field the envelope carries, the body by type, and text
// holding markup of its own.
TEST_F(ChatMessageEnvelopeReaderTest, RecordsSurviveTheirEnvelope) {
  // sent is written with getFinalMessage and read back, and the result must equal expected, not
  // sent.
  struct Case {
    const char* name;
    DBMessageModel sent;
    DBMessageModel expected;
  };
  // Holds "]]>" and a closing body and message tag, so it comes back whole only if the writer
  // escapes names and splits CDATA sections.
  const std::string tricky = "a<b & c]]> \"d\" 'e' </body></message>";
  // What the envelope does not carry is lost on the way: receiverId, convType, isSent, isRead,
  // sendStatus, the group name and logo, and the local image and voice paths. A missing time reads
  // as kNow, and a card body comes back as a fixed label. An empty friend greeting and a sticker
  // body come back unset. Voice comes back with kVoiceStatusUnplayed whatever status was sent.
  const Case cases[] = {
      {"group text",
       {.msgId = "20150312101530123000",
        .msgType = kMessageTypeText,
        .senderId = "10001",
        .senderLogo = "http://img/1.png?w=1&h=2",
        .receiverId = "g1",
        .convType = kConversationTypeGroup,
        .sendTime = "2015-03-12 10:15:30",
        .msgBody = "第一行\n第二行 😀",
        .senderName = "小明",
        .isSent = 0,
        .isRead = 1,
        .sendStatus = kMessageSendStatusSending,
        .identity = kGroupIdentityAssistant,
        .convId = "g1",
        .groupName = "room",
        .groupLogo = "http://img/room.png"},
       {.msgId = "20150312101530123000",
        .msgType = kMessageTypeText,
        .senderId = "10001",
        .senderLogo = "http://img/1.png?w=1&h=2",
        .sendTime = "2015-03-12 10:15:30",
        .msgBody = "第一行\n第二行 😀",
        .senderName = "小明",
        .identity = kGroupIdentityAssistant,
        .convId = "g1"}},
      {"markup in every text",
       {.msgId = "m&1",
        .msgType = kMessageTypeText,
        .senderId = "<u1>",
        .msgBody = tricky,
        .senderName = tricky,
        .convId = "c'1'"},
       {.msgId = "m&1",
        .msgType = kMessageTypeText,
        .senderId = "<u1>",
        .sendTime = kNow,
        .msgBody = tricky,
        .senderName = tricky,
        .convId = "c'1'"}},
      {"text of only ]]>", received({.msgType = kMessageTypeText, .msgBody = "]]>]]>"}),
       received({.msgType = kMessageTypeText, .msgBody = "]]>]]>"})},
      {"friend request", received({.msgType = kMessageTypeFriend, .msgBody = "我是小明", .friendStatus = "0"}),
       received({.msgType = kMessageTypeFriend, .msgBody = "我是小明", .friendStatus = "0"})},
      {"friend answer without greeting",
       received({.msgType = kMessageTypeFriend, .msgBody = "", .friendStatus = kFriendStatusAccepted}),
       received({.msgType = kMessageTypeFriend, .friendStatus = kFriendStatusAccepted})},
      {"card", received({.msgType = kMessageTypeCard, .msgBody = "名片 10002"}),
       received({.msgType = kMessageTypeCard, .msgBody = "[名片]"})},
      {"photo",
       received({.msgType = kMessageTypeImage,
                 .imageUrl = "http://files/a.png?x=]]>",
                 .imagePath = "m1.png",
                 .fileName = "m1"}),
       received({.msgType = kMessageTypeImage, .imageUrl = "http://files/a.png?x=]]>", .fileName = "m1"})},
      {"voice",
       received({.msgType = kMessageTypeVoice,
                 .voiceUrl = "http://files/a.amr",
                 .voicePath = "m1.amr",
                 .voiceStatus = kVoiceStatusOwn,
                 .voiceDuration = "12",
                 .fileName = "m1"}),
       received({.msgType = kMessageTypeVoice,
                 .voiceUrl = "http://files/a.amr",
                 .voiceStatus = kVoiceStatusUnplayed,
                 .voiceDuration = "12",
                 .fileName = "m1"})},
      {"NUL bytes in a text and a name",
       received({.msgType = kMessageTypeText, .msgBody = std::string("\0a\0\0b\0", 6), .senderName = nul("ni", "ck")}),
       received({.msgType = kMessageTypeText, .msgBody = std::string("\0a\0\0b\0", 6), .senderName = nul("ni", "ck")})},
      {"sticker carries no body", received({.msgType = kMessageTypeEmotionImage, .msgBody = "[微笑]"}),
       received({.msgType = kMessageTypeEmotionImage})},
  };
  for (const Case& c : cases) {
    // The envelope is printed with the case name on failure, so a mismatch shows what the writer
    // produced.
    const std::string envelope = ChatMessageEnvelope::getFinalMessage(c.sent);
    EXPECT_EQ(read(envelope), c.expected) << c.name << ": " << envelope;
  }
}

// Peers that write by hand: white space around texts and between tags, text that was never escaped where the
// parser can still make sense of it, a declaration, attributes and comments, members of a body in any order.
TEST_F(ChatMessageEnvelopeReaderTest, ReadsWhatOtherPeersWrite) {
  // Each envelope is written by hand, not by getFinalMessage, so these cases check what the reader
  // accepts beyond what this writer emits.
  struct Case {
    const char* name;
    std::string envelope;
    DBMessageModel expected;
  };
  // Leading and trailing white space is trimmed, the ideographic space included, and a text of
  // only spaces reads as unset. A bare & is kept as written. Comments between a CDATA section and
  // plain text are skipped and the pieces joined. A NUL, as a byte or as a decimal or
  // lowercase-hex reference with any leading zeros, is kept along with what follows it. An
  // uppercase-X reference, an empty one and one with a space are kept as literal text, as is
  // anything inside CDATA. A code point past U+10FFFF gives U+FFFD.
  const Case cases[] = {
      {"white space and line breaks",
       "<message>\n  <id> m1 </id>\n  <from>\tu1\r\n</from>\n  <to>c1</to>\n  <type>text/plain</type>\n"
       "  <name>\u3000nick\u3000</name>\n  <body>\n <![CDATA[  hi  ]]>\n </body>\n</message>\n",
       received({.msgType = kMessageTypeText, .msgBody = "hi", .senderName = "nick"})},
      {"text of only spaces", kHead + "<type>text/plain</type><body><![CDATA[   ]]></body></message>",
       received({.msgType = kMessageTypeText})},
      {"plain text body, escaped and not",
       kHead + "<type>text/plain</type><name>Tom & Jerry &amp; &#x4E2D;</name><body>1 &lt; 2</body></message>",
       received({.msgType = kMessageTypeText, .msgBody = "1 < 2", .senderName = "Tom & Jerry & 中"})},
      {"declaration, attributes, comments, unknown elements",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><message v=\"2\"><!-- c --><id>m1</id><from>u1</from>"
       "<to kind=\"room\">c1</to><extra>x</extra><type>text/plain</type><body><![CDATA[h]]><!-- c -->i</body>"
       "</message>",
       received({.msgType = kMessageTypeText, .msgBody = "hi"})},
      {"body members in another order",
       kHead + R"(<type>audio/3gp</type><body><![CDATA[{"time":"3","fileName":"f","fileUrl":"u"}]]></body>)"
               "</message>",
       received(
           {.msgType = kMessageTypeVoice, .voiceUrl = "u", .voiceStatus = 0, .voiceDuration = "3", .fileName = "f"})},
      {"logout token", kHead + "<type>action/logout</type><body>token-2</body></message>",
       received({.msgType = kMessageTypeLogout, .msgBody = "token-2"})},
      {"coupon", kHead + "<type>application/coupon</type><body>{}</body></message>",
       received({.msgType = kMessageTypeCoupon, .msgBody = "{}"})},
      {"empty time", kHead + "<type>text/plain</type><time> </time><body>x</body></message>",
       received({.msgType = kMessageTypeText, .sendTime = kNow, .msgBody = "x"})},
      // XML cannot hold a NUL, yet a peer's text can: it is kept, and what is read after it too.
      {"NUL bytes in texts and between elements",
       kHead + "<type>text/plain</type><name>ni" + nul("", "ck") + "</name>" + nul("", "") + "<body>" + nul("a", "") +
           "<![CDATA[" + nul("", "b") + "]]></body></message>",
       received({.msgType = kMessageTypeText, .msgBody = nul("a", "") + nul("", "b"), .senderName = nul("ni", "ck")})},
      {"a byte 0xFF beside a NUL is no NUL",
       kHead + "<type>text/plain</type><body>a\xff" + nul("", "b") + "</body></message>",
       received({.msgType = kMessageTypeText, .msgBody = "a\uFFFD" + nul("", "b")})},
      // A NUL written as a reference is kept as a NUL byte is, and what follows it too, in each form the parser
      // reads; in CDATA it is text as written, and a number past Unicode (however it would wrap round) names no NUL.
      {"NUL written as references",
       kHead + "<type>text/plain</type><name>ni&#0;ck</name><body>前&#0;后&#x0;&#x00000;&#0000;尾&#0;</body></message>",
       received({.msgType = kMessageTypeText,
                 .msgBody = nul("前", "后") + std::string(3, '\0') + nul("尾", ""),
                 .senderName = nul("ni", "ck")})},
      {"a NUL reference in CDATA, and forms that are no reference",
       kHead + "<type>text/plain</type><body><![CDATA[a&#0;b]]>&#X0;&#;&#x;&#0 ;&amp;#0;</body></message>",
       received({.msgType = kMessageTypeText, .msgBody = "a&#0;b&#X0;&#;&#x;&#0 ;&#0;"})},
      {"numbers past Unicode",
       kHead + "<type>text/plain</type><body>a&#x3FC0000;b&#4294967296;c&#x110000;d&#1114112;</body></message>",
       received({.msgType = kMessageTypeText, .msgBody = "a\uFFFDb\uFFFDc\uFFFDd\uFFFD"})},
      {"the last code point, in each form",
       kHead + "<type>text/plain</type><body>a&#x10FFFF;b&#X10ffff;c&#1114111;d&#x0010FFFF;</body></message>",
       received({.msgType = kMessageTypeText, .msgBody = "a\U0010FFFFb&#X10ffff;c\U0010FFFFd\U0010FFFF"})},
  };
  // Cases run in order on the fixture's clock, and each failure is tagged with its case name.
  for (const Case& c : cases) EXPECT_EQ(read(c.envelope), c.expected) << c.name;
}

// Whatever arrives gives a record of what could be read, with the current time when no time was read.
TEST_F(ChatMessageEnvelopeReaderTest, BadEnvelopesGiveWhatCouldBeRead) {
  struct Case {
    const char* name;
    std::string envelope;
    DBMessageModel expected;
  };
  // The record the reader gives when it reads nothing: every field unset except the fallback time.
  const DBMessageModel nothing{.sendTime = kNow};
  // 100,000 start tags and no end tags, so the envelope never closes and the reader must cope with
  // the depth.
  const std::string nested = [] {
    std::string deep;
    for (int i = 0; i < 100'000; ++i) deep += "<x>";
    return deep;
  }();
  // nestedBy(2) gives "<x><x>v</x></x>", and nestedBy(n) gives n levels around a single text.
  auto nestedBy = [](int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) open += "<x>", close += "</x>";
    return open + "v" + close;
  };
  // Each entity is ten of the one before: a is 10 characters, b is 100 and c is 1,000. The case
  // using it expects nothing at all, as does a bare document type.
  const std::string entities =
      "<!DOCTYPE message [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
  // The reader keeps what it read before the damage and drops the rest. A text element cut,
  // mismatched, broken by a stray < or holding child elements is dropped, and what comes after a
  // stray < is dropped too. Where an element repeats, the first one wins. Ill-formed bytes become
  // U+FFFD. A reference to a lone surrogate gives three U+FFFD. A body that is not a JSON object,
  // or is cut short, gives no file fields, yet voice still reads as unplayed. Nesting at
  // kMaxEnvelopeDepth, or a body of kMaxEnvelopeLength bytes, loses the body but keeps the header
  // fields read before it.
  const Case cases[] = {
      {"empty", "", nothing},
      {"not XML", "hello", nothing},
      {"JSON", R"({"type":"text/plain","body":"hi"})", nothing},
      {"only a root", "<message/>", nothing},
      {"NUL bytes", std::string("\0\0<message>", 11), nothing},
      {"cut inside a text", kHead + "<type>text/plain</type><name>ni", received({.msgType = kMessageTypeText})},
      {"cut inside an end tag", kHead + "<type>text/plain</type><name>nick</na",
       received({.msgType = kMessageTypeText})},
      {"cut after an element", kHead + "<type>text/plain</type><name>nick</name>",
       received({.msgType = kMessageTypeText, .senderName = "nick"})},
      {"cut inside a start tag", kHead + "<type>text/plain</type><name>nick</name><ti",
       received({.msgType = kMessageTypeText, .senderName = "nick"})},
      {"cut inside CDATA", kHead + "<type>text/plain</type><body><![CDATA[hi</body></message>",
       received({.msgType = kMessageTypeText})},
      {"cut after CDATA holding an end tag", kHead + "<type>text/plain</type><body><![CDATA[hi</body>]]>",
       received({.msgType = kMessageTypeText})},
      {"unescaped < from a peer", kHead + "<type>text/plain</type><name>a<b</name><time>2015-01-01 00:00:00</time>",
       received({.msgType = kMessageTypeText})},
      {"mismatched end tag", kHead + "<type>text/plain</type><name>nick</nmae><body>hi</body></message>",
       received({.msgType = kMessageTypeText})},
      {"duplicated elements",
       kHead + "<from>u2</from><type>text/plain</type><type>action/logout</type><body>a</body><body>b</body>"
               "</message>",
       received({.msgType = kMessageTypeText, .msgBody = "a"})},
      {"a second logo smuggled in a name",
       kHead + "<type>text/plain</type><logo></logo><name>x</name><logo>http://evil</logo><name>y</name>"
               "</message>",
       received({.msgType = kMessageTypeText, .senderName = "x"})},
      {"elements inside a text element",
       kHead + "<type>text/plain</type><name><b>x</b></name><body>hi</body></message>",
       received({.msgType = kMessageTypeText, .msgBody = "hi"})},
      {"ill-formed UTF-8 and a lone surrogate",
       kHead + "<type>text/plain</type><name>a\xff"
               "b&#xD800;c</name></message>",
       received({.msgType = kMessageTypeText, .senderName = "a\uFFFDb\uFFFD\uFFFD\uFFFDc"})},
      {"document type with entities", entities + kHead + "<type>&c;</type><name>&c;</name></message>", nothing},
      {"document type alone", "<!DOCTYPE message>" + kHead + "</message>", nothing},
      {"deeply nested", kHead + "<type>text/plain</type>" + nested, received({.msgType = kMessageTypeText})},
      {"nested beyond the limit",
       kHead + "<type>text/plain</type><deep>" + nestedBy(ChatMessageEnvelope::kMaxEnvelopeDepth) +
           "</deep><body>hi</body></message>",
       received({.msgType = kMessageTypeText})},
      {"nested up to the limit",
       kHead + "<type>text/plain</type><deep>" + nestedBy(ChatMessageEnvelope::kMaxEnvelopeDepth - 1) +
           "</deep><body>hi</body></message>",
       received({.msgType = kMessageTypeText, .msgBody = "hi"})},
      {"huge",
       kHead + "<type>text/plain</type><body><![CDATA[" + std::string(ChatMessageEnvelope::kMaxEnvelopeLength, 'x') +
           "]]></body></message>",
       received({.msgType = kMessageTypeText})},
      {"photo body not JSON", kHead + "<type>image/*</type><body><![CDATA[http://files/a.png]]></body></message>",
       received({.msgType = kMessageTypeImage})},
      {"photo body a JSON array", kHead + R"(<type>image/*</type><body>["fileUrl","u"]</body></message>)",
       received({.msgType = kMessageTypeImage})},
      {"photo without body", kHead + "<type>image/*</type></message>", received({.msgType = kMessageTypeImage})},
      {"voice body with members of other kinds",
       kHead + R"(<type>audio/3gp</type><body>{"fileUrl":"u","fileName":null,"time":7}</body></message>)",
       received({.msgType = kMessageTypeVoice, .voiceUrl = "u", .voiceStatus = kVoiceStatusUnplayed})},
      {"voice body cut", kHead + R"(<type>audio/3gp</type><body>{"fileUrl":"u",</body></message>)",
       received({.msgType = kMessageTypeVoice, .voiceStatus = kVoiceStatusUnplayed})},
  };
  // Every bad case must still give a record rather than fail, so each comparison runs to the end.
  for (const Case& c : cases) EXPECT_EQ(read(c.envelope), c.expected) << c.name;

  // kHead is 46 bytes and the other markup is 58, which adds up to 104. The envelope is therefore
  // 196 bytes under the limit, and its body must come back whole, while the huge case puts the
  // whole limit into the body alone.
  const std::string under = std::string(ChatMessageEnvelope::kMaxEnvelopeLength - 300, 'x');
  EXPECT_EQ(read(kHead + "<type>text/plain</type><body><![CDATA[" + under + "]]></body></message>").msgBody, under)
      << "a long text under the limit";
}

// The chat-log reader keeps the logo, name, identity and friend status. It always uses kNow, not
// the envelope's time. It shows the body as a label by type: trimmed text, a fixed label for a
// card, a photo or a voice, the greeting of a friend message, and nothing for a sticker.
TEST_F(ChatMessageEnvelopeReaderTest, ChatLogEntriesShowWhatKindTheyAre) {
  struct Case {
    const char* type;
    std::string body;
    std::optional<std::string> shown;
  };
  // The voice and sticker cases have no body element at all. The voice case still shows its label.
  const Case cases[] = {
      {kMessageTypeText, "<body><![CDATA[ hi ]]></body>", "hi"},
      {kMessageTypeCard, "<body><![CDATA[card]]></body>", "[名片]"},
      {kMessageTypeImage, R"(<body>{"fileUrl":"u","fileName":"f","time":""}</body>)", "[图片]"},
      {kMessageTypeVoice, "", "[语音]"},
      {kMessageTypeFriend, "<body>hello</body>", "hello"},
      {kMessageTypeEmotionImage, "", std::nullopt},
  };
  for (const Case& c : cases) {
    const DBMessageModel message = ChatMessageEnvelope::chatLogMessageWithEnvelope(
        kHead + "<type>" + c.type +
        "</type><logo>http://img/1.png</logo><name>nick</name><time>2015-01-01 08:00:00"
        "</time><identity>4</identity><friendstatus>0</friendstatus>" +
        c.body + "</message>");
    // sendTime is kNow even though every envelope carries a time element.
    EXPECT_EQ(message, (DBMessageModel{.msgId = "m1",
                                       .msgType = c.type,
                                       .senderId = "u1",
                                       .senderLogo = "http://img/1.png",
                                       .sendTime = kNow,
                                       .msgBody = c.shown,
                                       .friendStatus = "0",
                                       .senderName = "nick",
                                       .identity = "4",
                                       .convId = "c1"}))
        << c.type;
  }
  // A cut envelope and an empty one give only the fallback time, as the main reader does.
  EXPECT_EQ(ChatMessageEnvelope::chatLogMessageWithEnvelope("<message><body>x"), DBMessageModel{.sendTime = kNow});
  EXPECT_EQ(ChatMessageEnvelope::chatLogMessageWithEnvelope(""), DBMessageModel{.sendTime = kNow});
}

}  // namespace
