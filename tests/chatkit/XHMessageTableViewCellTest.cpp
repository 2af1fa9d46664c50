// The message row: its height per kind, where avatar, name and bubble stand by side and badge (also when a row
// is reused for the other side), the timestamp text, the avatar, what taps and the edit menu report per kind,
// and what reuse clears.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHBubblePhotoImageView.h"
#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageBubbleView.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "platform/bundle/Bundle.h"
#include "platform/intl/DateFormatter.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/BadgeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TextField.h"
#include "support/DrawnInk.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;

std::shared_ptr<XHMessage> rowTestMessage(XHMessage message, XHBubbleSide side) {
  auto made = std::make_shared<XHMessage>(std::move(message));
  made->setBubbleMessageType(side);
  return made;
}

std::shared_ptr<XHMessage> rowTestOfKind(XHMessageMediaKind kind, XHBubbleSide side = XHBubbleSide::Receiving) {
  switch (kind) {
    case XHMessageMediaKind::Text:
      return rowTestMessage(XHMessage::initWithText("你好", "ann", std::nullopt), side);
    case XHMessageMediaKind::Photo:
      return rowTestMessage(XHMessage::initWithPhoto(nullptr, "", "", "ann", std::nullopt), side);
    case XHMessageMediaKind::Video:
      return rowTestMessage(XHMessage::initWithVideoConverPhoto(nullptr, "", "", "ann", std::nullopt), side);
    case XHMessageMediaKind::Voice:
      return rowTestMessage(XHMessage::initWithVoicePath("/tmp/v.amr", "", "12", "ann", std::nullopt), side);
    case XHMessageMediaKind::Emotion:
      return rowTestMessage(XHMessage::initWithEmotionPath("", "ann", std::nullopt), side);
    default:
      return rowTestMessage(XHMessage::initWithLocalPositionPhoto(nullptr, "", std::nullopt, "ann", std::nullopt),
                            side);
  }
}

struct RowTestEvent {
  std::string what;
  long kind = -1;
  long action = -1;
  ui::IndexPath indexPath;
  std::shared_ptr<XHMessageModel> message;
};

struct RowTestDelegate : XHMessageTableViewCellDelegate {
  std::vector<RowTestEvent> events;
  void multiMediaMessageDidSelectedOnMessage(const std::shared_ptr<XHMessageModel>& message,
                                             const ui::IndexPath& indexPath, XHMessageTableViewCell&) override {
    events.push_back({"media", -1, -1, indexPath, message});
  }
  void didDoubleSelectedOnTextMessage(const std::shared_ptr<XHMessageModel>& message,
                                      const ui::IndexPath& indexPath) override {
    events.push_back({"double", -1, -1, indexPath, message});
  }
  void didSelectedAvatarOnMessage(const std::shared_ptr<XHMessageModel>& message,
                                  const ui::IndexPath& indexPath) override {
    events.push_back({"avatar", -1, -1, indexPath, message});
  }
  void didSelectMenuItemWithBubbleMessageMediaType(XHMessageMediaKind kind, XHMenuActionKind action,
                                                   const ui::IndexPath& indexPath) override {
    events.push_back({"menu", static_cast<long>(kind), static_cast<long>(action), indexPath, nullptr});
  }
  void didSelectMenuItemOnMessage(const std::shared_ptr<XHMessageModel>& message, XHMessageMediaKind kind,
                                  XHMenuActionKind action, const ui::IndexPath& indexPath) override {
    XHMessageTableViewCellDelegate::didSelectMenuItemOnMessage(message, kind, action, indexPath);
    events.back().message = message;
  }
};

std::string rowTestKitString(const char* key) {
  return platform::Bundle::main().localizedString(key, "", "ChatPanelKitString");
}

class XHMessageTableViewCellTest : public velmo_test::UiTest {
 protected:
  XHMessageTableViewCellTest() { XHMessageBubbleView::setAppearanceFont(ui::Font::systemFont(16)); }

  // A row in the window, configured and laid out as the message list does it.
  std::shared_ptr<XHMessageTableViewCell> row(const std::shared_ptr<XHMessage>& message, bool timestamp = false) {
    auto cell = XHMessageTableViewCell::initWithMessage(message, timestamp, XHMessageTableViewCell::kReuseIdentifier);
    cell->setDelegate(delegate);
    cell->setFrame({0, 0, 320, XHMessageTableViewCell::calculateCellHeightWithMessage(*message, timestamp)});
    window->addSubview(cell);
    configure(*cell, message, timestamp);
    return cell;
  }

