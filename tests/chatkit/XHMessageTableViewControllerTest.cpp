// The chat screens' base controller: its rows, cells and heights as the delegate and data source decide them,
// edits built off the main thread (older messages keep what the user reads in place, edits in flight together
// all land in order), the scroll policy while the user drags, the top window that asks for older messages, and
// the send funnels.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "chatkit/XHMessageTableViewController.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/MenuController.h"
#include "support/UiTest.h"

namespace {

using Messages = XHMessageTableViewController::Messages;

std::shared_ptr<XHMessageModel> msgListText(const std::string& text) {
  return std::make_shared<XHMessage>(XHMessage::initWithText(text, "ann", std::nullopt));
}

// Long enough to wrap, so that rows differ in height.
Messages msgListTexts(int count, const std::string& prefix) {
  Messages out;
  for (int i = 0; i < count; ++i) out.push_back(msgListText(prefix + std::string(static_cast<size_t>(i * 7), 'x')));
  return out;
}

// A chat screen as the app's would be: it answers the policies the tests set, and records what it is told.
class MsgListScreen : public XHMessageTableViewController {
 public:
  std::optional<bool> timestamps;  // none: the controller's own answer
  int timestampQuestions = 0;
  int configured = 0;
  std::vector<std::string> sent;
  std::optional<std::string> lastSender = std::string("unset");
  platform::WallTime lastDate{};
  ui::ImagePtr lastPhoto;

  bool shouldDisplayTimestampForRowAtIndexPath(const ui::IndexPath& indexPath) override {
    ++timestampQuestions;
    return timestamps ? *timestamps : XHMessageTableViewController::shouldDisplayTimestampForRowAtIndexPath(indexPath);
  }
  void configureCell(XHMessageTableViewCell&, const ui::IndexPath&) override { ++configured; }
  void didSendText(const std::string& text, const std::optional<std::string>& sender,
                   platform::WallTime date) override {
    sent.push_back("text:" + text);
    lastSender = sender;
    lastDate = date;
  }
  void didSendGeoLocationsPhoto(const ui::ImagePtr& photo, const std::string& geolocations,
                                const std::optional<platform::GeoCoordinate>&, const std::optional<std::string>& sender,
                                platform::WallTime date) override {
    sent.push_back("place:" + geolocations);
    lastPhoto = photo;
    lastSender = sender;
    lastDate = date;
  }
};

// One that decides whether the top edge asks for older messages.
class MsgListLoadingScreen : public MsgListScreen, public XHMessageTableViewControllerLoadMore {
 public:
  bool loadMore = true;
  int loadRequests = 0;
  bool shouldLoadMoreMessagesScrollToTop() override { return loadMore; }
  void loadMoreMessagesScrollTotop() override { ++loadRequests; }
};

// One that builds its own cells.
class MsgListOwnCellsScreen : public MsgListScreen, public XHMessageTableViewControllerCells {
 public:
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&,
                                                           const std::shared_ptr<XHMessageModel>&) override {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "own");
  }
  using XHMessageTableViewController::cellForRowAtIndexPath;
};

class XHMessageTableViewControllerTest : public velmo_test::UiTest {
 protected:
  template <typename Screen = MsgListScreen>
  std::shared_ptr<Screen> makeScreen(Messages rows = {}) {
    auto screen = std::make_shared<Screen>();
    screen->setMessages(std::move(rows));
    screen->view();
    screen->messageTableView()->reloadData();
    return screen;
  }

  // Until every edit in flight has landed: their background steps, then their main steps.
  void settle(XHMessageTableViewController& screen, size_t rows) {
    app.process().waitForBackgroundWork();
    app.runUntilIdle();
    ASSERT_EQ(screen.messages().size(), rows);
  }
};

