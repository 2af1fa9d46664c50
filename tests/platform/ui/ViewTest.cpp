#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bundle/Bundle.h"
#include "platform/fs/FileManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewQuery.h"
#include "support/TestPictures.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;
using ui::View;

std::shared_ptr<View> named(const std::string& id, Rect frame = {}) {
  auto v = std::make_shared<View>(frame);
  v->setAccessibilityIdentifier(id);
  return v;
}

std::string order(const View& parent) {
  std::string ids;
  for (const auto& v : parent.subviews()) ids += v->accessibilityIdentifier();
  return ids;
}

TEST(ViewTreeTest, SubviewsKeepTheirOrderThroughEveryOperation) {
  auto root = named("R");
  auto a = named("a");
  auto b = named("b");
  auto c = named("c");
  root->addSubview(a);
  root->addSubview(b);
  root->insertSubview(c, 0);
  EXPECT_EQ(order(*root), "cab");
  root->insertSubviewAbove(c, *b);
  EXPECT_EQ(order(*root), "abc");
  root->insertSubviewBelow(c, *a);
  EXPECT_EQ(order(*root), "cab");
  root->bringSubviewToFront(*c);
  EXPECT_EQ(order(*root), "abc");
  root->sendSubviewToBack(*b);
  EXPECT_EQ(order(*root), "bac");
  EXPECT_EQ(a->superview(), root);

  auto other = named("O");
  other->addSubview(a);  // moving takes it from its old superview
  EXPECT_EQ(order(*root), "bc");
  EXPECT_EQ(a->superview(), other);
  root->addSubview(root);  // a view never becomes its own descendant
  a->addSubview(other);
  EXPECT_EQ(order(*root), "bc");
  EXPECT_TRUE(a->subviews().empty());
}

TEST(ViewTreeTest, ARemovedViewHeldByNobodyIsGone) {
  auto root = named("R");
  std::weak_ptr<View> child;
  {
    auto made = named("child");
    made->addSubview(named("grandchild"));
    root->addSubview(made);
    child = made;
  }
  ASSERT_FALSE(child.expired());
  child.lock()->removeFromSuperview();
  EXPECT_TRUE(child.expired());
  EXPECT_TRUE(root->subviews().empty());
}

TEST(ViewTreeTest, SubviewsMadeInAConstructorKnowTheirSuperviewOnceItIsShared) {
  struct Panel : View {
    Panel() : label(std::make_shared<ui::Label>()) { addSubview(label); }
    std::shared_ptr<ui::Label> label;
  };
  auto panel = std::make_shared<Panel>();
  EXPECT_EQ(panel->label->superview(), panel);
  EXPECT_EQ(panel->className(), "Panel");
  std::weak_ptr<ui::Label> label = panel->label;
  auto kept = panel->label;
  panel.reset();
  EXPECT_EQ(kept->superview(), nullptr);  // its owner went first
}

TEST(ViewTreeTest, GeometryAndTags) {
  auto v = std::make_shared<View>(Rect(10, 20, 30, 40));
  EXPECT_EQ(v->bounds(), Rect(0, 0, 30, 40));
  EXPECT_EQ(v->center(), (ui::Point{25, 40}));
  v->setCenter({50, 50});
  EXPECT_EQ(v->frame(), Rect(35, 30, 30, 40));
  v->setBounds({5, 5, 10, 10});  // the centre stays
  EXPECT_EQ(v->frame(), Rect(45, 45, 10, 10));
  v->setTag(7);
  auto child = named("x");
  child->setTag(9);
  v->addSubview(child);
  EXPECT_EQ(v->viewWithTag(7), v);
  EXPECT_EQ(v->viewWithTag(9), child);
  EXPECT_EQ(v->viewWithTag(3), nullptr);
  v->setAlpha(2);
  EXPECT_EQ(v->alpha(), 1);
}

TEST(ViewTreeTest, LayoutRunsOnceWhenAskedAndAgainAfterAResize) {
  struct Counting : View {
    using View::View;
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
  };
  auto v = std::make_shared<Counting>(Rect(0, 0, 10, 10));
  v->layoutIfNeeded();
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 1);
  v->setFrame({5, 5, 10, 10});  // a move alone needs no layout
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 1);
  v->setFrame({5, 5, 20, 10});
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 2);
}

