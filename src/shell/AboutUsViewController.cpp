/*
 * Builds the About screen in code and acts as the data source and delegate of its two-row table
 * and its read-only text view. viewDidLoad lays out the logo, table and rights notice, plus a
 * hidden text view over the whole screen. It wires a triple tap on the root view to showDeviceInfo
 * and a double tap on the text view to onTapRightButton. showDeviceInfo fills the text from
 * deviceInfoText, which gathers state from shared singletons and ends with environmentLine;
 * onTapRightButton hides it again.
 */
#include "shell/AboutUsViewController.h"

#include "core/session/BaiduLocationManager.h"
#include "core/session/DeviceHelper.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/push/PushInstallation.h"
#include "platform/runtime/Console.h"
#include "platform/settings/Settings.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/MessageDetailsViewController.h"
#include "views/CustomToastView.h"
#include "views/ScreenRegistry.h"
#include "views/SettingTableViewCell.h"
#include "views/WebPageAddress.h"

namespace {

// How the platform writes an absent object into a text.
constexpr const char* kAbsent = "(null)";

// Absent values are written as kAbsent; emptyAsAbsent makes an empty city or address count as
// absent too.
std::string orAbsent(const std::optional<std::string>& text) { return text ? *text : kAbsent; }
std::string emptyAsAbsent(const std::string& text) { return text.empty() ? kAbsent : text; }
std::string orAbsent(const std::optional<double>& number) {
  return number ? platform::number_text::decimalText(*number) : kAbsent;
}

std::string localized(const char* key) { return platform::Bundle::main().localizedString(key); }

ui::Size screenSize() {
  const auto bounds = platform::Device::current().screenBounds();
  return {bounds.width, bounds.height};
}

}  // namespace

void AboutUsViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(localized("关于我们"));
  const ui::Size screen = screenSize();
  auto root = view();

  logoView_ = std::make_shared<ui::ImageView>(ui::Rect(40, 40, 240, 100));
  logoView_->setImage(ui::Image::named(kLogoImage));
  root->addSubview(logoView_);

  // 89 points tall: two 44-point rows plus the 1-point section header and no footer; scrolling is
  // off so both rows stay in place.
  aboutTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 190, screen.width, 89), ui::TableViewStyle::Grouped);
  aboutTableView_->setBackgroundColor(ui::Color::clearColor());
  aboutTableView_->setRowHeight(44);
  aboutTableView_->setScrollEnabled(false);
  // The screen is its own table and text view delegate; the gesture targets below hold it only
  // weakly, so recognizers kept by its own views don't keep it alive.
  auto self = std::dynamic_pointer_cast<AboutUsViewController>(shared_from_this());
  aboutTableView_->setDataSource(self);
  aboutTableView_->setDelegate(self);
  root->addSubview(aboutTableView_);

  // Pinned above the bottom: on a 568-point screen y is 568 − 60 − 64 = 444.
  rightsLabel_ = std::make_shared<ui::Label>(ui::Rect(70, screen.height - 60 - 64, 180, 34));
  rightsLabel_->setFont(ui::Font::systemFont(14));
  rightsLabel_->setNumberOfLines(0);
  rightsLabel_->setLineBreakMode(ui::LineBreakMode::CharWrap);
  rightsLabel_->setTextAlignment(ui::TextAlignment::Center);
  rightsLabel_->setBackgroundColor(ui::Color::clearColor());
  // A missing resource gives an empty notice. Trailing line breaks, "\r\n" included, are cut so
  // the label doesn't end in an empty line.
  std::string notice = platform::Bundle::main().contentsOfResource(kRightsNoticeResource, "txt").value_or("");
  while (!notice.empty() && (notice.back() == '\n' || notice.back() == '\r')) notice.pop_back();
  rightsLabel_->setText(notice);
  root->addSubview(rightsLabel_);

  // Covers the screen below the 64-point bar (504 points tall on a 568-point screen) and stays
  // hidden until showDeviceInfo.
  textView_ = std::make_shared<ui::TextView>(ui::Rect(0, 0, screen.width, screen.height - 64));
  textView_->setBackgroundColor(ui::Color::whiteColor());
  textView_->setFont(ui::Font::systemFont(14));
  textView_->setDelegate(self);
  textView_->setScrollEnabled(true);
  textView_->setHidden(true);
  textView_->setAccessibilityIdentifier("about.deviceInfo");
  auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
  doubleTap->setNumberOfTapsRequired(2);
  doubleTap->addTarget([weak = std::weak_ptr<AboutUsViewController>(self)](ui::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->onTapRightButton();
  });
  textView_->addGestureRecognizer(doubleTap);
  root->addSubview(textView_);

  // The "关闭" button exists from the start but is shown only together with the text view.
  initRightButtonWithTitle("关闭");
  rightButton()->setHidden(true);

  auto tripleTap = std::make_shared<ui::TapGestureRecognizer>();
  tripleTap->setNumberOfTapsRequired(3);
  tripleTap->addTarget([weak = std::weak_ptr<AboutUsViewController>(self)](ui::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->showDeviceInfo();
  });
  root->addGestureRecognizer(tripleTap);
}

void AboutUsViewController::onTapLeftButton() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void AboutUsViewController::onTapRightButton() {
  // Undoes what showDeviceInfo shows; the text stays set and is rebuilt on the next triple tap.
  textView_->resignFirstResponder();
  textView_->setHidden(true);
  rightButton()->setHidden(true);
}

