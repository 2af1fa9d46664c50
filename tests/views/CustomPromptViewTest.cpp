/*
 * Tests CustomPromptView, a picture over a tip line, in two layouts. In the default layout, the
 * last occurrence of the highlighted word is coloured green, and a button laid over the tip asks
 * the delegate to retry when the highlight is not blank. The large-picture layout has no button.
 * The colours helper turns the label's attributed runs into text and colour pairs, so each test
 * can compare the colouring directly.
 */
#include <gtest/gtest.h>

#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/CustomPromptView.h"

namespace {

using ui::Rect;
using PromptColor = platform::AttributedString::Color;

// Records the highlighted text in force at each retry, so the list shows which prompt asked.
struct Retrier : CustomPromptViewDelegate {
  std::vector<std::string> asked;
  std::shared_ptr<CustomPromptView> view;
  void retryFetchingData() override { asked.push_back(view->highlightedText()); }
};

// The colours of the tip's characters, run by run.
std::vector<std::pair<std::string, std::optional<PromptColor>>> colours(const ui::Label& label) {
  std::vector<std::pair<std::string, std::optional<PromptColor>>> runs;
  if (!label.attributedText()) return {{label.text(), std::nullopt}};
  const auto& text = *label.attributedText();
  for (const auto& run : text.runs()) {
    runs.emplace_back(text.string().substr(run.location, run.length), run.attributes.foregroundColor);
  }
  return runs;
}

class CustomPromptViewTest : public velmo_test::UiTest {
 protected:
  // Adds the prompt to the window and wires the shared retrier to it.
  std::shared_ptr<CustomPromptView> placed(std::shared_ptr<CustomPromptView> view) {
    window->addSubview(view);
    retrier->view = view;
    view->setDelegate(retrier);
    return view;
  }
  std::shared_ptr<Retrier> retrier = std::make_shared<Retrier>();
};

TEST_F(CustomPromptViewTest, TheDefaultPromptOffersAGreenRetryWordThatAsksTheOwner) {
  auto prompt = placed(std::make_shared<CustomPromptView>(Rect(0, 100, 320, 140)));
  EXPECT_EQ(prompt->imageView()->image(), ui::Image::named("cloud"));
  // The 84-point image is centred: (320 − 84) / 2 = 118.
  EXPECT_EQ(prompt->imageView()->frame(), Rect(118, 0, 84, 84));
  EXPECT_EQ(prompt->tipLabel()->frame(), Rect(0, 110, 320, 22));
  EXPECT_EQ(prompt->tipLabel()->textColor(), ui::Color::rgb255(162, 162, 162));
  EXPECT_EQ(colours(*prompt->tipLabel()), (std::vector<std::pair<std::string, std::optional<PromptColor>>>{
                                              {"加载异常，请", std::nullopt}, {"重试", PromptColor::rgb(85, 183, 0)}}));
  // The button covers exactly the tip label, so a tap on the text lands on the button.
  EXPECT_EQ(prompt->actionButton()->frame(), prompt->tipLabel()->frame());
  ASSERT_ACTS(ui::tapText("加载异常，请重试"));  // lands on the button laid over the text
  EXPECT_EQ(retrier->asked, (std::vector<std::string>{"重试"}));
}

TEST_F(CustomPromptViewTest, TheHighlightDecidesWhetherTheTipIsTappable) {
  // A highlight of only spaces is stored as given, colours nothing, and leaves the button
  // disabled; the tap's result is discarded because it is expected to fail.
  auto prompt = placed(std::make_shared<CustomPromptView>(Rect(0, 100, 320, 140), "暂无数据，刷新", "  "));
  EXPECT_EQ(prompt->highlightedText(), "  ") << "kept as given";
  EXPECT_EQ(colours(*prompt->tipLabel()).size(), 1u);
  EXPECT_FALSE(prompt->actionButton()->isUserInteractionEnabled());
  (void)ui::tapText("暂无数据，刷新");
  EXPECT_TRUE(retrier->asked.empty());

  prompt->setFullText("登录后查看，请登录", "登录");
  EXPECT_EQ(colours(*prompt->tipLabel()),
            (std::vector<std::pair<std::string, std::optional<PromptColor>>>{{"登录后查看，请", std::nullopt},
                                                                             {"登录", PromptColor::rgb(85, 183, 0)}}))
      << "only the last occurrence";
  ASSERT_ACTS(ui::tap(*prompt->actionButton()));
  // An empty highlight also disables the button, while any non-blank one enables it, even one
  // absent from the text.
  prompt->setFullText("网络不可用", "");
  EXPECT_FALSE(prompt->actionButton()->isUserInteractionEnabled());
  prompt->setFullText("网络不可用，刷新", "刷新");
  ASSERT_ACTS(ui::tap(*prompt->actionButton()));
  prompt->setFullText("网络不可用", "重试");  // not in the text: plain, still tappable
  EXPECT_EQ(colours(*prompt->tipLabel()).size(), 1u);
  ASSERT_ACTS(ui::tap(*prompt->actionButton()));
  EXPECT_EQ(retrier->asked, (std::vector<std::string>{"登录", "刷新", "重试"}));

  // A delegate that does not answer gets nothing, and nothing fails.
  prompt->setDelegate(std::make_shared<CustomPromptViewDelegate>());
  ASSERT_ACTS(ui::tap(*prompt->actionButton()));
  EXPECT_EQ(retrier->asked.size(), 3u);
}

TEST_F(CustomPromptViewTest, TheLargePictureLayoutHasNothingToTap) {
  auto picture = ui::Image::named("no_network");
  // The picture fills the width at 124 high, the 15-point tip sits 10 points below it at 134, and
  // there is no button and no highlight.
  auto prompt = placed(std::make_shared<CustomPromptView>(Rect(0, 64, 320, 200), picture, "网络连接失败"));
  EXPECT_EQ(prompt->imageView()->frame(), Rect(0, 0, 320, 124));
  EXPECT_EQ(prompt->tipLabel()->frame(), Rect(0, 134, 320, 24));
  EXPECT_EQ(prompt->tipLabel()->font(), ui::Font::systemFont(15));
  EXPECT_EQ(prompt->actionButton(), nullptr);
  EXPECT_TRUE(prompt->highlightedText().empty());
  EXPECT_FALSE(ui::tapText("网络连接失败").ok);
  EXPECT_TRUE(retrier->asked.empty());
}

}  // namespace
