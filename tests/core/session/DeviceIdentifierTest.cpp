/*
 * Checks how the device identifier is made and kept. The first request creates a canonical UUID,
 * stores it as the account of a keychain item with generic UDID in the app's access group, and
 * caches it for the process. DeviceUDID, the DYUDID wrapper and DeviceHelper::getMacAddress all
 * answer with that value. The tests then vary the launch, the threads, and what the keychain
 * already holds.
 */
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>

#include "core/session/DYUDID.h"
#include "core/session/DeviceHelper.h"
#include "core/session/DeviceUDID.h"
#include "platform/device/UUID.h"
#include "platform/keychain/Keychain.h"
#include "support/TestProcess.h"

using platform::Keychain;
using platform::KeychainItem;
using platform::KeychainQuery;

namespace {

// Matches the identifier item whatever its account, so it finds whichever identifier was stored.
KeychainQuery udidItemQuery() {
  KeychainQuery query;
  query.generic = "UDID";
  query.accessGroup = std::string(DYUDID::kKeychainAccessGroup);
  return query;
}

// True only for text already in canonical UUID form.
bool isCanonical(const std::string& text) { return platform::canonicalUUIDString(text) == text; }

class DeviceIdentifierTest : public velmo_test::ProcessTest {};

TEST_F(DeviceIdentifierTest, MadeOnceKeptInTheKeychainAndServedFromTheCache) {
  const std::string udid = DeviceUDID::UDID();
  EXPECT_TRUE(isCanonical(udid)) << udid;
  EXPECT_EQ(DeviceUDID::UDID(), udid);
  EXPECT_EQ(DYUDID::UDID(), udid);
  EXPECT_EQ(DeviceHelper::getMacAddress(), udid) << "the helper's \"MAC address\" is the identifier";

  const auto item = Keychain::standard().find(udidItemQuery());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->account, udid);

  // Within the Process the keychain is read at most once: later changes there do not reach the app.
  Keychain::standard().remove(udidItemQuery());
  EXPECT_EQ(DeviceUDID::UDID(), udid);
}

TEST_F(DeviceIdentifierTest, ANewLaunchReadsTheSameIdentifierBack) {
  const std::string udid = DeviceUDID::UDID();
  // relaunch starts a fresh process with an empty cache, so the value can only come back from the
  // keychain.
  app.relaunch();
  EXPECT_EQ(DeviceUDID::UDID(), udid);
  EXPECT_EQ(DYUDID().instanceUDID(), udid);
}

TEST_F(DeviceIdentifierTest, TwoThreadsAskingFirstTogetherGetOneIdentifier) {
  // Both threads wait at the latch so their first calls overlap; both must see the value that
  // ended up in the keychain.
  std::latch start(2);
  std::string seen[2];
  std::thread first([&] {
    start.arrive_and_wait();
    seen[0] = DeviceUDID::UDID();
  });
  std::thread second([&] {
    start.arrive_and_wait();
    seen[1] = DeviceUDID::UDID();
  });
  first.join();
  second.join();
  EXPECT_TRUE(isCanonical(seen[0])) << seen[0];
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(DeviceUDID::UDID(), seen[0]);
  EXPECT_EQ(Keychain::standard().find(udidItemQuery())->account, seen[0]) << "and the keychain holds that one";
}

TEST_F(DeviceIdentifierTest, AnItemWithAnEmptyAccountGetsANewIdentifierWrittenIntoIt) {
  KeychainItem empty;
  empty.generic = "UDID";
  empty.accessGroup = std::string(DYUDID::kKeychainAccessGroup);
  empty.label = "device";
  // An item that exists with no account, carrying a label the test later checks survives.
  ASSERT_EQ(Keychain::standard().add(empty), platform::KeychainStatus::Success);

  const std::string udid = DeviceUDID::UDID();
  EXPECT_TRUE(isCanonical(udid)) << udid;
  const auto item = Keychain::standard().find(udidItemQuery());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->account, udid);
  EXPECT_EQ(item->label, "device");
  KeychainQuery withIdentifier = udidItemQuery();
  withIdentifier.account = udid;
  Keychain::standard().remove(withIdentifier);
  EXPECT_FALSE(Keychain::standard().find(udidItemQuery())) << "the item was filled in, not joined by a second one";
}

// Items in another access group are ignored, and a stored account is returned even when it is not
// in UUID form.
TEST_F(DeviceIdentifierTest, AStoredIdentifierIsUsedAsItIsAndOnlyTheAppsGroupCounts) {
  KeychainItem otherGroup;
  otherGroup.generic = "UDID";
  otherGroup.accessGroup = "com.example.other";
  otherGroup.account = "OTHER-APP";
  KeychainItem ours = otherGroup;
  ours.accessGroup = std::string(DYUDID::kKeychainAccessGroup);
  ours.account = "stored-by-an-earlier-version";
  ASSERT_EQ(Keychain::standard().add(otherGroup), platform::KeychainStatus::Success);
  ASSERT_EQ(Keychain::standard().add(ours), platform::KeychainStatus::Success);

  EXPECT_EQ(DeviceUDID::UDID(), "stored-by-an-earlier-version");
}

TEST_F(DeviceIdentifierTest, AnInstanceKeepsWhatItReadOrMade) {
  // The wrapper keeps what instanceUDID read or made in its own field.
  DYUDID wrapper;
  const std::string made = wrapper.instanceUDID();
  Keychain::standard().remove(udidItemQuery());
  EXPECT_EQ(wrapper.instanceUDID(), made) << "the field answers without the keychain";
  EXPECT_NE(DYUDID().instanceUDID(), made) << "a new wrapper over an empty keychain makes a new one";
  // uuid() makes a fresh canonical UUID on each call, so two calls differ.
  EXPECT_NE(wrapper.uuid(), wrapper.uuid());
  EXPECT_TRUE(isCanonical(wrapper.uuid()));
}

}  // namespace
