// "个人信息": the logged-in user edits their own profile one field at a time. The avatar is uploaded from the
// image picker, the gender chosen in a sheet, the birthday and the area in pickers that open as an extra row
// under their own row, the nickname and the signature on the text input screens. Each change is sent as soon
// as its editor closes and, once the server took it, written into the session's profile and the user store.
// Pushed by the own page's avatar. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/session/UserInfoModel.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TableView.h"
#include "views/AreaPicker.h"
#include "views/BaseViewController.h"

class RoundImageView;
struct ResultModel;
namespace ui {
class DatePicker;
class Label;
}  // namespace ui

class UserInfoSettingViewController : public BaseViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::TableViewRowHeights,
                                      public ui::TableViewSectionHeights,
                                      public ui::ActionSheetDelegate,
                                      public ui::ImagePickerControllerDelegate,
                                      public AreaPickerDelegate {
 public:
  static constexpr long kHeadImageSheetTag = 101;
  static constexpr long kSexSheetTag = 102;
  static constexpr const char* kHeadImageFileName = "tempHeadImage.png";
  static constexpr double kHeadImageQuality = 0.2;
  // The row of the open date picker; the area picker's row follows the 地区 row.
  static constexpr long kDatePickerRow = 4;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void initData();
  void initUI();
  void refreshUI();

  void setHeadImage();
  void setNickName();
  void setSex();
  void setBirthday();
  void setArea();
  void setSpecificWords();
  void dateChanged();

  bool showDatePicker() const { return showDatePicker_; }
  bool showAreaPicker() const { return showAreaPicker_; }
  // The row the area picker takes while open: after the 地区 row.
  long areaPickerRow() const { return showDatePicker_ ? 6 : 5; }
  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::string>& details() const { return details_; }
  const std::shared_ptr<ui::TableView>& menuTableView() const { return menuTableView_; }
  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::DatePicker>& datePicker() const { return datePicker_; }
  const std::shared_ptr<AreaPicker>& areaPicker() const { return areaPicker_; }
  // The detail labels of the rows on screen; null before their rows were built.
  std::shared_ptr<ui::Label> nickNameLabel() const { return nickNameLabel_.lock(); }
  std::shared_ptr<ui::Label> sexLabel() const { return sexLabel_.lock(); }
  std::shared_ptr<ui::Label> birthdayLabel() const { return birthdayLabel_.lock(); }
  std::shared_ptr<ui::Label> areaLabel() const { return areaLabel_.lock(); }
  std::shared_ptr<ui::Label> introductionLabel() const { return introductionLabel_.lock(); }

  long numberOfSectionsInTableView(ui::TableView& tableView) override;
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(ui::TableView& tableView, long section) override;
  double heightForFooterInSection(ui::TableView& tableView, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  void clickedButtonAtIndex(ui::ActionSheet& sheet, long buttonIndex) override;
  void imagePickerControllerDidFinishPickingImage(ui::ImagePickerController& picker, const ui::ImagePtr& image,
                                                  const ui::ImagePickerInfo& info) override;
  void areaPickerDidChangedStatus(AreaPicker& picker) override;

 private:
  std::shared_ptr<UserInfoSettingViewController> self();
  void openPicker(ui::ImagePickerSourceType source);
  void uploaded(bool success, const ResultModel& result);
  // Sends one profile field; on success `field` of the session's profile takes the value.
  void sendUpdate(const char* key, const std::string& value, UserInfoModel::TextField field);
  void closeDatePicker();
  void closeAreaPicker();
  // The area's entry of `details`: after the date picker's placeholder while that row is open.
  long areaIndex() const { return showDatePicker_ ? 5 : 4; }
  // A detail text, into `details` (which the rows are built from, so a row made again shows it) and the label.
  void setDetail(const std::weak_ptr<ui::Label>& label, long index, const std::string& value);

  std::shared_ptr<ui::TableView> menuTableView_;
  std::vector<std::string> titles_;
  std::vector<std::string> details_;
  bool showDatePicker_ = false;
  bool showAreaPicker_ = false;
  std::shared_ptr<RoundImageView> headImageView_;
  std::weak_ptr<ui::Label> nickNameLabel_;
  std::weak_ptr<ui::Label> sexLabel_;
  std::weak_ptr<ui::Label> birthdayLabel_;
  std::weak_ptr<ui::Label> areaLabel_;
  std::weak_ptr<ui::Label> introductionLabel_;
  std::shared_ptr<ui::DatePicker> datePicker_;
  std::shared_ptr<AreaPicker> areaPicker_;
  std::shared_ptr<UserInfoModel> userInfo_;
};
