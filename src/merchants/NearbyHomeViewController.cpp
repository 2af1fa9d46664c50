/*
 * Runs the nearby home tab: an address line with a refresh button above a scroll view of tiles.
 * viewDidLoad shows the location state, listens for the two location notifications and asks for
 * the tile list. Each reply replaces the tiles, one wide head tile then a grid of three columns,
 * or shows a prompt when the reply fails or holds no tile. A tapped tile is found again through
 * its button's tag and, by its target, opens the chain stores, the category list or a
 * DevelopmentController page for its index.
 */
#include "merchants/NearbyHomeViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>

#include "Utils/ColorChange.h"
#include "Utils/NotificationNames.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/session/BaiduLocationManager.h"
#include "merchants/ChainStoresViewController.h"
#include "merchants/DevelopmentController.h"
#include "merchants/MainViewController.h"
#include "platform/imaging/WebImage.h"
#include "platform/json/Json.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"
#include "views/ScreenRegistry.h"

namespace {

// Taken off the screen height, with the address row, when viewDidLoad sizes the scroll view.
constexpr double kNearbyHomeNavigationHeight = 64;
constexpr double kNearbyHomeTabBarHeight = 49;
constexpr const char* kNearbyHomeLocatingText = "定位中...";
constexpr const char* kNearbyHomeLocationOffText = "定位未开启,请开启定位！";

// What a tile's target opens. The target is read as a whole number the way the service's clients read it:
// blanks, a sign, then digits up to the first other character, so a word without digits counts as 0.
enum class NearbyTileTarget { ComingSoon, ChainStores, CategoryList, Nothing };

// Examples: none or "" is ComingSoon; "0", "abc" and " 0x" are ChainStores; "1", "01" and "+1" are
// CategoryList; "-1", "2" and "12" are Nothing.
NearbyTileTarget nearbyTileTarget(const std::optional<std::string>& target) {
  if (!target || target->empty()) return NearbyTileTarget::ComingSoon;
  size_t i = 0;
  while (i < target->size() && std::isspace(static_cast<unsigned char>((*target)[i]))) ++i;
  bool negative = false;
  if (i < target->size() && ((*target)[i] == '+' || (*target)[i] == '-')) negative = (*target)[i++] == '-';
  // Only 0 and 1 mean anything: past two digits of value the number is "another value" whatever its size.
  long value = 0;
  // The loop stops once the value reaches 10, so "123" stops at 12 and never reads its third
  // digit.
  for (; i < target->size() && std::isdigit(static_cast<unsigned char>((*target)[i])) && value < 10; ++i) {
    value = value * 10 + ((*target)[i] - '0');
  }
  if (negative) value = -value;
  if (value == 0) return NearbyTileTarget::ChainStores;
  if (value == 1) return NearbyTileTarget::CategoryList;
  return NearbyTileTarget::Nothing;
}

}  // namespace

// The wide first tile, 300 points across; the grid's first row starts at 114, 10 points below its
// bottom.
ui::Rect NearbyHomeViewController::headTileFrame() { return {10, 10, 300, 94}; }

// Grid indexes count from 1, since index 0 is the head tile: 94-point squares at a 103-point
// pitch, three to a row. Example: index 3 is column 2 at (216, 114); index 4 is column 0, row 1,
// at (10, 217).
ui::Rect NearbyHomeViewController::gridTileFrame(long index) {
  const long column = (index - 1) % 3;
  const long row = (index - 1) / 3;
  return {static_cast<double>(column * 103 + 10), static_cast<double>(row * 103 + 114), 94, 94};
}