TEST(ViewTreeTest, RectanglesConvertBetweenViewsAndTheWindow) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
  auto a = std::make_shared<View>(Rect(10, 20, 200, 200));
  auto b = std::make_shared<View>(Rect(5, 5, 50, 50));
  auto scrolled = std::make_shared<View>(Rect(100, 0, 100, 100));
  scrolled->setBounds({0, 30, 100, 100});  // content moved up by 30
  auto inside = std::make_shared<View>(Rect(0, 40, 10, 10));
  root->addSubview(a);
  a->addSubview(b);
  a->addSubview(scrolled);
  scrolled->addSubview(inside);
  EXPECT_EQ(b->convertRect({1, 2, 3, 4}, nullptr), Rect(16, 27, 3, 4));
  EXPECT_EQ(b->convertRect({0, 0, 3, 4}, scrolled.get()), Rect(-95, 35, 3, 4));
  EXPECT_EQ(inside->convertRect(inside->bounds(), nullptr), Rect(110, 30, 10, 10));
  EXPECT_EQ(root->convertRectFrom({1, 2, 3, 4}, b.get()), Rect(16, 27, 3, 4));
  EXPECT_EQ(b->convertRectFrom({16, 27, 3, 4}, nullptr), Rect(1, 2, 3, 4));
}

TEST(ViewTreeTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
  auto root = named("R", {0, 0, 100, 100});
  auto under = named("under", {0, 0, 100, 100});
  auto over = named("over", {0, 0, 50, 50});
  root->addSubview(under);
  root->addSubview(over);
  EXPECT_EQ(root->hitTest({10, 10}), over);
  EXPECT_EQ(root->hitTest({60, 60}), under);
  over->setHidden(true);
  EXPECT_EQ(root->hitTest({10, 10}), under);
  over->setHidden(false);
  over->setAlpha(0);
  EXPECT_EQ(root->hitTest({10, 10}), under);
  over->setAlpha(1);
  over->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest({10, 10}), under);
  EXPECT_EQ(root->hitTest({150, 10}), nullptr);
}

class ViewQueryTest : public velmo_test::UiTest {};

TEST_F(ViewQueryTest, DescribeListsVisibleViewsWithTheirTextImagesAndIds) {
  auto panel = named("panel", {0, 20, 320, 100});
  auto title = std::make_shared<ui::Label>(Rect(10, 10, 100, 20));
  title->setText("标题");
  auto gone = std::make_shared<ui::Label>(Rect(0, 0, 10, 10));
  gone->setText("不见");
  gone->setHidden(true);
  panel->addSubview(title);
  panel->addSubview(gone);
  window->addSubview(panel);
  EXPECT_EQ(ui::describe(),
            "Window (0,0,320,568)\n"
            "  View (0,20,320,100) #panel\n"
            "    Label (10,10,100,20) \"标题\"\n");
  EXPECT_EQ(ui::findByText("标题"), title);
  EXPECT_EQ(ui::findByText("不见"), nullptr);
  EXPECT_EQ(ui::findByText("不见", nullptr, ui::TextMatch::Exact, ui::Search::All), gone);
  EXPECT_EQ(ui::findByText("标", nullptr, ui::TextMatch::Contains), title);
  EXPECT_EQ(ui::findByAccessibilityId("panel"), panel);
  EXPECT_EQ(ui::findAll<ui::Label>().size(), 1u);
  EXPECT_EQ(ui::findAll<ui::Label>(nullptr, ui::Search::All).size(), 2u);
  EXPECT_EQ(ui::findFirst<ui::Label>(panel.get()), title);
}

// A picture's name on the screen dump is the name it was found by, so a bundle's file names reach the terminal as
// a label's text does: their control and bidi characters are printed escaped, and each view keeps its one line.
TEST_F(ViewQueryTest, DescribePrintsTextAndPictureNamesEscaped) {
  const auto folder = app.container() / "tmp" / "Hostile.bundle";
  const std::string name = "logo\x1b[2J\n\u202egnp";
  ASSERT_TRUE(platform::fs::createDirectories(folder));
  ASSERT_TRUE(platform::fs::writeFileAtomically(folder / (name + ".png"), velmo_test::solidPng(4, 4)));
  auto picture = ui::Image::named(name, platform::Bundle(folder));
  ASSERT_NE(picture, nullptr);
  auto shown = std::make_shared<ui::ImageView>(picture);
  shown->setFrame(Rect(0, 20, 4, 4));
  auto caption = std::make_shared<ui::Label>(Rect(0, 30, 100, 20));
  caption->setText("\x1b]0;owned\x07\u2067来自\u2069");
  window->addSubview(shown);
  window->addSubview(caption);
  EXPECT_EQ(ui::describe(),
            "Window (0,0,320,568)\n"
            "  ImageView (0,20,4,4) [logo\\x1b[2J\\n\\u202egnp]\n"
            "  Label (0,30,100,20) \"\\x1b]0;owned\\x07\\u2067来自\\u2069\"\n");
}

