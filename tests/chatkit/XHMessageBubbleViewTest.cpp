// The message bubble: its size per kind from the message alone, where the bubble and its parts stand for
// either side, which parts a kind shows when a view is reconfigured, the cached texts with their detected
// items, and the bubble pictures and voice animation from the bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHBubblePhotoImageView.h"
#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageBubbleFactory.h"
#include "chatkit/XHMessageBubbleHelper.h"
#include "chatkit/XHMessageBubbleView.h"
#include "platform/device/Device.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"
#include "platform/ui/ViewRenderer.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;
using ui::Size;

std::shared_ptr<XHMessage> bubbleTestMessage(XHMessage message, XHBubbleSide side) {
  auto made = std::make_shared<XHMessage>(std::move(message));
  made->setBubbleMessageType(side);
  return made;
}

std::shared_ptr<XHMessage> bubbleTestText(const std::string& text, XHBubbleSide side = XHBubbleSide::Sending) {
  return bubbleTestMessage(XHMessage::initWithText(text, "ann", std::nullopt), side);
}

std::shared_ptr<XHMessage> bubbleTestVoice(const std::string& seconds, XHBubbleSide side, bool isRead = true) {
  return bubbleTestMessage(XHMessage::initWithVoicePath("/tmp/v.amr", "", seconds, "ann", std::nullopt, isRead), side);
}

class XHMessageBubbleViewTest : public velmo_test::UiTest {
 protected:
  XHMessageBubbleViewTest() { XHMessageBubbleView::setAppearanceFont(ui::Font::systemFont(16)); }

  // A bubble as a row of the 320-point screen holds it: 254 wide.
  static std::shared_ptr<XHMessageBubbleView> laidOut(const std::shared_ptr<XHMessage>& message) {
    auto view = XHMessageBubbleView::initWithFrame({0, 0, 254, 150}, message);
    view->layoutIfNeeded();
    return view;
  }
};

TEST_F(XHMessageBubbleViewTest, BubbleSizesPerKind) {
  struct Case {
    const char* name;
    std::shared_ptr<XHMessage> message;
    Size size;
  };
  const auto side = XHBubbleSide::Sending;
  const std::vector<Case> cases = {
      // 16-point CJK characters are 16 wide and a line 19.2 high; a line wraps at 0.55 × 320 = 176.
      {"one line", bubbleTestText("你好"), {32 + 46, 20 + 24}},
      {"the longer second line alone", bubbleTestText("ab\n长长长长"), {64 + 46, 42 + 24}},
      {"wrapped: the wrapped width", bubbleTestText("一二三四五六七八九十一二三四五六七八九十"), {176 + 46, 42 + 24}},
      {"photo without a picture",
       bubbleTestMessage(XHMessage::initWithPhoto(nullptr, "", "", "", std::nullopt), side),
       {120, 120}},
      {"video",
       bubbleTestMessage(XHMessage::initWithVideoConverPhoto(nullptr, "", "", "", std::nullopt), side),
       {120, 120}},
      {"location",
       bubbleTestMessage(XHMessage::initWithLocalPositionPhoto(nullptr, "", std::nullopt, "", std::nullopt), side),
       {119, 119}},
      {"emotion", bubbleTestMessage(XHMessage::initWithEmotionPath("", "", std::nullopt), side), {100, 100}},
      {"voice without a duration", bubbleTestVoice("", side), {100, 42}},
      {"voice of 1 s", bubbleTestVoice("1", side), {100, 42}},
      {"voice of 60 s", bubbleTestVoice("60", side), {220, 42}},
      {"voice that is no number", bubbleTestVoice("abc", side), {100, 42}},
  };
  for (const auto& c : cases) {
    const Size size = XHMessageBubbleView::getBubbleFrameWithMessage(*c.message);
    EXPECT_DOUBLE_EQ(size.width, c.size.width) << c.name;
    EXPECT_DOUBLE_EQ(size.height, c.size.height) << c.name;
    EXPECT_DOUBLE_EQ(XHMessageBubbleView::calculateCellHeightWithMessage(*c.message), c.size.height) << c.name;
  }
  EXPECT_NEAR(XHMessageBubbleView::neededSizeForVoicePath("", "2").width, 102.03, 0.005);
  EXPECT_NEAR(XHMessageBubbleView::neededSizeForVoicePath("", "120").width, 342.03, 0.005);

  // Twenty characters wrap at 176 into 11 and 9: the wrapped width, two lines and the spacing of 3 between.
  const Size wrapped = XHMessageBubbleView::neededSizeForText("一二三四五六七八九十一二三四五六七八九十");
  EXPECT_EQ(wrapped, (Size{176, 42}));
  platform::Device::current().updateProfile(
      [](platform::DeviceProfile& p) { p.interfaceIdiom = platform::UserInterfaceIdiom::Pad; });
  EXPECT_EQ(XHMessageBubbleView::neededSizeForText("一二三四五六七八九十一二三四五六七八九十").width, 256)
      << "a tablet wraps at 0.8 of the width";
}

