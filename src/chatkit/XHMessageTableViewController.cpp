/*
 * Runs the chat screen: a view that re-applies its subviews' autoresizing masks, a message table
 * fed from messages_, and a queue of row edits. The controller is the table's data source and
 * delegate. Each row edit is queued at once on the calling thread, built on the background queue
 * and installed on the main queue strictly in queue order. delegate() and dataSource() return the
 * controller itself until a setter runs, so every policy question goes through them. Dragging
 * state holds back automatic scrolls to the bottom, and the scroll offset near the top asks the
 * delegate for older messages.
 */
#include "chatkit/XHMessageTableViewController.h"

#include <utility>

#include "chatkit/ScrollViewXHkeyboardControl.h"
#include "chatkit/XHLocationHelper.h"
#include "chatkit/XHMessageBubbleView.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHPhotographyHelper.h"
#include "chatkit/XHVoiceRecordHUD.h"
#include "chatkit/XHVoiceRecordHelper.h"
#include "platform/device/Device.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

namespace {

// One axis of a subview as its autoresizing mask moves it when its superview's length changes by `delta`: the
// flexible parts (leading margin, length, trailing margin) share the change in proportion to their sizes, or
// equally when they are all empty.
void msgScreenResizeAxis(double& origin, double& length, double superLength, double delta, bool flexLead,
                         bool flexLength, bool flexTrail) {
  // The count is only used to split the change equally when every flexible part has zero size.
  const int flexible = int{flexLead} + int{flexLength} + int{flexTrail};
  // With no flexible part, or no change in the superview's length, the subview keeps its frame on
  // this axis.
  if (flexible == 0 || delta == 0) return;
  const double lead = origin;
  // The trailing margin is measured against the old superview length, before the change.
  const double trail = superLength - origin - length;
  const double total = (flexLead ? lead : 0) + (flexLength ? length : 0) + (flexTrail ? trail : 0);
  auto share = [&](bool flex, double size) {
    if (!flex) return 0.0;
    // Example: delta 40, only the margins flexible, origin 10, length 100, superLength 320: trail
    // is 210, total 220, so the origin moves by 40*10/220 ≈ 1.82. If both margins were 0, each
    // would get 40/2 = 20.
    return total > 0 ? delta * size / total : delta / flexible;
  };
  // The trailing margin's share is not stored: it is whatever remains once origin and length are
  // set.
  origin += share(flexLead, lead);
  length += share(flexLength, length);
}

// Bitwise test of one flag; true when any of its bits is set in the mask.
bool msgScreenHasMask(ui::AutoresizingMask mask, ui::AutoresizingMask flag) {
  return (static_cast<unsigned>(mask) & static_cast<unsigned>(flag)) != 0;
}

// The chat screen's view keeps the table, the bar and the panels where their autoresizing masks put them when a
// container gives it its size: the bar stays on the bottom edge, the table fills the view.
class XHMessageScreenView : public ui::View {
 public:
  using ui::View::View;

  void setFrame(const ui::Rect& frame) override {
    const ui::Size old = bounds().size;
    ui::View::setFrame(frame);
    const ui::Size now = bounds().size;
    // A move that keeps the size leaves every subview as it is.
    if (old == now) return;
    using M = ui::AutoresizingMask;
    // Each child is resized from the old bounds to the new ones; a child with no flexible flags
    // keeps its frame.
    for (const auto& child : subviews()) {
      const M mask = child->autoresizingMask();
      ui::Rect f = child->frame();
      msgScreenResizeAxis(f.origin.x, f.size.width, old.width, now.width - old.width,
                          msgScreenHasMask(mask, M::FlexibleLeftMargin), msgScreenHasMask(mask, M::FlexibleWidth),
                          msgScreenHasMask(mask, M::FlexibleRightMargin));
      msgScreenResizeAxis(f.origin.y, f.size.height, old.height, now.height - old.height,
                          msgScreenHasMask(mask, M::FlexibleTopMargin), msgScreenHasMask(mask, M::FlexibleHeight),
                          msgScreenHasMask(mask, M::FlexibleBottomMargin));
      // Only a changed frame is written back.
      if (f != child->frame()) child->setFrame(f);
    }
  }
};

}  // namespace

// The switches get their defaults before any view is loaded, because initilzer reads them.
XHMessageTableViewController::XHMessageTableViewController() { setup(); }

void XHMessageTableViewController::loadView() {
  // Starts at the screen's bounds; a container that later sets another frame resizes the subviews
  // through XHMessageScreenView::setFrame.
  setView(std::make_shared<XHMessageScreenView>(ui::Screen::mainBounds()));
}

