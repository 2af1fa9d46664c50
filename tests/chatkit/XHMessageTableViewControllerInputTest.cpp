// The input side of the chat screens' base: the bar, the keyboard or panel under it and the table's bottom inset
// moving together through the four input kinds, the bar's growth with its text, the clearing after a sent text,
// the multimedia choices turned into messages, and the insets under the top bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHEmotion.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHMessageTableViewController.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/location/MapEngine.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "support/TestMovies.h"
#include "support/UiTest.h"

using namespace std::chrono_literals;

namespace {

// A chat screen as the app's: it records what the funnels hand it and empties the bar after a text, as the
// app's chat screen does once it has stored the message.
class ChatInputScreen : public XHMessageTableViewController {
 public:
  std::vector<std::string> sent;
  ui::ImagePtr lastPhoto;
  ui::ImagePtr lastCover;
  bool coverOnMainThread = false;
  std::optional<platform::GeoCoordinate> lastPlace;

  void didSendText(const std::string& text, const std::optional<std::string>&, platform::WallTime) override {
    sent.push_back("text:" + text);
    finishSendMessageWithBubbleMessageType(XHMessageMediaKind::Text);
  }
  void didSendPhoto(const ui::ImagePtr& photo, const std::optional<std::string>&, platform::WallTime) override {
    sent.push_back("photo");
    lastPhoto = photo;
  }
  void didSendVideoConverPhoto(const ui::ImagePtr& cover, const std::string& videoPath,
                               const std::optional<std::string>&, platform::WallTime) override {
    sent.push_back("video:" + videoPath);
    lastCover = cover;
    coverOnMainThread = platform::dispatch::isMainThread();
  }
  void didSendEmotion(const std::string& emotionPath, const std::optional<std::string>&, platform::WallTime) override {
    sent.push_back("emotion:" + emotionPath);
  }
  void didSendGeoLocationsPhoto(const ui::ImagePtr&, const std::string& geolocations,
                                const std::optional<platform::GeoCoordinate>& location,
                                const std::optional<std::string>&, platform::WallTime) override {
    sent.push_back("place:" + geolocations);
    lastPlace = location;
  }
};

class XHMessageTableViewControllerInputTest : public velmo_test::UiTest {
 protected:
  // The screen on a navigation stack, below its bar: its view is 568 − 64 points high.
  std::shared_ptr<ChatInputScreen> show(bool face = false) {
    auto screen = std::make_shared<ChatInputScreen>();
    screen->setAllowsSendFace(face);
    screen->setShareMenuItems({std::make_shared<XHShareMenuItem>(nullptr, "照片"),
                               std::make_shared<XHShareMenuItem>(nullptr, "拍摄"),
                               std::make_shared<XHShareMenuItem>(nullptr, "位置")});
    navigation = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(navigation);
    app.runUntilIdle();
    return screen;
  }

  static double barY(XHMessageTableViewController& screen) { return screen.messageInputView()->frame().minY(); }
  static double bottomInset(XHMessageTableViewController& screen) {
    return screen.messageTableView()->contentInset().bottom;
  }

  std::shared_ptr<ui::NavigationController> navigation;
  static constexpr double kChatInputViewHeight = 568 - 64;
};

TEST_F(XHMessageTableViewControllerInputTest, TheBarSitsAtTheBottomWithTheTableInsetAboveIt) {
  auto screen = show();
  auto bar = screen->messageInputView();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->frame(), (ui::Rect{0, kChatInputViewHeight - 45, 320, 45}));
  EXPECT_EQ(bar->delegate().get(), static_cast<XHMessageInputViewDelegate*>(screen.get()));
  EXPECT_TRUE(bar->voiceChangeButton());
  EXPECT_TRUE(bar->multiMediaSendButton());
  EXPECT_FALSE(bar->faceSendButton()) << "the face button is off by default";
  EXPECT_EQ(screen->view()->subviews().back(), bar);
  // The view starts below the navigation bar, so nothing of it is under the top bars.
  EXPECT_EQ(screen->messageTableView()->contentInset(), (ui::EdgeInsets{0, 0, 45, 0}));
  EXPECT_EQ(screen->messageTableView()->scrollIndicatorInsets(), (ui::EdgeInsets{0, 0, 45, 0}));
}

