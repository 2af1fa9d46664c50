// The chat kit's chat screen reached in the `velmo` program: typing and the Send key, the multimedia menu's place,
// a movie filmed with the camera and played on its own screen, and hold-to-talk, each printing what the chat screen
// would be handed; without a login the login screen comes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ProgramFixture.h"
#include "app/ProgramParts.h"
#include "chatkit/XHDisplayMediaViewController.h"
#include "chatkit/XHMessageInputView.h"
#include "platform/media/MoviePlayer.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/DrawnInk.h"

namespace {

class ProgramChatKitTest : public velmo_test::ProgramFixture {
 protected:
  ProgramChatKitTest() { seenTheGuide(); }

  void chatKitLogIn() {
    run("open LoginViewController");
    run("type #login.phone 13800000000");
    run("type #login.password velmo2026");
    run("tap #login.submit");
    run("wait 5");
  }
};

TEST_F(ProgramChatKitTest, WhatTheUserSendsIsPrintedAndListed) {
  start();
  chatKitLogIn();
  std::string printed = run("chatkit");
  EXPECT_TRUE(shows(printed, "\"聊天\"")) << printed;
  EXPECT_TRUE(shows(printed, "#inputBar.holdToTalk") || shows(printed, "#inputBar.text")) << printed;
  // The time over the first message reads as on the device's Chinese locale: "今天 21:34", never "今天 9:34 PM".
  EXPECT_TRUE(shows(printed, "\"今天 ")) << printed;
  EXPECT_FALSE(shows(printed, " AM\"") || shows(printed, " PM\"")) << printed;

  run("type #inputBar.text 周末一起喝咖啡");
  printed = run("return #inputBar.text");
  EXPECT_TRUE(shows(printed, "sent text: 周末一起喝咖啡")) << printed;
  printed = run("screen");
  EXPECT_TRUE(shows(printed, "周末一起喝咖啡")) << "the sent text is listed: " << printed;

  run("tap #inputBar.multiMedia");
  printed = run("tap [icon_chatpanel_location]");
  printed += run("wait 2");
  EXPECT_TRUE(shows(printed, "sent place: 深圳市南山区科技园科苑路15号")) << printed;

  run("tap #inputBar.voice");
  run("mic tone");
  printed = run("hold #inputBar.holdToTalk 3");
  EXPECT_TRUE(shows(printed, "sent voice: ")) << printed;
  EXPECT_TRUE(shows(printed, "-MySound.amr")) << printed;
  printed = run("hold #inputBar.holdToTalk 2 out");
  EXPECT_FALSE(shows(printed, "sent voice: ")) << "slid off: thrown away: " << printed;

  run("return #nothing.here", velmo_app::Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "cannot: no field #nothing.here")) << err.str();
  run("chatkit now", velmo_app::Outcome::Failed);
}

// A recording stops by itself at 60 s, on the manual clock as in real time: the meter's tick past the limit
// stops it then, not at the end of the second the program's clock was moved on by.
TEST_F(ProgramChatKitTest, ARecordingHeldPastTheLimitIsSentAtSixtySeconds) {
  start();
  chatKitLogIn();
  run("chatkit");
  run("tap #inputBar.voice");
  run("mic tone");
  const struct {
    const char* hold;
    const char* sent;
  } cases[] = {
      {"hold #inputBar.holdToTalk 59", "sent voice: 59 s in Caches/"},
      {"hold #inputBar.holdToTalk 61", "sent voice: 60 s in Caches/"},
      {"hold #inputBar.holdToTalk 90", "sent voice: 60 s in Caches/"},
  };
  for (const auto& c : cases) {
    const std::string printed = run(c.hold);
    EXPECT_TRUE(shows(printed, c.sent)) << c.hold << "\n" << printed;
  }
}

