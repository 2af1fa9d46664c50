#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"

namespace {

using std::chrono::milliseconds;

class AlertAndHudTest : public velmo_test::UiTest {};

struct Clicks : ui::AlertViewDelegate, ui::ActionSheetDelegate {
  void clickedButtonAtIndex(ui::AlertView& alert, long index) override {
    seen.push_back("alert " + std::to_string(alert.tag()) + " clicked " + std::to_string(index));
  }
  void didDismissWithButtonIndex(ui::AlertView&, long index) override {
    seen.push_back("alert dismissed " + std::to_string(index));
  }
  void clickedButtonAtIndex(ui::ActionSheet&, long index) override {
    seen.push_back("sheet clicked " + std::to_string(index));
  }
  std::vector<std::string> seen;
};

TEST_F(AlertAndHudTest, AlertButtonsReportTheirIndexWithTheTag) {
  auto clicks = std::make_shared<Clicks>();
  auto alert =
      std::make_shared<ui::AlertView>("提示", "确定要退出吗？", clicks, "取消", std::vector<std::string>{"确定"});
  alert->setTag(12);
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
  alert->show();
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->superview(), window);
  EXPECT_NE(ui::describe().find("Label (16,20,238,21) \"提示\""), std::string::npos) << ui::describe();
  ASSERT_ACTS(ui::tapText("确定"));
  EXPECT_EQ(clicks->seen, (std::vector<std::string>{"alert 12 clicked 1", "alert dismissed 1"}));
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(ui::findByText("提示"), nullptr);

  // The alert covers the window: what lies under it cannot be tapped.
  auto under = std::make_shared<ui::Button>(ui::Rect(0, 0, 100, 40));
  window->insertSubview(under, 0);
  auto another = std::make_shared<ui::AlertView>("", "", nullptr, "好", std::vector<std::string>{});
  another->show();
  EXPECT_FALSE(ui::tap(*under).ok);
  ASSERT_ACTS(ui::tapText("好"));
  EXPECT_ACTS(ui::tap(*under));
}

// Alerts shown while one is up take their turn, as on the phone: one alert on the screen over one dim, the next
// shown when it is answered, in the order they were shown; one that is taken away while it waits never shows, and
// one an answer shows waits for those shown before it.
TEST_F(AlertAndHudTest, OneAlertShowsAtATimeOverOneDimAndTheNextWhenItIsAnswered) {
  struct ShowsAnother : Clicks {
    std::shared_ptr<ui::AlertView> next;
    void clickedButtonAtIndex(ui::AlertView& alert, long index) override {
      Clicks::clickedButtonAtIndex(alert, index);
      if (next) std::exchange(next, nullptr)->show();
    }
  };
  window->setBackgroundColor(ui::Color::whiteColor());
  auto clicks = std::make_shared<ShowsAnother>();
  const auto alert = [&](long tag, const char* title) {
    auto made = std::make_shared<ui::AlertView>(title, "", clicks, "确定", std::vector<std::string>{});
    made->setTag(tag);
    return made;
  };
  auto first = alert(1, "扫码接口返回数据");
  auto second = alert(2, "获取数据成功");
  auto third = alert(3, "已取消");
  clicks->next = alert(4, "答后才来");
  for (const auto& shown : {first, second, third}) shown->show();
  std::vector<std::string> order;
  const auto onScreen = [&] {
    std::vector<std::shared_ptr<ui::AlertView>> up;
    for (const auto& view : window->subviews()) {
      if (auto one = std::dynamic_pointer_cast<ui::AlertView>(view)) up.push_back(one);
    }
    EXPECT_LE(up.size(), 1u);
    if (up.empty()) return std::string();
    // One dim: the window's white under one 40 % black, not under two.
    auto picture = ui::renderScreen();
    EXPECT_TRUE(picture);
    if (picture) {
      EXPECT_EQ(picture->colorAtPoint({10, 300}).red255(), 153);
    }
    EXPECT_TRUE(up.front()->isShown());
    return up.front()->title();
  };
  EXPECT_EQ(onScreen(), "扫码接口返回数据");
  EXPECT_TRUE(second->isVisible()) << "put up: waiting its turn";
  EXPECT_FALSE(second->isShown());
  EXPECT_EQ(ui::findByText("获取数据成功"), nullptr);

  third->dismissWithClickedButtonIndex(0, false);
  EXPECT_FALSE(third->isVisible());
  ASSERT_ACTS(ui::tapText("确定"));
  EXPECT_EQ(onScreen(), "获取数据成功");
  ASSERT_ACTS(ui::tapText("确定"));  // its answer shows the fourth, which comes next
  EXPECT_EQ(onScreen(), "答后才来");
  ASSERT_ACTS(ui::tapText("确定"));
  EXPECT_EQ(onScreen(), "");
  EXPECT_EQ(clicks->seen, (std::vector<std::string>{"alert dismissed 0", "alert 1 clicked 0", "alert dismissed 0",
                                                    "alert 2 clicked 0", "alert dismissed 0", "alert 4 clicked 0",
                                                    "alert dismissed 0"}));
  for (const auto& gone : {first, second, third}) EXPECT_FALSE(gone->isVisible());

  // An alert taken off the screen some other way holds no other back.
  auto lost = alert(5, "窗口已换");
  lost->show();
  lost->removeFromSuperview();
  auto after = alert(6, "照常显示");
  after->show();
  EXPECT_EQ(onScreen(), "照常显示");
}