TEST_F(XHMessageBubbleViewTest, GeometryOfEachKindOnEitherSide) {
  struct Case {
    const char* name;
    std::shared_ptr<XHMessage> message;
    Rect bubble;  // bubbleFrame
    Rect part;    // the text view, the voice animation or the photo bubble
  };
  const std::vector<Case> cases = {
      {"sent text", bubbleTestText("你好", XHBubbleSide::Sending), {176, 12, 78, 44}, {192, 24, 39, 20}},
      {"received text", bubbleTestText("你好", XHBubbleSide::Receiving), {0, 12, 78, 44}, {23, 24, 39, 20}},
      // 102.03 wide: the frame grows to whole points on both edges.
      {"sent voice", bubbleTestVoice("2", XHBubbleSide::Sending), {151, 12, 103, 42}, {214, 21, 20, 20}},
      {"received voice", bubbleTestVoice("2", XHBubbleSide::Receiving), {0, 12, 103, 42}, {20, 21, 20, 20}},
      {"sent photo",
       bubbleTestMessage(XHMessage::initWithPhoto(nullptr, "", "", "", std::nullopt), XHBubbleSide::Sending),
       {134, 12, 120, 120},
       {134, 0, 120, 120}},
      {"received location",
       bubbleTestMessage(XHMessage::initWithLocalPositionPhoto(nullptr, "某街 1 号", std::nullopt, "", std::nullopt),
                         XHBubbleSide::Receiving),
       {0, 12, 119, 119},
       {0, 0, 119, 119}},
  };
  for (const auto& c : cases) {
    auto view = laidOut(c.message);
    EXPECT_EQ(view->bubbleFrame(), c.bubble) << c.name;
    const auto kind = c.message->messageMediaType();
    Rect part;
    if (kind == XHMessageMediaKind::Text) part = view->displayTextView()->frame();
    if (kind == XHMessageMediaKind::Voice) part = view->animationVoiceImageView()->frame();
    if (kind == XHMessageMediaKind::Photo || kind == XHMessageMediaKind::LocalPosition) {
      part = view->bubblePhotoImageView()->frame();
    }
    EXPECT_EQ(part, c.part) << c.name;
    if (kind == XHMessageMediaKind::Text || kind == XHMessageMediaKind::Voice) {
      EXPECT_EQ(view->bubbleImageView()->frame(), c.bubble) << c.name;
    }
  }

  // The duration stands outside the bubble: before a sent one, after a received one; the unread dot 10 above.
  auto sent = laidOut(bubbleTestVoice("2", XHBubbleSide::Sending));
  EXPECT_EQ(sent->voiceDurationLabel()->frame(), (Rect{121, 20, 30, 30}));
  EXPECT_EQ(sent->voiceDurationLabel()->textAlignment(), ui::TextAlignment::Right);
  auto unread = laidOut(bubbleTestVoice("2", XHBubbleSide::Receiving, false));
  EXPECT_EQ(unread->voiceDurationLabel()->frame(), (Rect{103, 20, 30, 30}));
  EXPECT_EQ(unread->voiceDurationLabel()->textAlignment(), ui::TextAlignment::Left);
  EXPECT_FALSE(unread->voiceUnreadDotView()->isHidden());
  EXPECT_EQ(unread->voiceUnreadDotView()->frame(), (Rect{103, 10, 10, 10}));

  // A location's address lies over the lower part of its map.
  auto location = laidOut(
      bubbleTestMessage(XHMessage::initWithLocalPositionPhoto(nullptr, "某街 1 号", std::nullopt, "", std::nullopt),
                        XHBubbleSide::Sending));
  EXPECT_EQ(location->geolocationsLabel()->frame(), (Rect{11, 72, 99, 40}));
  EXPECT_EQ(location->geolocationsLabel()->text(), "某街 1 号");
}

