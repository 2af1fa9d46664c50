/*
 * Shows a subscription pop-up: a white box centred in this view holding a prompt, a horizontally
 * paged grid of category tiles with a page indicator, and a bar with a refuse button and a
 * subscribe button. initWithFrame builds the parts and then loads the categories, from the list
 * kept by AppServices when it has one and otherwise from the server, after which the page
 * indicator and grid are laid out. A category's isRss text marks it chosen. Taps on tiles go to
 * chooseItem, which keeps selectCount_ in step and keeps category 0 apart from the rest. Subscribe
 * sends the chosen ids and refuse tells the server no; success of either, or a tap on the pop-up,
 * removes it.
 */
#include "views/CustomSubscriptionView.h"

#include <algorithm>
#include <cstdlib>

#include "core/network/InterfaceManager.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/Json.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "views/AppServices.h"
#include "views/CollectViewCell.h"
#include "views/CustomToastView.h"

namespace {

// The box is 320 wide: three tiles of 106 and two gaps of 1 fill it exactly (3 × 106 + 2 = 320),
// the same width scrollViewDidScroll divides by for a page.
constexpr double kBoxWidth = 320;
constexpr double kBoxHeight = 430;
constexpr double kTileWidth = 106;
// A column of the 320-high grid holds three tiles (3 × 104 + 2 = 314); a fourth would need 419, so
// the horizontal flow puts kRowsPerPage tiles in each column.
constexpr double kTileHeight = 104;
constexpr double kTileSpacing = 1;
constexpr double kPageWidth = 320;
constexpr long kRowsPerPage = 3;

const ui::Color kSubscriptionGreen = ui::Color::rgb255(85, 183, 0);
const ui::Color kSubscriptionGrey = ui::Color::rgb255(102, 102, 102);

// The tile's colour: "#" and three hexadecimal pairs, red, green, blue. A pair that is missing or does not
// read counts 0; an empty text is green.
ui::Color tileColor(const std::optional<std::string>& text) {
  // For "#FF8000" the pairs read 255, 128 and 0; for "#FF8" only the first pair is whole, giving
  // (255, 0, 0); a lone "#" is emptied here and so gives green.
  std::string hex = text.value_or("");
  if (!hex.empty() && hex.front() == '#') hex.erase(0, 1);
  if (hex.empty()) return ui::Color::greenColor();
  auto pair = [&hex](size_t at) -> int {
    if (at + 2 > hex.size()) return 0;
    const std::string digits = hex.substr(at, 2);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 16);
    // A pair counts only when strtol used both characters, so "1Z" gives 0 rather than a partial
    // read of 1.
    return end == digits.c_str() + 2 ? static_cast<int>(value) : 0;
  };
  return ui::Color::rgb255(pair(0), pair(2), pair(4));
}

std::shared_ptr<ui::Button> barButton(ui::Rect frame, long tag, const std::string& title, const ui::Color& color) {
  auto button = std::make_shared<ui::Button>(frame, ui::ButtonType::Custom);
  button->setTag(tag);
  button->setTitle(title, ui::ControlState::Normal);
  button->setTitleColor(color.withAlpha(0.5), ui::ControlState::Normal);
  button->setBackgroundColor(ui::Color::clearColor());
  return button;
}

}  // namespace

std::shared_ptr<CustomSubscriptionView> CustomSubscriptionView::initWithFrame(ui::Rect frame,
                                                                              const std::vector<GetOrderModel>*,
                                                                              int32_t style) {
  // The view is owned by a shared_ptr before build and loadCategories run, because both call
  // shared_from_this, which needs an owner to exist.
  std::shared_ptr<CustomSubscriptionView> view(new CustomSubscriptionView(frame, style));
  view->build();
  view->loadCategories();
  return view;
}

CustomSubscriptionView::CustomSubscriptionView(ui::Rect frame, int32_t style) : View(frame), style_(style) {}

bool CustomSubscriptionView::isChosen(const GetOrderModel& category) {
  // Chosen means isRss reads as a nonzero decimal number; missing or unreadable text counts 0, so
  // not chosen.
  return std::strtol(category.isRss.value_or("").c_str(), nullptr, 10) != 0;
}