void AboutUsViewController::showOfficialWebsite() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto page = std::make_shared<MessageDetailsViewController>();
  page->setTitle(localized("官方网站"));
  page->loadOfficerWebsite();
  navigation->pushViewController(page, true);
}

void AboutUsViewController::showDeviceInfo() {
  textView_->setHidden(false);
  rightButton()->setHidden(false);
  const std::string text = deviceInfoText();
  textView_->setText(text);
  // The same text is shown and copied, so support receives exactly what is on screen.
  ui::Pasteboard::general().setString(text);
  CustomToastView::toast("以上内容已复制到剪贴板");
}

std::string AboutUsViewController::deviceInfoText() {
  auto& session = UserManager::instance();
  // When no upload result was ever recorded, writes kNoPushIdStatus into the session, so that
  // report line is never empty; the session keeps this value afterwards.
  if (session.pushIdRegisterStatus().empty()) session.setPushIdRegisterStatus(kNoPushIdStatus);

  // Systems before 8.0 keep the enabled types on the application itself, later ones in the user-notification
  // settings; this platform keeps both in one place.
  const int types = ui::Application::shared().enabledNotificationTypes();
  // Any enabled notification type counts as switched on; 0 means none.
  const std::string notifications = types != 0 ? "推送开关正常开启" : "通知中心中没有开启通知选项，无法收到推送";

  const auto& defaults = platform::UserDefaults::standard();
  const LocationModel place = BaiduLocationManager::instance().currentPlace();

  std::string text;
  // Each item's text already ends in "\n" and item adds another, so a blank line separates
  // entries. The two WiFi lines are appended directly and sit together. They are followed by a
  // blank line and the environment line, which has no line break.
  auto item = [&text](const std::string& line) { text += line + "\n"; };
  item("苹果推送deviceToken: \n" + orAbsent(defaults.stringForKey("updateDeviceToken")) + "\n");
  item("iOS设备Mac: \n" + DeviceUDID::UDID() + "\n");
  item("后台推送服务PushId: \n" + orAbsent(platform::push::PushInstallation::currentInstallation().deviceToken()) +
       "\n");
  item("PushId上传结果: " + session.pushIdRegisterStatus() + "\n");
  item("通知开关状态: " + notifications + "\n");
  item("设备注册ID: " + orAbsent(defaults.stringForKey("registrionID")) + "\n");
  item("App版本: " + DeviceHelper::getAppVersion() + "\n");
  item("系统版本: iOS " + platform::Device::current().systemVersion() + "\n");
  item("设备名称: " + DeviceHelper::modelName() + "\n");
  // Missing coordinates print as kAbsent, present ones through decimalText.
  item("地理位置：" + emptyAsAbsent(place.city) + ", " + emptyAsAbsent(place.address) +
       ", longitude: " + orAbsent(place.longitude) + ", latitude: " + orAbsent(place.latitude) + "\n");
  text += "Wifi地址: " + DeviceHelper::currentWifiSSID() + "\n";
  text += "Wifi名称: " + DeviceHelper::currentWifiSSIDName() + "\n\n";
  text += environmentLine();
  return text;
}

std::string AboutUsViewController::environmentLine() {
  auto& settings = platform::Settings::shared();
  const std::string built = settings.value("BACKEND_APP_ID");
  // Only the comparison is told, never the identifiers themselves: they are keys of the hosted service.
  const bool testing = !built.empty() && built == settings.value("BACKEND_TEST_APP_ID");
  return testing ? "当前版本为维墨Testing" : "当前版本为维墨Online";
}

bool AboutUsViewController::textViewShouldBeginEditing(ui::TextView&) { return false; }

// Two rows whatever the section: the version and the official site.
long AboutUsViewController::numberOfRowsInSection(ui::TableView&, long) { return 2; }

std::shared_ptr<ui::TableViewCell> AboutUsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                const ui::IndexPath& indexPath) {
  // Cells are reused, so each row sets its selection style and accessory every time; otherwise a
  // reused site cell would keep its arrow on the version row.
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, kCellIdentifier);
    cell->textLabel()->setFont(ui::Font::boldSystemFont(16));
    cell->detailTextLabel()->setFont(ui::Font::systemFont(14));
    cell->detailTextLabel()->setTextColor(ui::Color::lightGrayColor());
  }
  if (indexPath.row == 0) {
    cell->textLabel()->setText("当前版本");
    // A missing short version gives "V" alone; "1.4.0" gives "V1.4.0".
    cell->detailTextLabel()->setText("V" +
                                     platform::Bundle::main().infoString("CFBundleShortVersionString").value_or(""));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setAccessoryView(nullptr);
  } else {
    cell->textLabel()->setText("官方网站");
    // Shows only the host of the configured site address.
    cell->detailTextLabel()->setText(web_page_address::hostOf(platform::Settings::shared().value("OFFICIAL_SITE_URL")));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    cell->setAccessoryView(SettingTableViewCell::listArrowView());
  }
  return cell;
}

void AboutUsViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Deselected at once so the row isn't still highlighted when the site page is popped; only row 1
  // acts.
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row == 1) showOfficialWebsite();
}

// The 1-point header and 0-point footer are counted in the table's 89-point height set in
// viewDidLoad.
double AboutUsViewController::heightForHeaderInSection(ui::TableView&, long) { return 1; }

double AboutUsViewController::heightForFooterInSection(ui::TableView&, long) { return 0; }
