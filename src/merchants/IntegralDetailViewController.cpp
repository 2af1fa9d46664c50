/*
 * Loads the points history into a three-column table under a fixed heading row. Pull-down runs
 * headerRereshing, which resets to page 1, and pull-up runs footerRereshing; both go through
 * requestPage. Its callback drops replies for any page other than pageIndex_, then replaces or
 * extends integralListArray_, updates the session total and decides whether paging can go on. A
 * failed load hides the table and shows the prompt view instead.
 */
#include "merchants/IntegralDetailViewController.h"

#include <utility>

#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "platform/bundle/Bundle.h"
#include "platform/json/Json.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"
#include "views/ScrollViewPullKit.h"

namespace {

std::shared_ptr<ui::Label> detailLabel(ui::Rect frame, double size, const char* hex) {
  auto view = std::make_shared<ui::Label>(frame);
  view->setFont(ui::Font::systemFont(size));
  view->setTextColor(color::colorFromHexRGB(hex));
  return view;
}

// The three columns of a record, from the left: what it was (its time over its remark), the points it moved and
// the total after it. The headings above the list take the same places and alignments, so each stands over its
// column.
struct DetailColumn {
  double x;
  double width;
  ui::TextAlignment alignment;
};
// The columns leave gaps of 4 and 2 points: the record column ends at 162, payment runs from 166
// to 236 and total starts at 238.
constexpr DetailColumn kRecordColumn{12, 150, ui::TextAlignment::Left};
constexpr DetailColumn kPaymentColumn{166, 70, ui::TextAlignment::Center};
constexpr DetailColumn kTotalColumn{238, 70, ui::TextAlignment::Right};

std::shared_ptr<ui::Label> columnLabel(const DetailColumn& column, double y, double size, const char* hex) {
  auto view = detailLabel({column.x, y, column.width, 20}, size, hex);
  view->setTextAlignment(column.alignment);
  return view;
}

}  // namespace

// Time (y 4) and remark (y 24) stack in the record column and fill 4 + 20 + 20 + 4 = 48 points,
// the row height; payment and total sit at y 14, level with the middle of that pair.
IntegraDetailCell::IntegraDetailCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  timeLabel_ = columnLabel(kRecordColumn, 4, 12, "999999");
  remarkLabel_ = columnLabel(kRecordColumn, 24, 14, "333333");
  paymentLabel_ = columnLabel(kPaymentColumn, 14, 14, "ef9649");
  integraLabel_ = columnLabel(kTotalColumn, 14, 14, "333333");
  for (const auto& view : {timeLabel_, remarkLabel_, paymentLabel_, integraLabel_}) contentView()->addSubview(view);
}

void IntegraDetailCell::configWithData(const IntegralModel& record) {
  timeLabel_->setText(record.Created.value_or(""));
  remarkLabel_->setText(record.Remark.value_or(""));
  paymentLabel_->setText(record.Value.value_or(""));
  integraLabel_->setText(record.TotalValue.value_or(""));
}

// Works only once a shared_ptr owns the controller, as make_shared gives.
std::shared_ptr<IntegralDetailViewController> IntegralDetailViewController::self() {
  return std::static_pointer_cast<IntegralDetailViewController>(shared_from_this());
}

void IntegralDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Bundle::main().localizedString(kTitle));
  auto me = self();
  const ui::Rect bounds = view()->bounds();
  // The heading row is 38 high, and its 20-point labels at y 9 have 9 points above and 9 below.
  headView_ = std::make_shared<ui::View>(ui::Rect(0, 0, bounds.width(), 38));
  headView_->setBackgroundColor(color::colorFromHexRGB("f2f2f2"));
  for (const auto& [column, heading] :
       {std::pair{kRecordColumn, "明细"}, std::pair{kPaymentColumn, "墨币"}, std::pair{kTotalColumn, "余额"}}) {
    auto label = columnLabel(column, 9, 13, "666666");
    label->setText(heading);
    headView_->addSubview(label);
  }
  view()->addSubview(headView_);

  // The table starts below the heading row at y 38 and gives up those 38 points of its height.
  mainTable_ = std::make_shared<ui::TableView>(ui::Rect(0, 38, bounds.width(), bounds.height() - 64 - 38));
  mainTable_->setAccessibilityIdentifier("points.history");
  mainTable_->setDataSource(me);
  mainTable_->setDelegate(me);
  mainTable_->registerClass(IntegraDetailCell::kIdentifier, [] { return std::make_shared<IntegraDetailCell>(); });
  tableViewHead_ = std::make_shared<ui::View>(ui::Rect(0, 0, bounds.width(), 8));
  mainTable_->setTableHeaderView(tableViewHead_);
  mainTable_->setTableFooterView(std::make_shared<ui::View>());
  view()->addSubview(mainTable_);

  promptView_ = std::make_shared<CustomPromptView>(ui::Rect((bounds.width() - 200) / 2, 142, 200, 132));
  promptView_->setDelegate(me);
  view()->addSubview(promptView_);
  promptView_->setHidden(true);

  // Begins the pull-down at once, so page 1 loads without a gesture.
  pull_kit::addHeaderWithTarget(*mainTable_, me, &IntegralDetailViewController::headerRereshing);
  pull_kit::headerBeginRefreshing(*mainTable_);
  pull_kit::addFooterWithTarget(*mainTable_, me, &IntegralDetailViewController::footerRereshing);
}