void CustomSubscriptionView::build() {
  auto self = std::static_pointer_cast<CustomSubscriptionView>(shared_from_this());
  setBackgroundColor(ui::Color::withWhite(0, 0));
  const double H = bounds().height();
  const double screenWidth = ui::Screen::mainBounds().width();

  // Centred vertically: in a view 568 high the box starts at (568 − 430) / 2 = 69.
  containerView_ = std::make_shared<ui::View>(ui::Rect(0, (H - kBoxHeight) / 2, kBoxWidth, kBoxHeight));
  containerView_->setBackgroundColor(ui::Color::whiteColor());
  addSubview(containerView_);

  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 18, kBoxWidth, 20));
  titleLabel_->setFont(ui::Font::systemFont(14));
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setTextColor(kSubscriptionGrey);
  titleLabel_->setText("试试订阅吧，身旁100米内的优惠哦！");
  containerView_->addSubview(titleLabel_);
  containerView_->addSubview(mainCollectionView());
  containerView_->addSubview(pageControl());

  // The bar ends at the foot of the box (385 + 45 = 430), with refuse on the left half and
  // subscribe on the right, split by the 1-wide separator at x 160.
  auto buttonBar = std::make_shared<ui::View>(ui::Rect(0, 385, screenWidth, 45));
  auto line = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 320, 1));
  line->setImage(ui::Image::named("cell_line"));
  buttonBar->addSubview(line);
  auto separator = std::make_shared<ui::View>(ui::Rect(160, 0, 1, 45));
  separator->setBackgroundColor(ui::Color::rgb255(245, 245, 245));
  buttonBar->addSubview(separator);
  refuseBtn_ = barButton({0, 0, 160, 45}, kRefuseTag, "不，谢谢", kSubscriptionGrey);
  subscriptBtn_ = barButton({160, 0, 160, 45}, kSubscribeTag, "订阅", kSubscriptionGreen);
  for (const auto& button : {refuseBtn_, subscriptBtn_}) {
    button->addTarget(self, &CustomSubscriptionView::subsriptOrRefuseButton, ui::ControlEvents::TouchUpInside);
    buttonBar->addSubview(button);
  }
  containerView_->addSubview(buttonBar);

  // What reaches the pop-up itself, the backdrop or a part of the box that takes no touches, closes it.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // The closure holds only a weak reference, so it does not keep the pop-up alive; a tap after the
  // view is gone does nothing.
  std::weak_ptr<CustomSubscriptionView> weak = self;
  tap->addTarget([weak](ui::GestureRecognizer&) {
    if (auto view = weak.lock()) view->removeUsePopView();
  });
  addGestureRecognizer(tap);
}

std::shared_ptr<ui::CollectionView> CustomSubscriptionView::mainCollectionView() {
  // Made on first call; build and chooseItem both go through here and get the same grid.
  if (!mainCollectionView_) {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
    layout->setItemSize({kTileWidth, kTileHeight});
    layout->setMinimumLineSpacing(kTileSpacing);
    layout->setMinimumInteritemSpacing(kTileSpacing);
    layout->setSectionInset({});
    // The grid is kPageWidth (320) high, which fits the three rows worked out above.
    mainCollectionView_ = std::make_shared<ui::CollectionView>(
        ui::Rect(0, 66, ui::Screen::mainBounds().width(), kPageWidth), std::move(layout));
    mainCollectionView_->setPagingEnabled(true);
    // Multiple selection makes a second tap on a selected tile arrive as a deselection; both paths
    // call chooseItem, which decides from isRss, not from the grid's own selection state.
    mainCollectionView_->setAllowsMultipleSelection(true);
    mainCollectionView_->setShowsHorizontalScrollIndicator(false);
    mainCollectionView_->setShowsVerticalScrollIndicator(false);
    mainCollectionView_->setBackgroundColor(ui::Color::clearColor());
    mainCollectionView_->registerClass(CollectViewCell::kReuseIdentifier,
                                       [] { return std::make_shared<CollectViewCell>(); });
    auto self = std::static_pointer_cast<CustomSubscriptionView>(shared_from_this());
    mainCollectionView_->setDataSource(self);
    mainCollectionView_->setDelegate(self);
  }
  return mainCollectionView_;
}

std::shared_ptr<ui::PageControl> CustomSubscriptionView::pageControl() {
  if (!pageControl_) {
    // The page indicator sits above the grid, which starts at y 66.
    pageControl_ = std::make_shared<ui::PageControl>(ui::Rect(60, 49, 200, 12));
    pageControl_->setPageIndicatorTintColor(ui::Color::whiteColor());
    pageControl_->setCurrentPageIndicatorTintColor(kSubscriptionGreen);
  }
  return pageControl_;
}

