/*
 * Tests text fields and text views against the shared keyboard, driving them through the ui
 * helpers (type, tap, pressReturn, deleteBackward, tapLink) and the fixture's simulated clock. The
 * fixture records each keyboard show and hide notification, with its frames, curve and duration,
 * into one log. FieldWatcher appends its delegate callbacks to that same log, so a test can check
 * the exact interleaving of delegate calls and notifications. The Did notifications arrive only
 * once app.advance moves the clock by the 0.25 s duration, so several tests advance 250 ms before
 * their next step. Later tests inspect rendered pixels and the view tree through describe and the
 * find helpers.
 */
#include <gtest/gtest.h>

#include <any>
#include <cmath>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/UiTest.h"

namespace {

using std::chrono::milliseconds;
using ui::Rect;

// Writes down the keyboard's notifications with their frames, and the text inputs' reports.
class TextInputTest : public velmo_test::UiTest {
 protected:
  // Subscribes to all four keyboard notifications before any test acts, so the first show is
  // already recorded. It then places the shared field in the window, because a field outside a
  // window cannot take the keyboard.
  TextInputTest() {
    for (const char* name : {ui::kKeyboardWillShowNotification, ui::kKeyboardDidShowNotification,
                             ui::kKeyboardWillHideNotification, ui::kKeyboardDidHideNotification}) {
      // The tokens returned by addObserver are kept for the fixture's lifetime alongside the log
      // they write to.
      tokens.push_back(
          platform::NotificationCenter::defaultCenter().addObserver(name, [this](const platform::Notification& n) {
            // The keyboard posts a KeyboardInfo as userInfo; any_cast to a reference throws
            // std::bad_any_cast if a notification with one of these names carries anything else.
            const auto& info = std::any_cast<const ui::KeyboardInfo&>(n.userInfo);
            // The first ten characters of the name are dropped, so entries begin at the readable
            // part, e.g. "WillShowNotification". std::to_string on the duration gives "0.250000",
            // and substr(0, 4) trims that to "0.25".
            log.push_back(n.name.substr(10) + " " + ui::toString(info.frameBegin) + "->" + ui::toString(info.frameEnd) +
                          " curve " + std::to_string(info.animationCurve) + " " +
                          std::to_string(info.animationDuration).substr(0, 4));
          }));
    }
    // Frame (10, 100, 300, 30); the clear-button test relies on the 300 width, since its button
    // sits at x 272 = 300 - 28.
    field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 30));
    field->setPlaceholder("请输入手机号");
    window->addSubview(field);
  }

  // Shared by the notification observers and any FieldWatcher pointed at it, so one vector shows
  // their relative order.
  std::vector<std::string> log;
  std::vector<platform::ObserverToken> tokens;
  std::shared_ptr<ui::TextField> field;
};

// Delegate that logs each callback into the fixture's log and answers from its switches. log
// starts null and every callback dereferences it, so it must be set before the watcher becomes a
// delegate.
struct FieldWatcher : ui::TextFieldDelegate {
  std::vector<std::string>* log = nullptr;
  bool allowEnd = true;
  bool allowReturn = true;
  // Maximum text length after an edit, counted with ui::textLength in the same units as the ranges
  // the field reports.
  size_t limit = 100;

  bool textFieldShouldBeginEditing(ui::TextField&) override {
    log->push_back("should begin");
    return true;
  }
  void textFieldDidBeginEditing(ui::TextField&) override { log->push_back("did begin"); }
  bool textFieldShouldEndEditing(ui::TextField&) override {
    log->push_back("should end");
    return allowEnd;
  }
  void textFieldDidEndEditing(ui::TextField&) override { log->push_back("did end"); }
  bool shouldChangeCharactersInRange(ui::TextField& f, ui::TextRange range, const std::string& text) override {
    log->push_back("change " + std::to_string(range.location) + "," + std::to_string(range.length) + " \"" + text +
                   "\"");
    // Accepts an edit when the resulting length stays within limit: current length, minus the
    // replaced length, plus the inserted length. With "墨😀" (3 units), inserting "ab" at 3,0 gives
    // 3 - 0 + 2 = 5, which is over a limit of 4.
    return ui::textLength(f.text()) - range.length + ui::textLength(text) <= limit;
  }
  bool textFieldShouldReturn(ui::TextField&) override {
    log->push_back("should return");
    return allowReturn;
  }
};

