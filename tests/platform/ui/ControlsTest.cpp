/*
 * Exercises buttons, switches, segmented and page controls, image views and the activity
 * indicator. It covers how titles and colours fall back across states, how content is laid out
 * under edge insets, the order of control events, targets held weakly, value changes made by taps,
 * and image-view animation. The fixture's record() hooks a named lambda onto seven control events,
 * so a test compares the sequence of events as a list of strings. solid() makes a bitmap image of
 * a given point size and scale whose pixels all hold one value.
 */
#include <gtest/gtest.h>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "support/UiTest.h"

namespace {

using ui::ControlEvents;
using ui::ControlState;
using ui::Rect;

// w × h points become w·scale × h·scale pixels, for example 12 × 20 at scale 2 is 24 × 40.
ui::ImagePtr solid(double w, double h, double scale = 2) {
  ui::Bitmap b(static_cast<int>(w * scale), static_cast<int>(h * scale));
  for (auto& p : b.pixels) p = 0xFFFFFFFFu;
  return std::make_shared<ui::Image>(b, scale);
}

class ControlsTest : public velmo_test::UiTest {
 protected:
  // Records the events a control sends, by name.
  void record(ui::Control& control) {
    const std::pair<ControlEvents, const char*> names[] = {{ControlEvents::TouchDown, "down"},
                                                           {ControlEvents::TouchUpInside, "up-inside"},
                                                           {ControlEvents::TouchUpOutside, "up-outside"},
                                                           {ControlEvents::TouchDragExit, "exit"},
                                                           {ControlEvents::TouchDragEnter, "enter"},
                                                           {ControlEvents::ValueChanged, "changed"},
                                                           {ControlEvents::TouchCancel, "cancel"}};
    for (auto [event, name] : names) {
      // Each target appends its event's name to the shared `events`, so the vector keeps the order
      // of firing across every recorded control.
      control.addTarget(event, [this, name = std::string(name)](ui::Control&) { events.push_back(name); });
    }
  }
  // Names of the events sent so far, in order; tests clear it between steps.
  std::vector<std::string> events;
};

TEST_F(ControlsTest, ButtonsFallBackToTheNormalStateAndTheSelectedOne) {
  auto button = std::make_shared<ui::Button>(Rect(0, 0, 100, 40));
  button->setTitle("关注", ControlState::Normal);
  button->setTitle("已关注", ControlState::Selected);
  button->setTitleColor(ui::Color::redColor(), ControlState::Highlighted);
  // No Normal title colour is set, so the current colour is the default, white.
  EXPECT_EQ(button->currentTitle(), "关注");
  EXPECT_EQ(button->currentTitleColor(), ui::Color::whiteColor());
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "已关注");
  // Selected|Highlighted has no title of its own and falls back to the Selected one.
  EXPECT_EQ(button->titleForState(ControlState::Selected | ControlState::Highlighted), "已关注");
  EXPECT_EQ(button->titleColorForState(ControlState::Highlighted), ui::Color::redColor());
  button->setSelected(false);
  // Disabled has no title of its own, so both the current title and the title label fall back to
  // Normal's.
  button->setEnabled(false);
  EXPECT_EQ(button->currentTitle(), "关注");
  EXPECT_EQ(button->titleLabel()->text(), "关注");
  // Clearing the Normal title leaves nothing to fall back to, and the current title is empty.
  button->setTitle(std::nullopt, ControlState::Normal);
  EXPECT_EQ(button->currentTitle(), "");
}