TEST_F(XHMessageTableViewControllerTest, DefaultsAndTheViewItBuilds) {
  auto screen = std::make_shared<XHMessageTableViewController>();
  EXPECT_EQ(screen->delegate().get(), static_cast<XHMessageTableViewControllerDelegate*>(screen.get()));
  EXPECT_EQ(screen->dataSource().get(), static_cast<XHMessageTableViewControllerDataSource*>(screen.get()));
  EXPECT_TRUE(screen->messages().empty());
  EXPECT_FALSE(screen->messageSender().has_value());
  EXPECT_FALSE(screen->allowsPanToDismissKeyboard());
  EXPECT_TRUE(screen->allowsSendVoice());
  EXPECT_TRUE(screen->allowsSendMultiMedia());
  EXPECT_FALSE(screen->allowsSendFace());
  EXPECT_EQ(screen->inputViewStyle(), 1);
  EXPECT_EQ(screen->keyboardViewHeight(), 216);
  EXPECT_EQ(screen->textViewInputViewType(), XHInputViewKindNothing);

  auto view = screen->view();
  auto table = screen->messageTableView();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->superview().get(), view.get());
  EXPECT_EQ(view->subviews().front().get(), table.get());
  EXPECT_EQ(table->frame(), view->bounds());
  EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
  EXPECT_EQ(table->backgroundColor(), ui::Color::whiteColor());
  EXPECT_EQ(view->backgroundColor(), ui::Color::whiteColor());
  EXPECT_EQ(table->contentInset().bottom, 45);
  // The controller lacks the load-more question: the header is there, clear, with its grey indicator centred.
  ASSERT_EQ(table->tableHeaderView(), screen->headerContainerView());
  EXPECT_EQ(screen->headerContainerView()->frame(), (ui::Rect{0, 0, view->bounds().size.width, 44}));
  EXPECT_EQ(screen->headerContainerView()->backgroundColor(), ui::Color::clearColor());
  EXPECT_EQ(screen->loadMoreActivityIndicatorView()->style(), ui::ActivityIndicatorStyle::Gray);
  EXPECT_EQ(screen->loadMoreActivityIndicatorView()->center(), (ui::Point{view->bounds().size.width / 2, 22}));

  auto flat = std::make_shared<XHMessageTableViewController>();
  flat->setInputViewStyle(0);
  EXPECT_EQ(flat->view() ? flat->messageTableView()->contentInset().bottom : 0, 40);
}

TEST_F(XHMessageTableViewControllerTest, CellsAndHeightsFollowTheTimestampPolicy) {
  auto rows = msgListTexts(3, "row");
  {  // The controller's own answer: a timestamp on every row, in the cells and the heights.
    auto screen = makeScreen<XHMessageTableViewController>(rows);
    auto& table = *screen->messageTableView();
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table.cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->displayTimestamp());
    EXPECT_EQ(cell->indexPath(), (ui::IndexPath{0, 1}));
    EXPECT_EQ(cell->delegate().get(), static_cast<XHMessageTableViewCellDelegate*>(screen.get()));
    EXPECT_EQ(cell->backgroundColor(), table.backgroundColor());
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 1}).size.height,
              XHMessageTableViewCell::calculateCellHeightWithMessage(*rows[1], true));
  }
  {  // A delegate that says no: neither the cells nor the heights have one, and it configures each cell.
    auto screen = makeScreen(rows);
    screen->timestamps = false;
    auto& table = *screen->messageTableView();
    table.reloadData();
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table.cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->displayTimestamp());
    EXPECT_GT(screen->configured, 0);
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 2}).size.height,
              XHMessageTableViewCell::calculateCellHeightWithMessage(*rows[2], false));
  }
  {  // A data source with its own cells: they come back unchanged, and the delegate hears nothing for cells.
    auto screen = makeScreen<MsgListOwnCellsScreen>(rows);
    screen->timestampQuestions = 0;
    screen->configured = 0;
    auto& table = *screen->messageTableView();
    auto cell = screen->cellForRowAtIndexPath(table, {0, 0});
    EXPECT_EQ(cell->reuseIdentifier(), "own");
    EXPECT_EQ(screen->configured, 0);
    EXPECT_EQ(screen->timestampQuestions, 0);
    screen->heightForRowAtIndexPath(table, {0, 0});
    EXPECT_EQ(screen->timestampQuestions, 1);  // the heights still ask
  }
}

TEST_F(XHMessageTableViewControllerTest, InsertingOlderMessagesKeepsTheReadRowsInPlace) {
  auto screen = makeScreen(msgListTexts(12, "new"));
  screen->timestamps = false;  // the new rows are measured as the delegate asks
  auto& table = *screen->messageTableView();
  table.reloadData();
  table.layoutIfNeeded();
  table.setContentOffset({0, 300});
  const auto readRow = table.indexPathsForVisibleRows().front();
  const double readRowOnScreen = table.rectForRowAtIndexPath(readRow).origin.y - table.contentOffset().y;

  auto older = msgListTexts(3, "old");
  screen->insertOldMessages(older);
  EXPECT_EQ(screen->messages().size(), 12u);  // nothing lands before the main step
  settle(*screen, 15);

  double total = 0;
  for (const auto& message : older) total += XHMessageTableViewCell::calculateCellHeightWithMessage(*message, false);
  EXPECT_DOUBLE_EQ(table.contentOffset().y, 300 + total);
  EXPECT_EQ(screen->messages().front(), older.front());
  const ui::IndexPath moved{0, readRow.row + 3};
  EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(moved).origin.y - table.contentOffset().y, readRowOnScreen);
  // One update: the three rows inserted, and the row that was first measured again (its time stamp depends on
  // the row now above it).
  ASSERT_GE(table.updates().size(), 2u);
  const auto& inserted = table.updates()[table.updates().size() - 2];
  EXPECT_EQ(inserted.kind, ui::TableView::Update::Kind::InsertRows);
  EXPECT_EQ(inserted.animation, ui::TableViewRowAnimation::None);
  EXPECT_EQ(inserted.indexPaths, (std::vector<ui::IndexPath>{{0, 0}, {0, 1}, {0, 2}}));
  EXPECT_EQ(table.updates().back().kind, ui::TableView::Update::Kind::ReloadRows);
  EXPECT_EQ(table.updates().back().indexPaths, (std::vector<ui::IndexPath>{{0, 0}}));
  EXPECT_EQ(table.updates().back().animation, ui::TableViewRowAnimation::None);
  EXPECT_TRUE(ui::View::areAnimationsEnabled());
}

