/*
 * Checks the process-wide business manager: it starts with no records, flags or chat list, and
 * `shareInstance` keeps handing back one object. The six shown fields are read from the
 * connected-router record or from the selected store, depending on the show-connected flag. The
 * count setters write only into the selected record. Whether the current WiFi belongs to the
 * service is decided by a case-sensitive match on the network name. The two fixture records differ
 * in every field, so a wrong source shows up at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "merchants/WiFiBusinessManager.h"
#include "platform/device/Device.h"
#include "support/TestProcess.h"

namespace {

class WiFiBusinessManagerTest : public velmo_test::ProcessTest {
 protected:
  // Bound to the singleton, so every test here reads and writes the same state and must set the
  // records it then reads.
  WiFiBusinessManager& manager = WiFiBusinessManager::shareInstance();

  // Every value differs from the one in `store()`, so each field of `Shown` shows which record
  // answered.
  static std::shared_ptr<DoNetBusinessModel> routerMerchant() {
    auto merchant = std::make_shared<DoNetBusinessModel>();
    merchant->BusinessID = "1001";
    merchant->BusinessName = "Velmo咖啡";
    merchant->LogoUrl = "http://img/1001.png";
    merchant->GroupID = "g-1001";
    merchant->Praise = "12";
    merchant->Attention = "5";
    return merchant;
  }
  // Only the name and room sit on the store itself; the id, logo and counts live in the optional
  // `businessModel`, which the bare store later leaves unset.
  static std::shared_ptr<ChatGroupSayData> store() {
    auto store = std::make_shared<ChatGroupSayData>();
    store->groupName = "湘味小馆";
    store->groupId = "g-2002";
    store->businessModel = BusinessModel{};
    store->businessModel->businessID = "2002";
    store->businessModel->logoUrl = "http://img/2002.png";
    store->businessModel->praise = "3";
    store->businessModel->attention = "1";
    return store;
  }
  struct Shown {
    // Optional fields tell a field the manager has no answer for (nullopt) apart from an empty
    // string; the defaulted `==` compares all six.
    std::optional<std::string> name, logo, id, room, praise, attention;
    bool operator==(const Shown&) const = default;
  };
  // Reads in the same order as the members of `Shown`, so brace lists in the tests line up field
  // by field.
  Shown shown() const {
    return {manager.businessName(), manager.businessLogoUrl(), manager.businessID(),
            manager.grouopID(),     manager.praise(),          manager.attention()};
  }
};

TEST_F(WiFiBusinessManagerTest, StartsKnowingNothingAndKeepsOnePerProcess) {
  EXPECT_EQ(&WiFiBusinessManager::shareInstance(), &manager);
  EXPECT_FALSE(manager.showConnectedBusiness());
  EXPECT_FALSE(manager.didChangeBusiness());
  EXPECT_TRUE(manager.chatList().empty());
  EXPECT_EQ(shown(), Shown{});
}

TEST_F(WiFiBusinessManagerTest, TheShownMerchantComesFromTheSelectedRecord) {
  manager.setConnectBusiness(routerMerchant());
  manager.setCurrentStore(store());
  const Shown router{"Velmo咖啡", "http://img/1001.png", "1001", "g-1001", "12", "5"};
  const Shown fromStore{"湘味小馆", "http://img/2002.png", "2002", "g-2002", "3", "1"};
  manager.setShowConnectedBusiness(true);
  EXPECT_EQ(shown(), router);
  manager.setShowConnectedBusiness(false);
  EXPECT_EQ(shown(), fromStore);

  // The counts change in the selected record only; an unset recommendation count changes nothing, an unset
  // follower count is kept as unset.
  manager.setPraise("4");
  // An unset follower count is stored as unset, while the unset recommendation count on the next
  // line leaves "4" in place.
  manager.setAttention(std::nullopt);
  manager.setPraise(std::nullopt);
  EXPECT_EQ(manager.praise(), "4");
  EXPECT_EQ(manager.attention(), std::nullopt);
  manager.setShowConnectedBusiness(true);
  // The router record still shows 12 and 5, so the count edits went to the store only.
  EXPECT_EQ(shown(), router);

  // A missing record answers nothing and takes nothing.
  manager.setConnectBusiness(nullptr);
  // With no connected record, these writes have nowhere to go and the six reads all come back
  // nullopt.
  manager.setPraise("9");
  manager.setAttention("9");
  EXPECT_EQ(shown(), Shown{});
  manager.setShowConnectedBusiness(false);
  auto bare = std::make_shared<ChatGroupSayData>();
  bare->groupName = "无商户";
  manager.setCurrentStore(bare);
  manager.setPraise("9");
  // Only the group name is answered, since the bare store has no `businessModel`, and the "9"
  // written above is dropped.
  EXPECT_EQ(shown(), (Shown{"无商户", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(WiFiBusinessManagerTest, OnlyVelmoSpeltSoIsTheServicesWifi) {
  struct Case {
    std::optional<std::string> ssid;  // none: not on WiFi
    bool service;
  };
  const Case cases[] = {
      {"Velmo-Cafe", true}, {"Cafe_Velmo_5G", true}, {"VELMO-Cafe", false},
      {"velmo", false},     {"VelMo", false},        {std::nullopt, false},
  };
  // Every case clears the network list first, so an earlier case's SSID can't carry over; a
  // nullopt case leaves no network at all.
  for (const Case& c : cases) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.currentNetworks.clear();
      if (c.ssid) p.currentNetworks["en0"] = {*c.ssid, "d4:ee:07:5a:10:01"};
    });
    // Both queries must agree for every case; the printed SSID, or "(none)", names the failing
    // case.
    EXPECT_EQ(manager.isConnectedVelMoWifi(), c.service) << c.ssid.value_or("(none)");
    EXPECT_EQ(manager.isConnectedVelMoWifiFlag(), c.service);
  }
}

}  // namespace
