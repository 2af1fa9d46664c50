// A search bar run by its display controller over a screen: when the search is active, what the delegate is
// asked on each typed change, where the results table shows, and what the cancel button and the return key do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SearchDisplayController.h"
#include "support/UiTest.h"

namespace {

// The words that contain the search text, and what the controller told.
struct WordSearch : ui::TableViewDataSource, ui::SearchDisplayDelegate {
  std::vector<std::string> words{"apple", "grape", "banana"};
  std::vector<std::string> found;
  std::vector<std::string> log;
  bool reload = true;

  long numberOfRowsInSection(ui::TableView&, long) override { return static_cast<long>(found.size()); }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "word");
    cell->textLabel()->setText(found[static_cast<size_t>(path.row)]);
    return cell;
  }
  void searchDisplayControllerWillBeginSearch(ui::SearchDisplayController&) override { log.push_back("begin"); }
  void searchDisplayControllerDidEndSearch(ui::SearchDisplayController&) override { log.push_back("end"); }
  bool shouldReloadTableForSearchString(ui::SearchDisplayController&, const std::string& text) override {
    log.push_back("search " + text);
    found.clear();
    for (const auto& word : words) {
      if (word.find(text) != std::string::npos) found.push_back(word);
    }
    return reload;
  }
};

class SearchDisplayControllerTest : public velmo_test::UiTest {
 protected:
  SearchDisplayControllerTest() {
    screen = std::make_shared<ui::ViewController>();
    window->setRootViewController(screen);
    bar = std::make_shared<ui::SearchBar>(ui::Rect(0, 0, 320, 44));
    bar->setPlaceholder("搜索");
    list = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 504));
    list->setTableHeaderView(bar);
    screen->view()->addSubview(list);
    search = ui::SearchDisplayController::make(bar, screen);
    search->setDelegate(words);
    search->setSearchResultsDataSource(words);
    app.runUntilIdle();
  }

  std::vector<std::string> shownRows() {
    std::vector<std::string> rows;
    for (const auto& cell : search->searchResultsTableView()->visibleCells()) rows.push_back(cell->textLabel()->text());
    return rows;
  }
  bool resultsShow() const { return search->searchResultsTableView()->superview() == screen->view(); }

  std::shared_ptr<ui::ViewController> screen;
  std::shared_ptr<ui::SearchBar> bar;
  std::shared_ptr<ui::TableView> list;
  std::shared_ptr<WordSearch> words = std::make_shared<WordSearch>();
  std::shared_ptr<ui::SearchDisplayController> search;
};

TEST_F(SearchDisplayControllerTest, TypingAsksTheDelegateAndTheResultsCoverTheScreenBelowTheBar) {
  EXPECT_FALSE(search->isActive());
  EXPECT_TRUE(bar->cancelButton()->isHidden());

  ASSERT_ACTS(ui::type(*bar->textField(), "ap"));
  app.runUntilIdle();
  EXPECT_TRUE(search->isActive());
  EXPECT_FALSE(bar->cancelButton()->isHidden());
  EXPECT_EQ(words->log, (std::vector<std::string>{"begin", "search ap"}));
  ASSERT_TRUE(resultsShow());
  EXPECT_EQ(search->searchResultsTableView()->frame(), ui::Rect(0, 44, 320, screen->view()->bounds().height() - 44));
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"apple", "grape"}));

  // Back to no text: the screen shows again, the search stays active.
  ASSERT_ACTS(ui::deleteBackward(*bar->textField(), 2));
  app.runUntilIdle();
  EXPECT_FALSE(resultsShow());
  EXPECT_TRUE(search->isActive());

  // A search begun while the bar heads a scrolled list brings the bar back into view.
  search->setActive(false);
  list->setContentOffset({0, 30});
  search->setActive(true);
  EXPECT_EQ(list->contentOffset().y, 0);
}

TEST_F(SearchDisplayControllerTest, ADelegateThatSaysNoKeepsTheRowsAsTheyWere) {
  ASSERT_ACTS(ui::type(*bar->textField(), "an"));
  app.runUntilIdle();
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"banana"}));
  words->reload = false;
  ASSERT_ACTS(ui::type(*bar->textField(), "a"));
  app.runUntilIdle();
  EXPECT_EQ(words->log.back(), "search ana");
  EXPECT_EQ(search->searchResultsTableView()->numberOfRowsInSection(0), 1);
}

TEST_F(SearchDisplayControllerTest, ReturnKeepsTheResultsAndCancelEndsTheSearch) {
  ASSERT_ACTS(ui::type(*bar->textField(), "gr\n"));
  app.runUntilIdle();
  EXPECT_FALSE(bar->textField()->isFirstResponder());
  EXPECT_TRUE(search->isActive());
  EXPECT_TRUE(resultsShow());
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"grape"}));

  ASSERT_ACTS(ui::tap(*bar->cancelButton()));
  app.runUntilIdle();
  EXPECT_FALSE(search->isActive());
  EXPECT_EQ(bar->text(), "");
  EXPECT_TRUE(bar->cancelButton()->isHidden());
  EXPECT_FALSE(resultsShow());
  EXPECT_EQ(words->log.back(), "end");

  // The controller does not keep the screen alive: the screen owns it, not the other way round.
  std::weak_ptr<ui::ViewController> gone = screen;
  window->setRootViewController(nullptr);
  screen.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_FALSE(search->searchContentsController());
}

}  // namespace