// The table may be gone already, since the controller only holds it weakly.
XHMessageTableViewController::~XHMessageTableViewController() {
  if (auto table = messageTableView_.lock()) {
    // Detaches the table from the controller, which initilzer made its data source and delegate.
    table->setDataSource(nullptr);
    table->setDelegate(nullptr);
    // The keyboard control is torn down only if tracking was switched on, with the same pan flag
    // it was set up with.
    if (keyboardTracking_)
      xh_keyboard_control::disSetupPanGestureControlKeyboardHide(*table, allowsPanToDismissKeyboard_);
  }
}

std::shared_ptr<XHMessageTableViewController> XHMessageTableViewController::self() {
  // Needs the controller to be owned by a shared_ptr already; called from initilzer and the table
  // hooks, never from the constructor.
  return std::static_pointer_cast<XHMessageTableViewController>(shared_from_this());
}

void XHMessageTableViewController::setup() {
  // The panels are as high as the system keyboard of the idiom.
  const auto* process = platform::Process::currentOrNull();
  // With no current process the idiom is not asked, and the phone height 216 is used.
  const bool pad = process && platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
  keyboardViewHeight_ = pad ? 264 : 216;
  allowsPanToDismissKeyboard_ = false;
  allowsSendVoice_ = true;
  allowsSendMultiMedia_ = true;
  allowsSendFace_ = false;
  inputViewStyle_ = 1;
}

// --- Delegate and data source.

std::shared_ptr<XHMessageTableViewControllerDelegate> XHMessageTableViewController::delegate() {
  // After setDelegate, a null or expired delegate yields null, and callers then skip their hooks.
  if (!delegateSet_) return self();
  return delegate_.lock();
}

void XHMessageTableViewController::setDelegate(const std::shared_ptr<XHMessageTableViewControllerDelegate>& delegate) {
  delegateSet_ = true;
  delegate_ = delegate;
}

std::shared_ptr<XHMessageTableViewControllerDataSource> XHMessageTableViewController::dataSource() {
  if (!dataSourceSet_) return self();
  return dataSource_.lock();
}

void XHMessageTableViewController::setDataSource(
    const std::shared_ptr<XHMessageTableViewControllerDataSource>& dataSource) {
  dataSourceSet_ = true;
  dataSource_ = dataSource;
}

std::shared_ptr<XHMessageModel> XHMessageTableViewController::messageForRowAtIndexPath(const ui::IndexPath& indexPath) {
  // Rows outside the array give null, which the cell and height hooks turn into an empty cell and
  // a zero height.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messages_.size()) return nullptr;
  return messages_[static_cast<size_t>(indexPath.row)];
}

// --- The loading header.

const std::shared_ptr<ui::View>& XHMessageTableViewController::headerContainerView() {
  if (!headerContainerView_) {
    // Zero when the view is not loaded yet; the header then has no width.
    const double width = isViewLoaded() ? view()->bounds().size.width : 0;
    headerContainerView_ = std::make_shared<ui::View>(ui::Rect{0, 0, width, kLoadMoreHeaderHeight});
    // Made while the view is built, before the table is kept: the colour it copies is none.
    if (auto table = messageTableView_.lock()) {
      headerContainerView_->setBackgroundColor(table->backgroundColor());
    } else {
      headerContainerView_->setBackgroundColor(ui::Color::clearColor());
    }
    // headerContainerView_ is assigned before the indicator is made, so the indicator centres on
    // this header's width.
    headerContainerView_->addSubview(loadMoreActivityIndicatorView());
  }
  return headerContainerView_;
}

const std::shared_ptr<ui::ActivityIndicator>& XHMessageTableViewController::loadMoreActivityIndicatorView() {
  if (!loadMoreActivityIndicatorView_) {
    loadMoreActivityIndicatorView_ = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    // Example: a 320-wide header puts the indicator's centre at (160, 22).
    const double width = headerContainerView_ ? headerContainerView_->bounds().size.width
                                              : (isViewLoaded() ? view()->bounds().size.width : 0);
    loadMoreActivityIndicatorView_->setCenter({width / 2, kLoadMoreHeaderHeight / 2});
  }
  return loadMoreActivityIndicatorView_;
}

void XHMessageTableViewController::setLoadingMoreMessage(bool loading) {
  // The flag is what scrollViewDidScroll checks before it asks for older messages.
  loadingMoreMessage_ = loading;
  if (loading) {
    loadMoreActivityIndicatorView()->startAnimating();
  } else {
    loadMoreActivityIndicatorView()->stopAnimating();
  }
}