// However a recording ends, the sound is back on the loudspeaker, on the screen and after it; Caches keeps only
// the sent voice's AMR file, which its bubble plays.
TEST_F(ProgramChatKitTest, ARecordingGivesTheSoundBackAndLeavesOnlyTheSentVoice) {
  start();
  chatKitLogIn();
  run("chatkit");
  run("tap #inputBar.voice");
  run("mic tone");
  const std::string loudspeaker = "proximity far: sound from the loudspeaker\n";
  EXPECT_EQ(run("proximity far"), loudspeaker);
  std::string printed = run("hold #inputBar.holdToTalk 2 out");
  EXPECT_FALSE(shows(printed, "sent voice: ")) << printed;
  EXPECT_EQ(run("proximity far"), loudspeaker) << "slid off";
  printed = run("hold #inputBar.holdToTalk 3");
  const std::string sentAt = "sent voice: 3 s in Caches/";
  const size_t at = printed.find(sentAt);
  ASSERT_NE(at, std::string::npos) << printed;
  const std::string sentFile = printed.substr(at + sentAt.size(), printed.find('\n', at) - at - sentAt.size());
  EXPECT_EQ(run("proximity far"), loudspeaker) << "sent";
  run("back");
  EXPECT_EQ(run("proximity far"), loudspeaker) << "the screen left";

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(home / "Library" / "Caches")) {
    if (!entry.is_directory()) files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files, std::vector<std::string>{sentFile});
}

// A place sent from the multimedia menu, in the picture `png` saves: its white address stands on the map's dark
// ground inside the bubble (a person reads it), not on the chat's near-white background.
TEST_F(ProgramChatKitTest, ASentPlaceShowsItsAddressReadablyOnItsMap) {
  start();
  run("chatkit");
  run("tap #inputBar.multiMedia");
  const std::string printed = run("tap [icon_chatpanel_location]") + run("wait 2");
  ASSERT_TRUE(shows(printed, "sent place: 深圳市南山区科技园科苑路15号")) << printed;
  auto address = ui::findByText("深圳市南山区科技园科苑路15号");
  ASSERT_TRUE(address) << program->screen();
  const ui::Rect label = address->convertRect(address->bounds(), nullptr);
  // Saved at the screen's scale, two pixels a point, as the name tells the loader.
  const auto saved = home / "place@2x.png";
  ASSERT_TRUE(shows(run("png " + saved.string()), "saved "));
  const auto picture = ui::Image::withContentsOfFile(saved.string());
  ASSERT_TRUE(picture);

  const double area = label.width() * label.height() * picture->scale() * picture->scale();
  const int ground = velmo_test::inkPixels(*picture, label, velmo_test::darkerThan(0.4));
  const int letters = velmo_test::inkPixels(*picture, label, velmo_test::lighterThan(0.9));
  EXPECT_GT(ground, area * 0.6) << "the address stands on a dark ground";
  EXPECT_GT(letters, 100) << "the address is drawn in white";
  // Above the address, the map fills the bubble: no chat background shows through its middle.
  auto map = address->superview();
  ASSERT_TRUE(map);
  const ui::Rect bubble = map->convertRect(map->bounds(), nullptr);
  const ui::Rect middle(bubble.x() + 20, bubble.y() + 20, bubble.width() - 40, label.y() - bubble.y() - 20);
  EXPECT_EQ(velmo_test::inkPixels(*picture, middle, velmo_test::lighterThan(0.9)), 0);
}