TEST_F(XHMessageTableViewControllerTest, EditsInFlightTogetherAllLandInOrder) {
  auto first = msgListText("first");
  auto screen = makeScreen({first});
  auto a = msgListText("a");
  auto b = msgListText("b");
  auto older = msgListTexts(2, "old");
  screen->addMessage(a);
  screen->insertOldMessages(older);
  screen->addMessage(b);
  settle(*screen, 5);
  EXPECT_EQ(screen->messages(), (Messages{older[0], older[1], first, a, b}));
  EXPECT_EQ(screen->messageTableView()->numberOfRowsInSection(0), 5);
}

TEST_F(XHMessageTableViewControllerTest, EditsOfAControllerGoneDoNothing) {
  for (bool goneBeforeBuilding : {true, false}) {
    auto screen = makeScreen(msgListTexts(2, "row"));
    std::weak_ptr<XHMessageTableViewController> weak = screen;
    screen->addMessage(msgListText("late"));
    screen->insertOldMessages(msgListTexts(2, "old"));
    if (goneBeforeBuilding) screen.reset();
    app.process().waitForBackgroundWork();
    screen.reset();  // gone with its main steps waiting
    EXPECT_TRUE(weak.expired());
    app.runUntilIdle();
  }
}

TEST_F(XHMessageTableViewControllerTest, AddingToAnEmptyListShowsAndScrollsToTheRow) {
  auto screen = makeScreen();
  auto message = msgListText("hello");
  screen->addMessage(message);
  settle(*screen, 1);
  auto& table = *screen->messageTableView();
  EXPECT_EQ(table.numberOfRowsInSection(0), 1);
  EXPECT_TRUE(table.cellForRowAtIndexPath({0, 0}));

  // A long list ends at its last row.
  for (int i = 0; i < 12; ++i) screen->addMessage(msgListText("more " + std::to_string(i)));
  settle(*screen, 13);
  auto visible = table.indexPathsForVisibleRows();
  ASSERT_FALSE(visible.empty());
  EXPECT_EQ(visible.back(), (ui::IndexPath{0, 12}));
}

TEST_F(XHMessageTableViewControllerTest, RemovingARow) {
  auto rows = msgListTexts(5, "row");
  auto screen = makeScreen(rows);
  auto& table = *screen->messageTableView();
  screen->removeMessageAtIndexPath({0, 5});
  screen->removeMessageAtIndexPath({0, -1});
  EXPECT_EQ(screen->messages(), rows);
  EXPECT_TRUE(table.updates().empty());

  screen->removeMessageAtIndexPath({0, 1});
  EXPECT_EQ(screen->messages(), (Messages{rows[0], rows[2], rows[3], rows[4]}));
  EXPECT_EQ(table.numberOfRowsInSection(0), 4);
  ASSERT_EQ(table.updates().size(), 1u);
  EXPECT_EQ(table.updates()[0].kind, ui::TableView::Update::Kind::DeleteRows);
  EXPECT_EQ(table.updates()[0].animation, ui::TableViewRowAnimation::Bottom);
}