TEST_F(XHMessageTableViewControllerInputTest, TheTopInsetIsWhatTheViewHasUnderTheTopBars) {
  struct Case {
    const char* name;
    double viewTop;
    bool barHidden;
    double top;
  };
  const Case cases[] = {{"below the bars", 64, false, 0},
                        {"under the status and navigation bars", 0, false, 64},
                        {"part way under them", 30, false, 34},
                        {"under the status bar alone", 0, true, 20}};
  for (const auto& c : cases) {
    auto screen = std::make_shared<XHMessageTableViewController>();
    auto stack = std::make_shared<ui::NavigationController>(screen);
    stack->setNavigationBarHidden(c.barHidden, false);
    window->setRootViewController(stack);
    app.runUntilIdle();
    // Where a screen that reaches under the bars would be placed.
    screen->view()->setFrame({0, c.viewTop, 320, 568 - c.viewTop});
    EXPECT_EQ(screen->tableViewInsetsWithBottomValue(45), (ui::EdgeInsets{c.top, 0, 45, 0})) << c.name;
    screen->setTableViewInsetsWithBottomValue(50);
    EXPECT_EQ(screen->messageTableView()->contentInset(), (ui::EdgeInsets{c.top, 0, 50, 0})) << c.name;
    EXPECT_EQ(screen->messageTableView()->scrollIndicatorInsets(), (ui::EdgeInsets{c.top, 0, 50, 0})) << c.name;
  }
  // Out of any window, nothing covers it.
  auto loose = std::make_shared<XHMessageTableViewController>();
  loose->view();
  EXPECT_EQ(loose->tableViewInsetsWithBottomValue(40), (ui::EdgeInsets{0, 0, 40, 0}));
}

TEST_F(XHMessageTableViewControllerInputTest, TheChatScreenStaysUpright) {
  XHMessageTableViewController screen;
  EXPECT_FALSE(screen.shouldAutorotate());
  EXPECT_EQ(screen.supportedInterfaceOrientations(), ui::InterfaceOrientationMask::Portrait);
  EXPECT_EQ(screen.preferredInterfaceOrientationForPresentation(), ui::InterfaceOrientation::Portrait);
}