  static void configure(XHMessageTableViewCell& cell, const std::shared_ptr<XHMessage>& message, bool timestamp) {
    cell.setIndexPath({0, 3});
    cell.configureCellWithMessage(message, timestamp);
    cell.setFrame({0, 0, 320, XHMessageTableViewCell::calculateCellHeightWithMessage(*message, timestamp)});
    cell.layoutIfNeeded();
  }

  std::shared_ptr<RowTestDelegate> delegate = std::make_shared<RowTestDelegate>();
};

TEST_F(XHMessageTableViewCellTest, RowHeightsPerKind) {
  struct Case {
    XHMessageMediaKind kind;
    double without;
    double with;
  };
  const std::vector<Case> cases = {
      {XHMessageMediaKind::Voice, 91, 116},  // 42 is below the minimum of 50
      {XHMessageMediaKind::Photo, 161, 186},         {XHMessageMediaKind::Video, 161, 186},
      {XHMessageMediaKind::LocalPosition, 160, 185}, {XHMessageMediaKind::Emotion, 141, 166},
      {XHMessageMediaKind::Text, 41 + 50, 66 + 50},  // one line: 20 + 24 is below 50
  };
  for (const auto& c : cases) {
    const auto message = rowTestOfKind(c.kind);
    EXPECT_DOUBLE_EQ(XHMessageTableViewCell::calculateCellHeightWithMessage(*message, false), c.without);
    EXPECT_DOUBLE_EQ(XHMessageTableViewCell::calculateCellHeightWithMessage(*message, true), c.with);
  }
  // Three lines of 19.2 and two gaps of 3 make 63.6, rounded up to 64.
  const auto tall = rowTestMessage(XHMessage::initWithText("a\nb\nc", "", std::nullopt), XHBubbleSide::Sending);
  EXPECT_DOUBLE_EQ(XHMessageTableViewCell::calculateCellHeightWithMessage(*tall, false), 41 + 64 + 24);
}

TEST_F(XHMessageTableViewCellTest, GeometryBySideAndBadgeAlsoAfterReuse) {
  struct Case {
    XHBubbleSide side;
    bool badge;
    Rect avatar;
    ui::Point bubbleOrigin;
  };
  const std::vector<Case> cases = {
      {XHBubbleSide::Receiving, false, {8, 15, 50, 50}, {66, 8}},
      {XHBubbleSide::Receiving, true, {8, 35, 50, 50}, {66, 28}},
      {XHBubbleSide::Sending, false, {262, 15, 50, 50}, {0, 8}},
      {XHBubbleSide::Sending, true, {262, 35, 50, 50}, {0, 28}},
  };
  // One row, made for a received message and reused through every case, as the list does.
  auto cell = row(rowTestOfKind(XHMessageMediaKind::Text, XHBubbleSide::Receiving));
  for (const auto& c : cases) {
    configure(*cell, rowTestOfKind(XHMessageMediaKind::Text, c.side), c.badge);
    EXPECT_EQ(cell->avatarButton()->frame(), c.avatar);
    EXPECT_EQ(cell->messageBubbleView()->frame().origin, c.bubbleOrigin);
    // Centred under the avatar, as wide as the row lets it be on both sides of the avatar's middle.
    EXPECT_EQ(cell->userNameLabel()->frame(), (Rect{c.avatar.midX() - 33, c.avatar.maxY(), 66, 20}));
    EXPECT_EQ(cell->userNameLabel()->text(), "ann");
    EXPECT_EQ(cell->timestampLabel()->isHidden(), !c.badge);
    EXPECT_EQ(cell->timestampLabel()->frame(), (Rect{0, 5, 320, 20}));
    EXPECT_EQ(cell->bubbleMessageType(), c.side);
  }
  // A sent bubble ends against the avatar's margin: the bubble view is the row less 66.
  EXPECT_EQ(cell->messageBubbleView()->frame().width(), 254);
  EXPECT_TRUE(cell->avatarButton()->clipsToBounds());
  EXPECT_DOUBLE_EQ(cell->avatarButton()->cornerRadius(), 25);
}