TEST_F(ProgramChatKitTest, AMovieFilmedWithTheCameraBecomesAVideoBubbleThatPlaysOnItsScreen) {
  start();
  run("chatkit");
  run("tap #inputBar.multiMedia");
  std::string printed = run("tap [icon_chatpanel_camere]");
  EXPECT_TRUE(shows(printed, "#imagePicker.shutter")) << printed;
  // The default device's camera films devices/movies/demo.mp4; the cover is its first picture.
  printed = run("pick camera demo.mp4");
  printed += run("wait 1");
  EXPECT_TRUE(shows(printed, "sent video: demo.mp4 with a 320 x 240 pixel cover")) << printed;
  EXPECT_TRUE(shows(printed, "[MessageVideoPlay]")) << "the bubble's play mark: " << printed;

  printed = run("tap [MessageVideoPlay]");
  EXPECT_TRUE(shows(printed, "opened video: demo.mp4")) << printed;
  run("wait 1");
  printed = run("screen");
  EXPECT_TRUE(shows(printed, "\"视频\"")) << printed;
  EXPECT_TRUE(shows(printed, "#media.movie")) << printed;
  auto screen = std::dynamic_pointer_cast<XHDisplayMediaViewController>(velmo_app::currentStack()->topViewController());
  ASSERT_TRUE(screen) << printed;
  const auto player = screen->moviePlayerController();
  EXPECT_EQ(player->playbackState(), platform::media::MoviePlaybackState::Playing) << player->loadError();
  const size_t before = player->currentFrameIndex() + player->completedPasses() * 30;
  run("wait 1");
  EXPECT_GT(player->currentFrameIndex() + player->completedPasses() * 30, before) << "the pictures move on";
  run("back");
  EXPECT_EQ(player->playbackState(), platform::media::MoviePlaybackState::Stopped);

  // A picture file taken with the camera is still a photo.
  run("tap #inputBar.multiMedia");
  run("tap [icon_chatpanel_camere]");
  printed = run("pick camera portrait.png");
  EXPECT_TRUE(shows(printed, "sent photo: ")) << printed;
}

// A FIFO named as the camera's movie or as a library photo: `pick` refuses it at once as it refuses a missing
// file, and the picker stays for the next pick. Opened as a file, it would hold the program for good.
TEST_F(ProgramChatKitTest, AFifoPickedAsAMovieOrAPhotoIsRefusedAtOnceAndThePickerStays) {
  const auto devices = std::filesystem::path(VELMO_SOURCE_DIR) / "devices";
  const auto folder = home / "device";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder / "jammed.mp4").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder / "jammed.png").c_str(), 0600), 0);
  std::stringstream text;
  text << std::ifstream(devices / "default.json").rdbuf();
  std::string profile = text.str();
  const auto replace = [&profile](const std::string& from, const std::string& to) {
    const size_t at = profile.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    profile.replace(at, from.size(), to);
  };
  replace("\"movies/demo.mp4\"", "\"jammed.mp4\"");
  replace("\"photos/portrait.png\"", "\"jammed.png\"");
  replace("\"photos/street.png\"", "\"" + (devices / "photos" / "street.png").string() + "\"");
  std::ofstream(folder / "phone.json") << profile;
  auto o = options();
  o.deviceFile = folder / "phone.json";
  start(o);

  run("chatkit");
  for (const std::string source : {"camera", "photo"}) {
    SCOPED_TRACE(source);
    run("tap #inputBar.multiMedia");
    run(source == "camera" ? "tap [icon_chatpanel_camere]" : "tap [icon_chatpanel_photo]");
    // Each refusal names the file and where it was looked for.
    const std::string fifo = (folder / "jammed.mp4").string();
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"missing.png",
         "missing.png, as named or in " + folder.string() + ", and the device has no photo or movie of that name"},
        {"jammed.mp4", "jammed.mp4, as named or as the device's movie " + fifo},
        {"jammed.png", "jammed.png, as named or as the device's photo " + (folder / "jammed.png").string()},
        {fifo, fifo + ", as named"},
    };
    for (const auto& [file, said] : refused) {
      run("pick " + source + " " + file, velmo_app::Outcome::Failed);
      EXPECT_EQ(err.str(), "cannot: no readable file " + said + "\n") << file;
    }
    const std::string printed = run("pick " + source + " street.png");
    EXPECT_TRUE(shows(printed, "sent photo: ")) << "the picker stayed for the next pick\n" << printed;
  }
}

