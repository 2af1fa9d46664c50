// The About screen, pushed by the settings row "关于维墨": the product's logo, the current version, a row that
// opens the official web site, and the rights notice. A triple tap anywhere on it builds a diagnostics text
// about the device's push, registration, version, location and WiFi state, shows it over the screen with a
// "关闭" button and copies it to the pasteboard, for support. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "views/BaseViewController.h"

class AboutUsViewController : public BaseViewController,
                              public ui::TextViewDelegate,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::TableViewSectionHeights {
 public:
  static constexpr const char* kCellIdentifier = "cellIdentifier";
  static constexpr const char* kLogoImage = "aboutus_velmologo";
  // The bundle text of the rights notice.
  static constexpr const char* kRightsNoticeResource = "RightsNotice";
  // What the diagnostics text reports when the push id was never uploaded.
  static constexpr const char* kNoPushIdStatus =
      "没有开启通知选项 -> 收不到苹果推送deviceToken -> 无法获取新的pushId -> 无法上传pushId";

  void viewDidLoad() override;
  void onTapLeftButton() override;
  // The "关闭" button and the double tap on the text: the text gives up the keyboard and hides with the button.
  void onTapRightButton() override;

  // Pushes the official site's page, made by class name as the pushed-message page in its official-site mode.
  void showOfficialWebsite();
  // The triple tap: builds the diagnostics text, shows it and copies it, with a toast saying so.
  void showDeviceInfo();
  // The diagnostics text as it stands now.
  static std::string deviceInfoText();
  // "当前版本为维墨Testing" when the app is built with the test environment's backend identifier, else
  // "当前版本为维墨Online".
  static std::string environmentLine();

  bool textViewShouldBeginEditing(ui::TextView& textView) override;

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(ui::TableView& tableView, long section) override;
  double heightForFooterInSection(ui::TableView& tableView, long section) override;

  const std::shared_ptr<ui::TableView>& aboutTableView() const { return aboutTableView_; }
  const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
  const std::shared_ptr<ui::ImageView>& logoView() const { return logoView_; }
  const std::shared_ptr<ui::Label>& rightsLabel() const { return rightsLabel_; }

 private:
  std::shared_ptr<ui::TableView> aboutTableView_;
  std::shared_ptr<ui::TextView> textView_;
  std::shared_ptr<ui::ImageView> logoView_;
  std::shared_ptr<ui::Label> rightsLabel_;
};