// An own message that could not go out carries the failed mark just left of its bubble (and of a voice's length);
// a received one never does, nor one that went out.
TEST_F(XHMessageBubbleViewTest, AnOwnMessageThatFailedShowsItsMarkBesideTheBubble) {
  struct Case {
    const char* name;
    std::shared_ptr<XHMessage> message;
    bool failed;
    std::optional<Rect> mark;
  };
  const std::vector<Case> cases = {
      {"failed text", bubbleTestText("你好", XHBubbleSide::Sending), true, Rect{152, 24, 20, 20}},
      {"failed voice", bubbleTestVoice("2", XHBubbleSide::Sending), true, Rect{97, 23, 20, 20}},
      {"sent text", bubbleTestText("你好", XHBubbleSide::Sending), false, std::nullopt},
      {"received text marked failed", bubbleTestText("你好", XHBubbleSide::Receiving), true, std::nullopt},
  };
  for (const auto& c : cases) {
    c.message->setSendFailed(c.failed);
    auto view = laidOut(c.message);
    auto mark = view->sendFailedImageView();
    ASSERT_TRUE(mark) << c.name;
    EXPECT_EQ(mark->isHidden(), !c.mark.has_value()) << c.name;
    if (c.mark) {
      EXPECT_EQ(mark->frame(), *c.mark) << c.name;
    }
    EXPECT_EQ(mark->image()->name(), "icon_send_fail") << c.name;
  }
  // A text of many lines has its mark level with its last line, where the list shows a message after a send, not
  // at its middle, which may be screens above.
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "长";
  auto longText = bubbleTestText(forty, XHBubbleSide::Sending);
  longText->setSendFailed(true);
  auto tall = laidOut(longText);
  const Rect bubble = tall->bubbleImageView()->frame();
  ASSERT_GT(bubble.height(), 100);
  const Rect mark = tall->sendFailedImageView()->frame();
  EXPECT_EQ(mark, (Rect{bubble.minX() - 4 - 20, bubble.maxY() - 12 - 20, 20, 20}));
  // Reused for a message that went out, the view hides the mark again.
  auto failed = bubbleTestText("你好", XHBubbleSide::Sending);
  failed->setSendFailed(true);
  auto view = laidOut(failed);
  view->configureCellWithMessage(bubbleTestText("再见", XHBubbleSide::Sending));
  view->layoutIfNeeded();
  EXPECT_TRUE(view->sendFailedImageView()->isHidden());
}