// Lays the text out at most 160 points wide with character wrapping and returns the widest counted
// line, rounded up and capped at 160, plus 64 for the 48-point icon and the 16-point gap before
// the title in makeTile. Example: lines of at most 100.3 points give 165.
double NearbyHomeViewController::lableSize(const std::string& text, const ui::Font& font) {
  ui::TextStyle style{font, 160, 0, ui::LineBreakMode::CharWrap};
  const ui::TextLayout layout = ui::layoutText(platform::AttributedString(text), style);
  // Only the lines that fit in the 36 points of the block count; the first always does.
  double width = 0;
  double height = 0;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    height += layout.lines[i].height + (i > 0 ? layout.lineSpacing : 0);
    // A line that pushes the height past 36 is neither counted nor followed by any other.
    if (i > 0 && height > 36) break;
    width = std::max(width, layout.lines[i].width);
  }
  return std::min(160.0, std::ceil(width)) + 64;
}

void NearbyHomeViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The address line and the tiles start under the navigation bar.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  auto self = std::static_pointer_cast<NearbyHomeViewController>(shared_from_this());

  initRightButtonWithImage(kSearchImage);
  if (rightButton()) rightButton()->setAccessibilityIdentifier("nearby.search");
  pageArray_.clear();

  const ui::Rect screen = ui::Screen::mainBounds();
  const ui::Rect bounds = view()->bounds();
  // The label and the refresh button share one row of kAddressHeight laid out against a 320-point
  // width, the button a square at its right end.
  localLabel_ = std::make_shared<ui::Label>(ui::Rect(10, 0, 320 - 10 - kAddressHeight, kAddressHeight));
  localLabel_->setFont(ui::Font::systemFont(14));
  localLabel_->setTextColor(ui::Color::rgb255(51, 51, 51));
  localLabel_->setAccessibilityIdentifier("nearby.address");
  view()->addSubview(localLabel_);
  refreshButton_ = std::make_shared<ui::Button>(ui::Rect(320 - kAddressHeight, 0, kAddressHeight, kAddressHeight));
  refreshButton_->setImage(ui::Image::named("icon_nearby_refresh"), ui::ControlState::Normal);
  refreshButton_->setAccessibilityIdentifier("nearby.refresh");
  refreshButton_->addTarget(self, &NearbyHomeViewController::reloadCurrentAddress, ui::ControlEvents::TouchUpInside);
  view()->addSubview(refreshButton_);

  // The tiles fill the screen below the address row, less the navigation and tab bar heights.
  backScrollView_ = std::make_shared<ui::ScrollView>(
      ui::Rect(0, kAddressHeight, 320,
               screen.height() - kNearbyHomeNavigationHeight - kAddressHeight - kNearbyHomeTabBarHeight));
  backScrollView_->setAccessibilityIdentifier("nearby.tiles");
  view()->addSubview(backScrollView_);

  // The prompt stays hidden until a reply fails or holds no tile.
  promptView_ = std::make_shared<CustomPromptView>(ui::Rect((bounds.width() - 200) / 2, 142, 200, 132));
  promptView_->setDelegate(self);
  view()->addSubview(promptView_);
  view()->bringSubviewToFront(*promptView_);
  promptView_->setHidden(true);

  // Shows the location the locator already holds; the observers below update the label when either
  // location notification arrives.
  getCurrentLocation();
  std::weak_ptr<NearbyHomeViewController> weak = self;
  auto& center = platform::NotificationCenter::defaultCenter();
  // Both observers hold the screen weakly, so the notification center does not keep it alive.
  locatedObserver_ = center.addObserver(kNotificationGetCurrentLocation, [weak](const platform::Notification&) {
    if (auto screen = weak.lock()) screen->getCurrentLocation();
  });
  locateFailedObserver_ =
      center.addObserver(kNotificationGetCurrentLocationFail, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->getCurrentLocationFail();
      });

  getHomePageData();
}

