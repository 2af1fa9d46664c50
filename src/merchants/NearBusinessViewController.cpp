#include "merchants/NearBusinessViewController.h"

#include <numbers>

#include "core/network/InterfaceManager.h"
#include "core/session/BaiduLocationManager.h"
#include "merchants/ChatGetHotChatModel.h"
#include "merchants/NearBusinessCell.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "views/ColorHexRGB.h"
#include "views/TableViewCellUtils.h"

namespace {

constexpr double kLocationRowHeight = 60;

std::weak_ptr<NearBusinessViewController> weakOf(NearBusinessViewController& screen) {
  return std::static_pointer_cast<NearBusinessViewController>(screen.shared_from_this());
}

}  // namespace

void NearBusinessViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  businessManager_ = &WiFiBusinessManager::shareInstance();
  const ui::Rect bounds = view()->bounds();
  auto self = std::static_pointer_cast<NearBusinessViewController>(shared_from_this());

  contentTableView_ = std::make_shared<ui::TableView>(bounds);
  contentTableView_->setRowHeight(NearBusinessCell::kHeight);
  contentTableView_->setBackgroundColor(color::colorFromHexRGB("f0f0f0"));
  contentTableView_->registerClass(NearBusinessCell::kIdentifier,
                                   [] { return table_view_cell_utils::cellFromNib<NearBusinessCell>(); });
  contentTableView_->setDataSource(self);
  contentTableView_->setDelegate(self);
  view()->addSubview(contentTableView_);

  // The current merchant's row: its name in a rounded frame and the control back to the location's merchant.
  locationView_ = std::make_shared<ui::View>(ui::Rect(0, 0, bounds.width(), kLocationRowHeight));
  storeNameView_ = std::make_shared<ui::View>(ui::Rect(12, 10, bounds.width() - 24, 40));
  storeNameView_->setBackgroundColor(ui::Color::whiteColor());
  storeNameView_->setClipsToBounds(true);
  storeNameView_->setCornerRadius(storeNameView_->frame().height() / 2);
  currentBusinessLabel_ = std::make_shared<ui::Label>(ui::Rect(16, 10, bounds.width() - 130, 20));
  currentBusinessLabel_->setFont(ui::Font::systemFont(15));
  currentBusinessLabel_->setTextColor(color::colorFromHexRGB("333333"));
  currentBusinessLabel_->setAccessibilityIdentifier("nearBusiness.current");
  storeNameView_->addSubview(currentBusinessLabel_);
  auto locationButton = std::make_shared<ui::Button>(ui::Rect(bounds.width() - 24 - 96, 5, 88, 30));
  locationButton->setTitle("回到当前商户", ui::ControlState::Normal);
  locationButton->setTitleColor(color::colorFromHexRGB("55b700"), ui::ControlState::Normal);
  locationButton->titleLabel()->setFont(ui::Font::systemFont(13));
  locationButton->setAccessibilityIdentifier("nearBusiness.location");
  locationButton->addTarget(self, &NearBusinessViewController::locationButtonClicked, ui::ControlEvents::TouchUpInside);
  storeNameView_->addSubview(locationButton);
  locationView_->addSubview(storeNameView_);

  // The table widens its footer to its own width; the control keeps its place in the middle.
  refreshView_ = std::make_shared<ui::View>(ui::Rect(110, 0, 100, 40));
  refreshImageView_ = std::make_shared<ui::ImageView>(ui::Image::named("icon_change"));
  refreshImageView_->setFrame({116, 10, 20, 20});
  refreshView_->addSubview(refreshImageView_);
  auto refreshButton = std::make_shared<ui::Button>(ui::Rect(110, 0, 100, 40));
  refreshButton->setTitle("换一批", ui::ControlState::Normal);
  refreshButton->setTitleColor(color::colorFromHexRGB("55b700"), ui::ControlState::Normal);
  refreshButton->setAccessibilityIdentifier("nearBusiness.another");
  refreshButton->addTarget(self, &NearBusinessViewController::onRefreshButtonClicked, ui::ControlEvents::TouchUpInside);
  refreshView_->addSubview(refreshButton);
  contentTableView_->setTableFooterView(refreshView_);
  refreshView_->setHidden(true);

  if (businessManager_->isConnectedVelMoWifi()) {
    currentBusinessLabel_->setText(businessManager_->businessName().value_or(""));
    contentTableView_->setTableHeaderView(locationView_);
  } else {
    locationView_->setHidden(true);
  }
}

void NearBusinessViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The view takes its final height under the navigation bar only once it is on its stack.
  contentTableView_->setFrame(view()->bounds());
}

void NearBusinessViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  getHotChat();
}

void NearBusinessViewController::getHotChat() {
  pageNo_ = pageNo_ != 0 && pageNo_ * kPageSize < totalCount_ ? pageNo_ + 1 : 1;
  // Before the first fix the position is 0, 0: the server then lists the stores without distances.
  auto& location = BaiduLocationManager::instance();
  auto weak = weakOf(*this);
  auto shown = [weak](bool, const std::optional<std::string>&, const ReplyObject& reply) {
    auto self = weak.lock();
    if (!self) return;
    // A reply that lists stores is taken whatever its flag says; no reply record is an empty page.
    auto page = reply.as<ChatGetHotChatModel>();
    self->showPage(page ? page->dtoList : std::vector<ChatGroupSayData>{}, page ? page->count : 0);
  };
  InterfaceManager::chatGetHotChatWithMethodId(kListMethod, location.userLongitude(), location.userLatitude(), pageNo_,
                                               shown);
}

void NearBusinessViewController::showPage(std::vector<ChatGroupSayData> stores, int32_t total) {
  groupChatList_ = std::move(stores);
  totalCount_ = total;
  // Once shown the footer stays: after the last page it turns back to the first.
  if (pageNo_ * kPageSize < totalCount_) refreshView_->setHidden(false);
  contentTableView_->reloadData();
}

void NearBusinessViewController::onRefreshButtonClicked() {
  // One full turn a second, twice: two turns over two seconds look the same.
  ui::KeyframeAnimation spin;
  spin.keyPath = "transform.rotation.z";
  spin.values = {0, 2 * std::numbers::pi, 4 * std::numbers::pi};
  spin.duration = 2.0;
  refreshImageView_->addAnimation(spin, "rotationAnimation");
  getHotChat();
}

void NearBusinessViewController::locationButtonClicked() {
  businessManager_->setCurrentStore(businessManager_->locationStore());
  businessManager_->setShowConnectedBusiness(true);
  // The WiFi-business screen reloads the marks, messages and coupons only for a changed merchant: without
  // this they would stay those of the store the user had picked, under the location merchant's name.
  businessManager_->setDidChangeBusiness(true);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

long NearBusinessViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(groupChatList_.size());
}

std::shared_ptr<ui::TableViewCell> NearBusinessViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                     const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<NearBusinessCell>(
      tableView.dequeueReusableCellWithIdentifier(NearBusinessCell::kIdentifier, indexPath));
  if (!cell) return nullptr;
  cell->setBackgroundColor(ui::Color::clearColor());
  const auto row = static_cast<size_t>(indexPath.row);
  if (row < groupChatList_.size()) cell->setGroupData(groupChatList_[row]);
  return cell;
}

void NearBusinessViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath&) {
  // Separators run the full width of the row.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void NearBusinessViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto row = static_cast<size_t>(indexPath.row);
  if (row >= groupChatList_.size()) return;
  businessManager_->setCurrentStore(std::make_shared<ChatGroupSayData>(groupChatList_[row]));
  businessManager_->setShowConnectedBusiness(false);
  businessManager_->setDidChangeBusiness(true);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