// A device file named without a folder, as a person names one in the folder they work in: its files are looked for
// from that folder, and a file that is not there is refused naming the file and where it was looked for.
TEST_F(ProgramChatKitTest, ADeviceFileNamedWithoutAFolderNamesTheFolderItsFilesAreLookedForIn) {
  const auto devices = std::filesystem::path(VELMO_SOURCE_DIR) / "devices";
  std::filesystem::create_directories(home / "work");
  std::filesystem::copy_file(devices / "default.json", home / "work" / "mydevice.json");
  const velmo_test::InFolder inWork(home / "work");
  const std::filesystem::path work = std::filesystem::current_path();
  auto o = options();
  o.deviceFile = "mydevice.json";
  start(o);

  run("scan nope.png", velmo_app::Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: no readable file nope.png, as named or in " + work.string() + "\n");
  run("chatkit");
  run("tap #inputBar.multiMedia");
  run("tap [icon_chatpanel_photo]");
  run("pick photo portrait.png", velmo_app::Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: no readable file portrait.png, as named or as the device's photo " +
                           (work / "photos" / "portrait.png").string() + "\n");
  // With its pictures beside it, where the device file names them, the photo is picked and sent.
  std::filesystem::copy(devices / "photos", work / "photos");
  const std::string printed = run("pick photo portrait.png");
  EXPECT_TRUE(shows(printed, "sent photo: ")) << printed;
}

// A text longer than the bar's three lines: the bar grows with its text view to the cap, the text scrolls to its
// end inside it, and the bar still takes the Send key and the next text.
TEST_F(ProgramChatKitTest, ALongTextGrowsTheBarToItsCapAndTheBarStaysUsable) {
  start();
  run("chatkit");
  const std::string longText(300, 'a');
  run("type #inputBar.text " + longText);
  std::string printed = run("wait 0.5");  // the keyboard and the bar on it at rest
  EXPECT_TRUE(shows(printed, "XHMessageInputView (0,135,320,153)")) << printed;
  EXPECT_TRUE(shows(printed, "XHMessageTextView (47,4.5,228,144)")) << printed;
  printed = run("return #inputBar.text");
  EXPECT_TRUE(shows(printed, "sent text: " + longText)) << printed;
  EXPECT_TRUE(shows(printed, "XHMessageTextView (47,4.5,228,36) #inputBar.text")) << "emptied\n" << printed;
  printed = run("type #inputBar.text 再来一杯");
  EXPECT_TRUE(shows(printed, "XHMessageTextView (47,4.5,228,36) \"再来一杯\" #inputBar.text")) << printed;
  printed = run("return #inputBar.text");
  EXPECT_TRUE(shows(printed, "sent text: 再来一杯")) << printed;
  // Past the cap and scrolled to its end, the text view still takes the finger and the Send key where it shows.
  run("type #inputBar.text " + longText + "b");
  printed = run("return #inputBar.text");
  EXPECT_TRUE(shows(printed, "sent text: " + longText + "b")) << printed;
}

// As the README and the bar's text have it: each line typed grows the bar, to the cap of 144 points, which its
// seventh line reaches; past it the bar stays.
TEST_F(ProgramChatKitTest, TheBarGrowsLineByLineToItsCapAtTheSeventhLine) {
  start();
  run("chatkit");
  std::vector<double> heights;
  for (size_t letters = 1; letters <= 320; letters += 3) {
    run("type #inputBar.text " + std::string(letters, 'a'));
    platform::Process::Scope in(program->process());
    auto text = ui::findByAccessibilityId("inputBar.text");
    ASSERT_TRUE(text);
    const double height = text->frame().height();
    if (heights.empty() || heights.back() != height) heights.push_back(height);
  }
  ASSERT_EQ(heights.size(), 7u) << ::testing::PrintToString(heights);
  EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end())) << ::testing::PrintToString(heights);
  EXPECT_EQ(heights.back(), 144);
  EXPECT_EQ(heights.back(), XHMessageInputView::maxHeight());
}

TEST_F(ProgramChatKitTest, HoldToTalkWithoutALoginOpensTheLoginScreen) {
  start();
  run("chatkit");
  run("tap #inputBar.voice");
  // The login screen slides in at the touch, so the button leaves the screen under the finger.
  const std::string printed = run("hold #inputBar.holdToTalk 1");
  EXPECT_TRUE(shows(printed, "the touch was cancelled: #inputBar.holdToTalk left the screen while held")) << printed;
  EXPECT_FALSE(shows(printed, "sent voice: ")) << printed;
  EXPECT_TRUE(shows(run("screen"), "#login.phone")) << out.str();
}

}  // namespace