// A long name under the avatar is cut with its "…" inside the row on either side: none of it runs off the screen.
TEST_F(XHMessageTableViewCellTest, ALongNameUnderTheAvatarEndsWithItsEllipsisInsideTheScreen) {
  window->setBackgroundColor(ui::Color::whiteColor());
  struct Case {
    XHBubbleSide side;
    const char* sender;
  };
  // Narrow letters fill the label to its last half point once cut; wide ones leave a margin either side.
  const std::vector<Case> cases = {{XHBubbleSide::Sending, "illimitable little lilies"},
                                   {XHBubbleSide::Receiving, "illimitable little lilies"},
                                   {XHBubbleSide::Sending, "周末一起喝咖啡的老朋友"}};
  for (const auto& [side, sender] : cases) {
    SCOPED_TRACE(sender);
    auto cell = row(rowTestMessage(XHMessage::initWithText("你好", sender, std::nullopt), side));
    auto picture = ui::renderScreen();
    ASSERT_TRUE(picture);
    // What is drawn under the avatar, from a little beside the name's label to the screen's edge on its side.
    const Rect name = cell->userNameLabel()->convertRect(cell->userNameLabel()->bounds(), nullptr);
    const Rect under = side == XHBubbleSide::Sending ? Rect(name.minX() - 4, name.y(), 320 - name.minX() + 4, 20)
                                                     : Rect(0, name.y(), name.maxX() + 4, 20);
    const auto ink = velmo_test::inkBounds(*picture, under, velmo_test::darkerThan(0.5));
    ASSERT_TRUE(ink);
    EXPECT_GT(ink->minX(), 0.5) << "the name's first letter is whole";
    EXPECT_LT(ink->maxX(), 319.5) << "the name's last mark is drawn before the screen's edge";
    // The last marks are the three dots of "…": narrow, apart, at the end of the name.
    const auto marks = velmo_test::inkRuns(*picture, under, velmo_test::darkerThan(0.5), 0.5);
    ASSERT_GE(marks.size(), 4u);
    for (size_t i = marks.size() - 3; i < marks.size(); ++i) {
      EXPECT_LT(marks[i].second - marks[i].first, 2.5) << "dot " << i;
    }
    cell->removeFromSuperview();
  }
}

TEST_F(XHMessageTableViewCellTest, TheBadgeSaysTodayYesterdayOrTheDate) {
  const platform::intl::DateFormatter reader("yyyy-MM-dd HH:mm:ss");
  app.process().manualClock().setWallTime(*reader.dateFromString("2026-12-13 10:00:00"));
  auto at = [&](const char* text) {
    auto message = rowTestOfKind(XHMessageMediaKind::Text);
    message->setTimestamp(reader.dateFromString(text));
    return message;
  };
  auto time = [](const std::shared_ptr<XHMessage>& m) {
    return platform::intl::DateFormatter::localizedStringFromDate(
        *m->timestamp(), platform::intl::DateFormatterStyle::None, platform::intl::DateFormatterStyle::Short);
  };
  const auto today = at("2026-12-13 08:05:00");
  const auto yesterday = at("2026-12-12 23:59:00");
  const auto earlier = at("2026-12-11 09:30:00");
  auto cell = row(today, true);
  EXPECT_EQ(cell->timestampLabel()->text(), rowTestKitString("Today") + " " + time(today));
  EXPECT_EQ(rowTestKitString("Today"), "今天");
  configure(*cell, yesterday, true);
  EXPECT_EQ(cell->timestampLabel()->text(), "昨天 " + time(yesterday));
  configure(*cell, earlier, true);
  EXPECT_EQ(cell->timestampLabel()->text(), platform::intl::DateFormatter::localizedStringFromDate(
                                                *earlier->timestamp(), platform::intl::DateFormatterStyle::Medium,
                                                platform::intl::DateFormatterStyle::None) +
                                                " " + time(earlier));
  EXPECT_NE(cell->timestampLabel()->text().find("11"), std::string::npos) << cell->timestampLabel()->text();

  // Reuse empties the badge; a row shown without one keeps it empty and hidden.
  cell->prepareForReuse();
  configure(*cell, today, false);
  EXPECT_EQ(cell->timestampLabel()->text(), "");
  EXPECT_TRUE(cell->timestampLabel()->isHidden());
}