TEST_F(ControlsTest, ButtonContentIsCentredAndMovedByItsInsets) {
  auto back = std::make_shared<ui::Button>(Rect(0, 0, 64, 44));
  back->setImage(solid(12, 20), ControlState::Normal);
  back->layoutIfNeeded();
  // The image is centred: (64 − 12) / 2 = 26 and (44 − 20) / 2 = 12.
  EXPECT_EQ(back->imageView()->frame(), Rect(26, 12, 12, 20));
  back->setImageEdgeInsets({0, -48, 0, 0});
  back->layoutIfNeeded();
  // A −48 left inset shifts the image by half of it: 26 − 24 = 2.
  EXPECT_EQ(back->imageView()->frame(), Rect(2, 12, 12, 20));

  auto titled = std::make_shared<ui::Button>(Rect(0, 0, 74, 44));
  titled->setTitle("完成", ControlState::Normal);
  titled->titleLabel()->setFont(ui::Font::boldSystemFont(14));
  titled->setTitleEdgeInsets({0, 28, 0, 0});
  titled->layoutIfNeeded();
  // 28 points of text (two CJK characters at 14), 17 high, centred and then 14 points to the right.
  EXPECT_EQ(titled->titleLabel()->frame(), Rect(37, 13.5, 28, 17));

  auto both = std::make_shared<ui::Button>(Rect(0, 0, 100, 40));
  both->setImage(solid(20, 20), ControlState::Normal);
  both->setTitle("AB", ControlState::Normal);
  both->layoutIfNeeded();
  double textWidth = both->titleLabel()->frame().width();
  // Image and title are centred as one block, and the title starts where the image ends.
  EXPECT_EQ(both->imageView()->frame().x(), (100 - 20 - textWidth) / 2);
  EXPECT_EQ(both->titleLabel()->frame().x(), both->imageView()->frame().maxX());
  // The fitting size is the two widths side by side, with the image's 20-point height.
  EXPECT_EQ(both->sizeThatFits({}), (ui::Size{20 + textWidth, 20}));
}

TEST_F(ControlsTest, TouchesSendTheirEventsInOrder) {
  auto button = std::make_shared<ui::Button>(Rect(10, 100, 80, 40));
  window->addSubview(button);
  record(*button);
  EXPECT_ACTS(ui::tap(*button));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up-inside"}));
  // Touch up clears the highlight again.
  EXPECT_FALSE(button->isHighlighted());

  events.clear();
  button->touchDown({1, 1});
  EXPECT_TRUE(button->isHighlighted());
  button->touchDragExit();
  button->touchDragEnter();
  button->touchDragExit();
  // (−20, 1) lies left of the button's bounds, so the release counts as up-outside.
  button->touchUp({-20, 1});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "enter", "exit", "up-outside"}));

  events.clear();
  button->setEnabled(false);
  ui::ActionResult refused = ui::tap(*button);
  EXPECT_FALSE(refused.ok);
  // The refusal names the reason, and no event reaches the targets.
  EXPECT_NE(refused.why.find("disabled"), std::string::npos);
  EXPECT_TRUE(events.empty());
}

TEST_F(ControlsTest, TargetsAreNotKeptAlive) {
  struct Screen {
    void tapped() { ++taps; }
    int taps = 0;
  };
  auto button = std::make_shared<ui::Button>(Rect(0, 0, 40, 40));
  window->addSubview(button);
  auto screen = std::make_shared<Screen>();
  // The target is given as an object plus a member function, not as a lambda that owns it.
  button->addTarget(screen, &Screen::tapped, ControlEvents::TouchUpInside);
  EXPECT_ACTS(ui::tap(*button));
  EXPECT_EQ(screen->taps, 1);
  std::weak_ptr<Screen> gone = screen;
  screen.reset();
  // The button kept no strong reference: dropping the test's pointer destroyed the Screen.
  EXPECT_TRUE(gone.expired());
  // A tap after its target is gone still acts.
  EXPECT_ACTS(ui::tap(*button));
}

