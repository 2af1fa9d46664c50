// The WiFi-business screen's set-up, its layout and its header.
#include "merchants/WiFiBusineViewController.h"

#include "merchants/ShortName.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace {

// Names longer than this many characters are shortened, so that they fit the header's one line.
constexpr size_t kNameCharacters = 10;

constexpr double kConnectionBarHeight = 30;
// The strip's label ends where the network's name begins.
constexpr double kConnectInfoWidth = 130;
constexpr double kHeaderHeight = 280;
// The rolling area sits below the header's logo, name, marks and dividing line.
constexpr double kMessageAreaTop = 225;

ui::Color barColor() { return ui::Color::rgb255(31, 41, 42); }

std::shared_ptr<ui::Label> label(ui::Rect frame, double fontSize, const ui::Color& color) {
  auto made = std::make_shared<ui::Label>(frame);
  made->setFont(ui::Font::systemFont(fontSize));
  made->setTextColor(color);
  return made;
}

}  // namespace

// The strip starts under the navigation bar and the table ends above the tab bar, rather than beneath them.
WiFiBusineViewController::WiFiBusineViewController() { setEdgesForExtendedLayout(ui::RectEdge::None); }

void WiFiBusineViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navigationItem().setTitle("维墨");
  initData();
  layoutViews();
}

void WiFiBusineViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  placeViews();
  // The tab bar loads this screen before network monitoring starts, and the first status is written without
  // a notice; so the state is shown again each time the screen comes on screen. Lookups stay with the notices,
  // or a return from a store the user picked would hand the tab back to the router's merchant.
  showNetworkState();
  if (businessManager_->currentStore()) refreshBusinessInfo();
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.boolForKey("isFirstLaunch")) defaults.setBool(false, "isFirstLaunch");
}

void WiFiBusineViewController::layoutViews() {
  const double width = view()->bounds().width();
  connectionBar_ = makeConnectionBar(width);
  view()->addSubview(connectionBar_);

  contentTableView_ = std::make_shared<ui::TableView>();
  contentTableView_->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
  buisneInfoView_ = makeBusinessHeader(width);
  contentTableView_->setTableHeaderView(buisneInfoView_);
  view()->addSubview(contentTableView_);

  // Over everything else, so that with no network nothing of the merchant shows through.
  noNetView_ = makeNoNetView(view()->bounds());
  noNetView_->setHidden(true);
  view()->addSubview(noNetView_);

  placeViews();
  reachabilityChanged();
}

// The screen's view takes its final size from its navigation stack only once it is shown.
void WiFiBusineViewController::placeViews() {
  if (!contentTableView_) return;
  const ui::Rect bounds = view()->bounds();
  connectionBar_->setFrame({0, 0, bounds.width(), kConnectionBarHeight});
  contentTableView_->setFrame(
      {0, kConnectionBarHeight, bounds.width(), std::max(0.0, bounds.height() - kConnectionBarHeight)});
  noNetView_->setFrame(bounds);
}

std::shared_ptr<ui::View> WiFiBusineViewController::makeConnectionBar(double width) {
  auto bar = std::make_shared<ui::View>(ui::Rect(0, 0, width, kConnectionBarHeight));
  bar->setBackgroundColor(barColor().withAlpha(0.9));
  wifiConnectView_ = std::make_shared<ui::View>(ui::Rect(0, 0, kConnectInfoWidth, kConnectionBarHeight));
  wifiConnectInfoLabel_ = label({8, 0, kConnectInfoWidth - 10, kConnectionBarHeight}, 13, ui::Color::whiteColor());
  wifiConnectInfoLabel_->setTextAlignment(ui::TextAlignment::Right);
  wifiConnectView_->addSubview(wifiConnectInfoLabel_);
  bar->addSubview(wifiConnectView_);
  // Outside the strip: on cellular the strip goes and this line alone tells the user so.
  wifiMessageLabel_ = label({kConnectInfoWidth + 2, 0, width - kConnectInfoWidth - 10, kConnectionBarHeight}, 13,
                            ui::Color::rgb255(0xff, 0xcd, 0x86));
  wifiMessageLabel_->setAccessibilityIdentifier("business.network");
  bar->addSubview(wifiMessageLabel_);
  return bar;
}

std::shared_ptr<ui::View> WiFiBusineViewController::makeBusinessHeader(double width) {
  // The logo and its blurred copy go above the name, the recommend and follow marks beside and below it, a
  // dividing line at y 215; the rolling messages are last.
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, kHeaderHeight));
  header->setBackgroundColor(barColor());
  header->setClipsToBounds(true);
  storeNameLabel_ = label({20, 110, width - 40, 24}, 18, ui::Color::whiteColor());
  storeNameLabel_->setFont(ui::Font::boldSystemFont(18));
  storeNameLabel_->setTextAlignment(ui::TextAlignment::Center);
  storeNameLabel_->setAccessibilityIdentifier("business.name");
  header->addSubview(storeNameLabel_);

  const double messageLeft = (width - HotChatMessageView::kWidth) / 2;
  msgContenView_ = std::make_shared<ui::View>(
      ui::Rect(messageLeft, kMessageAreaTop, HotChatMessageView::kWidth, HotChatMessageView::kHeight));
  msgContenView_->setClipsToBounds(true);
  msgContenView_->setCornerRadius(HotChatMessageView::kHeight / 2);
  msgContenView_->setBackgroundColor(ui::Color::blackColor().withAlpha(0.3));
  msgContenView_->setAccessibilityIdentifier("business.messages");
  currentMessageView_ = std::make_shared<HotChatMessageView>();
  nextMessageView_ = std::make_shared<HotChatMessageView>();
  msgContenView_->addSubview(currentMessageView_);
  msgContenView_->addSubview(nextMessageView_);
  putMessageViewsAtRest();
  header->addSubview(msgContenView_);
  return header;
}

std::shared_ptr<ui::View> WiFiBusineViewController::makeNoNetView(ui::Rect frame) {
  auto noNet = std::make_shared<ui::View>(frame);
  noNet->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
  noNet->setAccessibilityIdentifier("business.noNetwork");
  auto picture = std::make_shared<ui::ImageView>(ui::Image::named("no_network"));
  picture->setFrame({(frame.width() - 42) / 2, 120, 42, 42});
  noNet->addSubview(picture);
  auto text = label({0, 172, frame.width(), 20}, 14, ui::Color::rgb255(0x66, 0x66, 0x66));
  text->setTextAlignment(ui::TextAlignment::Center);
  text->setText("无网络连接，请检查网络设置");
  noNet->addSubview(text);
  return noNet;
}

void WiFiBusineViewController::refreshBusinessInfo() {
  if (!storeNameLabel_) return;
  storeNameLabel_->setText(short_name::shortened(businessManager_->businessName().value_or(""), kNameCharacters));
  if (businessManager_->didChangeBusiness()) {
    businessManager_->setDidChangeBusiness(false);
    getChatLog();
  }
}
