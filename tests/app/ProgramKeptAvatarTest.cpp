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
#include "chatkit/XHMessageTableViewCell.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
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

// The avatar beside the person's own words in a room is the uploaded picture scaled into its 50-point circle, as the
// profile draws it: each part of the circle has the colour of the same part of the picture, not the picture's
// middle drawn at full size.
TEST_F(ProgramKeptAvatarTest, TheOwnAvatarInARoomIsTheWholePictureScaledIntoItsCircle) {
  start();
  logInAsDemo();
  run("tap 我的");
  changeAvatar("portrait.png");
  run("tap 商家");
  run("tap #business.chat");
  run("wait 2");
  run("type #inputBar.text 看看我的头像");
  run("return #inputBar.text");
  run("wait 3");
  std::shared_ptr<ui::Button> avatar;
  for (const auto& cell : ui::findAll<XHMessageTableViewCell>()) {
    auto button = cell->avatarButton();
    if (cell->bubbleMessageType() == XHBubbleSide::Sending && button && ui::isShown(*button)) avatar = button;
  }
  ASSERT_TRUE(avatar) << program->screen();
  const ui::ImagePtr uploaded = avatar->currentImage();
  ASSERT_TRUE(uploaded);
  ASSERT_GT(uploaded->size().width, 100) << "the uploaded picture, not the placeholder";
  const ui::Rect circle = avatar->convertRect(avatar->bounds(), nullptr);
  const auto path = home / "room@2x.png";
  ASSERT_TRUE(shows(run("png " + path.string()), "saved "));
  const auto picture = ui::Image::withContentsOfFile(path.string());
  ASSERT_TRUE(picture);

  // A grid of cells inside the circle, each the mean of the drawn pixels against the mean of the same part of the
  // picture.
  const auto mean = [](const ui::Image& image, ui::Rect part) {
    Shade sum;
    int count = 0;
    for (double y = part.minY() + part.height() / 16; y < part.maxY(); y += part.height() / 8) {
      for (double x = part.minX() + part.width() / 16; x < part.maxX(); x += part.width() / 8) {
        const ui::Color c = image.colorAtPoint({x, y});
        sum.red += c.red255();
        sum.green += c.green255();
        sum.blue += c.blue255();
        ++count;
      }
    }
    return Shade{sum.red / count, sum.green / count, sum.blue / count};
  };
  const ui::Size whole = uploaded->size();
  for (int row = 1; row <= 3; ++row) {
    for (int column = 1; column <= 3; ++column) {
      const double fx = 0.15 + 0.7 * (column - 1) / 3;
      const double fy = 0.15 + 0.7 * (row - 1) / 3;
      const double side = 0.7 / 3;
      const Shade drawn = mean(*picture, {circle.x() + fx * circle.width(), circle.y() + fy * circle.height(),
                                          side * circle.width(), side * circle.height()});
      const Shade meant =
          mean(*uploaded, {fx * whole.width, fy * whole.height, side * whole.width, side * whole.height});
      EXPECT_LT(drawn.from(meant), 10) << "row " << row << " column " << column << ": drawn " << drawn
                                       << " against the picture's " << meant;
    }
  }
}

}  // namespace