// --- The screen.

void XHMessageTableViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Builds the table and the bar on the view the base class has just loaded.
  initilzer();
  XHMessageBubbleView::setAppearanceFont(ui::Font::systemFont(16));
}

void XHMessageTableViewController::initilzer() {
  setEdgesForExtendedLayout(ui::RectEdge::None);
  isUserScrolling_ = false;

  auto root = view();
  auto table = std::make_shared<XHMessageTableView>(root->bounds(), ui::TableViewStyle::Plain);
  // Both flexible, so XHMessageScreenView::setFrame stretches the table with the view.
  table->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
  auto me = self();
  table->setDataSource(me);
  table->setDelegate(me);
  table->setSeparatorColor(ui::Color::clearColor());
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  auto policy = delegate();
  auto* loadMore = dynamic_cast<XHMessageTableViewControllerLoadMore*>(policy.get());
  // The loading header is shown unless the delegate implements the load-more policy and declines
  // scroll-to-top loading.
  if (!loadMore || loadMore->shouldLoadMoreMessagesScrollToTop()) table->setTableHeaderView(headerContainerView());
  root->addSubview(table);
  // The table stays below every other subview of the screen.
  root->sendSubviewToBack(*table);
  // Held weakly; the root view owns the table.
  messageTableView_ = table;

  // The bottom inset matches the bar's height, 45 for style 1 and 40 otherwise, so the last row
  // clears the bar.
  setTableViewInsetsWithBottomValue(inputViewStyle_ == 1 ? 45 : 40);
  // Runs after messageTableView_ is set, so the table takes the colour as well as the view.
  setBackgroundColor(ui::Color::whiteColor());
  setupKeyboardBlocksAndInputBar();
}

// --- Look.

void XHMessageTableViewController::setBackgroundColor(const ui::Color& color) {
  view()->setBackgroundColor(color);
  if (auto table = messageTableView_.lock()) table->setBackgroundColor(color);
}

void XHMessageTableViewController::setBackgroundImage(const ui::ImagePtr& image) {
  auto table = messageTableView_.lock();
  // Without a table there is nothing to put the picture behind.
  if (!table) return;
  table->setBackgroundView(nullptr);
  table->setBackgroundView(std::make_shared<ui::ImageView>(image));
}

ui::EdgeInsets XHMessageTableViewController::tableViewInsetsWithBottomValue(double bottom) {
  // Top inset is the top layout guide's length; the sides stay 0.
  return {ui::topLayoutGuideLength(*this), 0, bottom, 0};
}

void XHMessageTableViewController::setTableViewInsetsWithBottomValue(double bottom) {
  auto table = messageTableView_.lock();
  if (!table) return;
  const ui::EdgeInsets insets = tableViewInsetsWithBottomValue(bottom);
  table->setContentInset(insets);
  table->setScrollIndicatorInsets(insets);
}

// --- Edits.

void XHMessageTableViewController::exChangeMessageDataSourceQueue(std::function<void()> block) {
  platform::dispatch::background().async(std::move(block));
}

void XHMessageTableViewController::exMainQueue(std::function<void()> block) {
  platform::dispatch::main().async(std::move(block));
}

void XHMessageTableViewController::installBuiltEdits() {
  // Example: edit A still building and edit B built: nothing is installed. When A is built, A and
  // then B are installed in that one call.
  while (!pendingEdits_.empty() && pendingEdits_.front()->built) {
    auto edit = std::move(pendingEdits_.front());
    pendingEdits_.pop_front();
    edit->install(*this);
  }
}

void XHMessageTableViewController::addMessage(std::shared_ptr<XHMessageModel> message) {
  if (!message) return;
  auto edit = std::make_shared<PendingEdit>();
  // The edit takes its place in the line now, on the calling thread, so the order follows the
  // calls and not the queues.
  pendingEdits_.push_back(edit);
  // Weak, so the queued blocks do not keep the controller alive.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  platform::dispatch::Queue& mainQueue = platform::dispatch::main();
  exChangeMessageDataSourceQueue([weak, edit, message = std::move(message), &mainQueue]() mutable {
    // Gives up on the background queue already when the controller is gone; the edit then stays
    // unbuilt.
    if (weak.expired()) return;
    mainQueue.async([weak, edit, message = std::move(message)] {
      auto strong = std::static_pointer_cast<XHMessageTableViewController>(weak.lock());
      if (!strong) return;
      // Built on the rows as they are when it is installed: the rows of an edit that landed in between stay.
      edit->install = [message](XHMessageTableViewController& controller) {
        // The whole array is replaced at install time from the current rows, so it includes every
        // edit installed before this one.
        Messages rows = controller.messages_;
        rows.push_back(message);
        controller.messages_ = std::move(rows);
        if (auto table = controller.messageTableView()) table->reloadData();
        // The scroll is skipped while the user drags and the delegate asks to be left alone.
        controller.scrollToBottomAnimated(true);
      };
      edit->built = true;
      strong->installBuiltEdits();
    });
  });
}

