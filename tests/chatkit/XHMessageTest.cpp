/*
 * Tests the chat message value type: each initialiser fills only its kind's fields, the model
 * interface's read-state defaults, the keyed archive's layout and round trip, copying by kind, and
 * the refusal of damaged or forged archives. Messages are compared through a Fields snapshot of
 * every getter, where pictures count by pointer identity. Archived bytes are parsed back into a
 * property list so the tests can walk the keyed-archive object graph directly. Forged archives
 * come from a Codable that writes chosen values under the message's class name, so the reader's
 * type and size checks can be exercised one at a time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chatkit/XHMessage.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/plist/PropertyList.h"
#include "platform/ui/ImageCodec.h"

using platform::GeoCoordinate;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::PlistValue;
using platform::WallTime;

namespace {

// The pixels depend on both seed and index, so pictures made from different seeds differ. The
// alpha byte is forced to full and the colour is masked to its low 24 bits.
ui::ImagePtr picture(uint32_t seed, int width = 3, int height = 2) {
  ui::Bitmap bitmap(width, height);
  // Opaque pixels: PNG keeps them exactly, so a picture read back compares pixel for pixel.
  for (size_t i = 0; i < bitmap.pixels.size(); ++i)
    bitmap.pixels[i] = 0xff000000u | ((seed * 0x9e3779b9u + i) & 0xffffffu);
  return std::make_shared<const ui::Image>(std::move(bitmap), 1);
}

// A time the archive keeps exactly (whole microseconds).
WallTime at(int64_t seconds, int64_t micros = 0) {
  // Built from the clock's epoch, so at(0, 1) is one microsecond past that epoch. Whole
  // microseconds survive the archive's floating-point seconds exactly enough to compare.
  return WallTime{} + std::chrono::seconds(seconds) + std::chrono::microseconds(micros);
}

// Seeds 1 to 4 give the four picture fields four distinguishable images, so a picture landing in
// the wrong field shows up.
const ui::ImagePtr kPhoto = picture(1);
const ui::ImagePtr kCover = picture(2);
const ui::ImagePtr kMap = picture(3);
const ui::ImagePtr kAvatar = picture(4);
const GeoCoordinate kShenzhen{22.5431, 114.0579};
const WallTime kSent = at(1780000000, 250000);

// Every property of a message, pictures by identity.
struct Fields {
  // Defaults match a message nobody has filled, so designated initialisers in the cases name only
  // what differs from empty.
  std::string text{};
  const ui::Image* photo = nullptr;
  std::string thumbnailUrl{};
  std::string originPhotoUrl{};
  const ui::Image* videoConverPhoto = nullptr;
  std::string videoPath{};
  std::string videoUrl{};
  std::string voicePath{};
  std::string voiceUrl{};
  std::string voiceDuration{};
  std::string emotionPath{};
  const ui::Image* localPositionPhoto = nullptr;
  std::string geolocations{};
  std::optional<GeoCoordinate> location{};
  const ui::Image* avatar = nullptr;
  std::string avatarUrl{};
  std::string msgId{};
  std::string sender{};
  std::string senderId{};
  std::optional<WallTime> timestamp{};
  bool sended = false;
  // The media kind and bubble side are held as longs so that failure output prints numbers; 0 is
  // text and the sending side.
  long kind = 0;
  long side = 0;
  bool isRead = false;
  // The defaulted equality compares member by member, so two pictures match only when they are the
  // same image object.
  bool operator==(const Fields&) const = default;
};

// GoogleTest finds this overload by name and uses it in failure messages. Absent optionals print
// as "none", and a timestamp prints as its raw tick count.
void PrintTo(const Fields& f, std::ostream* os) {
  *os << "{text=" << f.text << " photo=" << f.photo << " thumbnailUrl=" << f.thumbnailUrl
      << " originPhotoUrl=" << f.originPhotoUrl << " videoConverPhoto=" << f.videoConverPhoto
      << " videoPath=" << f.videoPath << " videoUrl=" << f.videoUrl << " voicePath=" << f.voicePath
      << " voiceUrl=" << f.voiceUrl << " voiceDuration=" << f.voiceDuration << " emotionPath=" << f.emotionPath
      << " localPositionPhoto=" << f.localPositionPhoto << " geolocations=" << f.geolocations << " location="
      << (f.location ? std::to_string(f.location->latitude) + "," + std::to_string(f.location->longitude) : "none")
      << " avatar=" << f.avatar << " avatarUrl=" << f.avatarUrl << " msgId=" << f.msgId << " sender=" << f.sender
      << " senderId=" << f.senderId
      << " timestamp=" << (f.timestamp ? std::to_string(f.timestamp->time_since_epoch().count()) : "none")
      << " sended=" << f.sended << " kind=" << f.kind << " side=" << f.side << " isRead=" << f.isRead << "}";
}

// Pictures are taken as raw pointers from the shared pointers, so the snapshot does not keep them
// alive and compares them by identity.
Fields fieldsOf(const XHMessage& m) {
  return Fields{m.text(),
                m.photo().get(),
                m.thumbnailUrl(),
                m.originPhotoUrl(),
                m.videoConverPhoto().get(),
                m.videoPath(),
                m.videoUrl(),
                m.voicePath(),
                m.voiceUrl(),
                m.voiceDuration(),
                m.emotionPath(),
                m.localPositionPhoto().get(),
                m.geolocations(),
                m.location(),
                m.avatar().get(),
                m.avatarUrl(),
                m.msgId(),
                m.sender(),
                m.senderId(),
                m.timestamp(),
                m.sended(),
                static_cast<long>(m.messageMediaType()),
                static_cast<long>(m.bubbleMessageType()),
                m.isRead()};
}

// A received message of the given kind with every property set, as if a screen had also filled the fields of
// other kinds.
XHMessage everything(XHMessageMediaKind kind) {
  // Every field is set whatever the kind, so the copy and archive tests can see which fields a
  // kind keeps and which it drops.
  XHMessage m;
  m.setText("你好 http://velmo.example");
  m.setPhoto(kPhoto);
  m.setThumbnailUrl("http://img.example/t.png");
  m.setOriginPhotoUrl("http://img.example/o.png");
  m.setVideoConverPhoto(kCover);
  m.setVideoPath("/v/1.mp4");
  m.setVideoUrl("http://video.example/1.mp4");
  m.setVoicePath("/a/1.amr");
  m.setVoiceUrl("http://voice.example/1.amr");
  m.setVoiceDuration("7");
  m.setEmotionPath("/e/smile.gif");
  m.setLocalPositionPhoto(kMap);
  m.setGeolocations("深圳市南山区");
  m.setLocation(kShenzhen);
  m.setAvatar(kAvatar);
  m.setAvatarUrl("http://img.example/avatar.png");
  m.setMsgId("20260101120000123456");
  m.setSender("小红");
  m.setSenderId("u2");
  m.setTimestamp(kSent);
  m.setSended(true);
  // The kind is set after the content fields, so the content does not depend on it. The message is
  // also marked received, sent and unread, all of which differ from an initialiser's defaults.
  m.setMessageMediaType(kind);
  m.setBubbleMessageType(XHBubbleSide::Receiving);
  m.setIsRead(false);
  return m;
}

struct InitCase {
  const char* name;
  XHMessage message;
  Fields expected;
};

// The expected kinds number text 0, photo 1, video 2, voice 3, emotion 4 and location 5. Fields
// not named stay empty, including the side (sending) and the sent flag.
TEST(XHMessageInit, EachInitialiserSetsItsOwnFieldsAndKindAndLeavesTheRestEmptyOnTheSendingSide) {
  const std::vector<InitCase> cases = {
      {"text", XHMessage::initWithText("你好", "小明", kSent), {.text = "你好", .sender = "小明", .timestamp = kSent}},
      {"photo",
       XHMessage::initWithPhoto(kPhoto, "http://t", "http://o", "小明", kSent),
       {.photo = kPhoto.get(),
        .thumbnailUrl = "http://t",
        .originPhotoUrl = "http://o",
        .sender = "小明",
        .timestamp = kSent,
        .kind = 1}},
      {"video",
       XHMessage::initWithVideoConverPhoto(kCover, "/v.mp4", "http://v", "小明", kSent),
       {.videoConverPhoto = kCover.get(),
        .videoPath = "/v.mp4",
        .videoUrl = "http://v",
        .sender = "小明",
        .timestamp = kSent,
        .kind = 2}},
      {"voice without a read state is played",
       XHMessage::initWithVoicePath("/a.amr", "http://a", "3", "小明", kSent),
       {.voicePath = "/a.amr",
        .voiceUrl = "http://a",
        .voiceDuration = "3",
        .sender = "小明",
        .timestamp = kSent,
        .kind = 3,
        .isRead = true}},
      {"voice not played",
       XHMessage::initWithVoicePath("/a.amr", "http://a", "3", "小明", kSent, false),
       {.voicePath = "/a.amr",
        .voiceUrl = "http://a",
        .voiceDuration = "3",
        .sender = "小明",
        .timestamp = kSent,
        .kind = 3}},
      {"emotion",
       XHMessage::initWithEmotionPath("/e.gif", "小明", kSent),
       {.emotionPath = "/e.gif", .sender = "小明", .timestamp = kSent, .kind = 4}},
      {"location",
       XHMessage::initWithLocalPositionPhoto(kMap, "深圳", kShenzhen, "小明", kSent),
       {.localPositionPhoto = kMap.get(),
        .geolocations = "深圳",
        .location = kShenzhen,
        .sender = "小明",
        .timestamp = kSent,
        .kind = 5}},
      {"empty arguments stay empty",
       XHMessage::initWithVoicePath("", "", "", "", std::nullopt, true),
       {.kind = 3, .isRead = true}},
      {"no picture, no place",
       XHMessage::initWithLocalPositionPhoto(nullptr, "", std::nullopt, "", std::nullopt),
       {.kind = 5}},
  };
  // The case name goes into the failure message, because the Fields printout alone does not say
  // which initialiser failed.
  for (const auto& c : cases) EXPECT_EQ(fieldsOf(c.message), c.expected) << c.name;
}

// A model that gives only what the kit must have.
class BareModel : public XHMessageModel {
 public:
  // Only the accessors the kit requires are overridden. Sender, sender id, timestamp and the read
  // state are left to the interface's own defaults, which the test below checks.
  const std::string& text() const override { return empty_; }
  const ui::ImagePtr& photo() const override { return none_; }
  const std::string& thumbnailUrl() const override { return empty_; }
  const std::string& originPhotoUrl() const override { return empty_; }
  const ui::ImagePtr& videoConverPhoto() const override { return none_; }
  const std::string& videoPath() const override { return empty_; }
  const std::string& videoUrl() const override { return empty_; }
  const std::string& voicePath() const override { return empty_; }
  const std::string& voiceUrl() const override { return empty_; }
  const std::string& voiceDuration() const override { return empty_; }
  const ui::ImagePtr& localPositionPhoto() const override { return none_; }
  const std::string& geolocations() const override { return empty_; }
  const std::optional<GeoCoordinate>& location() const override { return nowhere_; }
  const std::string& emotionPath() const override { return empty_; }
  const ui::ImagePtr& avatar() const override { return none_; }
  const std::string& avatarUrl() const override { return empty_; }
  const std::string& msgId() const override { return empty_; }
  // Reporting a voice message makes the read state meaningful, since only voice messages carry an
  // unplayed mark.
  XHMessageMediaKind messageMediaType() const override { return XHMessageMediaKind::Voice; }
  XHBubbleSide bubbleMessageType() const override { return XHBubbleSide::Receiving; }

 private:
  // The accessors return const references, so the empty values must live in members that outlive
  // each call.
  std::string empty_;
  ui::ImagePtr none_;
  std::optional<GeoCoordinate> nowhere_;
};

TEST(XHMessageModel, TheKitMarksAVoiceMessagePlayedThroughTheInterfaceAndAModelWithoutAReadStateCountsAsPlayed) {
  // Passing false as the last argument makes the voice message unplayed; leaving it out makes it
  // played.
  XHMessage unplayed = XHMessage::initWithVoicePath("/a.amr", "", "3", "小明", kSent, false);
  // Calling setIsRead through the base reference shows that the interface reaches the concrete
  // message's own flag.
  XHMessageModel& shown = unplayed;
  EXPECT_FALSE(shown.isRead());
  shown.setIsRead(true);
  EXPECT_TRUE(unplayed.isRead());

  BareModel bare;
  XHMessageModel& model = bare;
  EXPECT_TRUE(model.isRead()) << "no unread mark it could never clear";
  // The interface's default setter ignores the value, so a model without a read state stays
  // played.
  model.setIsRead(false);
  EXPECT_TRUE(model.isRead());
  EXPECT_EQ(model.sender(), "");
  EXPECT_EQ(model.senderId(), "");
  EXPECT_FALSE(model.timestamp());
}

// --- Archiving

std::string archive(const XHMessage& message) {
  // When archiving fails, the EXPECT records the failure but returns an empty string, so the
  // following unarchive also fails instead of crashing.
  auto data = KeyedArchiver::archivedDataWithRootObject(message);
  EXPECT_TRUE(data);
  return data.value_or("");
}

// Returns nothing when the bytes are not a readable XHMessage archive; every damaged-archive case
// relies on that.
std::optional<XHMessage> unarchive(const std::string& data) {
  return KeyedUnarchiver::unarchiveObjectOfClass<XHMessage>(data);
}

// A missing picture becomes an empty pixel list, so two missing pictures compare equal and a
// missing picture never equals a real one.
std::vector<uint32_t> pixelsOf(const ui::ImagePtr& image) {
  return image ? image->bitmap().pixels : std::vector<uint32_t>{};
}

// A message read back holds new pictures: compare those by their pixels, the rest as they are.
void expectSameArchivedFields(const XHMessage& back, const XHMessage& original, const std::string& name) {
  // The pairs hold pointers to the messages' own shared pointers, which stay valid for the loop.
  // The pictures are compared by pixels because reading an archive decodes new image objects.
  for (auto [picture, was] : {std::pair{&back.photo(), &original.photo()},
                              {&back.videoConverPhoto(), &original.videoConverPhoto()},
                              {&back.localPositionPhoto(), &original.localPositionPhoto()},
                              {&back.avatar(), &original.avatar()}}) {
    EXPECT_EQ(pixelsOf(*picture), pixelsOf(*was)) << name;
    if (*picture) {
      EXPECT_EQ((*picture)->scale(), 1) << name;
    }
  }
  // The expected snapshot starts from the original and takes the read-back message's own picture
  // pointers, whose content the loop above already checked.
  Fields expected = fieldsOf(original);
  expected.photo = back.photo().get();
  expected.videoConverPhoto = back.videoConverPhoto().get();
  expected.localPositionPhoto = back.localPositionPhoto().get();
  expected.avatar = back.avatar().get();
  // The sent flag, kind, side and read state are not written to the archive, so the read-back
  // message has their defaults: an unread text message on the sending side.
  expected.sended = false;
  expected.kind = 0;
  expected.side = 0;
  expected.isRead = false;
  EXPECT_EQ(fieldsOf(back), expected) << name;
}

TEST(XHMessageArchive, EveryKindComesBackWithItsFieldsAsAnUnreadSendingSideTextMessage) {
  std::vector<std::pair<std::string, XHMessage>> cases;
  // Kinds 0 to 5 cover all six media kinds, each with every field filled.
  for (long kind = 0; kind <= 5; ++kind) {
    cases.emplace_back("every field, kind " + std::to_string(kind), everything(static_cast<XHMessageMediaKind>(kind)));
  }
  // The initialisers leave the side, avatar, message id and sender id unset; this fills them so
  // the round trip covers those fields too.
  const auto received = [](XHMessage m) {
    m.setBubbleMessageType(XHBubbleSide::Receiving);
    m.setAvatar(kAvatar);
    m.setAvatarUrl("http://img.example/avatar.png");
    m.setMsgId("20260101120000123456");
    m.setSenderId("u2");
    return m;
  };
  cases.emplace_back("text", received(XHMessage::initWithText("你好", "小红", kSent)));
  cases.emplace_back("photo", received(XHMessage::initWithPhoto(kPhoto, "http://t", "http://o", "小红", kSent)));
  cases.emplace_back("video", received(XHMessage::initWithVideoConverPhoto(kCover, "/v", "http://v", "小红", kSent)));
  cases.emplace_back("unplayed voice",
                     received(XHMessage::initWithVoicePath("/a", "http://a", "12", "小红", kSent, false)));
  cases.emplace_back("played voice", received(XHMessage::initWithVoicePath("/a", "http://a", "12", "小红", kSent)));
  cases.emplace_back("emotion", received(XHMessage::initWithEmotionPath("/e.gif", "小红", kSent)));
  cases.emplace_back("location",
                     received(XHMessage::initWithLocalPositionPhoto(kMap, "深圳", kShenzhen, "小红", kSent)));
  cases.emplace_back("nothing at all", XHMessage());
  // Extreme coordinates and a time before the archive's date reference check that negative and
  // boundary values survive.
  cases.emplace_back("a place at the poles and before 2001",
                     XHMessage::initWithLocalPositionPhoto(nullptr, "", GeoCoordinate{-90, 180}, "", at(0, 1)));

  for (const auto& [name, original] : cases) {
    const std::string data = archive(original);
    auto back = unarchive(data);
    ASSERT_TRUE(back) << name;
    expectSameArchivedFields(*back, original, name);
    // Archiving the read-back message must give identical bytes. This shows that encoding is
    // deterministic and that reading loses nothing that was written.
    EXPECT_EQ(archive(*back), data) << name << ": read back, it archives the same";
  }
}

// Twenty keys in the order the archiver writes them; the layout test compares against this order
// exactly.
const std::vector<std::string> kArchivedKeys = {
    "text",      "photo",     "thumbnailUrl",  "originPhotoUrl", "videoConverPhoto",   "videoPath",    "videoUrl",
    "voicePath", "voiceUrl",  "voiceDuration", "emotionPath",    "localPositionPhoto", "geolocations", "location",
    "avatar",    "avatarUrl", "msgId",         "sender",         "senderId",           "timestamp"};

// Walks the keyed-archive layout: objects live in the "$objects" array, "$top" holds the root's
// UID, each field is a UID into "$objects", and "$class" points to a dictionary holding
// "$classname".
struct ArchivedObject {
  PlistValue plist;
  const PlistValue& objects() const { return *plist.find("$objects"); }
  const PlistValue& root() const { return objects().items()[*plist.find("$top")->find("root")->asUid()]; }
  const PlistValue& field(const std::string& key) const { return objects().items()[*root().find(key)->asUid()]; }
  std::string className(const PlistValue& object) const {
    return *objects().items()[*object.find("$class")->asUid()].stringForKey("$classname");
  }
};

// If parsing fails, the EXPECT records it and an empty dictionary is returned in its place.
ArchivedObject archivedObject(const XHMessage& message) {
  auto plist = platform::property_list::read(archive(message));
  EXPECT_TRUE(plist);
  return {plist.value_or(PlistValue::dictionary())};
}

TEST(XHMessageArchive, TheTwentyFieldsAreWrittenUnderTheirOwnNamesInOrderAndNothingElse) {
  // A full message and an empty one must write the same key list, so an empty field is still
  // written under its key.
  for (const auto& message : {everything(XHMessageMediaKind::Voice), XHMessage()}) {
    const ArchivedObject archived = archivedObject(message);
    std::vector<std::string> keys;
    for (const auto& entry : archived.root().entries()) keys.push_back(entry.key);
    std::vector<std::string> expected = kArchivedKeys;
    // The archiver adds "$class" after the encoded fields, so it comes last.
    expected.push_back("$class");
    EXPECT_EQ(keys, expected) << "no kind, side, read or sent flag";
    EXPECT_EQ(archived.className(archived.root()), "XHMessage");
  }

  const ArchivedObject empty = archivedObject(XHMessage());
  for (const auto& key : kArchivedKeys) {
    // UID 0 refers to the "$null" entry that keyed archives keep at the start of "$objects", which
    // is how an empty field is stored.
    EXPECT_EQ(empty.root().find(key)->asUid(), 0u) << key << ": an empty field is the null object";
  }

  const ArchivedObject full = archivedObject(everything(XHMessageMediaKind::LocalPosition));
  EXPECT_EQ(*full.field("geolocations").asString(), "深圳市南山区");
  for (const char* key : {"photo", "videoConverPhoto", "localPositionPhoto", "avatar"}) {
    ASSERT_TRUE(full.field(key).asData()) << key;
    // Each picture is stored as data beginning with the standard 8-byte PNG signature.
    EXPECT_EQ(full.field(key).asData()->substr(0, 8), "\x89PNG\r\n\x1a\n") << key;
  }
  EXPECT_EQ(full.className(full.field("timestamp")), "NSDate");
  // NS.time counts seconds from NSDate's reference date, which is 978307200 seconds after the Unix
  // epoch. For kSent that gives 1780000000.25 − 978307200 = 801692800.25.
  EXPECT_NEAR(*full.field("timestamp").find("NS.time")->asReal(), 1780000000.25 - 978307200, 1e-6);
  const PlistValue& place = full.field("location");
  EXPECT_EQ(full.className(place), "NSDictionary");
  std::vector<std::pair<std::string, double>> degrees;
  // NS.keys and NS.objects are parallel arrays of UIDs, so entry i of each forms one key–value
  // pair; latitude comes first.
  for (size_t i = 0; i < place.find("NS.keys")->items().size(); ++i) {
    const auto& key = full.objects().items()[*place.find("NS.keys")->items()[i].asUid()];
    const auto& value = full.objects().items()[*place.find("NS.objects")->items()[i].asUid()];
    degrees.emplace_back(*key.asString(), *value.asReal());
  }
  EXPECT_EQ(degrees, (std::vector<std::pair<std::string, double>>{{"latitude", 22.5431}, {"longitude", 114.0579}}));
}

// --- Copying

TEST(XHMessageCopy, ACopyIsMadeByItsKindsInitialiserFromThatInitialisersFieldsAlone) {
  // A copy keeps only its own kind's fields plus the sender and timestamp. The avatar, ids,
  // received side and sent flag are dropped, and a voice copy is played again because the voice
  // initialiser's default applies.
  const std::vector<std::pair<XHMessageMediaKind, Fields>> cases = {
      {XHMessageMediaKind::Text, {.text = "你好 http://velmo.example", .sender = "小红", .timestamp = kSent}},
      {XHMessageMediaKind::Photo,
       {.photo = kPhoto.get(),
        .thumbnailUrl = "http://img.example/t.png",
        .originPhotoUrl = "http://img.example/o.png",
        .sender = "小红",
        .timestamp = kSent,
        .kind = 1}},
      {XHMessageMediaKind::Video,
       {.videoConverPhoto = kCover.get(),
        .videoPath = "/v/1.mp4",
        .videoUrl = "http://video.example/1.mp4",
        .sender = "小红",
        .timestamp = kSent,
        .kind = 2}},
      {XHMessageMediaKind::Voice,
       {.voicePath = "/a/1.amr",
        .voiceUrl = "http://voice.example/1.amr",
        .voiceDuration = "7",
        .sender = "小红",
        .timestamp = kSent,
        .kind = 3,
        .isRead = true}},
      {XHMessageMediaKind::Emotion, {.emotionPath = "/e/smile.gif", .sender = "小红", .timestamp = kSent, .kind = 4}},
      {XHMessageMediaKind::LocalPosition,
       {.localPositionPhoto = kMap.get(),
        .geolocations = "深圳市南山区",
        .location = kShenzhen,
        .sender = "小红",
        .timestamp = kSent,
        .kind = 5}},
  };
  for (const auto& [kind, expected] : cases) {
    XHMessage original = everything(kind);
    // Copying can fail and give nothing; the second copy test relies on that.
    auto copy = original.copy();
    ASSERT_TRUE(copy) << static_cast<long>(kind);
    // The copy's texts are its own.
    original.setText("changed");
    original.setSender("changed");
    original.setVoicePath("changed");
    original.setGeolocations("changed");
    original.setTimestamp(std::nullopt);
    EXPECT_EQ(fieldsOf(*copy), expected) << static_cast<long>(kind);
  }
}

TEST(XHMessageCopy, AKindOutsideTheSixCopiesToNothing) {
  // Values outside 0 to 5, including negatives and the largest long, match none of the six
  // initialisers.
  for (long kind : {-1L, 6L, 99L, std::numeric_limits<long>::max()}) {
    EXPECT_FALSE(everything(static_cast<XHMessageMediaKind>(kind)).copy()) << kind;
  }
}

// --- Damaged and hostile archives

// Writes the given values under the message's class name, as a damaged or forged archive would hold them.
struct Forged : platform::Codable {
  // Each pair is written in order through encodeObject, so a test can put any value type under any
  // key.
  std::vector<std::pair<std::string, PlistValue>> fields;
  // When set, this object is encoded under "location", so an app object appears where a dictionary
  // of degrees is expected.
  const Codable* nested = nullptr;
  // The message's class name by default, so the unarchiver decodes the forged data as a message.
  std::string className = "XHMessage";
  std::string archiveClassName() const override { return className; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    for (const auto& [key, value] : fields) coder.encodeObject(value, key);
    if (nested) coder.encodeObject(*nested, "location");
  }
};

// The result of the archiver is dereferenced without a check, because forging a plain Codable is
// expected to succeed.
std::string forged(std::vector<std::pair<std::string, PlistValue>> fields) {
  Forged f;
  f.fields = std::move(fields);
  return *KeyedArchiver::archivedDataWithRootObject(f);
}

PlistValue degrees(std::vector<std::pair<std::string, PlistValue>> entries) {
  PlistValue d = PlistValue::dictionary();
  for (auto& [key, value] : entries) d.set(key, std::move(value));
  return d;
}

// A PNG whose header claims another size than its pixels have.
std::string pngClaiming(uint32_t width, uint32_t height) {
  // In a PNG the header chunk's width sits at bytes 16 to 19 and its height at bytes 20 to 23,
  // both big-endian. Only the claimed size is changed, not the pixel data.
  std::string png = *ui::pngRepresentation(*picture(5));
  for (int i = 0; i < 4; ++i) {
    // Shifting by 24 − 8i writes the most significant byte first; for example, 100000 is written
    // as the bytes 00 01 86 A0.
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

TEST(XHMessageArchive, ADamagedOrForgedArchiveReadsAsNoMessage) {
  const std::string good = archive(everything(XHMessageMediaKind::Photo));
  // Checks that forging itself produces readable archives, so each case below fails only because
  // of its bad value. An integer longitude is accepted here.
  ASSERT_TRUE(unarchive(
      forged({{"text", "你好"},
              {"location", degrees({{"latitude", PlistValue::real(1)}, {"longitude", PlistValue::integer(2)}})}})))
      << "the forging itself makes readable archives";

  XHMessage nested;
  Forged objectAsPlace;
  objectAsPlace.nested = &nested;
  Forged otherClass;
  otherClass.className = "UserInfoModel";

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The limit case claims 8192 × 2049 = 16785408 pixels, one row past 2^24 = 16777216. The NaN
  // case is written by the real archiver and is refused only when read.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty bytes", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"not an archive", *platform::property_list::write(PlistValue("XHMessage"))},
      {"a root of another class", *KeyedArchiver::archivedDataWithRootObject(otherClass)},
      {"text as a number", forged({{"text", PlistValue::integer(7)}})},
      {"sender as data", forged({{"sender", PlistValue::data("小明")}})},
      {"a list for a path", forged({{"voicePath", PlistValue::array({PlistValue("/a")})}})},
      {"a photo as text", forged({{"photo", "http://img.example/t.png"}})},
      {"a photo that is no picture", forged({{"photo", PlistValue::data("\x89PNG\r\n\x1a\n not really")}})},
      {"an avatar that is a JPEG, not a PNG",
       forged({{"avatar", PlistValue::data(*ui::jpegRepresentation(*picture(6), 0.9))}})},
      {"a PNG claiming 100000 x 100000 pixels", forged({{"avatar", PlistValue::data(pngClaiming(100000, 100000))}})},
      {"a PNG claiming past one picture's limit",
       forged({{"photo", PlistValue::data(pngClaiming(8192, (1u << 24) / 8192 + 1))}})},
      {"a PNG whose pixels are not what its header says", forged({{"photo", PlistValue::data(pngClaiming(4, 4))}})},
      {"a location as text", forged({{"location", "22.5,114.0"}})},
      {"a location without a longitude", forged({{"location", degrees({{"latitude", PlistValue::real(22.5)}})}})},
      {"a location in words",
       forged({{"location", degrees({{"latitude", "north"}, {"longitude", PlistValue::real(114)}})}})},
      {"a location at NaN", archive(XHMessage::initWithLocalPositionPhoto(nullptr, "", GeoCoordinate{nan, 1}, "", {}))},
      {"a location at infinity",
       forged({{"location", degrees({{"latitude", PlistValue::real(1)}, {"longitude", PlistValue::real(-inf)}})}})},
      {"a location that is an object of the app's own", *KeyedArchiver::archivedDataWithRootObject(objectAsPlace)},
      {"a time as text", forged({{"timestamp", "2026-01-01 12:00:00"}})},
      {"a time as a number", forged({{"timestamp", PlistValue::real(1e9)}})},
  };
  // Every case must read as no message at all, not as a partly filled one.
  for (const auto& [name, data] : cases) EXPECT_FALSE(unarchive(data)) << name;
}

TEST(XHMessageArchive, OneMessagesPicturesTogetherStayWithinTheirPixelBudget) {
  // Two pictures at one picture's limit fill the budget; a third of a single pixel is one too many, and the
  // read refuses it before making any picture.
  const int side = 4096;
  // The budget is 2 × 4096² = 33554432 pixels, and 4096² = 16777216 is exactly one picture's
  // limit.
  static_assert(4096LL * 4096 * 2 == XHMessage::kArchivedPixelBudget);
  const std::string big = *ui::pngRepresentation(ui::Image(ui::Bitmap(side, side), 1));
  const std::string small = *ui::pngRepresentation(*picture(7, 1, 1));

  // 16777216 + 1 = 16777217 pixels, which is within the budget, so the message is read.
  auto one = unarchive(forged({{"photo", PlistValue::data(big)}, {"avatar", PlistValue::data(small)}}));
  ASSERT_TRUE(one) << "a picture at the limit is read";
  EXPECT_EQ(one->photo()->pixelWidth(), side);

  // Two big pictures use the whole budget of 33554432 pixels, so the one-pixel avatar exceeds it
  // by one and the message is refused.
  EXPECT_FALSE(unarchive(forged({{"photo", PlistValue::data(big)},
                                 {"videoConverPhoto", PlistValue::data(big)},
                                 {"avatar", PlistValue::data(small)}})));
}

}  // namespace