// The screen's text is what the picture shows: nothing that lies wholly off the screen, outside a superview that
// clips (a paged scroll view's other pages, a drop-down slid up out of its screen's view) or under an opaque view
// drawn after it (the bar the drop-down slid behind); what shows in part is listed, and so is a view that shows
// nothing itself but holds one that shows. A tap on what the picture does not show says so.
TEST_F(ViewQueryTest, DescribeListsWhatThePictureShowsAndATapOnAnythingElseSaysItIsNotOnScreen) {
  const auto label = [](const std::string& text, Rect frame) {
    auto shown = std::make_shared<ui::Label>(frame);
    shown->setText(text);
    return shown;
  };
  auto below = std::make_shared<ui::Button>(Rect(0, 568, 100, 20));
  below->setTitle("屏幕下", ui::ControlState::Normal);
  window->addSubview(below);
  window->addSubview(label("露出一点", {0, 560, 100, 20}));

  auto pages = std::make_shared<ui::ScrollView>(Rect(0, 20, 320, 100));
  pages->setPagingEnabled(true);
  pages->setContentSize({960, 100});
  pages->addSubview(label("第一页", {10, 10, 100, 20}));
  pages->addSubview(label("第二页", {330, 10, 100, 20}));
  auto third = named("third", {640, 0, 320, 100});
  third->addSubview(label("第三页", {10, 10, 100, 20}));
  pages->addSubview(third);
  // A zero-size holder on the first page whose label reaches the third.
  auto holder = named("holder", {0, 50, 0, 0});
  holder->addSubview(label("跨页", {630, 0, 20, 20}));
  pages->addSubview(holder);
  window->addSubview(pages);

  // A screen's view that clips, with a drop-down slid up behind its opaque bar, and a second bar that is
  // see-through.
  auto screen = named("screen", {0, 200, 320, 300});
  screen->setClipsToBounds(true);
  auto dropDown = named("dropDown", {0, -156, 320, 200});
  dropDown->addSubview(label("罗湖区", {0, 0, 320, 44}));
  dropDown->addSubview(label("龙岗区", {0, 156, 320, 44}));
  screen->addSubview(dropDown);
  // A row the bar covers in part: the rest of it shows.
  auto halfUnder = label("半遮", {0, 30, 320, 30});
  screen->addSubview(halfUnder);
  auto bar = named("bar", {0, 0, 320, 44});
  bar->setBackgroundColor(ui::Color::whiteColor());
  screen->addSubview(bar);
  auto ghost = named("ghost", {0, 100, 320, 44});
  ghost->addSubview(label("幽灵行", {0, 0, 320, 44}));
  screen->addSubview(ghost);
  auto veil = named("veil", {0, 100, 320, 44});
  veil->setBackgroundColor(ui::Color::whiteColor().withAlpha(0.5));
  screen->addSubview(veil);
  window->addSubview(screen);

  EXPECT_EQ(ui::describe(),
            "Window (0,0,320,568)\n"
            "  Label (0,560,100,20) \"露出一点\"\n"
            "  ScrollView (0,20,320,100) page 1 of 3\n"
            "    Label (10,10,100,20) \"第一页\"\n"
            "    View (0,50,0,0) #holder\n"
            "  View (0,200,320,300) #screen\n"
            "    Label (0,30,320,30) \"半遮\"\n"
            "    View (0,0,320,44) #bar\n"
            "    View (0,100,320,44) #ghost\n"
            "      Label (0,0,320,44) \"幽灵行\"\n"
            "    View (0,100,320,44) #veil\n");
  EXPECT_FALSE(ui::isShown(*below));
  EXPECT_TRUE(ui::isShown(*halfUnder));
  EXPECT_EQ(ui::whyNotShown(*dropDown), "under View (0,0,320,44) #bar");
  EXPECT_EQ(ui::whyNotShown(*ui::findByText("罗湖区")), "outside what View (0,200,320,300) #screen shows");

  // Another page turned to: its text shows, with the label the holder on the first page reaches over to it.
  pages->setContentOffset({640, 0});
  const std::string turned = ui::describe();
  EXPECT_NE(turned.find("  ScrollView (0,20,320,100) page 3 of 3\n"
                        "    View (640,0,320,100) #third\n"
                        "      Label (10,10,100,20) \"第三页\"\n"
                        "    View (0,50,0,0) #holder\n"
                        "      Label (630,0,20,20) \"跨页\"\n"
                        "  View (0,200,320,300) #screen\n"),
            std::string::npos)
      << turned;

  // A tap on what the picture does not show says so, before what else keeps it from a finger.
  below->setUserInteractionEnabled(false);
  const auto tapped = ui::tap(*below);
  EXPECT_FALSE(tapped.ok);
  EXPECT_EQ(tapped.why, "Button (0,568,100,20) \"屏幕下\" is not on screen (outside the screen)");
  const auto clipped = ui::tap(*ui::findByText("罗湖区"));
  EXPECT_EQ(clipped.why,
            "Label (0,0,320,44) \"罗湖区\" is not on screen (outside what View (0,200,320,300) #screen shows)");
  EXPECT_EQ(ui::tap(*ui::findByText("龙岗区")).why,
            "Label (0,156,320,44) \"龙岗区\" is not on screen (under View (0,0,320,44) #bar)");
  EXPECT_EQ(ui::tap(*ui::findByText("第一页")).why,
            "Label (10,10,100,20) \"第一页\" is not on screen (outside the screen)");
}

}  // namespace
