// The smart scale's health screen ("我的健康"): the latest reading, the weight chart of the week, month or year
// with the target weight as a red line, and the way to the scale's QR scan. After a scan the screen, when next
// on screen, tells the server about the scale and shows the scale's current reading, each answer in an alert.
// A tab root the tab table may name. Made with std::make_shared. Main thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/HealthDataModels.h"
#include "health/DYGridView.h"
#include "health/HealthWeightChart.h"
#include "platform/intl/DateFormatter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "views/BaseViewController.h"
#include "views/DYGroupButton.h"

class HealthManager;

class HealthHomeViewController : public BaseViewController, public DYGroupButtenDelegate, public ui::AlertViewDelegate {
 public:
  static constexpr const char* kTitle = "我的健康";
  // Alert tags: the scan upload's answer, the current reading, a failed scan upload.
  static constexpr long kScanAlertTag = 1000;
  static constexpr long kCurrentDataAlertTag = 1001;
  static constexpr long kScanFailedAlertTag = 1002;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void onTapRightButton() override;

  // The scan button.
  void toggleScanClicked();
  // The week/month/year switch.
  void groupButton(DYGroupButton& group, long didSelected) override;
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;

  const std::shared_ptr<DYGridView>& gridView() const { return gridView_; }
  const std::shared_ptr<DYGroupButton>& groupButtonView() const { return groupButton_; }
  const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<ui::Label>& emptyLabel() const { return emptyLabel_; }
  const std::shared_ptr<ui::Label>& heightLabel() const { return heightLabel_; }
  const std::shared_ptr<ui::Label>& weightLabel() const { return weightLabel_; }
  const std::shared_ptr<ui::Label>& fatLabel() const { return fatLabel_; }
  const std::shared_ptr<ui::Button>& scanButton() const { return scanButton_; }
  const std::string& userId() const { return userId_; }
  HealthRange selectedRange() const { return selected_; }

  // A reply record as text, its fields that have values in their order ("height = 172; weight = 65.5").
  static std::string recordText(const HealthCurrentDataModel& record);

 private:
  std::shared_ptr<HealthHomeViewController> self();
  void initializeMember();
  void initData();
  void initUI();
  void configGridView();

  // The history of the range, unless it is here or on its way.
  void requestHistory(HealthRange range);
  void showRange(HealthRange range);
  void drawChart();
  // The empty chart's words on a patch of the chart's ground, fitted to them.
  void placeEmptyLabel();
  void showReading(const std::optional<std::string>& height, const std::optional<std::string>& weight,
                   const std::optional<std::string>& bodyFat);

  void startWeighing();
  void requestCurrentData(const std::string& mac, bool alertOnSuccess);
  static void alert(const std::string& message, long tag, const std::shared_ptr<ui::AlertViewDelegate>& delegate);

  std::shared_ptr<DYGridView> gridView_;
  HealthManager* singleHealthManager_ = nullptr;
  platform::intl::DateFormatter dateFormatter_;
  std::string userId_;
  std::shared_ptr<ui::ScrollView> containerScrollView_;
  std::shared_ptr<ui::Label> dateLabel_;
  std::shared_ptr<ui::Label> heightLabel_;
  std::shared_ptr<ui::Label> weightLabel_;
  std::shared_ptr<ui::Label> fatLabel_;
  std::shared_ptr<ui::Label> emptyLabel_;
  std::shared_ptr<ui::Button> scanButton_;
  std::shared_ptr<DYGroupButton> groupButton_;

  HealthRange selected_ = HealthRange::Week;
  // Per range: the readings the server sent, the failure text of the last request, and whether one is out.
  std::array<std::optional<std::vector<UserHealthInfo>>, 3> history_;
  std::array<std::optional<std::string>, 3> historyError_;
  std::array<bool, 3> loading_{};
  double target_ = DYGridView::kDefaultTargetValue;
};
