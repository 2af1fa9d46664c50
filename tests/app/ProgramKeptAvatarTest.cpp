// An avatar changed twice through `velmo` is the one the own page draws in the next run on the same home: the
// development server's address for the kept avatar names that picture alone, never one the phone's picture cache
// holds with the picture it replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "ProgramFixture.h"
#include "accounts/UserHomePageViewController.h"
#include "accounts/UserInfoCell.h"
#include "app/ProgramParts.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "views/RefreshTableView.h"

namespace {

struct Shade {
  double red = 0;
  double green = 0;
  double blue = 0;

  double from(const Shade& other) const {
    return std::max({std::abs(red - other.red), std::abs(green - other.green), std::abs(blue - other.blue)});
  }
};

std::ostream& operator<<(std::ostream& out, const Shade& shade) {
  return out << "(" << shade.red << ", " << shade.green << ", " << shade.blue << ")";
}

class ProgramKeptAvatarTest : public velmo_test::ProgramFixture {
 protected:
  ProgramKeptAvatarTest() { seenTheGuide(); }

  // The own page's header avatar as `png` draws it: the mean of the pixels inside its circle.
  Shade headerAvatar(const std::string& name) {
    auto stack = velmo_app::currentStack();
    auto page = stack ? std::dynamic_pointer_cast<UserHomePageViewController>(stack->topViewController()) : nullptr;
    EXPECT_TRUE(page) << program->screen();
    if (!page) return {};
    auto header = std::dynamic_pointer_cast<UserInfoCell>(page->menuTableView()->cellForRowAtIndexPath({0, 0}));
    EXPECT_TRUE(header);
    if (!header) return {};
    ui::View& head = *header->headBtn();
    const ui::Rect circle = head.convertRect(head.bounds(), nullptr).insetBy(15, 15);
    const auto path = home / (name + "@2x.png");
    EXPECT_TRUE(shows(run("png " + path.string()), "saved "));
    const auto picture = ui::Image::withContentsOfFile(path.string());
    EXPECT_TRUE(picture);
    if (!picture) return {};
    Shade mean;
    int count = 0;
    for (double y = circle.minY() + 0.25; y < circle.maxY(); y += 0.5) {
      for (double x = circle.minX() + 0.25; x < circle.maxX(); x += 0.5) {
        const ui::Color c = picture->colorAtPoint({x, y});
        mean.red += c.red255();
        mean.green += c.green255();
        mean.blue += c.blue255();
        ++count;
      }
    }
    if (count > 0) mean = {mean.red / count, mean.green / count, mean.blue / count};
    return mean;
  }

  // A new avatar from the photo library, through 个人信息, and back on the own page once it is drawn.
  void changeAvatar(const std::string& photo) {
    run("tap #me.head");
    run("tap 头像");
    run("tap 从相册中选择");
    run("pick photo " + photo);
    run("wait 3");
    run("back");
    run("wait 3");
  }
};

TEST_F(ProgramKeptAvatarTest, TheOwnPageDrawsTheNewestAvatarAfterARestartThatFollowsASecondChange) {
  start();
  logInAsDemo();
  run("tap 我的");
  changeAvatar("portrait.png");
  const Shade first = headerAvatar("first");
  changeAvatar("street.png");
  const Shade second = headerAvatar("second");
  ASSERT_GT(first.from(second), 20) << "the two pictures look alike: " << first << " " << second;

  // The next run on the same port, as `velmo` runs on its setting's port day after day: the avatar's address is
  // then the very one the phone's picture cache keeps a picture under.
  int port = 0;
  {
    platform::Process::Scope in(program->process());
    const std::string base = platform::Settings::shared().value("ROUTER_BASE_URL");
    port = std::atoi(base.substr(base.rfind(':') + 1).c_str());
  }
  ASSERT_GT(port, 0);
  program.reset();
  velmo_app::ProgramOptions sameHome = options();
  sameHome.port = port;
  start(sameHome);
  run("wait 5");
  run("tap 我的");
  run("wait 3");
  const Shade again = headerAvatar("again");
  EXPECT_LT(again.from(second), 6) << "the newest avatar: " << again << " against " << second;
  EXPECT_GT(again.from(first), 20) << "not the one it replaced: " << again << " against " << first;
}

}  // namespace