void XHMessageTableViewController::insertOldMessages(Messages oldMessages, std::function<void()> installed) {
  // Null messages are dropped. If none remain, `installed` runs right away, with no edit queued,
  // even while earlier edits are still pending.
  std::erase(oldMessages, nullptr);
  if (oldMessages.empty()) {
    if (installed) installed();
    return;
  }
  // The delegate answers on the main thread, which every other reader of the chat screen's state is on; the
  // heights themselves are measured from the messages alone, off it.
  auto policy = delegate();
  std::vector<bool> timestamps;
  timestamps.reserve(oldMessages.size());
  for (size_t i = 0; i < oldMessages.size(); ++i) {
    // Each message is asked about at the row it will take, rows 0 to n-1, but against the rows the
    // table holds now.
    timestamps.push_back(displaysTimestamp(policy, {0, static_cast<long>(i)}));
  }
  auto edit = std::make_shared<PendingEdit>();
  pendingEdits_.push_back(edit);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  platform::dispatch::Queue& mainQueue = platform::dispatch::main();
  exChangeMessageDataSourceQueue(
      [weak, edit, oldMessages = std::move(oldMessages), timestamps = std::move(timestamps), &mainQueue,
       installed = std::move(installed)]() mutable {
        if (weak.expired()) return;
        std::vector<ui::IndexPath> indexPaths;
        indexPaths.reserve(oldMessages.size());
        double heightTotal = 0;
        for (size_t i = 0; i < oldMessages.size(); ++i) {
          indexPaths.push_back({0, static_cast<long>(i)});
          // Example: three messages measuring 60, 80 and 60 give rows 0, 1 and 2 and a heightTotal
          // of 200.
          heightTotal += XHMessageTableViewCell::calculateCellHeightWithMessage(*oldMessages[i], timestamps[i]);
        }
        mainQueue.async([weak, edit, oldMessages = std::move(oldMessages), indexPaths = std::move(indexPaths),
                         heightTotal, installed = std::move(installed)]() mutable {
          auto strong = std::static_pointer_cast<XHMessageTableViewController>(weak.lock());
          if (!strong) return;
          edit->install = [oldMessages = std::move(oldMessages), indexPaths = std::move(indexPaths), heightTotal,
                           installed = std::move(installed)](XHMessageTableViewController& controller) {
            Messages rows = oldMessages;
            // The older messages come first, ahead of every row installed so far.
            rows.insert(rows.end(), controller.messages_.begin(), controller.messages_.end());
            auto table = controller.messageTableView();
            // Without a table only the array changes, and the callback still runs.
            if (!table) {
              controller.messages_ = std::move(rows);
              if (installed) installed();
              return;
            }
            const bool animations = ui::View::areAnimationsEnabled();
            // Animations are off for the whole update and the two offset shifts, and the previous
            // setting is restored afterwards.
            ui::View::setAnimationsEnabled(false);
            // The offset as it is now, not when the edit began: the user may have scrolled meanwhile.
            const ui::Point offset = table->contentOffset();
            // -1 means the table had no rows, so there is no former first row to track.
            const long formerFirst = table->numberOfRowsInSection(0) > 0 ? 0 : -1;
            const double formerFirstBottom = formerFirst == 0 ? table->rectForRowAtIndexPath({0, 0}).maxY() : 0;
            table->beginUpdates();
            controller.messages_ = std::move(rows);
            table->insertRowsAtIndexPaths(indexPaths, ui::TableViewRowAnimation::None);
            if (formerFirst == 0) table->reloadRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::None);
            // The content first moves by the estimated height of the new rows.
            table->setContentOffset({offset.x, offset.y + heightTotal}, false);
            table->endUpdates();
            // The rows below the former first one stay put all the same: the content moves by what really came
            // above them. The page's own rows may show times the estimate did not count (it asked about the rows
            // shown then), and the former first row may have lost its time stamp.
            if (formerFirst == 0) {
              const double moved =
                  table->rectForRowAtIndexPath({0, static_cast<long>(indexPaths.size())}).maxY() - formerFirstBottom;
              // Example: the estimate is 200, and the former first row's bottom went from 90 to
              // 300, so it moved 210. The offset then moves another 10.
              const double change = moved - heightTotal;
              if (change != 0) {
                const ui::Point now = table->contentOffset();
                table->setContentOffset({now.x, now.y + change}, false);
              }
            }
            ui::View::setAnimationsEnabled(animations);
            // The rows kept on screen moved down the list.
            controller.relabelVisibleCells();
            // Runs last, after the insert, the offset corrections and the relabelling.
            if (installed) installed();
          };
          edit->built = true;
          strong->installBuiltEdits();
        });
      });
}