// One person's way through the keyboard and the panels, step by step: what fills the space under the bar
// (during the animation and once it ended), where the bar sits, the table's bottom inset and the panels' alpha.
TEST_F(XHMessageTableViewControllerInputTest, PanelsKeyboardAndBarMoveTogether) {
  const double h = kChatInputViewHeight;
  const double keyboardTop = 568 - ui::Keyboard::kDefaultHeight - 64;  // in the view
  struct Step {
    const char* name;
    std::function<void(ChatInputScreen&)> act;
    XHInputViewKind kindAtOnce;
    XHInputViewKind kindAfter;
    double barY;
    double menuAlpha;
    double emotionAlpha;
    bool keyboard;
  };
  auto tapPart = [](auto part) {
    return [part](ChatInputScreen& screen) { ASSERT_ACTS(ui::tap(*part(*screen.messageInputView()))); };
  };
  // A touch in the text: it takes the keyboard.
  auto tapText = [](ChatInputScreen& screen) {
    ASSERT_ACTS(ui::type(*screen.messageInputView()->inputTextView(), ""));
  };
  auto dragTable = [](ChatInputScreen& screen) {
    screen.scrollViewWillBeginDragging(*screen.messageTableView());
    screen.scrollViewDidEndDragging(*screen.messageTableView(), false);
  };
  auto media = tapPart([](XHMessageInputView& bar) { return bar.multiMediaSendButton(); });
  auto face = tapPart([](XHMessageInputView& bar) { return bar.faceSendButton(); });
  auto voice = tapPart([](XHMessageInputView& bar) { return bar.voiceChangeButton(); });
  using K = XHInputViewKind;
  const std::vector<Step> steps = {
      {"the text is tapped", tapText, K::XHInputViewKindText, K::XHInputViewKindText, keyboardTop - 45, 0, 0, true},
      // The keyboard goes down for the menu, and its own will-hide does not carry the bar.
      {"the multimedia button with the keyboard up", media, K::XHInputViewKindShareMenu, K::XHInputViewKindShareMenu,
       h - 216 - 45, 1, 0, false},
      {"the face button while the menu is up", face, K::XHInputViewKindEmotion, K::XHInputViewKindEmotion, h - 216 - 45,
       0, 1, false},
      // The kind changes before the keyboard rises; once it has shown, the panel is unseen where it was.
      {"the text is tapped while the emotion panel is up", tapText, K::XHInputViewKindText, K::XHInputViewKindText,
       keyboardTop - 45, 0, 0, true},
      {"the table is dragged with the keyboard up", dragTable, K::XHInputViewKindText, K::XHInputViewKindNothing,
       h - 45, 0, 0, false},
      {"the multimedia button", media, K::XHInputViewKindShareMenu, K::XHInputViewKindShareMenu, h - 216 - 45, 1, 0,
       false},
      {"the table is dragged with the menu up", dragTable, K::XHInputViewKindShareMenu, K::XHInputViewKindNothing,
       h - 45, 0, 0, false},
      {"the face button", face, K::XHInputViewKindEmotion, K::XHInputViewKindEmotion, h - 216 - 45, 0, 1, false},
      {"voice mode with the emotion panel up", voice, K::XHInputViewKindEmotion, K::XHInputViewKindNothing, h - 45, 0,
       0, false},
      {"voice mode off: the text takes the keyboard", voice, K::XHInputViewKindText, K::XHInputViewKindText,
       keyboardTop - 45, 0, 0, true},
      // With the keyboard up the bar lowers it itself; the kind stays text and the keyboard carries the bar down.
      {"voice mode with the keyboard up", voice, K::XHInputViewKindText, K::XHInputViewKindText, h - 45, 0, 0, false},
  };
  auto screen = show(true);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(*screen);
    EXPECT_EQ(screen->textViewInputViewType(), step.kindAtOnce);
    app.advance(1s);
    EXPECT_EQ(screen->textViewInputViewType(), step.kindAfter);
    EXPECT_DOUBLE_EQ(barY(*screen), step.barY);
    EXPECT_DOUBLE_EQ(bottomInset(*screen), h - step.barY);
    EXPECT_EQ(screen->shareMenuView()->alpha(), step.menuAlpha);
    EXPECT_EQ(screen->emotionManagerView()->alpha(), step.emotionAlpha);
    EXPECT_EQ(ui::Keyboard::shared().isVisible(), step.keyboard);
    if (step.menuAlpha == 1) {
      EXPECT_EQ(screen->shareMenuView()->frame(), (ui::Rect{0, h - 216, 320, 216}));
    }
    if (step.emotionAlpha == 1) {
      EXPECT_EQ(screen->emotionManagerView()->frame(), (ui::Rect{0, h - 216, 320, 216}));
    }
  }
}