// Checks the order begin → WillShow → first change. The keyboard slides from y 568 to 568 - 216 =
// 352, and DidShow waits for exactly 250 ms on the clock.
TEST_F(TextInputTest, FocusRaisesTheKeyboardAfterTheFieldBeganAndDidShowFollowsOnTheClock) {
  auto watcher = std::make_shared<FieldWatcher>();
  watcher->log = &log;
  field->setDelegate(watcher);
  ASSERT_ACTS(ui::type(*field, "138"));
  EXPECT_EQ(log, (std::vector<std::string>{"should begin", "did begin",
                                           "WillShowNotification (0,568,320,216)->(0,352,320,216) curve 7 0.25",
                                           "change 0,0 \"138\""}));
  EXPECT_TRUE(ui::Keyboard::shared().isVisible());
  EXPECT_EQ(ui::Keyboard::shared().firstResponder(), field);
  log.clear();
  // One millisecond short of the 0.25 s duration, so DidShow must still be pending.
  app.advance(milliseconds(249));
  EXPECT_TRUE(log.empty());
  app.advance(milliseconds(1));
  EXPECT_EQ(log, (std::vector<std::string>{"DidShowNotification (0,568,320,216)->(0,352,320,216) curve 7 0.25"}));

  // Moving to a text view keeps the keyboard up: the field ends, the keyboard shows again, nothing hides.
  auto notes = std::make_shared<ui::TextView>(Rect(10, 150, 300, 80));
  window->addSubview(notes);
  log.clear();
  ASSERT_ACTS(ui::type(*notes, "你好"));
  // The WillShow frames begin and end at 352 because the keyboard is already up; no hide pair
  // appears in between.
  EXPECT_EQ(log, (std::vector<std::string>{"should end", "did end",
                                           "WillShowNotification (0,352,320,216)->(0,352,320,216) curve 7 0.25"}));
  EXPECT_FALSE(field->isFirstResponder());
  app.advance(milliseconds(250));

  // Resigning with no one taking over lowers it.
  log.clear();
  // Resigning is synchronous for visibility, while the Will/Did hide pair is only checked after
  // the clock has run.
  EXPECT_TRUE(notes->resignFirstResponder());
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  app.advance(milliseconds(250));
  EXPECT_EQ(log, (std::vector<std::string>{"WillHideNotification (0,352,320,216)->(0,568,320,216) curve 7 0.25",
                                           "DidHideNotification (0,352,320,216)->(0,568,320,216) curve 7 0.25"}));

  // A field that will not end keeps the keyboard from the next input; with animations off all comes at once.
  ui::View::setAnimationsEnabled(false);
  // Focuses the field again so that it holds the keyboard when the refusal below is tested.
  ASSERT_ACTS(ui::type(*field, "0"));
  watcher->allowEnd = false;
  log.clear();
  // The field's "should end" answers false, so the text view cannot take over and the type action
  // fails.
  EXPECT_FALSE(ui::type(*notes, "x").ok);
  EXPECT_TRUE(field->isFirstResponder());
  watcher->allowEnd = true;
  EXPECT_TRUE(field->resignFirstResponder());
  // Five entries: "should end" from the refused switch, "should end" again from this resign, the
  // hide pair delivered at once because animations are off, then "did end" last.
  EXPECT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "should end");
  EXPECT_EQ(log[2].substr(0, 20), "WillHideNotification");
  EXPECT_EQ(log[3].substr(0, 19), "DidHideNotification");
  EXPECT_EQ(log[4], "did end");
}

