/*
 * Checks the static device helpers against a scripted device profile that the fixture edits in
 * place before each call. A case's result therefore depends only on the profile at that moment.
 * Network, model, system value, screen, version, identifier, calling, IP address and bundle
 * answers are each driven from tables of cases. Every table puts its input into the failure
 * message, so a failing row names itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/session/DeviceHelper.h"
#include "core/session/DeviceUDID.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "support/TestProcess.h"

using platform::AddressFamily;
using platform::Device;
using platform::DeviceProfile;
using platform::DeviceSize;
using platform::InterfaceListing;
using platform::NetworkInfo;

namespace {

class DeviceHelperTest : public velmo_test::ProcessTest {
 protected:
  // Applies an edit to the shared device profile; every later helper call reads the changed
  // profile.
  void change(const std::function<void(DeviceProfile&)>& edit) { Device::current().updateProfile(edit); }
  // Puts a network on en0 only, which counts as the joined network while en0 is among the
  // supported interfaces.
  void joinWifi(std::optional<std::string> ssid, std::optional<std::string> bssid) {
    change([&](DeviceProfile& p) { p.currentNetworks["en0"] = NetworkInfo{ssid, bssid}; });
  }
  // Screen width matters only for simulator machine strings, where it picks the phone or pad name.
  void useMachine(const std::string& machine, double screenWidth = 320) {
    change([&](DeviceProfile& p) {
      p.machine = machine;
      p.screenBounds.width = screenWidth;
    });
  }
};

// currentWifiSSID returns the router address with each colon group padded to two digits:
// 0:1e:8:a2:3:f becomes 00:1e:08:a2:03:0f. Input under 9 characters, or not split into exactly six
// groups, gives an empty text. An empty group is kept as it is, and letter case is never changed.
TEST_F(DeviceHelperTest, RouterAddressIsNormalisedToTwoDigitGroups) {
  struct Case {
    const char* reported;
    const char* normalised;
  } cases[] = {
      {"0:1e:8:a2:3:f", "00:1e:08:a2:03:0f"},
      {"00:1E:08:A2:03:0F", "00:1E:08:A2:03:0F"},  // the case is the system's
      {"a:b:c:d:e:f", "0a:0b:0c:0d:0e:0f"},        // 11 characters: long enough
      {"a:b:c", ""},                               // shorter than 9 characters
      {"a:b:c:d:", ""},                            // 8 characters
      {"", ""},
      {"00-1e-08-a2-03-0f", ""},               // not six groups at ":"
      {"0:1e:8:a2:3", ""},                     // five
      {"0:1e:8:a2:3:f:7", ""},                 // seven
      {"00::08:a2:03:0f", "00::08:a2:03:0f"},  // six groups, one of them empty
  };
  for (const auto& c : cases) {
    joinWifi("Velmo", std::string(c.reported));
    EXPECT_EQ(DeviceHelper::currentWifiSSID(), c.normalised) << c.reported;
  }
  // Without a router address the address text is empty while the network name is still reported.
  joinWifi("Velmo", std::nullopt);
  EXPECT_EQ(DeviceHelper::currentWifiSSID(), "") << "no BSSID at all";
  EXPECT_EQ(DeviceHelper::currentWifiSSIDName(), "Velmo");
}

// The default profile has no Wi-Fi network, so both texts start empty.
TEST_F(DeviceHelperTest, CellularOnlyGivesEmptyTexts) {
  EXPECT_EQ(DeviceHelper::currentWifiSSID(), "");
  EXPECT_EQ(DeviceHelper::currentWifiSSIDName(), "");

  change([](DeviceProfile& p) { p.currentNetworks["en0"] = NetworkInfo{}; });
  EXPECT_EQ(DeviceHelper::currentWifiSSID(), "") << "an empty dictionary is no network";
  EXPECT_EQ(DeviceHelper::currentWifiSSIDName(), "");

  // A network on en0 counts only if en0 is in the supported interface list, which is now empty.
  change([](DeviceProfile& p) {
    p.supportedInterfaces.clear();
    p.currentNetworks["en0"] = NetworkInfo{"Velmo", "0:1e:8:a2:3:f"};
  });
  EXPECT_EQ(DeviceHelper::currentWifiSSID(), "") << "no interface can report a network";
  EXPECT_EQ(DeviceHelper::currentWifiSSIDName(), "");
}

// Interfaces are walked in supportedInterfaces order: en1's empty entry is skipped, and en0
// answers before en2 is reached.
TEST_F(DeviceHelperTest, TheFirstInterfaceWithANetworkIsTheJoinedOne) {
  change([](DeviceProfile& p) {
    p.supportedInterfaces = {"en1", "en0", "en2"};
    p.currentNetworks["en1"] = NetworkInfo{};
    p.currentNetworks["en0"] = NetworkInfo{"Velmo-Shop", "0:1e:8:a2:3:f"};
    p.currentNetworks["en2"] = NetworkInfo{"Other", "11:22:33:44:55:66"};
  });
  EXPECT_EQ(DeviceHelper::currentWifiSSIDName(), "Velmo-Shop");
  EXPECT_EQ(DeviceHelper::currentWifiSSID(), "00:1e:08:a2:03:0f");

  // A network with a name but no router address stops the walk all the same.
  change([](DeviceProfile& p) { p.currentNetworks["en0"] = NetworkInfo{"Velmo-Shop", std::nullopt}; });
  EXPECT_EQ(DeviceHelper::currentWifiSSID(), "");
}

// Machine strings map to model names. Simulator strings pick the pad name at a screen width of 768
// points or more, so 767.5 still names the phone. A string with a known family prefix but no entry
// of its own gets that family's unknown name.
TEST_F(DeviceHelperTest, ModelNames) {
  struct Case {
    const char* machine;
    double screenWidth;
    const char* name;
  } cases[] = {
      {"iPhone1,1", 320, "iPhone 1G"},           {"iPhone3,2", 320, "iPhone 4 (GSM Rev A)"},
      {"iPhone5,2", 320, "iPhone 5 (Global)"},   {"iPhone5,4", 320, "iPhone 5c"},
      {"iPhone6,1", 320, "iPhone 5s"},           {"iPhone7,2", 375, "iPhone 6"},
      {"iPhone7,1", 414, "iPhone 6 Plus"},       {"iPhone8,1", 375, "Unknown iPhone"},
      {"iPad3,3", 768, "iPad 3 (Gloabl)"},       {"iPad3,4", 768, "iPad 4 (WiFi)"},
      {"iPad2,7", 768, "iPad mini 1G (Global)"}, {"iPad4,1", 768, "Unknown iPad"},
      {"iPod5,1", 320, "iPod touch 5G"},         {"iPod7,1", 320, "Unknown iPod"},
      {"x86_64", 320, "iPhone Simulator"},       {"x86_64", 767.5, "iPhone Simulator"},
      {"x86_64", 768, "iPad Simulator"},         {"i386", 320, "iPhone Simulator"},
      {"i386", 1024, "iPad Simulator"},          {"iPhone86", 320, "Unknown iPhone"},  // the family is tested first
      {"AppleTV2,1", 320, "Unknown Device"},     {"", 320, "Unknown Device"},
  };
  for (const auto& c : cases) {
    useMachine(c.machine, c.screenWidth);
    EXPECT_EQ(DeviceHelper::modelName(), c.name) << c.machine << " on " << c.screenWidth;
  }
}

// getDeviceVersion uses an older table and returns the machine string itself when the string has
// no entry. deviceFamily gives 0, 1 and 2 for the three handheld prefixes and 3 for everything
// else, simulators included.
TEST_F(DeviceHelperTest, OlderNamesAndFamilies) {
  struct Case {
    const char* machine;
    const char* olderName;
    long family;
  } cases[] = {
      {"iPhone1,2", "iPhone 3G (China, no WiFi possibly)", 0},
      {"iPhone3,3", "iPhone 4 (Other carrier)", 0},
      {"iPhone7,2", "iPhone7,2", 0},  // not in the older table: unchanged
      {"iPod2,2", "iPod Touch 2.5G", 1},
      {"iPad1,2", "iPad 1G 3G", 2},
      {"AppleTV2,1", "Apple TV 2G", 3},
      {"i386", "iPhone Simulator", 3},
      {"x86_64", "x86_64", 3},
  };
  for (const auto& c : cases) {
    useMachine(c.machine);
    EXPECT_EQ(DeviceHelper::getDeviceVersion(), c.olderName) << c.machine;
    EXPECT_EQ(DeviceHelper::deviceFamily(), c.family) << c.machine;
    // platform() and modelIdentifier() both return the raw machine string here; they differ only
    // for non-ASCII input, shown below.
    EXPECT_EQ(DeviceHelper::platform(), c.machine);
    EXPECT_EQ(DeviceHelper::modelIdentifier(), c.machine);
  }
}

// Unless a test overrides it, hw.machine reads the profile's machine, which is still the default
// machine string.
TEST_F(DeviceHelperTest, SystemValuesAreReadAsText) {
  change([](DeviceProfile& p) {
    p.systemValues["hw.model"] = "N61AP";
    p.systemValues["kern.hostname"] = "测试";
    p.systemValues["bad.utf8"] = "\xff\xfe";
  });
  EXPECT_EQ(DeviceHelper::getSysInfoByName("hw.machine"), "iPhone7,2");
  EXPECT_EQ(DeviceHelper::getSysInfoByName("hw.model"), "N61AP");
  EXPECT_EQ(DeviceHelper::getSysInfoByName("kern.hostname"), "测试");
  // Bytes that are not valid UTF-8 give an empty text, as does a name the profile lacks.
  EXPECT_EQ(DeviceHelper::getSysInfoByName("bad.utf8"), "");
  EXPECT_EQ(DeviceHelper::getSysInfoByName("hw.nothing"), "");
  // The name is cut at its first NUL, so this 13-character view asks for hw.model.
  EXPECT_EQ(DeviceHelper::getSysInfoByName(std::string_view("hw.model\0junk", 13)), "N61AP");

  // A machine string ending in a two-byte UTF-8 character.
  useMachine("iPhone\xc3\xa9");
  EXPECT_EQ(DeviceHelper::platform(), "") << "the hardware identifier is read as ASCII only";
  EXPECT_EQ(DeviceHelper::modelIdentifier(), "iPhone\xc3\xa9");
}

// getScreenSize matches the native pixel mode exactly, and a swapped width and height, an unlisted
// mode or no mode at all falls back to 3.5 inch. getScreenResolution instead prints the point
// bounds with six decimals each.
TEST_F(DeviceHelperTest, ScreenSizeByPixelsAndResolutionByPoints) {
  struct Case {
    std::optional<DeviceSize> mode;
    const char* size;
  } cases[] = {
      {DeviceSize{640, 1136}, "4.0 inch"}, {DeviceSize{750, 1334}, "4.7 inch"},  {DeviceSize{1080, 1920}, "5.5 inch"},
      {DeviceSize{640, 960}, "3.5 inch"},  {DeviceSize{1242, 2208}, "3.5 inch"}, {DeviceSize{1136, 640}, "3.5 inch"},
      {std::nullopt, "3.5 inch"},
  };
  for (const auto& c : cases) {
    change([&](DeviceProfile& p) { p.screenMode = c.mode; });
    EXPECT_EQ(DeviceHelper::getScreenSize(), c.size) << (c.mode ? c.mode->width : 0);
  }

  // Default bounds of 320 by 568 points.
  EXPECT_EQ(DeviceHelper::getScreenResolution(), "320.000000*568.000000");
  change([](DeviceProfile& p) { p.screenBounds = {414, 736.5}; });
  EXPECT_EQ(DeviceHelper::getScreenResolution(), "414.000000*736.500000");
  change([](DeviceProfile& p) { p.screenBounds = {1e300, 1e300}; });
  // Printed with six decimals, 1e300 takes 301 integer digits, a point and six decimals, 308
  // characters; two of them plus the asterisk make 617.
  EXPECT_EQ(DeviceHelper::getScreenResolution().size(), 2 * 308u + 1) << "the widest numbers fit";
}

// The version text is read as a single-precision number and printed with one decimal, so parsing
// stops at the second point: 8.1.2 reads as 8.1.
TEST_F(DeviceHelperTest, SystemVersionReadAsANumberWithOneDecimal) {
  struct Case {
    const char* version;
    const char* text;
  } cases[] = {
      {"8.1.2", "iPhone OS 8.1"}, {"7.0", "iPhone OS 7.0"},   {"10", "iPhone OS 10.0"},
      {"9.35", "iPhone OS 9.4"},  // read in single precision, 9.35 lies just above
      {" 6.1", "iPhone OS 6.1"},  {"beta", "iPhone OS 0.0"},  {"", "iPhone OS 0.0"},
      {"-1.5", "iPhone OS -1.5"}, {"1e400", "iPhone OS inf"},
  };
  // Leading spaces are skipped, text with no number reads as 0.0, a negative number keeps its
  // sign, and 1e400 overflows single precision to inf.
  for (const auto& c : cases) {
    change([&](DeviceProfile& p) { p.systemVersion = c.version; });
    EXPECT_EQ(DeviceHelper::getCurrentIOSVersion(), c.text) << c.version;
  }
}

// Versions below 7 return the DeviceUDID identifier and later ones the vendor identifier. The
// comparison is numeric, component by component, so 06.9 is below 7 and 10.0 is not.
TEST_F(DeviceHelperTest, DeviceIDBySystemVersion) {
  change([](DeviceProfile& p) { p.identifierForVendor = "0F8FAD5B-D9CB-469F-A165-70867728950E"; });
  // Read once before the loop; the identifier is cached for the process, so every below-7 case
  // must return this same value.
  const std::string udid = DeviceUDID::UDID();
  struct Case {
    const char* version;
    bool below7;
  } cases[] = {
      {"6.1.3", true}, {"7", true},  // compared numerically, "7" comes before "7.0"
      {"7.0", false},  {"7.0.1", false}, {"8.1.2", false}, {"10.0", false},  // 10 > 7, not "1" < "7"
      {"06.9", true},
  };
  for (const auto& c : cases) {
    change([&](DeviceProfile& p) { p.systemVersion = c.version; });
    EXPECT_EQ(DeviceHelper::getDeviceID(), c.below7 ? udid : "0F8FAD5B-D9CB-469F-A165-70867728950E") << c.version;
  }
}

TEST_F(DeviceHelperTest, CallsArePossibleOnPhonesOnly) {
  struct Case {
    const char* machine;
    platform::UserInterfaceIdiom idiom;
    bool canCall;
  } cases[] = {
      {"iPhone7,2", platform::UserInterfaceIdiom::Phone, true}, {"iPod5,1", platform::UserInterfaceIdiom::Phone, false},
      {"iPad3,4", platform::UserInterfaceIdiom::Pad, false},    {"x86_64", platform::UserInterfaceIdiom::Phone, false},
      {"x86_64", platform::UserInterfaceIdiom::Pad, true},  // "iPad Simulator" is not on the list
  };
  for (const auto& c : cases) {
    change([&](DeviceProfile& p) {
      p.machine = c.machine;
      p.interfaceIdiom = c.idiom;
    });
    EXPECT_EQ(DeviceHelper::deviceCanCallOrNot(), c.canCall) << c.machine;
  }
  // The last case left a machine and idiom that allow calls; only the system model changes here,
  // and that alone turns the answer to false.
  change([](DeviceProfile& p) { p.model = "iPad"; });
  EXPECT_FALSE(DeviceHelper::deviceCanCallOrNot()) << "the model as the system names it decides";
}

// getIPAddress looks up the profile's Wi-Fi interface in the interface table and returns error
// when it finds no IPv4 address there.
TEST_F(DeviceHelperTest, IPAddressOfTheWifiInterface) {
  EXPECT_EQ(DeviceHelper::getIPAddress(), "error") << "this machine has no en0";
  // lo exists on the host, so its loopback address comes back.
  change([](DeviceProfile& p) { p.wifiInterface = "lo"; });
  EXPECT_EQ(DeviceHelper::getIPAddress(), "127.0.0.1");

  InterfaceListing listing;
  listing.entries = {
      {"en0", AddressFamily::IPv4, "192.168.1.20", {}},  {"en0", AddressFamily::IPv6, "fe80::1", {}},
      {"en00", AddressFamily::IPv4, "10.9.9.9", {}},     {"en0", AddressFamily::IPv4, "10.0.0.7", {}},
      {"pdp_ip0", AddressFamily::IPv4, "10.64.1.1", {}},
  };
  // A fixed table replaces the host's. The interface name must match exactly, so en00 does not
  // count; IPv6 entries are skipped, and a later IPv4 entry overwrites an earlier one.
  Device::current().setInterfaceTable(std::make_shared<platform::FixedInterfaceTable>(listing));
  change([](DeviceProfile& p) { p.wifiInterface = "en0"; });
  EXPECT_EQ(DeviceHelper::getIPAddress(), "10.0.0.7") << "the last IPv4 entry wins";
  change([](DeviceProfile& p) { p.wifiInterface = "pdp_ip1"; });
  EXPECT_EQ(DeviceHelper::getIPAddress(), "error");

  // A listing that cannot be read gives error as well.
  Device::current().setInterfaceTable(std::make_shared<platform::FixedInterfaceTable>(
      InterfaceListing{{}, platform::InterfaceListFailure::Unreadable}));
  EXPECT_EQ(DeviceHelper::getIPAddress(), "error");
}

// Each bundle gets its own process in its own block, so the second process starts after the
// Info.plist is written and reads it; the directory name carries the pid.
TEST(DeviceHelperAppVersion, ComesFromTheBundle) {
  const auto bundle = std::filesystem::temp_directory_path() / ("velmo-device-bundle-" + std::to_string(::getpid()));
  // Clears anything an earlier run left before creating the directory.
  platform::fs::removeItem(bundle);
  std::filesystem::create_directories(bundle);
  {
    velmo_test::TestProcess app(bundle);
    EXPECT_EQ(DeviceHelper::getAppVersion(), "") << "no Info.plist";
  }
  ASSERT_TRUE(platform::fs::writeFileAtomically(
      bundle / "Info.plist",
      "<plist><dict><key>CFBundleShortVersionString</key><string>3.4.1</string></dict></plist>"));
  {
    velmo_test::TestProcess app(bundle);
    EXPECT_EQ(DeviceHelper::getAppVersion(), "3.4.1");
  }
  platform::fs::removeItem(bundle);
}

}  // namespace