TEST_F(XHMessageBubbleViewTest, AReconfiguredViewShowsOnlyThePartsOfItsNewKind) {
  auto view = laidOut(bubbleTestVoice("3", XHBubbleSide::Receiving, false));
  EXPECT_FALSE(view->animationVoiceImageView()->isHidden());
  EXPECT_FALSE(view->voiceDurationLabel()->isHidden());
  EXPECT_FALSE(view->voiceUnreadDotView()->isHidden());
  EXPECT_TRUE(view->displayTextView()->isHidden());
  EXPECT_EQ(view->bubbleImageView()->image()->name(), "weChatBubble_Receiving_Solid");
  auto firstAnimation = view->animationVoiceImageView();

  // Played and shown again: no dot; a new animation view replaces the old one.
  view->message()->setIsRead(true);
  view->configureCellWithMessage(view->message());
  EXPECT_TRUE(view->voiceUnreadDotView()->isHidden());
  EXPECT_NE(view->animationVoiceImageView(), firstAnimation);
  EXPECT_EQ(firstAnimation->superview(), nullptr);

  view->configureCellWithMessage(bubbleTestText("hello", XHBubbleSide::Sending));
  EXPECT_TRUE(view->animationVoiceImageView()->isHidden());
  EXPECT_TRUE(view->voiceDurationLabel()->isHidden());
  EXPECT_FALSE(view->displayTextView()->isHidden());
  EXPECT_EQ(view->displayTextView()->text(), "hello");
  EXPECT_EQ(view->bubbleImageView()->image()->name(), "weChatBubble_Sending_Solid");

  view->configureCellWithMessage(
      bubbleTestMessage(XHMessage::initWithVideoConverPhoto(nullptr, "", "", "", std::nullopt), XHBubbleSide::Sending));
  EXPECT_FALSE(view->bubblePhotoImageView()->isHidden());
  EXPECT_FALSE(view->videoPlayImageView()->isHidden());
  EXPECT_TRUE(view->geolocationsLabel()->isHidden());
  EXPECT_TRUE(view->bubbleImageView()->isHidden());
  EXPECT_TRUE(view->displayTextView()->isHidden());

  // An emotion stands without a bubble; its GIF plays as an animated picture.
  view->configureCellWithMessage(
      bubbleTestMessage(XHMessage::initWithEmotionPath(VELMO_SOURCE_DIR "/resources/Demo0.gif", "", std::nullopt),
                        XHBubbleSide::Sending));
  EXPECT_FALSE(view->emotionImageView()->isHidden());
  EXPECT_TRUE(view->bubbleImageView()->isHidden());
  EXPECT_TRUE(view->bubblePhotoImageView()->isHidden());
  ASSERT_NE(view->emotionImageView()->image(), nullptr);
  EXPECT_GT(view->emotionImageView()->image()->images().size(), 1u);

  // A file that is no GIF shows nothing, and says nothing.
  view->emotionImageView()->setImage(nullptr);
  view->configureCellWithMessage(bubbleTestMessage(
      XHMessage::initWithEmotionPath(VELMO_SOURCE_DIR "/resources/ChatPanelKitString.strings", "", std::nullopt),
      XHBubbleSide::Sending));
  EXPECT_EQ(view->emotionImageView()->image(), nullptr);
}

TEST_F(XHMessageBubbleViewTest, TextsAreMarkedOnceAndShared) {
  auto& helper = XHMessageBubbleHelper::sharedMessageBubbleHelper();
  const std::string text = "明天找我 13800138000 或看 www.velmo.cn";
  auto first = helper.bubbleAttributtedStringWithText(text);
  EXPECT_EQ(helper.bubbleAttributtedStringWithText(text), first) << "two rows with one text share its string";

  const size_t phone = text.find("138");
  const auto phoneAttributes = first->attributesAt(phone);
  EXPECT_EQ(phoneAttributes.foregroundColor, XHMessageBubbleHelper::kDetectedColor);
  EXPECT_EQ(phoneAttributes.link, "13800138000");
  EXPECT_EQ(first->attributesAt(text.find("www")).link, "http://www.velmo.cn");
  const auto dateAttributes = first->attributesAt(0);
  EXPECT_EQ(dateAttributes.foregroundColor, XHMessageBubbleHelper::kDetectedColor);
  EXPECT_FALSE(dateAttributes.link) << "a date is only coloured";
  EXPECT_TRUE(first->attributesAt(text.find("找")).empty());

  EXPECT_TRUE(helper.bubbleAttributtedStringWithText("plain words")->runs().front().attributes.empty());
  EXPECT_NE(helper.bubbleAttributtedStringWithText(""), helper.bubbleAttributtedStringWithText(""))
      << "the empty text is not cached";

  // The text view shows the same marked text.
  auto view = laidOut(bubbleTestText(text));
  EXPECT_EQ(view->displayTextView()->attributedText(), *first);

  for (size_t i = 0; i < XHMessageBubbleHelper::kCacheLimit + 5; ++i) {
    helper.bubbleAttributtedStringWithText("text " + std::to_string(i));
  }
  EXPECT_EQ(helper.cachedCount(), XHMessageBubbleHelper::kCacheLimit);
}

