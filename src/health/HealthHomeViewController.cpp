/*
 * Runs the health screen: viewDidLoad reads the user, asks for the week's history, lays out the
 * views, draws the chart and then asks the server for the target weight. Histories are kept per
 * range in arrays indexed by the range's value. loading_ stops a second request for a range while
 * one is out, and historyError_ keeps the failure text. drawChart turns the selected range's
 * readings into a HealthWeightChart and hands it to DYGridView, the date label and the empty
 * label. A second path, started from viewDidAppear in the scanned state, uploads the scale's scan,
 * fetches its current reading and reports each step in an alert. Every callback holds a weak
 * pointer, so a closed screen is not kept alive.
 */
#include "health/HealthHomeViewController.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Utils/DYGraphics.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserInfoModel.h"
#include "health/HealthManager.h"
#include "health/ScanQRViewController.h"
#include "platform/json/Json.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"
#include "platform/text/NumberText.h"
#include "platform/ui/NavigationController.h"
#include "views/UserAlerts.h"

namespace {

// One day in seconds, used to step back from today for the date label.
constexpr std::chrono::seconds kDay{86400};

// The index into history_, historyError_ and loading_, each of which has three slots, the same 0
// to 2 that groupButton casts to a range.
size_t slot(HealthRange range) { return static_cast<size_t>(range); }

platform::WallTime now() { return platform::Process::current().clock().wallNow(); }

// A target the chart can draw: a person's weight, not a fault of the reply.
std::optional<double> targetWeight(const std::optional<std::string>& text) {
  // With no text there is no target, and the caller keeps the target it already had.
  if (!text) return std::nullopt;
  auto value = platform::number_text::parseDouble(*text);
  // Unparsable, NaN, infinite, zero and negative texts are all rejected, so a reply such as "0"
  // leaves the chart on its current target.
  if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
  if (*value < HealthWeightChart::kLowestWeight || *value > HealthWeightChart::kHighestWeight) return std::nullopt;
  return value;
}

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, const std::string& id) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(ui::Font::systemFont(14));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAccessibilityIdentifier(id);
  return label;
}

}  // namespace

// shared_from_this needs the controller to be owned by a shared_ptr already; it is called while
// wiring buttons and callbacks.
std::shared_ptr<HealthHomeViewController> HealthHomeViewController::self() {
  return std::static_pointer_cast<HealthHomeViewController>(shared_from_this());
}

// The order matters: initializeMember sets userId_ before initData's request body uses it, and
// initUI creates gridView_ before configGridView draws. A history completion that arrives at once
// finds no views, because drawChart and showReading return early, but the history is stored and
// configGridView draws it.
void HealthHomeViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  initializeMember();
  initData();
  initUI();
  configGridView();
}

void HealthHomeViewController::initializeMember() {
  singleHealthManager_ = &HealthManager::shareInstance();
  auto user = AppDataService::instance().userInfo();
  // With no user or no id the requests send an empty userId.
  userId_ = user && user->userId ? *user->userId : std::string();
}

void HealthHomeViewController::initData() { requestHistory(HealthRange::Week); }

