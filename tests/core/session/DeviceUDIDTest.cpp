/*
 * Checks DeviceUDID's lower-level pieces against a scripted device, an in-memory keychain and
 * captured console output. The pieces are the Wi-Fi hardware address with its error texts, the
 * vendor identifier, and a legacy keychain item whose generic and description are UUID. That
 * item's data is added, read, updated and deleted. Log lines are compared exactly and in order, so
 * any extra or reordered line fails a test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/session/DYUDID.h"
#include "core/session/DeviceUDID.h"
#include "platform/device/Device.h"
#include "platform/keychain/Keychain.h"
#include "support/TestProcess.h"

using platform::AddressFamily;
using platform::Device;
using platform::DeviceProfile;
using platform::InterfaceListFailure;
using platform::InterfaceListing;
using platform::Keychain;
using platform::KeychainItem;
using platform::KeychainQuery;

namespace {

class DeviceUDIDTest : public velmo_test::ProcessTest {
 protected:
  // Capture starts before any test body runs, so logs() includes every line a test provokes; tests
  // that want one call's lines restart capture just before it.
  DeviceUDIDTest() { app.process().console().startCapture(); }
  std::vector<std::string> logs() { return app.process().console().captured(); }
  void useWifiInterface(const std::string& name) {
    Device::current().updateProfile([&](DeviceProfile& p) { p.wifiInterface = name; });
  }
  // Builds the legacy item the DeviceUDID keychain calls look for, in the app's group with the
  // given data.
  KeychainItem legacyItem(const std::string& data) {
    KeychainItem item;
    item.itemDescription = "UUID";
    item.generic = "UUID";
    item.accessGroup = std::string(DYUDID::kKeychainAccessGroup);
    item.data = data;
    return item;
  }
};

// getMacAddress formats the link-layer bytes of the profile's Wi-Fi interface as six upper-case
// hex pairs and logs the result on each call; lo has no hardware address, so zeros come back.
TEST_F(DeviceUDIDTest, HardwareAddressOfTheWifiInterface) {
  useWifiInterface("lo");
  EXPECT_EQ(DeviceUDID::getMacAddress(), "00:00:00:00:00:00");
  // _UDID_iOS6 answers through getMacAddress, which is why a second identical log line appears.
  EXPECT_EQ(DeviceUDID::_UDID_iOS6(), "00:00:00:00:00:00");
  EXPECT_EQ(logs(), (std::vector<std::string>{"Mac Address: 00:00:00:00:00:00", "Mac Address: 00:00:00:00:00:00"}));

  InterfaceListing listing;
  listing.entries = {{"en0", AddressFamily::Link, "", {0x00, 0x1e, 0x08, 0xa2, 0x03, 0x0f}},
                     {"tun0", AddressFamily::Link, "", {0xab}}};
  Device::current().setInterfaceTable(std::make_shared<platform::FixedInterfaceTable>(listing));
  useWifiInterface("en0");
  EXPECT_EQ(DeviceUDID::getMacAddress(), "00:1E:08:A2:03:0F");
  useWifiInterface("tun0");
  // A one-byte address fills the remaining five groups with 00.
  EXPECT_EQ(DeviceUDID::getMacAddress(), "AB:00:00:00:00:00");
}

TEST_F(DeviceUDIDTest, EachFailingStepHasItsText) {
  // An interface named "en0" that the table knows, and what listing it gives.
  class Table final : public platform::InterfaceTable {
   public:
    explicit Table(InterfaceListing listing) : listing_(std::move(listing)) {}
    // Only en0 resolves to a non-zero index; every other name behaves as an unknown interface.
    unsigned index(std::string_view name) const override { return name == "en0" ? 1 : 0; }
    InterfaceListing list() const override { return listing_; }

   private:
    InterfaceListing listing_;
  };
  // Each case fails at a different step: an unknown name, an unreadable listing, no memory for the
  // buffer, and a listing with no link-layer entry. The error text is returned in place of an
  // address and logged with an Error: prefix.
  struct Case {
    const char* interface;
    InterfaceListing listing;
    const char* text;
  } cases[] = {
      {"en9", {}, "if_nametoindex failure"},
      {"en0", {{}, InterfaceListFailure::Unreadable}, "sysctl mgmtInfoBase failure"},
      {"en0", {{}, InterfaceListFailure::OutOfMemory}, "buffer allocation failure"},
      {"en0", {{{"en0", AddressFamily::IPv4, "10.0.0.2", {}}}, std::nullopt}, "sysctl msgBuffer failure"},
  };
  for (const auto& c : cases) {
    Device::current().setInterfaceTable(std::make_shared<Table>(c.listing));
    useWifiInterface(c.interface);
    // Capture restarts each round so logs() holds only this call's line.
    app.process().console().startCapture();
    EXPECT_EQ(DeviceUDID::getMacAddress(), c.text);
    EXPECT_EQ(logs(), std::vector<std::string>{std::string("Error: ") + c.text});
  }
}

TEST_F(DeviceUDIDTest, VendorIdentifierIsTheDevicesOwn) {
  Device::current().updateProfile(
      [](DeviceProfile& p) { p.identifierForVendor = "0F8FAD5B-D9CB-469F-A165-70867728950E"; });
  EXPECT_EQ(DeviceUDID::_UDID_iOS7(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

// settUDIDToKeyChain looks the item up first, then adds it when absent and updates it otherwise;
// the item it adds has an empty account.
TEST_F(DeviceUDIDTest, SetAddsTheItemThenUpdatesIt) {
  EXPECT_FALSE(DeviceUDID::getUDIDFromKeyChain());
  EXPECT_TRUE(DeviceUDID::settUDIDToKeyChain("first-secret"));
  const auto item = DeviceUDID::getUDIDFromKeyChain();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->data, "first-secret");
  EXPECT_EQ(item->itemDescription, "UUID");
  EXPECT_EQ(item->generic, "UUID");
  EXPECT_EQ(item->accessGroup, DYUDID::kKeychainAccessGroup);
  EXPECT_EQ(item->account, "");

  EXPECT_TRUE(DeviceUDID::settUDIDToKeyChain("second-secret"));
  EXPECT_EQ(DeviceUDID::getUDIDFromKeyChain()->data, "second-secret");

  EXPECT_EQ(logs(), (std::vector<std::string>{
                        "KeyChain Item: UUID not found!!!",  // the first look-up
                        "KeyChain Item: UUID not found!!!",  // the first set, before adding
                        "Add KeyChain Item Success!!!",
                        "KeyChain Item: UUID",  // reading it back
                        "KeyChain Item: UUID",  // the second set, before updating
                        "Update KeyChain Item Success!!!",
                        "KeyChain Item: UUID",
                    }));
  // Only status texts are logged, never the item data passed in.
  for (const auto& line : logs()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << "item data never reaches the log: " << line;
  }
}

// The description is matched without regard to case, but the access group must be the app's.
TEST_F(DeviceUDIDTest, LookupMatchesTheDescriptionInAnyCaseButOnlyInTheAppsGroup) {
  KeychainItem lower = legacyItem("lower");
  lower.itemDescription = "uuid";
  ASSERT_EQ(Keychain::standard().add(lower), platform::KeychainStatus::Success);
  ASSERT_TRUE(DeviceUDID::getUDIDFromKeyChain());
  EXPECT_EQ(DeviceUDID::getUDIDFromKeyChain()->data, "lower");

  // An empty query removes every item before the next case.
  Keychain::standard().remove(KeychainQuery{});
  KeychainItem elsewhere = legacyItem("elsewhere");
  elsewhere.accessGroup = "com.example.other";
  ASSERT_EQ(Keychain::standard().add(elsewhere), platform::KeychainStatus::Success);
  EXPECT_FALSE(DeviceUDID::getUDIDFromKeyChain());
  EXPECT_FALSE(DeviceUDID::updateUDIDInKeyChain("new")) << "no item of the app's group to update";
}

// Update only changes an existing item and returns false when there is none.
TEST_F(DeviceUDIDTest, UpdateNeedsAnItem) {
  EXPECT_FALSE(DeviceUDID::updateUDIDInKeyChain("nothing-there"));
  ASSERT_EQ(Keychain::standard().add(legacyItem("old")), platform::KeychainStatus::Success);
  // Capture restarts after the add so the expected log holds only update's line.
  app.process().console().startCapture();
  EXPECT_TRUE(DeviceUDID::updateUDIDInKeyChain("new"));
  EXPECT_EQ(logs(), std::vector<std::string>{"Update KeyChain Item Success!!!"});
  EXPECT_EQ(DeviceUDID::getUDIDFromKeyChain()->data, "new");
}

// Remove returns false when no generic UUID item exists and otherwise deletes those items in every
// group. The UDID identifier item made by UDID() stays untouched.
TEST_F(DeviceUDIDTest, RemoveDeletesEveryUUIDItemWhateverItsGroupAndNothingElse) {
  EXPECT_FALSE(DeviceUDID::removeUDIDFromKeyChain()) << "nothing to delete";
  KeychainItem elsewhere = legacyItem("elsewhere");
  elsewhere.accessGroup = "com.example.other";
  ASSERT_EQ(Keychain::standard().add(legacyItem("ours")), platform::KeychainStatus::Success);
  ASSERT_EQ(Keychain::standard().add(elsewhere), platform::KeychainStatus::Success);
  // Creates the separate identifier item so the test can show that remove leaves it.
  const std::string udid = DeviceUDID::UDID();

  app.process().console().startCapture();
  EXPECT_TRUE(DeviceUDID::removeUDIDFromKeyChain());
  EXPECT_EQ(logs(), std::vector<std::string>{"delete success!!!"});
  KeychainQuery anyUUIDItem;
  anyUUIDItem.generic = "UUID";
  EXPECT_FALSE(Keychain::standard().find(anyUUIDItem));
  KeychainQuery identifierItem;
  identifierItem.generic = "UDID";
  ASSERT_TRUE(Keychain::standard().find(identifierItem)) << "the device identifier is a different item";
  EXPECT_EQ(Keychain::standard().find(identifierItem)->account, udid);
}

}  // namespace