// However long the text, the panel keeps inside the window with its buttons tappable; the text scrolls.
TEST_F(AlertAndHudTest, ALongMessageScrollsInsideTheWindowAndTheButtonsStayTappable) {
  const ui::Rect screen = window->bounds();
  struct Case {
    const char* title;
    size_t repeats;  // of the message's unit
    std::vector<std::string> others;
  };
  const Case cases[] = {
      {"", 120, {}},                    // a scanned code of about 900 characters, one button
      {"提示", 400, {"重试", "删除"}},  // stacked buttons under a title
      {"", 1, {}},                      // a short text is not squeezed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeats);
    std::string message;
    for (size_t i = 0; i < c.repeats; ++i) message += "authcode:";
    auto clicks = std::make_shared<Clicks>();
    auto alert = std::make_shared<ui::AlertView>(c.title, message, clicks, "确定", c.others);
    alert->show();
    window->layoutIfNeeded();
    auto scroll = alert->textScrollView();
    const ui::Rect text = scroll->convertRect(scroll->bounds(), window.get());
    const ui::Rect ok = alert->buttonAtIndex(0)->convertRect(alert->buttonAtIndex(0)->bounds(), window.get());
    EXPECT_GE(text.y(), screen.y());
    EXPECT_LE(ok.maxY(), screen.maxY());
    EXPECT_GE(ok.y(), text.maxY());
    if (c.repeats > 1) {
      EXPECT_GT(scroll->contentSize().height, scroll->bounds().height());
      // The end of the message can be brought into view.
      ASSERT_ACTS(ui::drag(*scroll, scroll->maximumContentOffset()));
      EXPECT_GT(scroll->contentOffset().y, 0);
      EXPECT_EQ(scroll->contentOffset(), scroll->maximumContentOffset());
    } else {
      EXPECT_EQ(scroll->contentSize().height, scroll->bounds().height());
    }
    ASSERT_ACTS(ui::tapText("确定"));
    EXPECT_EQ(clicks->seen, (std::vector<std::string>{"alert 0 clicked 0", "alert dismissed 0"}));
  }
}

TEST_F(AlertAndHudTest, ActionSheetIndicesPutTheDestructiveButtonFirstAndCancelLast) {
  auto clicks = std::make_shared<Clicks>();
  auto sheet =
      std::make_shared<ui::ActionSheet>("选择", clicks, "取消", "删除", std::vector<std::string>{"拍照", "相册"});
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->buttonTitleAtIndex(2), "相册");
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  sheet->showInView(*window);
  ASSERT_ACTS(ui::tapText("相册"));
  EXPECT_EQ(ui::findByText("拍照"), nullptr);
  EXPECT_EQ(clicks->seen, (std::vector<std::string>{"sheet clicked 2"}));
  EXPECT_FALSE(sheet->isVisible());
}