TEST_F(XHMessageTableViewCellTest, TheAvatarIsTheMessagesPictureOrThePlaceholder) {
  auto plain = row(rowTestOfKind(XHMessageMediaKind::Text));
  auto shown = plain->avatarButton()->imageForState(ui::ControlState::Normal);
  ASSERT_NE(shown, nullptr);
  const auto placeholder = ui::Image::named("avatar");
  EXPECT_EQ(shown->size(), placeholder->size());
  EXPECT_EQ(shown->colorAtPoint({0.5, 0.5}).alpha, 0) << "the placeholder gets corners of 8";

  auto own = rowTestOfKind(XHMessageMediaKind::Text);
  auto picture = std::make_shared<ui::Image>(ui::Bitmap(10, 10), 1);
  own->setAvatar(picture);
  auto cell = row(own);
  EXPECT_EQ(cell->avatarButton()->imageForState(ui::ControlState::Normal), picture);

  // With an address as well, the placeholder shows at once while the address loads.
  own->setAvatarUrl("http://127.0.0.1:9/none.png");
  configure(*cell, own, false);
  EXPECT_EQ(cell->avatarButton()->imageForState(ui::ControlState::Normal), placeholder);

  cell->avatarButton()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  ASSERT_EQ(delegate->events.size(), 1u);
  EXPECT_EQ(delegate->events[0].what, "avatar");
  EXPECT_EQ(delegate->events[0].message, own);
  EXPECT_EQ(delegate->events[0].indexPath.row, 3);
}

TEST_F(XHMessageTableViewCellTest, TapsReportByKind) {
  struct Case {
    XHMessageMediaKind kind;
    int taps;
    bool onPhoto;
    const char* reported;  // null: nothing
  };
  const std::vector<Case> cases = {
      {XHMessageMediaKind::Photo, 1, true, "media"},         {XHMessageMediaKind::Video, 1, true, "media"},
      {XHMessageMediaKind::LocalPosition, 1, true, "media"}, {XHMessageMediaKind::Voice, 1, false, "media"},
      {XHMessageMediaKind::Text, 2, false, "double"},        {XHMessageMediaKind::Text, 1, false, nullptr},
  };
  auto cell = row(rowTestOfKind(XHMessageMediaKind::Text));
  for (const auto& c : cases) {
    delegate->events.clear();
    const auto message = rowTestOfKind(c.kind);
    configure(*cell, message, false);
    auto bubble = cell->messageBubbleView();
    ui::View& target = c.onPhoto ? static_cast<ui::View&>(*bubble->bubblePhotoImageView())
                                 : static_cast<ui::View&>(*bubble->bubbleImageView());
    EXPECT_EQ(target.gestureRecognizers().size(), 1u) << "earlier configurations leave no recogniser";
    EXPECT_ACTS(ui::tap(target, c.taps));
    if (!c.reported) {
      EXPECT_TRUE(delegate->events.empty());
      continue;
    }
    ASSERT_EQ(delegate->events.size(), 1u);
    EXPECT_EQ(delegate->events[0].what, c.reported);
    EXPECT_EQ(delegate->events[0].message, message);
  }

  // An emotion hides the picture its recogniser is on: a tap on it reaches only the row, which reports nothing.
  delegate->events.clear();
  configure(*cell, rowTestOfKind(XHMessageMediaKind::Emotion), false);
  EXPECT_ACTS(ui::tap(*cell->messageBubbleView()));
  EXPECT_TRUE(delegate->events.empty());

  // The voice's duration is shown beside its bubble.
  configure(*cell, rowTestOfKind(XHMessageMediaKind::Voice), false);
  EXPECT_EQ(cell->messageBubbleView()->voiceDurationLabel()->text(), "12''");
}

