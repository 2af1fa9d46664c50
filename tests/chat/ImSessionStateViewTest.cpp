// The session banner on a chat screen: shown while the user's messaging client has lost its connection, gone
// once it has reconnected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Utils/NotificationNames.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "chat/ImSessionStateView.h"
#include "core/session/AppDataService.h"
#include "platform/im/InProcessImService.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"

namespace im = platform::im;

namespace {

// Counts what the banner says.
struct Listener : ImSessionStateViewDelegate {
  // Records each report in the order it arrived.
  std::vector<std::string> said;
  void sessionBrokenWithStateView(ImSessionStateView&) override { said.push_back("broken"); }
  void sessionFineWithStateView(ImSessionStateView&) override { said.push_back("fine"); }
};

// Logs in as "u-alice" through the manager before each test and sets up a navigation stack, so
// chat screens can be pushed onto it.
class ImSessionStateViewTest : public velmo_test::UiTest {
 protected:
  ImSessionStateViewTest() {
    im::ImService::setCurrent(service);
    AppDataService::instance().setIsLogin(true);
    ImSessionManager::instance().openWithClientId("u-alice");
    app.runUntilIdle();
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(navigation);
  }

  // Pushes without animation and drains the loop, so the screen's view is loaded and has already
  // checked the session state.
  std::shared_ptr<ChatRoomViewController> openChat() {
    auto screen = std::make_shared<ChatRoomViewController>();
    screen->name = "Bob";
    navigation->pushViewController(screen, false);
    app.runUntilIdle();
    return screen;
  }
  // Counts the banner as shown only while it is a direct subview of the screen's view; a banner
  // that exists but has been removed counts as hidden.
  static bool bannerShown(ChatRoomViewController& screen) {
    const auto& banner = screen.sessionStateView();
    return banner && banner->superview().get() == screen.view().get();
  }

  std::shared_ptr<im::InProcessImService> service = im::InProcessImService::create();
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(ImSessionStateViewTest, TheBannerShowsWhilePausedAndResumingAndGoesWhenResumed) {
  service->dropConnection("u-alice");
  app.runUntilIdle();
  auto screen = openChat();
  ASSERT_TRUE(bannerShown(*screen)) << "a chat opened while paused shows it at once";
  const auto& banner = *screen->sessionStateView();
  // Spans the full width of the screen's view at the top, 44 points high.
  EXPECT_EQ(banner.frame(), ui::Rect(0, 0, screen->view()->frame().width(), 44));
  EXPECT_TRUE(ui::findByText(ImSessionStateView::kBrokenText, screen->view().get()));
  // The last subview is drawn in front of the others.
  EXPECT_EQ(screen->view()->subviews().back().get(), &banner) << "in front of the screen's views";

  service->restoreConnection("u-alice");
  // The client reports resuming before it is open again: the banner stays until then.
  bool sawResumingWithBanner = false;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kImSessionStateChangedNotification, [&](const platform::Notification&) {
        // True only for a report that comes while the manager is not yet opened and the banner is
        // still up, which is the resuming state.
        if (!ImSessionManager::instance().isSessionOpened() && bannerShown(*screen)) sawResumingWithBanner = true;
      });
  app.runUntilIdle();
  EXPECT_TRUE(sawResumingWithBanner);
  EXPECT_FALSE(bannerShown(*screen));

  service->dropConnection("u-alice");
  app.runUntilIdle();
  // The same screen shows the banner again on the next loss of connection.
  EXPECT_TRUE(bannerShown(*screen)) << "and again on the next loss";
}

TEST_F(ImSessionStateViewTest, RepeatedReportsAddAndRemoveTheBannerOnce) {
  auto screen = openChat();
  EXPECT_FALSE(bannerShown(*screen));
  auto& center = platform::NotificationCenter::defaultCenter();
  service->dropConnection("u-alice");
  app.runUntilIdle();
  // An extra report of the same paused state must not add a second banner.
  center.post(kImSessionStateChangedNotification);
  size_t banners = 0;
  // Counts the subviews that are the banner object itself.
  for (const auto& view : screen->view()->subviews()) banners += view == screen->sessionStateView() ? 1 : 0;
  EXPECT_EQ(banners, 1u);

  service->restoreConnection("u-alice");
  app.runUntilIdle();
  // An extra report of the resumed state must not bring the banner back.
  center.post(kImSessionStateChangedNotification);
  EXPECT_FALSE(bannerShown(*screen));
}

TEST_F(ImSessionStateViewTest, TheBannerAsksTheManagerAndTellsOnlyADelegateThatIsThere) {
  auto shared = std::make_shared<ImSessionStateView>(ui::Rect(0, 0, 320, 44));
  ImSessionStateView& banner = *shared;
  auto imageViews = ui::findAll<ui::ImageView>(&banner, ui::Search::All);
  ASSERT_EQ(imageViews.size(), 1u);
  // A 20-point icon at x 10; the label starts at 35 and is 275 wide, so 35 + 275 = 310 leaves 10
  // points on the right of the 320-wide banner.
  EXPECT_EQ(imageViews.front()->frame(), ui::Rect(10, 12, 20, 20));
  auto labels = ui::findAll<ui::Label>(&banner, ui::Search::All);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels.front()->frame(), ui::Rect(35, 0, 275, 44));
  EXPECT_EQ(labels.front()->text(), "会话断开，请检查网络");

  banner.observeSessionState();  // no delegate: nothing to tell, nothing fails
  auto listener = std::make_shared<Listener>();
  banner.setDelegate(listener);
  // Asks the manager directly; logged in with the chat client open, so the delegate hears "fine".
  banner.imSessionUpdated();
  EXPECT_EQ(listener->said, (std::vector<std::string>{"fine"}));

  // A guest is judged by the guest client, which is not open here.
  AppDataService::instance().setIsLogin(false);
  // Posting the notification makes the observing banner check again; with the login flag cleared,
  // the guest client decides, and it is not open.
  platform::NotificationCenter::defaultCenter().post(kImSessionStateChangedNotification);
  EXPECT_EQ(listener->said, (std::vector<std::string>{"fine", "broken"}));

  // Drops the test's only reference to the listener; the next report must reach nobody and fail
  // nothing.
  listener.reset();
  platform::NotificationCenter::defaultCenter().post(kImSessionStateChangedNotification);
}

TEST_F(ImSessionStateViewTest, AGoneBannerNoLongerObserves) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // Counts relative to `before` because other observers of the same notification may already
  // exist.
  const size_t before = center.observerCount(kImSessionStateChangedNotification);
  {
    auto banner = std::make_shared<ImSessionStateView>(ui::Rect(0, 0, 320, 44));
    banner->observeSessionState();
    EXPECT_EQ(center.observerCount(kImSessionStateChangedNotification), before + 1);
  }
  // Destroying the banner removes its observer again.
  EXPECT_EQ(center.observerCount(kImSessionStateChangedNotification), before);
}

}  // namespace