void CustomSubscriptionView::loadCategories() {
  auto services = AppServices::current();
  auto kept = services ? services->orderListArray() : nullptr;
  // A non-empty kept list is used as it is; unlike the server path, no default category is chosen
  // for it.
  if (kept && !kept->empty()) {
    itemArray_ = std::move(kept);
    countSelection();
    layoutGrid();
    mainCollectionView()->reloadData();
    return;
  }
  std::weak_ptr<CustomSubscriptionView> weak = std::static_pointer_cast<CustomSubscriptionView>(shared_from_this());
  InterfaceManager::getOrderListCompletion(
      [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto view = weak.lock();
        if (!view) return;
        auto loaded = success ? reply.as<JavaRespondModel>() : nullptr;
        // On failure or an unusable reply only a toast is shown, and itemArray_ keeps what it
        // held.
        if (!loaded) {
          CustomToastView::toast("获取列表失败");
          return;
        }
        auto& items = *view->itemArray_;
        // The loaded categories are appended to itemArray_, not put in its place.
        items.insert(items.end(), loaded->sellerInfoList.begin(), loaded->sellerInfoList.end());
        // When none came back chosen, the first category is chosen so the selection starts with
        // one; an empty list stays empty.
        if (!items.empty() && std::none_of(items.begin(), items.end(), isChosen)) items.front().isRss = "1";
        view->countSelection();
        view->layoutGrid();
        // Keeping the list in AppServices lets a later pop-up take the kept-list path.
        if (auto app = AppServices::current()) app->setOrderListArray(view->itemArray_);
        view->mainCollectionView()->reloadData();
      });
}

void CustomSubscriptionView::countSelection() {
  selectCount_ = std::count_if(itemArray_->begin(), itemArray_->end(), isChosen);
}

void CustomSubscriptionView::layoutGrid() {
  const auto count = static_cast<long>(itemArray_->size());
  // Pages are the count divided by kTilesPerPage, rounded up; with no categories there are none.
  pageControl()->setNumberOfPages((count + kTilesPerPage - 1) / kTilesPerPage);
  curPage_ = 0;
  pageControl()->setCurrentPage(0);
}

// Turns a category's place in reading order into the grid item showing it. The flow fills each
// column top to bottom, so within its page a category at row r, column c (read left to right) sits
// at item c × 3 + r; row 1, column 2 is item 7 of its page.
ui::IndexPath CustomSubscriptionView::indexPathOfCategory(long k) {
  const long page = k / kTilesPerPage;
  const long row = k % kTilesPerPage / kRowsPerPage;
  const long column = k % kRowsPerPage;
  return {0, page * kTilesPerPage + column * kRowsPerPage + row};
}

// Inverse of indexPathOfCategory: item 7 of a page gives column 7 / 3 = 2, row 7 % 3 = 1, category
// 1 × 3 + 2 = 5 on that page. Padding items past the last category, and any other section, give
// −1.
long CustomSubscriptionView::categoryAt(const ui::IndexPath& indexPath) const {
  if (indexPath.section != 0 || indexPath.row < 0) return -1;
  const long page = indexPath.row / kTilesPerPage;
  const long column = indexPath.row % kTilesPerPage / kRowsPerPage;
  const long row = indexPath.row % kRowsPerPage;
  const long k = page * kTilesPerPage + row * kRowsPerPage + column;
  return k < static_cast<long>(itemArray_->size()) ? k : -1;
}

long CustomSubscriptionView::numberOfItemsInSection(ui::CollectionView&, long) {
  // Whole pages: paging then stops on each page, and the last one is as wide as the others.
  const auto count = static_cast<long>(itemArray_->size());
  // One category more than a full page asks for two full pages of items.
  return (count + kTilesPerPage - 1) / kTilesPerPage * kTilesPerPage;
}

std::shared_ptr<ui::CollectionViewCell> CustomSubscriptionView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<CollectViewCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(CollectViewCell::kReuseIdentifier, indexPath));
  if (!cell) cell = std::make_shared<CollectViewCell>();
  const long k = categoryAt(indexPath);
  // Padding tiles are blanked, so a reused cell shows nothing of the category it last held.
  if (k < 0) {
    cell->backView()->setBackgroundColor(ui::Color::clearColor());
    cell->tapImageView()->setHidden(true);
    cell->nameLabel()->setText("");
    return cell;
  }
  const GetOrderModel& category = (*itemArray_)[static_cast<size_t>(k)];
  cell->backView()->setBackgroundColor(tileColor(category.color));
  // The tick shows exactly when the category is chosen.
  cell->tapImageView()->setHidden(!isChosen(category));
  cell->nameLabel()->setText(category.name.value_or(""));
  return cell;
}

ui::Size CustomSubscriptionView::sizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) {
  return {kTileWidth, kTileHeight};
}

void CustomSubscriptionView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath) {
  // Selection and deselection both toggle through chooseItem.
  chooseItem(categoryAt(indexPath));
}

void CustomSubscriptionView::didDeselectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath) {
  chooseItem(categoryAt(indexPath));
}

