/*
 * Exercises DeviceProfile::fromJson, which turns a JSON description of a simulated device into a
 * DeviceProfile, or returns nothing and writes a reason into the optional string. The tests cover
 * every recognised key, the defaults when keys are absent, and how the screen's pixel mode follows
 * from points and scale. They also cover the shapes the microphone and address book accept, and a
 * table of damaged inputs whose reasons must name the bad key's path. A last test cuts a valid
 * profile at every length and requires each cut to be refused with a reason.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/device/DeviceProfile.h"

using platform::DeviceProfile;
using platform::DeviceSize;
using platform::NetworkInfo;
using platform::UserInterfaceIdiom;

namespace {

// Every key is set to a value unlike its default, so each field is shown to come from the text.
TEST(DeviceProfileJson, EveryKeyIsRead) {
  std::string why;
  const auto profile = DeviceProfile::fromJson(R"({
    "machine": "iPod5,1", "sysctl": {"hw.model": "N78AP"}, "model": "iPod touch",
    "systemName": "iOS", "systemVersion": "7.1", "wifiInterface": "lo",
    "identifierForVendor": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "screen": {"width": 375, "height": 667, "scale": 2, "mode": {"width": 750, "height": 1334}},
    "interfaceIdiom": "pad", "interfaces": ["en1", "en0"],
    "networks": {"en0": {"SSID": "Velmo-Cafe", "BSSID": "0:1e:8:a2:3:f"}, "en1": {}},
    "camera": false, "photos": ["/photos/a.jpg", "b.png", "c.mp4"], "cameraPicture": "codes/scale.png",
    "cameraMovie": "movies/demo.mp4",
    "microphone": {"tone": 1000, "level": -6}, "proximitySensor": false, "proximity": "near"
  })",
                                               &why);
  ASSERT_TRUE(profile) << why;
  EXPECT_EQ(profile->machine, "iPod5,1");
  EXPECT_EQ(profile->systemValues.at("hw.model"), "N78AP");
  EXPECT_EQ(profile->model, "iPod touch");
  EXPECT_EQ(profile->systemName, "iOS");
  EXPECT_EQ(profile->systemVersion, "7.1");
  EXPECT_EQ(profile->wifiInterface, "lo");
  // The identifier is given in lower case and read back in upper case, so fromJson normalises a
  // UUID's letters.
  EXPECT_EQ(profile->identifierForVendor, "0F8FAD5B-D9CB-469F-A165-70867728950E");
  // screen.width and screen.height become screenBounds in points, and screen.mode becomes
  // screenMode in pixels.
  EXPECT_EQ(profile->screenBounds, (DeviceSize{375, 667}));
  EXPECT_EQ(profile->screenScale, 2);
  EXPECT_EQ(profile->screenMode, (DeviceSize{750, 1334}));
  EXPECT_EQ(profile->interfaceIdiom, UserInterfaceIdiom::Pad);
  // The interfaces keep the order given, en1 before en0.
  EXPECT_EQ(profile->supportedInterfaces, (std::vector<std::string>{"en1", "en0"}));
  // A network takes its SSID and BSSID, and en1's empty object is read as an empty NetworkInfo
  // rather than refused.
  EXPECT_EQ(profile->currentNetworks.at("en0"), (NetworkInfo{"Velmo-Cafe", "0:1e:8:a2:3:f"}));
  EXPECT_TRUE(profile->currentNetworks.at("en1").empty());
  EXPECT_FALSE(profile->hasCamera);
  EXPECT_EQ(profile->photos, (std::vector<std::string>{"/photos/a.jpg", "b.png", "c.mp4"}));
  EXPECT_EQ(profile->cameraPicture, "codes/scale.png");
  EXPECT_EQ(profile->cameraMovie, "movies/demo.mp4");
  // A microphone object with tone and level gives Kind::Tone with that frequency and level and no
  // file.
  EXPECT_EQ(profile->microphone, (platform::MicrophoneSource{platform::MicrophoneSource::Kind::Tone, 1000, -6, ""}));
  EXPECT_FALSE(profile->hasProximitySensor);
  // "proximity": "near" sets proximityNear on its own, even though proximitySensor is false here.
  EXPECT_TRUE(profile->proximityNear);
}

TEST(DeviceProfileJson, TheAddressBookKeepsItsPeopleAndHowAccessIsAnswered) {
  using platform::AddressBookAuthorization;
  std::string why;
  // access is given as a word and answerDelayMs in whole milliseconds. Each person may give a
  // name, first and last names, phones and a photo path, or nothing at all.
  const auto profile = DeviceProfile::fromJson(R"({"addressBook": {"access": "denied", "answerDelayMs": 250,
    "people": [{"name": "曾晓", "phones": ["137 1234 5601", "0755-1234"], "photo": "faces/z.png"},
               {"firstName": "Tom", "lastName": "Smith"}, {}]}})",
                                               &why);
  ASSERT_TRUE(profile) << why;
  const auto& book = profile->addressBook;
  EXPECT_EQ(book.authorization, AddressBookAuthorization::Denied);
  EXPECT_EQ(book.answerDelay, std::chrono::milliseconds(250));
  ASSERT_EQ(book.people.size(), 3u);
  // A person's fields in order are composite name, first name, last name, phones and photo path;
  // the "name" key fills the first.
  EXPECT_EQ(book.people[0],
            (platform::AddressBookPerson{"曾晓", {}, {}, {"137 1234 5601", "0755-1234"}, "faces/z.png"}));
  EXPECT_EQ(book.people[1], (platform::AddressBookPerson{{}, "Tom", "Smith", {}, {}}));
  // An empty object is accepted as a person with every field unset.
  EXPECT_EQ(book.people[2], platform::AddressBookPerson{});

  // With no addressBook key the facts are the defaults, and access starts NotDetermined.
  const auto plain = DeviceProfile::fromJson("{}");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->addressBook, platform::AddressBookFacts{});
  EXPECT_EQ(plain->addressBook.authorization, AddressBookAuthorization::NotDetermined);
  // Each of the four access words is accepted; "granted" is refused in the damaged-input table.
  for (const char* access : {"notDetermined", "restricted", "denied", "authorized"}) {
    EXPECT_TRUE(DeviceProfile::fromJson(std::string(R"({"addressBook": {"access": ")") + access + "\"}}")) << access;
  }
}

TEST(DeviceProfileJson, TheMicrophoneHearsSilenceATuneOrAFile) {
  using Kind = platform::MicrophoneSource::Kind;
  // Both null and "silence" give the default silent source. "tone" alone gives 440 and -20, and an
  // object that gives only tone or only level takes the other from those same two values. A file
  // source keeps 440 and -20 next to Kind::File.
  struct Case {
    const char* microphone;
    platform::MicrophoneSource source;
  } cases[] = {
      {"null", {}},
      {R"("silence")", {}},
      {R"("tone")", {Kind::Tone, 440, -20, ""}},
      {R"({"tone": 300})", {Kind::Tone, 300, -20, ""}},
      {R"({"level": -40})", {Kind::Tone, 440, -40, ""}},
      {R"({"file": "voice/hello.wav"})", {Kind::File, 440, -20, "voice/hello.wav"}},
  };
  for (const auto& c : cases) {
    std::string why;
    // Each case's microphone text is spliced into an otherwise empty object, so no other key
    // affects the result.
    const auto profile = DeviceProfile::fromJson(std::string(R"({"microphone": )") + c.microphone + "}", &why);
    ASSERT_TRUE(profile) << c.microphone << ": " << why;
    EXPECT_EQ(profile->microphone, c.source) << c.microphone;
  }
}

// Checks the values an empty object leaves, which are the phone defaults every other test's unset
// keys fall back to.
TEST(DeviceProfileJson, WhatIsNotGivenKeepsThePhoneDefaults) {
  const auto profile = DeviceProfile::fromJson("{}");
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->machine, "iPhone7,2");
  EXPECT_EQ(profile->systemVersion, "8.1.2");
  EXPECT_EQ(profile->wifiInterface, "en0");
  EXPECT_FALSE(profile->identifierForVendor);
  EXPECT_FALSE(profile->model);
  // The default 320 by 568 points at scale 2 gives the 640 by 1136 mode checked next.
  EXPECT_EQ(profile->screenBounds, (DeviceSize{320, 568}));
  EXPECT_EQ(profile->screenScale, 2);
  EXPECT_EQ(profile->screenMode, (DeviceSize{640, 1136}));
  EXPECT_EQ(profile->interfaceIdiom, UserInterfaceIdiom::Phone);
  EXPECT_EQ(profile->supportedInterfaces, (std::vector<std::string>{"en0"}));
  EXPECT_TRUE(profile->currentNetworks.empty());
  EXPECT_TRUE(profile->hasCamera);
  EXPECT_TRUE(profile->photos.empty());
  EXPECT_EQ(profile->microphone.kind, platform::MicrophoneSource::Kind::Silence);
  EXPECT_TRUE(profile->hasProximitySensor);
  EXPECT_FALSE(profile->proximityNear);
  EXPECT_FALSE(profile->cameraPicture);
  // An explicit null for cameraPicture or cameraMovie is the same as leaving it out. A null for
  // systemVersion or camera is instead refused in the damaged-input table.
  EXPECT_FALSE(DeviceProfile::fromJson(R"({"cameraPicture": null})")->cameraPicture);
  EXPECT_FALSE(profile->cameraMovie);
  EXPECT_FALSE(DeviceProfile::fromJson(R"({"cameraMovie": null})")->cameraMovie);
}

TEST(DeviceProfileJson, ScreenModeFollowsThePointsUnlessGivenOrRemoved) {
  // With no mode, the mode is points times scale: 320 by 480 at scale 1 gives 320 by 480. Scale
  // 2.5 alone uses the default 320 by 568 points, giving 800 by 1420. A given mode is kept as is,
  // and "mode": null leaves screenMode empty.
  struct Case {
    const char* screen;
    std::optional<DeviceSize> mode;
  } cases[] = {
      {R"({"width": 320, "height": 480, "scale": 1})", DeviceSize{320, 480}},
      {R"({"width": 414, "height": 736, "scale": 3, "mode": {"width": 1080, "height": 1920}})", DeviceSize{1080, 1920}},
      {R"({"scale": 2.5})", DeviceSize{800, 1420}},
      {R"({"mode": null})", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string why;
    const auto profile = DeviceProfile::fromJson(std::string(R"({"screen": )") + c.screen + "}", &why);
    ASSERT_TRUE(profile) << c.screen << ": " << why;
    EXPECT_EQ(profile->screenMode, c.mode) << c.screen;
  }
}

// Each case must fail with a reason that contains its fragment, usually the dotted path to the bad
// key, such as screen.mode.depth or addressBook.people.email. Unknown keys are refused at every
// depth. Invalid UTF-8 counts as not JSON, and a top level that is not an object is refused.
// Microphone levels of -3 and -101 are refused, while -6, -20 and -40 elsewhere are accepted.
TEST(DeviceProfileJson, DamagedInputFailsWithTheReason) {
  struct Case {
    std::string text;
    // A substring the reason must contain, not the whole message.
    std::string reasonMentions;
  } cases[] = {
      {"", "not JSON"},
      {R"({"machine": "iPhone7,2")", "not JSON"},
      {std::string("{\"machine\": \"iPh\xff\"}"), "not JSON"},
      {"[]", "JSON object"},
      {"\"iPhone7,2\"", "JSON object"},
      {R"({"machien": "iPhone7,2"})", "\"machien\": unknown key"},
      {R"({"machine": 7})", "\"machine\": expected text"},
      {R"({"systemVersion": null})", "\"systemVersion\""},
      {R"({"sysctl": ["hw.model"]})", "\"sysctl\""},
      {R"({"sysctl": {"hw.model": 1}})", "\"sysctl.hw.model\""},
      {R"({"sysctl": {"hw.machine": "iPad3,4"}})", "\"machine\""},
      {R"({"identifierForVendor": "not-a-uuid"})", "expected a UUID"},
      {R"({"identifierForVendor": "0F8FAD5B-D9CB-469F-A165-70867728950"})", "expected a UUID"},
      {R"({"interfaceIdiom": "watch"})", "\"interfaceIdiom\""},
      {R"({"screen": 320})", "\"screen\""},
      {R"({"screen": {"width": 0}})", "\"screen.width\": expected a positive number"},
      {R"({"screen": {"height": -568}})", "\"screen.height\""},
      {R"({"screen": {"scale": "2"}})", "\"screen.scale\": expected a number"},
      {R"({"screen": {"mode": {"width": 640}}})", "\"screen.mode\""},
      {R"({"screen": {"mode": {"width": 640, "height": 1136, "depth": 32}}})", "\"screen.mode.depth\": unknown key"},
      {R"({"screen": {"dpi": 326}})", "\"screen.dpi\": unknown key"},
      {R"({"interfaces": "en0"})", "\"interfaces\""},
      {R"({"interfaces": ["en0", 1]})", "\"interfaces\""},
      {R"({"networks": ["en0"]})", "\"networks\""},
      {R"({"networks": {"en0": "Velmo"}})", "\"networks.en0\""},
      {R"({"networks": {"en0": {"SSID": 5}}})", "\"networks.en0.SSID\""},
      {R"({"networks": {"en0": {"ssid": "Velmo"}}})", "\"networks.en0.ssid\": unknown key"},
      {R"({"camera": "yes"})", "\"camera\": expected true or false"},
      {R"({"camera": null})", "\"camera\""},
      {R"({"photos": "a.jpg"})", "\"photos\": expected a list"},
      {R"({"photos": ["a.jpg", 3]})", "\"photos\""},
      {R"({"photo": []})", "\"photo\": unknown key"},
      {R"({"microphone": "noise"})", "\"microphone\""},
      {R"({"microphone": 3})", "\"microphone\""},
      {R"({"microphone": {"file": ""}})", "\"microphone.file\""},
      {R"({"microphone": {"file": "a.wav", "tone": 400}})", "\"microphone.tone\": unknown key"},
      {R"({"microphone": {"tone": 4000}})", "\"microphone.tone\""},
      {R"({"microphone": {"tone": 0}})", "\"microphone.tone\""},
      {R"({"microphone": {"level": -3}})", "\"microphone.level\""},
      {R"({"microphone": {"level": -101}})", "\"microphone.level\""},
      {R"({"microphone": {"volume": 1}})", "\"microphone.volume\": unknown key"},
      {R"({"proximitySensor": 1})", "\"proximitySensor\": expected true or false"},
      {R"({"proximity": "close"})", "\"proximity\""},
      {R"({"cameraPicture": ["a.png"]})", "\"cameraPicture\""},
      {R"({"cameraMovie": 3})", "\"cameraMovie\""},
      {R"({"addressBook": []})", "\"addressBook\": expected an object"},
      {R"({"addressBook": {"access": "granted"}})", "\"addressBook.access\""},
      {R"({"addressBook": {"answerDelayMs": -1}})", "\"addressBook.answerDelayMs\""},
      {R"({"addressBook": {"people": {"name": "李雷"}}})", "\"addressBook.people\": expected a list"},
      {R"({"addressBook": {"people": ["李雷"]}})", "\"addressBook.people\": expected an object"},
      {R"({"addressBook": {"people": [{"phones": "13900000101"}]}})", "\"addressBook.people.phones\""},
      {R"({"addressBook": {"people": [{"phones": [13900000101]}]}})", "\"addressBook.people.phones\""},
      {R"({"addressBook": {"people": [{"name": null}]}})", "\"addressBook.people.name\""},
      {R"({"addressBook": {"people": [{"email": "a@b.cn"}]}})", "\"addressBook.people.email\": unknown key"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(DeviceProfile::fromJson(c.text, &why)) << c.text;
    // find searches the whole reason, so extra wording around the fragment still passes.
    EXPECT_NE(why.find(c.reasonMentions), std::string::npos) << c.text << " gave: " << why;
  }
}

// whole is valid, and every strict prefix, from empty up to one character short, must be refused
// with a nonempty reason. That is whole.size() cuts in all.
TEST(DeviceProfileJson, EveryCutOfAValidProfileIsRefusedWithoutHarm) {
  const std::string whole = R"({"machine":"iPhone7,1","screen":{"width":414,"height":736,"scale":3},)"
                            R"("networks":{"en0":{"SSID":"Velmo","BSSID":"a:b:c:d:e:f"}}})";
  ASSERT_TRUE(DeviceProfile::fromJson(whole));
  for (size_t length = 0; length < whole.size(); ++length) {
    std::string why;
    // The view still points into the whole buffer, so the text after the cut remains in memory;
    // only the view's length marks where the input ends.
    EXPECT_FALSE(DeviceProfile::fromJson(std::string_view(whole).substr(0, length), &why)) << length;
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