TEST_F(XHMessageTableViewControllerInputTest, PanelsAreMadeOnceBelowTheViewAndRiseIn0_3Seconds) {
  auto screen = show();
  auto menu = screen->shareMenuView();
  EXPECT_EQ(menu, screen->shareMenuView());
  EXPECT_EQ(menu->frame(), (ui::Rect{0, kChatInputViewHeight, 320, 216}));
  EXPECT_EQ(menu->alpha(), 0);
  EXPECT_EQ(menu->backgroundColor(), (ui::Color{0.961, 0.961, 0.961, 1}));
  EXPECT_EQ(menu->shareMenuItems().size(), 3u);
  EXPECT_EQ(screen->view()->subviews().back(), menu) << "every read brings it to the front";
  auto panel = screen->emotionManagerView();
  EXPECT_EQ(panel->delegate().get(), static_cast<XHEmotionManagerViewDelegate*>(screen.get()));
  EXPECT_EQ(panel->dataSource().get(), static_cast<XHEmotionManagerViewDataSource*>(screen.get()));

  ASSERT_ACTS(ui::tap(*screen->messageInputView()->multiMediaSendButton()));
  EXPECT_EQ(ui::Animator::current().records().back().duration, XHMessageTableViewController::kPanelAnimationDuration);
  app.advance(150ms);
  EXPECT_GT(menu->presentationFrame().minY(), kChatInputViewHeight - 216);
  app.advance(200ms);
  EXPECT_EQ(menu->presentationFrame().minY(), kChatInputViewHeight - 216);

  // The view lost the panel: the next read makes a new one.
  menu->removeFromSuperview();
  std::weak_ptr<XHShareMenuView> gone = menu;
  menu.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(screen->shareMenuView());
}

TEST_F(XHMessageTableViewControllerInputTest, TheBarGrowsWithItsTextUpToTheCapAndShrinksInOneStep) {
  auto screen = show();
  auto bar = screen->messageInputView();
  auto text = bar->inputTextView();
  ASSERT_ACTS(ui::type(*text, ""));
  app.advance(1s);
  const double oneLine = screen->previousTextViewContentHeight();
  EXPECT_EQ(oneLine, screen->getTextViewContentH(*text));
  const double restingY = barY(*screen);
  const double restingHeight = bar->frame().height();
  const double restingInset = bottomInset(*screen);

  double lastHeight = restingHeight;
  bool capped = false;
  // A line's worth of characters at a time (the Send key is the return key, so lines come from wrapping).
  for (int line = 1; line <= 8; ++line) {
    ASSERT_ACTS(ui::type(*text, std::string(32, 'a')));
    app.advance(1s);
    const double contentHeight = screen->getTextViewContentH(*text);
    const double grown = std::min(contentHeight, XHMessageInputView::maxHeight()) - oneLine;
    SCOPED_TRACE(line);
    EXPECT_DOUBLE_EQ(bar->frame().height(), restingHeight + grown);
    EXPECT_DOUBLE_EQ(bar->frame().maxY(), restingY + restingHeight) << "the bar grows upwards";
    EXPECT_DOUBLE_EQ(bottomInset(*screen), restingInset + grown);
    EXPECT_GE(bar->frame().height(), lastHeight);
    lastHeight = bar->frame().height();
    if (contentHeight >= XHMessageInputView::maxHeight()) {
      capped = true;
      EXPECT_EQ(screen->previousTextViewContentHeight(), XHMessageInputView::maxHeight());
      // Past the cap the text scrolls to its end.
      EXPECT_DOUBLE_EQ(text->contentOffset().y, contentHeight - text->bounds().height());
    }
  }
  EXPECT_TRUE(capped);

  // All text deleted: one 0.25 s step back to one line, the inset with it.
  text->setText("");
  EXPECT_EQ(ui::Animator::current().records().back().duration, XHMessageTableViewController::kTextGrowthDuration);
  app.advance(1s);
  EXPECT_DOUBLE_EQ(bar->frame().height(), restingHeight);
  EXPECT_DOUBLE_EQ(barY(*screen), restingY);
  EXPECT_DOUBLE_EQ(bottomInset(*screen), restingInset);
  EXPECT_EQ(screen->previousTextViewContentHeight(), oneLine);
}