TEST_F(XHMessageBubbleViewTest, BubblePicturesAndTheVoiceAnimationComeFromTheBundle) {
  struct Case {
    XHBubbleSide side;
    unsigned long style;
    XHMessageMediaKind kind;
    const char* name;  // null: no picture
  };
  const std::vector<Case> cases = {
      {XHBubbleSide::Sending, 0, XHMessageMediaKind::Text, "weChatBubble_Sending_Solid"},
      {XHBubbleSide::Receiving, 0, XHMessageMediaKind::Voice, "weChatBubble_Receiving_Solid"},
      {XHBubbleSide::Sending, 0, XHMessageMediaKind::Emotion, "weChatBubble_Sending"},
      {XHBubbleSide::Receiving, 0, XHMessageMediaKind::LocalPosition, "weChatBubble_Receiving"},
      {XHBubbleSide::Sending, 1, XHMessageMediaKind::Text, nullptr},
      {static_cast<XHBubbleSide>(7), 0, XHMessageMediaKind::Text, nullptr},  // "weChatBubble_Solid" is no picture
  };
  for (const auto& c : cases) {
    auto image = XHMessageBubbleFactory::bubbleImageViewForType(c.side, c.style, c.kind);
    if (!c.name) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_EQ(image->name(), c.name);
    EXPECT_EQ(image->capInsets(), (ui::EdgeInsets{30, 28, 85, 28}));
  }

  for (auto side : {XHBubbleSide::Sending, XHBubbleSide::Receiving}) {
    auto voice = XHMessageVoiceFactory::messageVoiceAnimationImageViewWithBubbleMessageType(side);
    const std::string prefix = side == XHBubbleSide::Sending ? "Sender" : "Receiver";
    EXPECT_EQ(voice->frame(), (Rect{0, 0, 20, 20}));
    ASSERT_EQ(voice->animationImages().size(), 4u);
    EXPECT_EQ(voice->animationImages()[3]->name(), prefix + "VoiceNodePlaying003");
    EXPECT_EQ(voice->image()->name(), prefix + "VoiceNodePlaying");
    EXPECT_DOUBLE_EQ(voice->animationDuration(), 1);
    EXPECT_FALSE(voice->isAnimating());
  }
  auto none = XHMessageVoiceFactory::messageVoiceAnimationImageViewWithBubbleMessageType(static_cast<XHBubbleSide>(5));
  EXPECT_TRUE(none->animationImages().empty());
  EXPECT_EQ(none->image(), nullptr);
}

// A bubble of two lines is lower than its picture's caps, which shrink and meet inside a row of pixels: the fill
// runs unbroken across that row, without the lighter seam that two parts each covering part of the row left.
TEST_F(XHMessageBubbleViewTest, ATwoLineBubbleIsFilledWithoutASeam) {
  constexpr double kBubbleScale = 2;
  for (const auto side : {XHBubbleSide::Sending, XHBubbleSide::Receiving}) {
    SCOPED_TRACE(side == XHBubbleSide::Sending ? "sent" : "received");
    auto view = laidOut(bubbleTestText("ab\n长长长长", side));
    view->setBackgroundColor(ui::Color::whiteColor());
    const Rect bubble = view->bubbleImageView()->frame();
    const Rect text = view->displayTextView()->frame();
    ASSERT_EQ(bubble.height(), 66) << "two lines";
    const ui::ImagePtr picture = ui::render(*view, kBubbleScale);
    const ui::Bitmap& pixels = picture->bitmap();
    // The fill between the bubble's border and its text, on the side without the arrow, clear of the corners.
    const double fromX = side == XHBubbleSide::Sending ? bubble.minX() + 5 : text.maxX() + 3;
    const double toX = side == XHBubbleSide::Sending ? text.minX() - 3 : bubble.maxX() - 5;
    ASSERT_LT(fromX + 2, toX);
    const auto column = [&](double x) { return static_cast<int>(x * kBubbleScale); };
    const ui::Color fill = pixels.colorAt(column((fromX + toX) / 2), column(bubble.midY()));
    for (int y = column(bubble.minY() + 6); y < column(bubble.maxY() - 6); ++y) {
      for (int x = column(fromX); x < column(toX); ++x) {
        const ui::Color c = pixels.colorAt(x, y);
        ASSERT_LT(std::max({std::abs(c.red - fill.red), std::abs(c.green - fill.green), std::abs(c.blue - fill.blue)}),
                  0.02)
            << "pixel (" << x << ", " << y << ") is not the bubble's fill";
      }
    }
  }
}

}  // namespace
