// The friends list's letter index in `velmo`, as the phone draws it: a short column of letters at a fixed pitch in
// the middle of the list, not letters spread over its height ("M" beside Lucy, "T" beside 梅梅); a tap where a
// letter is drawn brings its section to the top, as far as the list goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ProgramFixture.h"
#include "ProgramPicture.h"
#include "platform/runtime/Process.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewQuery.h"
#include "support/DrawnInk.h"

namespace {

class ProgramFriendIndexTest : public velmo_test::ProgramFixture {
 protected:
  ProgramFriendIndexTest() { seenTheGuide(); }
  // The friends list's offset, and where each section starts, as far as the list lets it come to the top.
  double offset() {
    platform::Process::Scope in(program->process());
    return ui::findFirst<ui::TableView>()->contentOffset().y;
  }
  double sectionTop(long section) {
    platform::Process::Scope in(program->process());
    auto table = ui::findFirst<ui::TableView>();
    return std::min(table->rectForSection(section).y(), table->maximumContentOffset().y);
  }
};

TEST_F(ProgramFriendIndexTest, TheLettersStandInACentredColumnAndATapOnOneBringsItsSectionUp) {
  start();
  logInAsDemo();
  run("open FriendListViewController");
  ASSERT_TRUE(waitForScreen("TableIndexView (305,0,15,504) \"# A L M T\"")) << program->screen();
  const auto picture = velmo_test::savedScreen(*program, home / "friends.png");
  ASSERT_NE(picture, nullptr);
  // The list lies under the bar, from 64 to 568.
  const auto letters = velmo_test::inkRowRuns(*picture, {306, 64, 14, 504}, velmo_test::darkerThan(0.6), 2);
  ASSERT_EQ(letters.size(), 5u);
  for (size_t i = 1; i < letters.size(); ++i) {
    const double step = (letters[i].first + letters[i].second - letters[i - 1].first - letters[i - 1].second) / 2;
    EXPECT_NEAR(step, ui::TableView::kSectionIndexPitch, 1.5) << "between letters " << i - 1 << " and " << i;
  }
  EXPECT_NEAR((letters.front().first + letters.back().second) / 2, 64 + 252, 2) << "centred on the list";

  // Each letter tapped where it is drawn, last to first.
  for (long section = 4; section >= 0; --section) {
    SCOPED_TRACE(section);
    const auto& letter = letters[static_cast<size_t>(section)];
    run("tap @312," + std::to_string(std::lround((letter.first + letter.second) / 2)));
    EXPECT_TRUE(err.str().empty()) << err.str();
    EXPECT_EQ(offset(), sectionTop(section));
  }
  EXPECT_GT(sectionTop(0), 0) << "the first section lies under the search bar, which a tap on # scrolls away";
}

}  // namespace