// Positions are in UTF-16 units: "墨" takes one, and "😀" is a surrogate pair taking two, so the
// third edit starts at 3 and the deletion removes range 1,2.
TEST_F(TextInputTest, TypingGoesThroughTheDelegateInUtf16RangesAndReportsEveryChange) {
  auto watcher = std::make_shared<FieldWatcher>();
  watcher->log = &log;
  // Small enough that "ab" after three units of text exceeds it, as traced in
  // shouldChangeCharactersInRange.
  watcher->limit = 4;
  field->setDelegate(watcher);
  std::vector<std::string> changes;
  field->addTarget(ui::ControlEvents::EditingChanged, [&](ui::Control&) { changes.push_back("changed"); });
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      ui::kTextFieldTextDidChangeNotification, [&](const platform::Notification& n) {
        // The text-did-change notification carries its sender as a shared_ptr<View>; comparing
        // against field tells whether this field posted it.
        auto sender = std::any_cast<std::shared_ptr<ui::View>>(n.userInfo);
        changes.push_back(sender == field ? "posted by the field" : "posted by another");
      });
  ASSERT_ACTS(ui::type(*field, "墨"));
  ASSERT_ACTS(ui::type(*field, "😀"));
  // The action itself still succeeds; the refusal shows only in the text and in the missing change
  // reports.
  ASSERT_ACTS(ui::type(*field, "ab"));  // would make 5 units: refused
  EXPECT_EQ(field->text(), "墨😀");
  ASSERT_ACTS(ui::deleteBackward(*field));
  EXPECT_EQ(field->text(), "墨");
  std::vector<std::string> edits;
  for (const auto& line : log) {
    if (line.rfind("change", 0) == 0) edits.push_back(line);
  }
  EXPECT_EQ(edits, (std::vector<std::string>{"change 0,0 \"墨\"", "change 1,0 \"😀\"", "change 3,0 \"ab\"",
                                             "change 1,2 \"\""}));
  // Three accepted edits, each reported first through the EditingChanged target and then through
  // the notification; the refused "ab" produces neither.
  EXPECT_EQ(changes, (std::vector<std::string>{"changed", "posted by the field", "changed", "posted by the field",
                                               "changed", "posted by the field"}));
  // Text set by code reports nothing; what shows is the text, bullets when secret, or the placeholder.
  field->setText("1234");
  // Still six: setText triggers neither the target nor the notification.
  EXPECT_EQ(changes.size(), 6u);
  field->setSecureTextEntry(true);
  // The four characters of "1234" are drawn as four bullets once secure entry is on.
  EXPECT_NE(ui::findByText("••••"), nullptr);
  field->setText("");
  // With empty text the placeholder is drawn, and findByText resolves it to the field itself.
  EXPECT_EQ(ui::findByText("请输入手机号"), field);
}

TEST_F(TextInputTest, TheReturnKeyAsksTheDelegateAndEndsEditingWhenSomethingListens) {
  auto watcher = std::make_shared<FieldWatcher>();
  watcher->log = &log;
  field->setDelegate(watcher);
  int exits = 0;
  // The newline is treated as a return press; with no EditingDidEndOnExit target the field keeps
  // editing, even though the delegate allows the return.
  ASSERT_ACTS(ui::type(*field, "a\n"));
  EXPECT_TRUE(field->isFirstResponder()) << "nothing listens to the exit";
  field->addTarget(ui::ControlEvents::EditingDidEndOnExit, [&](ui::Control&) { ++exits; });
  watcher->allowReturn = false;
  // The delegate refuses, so the target is not fired and editing goes on.
  ASSERT_ACTS(ui::pressReturn(*field));
  EXPECT_EQ(exits, 0);
  watcher->allowReturn = true;
  ASSERT_ACTS(ui::pressReturn(*field));
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(field->isFirstResponder());
  // After the field resigns there is no keyboard, so pressReturn fails instead of acting.
  EXPECT_FALSE(ui::pressReturn(*field).ok) << "no keyboard any more";

  // With the return key enabled only for text, an empty field's return does nothing.
  field->setText("");
  field->setEnablesReturnKeyAutomatically(true);
  // Typing nothing only focuses the field, leaving it empty for the return-key check.
  ASSERT_ACTS(ui::type(*field, ""));
  // The press itself is accepted, but with the return key enabled only for text nothing ends and
  // the exit count stays at 1.
  ASSERT_ACTS(ui::pressReturn(*field));
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(field->isFirstResponder());
}