TEST_F(XHMessageTableViewCellTest, TheEditMenuByKind) {
  const std::string copy = rowTestKitString("copy");
  const std::string forward = rowTestKitString("transpond");
  ASSERT_EQ(copy, "复制");
  ASSERT_EQ(forward, "转发");
  auto& menu = ui::MenuController::shared();
  auto titles = [&] {
    std::vector<std::string> shown;
    for (const auto& item : menu.visibleItems()) shown.push_back(item.title);
    return shown;
  };
  // What each kind's long press shows, after a text's menu has set the items: the platform's delete first.
  struct Case {
    XHMessageMediaKind kind;
    std::vector<std::string> extra;
  };
  const std::vector<Case> cases = {
      {XHMessageMediaKind::Text, {forward, copy}},    {XHMessageMediaKind::Emotion, {forward, copy}},
      {XHMessageMediaKind::Photo, {forward}},         {XHMessageMediaKind::Voice, {forward}},
      {XHMessageMediaKind::Video, {forward}},  // video and location keep what the menu had last
      {XHMessageMediaKind::LocalPosition, {forward}},
  };
  auto cell = row(rowTestOfKind(XHMessageMediaKind::Text));
  for (const auto& c : cases) {
    configure(*cell, rowTestOfKind(c.kind), false);
    EXPECT_ACTS(ui::longPress(*cell->messageBubbleView()));
    ASSERT_TRUE(menu.isMenuVisible());
    auto shown = titles();
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), c.extra) << static_cast<long>(c.kind);
    EXPECT_TRUE(cell->isObservingMenuWillHide());
    EXPECT_FALSE(cell->isObservingMenuWillShow());
    // A tap on the row hides the menu.
    EXPECT_ACTS(ui::tap(*cell));
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(cell->isObservingMenuWillHide());
  }

  // The target is the bubble inset by 4 at top and bottom, in the row.
  configure(*cell, rowTestOfKind(XHMessageMediaKind::Text, XHBubbleSide::Receiving), false);
  EXPECT_ACTS(ui::longPress(*cell->messageBubbleView()));
  EXPECT_EQ(menu.targetRect(), (Rect{66, 8 + 12 + 4, 78, 44 - 8}));

  // Copy on a text: the text on the pasteboard, nothing reported.
  delegate->events.clear();
  EXPECT_ACTS(ui::tapMenuItem(copy));
  EXPECT_EQ(ui::Pasteboard::general().string(), "你好");
  EXPECT_TRUE(delegate->events.empty());

  // Copy on an emotion reports action 0 with kind 4; forward and delete report 1 and 2 with the row's kind.
  configure(*cell, rowTestOfKind(XHMessageMediaKind::Emotion), false);
  EXPECT_ACTS(ui::longPress(*cell->messageBubbleView()));
  EXPECT_ACTS(ui::tapMenuItem(copy));
  configure(*cell, rowTestOfKind(XHMessageMediaKind::Photo), false);
  EXPECT_ACTS(ui::longPress(*cell->messageBubbleView()));
  EXPECT_ACTS(ui::tapMenuItem(forward));
  EXPECT_ACTS(ui::longPress(*cell->messageBubbleView()));
  ASSERT_FALSE(menu.visibleItems().empty());
  EXPECT_ACTS(ui::tapMenuItem(menu.visibleItems().front().title));  // the platform's delete
  ASSERT_EQ(delegate->events.size(), 3u);
  EXPECT_EQ((std::vector<long>{delegate->events[0].kind, delegate->events[0].action}), (std::vector<long>{4, 0}));
  EXPECT_EQ((std::vector<long>{delegate->events[1].kind, delegate->events[1].action}), (std::vector<long>{1, 1}));
  EXPECT_EQ((std::vector<long>{delegate->events[2].kind, delegate->events[2].action}), (std::vector<long>{1, 2}));
  EXPECT_EQ(delegate->events[2].indexPath.row, 3);
}

TEST_F(XHMessageTableViewCellTest, TheMenuActsOnTheMessageItWasOpenedOnAfterTheRowWasReused) {
  auto& menu = ui::MenuController::shared();
  auto photo = rowTestOfKind(XHMessageMediaKind::Photo);
  auto text = rowTestMessage(XHMessage::initWithText("第一条", "ann", std::nullopt), XHBubbleSide::Receiving);
  auto other = rowTestMessage(XHMessage::initWithText("第二条", "ann", std::nullopt), XHBubbleSide::Receiving);
  for (const std::string& choice : {rowTestKitString("transpond"), std::string("删除")}) {
    auto cell = row(photo);
    EXPECT_ACTS(ui::longPress(*cell->messageBubbleView()));
    ASSERT_TRUE(menu.isMenuVisible());
    // The list reloads while the menu shows: the row now shows another message at another row.
    cell->setIndexPath({0, 7});
    cell->configureCellWithMessage(other, false);
    delegate->events.clear();
    EXPECT_ACTS(ui::tapMenuItem(choice));
    ASSERT_EQ(delegate->events.size(), 1u) << choice;
    EXPECT_EQ(delegate->events[0].message, photo) << choice;
    EXPECT_EQ(delegate->events[0].kind, static_cast<long>(XHMessageMediaKind::Photo)) << choice;
    EXPECT_EQ(delegate->events[0].indexPath.row, 3) << "the row the menu was opened on";
    cell->removeFromSuperview();
  }
  // A text's copy copies the text the menu was opened on, not what the reused row shows now.
  auto cell = row(text);
  EXPECT_ACTS(ui::longPress(*cell->messageBubbleView()));
  cell->configureCellWithMessage(other, false);
  EXPECT_ACTS(ui::tapMenuItem(rowTestKitString("copy")));
  EXPECT_EQ(ui::Pasteboard::general().string(), "第一条");
}

