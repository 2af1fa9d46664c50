// What the phone draws around the app, seen in `velmo`'s pictures (png) and taken by its taps: the keyboard under
// the chat kit's input bar, a bubble's edit menu, the photo library's grid and the camera with its shutter, and the
// birthday's date wheels.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "ProgramFixture.h"
#include "chatkit/XHMessageInputView.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/ui/EditMenuView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ViewQuery.h"

namespace {

using ui::Rect;

class ProgramPickersAndKeysTest : public velmo_test::ProgramFixture {
 protected:
  ProgramPickersAndKeysTest() { seenTheGuide(); }

  // The screen as `png` saves it, read back.
  ui::ImagePtr picture(const std::string& name) {
    const auto path = home / name;
    EXPECT_TRUE(shows(run("png " + path.string()), "saved")) << err.str();
    std::string bytes;
    EXPECT_EQ(platform::fs::readFileWithin(path, 64u << 20, bytes), platform::fs::BoundedReadError::None);
    auto image = ui::Image::withData(bytes, 2);
    EXPECT_TRUE(image) << path;
    return image;
  }

  // Where a view of the app's screen stands, in window points.
  Rect onScreen(const std::shared_ptr<ui::View>& view) {
    platform::Process::Scope in(program->process());
    return view ? view->convertRect(view->bounds(), nullptr) : Rect();
  }
};

bool pickerColourNear(const ui::Color& c, int red, int green, int blue, int tolerance = 8) {
  return std::abs(c.red * 255 - red) <= tolerance && std::abs(c.green * 255 - green) <= tolerance &&
         std::abs(c.blue * 255 - blue) <= tolerance;
}

// The colour most pixels of the rectangle have, to a sixteenth of each channel.
std::tuple<int, int, int> commonColour(const ui::Image& image, const Rect& r, double step) {
  std::map<std::tuple<int, int, int>, int> counts;
  for (double y = r.minY(); y < r.maxY(); y += step) {
    for (double x = r.minX(); x < r.maxX(); x += step) {
      const ui::Color c = image.colorAtPoint({x, y});
      ++counts[{static_cast<int>(c.red * 15.99), static_cast<int>(c.green * 15.99), static_cast<int>(c.blue * 15.99)}];
    }
  }
  std::tuple<int, int, int> best;
  int most = -1;
  for (const auto& [colour, count] : counts) {
    if (count > most) best = colour, most = count;
  }
  return best;
}

int darkIn(const ui::Image& image, const Rect& r) {
  int count = 0;
  for (double y = r.minY(); y < r.maxY(); y += 0.5) {
    for (double x = r.minX(); x < r.maxX(); x += 0.5) {
      const ui::Color c = image.colorAtPoint({x, y});
      if (c.red < 0.3 && c.green < 0.3 && c.blue < 0.3) ++count;
    }
  }
  return count;
}

// Typing in the chat kit: the keyboard's keys fill the screen under the input bar, which sits on them, and its
// send key sends. A long press on the sent bubble draws its menu over it, and a tap on 复制 copies the text.
TEST_F(ProgramPickersAndKeysTest, TheKeyboardStandsUnderTheInputBarAndTheBubbleMenuOverTheBubble) {
  start();
  run("chatkit");
  run("type #inputBar.text 你好");
  std::string printed = run("wait 1");
  printed = run("screen");
  for (const char* key : {"\"q\"", "\"m\"", "\"空格\"", "\"发送\"", "\"123\""}) {
    EXPECT_TRUE(shows(printed, std::string("KeyboardKey (")) && shows(printed, key)) << key << "\n" << printed;
  }
  Rect board, bar, q, send;
  {
    platform::Process::Scope in(program->process());
    board = ui::Keyboard::shared().frame();
    auto keys = ui::Keyboard::shared().keyboardView();
    ASSERT_TRUE(keys);
    q = keys->keyTitled("q")->convertRect(keys->keyTitled("q")->bounds(), nullptr);
    send = keys->keyTitled("发送")->convertRect(keys->keyTitled("发送")->bounds(), nullptr);
    bar = ui::findFirst<XHMessageInputView>()->convertRect(ui::findFirst<XHMessageInputView>()->bounds(), nullptr);
  }
  EXPECT_DOUBLE_EQ(bar.maxY(), board.minY()) << "the input bar sits on the keyboard";
  auto typing = picture("typing.png");
  ASSERT_TRUE(typing);
  EXPECT_TRUE(pickerColourNear(typing->colorAtPoint({board.x() + 1, board.y() + 1}), 209, 213, 219)) << "the board";
  EXPECT_TRUE(pickerColourNear(typing->colorAtPoint({q.x() + 3, q.y() + 6}), 255, 255, 255)) << "a key";
  EXPECT_GT(darkIn(*typing, q), 10) << "its letter";
  EXPECT_TRUE(pickerColourNear(typing->colorAtPoint({send.x() + 3, send.y() + 6}), 0, 122, 255)) << "the send key";
  EXPECT_FALSE(pickerColourNear(typing->colorAtPoint({160, bar.minY() - 2}), 209, 213, 219)) << "the chat above";

  // A tap at a key's point lands on the key, not on the chat under the keyboard.
  run("tap @" + std::to_string(static_cast<int>(q.midX())) + "," + std::to_string(static_cast<int>(q.midY())));
  printed = run("tap 发送");
  EXPECT_TRUE(shows(printed, "sent text: 你好q")) << printed;

  printed = run("longpress 你好q");
  EXPECT_TRUE(shows(printed, "menu: 删除 转发 复制")) << printed;
  Rect menu, text;
  {
    platform::Process::Scope in(program->process());
    auto drawn = ui::MenuController::shared().menuView();
    ASSERT_TRUE(drawn) << printed;
    menu = drawn->frame();
    EXPECT_TRUE(drawn->standsAbove());
    text = ui::findByText("你好q")->convertRect(ui::findByText("你好q")->bounds(), nullptr);
  }
  for (const char* item : {"\"删除\"", "\"转发\"", "\"复制\""}) EXPECT_TRUE(shows(printed, item)) << item;
  EXPECT_LT(menu.maxY(), text.minY()) << "over the bubble's text";
  auto pressed = picture("menu.png");
  ASSERT_TRUE(pressed);
  EXPECT_GT(darkIn(*pressed, {menu.x(), menu.y(), menu.width(), ui::EditMenuView::kBarHeight}),
            menu.width() * ui::EditMenuView::kBarHeight * 2)
      << "the dark bar";
  EXPECT_GT(darkIn(*pressed, text), 10) << "the bubble's text still shows under it";

  printed = run("tap 复制");
  EXPECT_FALSE(shows(printed, "EditMenuView")) << printed;
  {
    platform::Process::Scope in(program->process());
    EXPECT_EQ(ui::Pasteboard::general().string(), "你好q");
  }
  EXPECT_EQ(darkIn(*picture("after.png"), {menu.x(), menu.y(), menu.width(), ui::EditMenuView::kBarHeight}), 0);
}

// The chat kit's 相册 shows the device's photos in a grid, and a tap on one sends it; its 拍照 shows what the camera
// sees over the shutter, and the shutter sends that picture.
TEST_F(ProgramPickersAndKeysTest, ThePhotoLibraryAndTheCameraShowTheirPicturesAndTakeTaps) {
  start();
  run("chatkit");
  run("tap #inputBar.multiMedia");
  std::string printed = run("tap [icon_chatpanel_photo]");
  EXPECT_TRUE(shows(printed, "[portrait.png]") && shows(printed, "[street.png]")) << printed;
  EXPECT_TRUE(shows(printed, "\"取消\"")) << printed;
  auto library = picture("library.png");
  ASSERT_TRUE(library);
  const auto devices = std::filesystem::path(VELMO_SOURCE_DIR) / "devices" / "photos";
  for (const char* name : {"portrait.png", "street.png"}) {
    SCOPED_TRACE(name);
    Rect tile;
    {
      platform::Process::Scope in(program->process());
      ui::forEachView(nullptr, ui::Search::VisibleOnly, [&](ui::View& v) {
        if (v.visibleImageName() == name) tile = v.convertRect(v.bounds(), nullptr);
        return true;
      });
    }
    ASSERT_GT(tile.width(), 70);
    std::string bytes;
    ASSERT_EQ(platform::fs::readFileWithin(devices / name, 1u << 24, bytes), platform::fs::BoundedReadError::None);
    auto photo = ui::Image::withData(bytes);
    ASSERT_TRUE(photo);
    EXPECT_EQ(commonColour(*library, tile, 0.5), commonColour(*photo, {0, 0, 480, 480}, 2)) << "the photo's own";
  }
  printed = run("tap [street.png]");
  EXPECT_TRUE(shows(printed, "sent photo: 640 x 480 pixels")) << printed;

  // The camera sees the street held up to it.
  run("scan photos/street.png");
  run("tap #inputBar.multiMedia");
  printed = run("tap [icon_chatpanel_camere]");
  EXPECT_TRUE(shows(printed, "#imagePicker.shutter") && shows(printed, "\"取消\"")) << printed;
  auto camera = picture("camera.png");
  ASSERT_TRUE(camera);
  std::string bytes;
  ASSERT_EQ(platform::fs::readFileWithin(devices / "street.png", 1u << 24, bytes),
            platform::fs::BoundedReadError::None);
  EXPECT_EQ(commonColour(*camera, {0, 60, 320, 380}, 1), commonColour(*ui::Image::withData(bytes), {0, 0, 640, 480}, 2))
      << "the street fills the picture";
  EXPECT_TRUE(pickerColourNear(camera->colorAtPoint({160, 517.5}), 255, 255, 255)) << "the shutter";
  printed = run("tap #imagePicker.shutter");
  printed += run("wait 1");
  EXPECT_TRUE(shows(printed, "sent photo: 640 x 480 pixels")) << printed;
  EXPECT_FALSE(shows(printed, "#imagePicker.shutter")) << "the camera closed\n" << printed;
}

// 个人信息's birthday opens wheels of year, month and day under its row; turned to a day long past, the days on
// both sides of it can be chosen and are drawn in grey, where after today's they were paler.
TEST_F(ProgramPickersAndKeysTest, TheBirthdayOpensDateWheels) {
  start();
  logInAsDemo();
  run("tap 我的");
  run("tap #me.head");
  std::string printed = run("tap 生日");
  EXPECT_TRUE(shows(printed, "#profileEdit.birthday")) << printed;
  Rect wheels;
  {
    platform::Process::Scope in(program->process());
    auto picker = ui::findByAccessibilityId("profileEdit.birthday");
    ASSERT_TRUE(picker) << printed;
    wheels = picker->convertRect(picker->bounds(), nullptr);
  }
  // The year wheel's rows: the chosen one in black, the one above in grey, the one below paler.
  const auto greyRows = [&](const ui::Image& image) {
    int above = 0, below = 0, chosen = 0;
    const double middle = wheels.midY() - 16;
    for (double y = 2; y < 30; y += 0.5) {
      for (double x = wheels.x() + 8; x < wheels.x() + 120; x += 0.5) {
        const auto value = [&](double at) {
          const ui::Color c = image.colorAtPoint({x, at});
          return (c.red + c.green + c.blue) / 3;
        };
        above += value(middle - 32 + y) < 0.7;
        below += value(middle + 32 + y) < 0.7;
        chosen += value(middle + y) < 0.2;
      }
    }
    return std::tuple<int, int, int>{above, chosen, below};
  };
  auto today = picture("today.png");
  ASSERT_TRUE(today);
  const auto [aboveToday, chosenToday, belowToday] = greyRows(*today);
  EXPECT_GT(aboveToday, 20);
  EXPECT_GT(chosenToday, 20);
  EXPECT_EQ(belowToday, 0) << "next year lies past today";

  run("pick #profileEdit.birthday 1990-05-01");
  auto past = picture("past.png");
  ASSERT_TRUE(past);
  const auto [abovePast, chosenPast, belowPast] = greyRows(*past);
  EXPECT_GT(abovePast, 20);
  EXPECT_GT(chosenPast, 20);
  EXPECT_GT(belowPast, 20) << "1991 can be chosen";
}

}  // namespace