// Three refusals: a disabled field, a field that is in no window, and a text view that is not
// editable. None of them posts a keyboard notification, so the log stays empty.
TEST_F(TextInputTest, OnlyAnEnabledVisibleFieldInAWindowTakesTheKeyboard) {
  field->setEnabled(false);
  EXPECT_FALSE(field->becomeFirstResponder());
  field->setEnabled(true);
  auto loose = std::make_shared<ui::TextField>(Rect(0, 0, 100, 30));
  EXPECT_FALSE(loose->becomeFirstResponder());
  auto readOnly = std::make_shared<ui::TextView>(Rect(0, 300, 100, 100));
  readOnly->setEditable(false);
  window->addSubview(readOnly);
  ui::ActionResult refused = ui::type(*readOnly, "x");
  EXPECT_FALSE(refused.ok);
  // The failed action's why text names the refusal, which is how the helper tells this apart from
  // other failures.
  EXPECT_NE(refused.why.find("refused the keyboard"), std::string::npos);
  EXPECT_TRUE(log.empty());
}

// A finger's tap on a text field or on a text view that edits begins editing, as on the phone: the keyboard rises
// and its keys type there, even where the form's background has a tap of its own. A delegate that says no keeps
// the keyboard down, and a read-only text view lets the tap through to what holds it.
TEST_F(TextInputTest, ATapOnAFieldOrATextViewBeginsEditingUnlessItsDelegateSaysNo) {
  // One object serves as delegate for both the field and the text view and counts each time it is
  // asked.
  struct Refusing : ui::TextFieldDelegate, ui::TextViewDelegate {
    bool say = true;
    int asked = 0;
    bool textFieldShouldBeginEditing(ui::TextField&) override { return answer(); }
    bool textViewShouldBeginEditing(ui::TextView&) override { return answer(); }
    bool answer() {
      ++asked;
      return say;
    }
  };
  // Form whose own tap recognizer counts every tap that reaches the background.
  auto form = std::make_shared<ui::View>(Rect(0, 0, 320, 340));
  window->addSubview(form);
  int backgroundTaps = 0;
  auto background = std::make_shared<ui::TapGestureRecognizer>();
  background->addTarget([&](ui::GestureRecognizer&) { ++backgroundTaps; });
  form->addGestureRecognizer(background);
  auto name = std::make_shared<ui::TextField>(Rect(10, 20, 300, 30));
  auto note = std::make_shared<ui::TextView>(Rect(10, 60, 300, 80));
  auto shown = std::make_shared<ui::TextView>(Rect(10, 150, 300, 80));
  shown->setEditable(false);
  shown->setText("只读");
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{name, note, shown}) form->addSubview(view);
  auto refusing = std::make_shared<Refusing>();
  name->setDelegate(refusing);
  note->setDelegate(refusing);

  // One row per tapped view; editing is the view expected to hold the keyboard afterwards.
  struct Case {
    const char* what;
    std::shared_ptr<ui::View> tapped;
    bool delegateSays;
    std::shared_ptr<ui::View> editing;  // null: the keyboard stays down
    int backgroundTaps;
  };
  const std::vector<Case> cases = {
      {"the field", name, true, name, 0},
      {"the text view", note, true, note, 0},
      {"the field, refused", name, false, nullptr, 0},
      {"the text view, refused", note, false, nullptr, 0},
      {"the read-only text view", shown, true, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Texts are cleared so that the later check of "hi" sees only this case's keys.
    name->setText("");
    note->setText("");
    backgroundTaps = 0;
    refusing->say = c.delegateSays;
    refusing->asked = 0;
    EXPECT_ACTS(ui::tap(*c.tapped));
    EXPECT_EQ(backgroundTaps, c.backgroundTaps);
    // Only the field and the editable text view have the counting delegate, so a tap on the
    // read-only view asks nobody.
    EXPECT_EQ(refusing->asked, c.tapped == shown ? 0 : 1) << "the delegate is asked once";
    if (!c.editing) {
      EXPECT_FALSE(ui::Keyboard::shared().isVisible());
      EXPECT_FALSE(ui::Keyboard::shared().firstResponder());
      continue;
    }
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(ui::Keyboard::shared().firstResponder(), c.editing);
    // Lets the show animation finish before the keyboard's keys are tapped.
    app.advance(milliseconds(250));
    // The keys type into what was tapped.
    for (const char* letter : {"h", "i"})
      ASSERT_ACTS(ui::tap(*ui::Keyboard::shared().keyboardView()->keyTitled(letter)));
    EXPECT_EQ(c.editing == name ? name->text() : note->text(), "hi");
    // Both kinds of input resign through TextInput; the cast gives one path for the field and the
    // text view.
    auto* input = dynamic_cast<ui::TextInput*>(c.editing.get());
    ASSERT_TRUE(input->resignFirstResponder());
    // Lets the hide finish so that the next case starts with the keyboard down.
    app.advance(milliseconds(250));
  }
}

