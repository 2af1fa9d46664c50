// The WiFi-business screen's set-up, its layout and its header.
#include "merchants/WiFiBusineViewController.h"

#include "merchants/PromotionCell.h"
#include "merchants/ShortName.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "views/ColorHexRGB.h"
#include "views/TableViewCellUtils.h"

namespace {

constexpr double kConnectionBarHeight = 30;
// The strip's label ends where the network's name begins.
constexpr double kConnectInfoWidth = 130;
constexpr double kHeaderHeight = 280;
// The rolling area sits below the header's logo, name, marks and dividing line.
constexpr double kMessageAreaTop = 225;
constexpr double kDividerTop = 215;
constexpr double kLogoSide = 64;
constexpr double kMarksTop = 145;
constexpr double kSectionHeaderHeight = 32;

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
  // A changed merchant is rendered even without a store: the way back to the location's merchant may bring
  // none, and the header must not go on showing the store that was picked before.
  if (businessManager_->currentStore() || businessManager_->didChangeBusiness()) refreshBusinessInfo();
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.boolForKey("isFirstLaunch")) defaults.setBool(false, "isFirstLaunch");
}

std::weak_ptr<WiFiBusineViewController> WiFiBusineViewController::weakSelf() {
  return std::static_pointer_cast<WiFiBusineViewController>(shared_from_this());
}

void WiFiBusineViewController::layoutViews() {
  const double width = view()->bounds().width();
  connectionBar_ = makeConnectionBar(width);
  view()->addSubview(connectionBar_);

  auto self = std::static_pointer_cast<WiFiBusineViewController>(shared_from_this());
  contentTableView_ = std::make_shared<ui::TableView>();
  contentTableView_->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
  contentTableView_->setRowHeight(PromotionCell::kHeight);
  contentTableView_->setSectionHeaderHeight(kSectionHeaderHeight);
  contentTableView_->registerClass("cellIdentifier", [] {
    auto cell = table_view_cell_utils::cellFromNib<PromotionCell>();
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
  });
  contentTableView_->setDataSource(self);
  contentTableView_->setDelegate(self);
  buisneInfoView_ = makeBusinessHeader(width);
  contentTableView_->setTableHeaderView(buisneInfoView_);
  view()->addSubview(contentTableView_);

  // Over everything else, so that with no network nothing of the merchant shows through.
  noNetView_ = makeNoNetView(view()->bounds());
  noNetView_->setHidden(true);
  view()->addSubview(noNetView_);

  placeViews();
  reachabilityChanged();
  noTicketShowView_ = makeNoTicketView(width);
  contentTableView_->setTableFooterView(noTicketShowView_);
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
  blurImageView_ = std::make_shared<BlurImageView>(ui::Rect(0, 0, width, kDividerTop));
  blurImageView_->setDefaultParam();
  blurImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  blurImageView_->setClipsToBounds(true);
  blurImageView_->setImage(ui::Image::named("icon_busine_bg"));
  header->addSubview(blurImageView_);
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect((width - kLogoSide) / 2, 36, kLogoSide, kLogoSide));
  headImageView_->setImage(ui::Image::named("icon_busine_head"));
  header->addSubview(headImageView_);
  storeNameLabel_ = label({20, 110, width - 40, 24}, 18, ui::Color::whiteColor());
  storeNameLabel_->setFont(ui::Font::boldSystemFont(18));
  storeNameLabel_->setTextAlignment(ui::TextAlignment::Center);
  storeNameLabel_->setAccessibilityIdentifier("business.name");
  header->addSubview(storeNameLabel_);
  addMarks(*header, width);
  addHeaderControls(*header, width);

  auto divider = std::make_shared<ui::View>(ui::Rect(30, kDividerTop, 260, 0.5));
  divider->setBackgroundColor(ui::Color::whiteColor());
  header->addSubview(divider);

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
  // Over the two lines: a tap anywhere on the rolling messages opens the room.
  chatButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, HotChatMessageView::kWidth, HotChatMessageView::kHeight));
  chatButton_->setAccessibilityIdentifier("business.chat");
  chatButton_->addTarget(this, &WiFiBusineViewController::onChatButtonClicked, ui::ControlEvents::TouchUpInside);
  msgContenView_->addSubview(chatButton_);
  header->addSubview(msgContenView_);
  return header;
}