void IntegralDetailViewController::headerRereshing() {
  // Going back to page 1 makes any reply still on its way for a later page stale, so requestPage's
  // check drops it.
  pageIndex_ = 1;
  requestPage(pageIndex_);
}

void IntegralDetailViewController::footerRereshing() {
  // An empty last page means nothing came past it, so the same page is asked for again instead of
  // the next; for example, page 2 coming back empty keeps pageIndex_ at 2.
  if (!lastArray_.empty()) ++pageIndex_;
  requestPage(pageIndex_);
}

void IntegralDetailViewController::retryFetchingData() {
  startLoading("加载中...");
  pull_kit::headerBeginRefreshing(*mainTable_);
}

void IntegralDetailViewController::requestPage(int64_t page) {
  // The callback holds the screen weakly, so a reply that arrives after the screen is gone does
  // nothing.
  std::weak_ptr<IntegralDetailViewController> weak = self();
  const platform::Json parameters = {{"pageIndex", page}, {"pagesize", std::to_string(kPageSize)}};
  InterfaceManager::userIntegrallistWith(parameters, [weak, page](bool success, const std::optional<std::string>&,
                                                                  const ReplyObject& reply) {
    auto screen = weak.lock();
    if (!screen) return;
    // A reply to a page that a later pull has replaced (a pull-down while page 3 was on its way) would
    // mix two lists; only the page last asked for lands.
    if (page != screen->pageIndex_) return;
    screen->stopLoading();
    pull_kit::headerEndRefreshing(*screen->mainTable_);
    pull_kit::footerEndRefreshing(*screen->mainTable_);
    auto list = reply.as<IntegralListModel>();
    // Example: page 2 fails, so pageIndex_ falls back to 1 while lastArray_ still holds page 1,
    // and the next pull-up asks for page 2 again.
    if (!success || !list) {
      // The page did not arrive, so the next pull-up asks for it again instead of skipping it.
      if (screen->pageIndex_ > 1) --screen->pageIndex_;
      screen->showFailure();
      return;
    }
    screen->lastArray_ = list->list;
    // Page 1 replaces the list; later pages append to it, stopping at kMaxRecords.
    if (page == 1) screen->integralListArray_.clear();
    for (const IntegralModel& record : list->list) {
      if (screen->integralListArray_.size() >= kMaxRecords) break;
      screen->integralListArray_.push_back(record);
    }
    // The session total comes from the first record's TotalValue, the newest in the server's
    // order; an empty list leaves it unchanged.
    if (!screen->integralListArray_.empty()) {
      AppDataService::instance().setTotalIntegral(screen->integralListArray_.front().TotalValue);
    }
    const int64_t total = platform::number_text::longLongValue(list->totalCount.value_or(""));
    const auto loaded = static_cast<int64_t>(screen->integralListArray_.size());
    // Paging ends once the held records reach the server's totalCount or the cap; with a total of
    // 23 and pages of 10, page 3 brings the count to 23 and hides the footer.
    pull_kit::setFooterHidden(*screen->mainTable_, loaded >= total || screen->integralListArray_.size() >= kMaxRecords);
    screen->mainTable_->setHidden(false);
    screen->mainTable_->reloadData();
    screen->promptView_->setHidden(true);
  });
}

void IntegralDetailViewController::showFailure() {
  mainTable_->setHidden(true);
  promptView_->setHidden(false);
  // Any network state other than none shows as a load error; none shows the no-network picture and
  // text.
  if (NetworkStatus::current() != NetworkStatus::kNone) {
    promptView_->imageView()->setImage(ui::Image::named("cloud"));
    promptView_->setFullText("加载异常，请重试", "重试");
  } else {
    promptView_->imageView()->setImage(ui::Image::named("no_network"));
    promptView_->setFullText("无网络，请重试", "重试");
  }
}

long IntegralDetailViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(integralListArray_.size());
}

std::shared_ptr<ui::TableViewCell> IntegralDetailViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                       const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<IntegraDetailCell>(
      tableView.dequeueReusableCellWithIdentifier(IntegraDetailCell::kIdentifier));
  if (!cell) cell = std::make_shared<IntegraDetailCell>();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // A row past the end of the list is returned unfilled instead of being read out of range.
  if (static_cast<size_t>(indexPath.row) < integralListArray_.size()) {
    cell->configWithData(integralListArray_[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

double IntegralDetailViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

void IntegralDetailViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                                   const ui::IndexPath&) {
  // Zeroed on every display, for the table and for each cell alike.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setSeparatorInset(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}