// A view the window takes while a sheet is up (a toast) stands over the sheet: the picture draws it there, as the
// screen's text lists it after the sheet, and what the window took before the sheet stays under it.
TEST_F(AlertAndHudTest, WhatTheWindowTakesWhileASheetIsUpIsDrawnOverTheSheetAndWhatWasThereBeforeIsUnderIt) {
  auto clicks = std::make_shared<Clicks>();
  auto before = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 568));
  before->setBackgroundColor(ui::Color::rgb255(0, 0, 255));
  window->addSubview(before);
  auto sheet =
      std::make_shared<ui::ActionSheet>("选择", clicks, "取消", std::nullopt, std::vector<std::string>{"拍照", "相册"});
  sheet->showInView(*window);
  auto button = ui::findByText("相册");
  ASSERT_TRUE(button);
  const ui::Point middle = button->convertPoint(button->bounds().center(), nullptr);
  auto toast = std::make_shared<ui::View>(ui::Rect(middle.x - 20, middle.y - 10, 40, 20));
  toast->setAccessibilityIdentifier("toast");
  toast->setBackgroundColor(ui::Color::rgb255(255, 0, 0));
  window->addSubview(toast);

  // A toast shown before the sheet lies under its button: drawn over, and not listed.
  auto earlier = std::make_shared<ui::View>(ui::Rect(middle.x + 45, middle.y - 10, 30, 20));
  earlier->setAccessibilityIdentifier("earlierToast");
  earlier->setBackgroundColor(ui::Color::rgb255(0, 255, 0));
  window->insertSubviewBelow(earlier, *sheet);

  const std::string text = ui::describeScreen();
  EXPECT_LT(text.find("\"相册\""), text.find("#toast")) << text;
  EXPECT_EQ(text.find("#earlierToast"), std::string::npos) << text;
  EXPECT_EQ(ui::whyNotShown(*earlier).find("under the action sheet \"选择\""), 0u) << ui::whyNotShown(*earlier);
  auto picture = ui::renderScreen();
  ASSERT_TRUE(picture);
  const ui::Color drawn = picture->colorAtPoint(middle);
  EXPECT_EQ(drawn.red255(), 255) << "the toast over the sheet's button";
  EXPECT_EQ(drawn.blue255(), 0);
  EXPECT_GT(picture->colorAtPoint({middle.x + 60, middle.y}).red255(), 200) << "the sheet over the views before it, the earlier toast too";
}

// What an alert's box or a sheet's buttons hide, the screen's text does not list, and a tap on it names them; what
// they hide in part stays listed.
TEST_F(AlertAndHudTest, TextUnderAnAlertsBoxOrASheetIsNotListedAndTextPartlyUnderItIs) {
  window->setBackgroundColor(ui::Color::whiteColor());
  const auto label = [this](const std::string& text, ui::Rect frame) {
    auto shown = std::make_shared<ui::Label>(frame);
    shown->setText(text);
    window->addSubview(shown);
    return shown;
  };
  auto under = label("关于维墨", {140, 274, 40, 20});
  auto clicks = std::make_shared<Clicks>();
  auto alert = std::make_shared<ui::AlertView>("确定要退出登录吗？", "", clicks, "取消", std::vector<std::string>{"确定"});
  alert->show();
  app.advance(milliseconds(500));
  std::shared_ptr<ui::View> box = ui::findByText("确定要退出登录吗？");
  while (box && box->cornerRadius() <= 0) box = box->superview();
  ASSERT_TRUE(box);
  const ui::Rect drawn = box->convertRect(box->bounds(), nullptr);
  ASSERT_TRUE(drawn.contains({160, 284})) << ui::toString(drawn);
  auto edge = label("边上露出", {drawn.x() + 20, drawn.y() - 10, 100, 20});
  window->bringSubviewToFront(*alert);  // over the text put beside its box

  std::string text = ui::describeScreen();
  EXPECT_EQ(text.find("\"关于维墨\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"边上露出\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"确定要退出登录吗？\""), std::string::npos) << text;
  auto picture = ui::renderScreen();
  ASSERT_TRUE(picture);
  EXPECT_NEAR(picture->colorAtPoint({160, 284}).red255(), 247, 1) << "the box's white where the text lies";
  const ui::ActionResult tapped = ui::tap(*under);
  EXPECT_EQ(tapped.why.find("Label (140,274,40,20) \"关于维墨\" is not on screen (under the alert"), 0u) << tapped.why;
  EXPECT_TRUE(ui::isShown(*edge));
}

