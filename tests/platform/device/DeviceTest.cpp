/*
 * Tests the device layer a process sees: UUID text, the phone a fresh process starts as, and a
 * profile that every read consults live. Tests built on DeviceTest get a test process, `app`, from
 * ProcessTest, and reach its device through Device::current(). Changes go through updateProfile,
 * which edits the profile in place, or setProfile, which replaces it whole. Interface lookups go
 * to the machine unless setInterfaceTable installs a table. Proximity notifications pass through
 * the NotificationCenter and reach observers on the main loop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/device/UUID.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Process.h"
#include "support/TestProcess.h"

using platform::AddressFamily;
using platform::Device;
using platform::DeviceProfile;
using platform::FixedInterfaceTable;
using platform::HardwareAddressFailure;
using platform::InterfaceAddress;
using platform::InterfaceListFailure;
using platform::InterfaceListing;
using platform::NetworkInfo;
using platform::UserInterfaceIdiom;

namespace {

// canonicalUUIDString returns an empty optional for text it refuses, and that never equals `text`,
// so the && stops before the indexing; text that passes is in canonical form, which the test below
// treats as 36 characters.
bool isCanonicalRandomUUID(const std::string& text) {
  // Index 14 is the version digit (4 for a random UUID) and index 19 is the variant digit, which
  // must be one of 8, 9, A or B.
  return platform::canonicalUUIDString(text) == text && text[14] == '4' &&
         std::string_view("89AB").find(text[19]) != std::string_view::npos;
}

// device() calls Device::current() afresh each time, so after app.relaunch() it reaches the new
// process's device instead of a stale reference.
class DeviceTest : public velmo_test::ProcessTest {
 protected:
  Device& device() { return Device::current(); }
};

// 200 draws that all land in the set, and a set size of 200, show that no two draws repeated.
TEST(UUIDText, NewOnesAreCanonicalRandomAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string uuid = platform::makeUUIDString();
    EXPECT_TRUE(isCanonicalRandomUUID(uuid)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(UUIDText, CanonicalFormIsUpperCaseAndRefusesAnythingElse) {
  EXPECT_EQ(platform::canonicalUUIDString("0f8fad5b-d9cb-469f-a165-70867728950e"),
            "0F8FAD5B-D9CB-469F-A165-70867728950E");
  // Refused inputs: empty, one digit short, one digit long, a hyphen one place off, a non-hex
  // letter, and braces in place of the first and last digits.
  for (const char* bad : {"", "0F8FAD5B-D9CB-469F-A165-70867728950", "0F8FAD5B-D9CB-469F-A165-70867728950EE",
                          "0F8FAD5BD-9CB-469F-A165-70867728950E", "0G8FAD5B-D9CB-469F-A165-70867728950E",
                          "{F8FAD5B-D9CB-469F-A165-70867728950}"}) {
    EXPECT_FALSE(platform::canonicalUUIDString(bad)) << bad;
  }
}

TEST_F(DeviceTest, StartsAsTheDefaultPhone) {
  EXPECT_EQ(device().systemValue("hw.machine"), "iPhone7,2");
  EXPECT_EQ(device().systemVersion(), "8.1.2");
  EXPECT_EQ(device().wifiInterfaceName(), "en0");
  EXPECT_EQ(device().model(), "iPhone");
  EXPECT_EQ(device().userInterfaceIdiom(), UserInterfaceIdiom::Phone);
  EXPECT_EQ(device().screenBounds(), (platform::DeviceSize{320, 568}));
  EXPECT_EQ(device().screenScale(), 2);
  EXPECT_EQ(device().screenCurrentMode(), (platform::DeviceSize{640, 1136}));
  EXPECT_EQ(device().supportedInterfaces(), (std::vector<std::string>{"en0"}));
  // The default profile names no current network, so the lookup comes back empty rather than
  // holding a blank NetworkInfo.
  EXPECT_FALSE(device().currentNetworkInfo("en0")) << "not on WiFi until a profile says so";
  // A key the profile never set reads as empty; it is not looked up on the machine.
  EXPECT_FALSE(device().systemValue("hw.model"));
}

// The generated identifier is kept per process; a profile value overrides it only while set, and
// clearing the value brings back the same generated one.
TEST_F(DeviceTest, VendorIdentifierIsMadeOncePerProcessUnlessTheProfileNamesOne) {
  const std::string first = device().identifierForVendor();
  EXPECT_TRUE(isCanonicalRandomUUID(first)) << first;
  EXPECT_EQ(device().identifierForVendor(), first);

  device().updateProfile([](DeviceProfile& p) { p.identifierForVendor = "0F8FAD5B-D9CB-469F-A165-70867728950E"; });
  EXPECT_EQ(device().identifierForVendor(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
  device().updateProfile([](DeviceProfile& p) { p.identifierForVendor.reset(); });
  EXPECT_EQ(device().identifierForVendor(), first);

  app.relaunch();
  // relaunch gives a new Process, which generates a new identifier.
  EXPECT_NE(Device::current().identifierForVendor(), first) << "a new Process is a new vendor identifier";
}

// The profile is not cached: each getter reads whatever the last updateProfile or setProfile left.
TEST_F(DeviceTest, EveryReadSeesTheProfileAsItIsNow) {
  EXPECT_FALSE(device().currentNetworkInfo("en0"));
  device().updateProfile([](DeviceProfile& p) {
    p.currentNetworks["en0"] = NetworkInfo{"Velmo", "0:1e:8:a2:3:f"};
    p.systemValues["hw.model"] = "N61AP";
  });
  EXPECT_EQ(device().currentNetworkInfo("en0"), (NetworkInfo{"Velmo", "0:1e:8:a2:3:f"}));
  EXPECT_EQ(device().systemValue("hw.model"), "N61AP");

  DeviceProfile cellular;
  cellular.systemVersion = "9.0";
  // setProfile replaces the whole profile, so the networks and system values set above are gone,
  // not merged with the new profile.
  device().setProfile(cellular);
  EXPECT_FALSE(device().currentNetworkInfo("en0"));
  EXPECT_EQ(device().systemVersion(), "9.0");
  EXPECT_EQ(device().profile().systemVersion, "9.0");
}

// The expected model depends on both the machine name and the idiom: simulator machine names give
// the idiom's name plus "Simulator", and a machine name the table does not know, as in the last
// case, falls back to the idiom's name.
TEST_F(DeviceTest, ModelFollowsTheHardwareUnlessTheProfileNamesIt) {
  struct Case {
    const char* machine;
    UserInterfaceIdiom idiom;
    const char* model;
  } cases[] = {
      {"iPhone7,2", UserInterfaceIdiom::Phone, "iPhone"},  {"iPod5,1", UserInterfaceIdiom::Phone, "iPod touch"},
      {"iPad3,4", UserInterfaceIdiom::Pad, "iPad"},        {"x86_64", UserInterfaceIdiom::Phone, "iPhone Simulator"},
      {"i386", UserInterfaceIdiom::Pad, "iPad Simulator"}, {"AppleTV2,1", UserInterfaceIdiom::Pad, "iPad"},
  };
  for (const auto& c : cases) {
    // Each case changes only machine and idiom; model stays unset, so the derived name is used
    // until the model is set at the end.
    device().updateProfile([&](DeviceProfile& p) {
      p.machine = c.machine;
      p.interfaceIdiom = c.idiom;
    });
    EXPECT_EQ(device().model(), c.model) << c.machine;
  }
  device().updateProfile([](DeviceProfile& p) { p.model = "iPhone"; });
  EXPECT_EQ(device().model(), "iPhone");
}

// No interface table is installed, so these values come from the machine's own interfaces.
TEST_F(DeviceTest, LoopbackAddressesComeFromTheSystem) {
  const auto addresses = device().ipv4Addresses("lo");
  ASSERT_TRUE(addresses);
  EXPECT_NE(std::find(addresses->begin(), addresses->end(), "127.0.0.1"), addresses->end());
  // An unknown interface gives an empty list, not an empty optional; the optional is empty only
  // when the list cannot be read.
  EXPECT_EQ(device().ipv4Addresses("velmo-none"), std::vector<std::string>{});

  const auto hardware = device().hardwareAddress("lo");
  EXPECT_FALSE(hardware.failure);
  EXPECT_EQ(hardware.address, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(device().hardwareAddress("velmo-none").failure, HardwareAddressFailure::NoSuchInterface);
  // The view holds four bytes with a NUL after "lo", so the name is compared whole and not cut at
  // the NUL.
  EXPECT_EQ(device().hardwareAddress(std::string_view("lo\0x", 4)).failure, HardwareAddressFailure::NoSuchInterface);
}

// Only entries whose name matches count: IPv4 entries give the addresses in listing order, and the
// Link entry gives the hardware bytes.
TEST_F(DeviceTest, AFixedInterfaceTableStandsInForTheSystem) {
  InterfaceListing listing;
  listing.entries = {
      {"en0", AddressFamily::Link, "", {0x00, 0x1e, 0x08, 0xa2, 0x03, 0x0f}},
      {"en0", AddressFamily::IPv4, "192.168.1.20", {}},
      {"en0", AddressFamily::IPv6, "fe80::1", {}},
      {"en0", AddressFamily::IPv4, "10.0.0.7", {}},
      {"pdp_ip0", AddressFamily::IPv4, "10.64.1.1", {}},
  };
  device().setInterfaceTable(std::make_shared<FixedInterfaceTable>(listing));
  EXPECT_EQ(device().ipv4Addresses("en0"), (std::vector<std::string>{"192.168.1.20", "10.0.0.7"}));
  EXPECT_EQ(device().hardwareAddress("en0").address, (std::vector<uint8_t>{0x00, 0x1e, 0x08, 0xa2, 0x03, 0x0f}));
  // pdp_ip0 is listed, but only with an IPv4 entry, so it exists without a link entry; lo is not
  // in the table at all.
  EXPECT_EQ(device().hardwareAddress("pdp_ip0").failure, HardwareAddressFailure::NoLinkEntry);
  EXPECT_EQ(device().hardwareAddress("lo").failure, HardwareAddressFailure::NoSuchInterface);

  // A null table puts back the machine's interfaces, so lo resolves again.
  device().setInterfaceTable(nullptr);
  EXPECT_TRUE(device().hardwareAddress("lo").address.size() > 0) << "back to the machine's own";
}

// Each listing failure maps to its own hardware-address failure, and ipv4Addresses returns an
// empty optional instead of a partial list.
TEST_F(DeviceTest, AnUnreadableInterfaceListIsReportedAsSuch) {
  struct Case {
    InterfaceListFailure failure;
    HardwareAddressFailure hardware;
  } cases[] = {
      {InterfaceListFailure::Unreadable, HardwareAddressFailure::ListUnreadable},
      {InterfaceListFailure::OutOfMemory, HardwareAddressFailure::OutOfMemory},
  };
  // An interface the table knows, whose addresses cannot be listed.
  class Failing final : public platform::InterfaceTable {
   public:
    explicit Failing(InterfaceListFailure failure) : failure_(failure) {}
    // Index 0 stands for an unknown name, so only en0 counts as an existing interface.
    unsigned index(std::string_view name) const override { return name == "en0" ? 1 : 0; }
    InterfaceListing list() const override { return {{}, failure_}; }

   private:
    InterfaceListFailure failure_;
  };
  for (const auto& c : cases) {
    device().setInterfaceTable(std::make_shared<Failing>(c.failure));
    EXPECT_FALSE(device().ipv4Addresses("en0"));
    EXPECT_EQ(device().hardwareAddress("en0").failure, c.hardware);
    // en1 fails on the index lookup before the list is read, so it reports NoSuchInterface and not
    // the listing failure.
    EXPECT_EQ(device().hardwareAddress("en1").failure, HardwareAddressFailure::NoSuchInterface)
        << "the interface is looked for before its addresses";
  }
}

}  // namespace

namespace {

// Creates its own TestProcess instead of using the fixture; the profile's ipv4 map is expected
// ahead of any address the machine reports for en0.
TEST(DeviceAddresses, ProfileAddressesComeBeforeTheMachines) {
  velmo_test::TestProcess app;
  const auto profile = platform::DeviceProfile::fromJson(R"({"ipv4": {"en0": ["192.168.10.23"]}})");
  ASSERT_TRUE(profile);
  platform::Device::current().setProfile(*profile);
  auto addresses = platform::Device::current().ipv4Addresses("en0");
  ASSERT_TRUE(addresses);
  ASSERT_FALSE(addresses->empty());
  EXPECT_EQ(addresses->front(), "192.168.10.23");
  // A bare string where the JSON needs an array of addresses makes fromJson refuse the whole
  // profile.
  EXPECT_FALSE(platform::DeviceProfile::fromJson(R"({"ipv4": {"en0": "192.168.10.23"}})"));
}

}  // namespace

namespace {

// What the app hears of the proximity sensor: a change notification whenever the state it reads would answer
// differently, and a state that stays "far" while nothing monitors it.
TEST(DeviceProximity, ChangesAreAnnouncedOnlyWhileMonitored) {
  velmo_test::TestProcess app;
  auto& device = platform::Device::current();
  std::vector<bool> heard;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      platform::Device::kProximityStateDidChange,
      [&](const platform::Notification&) { heard.push_back(device.proximityState()); });
  // Sets only proximityNear, so the other profile fields, including hasProximitySensor, keep their
  // values.
  auto near = [&](bool on) { device.updateProfile([on](platform::DeviceProfile& p) { p.proximityNear = on; }); };

  near(true);  // not monitored: nothing to hear, and the state reads far
  EXPECT_FALSE(device.proximityState());
  // Turning monitoring on while the profile already says near changes what proximityState answers,
  // so that counts as a change: the first true.
  device.setProximityMonitoringEnabled(true);  // something is already near
  near(false);
  near(false);  // no change
  near(true);
  // Ending monitoring makes the state read far again, which gives the last false even though the
  // profile still says near.
  device.setProximityMonitoringEnabled(false);  // monitoring ends with the ear still near
  app.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));

  heard.clear();
  // Without a sensor, setProximityMonitoringEnabled(true) does not take effect, so the near/far
  // changes after it cause no notifications.
  device.updateProfile([](platform::DeviceProfile& p) { p.hasProximitySensor = false; });
  device.setProximityMonitoringEnabled(true);
  EXPECT_FALSE(device.isProximityMonitoringEnabled());
  near(false);
  near(true);
  app.runUntilIdle();
  EXPECT_TRUE(heard.empty());

  // The sensor taken away while it monitors a near ear: the state goes back to far, and that is heard.
  device.updateProfile([](platform::DeviceProfile& p) { p.hasProximitySensor = true; });
  device.setProximityMonitoringEnabled(true);
  device.updateProfile([](platform::DeviceProfile& p) { p.hasProximitySensor = false; });
  app.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_FALSE(device.isProximityMonitoringEnabled());
}

// A change made on another thread reaches the observers on the main thread.
TEST(DeviceProximity, AChangeFromAnotherThreadIsHeardOnTheMainThread) {
  velmo_test::TestProcess app;
  auto& device = platform::Device::current();
  device.setProximityMonitoringEnabled(true);
  bool onMain = false;
  int heard = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(platform::Device::kProximityStateDidChange,
                                                                         [&](const platform::Notification&) {
                                                                           ++heard;
                                                                           onMain = platform::dispatch::isMainThread();
                                                                         });
  std::thread([&] {
    // The scope ties this thread to the test's process; updateProfile then posts the change, and
    // it is delivered only when the main loop runs.
    platform::Process::Scope scope(app.process());
    device.updateProfile([](platform::DeviceProfile& p) { p.proximityNear = true; });
  }).join();
  EXPECT_EQ(heard, 0);
  app.runUntilIdle();
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(onMain);
}

}  // namespace