TEST_F(XHMessageTableViewControllerInputTest, SendingATextEmptiesTheBarAndGreysTheSendKey) {
  auto screen = show();
  auto bar = screen->messageInputView();
  auto text = bar->inputTextView();
  ASSERT_ACTS(ui::type(*text, ""));
  app.advance(1s);
  const double oneLineHeight = bar->frame().height();
  ASSERT_ACTS(ui::type(*text, std::string(80, 'a')));
  app.advance(1s);
  ASSERT_GT(bar->frame().height(), oneLineHeight);

  ASSERT_ACTS(ui::pressReturn(*text));
  EXPECT_EQ(screen->sent, (std::vector<std::string>{"text:" + std::string(80, 'a')}));
  EXPECT_EQ(text->text(), "");
  EXPECT_FALSE(text->enablesReturnKeyAutomatically());
  app.advance(100ms);
  EXPECT_TRUE(text->enablesReturnKeyAutomatically());
  app.advance(1s);
  EXPECT_DOUBLE_EQ(bar->frame().height(), oneLineHeight);
  // The Send key on the empty text sends nothing now.
  ASSERT_ACTS(ui::pressReturn(*text));
  EXPECT_EQ(screen->sent.size(), 1u);

  // Another kind leaves the text alone.
  ASSERT_ACTS(ui::type(*text, "draft"));
  screen->finishSendMessageWithBubbleMessageType(XHMessageMediaKind::Photo);
  EXPECT_EQ(text->text(), "draft");
}

TEST_F(XHMessageTableViewControllerInputTest, MultimediaChoicesBecomeMessages) {
  auto screen = show();
  ui::Bitmap bitmap(12, 8);
  const auto png = ui::pngRepresentation(ui::Image(std::move(bitmap), 1));
  const std::string photo = (app.container() / "photo.png").string();
  const std::string movie = (app.container() / "clip.mov").string();
  ASSERT_TRUE(png && platform::fs::writeFileAtomically(photo, *png));
  ASSERT_TRUE(platform::fs::writeFileAtomically(movie, "movie"));
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
    p.photos = {photo};
    p.location.position = platform::GeoCoordinate{22.5432, 114.0580};
    p.location.places = {{{22.5431, 114.0579}, "福田区深南大道1号", "广东省", "深圳市", "福田区", "深南大道", "1号"}};
  });
  ASSERT_TRUE(platform::location::MapEngine::shared().start("key"));
  auto picker = [&] {
    return std::dynamic_pointer_cast<ui::ImagePickerController>(navigation->presentedViewController());
  };

  screen->didSelecteShareMenuItem(screen->shareMenuItems()[0], 0);
  app.runUntilIdle();
  ASSERT_TRUE(picker());
  ASSERT_EQ(picker()->pickImageAtPath(photo), ui::ImagePickError::None);
  app.advance(1s);
  ASSERT_EQ(screen->sent, (std::vector<std::string>{"photo"}));
  EXPECT_EQ(screen->lastPhoto->pixelWidth(), 12);

  screen->didSelecteShareMenuItem(screen->shareMenuItems()[1], 1);
  app.runUntilIdle();
  ASSERT_TRUE(picker());
  ASSERT_EQ(picker()->pickMovieAtPath(movie), ui::ImagePickError::None);
  // A file that is no movie goes without a cover; the cover is made off the main thread and handed back to it.
  ASSERT_TRUE(app.runUntil([&] { return screen->sent.size() == 2; }));
  EXPECT_EQ(screen->sent.back(), "video:" + movie);
  EXPECT_FALSE(screen->lastCover);
  EXPECT_TRUE(screen->coverOnMainThread);
  app.advance(1s);

  // A movie from the camera goes with its first picture as the cover.
  screen->didSelecteShareMenuItem(screen->shareMenuItems()[1], 1);
  app.runUntilIdle();
  ASSERT_TRUE(picker());
  ASSERT_EQ(picker()->pickMovieAtPath(velmo_test::demoMoviePath()), ui::ImagePickError::None);
  ASSERT_TRUE(app.runUntil([&] { return screen->sent.size() == 3; }));
  EXPECT_EQ(screen->sent.back(), "video:" + velmo_test::demoMoviePath());
  ASSERT_TRUE(screen->lastCover);
  EXPECT_EQ(screen->lastCover->pixelWidth(), 320);
  EXPECT_TRUE(velmo_test::colourNear(screen->lastCover->bitmap().colorAt(4, 4), velmo_test::kDemoCardRed,
                                     velmo_test::kDemoCardGreen, velmo_test::kDemoCardBlue, 8));
  app.advance(1s);
  screen->sent.pop_back();

  // A cancelled picker sends nothing.
  screen->didSelecteShareMenuItem(screen->shareMenuItems()[0], 0);
  app.runUntilIdle();
  ASSERT_TRUE(picker());
  picker()->cancel();
  app.advance(1s);
  EXPECT_EQ(screen->sent.size(), 2u);

  // The place: its address and position; somewhere unknown (no address) sends nothing.
  screen->didSelecteShareMenuItem(screen->shareMenuItems()[2], 2);
  app.advance(5s);
  EXPECT_EQ(screen->sent.back(), "place:福田区深南大道1号");
  ASSERT_TRUE(screen->lastPlace);
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
    p.location.position = platform::GeoCoordinate{40, 100};
  });
  screen->didSelecteShareMenuItem(screen->shareMenuItems()[2], 2);
  app.advance(5s);
  EXPECT_EQ(screen->sent.size(), 3u);

  // Any other entry does nothing.
  screen->didSelecteShareMenuItem(nullptr, 3);
  app.advance(5s);
  EXPECT_EQ(screen->sent.size(), 3u);
  EXPECT_FALSE(picker());
}

