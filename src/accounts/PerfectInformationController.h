#pragma once

#include <memory>
#include <string>

#include "accounts/RegisterSelectCityController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImagePickerController.h"
#include "views/BaseViewController.h"
#include "views/CustomDatePicker.h"
#include "views/DYAreaPickerView.h"

struct ResultModel;
class RoundImageView;
namespace ui {
class Button;
class Label;
}  // namespace ui

// The last step of registration: an avatar (camera or photo library), a gender, a birthday and an area, sent
// as a profile update, then the automatic login with the registration's phone number and password. The user
// may skip the profile and go straight to the login. Main thread.
class PerfectInformationController : public BaseViewController,
                                     public CustomDatePickerDelegate,
                                     public ui::ActionSheetDelegate,
                                     public ui::ImagePickerControllerDelegate,
                                     public DYAreaPickerViewDelegate,
                                     public RegisterSelectCityControllerDelegate {
 public:
  // The tags of the form's buttons, which select what customButtonSeletc does.
  enum Tag : long {
    kTagEndEditing = 100,
    kTagHeadImage = 200,
    kTagFemale = 300,
    kTagMale = 400,
    kTagBirthday = 500,
    kTagArea = 600,
    kTagSkip = 700,
  };
  static constexpr const char* kHeadImageFileName = "tempHeadImage.png";
  static constexpr double kHeadImageQuality = 0.2;
  // Seconds from the success HUD to the closing step.
  static constexpr double kBackDelay = 0.7;

  void viewDidLoad() override;

  const std::string& phoneNumber() const { return phoneNumber_; }
  void setPhoneNumber(std::string phoneNumber) { phoneNumber_ = std::move(phoneNumber); }
  const std::string& password() const { return password_; }
  void setPassword(std::string password) { password_ = std::move(password); }

  void customButtonSeletc(long tag);
  // Submits the profile; ignored while a submission or the login is under way.
  void onTapRightButton() override;
  bool validateInput() const;
  void setHeadImage();
  void showDataPicker();
  void showAreaPicker();
  void autoLogin();
  void backToMain();

  void confirmSelectionDate(const std::string& date) override;
  void cancalPickerDate() override;
  void areaPickerView(DYAreaPickerView& sheet, const std::string& province, const std::string& city) override;
  void registerCity(const std::string& city) override;
  void clickedButtonAtIndex(ui::ActionSheet& sheet, long buttonIndex) override;
  void imagePickerControllerDidFinishPickingImage(ui::ImagePickerController& picker, const ui::ImagePtr& image,
                                                  const ui::ImagePickerInfo& info) override;

  const std::string& sexString() const { return sexString_; }
  const std::string& headImageFilePath() const { return headImageFilePath_; }
  bool shouldUploadHeadImage() const { return shouldUploadHeadImage_; }
  bool shouldSetBirth() const { return shouldSetBirth_; }
  bool shouldSetArea() const { return shouldSetArea_; }
  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Button>& femaleButton() const { return femaleButton_; }
  const std::shared_ptr<ui::Button>& maleButton() const { return maleButton_; }
  const std::shared_ptr<ui::Label>& birthLable() const { return birthLable_; }
  const std::shared_ptr<ui::Label>& cityLable() const { return cityLable_; }
  const std::shared_ptr<CustomDatePicker>& dataPicker() const { return dataPicker_; }
  const std::shared_ptr<ui::View>& markView() const { return markView_; }
  // The button of that tag on the form; null for none.
  std::shared_ptr<ui::Button> buttonWithTag(long tag) const;

 private:
  void buildForm();
  void openPicker(ui::ImagePickerSourceType source);
  void removeDatePicker();
  void submitted(bool success, const std::string& message);
  void loginFinished(bool success, const ResultModel& result);
  void setBusy(bool busy);

  std::string sexString_;
  std::string headImageFilePath_;
  bool shouldUploadHeadImage_ = false;
  bool shouldSetBirth_ = false;
  bool shouldSetArea_ = false;
  bool busy_ = false;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Button> femaleButton_;
  std::shared_ptr<ui::Button> maleButton_;
  std::shared_ptr<ui::Label> birthLable_;
  std::shared_ptr<ui::Label> cityLable_;
  std::string phoneNumber_;
  std::string password_;
  std::shared_ptr<CustomDatePicker> dataPicker_;
  std::shared_ptr<DYAreaPickerView> areaPickerView_;
  std::shared_ptr<ui::View> markView_;
  std::vector<std::shared_ptr<ui::Button>> buttons_;
};