TEST_F(XHMessageTableViewControllerTest, NoScrollToTheEndWhileTheUserDrags) {
  auto screen = makeScreen(msgListTexts(12, "row"));
  auto& table = *screen->messageTableView();
  table.setContentOffset({0, 0});

  screen->scrollViewWillBeginDragging(table);
  EXPECT_TRUE(screen->isUserScrolling());
  EXPECT_FALSE(screen->shouldAllowScroll());
  screen->scrollToBottomAnimated(false);
  screen->scrollToRowAtIndexPath({0, 11}, ui::TableViewScrollPosition::Bottom, false);
  EXPECT_EQ(table.contentOffset().y, 0);

  // The drag ends with the table still decelerating: scrolling is allowed again.
  screen->scrollViewDidEndDragging(table, true);
  EXPECT_FALSE(screen->isUserScrolling());
  screen->scrollToBottomAnimated(false);
  EXPECT_GT(table.contentOffset().y, 0);

  // A delegate that does not ask to be left alone is scrolled even while dragging.
  auto other = makeScreen(msgListTexts(12, "row"));
  auto free = std::make_shared<XHMessageTableViewControllerDelegate>();
  other->setDelegate(free);
  other->scrollViewWillBeginDragging(*other->messageTableView());
  EXPECT_TRUE(other->shouldAllowScroll());
  other->setDelegate(nullptr);
  EXPECT_TRUE(other->shouldAllowScroll());

  // An empty list has nothing to scroll to.
  auto empty = makeScreen();
  empty->scrollToBottomAnimated(false);
  EXPECT_EQ(empty->messageTableView()->contentOffset().y, 0);
}

TEST_F(XHMessageTableViewControllerTest, DraggingLowersThePanelsAndTheEditMenu) {
  auto screen = makeScreen(msgListTexts(3, "row"));
  screen->setTextViewInputViewType(XHInputViewKindEmotion);
  ui::MenuController::shared().setMenuVisible(true);
  screen->scrollViewWillBeginDragging(*screen->messageTableView());
  EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
  // The panel goes down first; the space below the bar is empty once it has.
  EXPECT_EQ(screen->textViewInputViewType(), XHInputViewKindEmotion);
  app.advance(std::chrono::seconds(1));
  EXPECT_EQ(screen->textViewInputViewType(), XHInputViewKindNothing);
}

TEST_F(XHMessageTableViewControllerTest, TheTopWindowAsksForOlderMessages) {
  struct Case {
    double offset;
    bool loading;
    bool asked;
  };
  const Case cases[] = {{0, false, true},   {44, false, true},   {20, false, true}, {44.5, false, false},
                        {-1, false, false}, {200, false, false}, {10, true, false}};
  for (const auto& c : cases) {
    auto screen = makeScreen<MsgListLoadingScreen>(msgListTexts(12, "row"));
    screen->setLoadingMoreMessage(c.loading);
    screen->loadRequests = 0;
    screen->messageTableView()->setContentOffset({0, c.offset});
    EXPECT_EQ(screen->loadRequests > 0, c.asked) << "offset " << c.offset << " loading " << c.loading;
  }

  // Each scroll event in the window asks again while nothing is loading.
  auto screen = makeScreen<MsgListLoadingScreen>(msgListTexts(12, "row"));
  ASSERT_TRUE(screen->messageTableView()->tableHeaderView());
  screen->loadRequests = 0;
  screen->messageTableView()->setContentOffset({0, 30});
  screen->messageTableView()->setContentOffset({0, 31});
  EXPECT_EQ(screen->loadRequests, 2);
  screen->setLoadingMoreMessage(true);
  EXPECT_TRUE(screen->loadMoreActivityIndicatorView()->isAnimating());
  screen->messageTableView()->setContentOffset({0, 32});
  EXPECT_EQ(screen->loadRequests, 2);
  screen->setLoadingMoreMessage(false);
  EXPECT_FALSE(screen->loadMoreActivityIndicatorView()->isAnimating());

  // A delegate that answers no has neither the header nor requests.
  auto refusing = std::make_shared<MsgListLoadingScreen>();
  refusing->loadMore = false;
  refusing->view();
  EXPECT_FALSE(refusing->messageTableView()->tableHeaderView());
  refusing->messageTableView()->setContentOffset({0, 10});
  EXPECT_EQ(refusing->loadRequests, 0);
}

TEST_F(XHMessageTableViewControllerTest, SendFunnelsHandTheMessageOnWithSenderAndTime) {
  auto screen = makeScreen();
  screen->didSendMessageWithText("hi");
  EXPECT_EQ(screen->sent, (std::vector<std::string>{"text:hi"}));
  EXPECT_EQ(screen->lastSender, std::nullopt);
  EXPECT_EQ(screen->lastDate, platform::currentWallTime());

  screen->setMessageSender("me");
  screen->didSendGeolocationsMessageWithGeolocaltions("Main St", platform::GeoCoordinate{31.2, 121.5});
  EXPECT_EQ(screen->sent.back(), "place:Main St");
  EXPECT_EQ(screen->lastSender, "me");
  ASSERT_TRUE(screen->lastPhoto);  // the bundle's place picture

  // Without a delegate nothing is sent, and nothing fails.
  screen->setDelegate(nullptr);
  screen->didSendMessageWithText("lost");
  screen->didSendMessageWithVoice("/tmp/a.amr", "3");
  EXPECT_EQ(screen->sent.size(), 2u);
}

}  // namespace