TEST_F(ControlsTest, ValueControlsChangeOnATapAndSayWhat) {
  auto toggle = std::make_shared<ui::Switch>(Rect(10, 100, 0, 0));
  auto segments =
      std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"全部", "附近", "收藏"}, Rect(10, 200, 300, 30));
  auto pages = std::make_shared<ui::PageControl>(Rect(10, 300, 100, 37));
  pages->setNumberOfPages(3);
  for (auto& v : std::vector<std::shared_ptr<ui::Control>>{toggle, segments, pages}) {
    window->addSubview(v);
    record(*v);
  }
  // A Switch made with a zero size takes 51 × 31.
  EXPECT_EQ(toggle->frame().size, (ui::Size{51, 31}));
  EXPECT_ACTS(ui::tap(*toggle));
  EXPECT_TRUE(toggle->isOn());
  // 300 points over three segments gives 100 each, so x = 250 lands in index 2.
  EXPECT_ACTS(ui::tapAt(*segments, {250, 15}));
  EXPECT_EQ(segments->selectedSegmentIndex(), 2);
  // Brackets mark the selected segment.
  EXPECT_EQ(segments->visibleText(), "全部 | 附近 | [收藏]");
  // A tap at x 90 of the 100-point control moves it from page 0 to page 1.
  EXPECT_ACTS(ui::tapAt(*pages, {90, 10}));
  EXPECT_EQ(pages->currentPage(), 1);
  // Each tap on a value control sends down, then changed, then up-inside.
  EXPECT_EQ(events, (std::vector<std::string>{"down", "changed", "up-inside", "down", "changed", "up-inside", "down",
                                              "changed", "up-inside"}));
  toggle->setOn(false);  // set by code: no event
  // 9 is past the last page, so it clamps to 2.
  pages->setCurrentPage(9);
  EXPECT_EQ(pages->currentPage(), 2);
  // Neither change made in code added an event.
  EXPECT_EQ(events.size(), 9u);
  EXPECT_EQ(ui::PageControl::sizeForNumberOfPages(3), (ui::Size{39, 37}));
}

TEST_F(ControlsTest, ImageViewsAndSpinners) {
  auto image = solid(30, 10);
  auto view = std::make_shared<ui::ImageView>(image);
  // The view takes the image's point size.
  EXPECT_EQ(view->frame(), Rect(0, 0, 30, 10));
  EXPECT_FALSE(view->isUserInteractionEnabled());
  // Fit scales 30 × 10 by 2 to 60 × 20, centred at y = 20.
  EXPECT_EQ(ui::contentRect(ui::ContentMode::ScaleAspectFit, {30, 10}, {0, 0, 60, 60}), Rect(0, 20, 60, 20));
  // Fill scales by 6 to 180 × 60, centred at x = −60.
  EXPECT_EQ(ui::contentRect(ui::ContentMode::ScaleAspectFill, {30, 10}, {0, 0, 60, 60}), Rect(-60, 0, 180, 60));
  // TopLeft keeps the natural size at the origin.
  EXPECT_EQ(ui::contentRect(ui::ContentMode::TopLeft, {30, 10}, {0, 0, 60, 60}), Rect(0, 0, 30, 10));

  auto a = solid(1, 1);
  auto b = solid(2, 2);
  view->setAnimationImages({a, b});
  // Two frames over one second show 0.5 s each. At 0.6 s frame b shows, and after 1.2 s the single
  // repeat is over and the still image returns.
  view->setAnimationDuration(1);
  view->setAnimationRepeatCount(1);
  view->startAnimating();
  EXPECT_EQ(view->displayedImage(), a);
  app.advance(std::chrono::milliseconds(600));
  EXPECT_EQ(view->displayedImage(), b);
  app.advance(std::chrono::milliseconds(600));
  EXPECT_FALSE(view->isAnimating());
  EXPECT_EQ(view->displayedImage(), image);

  ui::ActivityIndicator spinner(ui::ActivityIndicatorStyle::WhiteLarge);
  EXPECT_EQ(spinner.frame().size, (ui::Size{37, 37}));
  // A stopped spinner is hidden and shows only while animating.
  EXPECT_TRUE(spinner.isHidden());
  spinner.startAnimating();
  EXPECT_FALSE(spinner.isHidden());
  spinner.stopAnimating();
  EXPECT_TRUE(spinner.isHidden());
}

}  // namespace
