/*
 * Tests the writer half of ChatMessageEnvelope. getFinalMessage builds a fixed sequence of
 * elements from a DBMessageModel and picks the body by message type. getXmlStringByNode and
 * getCDATA build the single elements and sections it is made of. record() gives a minimal message,
 * and envelope() builds the expected output: empty logo, name, time, identity and friendstatus
 * elements around a given type and body. The cases check exact bytes, the body for each type,
 * escaping of markup, and what each helper gives for empty or unset input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "platform/json/Json.h"

namespace {

using platform::Json;

// The id, sender and conversation elements that record() always produces.
const std::string kWriterHead = "<message><id>m1</id><from>u1</from><to>c1</to>";

// The envelope of a record that has only an id, a sender and a conversation besides the given type and body
// fields.
DBMessageModel record(const char* type) {
  DBMessageModel message;
  message.msgId = "m1";
  message.senderId = "u1";
  message.convId = "c1";
  // A null type leaves msgType unset, so the writer is tested with no type at all.
  if (type) message.msgType = type;
  return message;
}

// body is pasted in as given, so an empty string means no body element at all.
std::string envelope(const std::string& type, const std::string& body) {
  return kWriterHead + "<type>" + type + "</type><logo></logo><name></name><time></time><identity></identity>" +
         "<friendstatus></friendstatus>" + body + "</message>";
}

TEST(ChatMessageEnvelopeWriterTest, TextMessageComesOutByteForByte) {
  DBMessageModel message;
  message.msgId = "20150312101530123000";
  message.senderId = "10001";
  message.convId = "c1";
  message.msgType = kMessageTypeText;
  message.senderName = "nick";
  message.sendTime = "2015-03-12 10:15:30";
  message.msgBody = "hi";
  // Fields the envelope does not carry change nothing.
  message.convType = kConversationTypeSingleChat;
  message.isRead = 1;
  message.isSent = 0;
  message.sendStatus = kMessageSendStatusSending;
  message.receiverId = "c1";
  // The record's fields not carried by the envelope (convType, isRead, isSent, sendStatus,
  // receiverId) leave no trace in the output.
  EXPECT_EQ(ChatMessageEnvelope::getFinalMessage(message),
            "<message><id>20150312101530123000</id><from>10001</from><to>c1</to><type>text/plain</type><logo></logo>"
            "<name>nick</name><time>2015-03-12 10:15:30</time><identity></identity><friendstatus></friendstatus>"
            "<body><![CDATA[hi]]></body></message>");
}

TEST(ChatMessageEnvelopeWriterTest, BodyDependsOnTheType) {
  struct Case {
    const char* name;
    DBMessageModel message;
    std::string body;
  };
  // Starts from record(type) and lets set add the fields a case needs.
  auto with = [](const char* type, auto set) {
    DBMessageModel message = record(type);
    set(message);
    return message;
  };
  auto bodyText = [](const char* text) { return [text](DBMessageModel& m) { m.msgBody = text; }; };
  auto noBody = [](DBMessageModel&) {};
  // Text, card and friend messages wrap msgBody in CDATA, and an unset body gives an empty body
  // element. Voice and photo write fileUrl, fileName and time as JSON: a photo's time is empty
  // even when voiceDuration is set, unset fields become empty strings, and msgBody is ignored.
  // Logout, sticker, video, location, coupon and unknown types get no body element.
  const Case cases[] = {
      {"text", with(kMessageTypeText, bodyText("你好")), "<body><![CDATA[你好]]></body>"},
      {"empty text", with(kMessageTypeText, bodyText("")), "<body><![CDATA[]]></body>"},
      {"unset text", with(kMessageTypeText, noBody), "<body></body>"},
      {"card", with(kMessageTypeCard, bodyText("card")), "<body><![CDATA[card]]></body>"},
      {"friend request without greeting", with(kMessageTypeFriend, bodyText("")), "<body><![CDATA[]]></body>"},
      {"voice",
       with(kMessageTypeVoice,
            [](DBMessageModel& m) {
              m.voiceUrl = "http://files/a.amr";
              m.fileName = "m1";
              m.voiceDuration = "7";
              m.msgBody = "ignored";
            }),
       R"(<body><![CDATA[{"fileUrl":"http://files/a.amr","fileName":"m1","time":"7"}]]></body>)"},
      {"photo",
       with(kMessageTypeImage,
            [](DBMessageModel& m) {
              m.imageUrl = "http://files/a.png";
              m.fileName = "m1";
              m.voiceDuration = "7";
            }),
       R"(<body><![CDATA[{"fileUrl":"http://files/a.png","fileName":"m1","time":""}]]></body>)"},
      {"voice before its upload", with(kMessageTypeVoice, noBody),
       R"(<body><![CDATA[{"fileUrl":"","fileName":"","time":""}]]></body>)"},
      {"logout", with(kMessageTypeLogout, bodyText("token")), ""},
      {"sticker", with(kMessageTypeEmotionImage, bodyText("[微笑]")), ""},
      {"video", with(kMessageTypeVideo, bodyText("v")), ""},
      {"location", with(kMessageTypeLocation, bodyText("l")), ""},
      {"coupon", with(kMessageTypeCoupon, bodyText("c")), ""},
      {"new coupon", with(kMessageTypeNewCoupon, bodyText("c")), ""},
      {"unknown type", with("text/rich", bodyText("x")), ""},
  };
  for (const Case& c : cases) {
    // value_or("") keeps the expected type element empty for a record with no type.
    EXPECT_EQ(ChatMessageEnvelope::getFinalMessage(c.message), envelope(c.message.msgType.value_or(""), c.body))
        << c.name;
  }
  // With no type there is an empty type element and no body.
  EXPECT_EQ(ChatMessageEnvelope::getFinalMessage(record(nullptr)), envelope("", "")) << "no type";
}

TEST(ChatMessageEnvelopeWriterTest, MarkupInValuesIsEscapedAndCdataIsSplit) {
  DBMessageModel message = record(kMessageTypeText);
  message.senderName = R"(Tom & "Jerry" <'cat'>)";
  message.senderLogo = "http://img/a.png?w=1&h=2";
  message.msgBody = "a<b & c]]>";
  // Text in elements has &, ", <, ' and > replaced by entities. In CDATA, each "]]>" is split by
  // ending the section after "]]" and opening another before ">".
  EXPECT_EQ(ChatMessageEnvelope::getFinalMessage(message),
            kWriterHead +
                "<type>text/plain</type><logo>http://img/a.png?w=1&amp;h=2</logo>"
                "<name>Tom &amp; &quot;Jerry&quot; &lt;&apos;cat&apos;&gt;</name><time></time><identity></identity>"
                "<friendstatus></friendstatus><body><![CDATA[a<b & c]]]]><![CDATA[>]]></body></message>");

  // Two "]]>" give two splits, so the text spreads over three sections.
  EXPECT_EQ(ChatMessageEnvelope::getCDATA(std::string("]]>]]>")), "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>");
  // "]]" without a following ">" needs no split.
  EXPECT_EQ(ChatMessageEnvelope::getCDATA(std::string("]]")), "<![CDATA[]]]]>");
  Json photo = {{"fileUrl", "http://x/]]>"}};
  // A JSON value is written compactly and then split like any text.
  EXPECT_EQ(ChatMessageEnvelope::getCDATA(photo), R"(<![CDATA[{"fileUrl":"http://x/]]]]><![CDATA[>"}]]>)");
}

TEST(ChatMessageEnvelopeWriterTest, ElementsAndSectionsOfNothing) {
  // An unset value and an empty string both give an empty element.
  EXPECT_EQ(ChatMessageEnvelope::getXmlStringByNode("name", std::nullopt), "<name></name>");
  EXPECT_EQ(ChatMessageEnvelope::getXmlStringByNode("name", std::string()), "<name></name>");
  // An unset text gives no section, but an empty one gives an empty section.
  EXPECT_EQ(ChatMessageEnvelope::getCDATA(std::optional<std::string>()), std::nullopt);
  EXPECT_EQ(ChatMessageEnvelope::getCDATA(std::string()), "<![CDATA[]]>");
  // Null, arrays, strings and numbers all give no section. Only a JSON object is written, even an
  // empty one.
  for (const Json& notAnObject : {Json(), Json::array({"a"}), Json("text"), Json(3)}) {
    EXPECT_EQ(ChatMessageEnvelope::getCDATA(notAnObject), std::nullopt) << notAnObject.dump();
  }
  EXPECT_EQ(ChatMessageEnvelope::getCDATA(Json::object()), "<![CDATA[{}]]>");
}

}  // namespace