TEST_F(TextInputTest, ATextViewsContentSizeFollowsItsTextAndANewlineIsAChangeOfItsOwn) {
  struct Sender : ui::TextViewDelegate {
    std::vector<std::string> sent;
    std::vector<std::string> seen;
    // A lone newline is recorded as a send of the current text and refused; any other edit is
    // accepted.
    bool shouldChangeTextInRange(ui::TextView& v, ui::TextRange, const std::string& text) override {
      if (text == "\n") {
        sent.push_back(v.text());
        return false;
      }
      return true;
    }
    void textViewDidChange(ui::TextView& v) override { seen.push_back(v.text()); }
  };
  auto view = std::make_shared<ui::TextView>(Rect(0, 300, 200, 36));
  view->setFont(ui::Font::systemFont(16));
  window->addSubview(view);
  auto sender = std::make_shared<Sender>();
  view->setDelegate(sender);
  std::vector<double> heights;
  // Records the height each time the content size changes, so the count of entries shows how many
  // changes happened.
  auto observation = view->observe(ui::ScrollProperty::ContentSize,
                                   [&](ui::ScrollView& s) { heights.push_back(s.contentSize().height); });
  const double oneLine = view->contentSize().height;
  // The empty view's height is one line, rounded up with ceil, plus 16 for the insets.
  EXPECT_EQ(oneLine, std::ceil(ui::Font::systemFont(16).lineHeight()) + 16) << "empty: one line and the insets";

  ASSERT_ACTS(ui::type(*view, "第一行的文字很长很长很长很长很长很长"));
  // The whole typed string causes exactly one size change, which wraps the text onto a second line
  // at a width of 200.
  ASSERT_EQ(heights.size(), 1u);
  EXPECT_GT(heights[0], oneLine) << "wrapped onto a second line";
  // Measuring at width 200 with no height limit gives the same height the view reports as its
  // content size.
  EXPECT_EQ(view->sizeThatFits({200, 0}).height, view->contentSize().height);
  ASSERT_ACTS(ui::pressReturn(*view));
  EXPECT_EQ(sender->sent, (std::vector<std::string>{"第一行的文字很长很长很长很长很长很长"}));
  // The one entry seen comes from the typing; the refused newline did not call textViewDidChange.
  EXPECT_EQ(sender->seen.size(), 1u) << "the refused newline changed nothing";

  // Text set by code tells only the size observers.
  view->setText("");
  // Emptying the text brings the size back to a single line, and the size observer sees it.
  EXPECT_EQ(heights.back(), oneLine);
  EXPECT_EQ(sender->seen.size(), 1u);
}

