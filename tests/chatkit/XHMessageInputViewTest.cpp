/*
 * Exercises the chat input bar through a UI test harness: each test builds a bar with addBar, acts
 * on it with simulated taps, typing, held touches and advances of the run loop's clock, and
 * compares what the bar's delegate heard, as logged by InputBarWatcher, with the expected reports.
 * The fixture moves the bar onto the keyboard on each show and hide notification, so touches land
 * on it while typing. One watcher serves every bar, so each case clears its log, and for
 * recordings its answer, before acting, and removes its bar at the end. The last tests call the
 * static line-counting, height-limit and trimming helpers directly.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/StringMessageInputView.h"
#include "chatkit/XHMessageInputView.h"
#include "chatkit/XHMessageTextView.h"
#include "platform/device/Device.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"

using namespace std::chrono_literals;

namespace {

// Gives "none" where the bar made no such view, as for the face button when face is off, so a
// missing button compares as text like any frame.
std::string frameOf(const std::shared_ptr<ui::View>& view) { return view ? ui::toString(view->frame()) : "none"; }

// The chat screen as the bar sees it: every report written down. A recording is prepared 0.1 s after the
// finger went down, on the main loop, as the recorder answers; what the preparation block answered is kept.
class InputBarWatcher : public XHMessageInputViewDelegate {
 public:
  // The loop is held by reference, so a delayed answer posted on it must run while the app's loop
  // still exists.
  explicit InputBarWatcher(platform::RunLoop& loop) : loop_(loop) {}

  void inputTextViewDidBeginEditing(XHMessageTextView&) override { log.push_back("did begin editing"); }
  void inputTextViewWillBeginEditing(XHMessageTextView&) override { log.push_back("will begin editing"); }
  void didChangeSendVoiceAction(bool on) override { log.push_back(on ? "voice on" : "voice off"); }
  void didSendTextAction(const std::string& text) override { log.push_back("send \"" + text + "\""); }
  void didSelectedMultipleMediaAction() override { log.push_back("multimedia"); }
  // Logs the request first, then schedules the completion only when prepares is set; otherwise the
  // bar gets no answer and answered stays empty.
  void prepareRecordingVoiceActionWithCompletion(std::function<bool()> completion) override {
    log.push_back("prepare");
    if (!prepares) return;
    // Runs 100 ms later on the loop; answered keeps whatever the bar's completion returned, which
    // is false once the bar is gone.
    loop_.postAfter(100ms, [this, completion] { answered = completion(); });
  }
  void didStartRecordingVoiceAction() override { log.push_back("start"); }
  void didCancelRecordingVoiceAction() override { log.push_back("cancel"); }
  void didFinishRecoingVoiceAction() override { log.push_back("finish"); }
  void didDragOutsideAction() override { log.push_back("outside"); }
  void didDragInsideAction() override { log.push_back("inside"); }
  void didSendFaceAction(bool selected) override { log.push_back(selected ? "face on" : "face off"); }

  std::vector<std::string> log;
  bool prepares = true;
  // Empty until a scheduled completion runs, which tells "never answered" apart from "answered
  // false"; tests reset it per case.
  std::optional<bool> answered;

 private:
  platform::RunLoop& loop_;
};

// Defaults are the app's bar (voice and multimedia on, face off, flat); brace-initialised cases
// override fields in this order.
struct Switches {
  bool voice = true;
  bool multiMedia = true;
  bool face = false;
  long style = XHMessageInputViewStyleFlat;
};

// A bar across the bottom of the 320-point window, built with the switches given, the watcher its delegate. It
// stands on the keyboard while the keyboard is up, as the chat screen keeps it, where a finger can reach it.
class InputBarTest : public velmo_test::UiTest {
 protected:
  InputBarTest() {
    auto& center = app.process().notificationCenter();
    // On show and on hide alike, the bar's bottom is put on the top of the keyboard's end frame,
    // keeping its height and a width of 320.
    const auto standOn = [this](const platform::Notification& n) {
      // any_cast to a reference throws std::bad_any_cast if a notification carries anything other
      // than a KeyboardInfo.
      const auto& info = std::any_cast<const ui::KeyboardInfo&>(n.userInfo);
      // The bar is held weakly, so a notification arriving before any bar is added, or after it is
      // released, moves nothing.
      if (auto bar = bar_.lock()) {
        bar->setFrame({0, info.frameEnd.minY() - bar->frame().height(), 320, bar->frame().height()});
      }
    };
    // The observer tokens are kept in tokens_ for the fixture's lifetime.
    tokens_.push_back(center.addObserver(ui::kKeyboardWillShowNotification, standOn));
    tokens_.push_back(center.addObserver(ui::kKeyboardWillHideNotification, standOn));
  }

  std::shared_ptr<XHMessageInputView> addBar(Switches s = {}, double height = 45) {
    // Sits flush with the bottom of the 568-point-high window: a height of 45 puts the top at 523.
    auto made = std::make_shared<XHMessageInputView>(ui::Rect(0, 568 - height, 320, height));
    // Only the newest bar is tracked, so the keyboard observers move just that one.
    bar_ = made;
    // The switches and style are set before the bar enters the window, because the bar builds its
    // buttons and text view when it is added, as the first test's last part shows.
    made->setAllowsSendVoice(s.voice);
    made->setAllowsSendMultiMedia(s.multiMedia);
    made->setAllowsSendFace(s.face);
    made->setMessageInputViewStyle(s.style);
    made->setDelegate(watcher);
    window->addSubview(made);
    return made;
  }

  // Shared by every bar the fixture makes, so reports carry over between cases unless the log is
  // cleared.
  std::shared_ptr<InputBarWatcher> watcher = std::make_shared<InputBarWatcher>(app.loop());

 private:
  std::weak_ptr<XHMessageInputView> bar_;
  std::vector<platform::ObserverToken> tokens_;
};

TEST_F(InputBarTest, TheSwitchesAndTheStylePlaceTheButtonsAndTheTextView) {
  struct Case {
    const char* name;
    Switches switches;
    double height;
    // text view, voice, face, multimedia, hold-to-talk
    std::vector<std::string> frames;
  };
  // Frames are listed as text view, voice, face, multimedia, hold-to-talk; with face off,
  // multimedia ends at 8 + 36 = 44 and the text view starts 3 points later at 47.
  const std::vector<Case> cases = {
      {"the app's bar", {}, 45, {"(47,4.5,228,36)", "(276,5,36,36)", "none", "(8,5,36,36)", "(42,0,238,45)"}},
      {"everything",
       {true, true, true},
       45,
       {"(86,4.5,184,36)", "(276,5,36,36)", "(8,5,36,36)", "(44,5,36,36)", "(81,0,194,45)"}},
      {"voice only", {true, false, false}, 45, {"(6,4.5,276,36)", "(276,5,36,36)", "none", "none", "(1,0,286,45)"}},
      {"face and multimedia",
       {false, true, true},
       45,
       {"(86,4.5,228,36)", "none", "(8,5,36,36)", "(44,5,36,36)", "none"}},
      {"nothing, flat", {false, false, false}, 45, {"(6,4.5,308,36)", "none", "none", "none", "none"}},
      {"nothing, classic",
       {false, false, false, XHMessageInputViewStyleClassic},
       40,
       {"(4,3,312,36)", "none", "none", "none", "none"}},
      {"the app's switches, classic",
       {true, true, false, XHMessageInputViewStyleClassic},
       40,
       {"(45,3,228,36)", "(276,5,36,36)", "none", "(8,5,36,36)", "(40,0,238,40)"}},
      // A style the bar does not know leaves the text view without a frame; the buttons are placed all the same.
      {"an unknown style",
       {true, true, false, 7},
       45,
       {"(0,0,0,0)", "(276,5,36,36)", "none", "(8,5,36,36)", "(40,0,238,45)"}},
  };
  for (const auto& c : cases) {
    auto bar = addBar(c.switches, c.height);
    const std::vector<std::string> frames = {frameOf(bar->inputTextView()), frameOf(bar->voiceChangeButton()),
                                             frameOf(bar->faceSendButton()), frameOf(bar->multiMediaSendButton()),
                                             frameOf(bar->holdDownButton())};
    EXPECT_EQ(frames, c.frames) << c.name;
    // The bar's picture and the text view's look follow the style.
    const auto textView = bar->inputTextView();
    // "none" stands for a bar with no picture, which only an unknown style gives.
    const std::string picture = bar->image() ? bar->image()->name() : "none";
    if (c.switches.style == XHMessageInputViewStyleFlat) {
      EXPECT_EQ(picture, "input-bar-flat") << c.name;
      // Only the top 2 points of the flat picture are held fixed when it stretches.
      EXPECT_EQ(bar->image()->capInsets(), (ui::EdgeInsets{2, 0, 0, 0})) << c.name;
      EXPECT_EQ(textView->borderWidth(), 0.65) << c.name;
      EXPECT_EQ(textView->cornerRadius(), 6) << c.name;
      EXPECT_TRUE(textView->backgroundColor().isClear()) << c.name;
      EXPECT_EQ(bar->backgroundColor().red255(), 255) << c.name;
    } else if (c.switches.style == XHMessageInputViewStyleClassic) {
      EXPECT_EQ(picture, "input-bar-background") << c.name;
      std::shared_ptr<ui::View> cover;
      // Searches the bar's subviews for the classic style's cover by its image name; if several
      // matched, the last one would win.
      for (const auto& v : bar->subviews()) {
        auto* picture = dynamic_cast<ui::ImageView*>(v.get());
        if (picture && picture->image() && picture->image()->name() == "input-field-cover") cover = v;
      }
      ASSERT_NE(cover, nullptr) << c.name;
      // The cover overhangs the text view by one point each side over the full 40 points: for a
      // text view at x 45, width 228, that is (44,0,230,40).
      EXPECT_EQ(ui::toString(cover->frame()),
                "(" + std::to_string(static_cast<int>(textView->frame().x() - 1)) + ",0," +
                    std::to_string(static_cast<int>(textView->frame().width() + 2)) + ",40)")
          << c.name;
    } else {
      EXPECT_EQ(picture, "none") << c.name;
    }
    // Typing mode to begin with: the hold-to-talk button is there but not seen.
    if (auto hold = bar->holdDownButton()) {
      EXPECT_EQ(hold->alpha(), 0) << c.name;
      EXPECT_EQ(hold->titleForState(ui::ControlState::Normal), "按住 说话");
      EXPECT_EQ(hold->titleForState(ui::ControlState::Highlighted), "松开 发送");
      EXPECT_EQ(hold->currentBackgroundImage()->name(), "VoiceBtn_Black");
      EXPECT_EQ(hold->currentBackgroundImage()->capInsets(), (ui::EdgeInsets{9, 9, 9, 9}));
    }
    // Taken out so the next case's bar is the only one in the window.
    bar->removeFromSuperview();
  }

  // Built once per addition: brought to the front it stays as it is, added again it builds a second set.
  auto bar = addBar();
  // A second view is added so the bar is no longer frontmost; moving it above that view is a
  // reorder, not an addition, and the 4 subviews stay.
  window->addSubview(std::make_shared<ui::View>());
  window->insertSubviewAbove(bar, *window->subviews().back());
  EXPECT_EQ(bar->subviews().size(), 4u);
  auto other = std::make_shared<ui::View>(window->bounds());
  window->addSubview(other);
  // Moving the bar into another superview counts as a new addition and builds a second set,
  // doubling the subviews to 8.
  other->addSubview(bar);
  EXPECT_EQ(bar->subviews().size(), 8u);
}

TEST_F(InputBarTest, TheVoiceButtonParksTheTypedTextAndBringsItBack) {
  struct Case {
    const char* name;
    std::string typed;
  };
  // The typed text has leading, inner and trailing spaces, to show it is parked and brought back
  // untrimmed.
  for (const Case& c : std::vector<Case>{{"a text", "  明天 见 "}, {"no text", ""}}) {
    auto bar = addBar();
    auto textView = bar->inputTextView();
    auto voice = bar->voiceChangeButton();
    auto hold = bar->holdDownButton();
    ASSERT_ACTS(ui::type(*textView, c.typed));
    // Clears the begin-editing reports from typing, so the log holds only what the two voice taps
    // cause.
    watcher->log.clear();

    // First tap: the text leaves the view for inputedText, the keyboard is given up, and the hold
    // button takes the text view's place.
    ASSERT_ACTS(ui::tap(*voice));
    EXPECT_TRUE(voice->isSelected()) << c.name;
    EXPECT_EQ(textView->text(), "") << c.name;
    EXPECT_EQ(bar->inputedText(), c.typed) << c.name;
    EXPECT_FALSE(textView->isFirstResponder()) << c.name;
    EXPECT_EQ(hold->alpha(), 1) << c.name;
    EXPECT_EQ(textView->alpha(), 0) << c.name;
    // The swap is a 0.2 s fade.
    EXPECT_EQ(ui::Animator::current().records().back().duration, 0.2) << c.name;
    // The model alpha is final at once, but the presentation alpha follows the animation and reads
    // 0 until 200 ms have passed.
    EXPECT_EQ(hold->presentationAlpha(), 0) << c.name;
    app.advance(200ms);
    EXPECT_EQ(hold->presentationAlpha(), 1) << c.name;
    EXPECT_EQ(ui::findByAccessibilityId(XHMessageInputView::kHoldDownButtonId), hold) << c.name;

    // Second tap undoes the first; making the text view first responder again is why the editing
    // reports fall between voice on and voice off.
    ASSERT_ACTS(ui::tap(*voice));
    EXPECT_FALSE(voice->isSelected()) << c.name;
    EXPECT_EQ(textView->text(), c.typed) << c.name;
    EXPECT_EQ(bar->inputedText(), "") << c.name;
    EXPECT_TRUE(textView->isFirstResponder()) << c.name;
    EXPECT_EQ(hold->alpha(), 0) << c.name;
    EXPECT_EQ(textView->alpha(), 1) << c.name;
    EXPECT_EQ(watcher->log,
              (std::vector<std::string>{"voice on", "will begin editing", "did begin editing", "voice off"}))
        << c.name;
    // Gives up the focus so the next case does not begin with the keyboard up.
    EXPECT_TRUE(textView->resignFirstResponder());
    bar->removeFromSuperview();
  }
}

TEST_F(InputBarTest, TheFaceAndMultimediaButtonsAndTheTextViewSetTheButtonsSelectedStates) {
  auto bar = addBar({true, true, true});
  auto voice = bar->voiceChangeButton();
  auto face = bar->faceSendButton();
  auto textView = bar->inputTextView();
  struct Step {
    std::shared_ptr<ui::View> tapped;  // null: the text view begins editing
    bool voiceSelected;
    bool faceSelected;
    double holdAlpha;
    std::string report;
  };
  // The face button selects itself and turns the voice button the other way; voice mode does the same to the
  // face button; the multimedia button deselects the face; beginning to type deselects both.
  const std::vector<Step> steps = {
      {face, false, true, 0, "face on"},
      {face, true, false, 0, "face off"},
      {voice, false, false, 0, "voice off"},
      {bar->multiMediaSendButton(), false, false, 0, "multimedia"},
      {voice, true, false, 1, "voice on"},
      {face, false, true, 0, "face on"},
      {nullptr, false, false, 0, "will begin editing"},
  };
  // Each step taps one view, or begins editing for a null step, then checks both buttons'
  // selection, the hold button's alpha and the last report.
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    watcher->log.clear();
    if (s.tapped) {
      ASSERT_ACTS(ui::tap(*s.tapped));
    } else {
      ASSERT_TRUE(textView->becomeFirstResponder());
    }
    EXPECT_EQ(voice->isSelected(), s.voiceSelected) << "step " << i;
    EXPECT_EQ(face->isSelected(), s.faceSelected) << "step " << i;
    // The hold button shows only in voice mode; the face tap after voice on leaves that mode and
    // hides it again.
    EXPECT_EQ(bar->holdDownButton()->alpha(), s.holdAlpha) << "step " << i;
    ASSERT_FALSE(watcher->log.empty()) << "step " << i;
    // Beginning to edit logs will and then did begin editing, so when the last entry is did begin
    // editing the first entry is compared instead.
    EXPECT_EQ(watcher->log.back() == "did begin editing" ? watcher->log.front() : watcher->log.back(), s.report)
        << "step " << i;
  }
}

TEST_F(InputBarTest, TheSendKeySendsTheTextAsItStandsAndTypesNoLineFeed) {
  auto bar = addBar();
  auto textView = bar->inputTextView();
  EXPECT_EQ(textView->returnKeyType(), ui::ReturnKeyType::Send);

  // Empty: the Send key is greyed out and sends nothing.
  ASSERT_ACTS(ui::type(*textView, ""));
  // Return on an empty text view sends nothing: only the two editing reports from typing remain.
  ASSERT_ACTS(ui::pressReturn(*textView));
  EXPECT_EQ(watcher->log, (std::vector<std::string>{"will begin editing", "did begin editing"}));

  watcher->log.clear();
  ASSERT_ACTS(ui::type(*textView, "  周末 一起吃饭 "));
  ASSERT_ACTS(ui::pressReturn(*textView));
  // The text goes out exactly as typed, spaces kept, and stays in the view afterwards.
  EXPECT_EQ(watcher->log, (std::vector<std::string>{"send \"  周末 一起吃饭 \""}));
  EXPECT_EQ(textView->text(), "  周末 一起吃饭 ");
  // A line feed typed in the middle sends what came before it and is itself never typed.
  textView->setText("");
  watcher->log.clear();
  // The line feed sends what was typed before it, then is dropped, so the character after it joins
  // the first one in the view.
  ASSERT_ACTS(ui::type(*textView, "好\n的"));
  EXPECT_EQ(watcher->log, (std::vector<std::string>{"send \"好\""}));
  EXPECT_EQ(textView->text(), "好的");
  EXPECT_TRUE(textView->isFirstResponder());

  // Ending the editing gives the keyboard up.
  EXPECT_TRUE(textView->resignFirstResponder());
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
}

TEST_F(InputBarTest, AHeldTouchRecordsOnlyOnceThePreparationAnswersWhileTheFingerIsDown) {
  struct Case {
    const char* name;
    bool prepares;
    // "wait" lets 0.5 s pass (the preparation takes 0.1 s); "out", "in", "up" move the finger; "gone" removes
    // the bar from the screen and lets it go.
    std::vector<std::string> steps;
    std::vector<std::string> reports;
    std::optional<bool> answered;
    bool cancelled;
    bool recording;
  };
  // Each case gives the reports, the preparation's answer, and the cancelled and recording flags
  // after the final 500 ms; lifting before the 0.1 s preparation gives answered false, cancelled
  // true and no start.
  const std::vector<Case> cases = {
      {"lifted inside", true, {"wait", "up"}, {"prepare", "start", "finish"}, true, false, true},
      {"lifted outside", true, {"wait", "out", "up"}, {"prepare", "start", "outside", "cancel"}, true, false, true},
      {"out and back in",
       true,
       {"wait", "out", "wait", "in", "up"},
       {"prepare", "start", "outside", "inside", "finish"},
       true,
       false,
       true},
      {"lifted before the preparation", true, {"up", "wait"}, {"prepare"}, false, true, false},
      {"slid off before the preparation", true, {"out", "wait", "up"}, {"prepare"}, false, true, false},
      {"a delegate that does not prepare", false, {"wait", "out", "in", "up"}, {"prepare"}, std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    auto bar = addBar();
    // The shared watcher is reset for each case: whether it prepares, its answer and its log.
    watcher->prepares = c.prepares;
    watcher->answered.reset();
    watcher->log.clear();
    // Enters voice mode, drops that report, and lets the 0.2 s fade finish so the hold button is
    // shown to the finger.
    ASSERT_ACTS(ui::tap(*bar->voiceChangeButton()));
    watcher->log.clear();
    app.advance(200ms);
    auto hold = bar->holdDownButton();
    ui::HeldTouch finger;
    ASSERT_ACTS(finger.press(*hold));
    // While held the button asks to be let go to send.
    EXPECT_EQ(hold->currentTitle(), "松开 发送") << c.name;
    for (const auto& step : c.steps) {
      if (step == "wait") app.advance(500ms);
      if (step == "out") EXPECT_ACTS(finger.dragOut());
      if (step == "in") EXPECT_ACTS(finger.dragIn());
      if (step == "up") EXPECT_ACTS(finger.release());
    }
    // A last 500 ms lets a pending preparation answer in cases whose steps end without a wait.
    app.advance(500ms);
    EXPECT_EQ(watcher->log, c.reports) << c.name;
    EXPECT_EQ(watcher->answered, c.answered) << c.name;
    EXPECT_EQ(bar->isCancelled(), c.cancelled) << c.name;
    EXPECT_EQ(bar->isRecording(), c.recording) << c.name;
    // Every case's steps lift the finger, so the title is back to the resting one.
    EXPECT_EQ(hold->currentTitle(), "按住 说话") << c.name;
    bar->removeFromSuperview();
  }
}

TEST_F(InputBarTest, TheNextTouchStartsAfreshAndAGoneBarAnswersNo) {
  auto bar = addBar();
  ASSERT_ACTS(ui::tap(*bar->voiceChangeButton()));
  app.advance(200ms);
  auto hold = bar->holdDownButton();
  {
    ui::HeldTouch finger;
    ASSERT_ACTS(finger.press(*hold));
    app.advance(200ms);
    ASSERT_ACTS(finger.release());
  }
  EXPECT_TRUE(bar->isRecording());
  // The next finger down clears what the last touch left, before the preparation answers.
  watcher->log.clear();
  ui::HeldTouch finger;
  // Pressing again clears both flags at once, before the new preparation answers.
  ASSERT_ACTS(finger.press(*hold));
  EXPECT_FALSE(bar->isRecording());
  EXPECT_FALSE(bar->isCancelled());
  // The bar goes (the chat screen closed) while the recorder prepares: the preparation answers no.
  bar->removeFromSuperview();
  hold.reset();
  bar.reset();
  // The completion runs after the bar is released: it answers false and nothing past prepare is
  // reported.
  app.advance(200ms);
  EXPECT_EQ(watcher->answered, false);
  EXPECT_EQ(watcher->log, (std::vector<std::string>{"prepare"}));
}

TEST_F(InputBarTest, LinesAreCountedByCharactersAndByLineFeedsAndTheTextViewGrowsToShowItsEnd) {
  struct Count {
    std::string text;
    long byCharacters;
    long byLineFeeds;
  };
  // The counts by characters match the length divided by the per-line maximum, rounded down, plus
  // one: with 33 a line, 32 give 1, 33 give 2, 200 give 7. By line feeds, none give 2 and four
  // give 6.
  const std::vector<Count> counts = {
      {"", 1, 2},
      {std::string(32, 'a'), 1, 2},
      {std::string(33, 'a'), 2, 2},
      {std::string(66, 'a'), 3, 2},
      {std::string(200, 'a'), 7, 2},
      {"一\n二\n三\n四\n五", 1, 6},
  };
  // Counted in the platform's units: 33 Chinese characters fill a line as 33 Latin ones do.
  std::string chinese;
  // Each character is three UTF-8 bytes; counting 99 bytes would give 4 lines, not the expected 2.
  for (int i = 0; i < 33; ++i) chinese += "字";
  EXPECT_EQ(XHMessageTextView::numberOfLinesForMessage(chinese), 2);
  for (const auto& c : counts) {
    EXPECT_EQ(XHMessageTextView::numberOfLinesForMessage(c.text), c.byCharacters) << c.text;
    EXPECT_EQ(message_input_view::numberOfLines(c.text), c.byLineFeeds) << c.text;
  }
  // Phone limits: at most 3 lines and a height of 144.
  EXPECT_EQ(XHMessageInputView::maxLines(), 3);
  EXPECT_EQ(XHMessageInputView::maxHeight(), 144);

  struct Growth {
    const char* name;
    std::string text;
    double change;
    double inset;
    bool scrolledToTheEnd;
  };
  // Each case grows the text view by change, then checks a height of 36 + change; only texts past
  // the 3-line limit get a vertical inset of 4 and are scrolled to their end.
  const std::vector<Growth> growths = {
      {"one short line", "你好", 0, 0, false},
      {"two lines by characters", std::string(40, 'a'), 20, 0, false},
      {"200 characters", std::string(200, 'a'), 70, 4, true},
      {"five short lines", "一\n二\n三\n四\n五", 36, 4, true},
  };
  for (const auto& g : growths) {
    auto bar = addBar();
    auto textView = bar->inputTextView();
    textView->setText(g.text);
    // The test passes the height change itself; the bar does not work it out from the text here.
    bar->adjustTextViewHeightBy(g.change);
    EXPECT_EQ(ui::toString(textView->frame()), "(47,4.5,228," + std::to_string(static_cast<int>(36 + g.change)) + ")")
        << g.name;
    EXPECT_EQ(textView->contentInset(), (ui::EdgeInsets{g.inset, 0, g.inset, 0})) << g.name;
    EXPECT_TRUE(textView->isScrollEnabled()) << g.name;
    // end is how far the content can scroll; requiring it to be positive keeps an offset of 0 from
    // passing as scrolled to the end.
    const double end = textView->contentSize().height - textView->bounds().height();
    if (g.scrolledToTheEnd) {
      EXPECT_GT(end, 0) << g.name;
      EXPECT_EQ(textView->contentOffset().y, end) << g.name;
    } else {
      EXPECT_EQ(textView->contentOffset().y, 0) << g.name;
    }
    bar->removeFromSuperview();
  }
  // Shrinking takes the height back.
  auto bar = addBar();
  // Growing by 20 and then shrinking by 20 brings the height back to 36.
  bar->inputTextView()->setText(std::string(40, 'a'));
  bar->adjustTextViewHeightBy(20);
  bar->inputTextView()->setText("好");
  bar->adjustTextViewHeightBy(-20);
  EXPECT_EQ(ui::toString(bar->inputTextView()->frame()), "(47,4.5,228,36)");

  // A pad fits more on a line and lets the text grow further.
  platform::Device::current().updateProfile(
      [](platform::DeviceProfile& p) { p.interfaceIdiom = platform::UserInterfaceIdiom::Pad; });
  EXPECT_EQ(XHMessageTextView::maxCharactersPerLine(), 109);
  EXPECT_EQ(XHMessageTextView::numberOfLinesForMessage(std::string(218, 'a')), 3);
  EXPECT_EQ(XHMessageInputView::maxLines(), 8);
  EXPECT_EQ(XHMessageInputView::maxHeight(), 324);
}

TEST(MessageInputViewTextTest, TrimmingTakesWhiteSpaceAndLineFeedsFromBothEndsOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  // Covers empty and all-whitespace input, plain padding, and padding given as escaped UTF-8
  // bytes; a space inside the text always survives.
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\n ", ""},
      {"  你好 世界\n", "你好 世界"},
      {"\xE3\x80\x80全角空格\xE3\x80\x80", "全角空格"},
      {"\xC2\xA0"
       "a b"
       "\xE2\x80\xA8",
       "a b"},
      {"无空白", "无空白"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_input_view::stringByTrimingWhitespace(c.text), c.trimmed) << c.text;
}

}  // namespace