void CustomSubscriptionView::chooseItem(long index) {
  auto& items = *itemArray_;
  if (index < 0 || index >= static_cast<long>(items.size())) return;
  auto grid = mainCollectionView();
  // Category 0 excludes the others: choosing it clears every other choice and leaves it the only
  // one; a tap on it while chosen does nothing, so it cannot be unchosen by itself.
  if (index == 0) {
    if (isChosen(items[0])) return;
    for (auto& category : items) category.isRss = "0";
    items[0].isRss = "1";
    selectCount_ = 1;
    grid->reloadData();
    return;
  }
  // Any other category first drops category 0, with a full reload to clear its tick. With only 0
  // chosen, tapping 4 takes selectCount_ to 0 and then to 1, leaving 4 the only choice.
  if (isChosen(items[0])) {
    items[0].isRss = "0";
    --selectCount_;
    grid->reloadData();
  }
  GetOrderModel& category = items[static_cast<size_t>(index)];
  const bool chosen = isChosen(category);
  // The last chosen category stays: a subscription names at least one.
  if (chosen && selectCount_ < 2) return;
  category.isRss = chosen ? "0" : "1";
  selectCount_ += chosen ? -1 : 1;
  // Only this tile's tick is changed, without a reload, when the grid gives back a cell for it;
  // otherwise the tick is drawn from isRss when the tile is next built.
  if (auto cell =
          std::dynamic_pointer_cast<CollectViewCell>(grid->cellForItemAtIndexPath(indexPathOfCategory(index)))) {
    cell->tapImageView()->setHidden(chosen);
  }
}

void CustomSubscriptionView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  // The page is truncated: an offset of 480 gives page 1.
  curPage_ = static_cast<int64_t>(scrollView.contentOffset().x / kPageWidth);
  pageControl()->setCurrentPage(curPage_);
}

void CustomSubscriptionView::subsriptOrRefuseButton(ui::Control& sender) {
  // Any tag other than kSubscribeTag counts as a refusal.
  if (sender.tag() == kSubscribeTag) {
    subscribe();
  } else {
    refuse();
  }
}

void CustomSubscriptionView::subscribe() {
  // Rebuilt on each subscribe from the chosen categories, in list order.
  orderCountArray_.clear();
  std::string ids;
  for (const auto& category : *itemArray_) {
    if (!isChosen(category)) continue;
    orderCountArray_.push_back(category.id.value_or(""));
    if (!ids.empty()) ids += ",";
    // ids joins the chosen ids with commas, as "12,15", for the sellerList field.
    ids += orderCountArray_.back();
  }
  // The strong capture keeps the pop-up alive until the reply, so it can still remove itself then.
  auto self = std::static_pointer_cast<CustomSubscriptionView>(shared_from_this());
  InterfaceManager::orderMessageType(platform::Json({{"sellerList", ids}}),
                                     [self](bool success, const std::optional<std::string>&, const ReplyObject&) {
                                       if (!success) {
                                         CustomToastView::toast("订阅失败");
                                         return;
                                       }
                                       self->removeUsePopView();
                                       CustomToastView::toast("订阅成功！");
                                       // Only after a successful subscription are listeners told
                                       // through kLoadOrderListSucceed.
                                       platform::NotificationCenter::defaultCenter().post(kLoadOrderListSucceed);
                                     });
}

void CustomSubscriptionView::refuse() {
  auto self = std::static_pointer_cast<CustomSubscriptionView>(shared_from_this());
  InterfaceManager::refuseMessageCompletion(
      [self](bool success, const std::optional<std::string>&, const ReplyObject&) {
        // On failure the pop-up stays up, so the user can try again.
        if (!success) {
          CustomToastView::toast("操作失败");
          return;
        }
        self->removeUsePopView();
      });
}

void CustomSubscriptionView::presentTipView(bool show) {
  auto self = std::static_pointer_cast<CustomSubscriptionView>(shared_from_this());
  const double H = bounds().height();
  // Shown, the backdrop goes to half-opaque black and the box to the vertical centre; hidden, the
  // backdrop clears and the box drops to y = H, just below the view's bottom.
  // BeginFromCurrentState starts from wherever a running animation has got to.
  animate(kAnimationDuration, 0, ui::AnimationOptions::BeginFromCurrentState, [self, show, H] {
    self->setBackgroundColor(ui::Color::blackColor().withAlpha(show ? 0.5 : 0));
    const ui::Rect box = self->containerView_->frame();
    self->containerView_->setFrame({box.x(), show ? (H - box.height()) / 2 : H, box.width(), box.height()});
  });
}

void CustomSubscriptionView::removeUsePopView() {
  // The local strong reference keeps this view alive through removeFromSuperview, even if the
  // superview held the last other one.
  auto keep = weak_from_this().lock();
  presentTipView(false);
  removeFromSuperview();
}