// The row acts on a long press only once it is first responder: it takes the focus from the text that had the
// keyboard, which goes down with its announcements while the menu shows, and copying a text gives the focus up.
// Where the text keeps its keyboard (its delegate will not end editing), no menu shows.
TEST_F(XHMessageTableViewCellTest, ALongPressTakesTheFocusAndTheKeyboardGoesDownWhileTheMenuShows) {
  struct Keeps : ui::TextFieldDelegate {
    bool keep = false;
    bool textFieldShouldEndEditing(ui::TextField&) override { return !keep; }
  };
  std::vector<std::string> heard;
  std::vector<platform::ObserverToken> tokens;
  for (const char* name : {ui::kKeyboardWillHideNotification, ui::kKeyboardDidHideNotification}) {
    tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, [&](const platform::Notification& n) { heard.push_back(n.name); }));
  }
  auto& menu = ui::MenuController::shared();
  auto& keyboard = ui::Keyboard::shared();
  auto keeps = std::make_shared<Keeps>();
  auto field = std::make_shared<ui::TextField>(Rect(10, 300, 300, 30));
  field->setDelegate(keeps);
  window->addSubview(field);
  auto cell = row(rowTestOfKind(XHMessageMediaKind::Text));

  keeps->keep = true;
  ASSERT_ACTS(ui::type(*field, ""));
  EXPECT_ACTS(ui::longPress(*cell->messageBubbleView()));
  EXPECT_FALSE(menu.isMenuVisible()) << "the text kept the focus";
  EXPECT_TRUE(keyboard.isVisible());
  EXPECT_FALSE(cell->isFirstResponder());

  keeps->keep = false;
  EXPECT_ACTS(ui::longPress(*cell->messageBubbleView()));
  EXPECT_TRUE(menu.isMenuVisible());
  EXPECT_TRUE(cell->isFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(keyboard.isVisible());
  app.advance(std::chrono::milliseconds(250));
  EXPECT_EQ(heard, (std::vector<std::string>{ui::kKeyboardWillHideNotification, ui::kKeyboardDidHideNotification}));
  EXPECT_GE(keyboard.hostView()->presentationFrame().minY(), window->bounds().height()) << "the keys are down";

  EXPECT_ACTS(ui::tapMenuItem(rowTestKitString("copy")));
  EXPECT_FALSE(cell->isFirstResponder());
  EXPECT_FALSE(keyboard.isVisible());
  // The text takes the keyboard back at a tap.
  EXPECT_ACTS(ui::tap(*field));
  EXPECT_TRUE(keyboard.isVisible());
}

TEST_F(XHMessageTableViewCellTest, ReuseClearsWhatTheLastMessageShowed) {
  auto voice = rowTestOfKind(XHMessageMediaKind::Voice);
  auto cell = row(voice, true);
  auto bubble = cell->messageBubbleView();
  ASSERT_NE(bubble->animationVoiceImageView()->image(), nullptr);
  configure(*cell, rowTestOfKind(XHMessageMediaKind::Text), false);
  bubble->bubblePhotoImageView()->setMessagePhoto(std::make_shared<ui::Image>(ui::Bitmap(2, 2), 1));
  bubble->emotionImageView()->setImage(std::make_shared<ui::Image>(ui::Bitmap(2, 2), 1));

  cell->prepareForReuse();
  EXPECT_EQ(bubble->animationVoiceImageView()->image(), nullptr);
  EXPECT_EQ(bubble->displayTextView()->text(), "");
  EXPECT_FALSE(bubble->displayTextView()->attributedText());
  EXPECT_EQ(bubble->bubblePhotoImageView()->messagePhoto(), nullptr);
  EXPECT_EQ(bubble->emotionImageView()->image(), nullptr);
  EXPECT_EQ(cell->timestampLabel()->text(), "");
  // The platform cell's own texts and picture never show.
  EXPECT_TRUE(cell->textLabel()->isHidden());
  EXPECT_TRUE(cell->imageView()->isHidden());
}

}  // namespace