TEST_F(XHMessageTableViewControllerInputTest, TheEmotionPanelSendsPicturesAndTheTypedText) {
  auto screen = show();
  auto emotion = std::make_shared<XHEmotion>();
  emotion->emotionPath = "Emotions/smile.gif";
  screen->didSelecteEmotion(emotion, {0, 0});
  screen->didSelecteEmotion(std::make_shared<XHEmotion>(), {0, 1});
  auto storeButton = std::make_shared<ui::Button>();
  screen->didSelectEmotionStoreButton(*storeButton);  // empty text: nothing
  screen->messageInputView()->inputTextView()->setText("hello");
  screen->didSelectEmotionStoreButton(*storeButton);
  EXPECT_EQ(screen->sent, (std::vector<std::string>{"emotion:Emotions/smile.gif", "text:hello"}));
  // The kit has no emotion groups of its own.
  EXPECT_EQ(screen->numberOfEmotionManagers(), 0);
  EXPECT_FALSE(screen->emotionManagerForColumn(0));
  EXPECT_TRUE(screen->emotionManagersAtManager().empty());
}

TEST_F(XHMessageTableViewControllerInputTest, LeavingTheScreenLowersThePanelAndStopsFollowingTheKeyboard) {
  auto screen = show();
  ASSERT_ACTS(ui::tap(*screen->messageInputView()->multiMediaSendButton()));
  app.advance(1s);
  navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
  app.advance(1s);
  EXPECT_EQ(screen->textViewInputViewType(), XHInputViewKindNothing);
  EXPECT_EQ(screen->shareMenuView()->alpha(), 0);
  EXPECT_FALSE(screen->messageInputView()->inputTextView()->isEditable());
  const double y = barY(*screen);
  // Its text no longer moves the bar while another screen is shown.
  screen->setTextViewInputViewType(XHInputViewKindText);
  screen->messageInputView()->inputTextView()->setText(std::string(200, 'a'));
  app.advance(1s);
  EXPECT_EQ(barY(*screen), y);

  navigation->popViewControllerAnimated(false);
  app.advance(1s);
  EXPECT_TRUE(screen->messageInputView()->inputTextView()->isEditable());
}

}  // namespace