void HealthHomeViewController::initUI() {
  initRightButtonWithTitle("设置");
  // The screen's view starts under the navigation bar, so the scroll view fills it from its top.
  containerScrollView_ = std::make_shared<ui::ScrollView>(view()->bounds());
  containerScrollView_->setContentSize({320, 640});
  containerScrollView_->setAccessibilityIdentifier("health.scroll");
  view()->addSubview(containerScrollView_);

  // The latest reading: what the week's history or the scale's current data last said.
  heightLabel_ = makeLabel(ui::Rect(10, 20, 100, 40), "health.height");
  weightLabel_ = makeLabel(ui::Rect(110, 20, 100, 40), "health.weight");
  fatLabel_ = makeLabel(ui::Rect(210, 20, 100, 40), "health.bodyFat");
  for (const auto& label : {heightLabel_, weightLabel_, fatLabel_}) containerScrollView_->addSubview(label);
  // All three labels show "--" until a reading arrives.
  showReading(std::nullopt, std::nullopt, std::nullopt);

  scanButton_ = std::make_shared<ui::Button>(ui::Rect(60, 90, 200, 40));
  scanButton_->setTitle("扫码绑定体重秤", ui::ControlState::Normal);
  scanButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  scanButton_->setBackgroundColor(ui::Color::rgb255(112, 192, 113));
  scanButton_->setAccessibilityIdentifier("health.scan");
  scanButton_->addTarget(self(), &HealthHomeViewController::toggleScanClicked, ui::ControlEvents::TouchUpInside);
  containerScrollView_->addSubview(scanButton_);

  auto triangle = std::make_shared<ui::ImageView>(ui::Rect(100, 175, 10, 5));
  triangle->setImage(DYGraphics::getTriangleWithPoints({ui::Point{0, 0}, ui::Point{10, 0}, ui::Point{5, 10}}, {10, 10},
                                                       ui::Color::redColor()));
  containerScrollView_->addSubview(triangle);

  groupButton_ = std::make_shared<DYGroupButton>(ui::Rect(10, 210, 300, 20), std::vector<std::string>{"周", "月", "年"},
                                                 ui::Color::grayColor(), ui::Color::whiteColor(), self());
  groupButton_->setAccessibilityIdentifier("health.range");
  containerScrollView_->addSubview(groupButton_);

  dateLabel_ = makeLabel(ui::Rect(10, 245, 300, 20), "health.dates");
  containerScrollView_->addSubview(dateLabel_);

  gridView_ = std::make_shared<DYGridView>(ui::Rect(10, 280, 300, 200));
  gridView_->setAccessibilityIdentifier("health.chart");
  containerScrollView_->addSubview(gridView_);
  emptyLabel_ = makeLabel(ui::Rect(10, 370, 300, 20), "health.empty");
  emptyLabel_->setTextColor(ui::Color::grayColor());
  // On the chart's own ground: the grid and the target line stop at the words instead of striking them through.
  emptyLabel_->setBackgroundColor(gridView_->backgroundColor());
  containerScrollView_->addSubview(emptyLabel_);

  groupButton_->defaultSelect(0);
}

void HealthHomeViewController::configGridView() {
  // Drawn first with the current target (55 at the start), so the chart appears before the target
  // reply. A failed or invalid reply only logs and keeps that target.
  drawChart();
  std::weak_ptr<HealthHomeViewController> weak = self();
  InterfaceManager::healthGetBasicData(platform::Json{{"userId", userId_}},
                                       [weak](bool success, std::optional<std::string> message, ReplyObject reply) {
                                         auto screen = weak.lock();
                                         if (!screen) return;
                                         if (!success) {
                                           platform::consoleLog("失败:%s", message.value_or("").c_str());
                                           return;
                                         }
                                         auto basic = reply.as<HealthBasicData>();
                                         const auto weight = basic ? basic->weight : std::nullopt;
                                         platform::consoleLog("用户设置的目标体重为%s", weight.value_or("").c_str());
                                         if (auto target = targetWeight(weight)) {
                                           screen->target_ = *target;
                                           screen->drawChart();
                                         }
                                       });
}

void HealthHomeViewController::requestHistory(HealthRange range) {
  const size_t at = slot(range);
  // A failed request leaves history_ empty and loading_ false, so a later showRange sends it
  // again.
  if (loading_[at] || history_[at]) return;
  loading_[at] = true;
  // Cleared so that, while a retry is out, drawChart shows the loading text instead of the old
  // failure.
  historyError_[at].reset();
  const auto window = HealthWeightChart::window(range, now());
  platform::consoleLog("%s %s", window.startDate.c_str(), window.endDate.c_str());
  const platform::Json body{
      {"userId", userId_}, {"type", "0"}, {"startDate", window.startDate}, {"endDate", window.endDate}};
  std::weak_ptr<HealthHomeViewController> weak = self();
  // The completion may come at once, on this thread, when the app has no network.
  InterfaceManager::healthGetHistoryData(
      body, [weak, range, at](bool success, std::optional<std::string> message, ReplyObject reply) {
        auto screen = weak.lock();
        if (!screen) return;
        // Cleared on success and on failure alike, before anything else can return.
        screen->loading_[at] = false;
        auto history = reply.as<HealthHistoryDataModel>();
        platform::consoleLog("history: %zu readings", history ? history->userHealthList.size() : size_t{0});
        if (success && history) {
          // An empty list still counts as loaded: the range is not requested again, and the chart
          // shows its no-data text.
          screen->history_[at] = history->userHealthList;
          if (range == HealthRange::Week) {
            // The newest reading of the week is the one shown above the chart.
            for (auto it = history->userHealthList.rbegin(); it != history->userHealthList.rend(); ++it) {
              if (!HealthWeightChart::readingDay(*it).empty() && it->weight) {
                screen->showReading(it->height, it->weight, it->bodyFat);
                break;
              }
            }
          }
        } else {
          // history_ stays empty here, so the error is what drawChart shows for this range.
          screen->historyError_[at] = message.value_or("维墨秤-查询历史数据失败");
        }
        // Results for a range that is not selected wait until showRange draws them.
        if (screen->selected_ == range) screen->drawChart();
      });
}

