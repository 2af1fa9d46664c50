// What the tests of the merchant lists (the category list, the merchant search, the nearby stores) share: the
// screen made by its class name against a fake server (the merchant library set up with the app server, the
// merchant site and its store pages on `backend`, WiFi), the replies held and failed through `gate`, the
// configuration reply and the number of records served kept under the gate's lock, and the filter bar's steps as
// a person takes them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/network/NetworkStatus.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/MerchantSite.h"
#include "merchants/PagingGate.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/ScreenRegistry.h"

namespace velmo_test {

// The filter configuration the category list and the search are answered with: three distances, two sorts.
inline Reply nearbyFilterConfiguration() {
  return Reply::json(
      R"({"nears":[{"text":"500米","target":"500"},{"text":"1千米","target":"1000"},{"text":"3千米","target":"3000"}],)"
      R"("sorts":[{"text":"离我最近","target":"distance"},{"text":"人气最高","target":"popular"}]})");
}

template <class Screen>
class MerchantListTest : public UiTest {
 protected:
  explicit MerchantListTest(Reply config, long count = 0) : config_(std::move(config)), count_(count) {
    serveMerchantsFrom(backend);
    backend.onPrefix("GET", "/Store/", Reply::text("<html><title>店</title></html>"));
  }
  // The backend's threads may be waiting in the gate.
  ~MerchantListTest() override { release(); }

  // Answers the list's configuration request with what configure() set last; once `heldAs` is let through
  // when given, so a test can hold the configuration too.
  void serveConfiguration(const char* method, const char* path, std::optional<std::string> heldAs = std::nullopt) {
    backend.on(method, path, [this, heldAs](const RecordedRequest&) {
      auto lock = heldAs ? gate.enter(*heldAs) : gate.lock();
      return config_;
    });
  }
  void configure(Reply reply) {
    auto lock = gate.lock();
    config_ = std::move(reply);
  }
  // How many records the list's replies hold from now on.
  void serve(long count) {
    auto lock = gate.lock();
    count_ = count;
  }
  void hold(const std::string& key) { gate.hold(key); }
  void release() { gate.release(); }
  bool waitForHeld() { return gate.waitForHeld(); }
  void fail(bool failing) { gate.fail(failing); }

  // Pushes a new screen of the class on a new navigation and lays it out.
  void push(const char* className) {
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(navigation);
    screen = std::dynamic_pointer_cast<Screen>(ScreenRegistry::shared().make(className));
    ASSERT_TRUE(screen);
    navigation->pushViewController(screen, false);
    window->layoutIfNeeded();
  }

  void tapBar(long index) { tapFilterBar(app, *screen->customFilterBar(), index); }
  std::string barTitle(long index) const { return filterBarTitle(*screen->customFilterBar(), index); }

  // The steps of the lists whose first column is the area view and whose second is the sort table: an area of
  // the city (its row on the left, 1 and on), a distance ("附近" on the left, then its row on the right), a sort.
  void chooseArea(long row) {
    tapBar(0);
    ASSERT_TRUE(screen->customItemView());
    EXPECT_ACTS(ui::selectRow(*screen->customItemView()->leftTableView(), {0, row}));
  }
  void chooseDistance(long row) {
    tapBar(0);
    ASSERT_TRUE(screen->customItemView());
    EXPECT_ACTS(ui::selectRow(*screen->customItemView()->leftTableView(), {0, 0}));
    EXPECT_ACTS(ui::selectRow(*screen->customItemView()->rightTableView(), {0, row}));
  }

  ReplyGate gate;
  // Guarded by the gate's lock: the server's threads read them.
  Reply config_;
  long count_;
  FakeBackend backend;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<Screen> screen;
};

}  // namespace velmo_test