void XHMessageTableViewController::removeMessageAtIndexPath(const ui::IndexPath& indexPath) {
  // Out-of-range rows, negative ones included, are ignored.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messages_.size()) return;
  // Unlike the other edits this runs at once, outside the line. An edit installed later still sees
  // the removal, because it builds on messages_ as it then is.
  messages_.erase(messages_.begin() + indexPath.row);
  if (auto table = messageTableView()) {
    table->deleteRowsAtIndexPaths({indexPath}, ui::TableViewRowAnimation::Bottom);
  }
}

void XHMessageTableViewController::relabelVisibleCells() {
  auto table = messageTableView();
  if (!table) return;
  auto policy = delegate();
  for (const auto& path : table->indexPathsForVisibleRows()) {
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath(path));
    // Cells already labelled with their row are skipped; only the moved ones are relabelled and
    // configured again.
    if (!cell || cell->indexPath() == path) continue;
    cell->setIndexPath(path);
    if (policy) policy->configureCell(*cell, path);
  }
}

// --- Scrolling.

bool XHMessageTableViewController::shouldAllowScroll() {
  // While not dragging, scrolling is always allowed. While dragging, a null delegate also allows
  // it.
  if (!isUserScrolling_) return true;
  auto policy = delegate();
  return !(policy && policy->shouldPreventScrollToBottomWhileUserScrolling());
}

void XHMessageTableViewController::scrollToBottomAnimated(bool animated) {
  if (!shouldAllowScroll()) return;
  auto table = messageTableView();
  if (!table) return;
  const long rows = table->numberOfRowsInSection(0);
  // With zero rows nothing scrolls.
  if (rows > 0) table->scrollToRowAtIndexPath({0, rows - 1}, ui::TableViewScrollPosition::Bottom, animated);
}

void XHMessageTableViewController::scrollToRowAtIndexPath(const ui::IndexPath& indexPath,
                                                          ui::TableViewScrollPosition position, bool animated) {
  if (!shouldAllowScroll()) return;
  if (auto table = messageTableView()) table->scrollToRowAtIndexPath(indexPath, position, animated);
}

void XHMessageTableViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  auto policy = delegate();
  auto* loadMore = dynamic_cast<XHMessageTableViewControllerLoadMore*>(policy.get());
  // Without the load-more policy, or with scroll-to-top loading declined, scrolling never asks for
  // older messages.
  if (!loadMore || !loadMore->shouldLoadMoreMessagesScrollToTop()) return;
  const double y = scrollView.contentOffset().y;
  // Every scroll event with the offset between 0 and 44 calls the hook again, until
  // setLoadingMoreMessage(true) is called.
  if (y >= 0 && y <= kLoadMoreHeaderHeight && !loadingMoreMessage_) policy->loadMoreMessagesScrollTotop();
}

void XHMessageTableViewController::scrollViewWillBeginDragging(ui::ScrollView& /*scrollView*/) {
  isUserScrolling_ = true;
  auto& menu = ui::MenuController::shared();
  // An open edit menu is hidden, with animation, as soon as a drag begins.
  if (menu.isMenuVisible()) menu.setMenuVisible(false, true);
  // Any panel or keyboard below the bar is dropped, along with the bar.
  if (textViewInputViewType_ != XHInputViewKindNothing) layoutOtherMenuViewHiden(true);
}

void XHMessageTableViewController::scrollViewDidEndDragging(ui::ScrollView& /*scrollView*/, bool /*willDecelerate*/) {
  // Cleared on release even when the table goes on decelerating, so the deceleration no longer
  // blocks automatic scrolls.
  isUserScrolling_ = false;
}

// --- Rows.