void HealthHomeViewController::showRange(HealthRange range) {
  selected_ = range;
  if (!history_[slot(range)]) requestHistory(range);
  // Draws at once, so a range still on its way shows the loading text.
  drawChart();
}

void HealthHomeViewController::drawChart() {
  if (!gridView_) return;
  const size_t at = slot(selected_);
  const platform::WallTime today = now();
  // Gives the chart no readings while the range has not loaded.
  static const std::vector<UserHealthInfo> kNone;
  const HealthWeightChart chart =
      HealthWeightChart::make(selected_, history_[at] ? *history_[at] : kNone, today, target_);
  gridView_->refreshXlineAnnotations(chart.xTitles);
  gridView_->refreshYlineAnnotations(chart.yTitles);
  gridView_->refreshData(chart.values, chart.markValue);
  // The same mark as the data, so the target line is measured from the same bottom value.
  gridView_->refreshTarget(target_, chart.markValue);

  const long days = static_cast<long>(HealthWeightChart::slots(selected_));
  if (selected_ == HealthRange::Year) {
    dateFormatter_.setDateFormat("yyyy/MM");
    // The year spans 365 days back from today, shown as months.
    dateLabel_->setText(dateFormatter_.stringFromDate(today - 365 * kDay) + "~" + dateFormatter_.stringFromDate(today));
  } else {
    dateFormatter_.setDateFormat("MM/dd");
    // With, say, 7 slots the label runs from today minus 6 days to today, so both ends are
    // included.
    dateLabel_->setText(dateFormatter_.stringFromDate(today - (days - 1) * kDay) + "~" +
                        dateFormatter_.stringFromDate(today));
  }

  // In order of priority: the failure text, then the loading text, then the no-data text.
  if (historyError_[at]) {
    emptyLabel_->setText(*historyError_[at]);
  } else if (!history_[at]) {
    emptyLabel_->setText("加载中...");
  } else if (chart.empty) {
    emptyLabel_->setText("暂无体重数据");
  }
  // Hidden only when the range has readings to draw; in that case the text is left as it was.
  emptyLabel_->setHidden(history_[at] && !chart.empty);
  // Placed on every draw, because each text has its own width.
  placeEmptyLabel();
}

void HealthHomeViewController::placeEmptyLabel() {
  // As wide as its words and a margin, in the middle of the plot, so that only the grid behind the words is
  // covered; a long failure message keeps within the chart.
  constexpr double kMargin = 8;
  const ui::Rect chart = gridView_->frame();
  const ui::Rect plot(chart.minX() + gridView_->marginLeft(), chart.minY() + gridView_->marginTop(),
                      gridView_->plotWidth(), gridView_->plotHeight());
  const ui::Size fitted = emptyLabel_->sizeThatFits({0, 0});
  const double width = std::min(fitted.width + 2 * kMargin, chart.width());
  const double height = fitted.height + kMargin;
  // Example: with a frame of (10, 280, 300, 200) and margins 20/15/20/5, the plot is 280 wide and
  // 160 tall, midX 165, midY 380. Words 100 wide and 17 high give 116 by 25 at x 107 and y 367.5.
  // A width of 300 is clamped to x 10.
  const double x = std::clamp(plot.midX() - width / 2, chart.minX(), chart.maxX() - width);
  emptyLabel_->setFrame(ui::Rect(x, plot.midY() - height / 2, width, height));
}

void HealthHomeViewController::showReading(const std::optional<std::string>& height,
                                           const std::optional<std::string>& weight,
                                           const std::optional<std::string>& bodyFat) {
  // Calls that come before initUI creates the labels are ignored.
  if (!heightLabel_) return;
  auto shown = [](const std::optional<std::string>& value, const char* unit) {
    // An absent or empty value shows "--"; otherwise the unit is appended, so "65.5" becomes "体重
    // 65.5kg".
    return value && !value->empty() ? *value + unit : std::string("--");
  };
  heightLabel_->setText("身高 " + shown(height, "cm"));
  weightLabel_->setText("体重 " + shown(weight, "kg"));
  fatLabel_->setText("体脂 " + shown(bodyFat, "%"));
}

void HealthHomeViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  if (singleHealthManager_->state() != HealthManager::kStateScanned) return;
  // Marked as sent before any answer, so that showing the screen again meanwhile sends nothing twice.
  singleHealthManager_->setState(HealthManager::kStateWeighed);
  startWeighing();
}

void HealthHomeViewController::startWeighing() {
  // Captured so the callback rolls the state back only for the scale this upload was for.
  const std::string mac = singleHealthManager_->MACStr();
  const platform::Json body{{"equipmentId", DeviceUDID::UDID()}, {"smac", mac}};
  std::weak_ptr<HealthHomeViewController> weak = self();
  InterfaceManager::healthScan(body, [weak, mac](bool success, std::optional<std::string> message, ReplyObject reply) {
    auto screen = weak.lock();
    // The manager is the singleton, so the state is repaired even when the screen has closed; a
    // null screen only means the alert has no delegate.
    auto& manager = HealthManager::shareInstance();
    if (!success) {
      // The scan stays pending, so the screen sends it again when it next comes on screen.
      if (manager.state() == HealthManager::kStateWeighed && manager.MACStr() == mac) {
        manager.setState(HealthManager::kStateScanned);
      }
      alert("扫码上传失败：" + message.value_or("维墨秤-扫描上传失败"), kScanFailedAlertTag, screen);
      return;
    }
    auto scan = reply.as<HealthScanModel>();
    // When this alert's button is tapped, clickedButtonAtIndex fetches the current data again
    // without an alert.
    alert("扫码接口返回数据 result ：" + (scan && scan->result ? *scan->result : std::string("(null)")), kScanAlertTag,
          screen);
    // Only a success count above 0, with the screen still open, leads to fetching the reading.
    if (scan && platform::number_text::intValue(scan->successCount.value_or("")) > 0 && screen) {
      screen->requestCurrentData(mac, true);
    }
  });
}

// alertOnSuccess is true from the scan path and false from the alert button. A failure always
// alerts.
void HealthHomeViewController::requestCurrentData(const std::string& mac, bool alertOnSuccess) {
  const platform::Json body{{"equipmentId", DeviceUDID::UDID()}, {"smac", mac}};
  std::weak_ptr<HealthHomeViewController> weak = self();
  InterfaceManager::healthGetCurrentData(
      body, [weak, alertOnSuccess](bool success, std::optional<std::string> message, ReplyObject reply) {
        auto screen = weak.lock();
        if (!success) {
          alert("扫码后获取当前数据出错 result ：" + message.value_or("维墨秤-获取扫描数据失败"), kCurrentDataAlertTag,
                screen);
          return;
        }
        auto current = reply.as<HealthCurrentDataModel>();
        if (screen && current) screen->showReading(current->height, current->weight, current->bodyFat);
        if (alertOnSuccess) {
          alert("扫码后获取当前数据成功 result ：" + (current ? recordText(*current) : std::string("(null)")),
                kCurrentDataAlertTag, screen);
        }
      });
}

void HealthHomeViewController::alert(const std::string& message, long tag,
                                     const std::shared_ptr<ui::AlertViewDelegate>& delegate) {
  // Shown with an empty title; the tag lets clickedButtonAtIndex tell the alerts apart.
  UserAlerts::instance().showErrorMsg("", message, delegate, tag);
}

std::string HealthHomeViewController::recordText(const HealthCurrentDataModel& record) {
  std::string text;
  for (const auto& [name, value] : {std::pair{"height", &record.height}, std::pair{"weight", &record.weight},
                                    std::pair{"bodyFat", &record.bodyFat}, std::pair{"result", &record.result}}) {
    // Absent fields are skipped. A present but empty value still prints as "name = ".
    if (!*value) continue;
    if (!text.empty()) text += "; ";
    text += std::string(name) + " = " + **value;
  }
  return text;
}

void HealthHomeViewController::clickedButtonAtIndex(ui::AlertView& alert, long) {
  // Only the scan-answer alert acts. The button index is ignored, and the MAC is read from the
  // manager now, not the one the upload used.
  if (alert.tag() != kScanAlertTag) return;
  requestCurrentData(singleHealthManager_->MACStr(), false);
}

// Only logs; there is no target screen.
void HealthHomeViewController::onTapRightButton() { platform::consoleLog("设置目标"); }

void HealthHomeViewController::toggleScanClicked() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<ScanQRViewController>(), true);
  }
}

void HealthHomeViewController::groupButton(DYGroupButton&, long didSelected) {
  // Indices outside the three ranges are ignored.
  if (didSelected < 0 || didSelected > 2) return;
  showRange(static_cast<HealthRange>(didSelected));
}