void NearbyHomeViewController::getCurrentLocation() {
  auto& locator = BaiduLocationManager::instance();
  const auto& place = locator.locationModel();
  // Checked in order: service off, then no result or a failed one, then an address; a successful
  // result without an address still reads as locating.
  if (!locator.isLocationServiceOn()) {
    localLabel_->setText(kNearbyHomeLocationOffText);
  } else if (!place || !place->isSucced) {
    localLabel_->setText("定位失败！");
  } else if (!place->address.empty()) {
    localLabel_->setText("当前位置：" + place->address);
  } else {
    localLabel_->setText(kNearbyHomeLocatingText);
  }
}

void NearbyHomeViewController::getCurrentLocationFail() { localLabel_->setText("获取地址失败！请重新获取！"); }

void NearbyHomeViewController::reloadCurrentAddress(ui::Control&) {
  auto& locator = BaiduLocationManager::instance();
  if (!locator.isLocationServiceOn()) {
    localLabel_->setText(kNearbyHomeLocationOffText);
    return;
  }
  // A new location is started only with the service on; the label keeps the locating text until a
  // location notification calls getCurrentLocation or getCurrentLocationFail.
  localLabel_->setText(kNearbyHomeLocatingText);
  locator.startLocation();
}

void NearbyHomeViewController::getHomePageData() {
  startLoading();
  std::weak_ptr<NearbyHomeViewController> weak = std::static_pointer_cast<NearbyHomeViewController>(shared_from_this());
  InterfaceManager::getNearbyMessage(
      platform::Json::object(), 0, [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto self = weak.lock();
        if (!self) return;
        // Loading stops on every reply, failed or not.
        self->stopLoading();
        auto list = reply.as<NeabyPageListModel>();
        // A failure shows the retry prompt and leaves any tiles already drawn in place.
        if (!success || !list) {
          self->changePromptViewStyle();
          return;
        }
        // At most kMaxTiles tiles are kept and the rest of the reply dropped.
        self->pageArray_.assign(list->data.begin(), list->data.begin() + static_cast<std::ptrdiff_t>(
                                                                             std::min(list->data.size(), kMaxTiles)));
        self->setBackgroundTab();
      });
}

void NearbyHomeViewController::setBackgroundTab() {
  // A later reply draws its tiles in place of the earlier ones, never on top of them.
  for (const auto& tile : tileViews_) tile->removeFromSuperview();
  tileViews_.clear();
  if (pageArray_.empty()) {
    setMessageForPromptView();
    return;
  }
  promptView_->setHidden(true);
  // bottom ends at the last tile's bottom, the lowest one since tiles are placed in index order;
  // with the head tile alone it is 104, so the content is 114 high.
  double bottom = 0;
  for (size_t i = 0; i < pageArray_.size(); ++i) {
    auto tile = makeTile(static_cast<long>(i), pageArray_[i]);
    backScrollView_->addSubview(tile);
    tileViews_.push_back(tile);
    bottom = tile->frame().maxY();
  }
  backScrollView_->setContentSize({view()->frame().width(), bottom + 10});
}