bool XHMessageTableViewController::displaysTimestamp(
    const std::shared_ptr<XHMessageTableViewControllerDelegate>& delegate, const ui::IndexPath& indexPath) {
  // With no delegate every row shows its timestamp.
  return !delegate || delegate->shouldDisplayTimestampForRowAtIndexPath(indexPath);
}

double XHMessageTableViewController::calculateCellHeightWithMessage(const XHMessageModel& message,
                                                                    const ui::IndexPath& indexPath) {
  return XHMessageTableViewCell::calculateCellHeightWithMessage(message, displaysTimestamp(delegate(), indexPath));
}

long XHMessageTableViewController::numberOfRowsInSection(ui::TableView& /*tableView*/, long /*section*/) {
  return static_cast<long>(messages_.size());
}

std::shared_ptr<ui::TableViewCell> XHMessageTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                       const ui::IndexPath& indexPath) {
  auto source = dataSource();
  auto message = source ? source->messageForRowAtIndexPath(indexPath) : nullptr;
  if (auto* cells = dynamic_cast<XHMessageTableViewControllerCells*>(source.get())) {
    // A data source with its own cells wins whenever it returns a cell; a null answer falls
    // through to the kit's cell.
    if (auto cell = cells->cellForRowAtIndexPath(tableView, indexPath, message)) return cell;
  }
  // A row without a message gets a blank default cell, which is never configured.
  if (!message) return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);

  auto policy = delegate();
  const bool timestamp = displaysTimestamp(policy, indexPath);
  auto cell =
      std::dynamic_pointer_cast<XHMessageTableViewCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    cell = XHMessageTableViewCell::initWithMessage(message, timestamp, kCellIdentifier);
    // Only a newly made cell gets the controller as its delegate; a reused cell keeps the one it
    // already had.
    cell->setDelegate(self());
  }
  cell->setIndexPath(indexPath);
  cell->configureCellWithMessage(message, timestamp);
  cell->setBackgroundColor(tableView.backgroundColor());
  // The delegate's configureCell runs last, after the kit has configured the cell and set its
  // background.
  if (policy) policy->configureCell(*cell, indexPath);
  return cell;
}

double XHMessageTableViewController::heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto source = dataSource();
  auto message = source ? source->messageForRowAtIndexPath(indexPath) : nullptr;
  auto policy = delegate();
  if (auto* heights = dynamic_cast<XHMessageTableViewControllerRowHeights*>(policy.get())) {
    // A delegate with its own row heights answers for every row, including rows without a message.
    return heights->heightForRowAtIndexPath(tableView, indexPath, message);
  }
  if (!message) return 0;
  return calculateCellHeightWithMessage(*message, indexPath);
}

// --- Send funnels.

void XHMessageTableViewController::didSendMessageWithText(const std::string& text) {
  // With no delegate the text is dropped; the other send funnels below drop their messages the
  // same way.
  if (auto policy = delegate()) policy->didSendText(text, messageSender_, platform::currentWallTime());
}

void XHMessageTableViewController::didSendMessageWithPhoto(const ui::ImagePtr& photo) {
  if (auto policy = delegate()) policy->didSendPhoto(photo, messageSender_, platform::currentWallTime());
}

void XHMessageTableViewController::didSendMessageWithVideoConverPhoto(const ui::ImagePtr& videoConverPhoto,
                                                                      const std::string& videoPath) {
  if (auto policy = delegate()) {
    policy->didSendVideoConverPhoto(videoConverPhoto, videoPath, messageSender_, platform::currentWallTime());
  }
}

void XHMessageTableViewController::didSendMessageWithVoice(const std::string& voicePath,
                                                           const std::string& voiceDuration) {
  if (auto policy = delegate()) {
    policy->didSendVoice(voicePath, voiceDuration, messageSender_, platform::currentWallTime());
  }
}

void XHMessageTableViewController::didSendEmotionMessageWithEmotionPath(const std::string& emotionPath) {
  if (auto policy = delegate()) policy->didSendEmotion(emotionPath, messageSender_, platform::currentWallTime());
}

void XHMessageTableViewController::didSendGeolocationsMessageWithGeolocaltions(
    const std::string& geolocations, const std::optional<platform::GeoCoordinate>& location) {
  if (auto policy = delegate()) {
    // The place message carries the named bundle picture together with the place text and the
    // optional coordinate.
    policy->didSendGeoLocationsPhoto(ui::Image::named("Fav_Cell_Loc"), geolocations, location, messageSender_,
                                     platform::currentWallTime());
  }
}