// A read-only text view marks links, phone numbers and dates, and a tap on a link or a number opens it; while the
// text can be edited nothing is marked.
TEST_F(TextInputTest, AReadOnlyTextViewOpensTheLinksAndNumbersItsDetectorsFind) {
  auto view = std::make_shared<ui::TextView>(Rect{{0, 100}, {320, 200}});
  window->addSubview(view);
  view->setDataDetectorTypes(ui::kDataDetectorTypeAll);
  view->setText("明天 10:00 看 velmo.cn/a 或打 13900139000");
  // The text is set while the view is still editable, so no items are detected and tapLink finds
  // nothing to tap.
  EXPECT_TRUE(view->detectedItems().empty()) << "an editable view marks nothing";
  EXPECT_FALSE(ui::tapLink(*view, "velmo.cn/a"));

  view->setEditable(false);
  std::vector<std::string> found;
  for (const auto& item : view->detectedItems()) found.push_back(item.text + " -> " + item.url);
  // Each item pairs its text with a URL: the date has an empty URL, the link gets an http scheme
  // added, and the number gets tel:.
  EXPECT_EQ(found, (std::vector<std::string>{"明天 10:00 -> ", "velmo.cn/a -> http://velmo.cn/a",
                                             "13900139000 -> tel:13900139000"}));
  auto& application = ui::Application::shared();
  // Application is shared across tests, so counting from the size at this point keeps earlier
  // opens out of the check.
  const size_t before = application.openedURLs().size();
  EXPECT_TRUE(ui::tapLink(*view, "velmo.cn/a"));
  EXPECT_TRUE(ui::tapLink(*view, "13900139000"));
  const auto& opened = application.openedURLs();
  ASSERT_EQ(opened.size(), before + 2);
  EXPECT_EQ(opened[before], "http://velmo.cn/a");
  EXPECT_EQ(opened[before + 1], "tel:13900139000");
  const ui::ActionResult date = ui::tapLink(*view, "明天 10:00");
  // The date item has an empty URL, so tapping it fails and the reason explains it leads nowhere.
  EXPECT_FALSE(date);
  EXPECT_NE(date.why.find("leads nowhere"), std::string::npos) << date.why;
  // Plain text that is not a detected item cannot be tapped as a link.
  EXPECT_FALSE(ui::tapLink(*view, "看"));

  // New text is searched again; no detector types, nothing.
  view->setText("只有字");
  EXPECT_TRUE(view->detectedItems().empty());
  view->setText("13900139000");
  EXPECT_EQ(view->detectedItems().size(), 1u);
  view->setDataDetectorTypes(0);
  // Turning off all detector types empties the detected items of the text already in place.
  EXPECT_TRUE(view->detectedItems().empty());
  // None of the refused taps opened anything.
  EXPECT_EQ(application.openedURLs().size(), before + 2);
}

}  // namespace

namespace {

// No host view exists before the first show. Afterwards its frame matches the keyboard's: y 568 -
// 216 = 352, and later 568 - 250 = 318.
TEST_F(TextInputTest, TheKeyboardsOwnViewRidesInAWindowOfItsOwnAtTheKeyboardsFrame) {
  EXPECT_EQ(ui::Keyboard::shared().hostView(), nullptr);
  ASSERT_ACTS(ui::type(*field, "1"));
  auto host = ui::Keyboard::shared().hostView();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(ui::toString(host->frame()), "(0,352,320,216)");
  ASSERT_EQ(host->subviews().size(), 1u);
  EXPECT_EQ(host->subviews()[0]->className(), "KeyboardView");
  // The keyboard view fills its host, starting at the host's origin.
  EXPECT_EQ(ui::toString(host->subviews()[0]->frame()), "(0,0,320,216)");
  // Listed after the app's window, never key, so the screen a person reads stays the app's.
  auto windows = ui::Application::shared().windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0], window);
  EXPECT_EQ(host->window(), windows[1]);
  EXPECT_EQ(ui::Application::shared().keyWindow(), window);
  // Asking for the text "1" finds the field's text and not anything in the keyboard's window.
  EXPECT_EQ(ui::findByText("1"), field);

  EXPECT_TRUE(field->resignFirstResponder());
  // After resigning, the host stays in place just below the screen, at y 568.
  EXPECT_EQ(ui::toString(host->frame()), "(0,568,320,216)");
  ui::Keyboard::shared().setHeight(250);
  ASSERT_ACTS(ui::type(*field, "2"));
  // The same host is reused on the next show, and no third window is added.
  EXPECT_EQ(ui::Keyboard::shared().hostView(), host);
  EXPECT_EQ(ui::toString(host->frame()), "(0,318,320,250)");
  EXPECT_EQ(ui::toString(host->subviews()[0]->frame()), "(0,0,320,250)");
  EXPECT_EQ(ui::Application::shared().windows().size(), 2u);
}

}  // namespace