std::shared_ptr<ui::View> NearbyHomeViewController::makeTile(long index, const NeabyPageModel& model) {
  auto self = std::static_pointer_cast<NearbyHomeViewController>(shared_from_this());
  const bool head = index == 0;
  // Index 0 is the wide head tile; every other index takes its grid slot.
  auto tile = std::make_shared<ui::View>(head ? headTileFrame() : gridTileFrame(index));
  tile->setBackgroundColor(ColorChange::getColor(model.color.value_or("")));

  auto title = std::make_shared<ui::Label>(ui::Rect(10, 10, 73, 18));
  title->setTextColor(ui::Color::whiteColor());
  title->setFont(ui::Font::systemFont(14));
  title->setText(model.text.value_or(""));
  auto icon = std::make_shared<ui::ImageView>(ui::Rect(36, 36, 48, 48));
  // No image is asked for when the logo is missing or empty.
  if (model.logo && !model.logo->empty()) platform::imaging::setImageWithURL(*icon, *model.logo);

  if (head) {
    // The icon and the title are centred together on the wide tile.
    title->setFont(ui::Font::systemFont(21));
    const double width = lableSize(title->text(), title->font());
    // Example: a width of 165 puts the icon at x 67.5 and the title at 131.5, 16 points after the
    // icon.
    icon->setFrame({(300 - width) / 2, 23, 48, 48});
    title->setFrame({icon->frame().maxX() + 16, 29, width, 36});
  }
  tile->addSubview(title);
  tile->addSubview(icon);

  // The button covers the whole tile and is added last, so it lies above the title and icon; its
  // tag minus kTileTagBase is the tile's index in pageArray_.
  auto button = std::make_shared<ui::Button>(ui::Rect({0, 0}, tile->frame().size), ui::ButtonType::Custom);
  button->setBackgroundImage(ui::Image::named(kTileHighlightImage), ui::ControlState::Highlighted);
  button->setTag(kTileTagBase + index);
  button->setAccessibilityIdentifier("nearby.tile." + std::to_string(index));
  button->addTarget(self, &NearbyHomeViewController::filterTab, ui::ControlEvents::TouchUpInside);
  tile->addSubview(button);
  return tile;
}

void NearbyHomeViewController::filterTab(ui::Control& sender) {
  const long index = sender.tag() - kTileTagBase;
  // A tag outside the current list opens nothing.
  if (index < 0 || static_cast<size_t>(index) >= pageArray_.size()) return;
  switch (nearbyTileTarget(pageArray_[static_cast<size_t>(index)].target)) {
    case NearbyTileTarget::ComingSoon:
      showPopView(index);
      break;
    case NearbyTileTarget::ChainStores: {
      auto chain = std::make_shared<ChainStoresViewController>();
      chain->setTitle("连锁");
      pushScreen(chain);
      break;
    }
    case NearbyTileTarget::CategoryList: {
      auto list = std::make_shared<MainViewController>();
      list->setTitle(MainViewController::kTitle);
      pushScreen(list);
      break;
    }
    case NearbyTileTarget::Nothing:
      break;
  }
}

void NearbyHomeViewController::showPopView(long index) {
  auto list = std::make_shared<DevelopmentController>();
  // The DevelopmentController gets the tile's index as its type, and a title only when
  // titleForType has one for it.
  list->setType(index);
  if (const char* title = DevelopmentController::titleForType(index)) list->setTitle(title);
  pushScreen(list);
}

// Nothing opens when the registry makes no screen by that name.
void NearbyHomeViewController::onTapRightButton() {
  // The search belongs to the merchant lists; it is made by name so that this tab does not depend on it.
  if (auto search = ScreenRegistry::shared().make("NearbySearchController")) pushScreen(search);
}

// Off a navigation stack nothing is pushed.
void NearbyHomeViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
  if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

void NearbyHomeViewController::setMessageForPromptView() {
  promptView_->imageView()->setImage(ui::Image::named("cloud"));
  promptView_->setFullText("暂无推荐信息", "");
  promptView_->setHidden(false);
  view()->bringSubviewToFront(*promptView_);
}

void NearbyHomeViewController::changePromptViewStyle() {
  // Any network status but none reads as a service failure; only no network shows the no_network
  // picture.
  if (NetworkStatus::current() != NetworkStatus::kNone) {
    promptView_->imageView()->setImage(ui::Image::named("cloud"));
    promptView_->setFullText("加载异常，请重试", "重试");
  } else {
    promptView_->imageView()->setImage(ui::Image::named("no_network"));
    promptView_->setFullText("无网络，请重试", "重试");
  }
  promptView_->setHidden(false);
  view()->bringSubviewToFront(*promptView_);
}

void NearbyHomeViewController::retryFetchingData() {
  // Only a highlighted word of 重试 or 刷新 asks for the tiles again; any other word does nothing.
  const std::string& word = promptView_->highlightedText();
  if (word == "重试" || word == "刷新") getHomePageData();
}