void WiFiBusineViewController::addMarks(ui::View& header, double width) {
  struct Mark {
    std::shared_ptr<ui::Button>& button;
    std::shared_ptr<ui::Label>& count;
    std::shared_ptr<ui::Label>& text;
    double left;
    const char* image;
    const char* title;
    const char* id;
    void (WiFiBusineViewController::*action)();
  };
  const Mark marks[] = {
      {praiseButton_, praiseCountLabel_, praiseLabel_, width / 2 - 110, "icon_praise_disable", "推荐",
       "business.praise", &WiFiBusineViewController::onPraiseButtonClicked},
      {favoriteButton_, favoriteCountLabel_, favoriteLabel_, width / 2 - 20, "icon_star_disable", "收藏",
       "business.favorite", &WiFiBusineViewController::onFavoriteButtonClicked},
  };
  for (const Mark& mark : marks) {
    mark.button = std::make_shared<ui::Button>(ui::Rect(mark.left, kMarksTop, 30, 30));
    mark.button->setImage(ui::Image::named(mark.image), ui::ControlState::Normal);
    mark.button->setAccessibilityIdentifier(mark.id);
    mark.button->addTarget(this, mark.action, ui::ControlEvents::TouchUpInside);
    header.addSubview(mark.button);
    mark.count = label({mark.left + 34, kMarksTop + 5, 50, 20}, 14, ui::Color::whiteColor());
    mark.count->setAccessibilityIdentifier(std::string(mark.id) + ".count");
    header.addSubview(mark.count);
    mark.text = label({mark.left - 10, kMarksTop + 34, 50, 16}, 12, color::colorFromHexRGB("fefefe"));
    mark.text->setTextAlignment(ui::TextAlignment::Center);
    mark.text->setText(mark.title);
    header.addSubview(mark.text);
  }
}

void WiFiBusineViewController::addHeaderControls(ui::View& header, double width) {
  auto control = [&](ui::Rect frame, const char* title, const char* id, void (WiFiBusineViewController::*action)()) {
    auto button = std::make_shared<ui::Button>(frame);
    if (title) {
      button->setTitle(title, ui::ControlState::Normal);
      button->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
      button->titleLabel()->setFont(ui::Font::systemFont(13));
      button->setBackgroundColor(ui::Color::blackColor().withAlpha(0.3));
      button->setCornerRadius(frame.height() / 2);
    }
    button->setAccessibilityIdentifier(id);
    button->addTarget(this, action, ui::ControlEvents::TouchUpInside);
    header.addSubview(button);
  };
  // Over the logo, without a look of its own.
  control(headImageView_->frame(), nullptr, "business.head", &WiFiBusineViewController::onHeadButtonClicked);
  control({8, 8, 80, 26}, "附近礼券", "business.nearTickets", &WiFiBusineViewController::onNearTicketBtnClicked);
  control({width - 96, 8, 88, 26}, "逛逛其它店", "business.otherShops", &WiFiBusineViewController::onBuinessBtnClicked);
  control({width - 96, kMarksTop + 2, 88, 26}, "领取礼券", "business.claim",
          &WiFiBusineViewController::onRequestTicketBtnClicked);
}

std::shared_ptr<ui::View> WiFiBusineViewController::makeNoTicketView(double width) {
  auto empty = std::make_shared<ui::View>(ui::Rect(0, 0, width, 80));
  empty->setAccessibilityIdentifier("business.noTickets");
  auto text = label({0, 30, width, 20}, 14, ui::Color::rgb255(0x99, 0x99, 0x99));
  text->setTextAlignment(ui::TextAlignment::Center);
  text->setText("该商户暂无礼券");
  empty->addSubview(text);
  return empty;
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
  const std::string logo = businessManager_->businessLogoUrl().value_or("");
  if (logo.size() < kShortestLogoUrl) {
    // The previous merchant's logo, should it still be loading, is not this merchant's.
    headImageView_->setImageURL({});
    headImageView_->setImage(ui::Image::named("icon_busine_head"));
    blurImageView_->setImage(ui::Image::named("icon_busine_bg"));
  } else {
    std::weak_ptr<BlurImageView> blur = blurImageView_;
    platform::imaging::setImageWithURL(*headImageView_, logo, nullptr,
                                       [blur](const ui::ImagePtr& image, const auto&, auto) {
                                         if (auto view = blur.lock()) view->setImage(image);
                                       });
  }
  praiseCountLabel_->setText(businessManager_->praise().value_or(""));
  favoriteCountLabel_->setText(businessManager_->attention().value_or(""));
  if (businessManager_->didChangeBusiness()) {
    businessManager_->setDidChangeBusiness(false);
    refreshPraiseAndAttentionType();
    getChatLog();
    getBusinessTicket();
  }
}