namespace {

// What a clear button's mode shows, for each state of the field: the button is a view that describe lists (named
// after the field) only while it shows.
TEST_F(TextInputTest, TheClearButtonShowsAsItsModeSaysAndATapOnItEmptiesTheField) {
  struct Case {
    ui::TextFieldViewMode mode;
    bool editing;
    const char* text;
    bool shows;
  };
  // Rows covering each mode. WhileEditing needs both editing and non-empty text; UnlessEditing
  // shows only when not editing.
  const Case cases[] = {
      {ui::TextFieldViewMode::WhileEditing, true, "13800000000", true},
      {ui::TextFieldViewMode::WhileEditing, false, "13800000000", false},
      {ui::TextFieldViewMode::WhileEditing, true, "", false},
      {ui::TextFieldViewMode::UnlessEditing, false, "138", true},
      {ui::TextFieldViewMode::UnlessEditing, true, "138", false},
      {ui::TextFieldViewMode::Always, false, "138", true},
      {ui::TextFieldViewMode::Never, true, "138", false},
  };
  // The clear button's identifier is derived from this one with ".clear" appended.
  field->setAccessibilityIdentifier("login.phone");
  for (const auto& c : cases) {
    // Label for failure messages, with the mode written as its integer value.
    const std::string name = std::to_string(static_cast<int>(c.mode)) + (c.editing ? " editing " : " ") + c.text;
    field->setClearButtonMode(c.mode);
    field->setText(c.text);
    if (c.editing) {
      // Typing nothing focuses the field without changing the text just set.
      ASSERT_ACTS(ui::type(*field, ""));
    } else {
      field->resignFirstResponder();
    }
    // The button is 28 points wide at the right end of the 300-point field, so its frame starts at
    // x 272.
    EXPECT_EQ(ui::describe().find("TextFieldClearButton (272,0,28,30) #login.phone.clear") != std::string::npos,
              c.shows)
        << name << "\n"
        << ui::describe();
    auto button = ui::findByAccessibilityId("login.phone.clear");
    EXPECT_EQ(button != nullptr, c.shows) << name;
    if (button) {
      ASSERT_ACTS(ui::tap(*button));
      EXPECT_EQ(field->text(), "") << name;
      // Once the text is empty, every mode in the table hides the button.
      EXPECT_EQ(ui::findByAccessibilityId("login.phone.clear"), nullptr) << name << ": nothing left to clear";
    }
  }
}

// Clearing is an edit: the delegate may refuse it, and when it allows it the field reports the change.
TEST_F(TextInputTest, ClearingAsksTheDelegateAndReportsTheChange) {
  // Adds a clear switch to FieldWatcher, refusing by default, so the first tap is refused.
  struct Refusing : FieldWatcher {
    bool allowClear = false;
    bool textFieldShouldClear(ui::TextField&) override { return allowClear; }
  };
  auto watcher = std::make_shared<Refusing>();
  watcher->log = &log;
  field->setDelegate(watcher);
  field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  ASSERT_ACTS(ui::type(*field, "维墨"));
  int changes = 0;
  // Registered after typing, so only changes made by clearing are counted.
  field->addTarget(ui::ControlEvents::EditingChanged, [&](ui::Control&) { ++changes; });
  ASSERT_ACTS(ui::tap(*field->clearButton()));
  EXPECT_EQ(field->text(), "维墨") << "refused";
  EXPECT_EQ(changes, 0);
  watcher->allowClear = true;
  ASSERT_ACTS(ui::tap(*field->clearButton()));
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(changes, 1);
  // An allowed clear empties the text without ending editing.
  EXPECT_TRUE(field->isEditing()) << "the keyboard stays for the next text";
}

// A field drawing a box of its own (a border, or a background colour) keeps its text off the box's left edge; a
// bare field lies on a row of another view's, which places it, and draws from its own edge. The clear button
// takes the right end, and the text keeps clear of it.
TEST_F(TextInputTest, ABoxedFieldKeepsItsTextOffItsEdgesAndOffItsClearButton) {
  struct Case {
    const char* name;
    ui::TextBorderStyle border;
    ui::Color background;
    bool margin;
  };
  const Case cases[] = {
      {"white box", ui::TextBorderStyle::None, ui::Color::whiteColor(), true},
      {"rounded border", ui::TextBorderStyle::RoundedRect, ui::Color::clearColor(), true},
      {"bare", ui::TextBorderStyle::None, ui::Color::clearColor(), false},
  };
  auto ground = std::make_shared<ui::View>(Rect(0, 200, 320, 44));
  ground->setBackgroundColor(ui::Color::whiteColor());
  window->addSubview(ground);
  auto boxed = std::make_shared<ui::TextField>(Rect(0, 0, 320, 44));
  boxed->setFont(ui::Font::systemFont(17));
  ground->addSubview(boxed);
  // Counts a pixel as ink when all three channels are below 140, so the white ground and
  // background do not count.
  auto dark = [](const ui::Color& c) { return c.red255() < 140 && c.green255() < 140 && c.blue255() < 140; };
  // Samples on a half-point grid offset by 0.25, which hits pixel centres in a render at scale 2.
  // For example, Rect(2, 12, 4, 20) gives 8 × 40 = 320 samples.
  auto inkIn = [&](const ui::Image& picture, Rect r) {
    int count = 0;
    for (double y = r.minY() + 0.25; y < r.maxY(); y += 0.5) {
      for (double x = r.minX() + 0.25; x < r.maxX(); x += 0.5) count += dark(picture.colorAtPoint({x, y}));
    }
    return count;
  };
  for (const auto& c : cases) {
    boxed->setBorderStyle(c.border);
    boxed->setBackgroundColor(c.background);
    // Twenty characters overflow the field's width, so text reaches the right end unless something
    // stops it.
    boxed->setText("墨墨墨墨墨墨墨墨墨墨墨墨墨墨墨墨墨墨墨墨");
    auto picture = ui::render(*ground, 2);
    // Inside the border's line, where the text would start without a margin.
    EXPECT_EQ(inkIn(*picture, Rect(2, 12, 4, 20)) == 0, c.margin) << c.name;
    // Text must still be drawn just after the margin, with more than 50 of the 4800 samples dark.
    EXPECT_GT(inkIn(*picture, Rect(8, 12, 60, 20)), 50) << c.name;
    // A boxed field insets its text by 7 points; a bare one starts at 0.
    EXPECT_EQ(boxed->textRect().minX(), c.margin ? 7 : 0) << c.name;
  }
  boxed->setClearButtonMode(ui::TextFieldViewMode::Always);
  auto picture = ui::render(*ground, 2);
  // Grey band for the clear button's disc: red between 120 and 160 and blue above 130.
  const auto grey = [](const ui::Color& c) { return c.red255() > 120 && c.red255() < 160 && c.blue255() > 130; };
  int disc = 0;
  // Scans the last 28 points, from x 292 to 320, as 56 × 40 = 2240 samples.
  for (double y = 12.25; y < 32; y += 0.5) {
    for (double x = 292.25; x < 320; x += 0.5) disc += grey(picture->colorAtPoint({x, y}));
  }
  EXPECT_GT(disc, 100) << "the clear button's grey disc at the right end";
  EXPECT_EQ(inkIn(*picture, Rect(292, 12, 28, 20)), 0) << "no text under the clear button";
  // The text stops where the button starts, at 320 - 28 = 292.
  EXPECT_EQ(boxed->textRect().maxX(), 292);
}

}  // namespace