TEST_F(AlertAndHudTest, HudsShowHideAfterADelayAndLeaveWhenHidden) {
  auto view = std::make_shared<ui::View>(ui::Rect(0, 64, 320, 504));
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 100, 40));
  view->addSubview(button);
  window->addSubview(view);
  auto first = ui::ProgressHUD::showHUDAddedTo(*view, true);
  first->setLabelText("加载中...");
  auto second = ui::ProgressHUD::showHUDAddedTo(*view, false);
  second->setDimBackground(true);
  EXPECT_EQ(ui::ProgressHUD::allHUDsForView(*view).size(), 2u);
  EXPECT_EQ(first->frame(), view->bounds());
  EXPECT_EQ(second->alpha(), 1);
  EXPECT_EQ(second->backgroundColor(), ui::Color::blackColor().withAlpha(0.5));
  EXPECT_EQ(ui::findByText("加载中...").get(), first.get());
  // A HUD takes the touches of the view it covers.
  EXPECT_NE(ui::tap(*button).why.find("covered by ProgressHUD"), std::string::npos);

  EXPECT_EQ(ui::ProgressHUD::hideAllHUDsForView(*view, true), 2u);
  EXPECT_EQ(ui::ProgressHUD::allHUDsForView(*view).size(), 2u);  // fading out
  app.advance(milliseconds(300));
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*view).empty());
  EXPECT_EQ(ui::ProgressHUD::hideAllHUDsForView(*view, true), 0u);
  EXPECT_FALSE(ui::ProgressHUD::hideHUDForView(*view, false));

  // A HUD that stays in its view when hidden, hidden after a delay that keeps it alive.
  std::weak_ptr<ui::ProgressHUD> weak;
  int completions = 0;
  {
    auto hud = std::make_shared<ui::ProgressHUD>(*view);
    hud->setMode(ui::ProgressHUDMode::CustomView);
    hud->setCustomView(std::make_shared<ui::ImageView>(ui::Rect(0, 0, 37, 37)));
    hud->setCompletionBlock([&] { ++completions; });
    view->addSubview(hud);
    hud->show(false);
    hud->hide(true, 0.7);
    weak = hud;
  }
  app.advance(milliseconds(699));
  EXPECT_TRUE(weak.lock()->isShowing());
  app.advance(milliseconds(301));
  ASSERT_FALSE(weak.expired());
  EXPECT_FALSE(weak.lock()->isShowing());
  EXPECT_EQ(weak.lock()->superview(), view);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(ui::findAll<ui::ProgressHUD>(view.get()).size(), 0u);  // transparent: not on screen
}

TEST_F(AlertAndHudTest, TheHudPanelFitsItsContent) {
  auto hud = std::make_shared<ui::ProgressHUD>(ui::Rect(0, 0, 320, 568));
  hud->setLabelText("加载中...");  // 3 × 16 + 3 × 4.448 points wide, 19.2 high: 62 × 20 at bold 16
  hud->layoutIfNeeded();
  EXPECT_EQ(hud->bezel()->frame(), ui::Rect(109, 233.5, 102, 101));  // spinner 37, gap 4, label 20, margins 20
  hud->setMode(ui::ProgressHUDMode::Text);
  hud->layoutIfNeeded();
  EXPECT_EQ(hud->bezel()->frame().size, (ui::Size{102, 60}));
}

}  // namespace
