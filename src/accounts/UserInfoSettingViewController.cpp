/*
 * Runs the profile editing list: a grouped table whose section 0 holds the avatar, nickname,
 * gender, birthday and area rows and whose section 1 holds the signature, all built from the
 * parallel vectors titles_ and details_. Opening the birthday or area editor inserts a placeholder
 * entry into both vectors and a row into the table, so row positions, areaIndex() and
 * areaPickerRow() shift by one while the date picker is open. Each edit goes out through
 * sendUpdate or the avatar upload. Only a successful reply writes the session profile through
 * own_profile::save and refreshes the labels. The detail labels are held weakly because the reused
 * cells own them.
 */
#include "accounts/UserInfoSettingViewController.h"

#include "Utils/DateFormatterUtils.h"
#include "accounts/AccountForms.h"
#include "accounts/InputFieldViewController.h"
#include "accounts/InputTextViewController.h"
#include "accounts/OwnProfile.h"
#include "accounts/UpdateUserInfoModel.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/InterfaceManager.h"
#include "core/network/RequestTypes.h"
#include "core/session/AppDataService.h"
#include "platform/fs/FileManager.h"
#include "platform/imaging/WebImage.h"
#include "platform/intl/Utf.h"
#include "platform/json/Json.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "views/CustomToastView.h"
#include "views/RoundImageView.h"

namespace {

constexpr const char* kSavedText = "修改成功";
constexpr long kAvatarRowHeight = 80;

// Text color of a detail label while its picker row is open; closing the picker copies the gender
// label's color back.
const ui::Color& editingColor() {
  static const ui::Color color = ui::Color::rgb255(254, 102, 0);
  return color;
}

// The first ten characters (UTF-16 units) of a stored birthday: the date without a time behind it.
std::string dayOf(const std::string& birth) {
  const std::u16string units = platform::intl::toUtf16(birth);
  // A string of ten units or fewer is returned unchanged; e.g. "1990-05-01 08:00:00" becomes
  // "1990-05-01", the form the date formatter and the comparison in closeDatePicker expect.
  if (units.size() <= 10) return birth;
  return platform::intl::toUtf8(std::u16string_view(units).substr(0, 10));
}

// An absent field reads as the empty string, so labels and comparisons never deal with a missing
// optional.
std::string text(const std::optional<std::string>& value) { return value.value_or(""); }

void showSpinner() {
  // The shared spinner may be absent; both helpers then do nothing.
  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText("");
    spinner->show(true);
  }
}

void hideSpinner() {
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
}

}  // namespace

std::shared_ptr<UserInfoSettingViewController> UserInfoSettingViewController::self() {
  // shared_from_this requires that a shared_ptr already owns the controller; the delegates and the
  // weak captures in the request callbacks all come from here.
  return std::static_pointer_cast<UserInfoSettingViewController>(shared_from_this());
}

void UserInfoSettingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("个人信息");
  // initData must run before initUI: the table's data source reads titles_ and details_, and
  // initUI reads the userInfo_ snapshot taken there.
  initData();
  initUI();
}

void UserInfoSettingViewController::initData() {
  // A snapshot used for the first build and for the avatar and birthday set-up; refreshUI rereads
  // the session profile instead.
  userInfo_ = AppDataService::instance().userInfo();
  const UserInfoModel empty;
  // A missing profile is read as an empty model, so every row still gets an entry.
  const UserInfoModel& user = userInfo_ ? *userInfo_ : empty;
  // titles_ and details_ stay parallel, index for index; the last entry of each is always the
  // signature, and the picker placeholders are inserted before it.
  titles_ = {"头像", "昵称", "性别", "生日", "地区", "签名"};
  // The avatar entry stays empty: that row shows headImageView_ instead of a detail text.
  details_ = {"",
              text(user.nickName),
              own_profile::genderWord(text(user.gender)),
              dayOf(text(user.birth)),
              text(user.area),
              text(user.introduction)};
  areaPicker_ = AreaPicker::areaPicker();
  areaPicker_->setDelegate(self());
  areaPicker_->areaPickerView()->setAccessibilityIdentifier("profileEdit.area");
}

void UserInfoSettingViewController::initUI() {
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(225, 10, 60, 60));
  const std::string logo = userInfo_ ? text(userInfo_->logo) : std::string();
  // With no logo the placeholder image is shown; otherwise it shows until the image at the URL
  // loads.
  if (logo.empty()) {
    headImageView_->setImage(ui::Image::named("img_head_mr2"));
  } else {
    platform::imaging::setImageWithURL(*headImageView_, logo, ui::Image::named("img_head_mr2"));
  }

  datePicker_ = std::make_shared<ui::DatePicker>(ui::Rect(0, 0, 320, ui::DatePicker::kDefaultHeight));
  datePicker_->setDatePickerMode(ui::DatePickerMode::Date);
  datePicker_->setAccessibilityIdentifier("profileEdit.birthday");
  datePicker_->setBackgroundColor(ui::Color::whiteColor());
  const auto day = date_formatter_utils::dateFormatterWithFormat("yyyy-MM-dd");
  // The picker's range runs from 1900-01-01 to the moment the screen is built.
  datePicker_->setMinimumDate(day.dateFromString("1900-01-01"));
  datePicker_->setMaximumDate(platform::currentWallTime());
  const std::string birth = userInfo_ ? text(userInfo_->birth) : std::string();
  if (!birth.empty()) {
    // The stored birthday is cut to its date first; a string the formatter cannot parse leaves the
    // picker on its default date.
    if (auto date = day.dateFromString(dayOf(birth))) datePicker_->setDate(*date);
  }
  // Each wheel change lands in dateChanged, which only updates the label; the value is sent when
  // the picker closes.
  datePicker_->addTarget(this, &UserInfoSettingViewController::dateChanged, ui::ControlEvents::ValueChanged);

  // The screen's layout: a grouped list filling the space under the bar.
  const ui::Rect screen = ui::Screen::mainBounds();
  // The height leaves 64 points off the screen for the bar above the list.
  menuTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, screen.width(), screen.height() - 64),
                                                   ui::TableViewStyle::Grouped);
  menuTableView_->setAccessibilityIdentifier("profileEdit.list");
  menuTableView_->setDataSource(self());
  menuTableView_->setDelegate(self());
  view()->addSubview(menuTableView_);
}

void UserInfoSettingViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The session profile is reread on every appearance, so a profile changed while this screen was
  // hidden is shown on return.
  refreshUI();
}

void UserInfoSettingViewController::refreshUI() {
  const auto profile = AppDataService::instance().userInfo();
  const UserInfoModel empty;
  const UserInfoModel& user = profile ? *profile : empty;
  // Indices 1 to 3 never move; the area's and the signature's do, so they come from areaIndex()
  // and the last position of details_.
  setDetail(nickNameLabel_, 1, text(user.nickName));
  setDetail(sexLabel_, 2, own_profile::genderWord(text(user.gender)));
  setDetail(birthdayLabel_, 3, dayOf(text(user.birth)));
  setDetail(areaLabel_, areaIndex(), text(user.area));
  setDetail(introductionLabel_, static_cast<long>(details_.size()) - 1, text(user.introduction));
}

void UserInfoSettingViewController::setDetail(const std::weak_ptr<ui::Label>& label, long index,
                                              const std::string& value) {
  // An index outside details_ is skipped, but the label is still updated.
  if (index >= 0 && static_cast<size_t>(index) < details_.size()) details_[static_cast<size_t>(index)] = value;
  auto shown = label.lock();
  // Before its row is built there is no label; the value stored in details_ is what the row shows
  // once made.
  if (!shown) return;
  shown->setText(value);
  // A value-style cell places its detail label (and shows it at all) by the text when it lays out, and an empty
  // label is not even in its cell: the rows on screen lay out again.
  if (!menuTableView_) return;
  for (const auto& cell : menuTableView_->visibleCells()) {
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
  }
}

// --- The list.

long UserInfoSettingViewController::numberOfSectionsInTableView(ui::TableView&) { return 2; }

long UserInfoSettingViewController::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 takes every entry but the last, which is the signature's single row in section 1;
  // e.g. with the date picker open, 7 entries give 6 rows in section 0.
  return section == 0 ? static_cast<long>(titles_.size()) - 1 : 1;
}

std::shared_ptr<ui::TableViewCell> UserInfoSettingViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // One identifier per position, e.g. "cell04"; a dequeued cell only ever comes from the same
  // position, but the rows shift under it when a picker opens or closes.
  const std::string identifier = "cell" + std::to_string(indexPath.section) + std::to_string(indexPath.row);
  auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, identifier);
  // A cell of this position may have carried another row's view before the rows moved.
  for (const std::shared_ptr<ui::View>& carried :
       {std::static_pointer_cast<ui::View>(headImageView_), std::static_pointer_cast<ui::View>(datePicker_),
        std::static_pointer_cast<ui::View>(areaPicker_->areaPickerView())}) {
    if (carried && carried->superview().get() == cell->contentView().get()) carried->removeFromSuperview();
  }
  // Nor does its detail label stand for the field it showed before.
  for (auto* holder : {&nickNameLabel_, &sexLabel_, &birthdayLabel_, &areaLabel_, &introductionLabel_}) {
    // A weak holder that points at this reused cell's label is cleared, so setDetail cannot write
    // a field's value into another row.
    if (holder->lock() == cell->detailTextLabel()) holder->reset();
  }
  cell->textLabel()->setFont(ui::Font::systemFont(15));
  cell->detailTextLabel()->setFont(ui::Font::systemFont(14));
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  // Both texts are cleared so picker and avatar rows show nothing left from an earlier use of the
  // cell.
  cell->textLabel()->setText("");
  cell->detailTextLabel()->setText("");

  const long row = indexPath.row;
  if (indexPath.section == 1) {
    cell->textLabel()->setText(titles_.back());
    cell->detailTextLabel()->setText(details_.back());
    introductionLabel_ = cell->detailTextLabel();
    return cell;
  }
  // The picker checks come before the title lookup because the placeholder entries in titles_ are
  // a single space.
  if (showDatePicker_ && row == kDatePickerRow) {
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->contentView()->addSubview(datePicker_);
    return cell;
  }
  if (showAreaPicker_ && row == areaPickerRow()) {
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->contentView()->addSubview(areaPicker_->areaPickerView());
    return cell;
  }
  // An out-of-range row gets the bare cell instead of reading past titles_.
  if (row < 0 || static_cast<size_t>(row) >= titles_.size()) return cell;
  const std::string& title = titles_[static_cast<size_t>(row)];
  cell->textLabel()->setText(title);
  if (row == 0) {
    cell->contentView()->addSubview(headImageView_);
    return cell;
  }
  std::weak_ptr<ui::Label>* holder = nullptr;
  // Rows 1 to 3 keep their positions in every state; the area row is found by its title, since it
  // sits at 4 or 5.
  if (row == 1) holder = &nickNameLabel_;
  if (row == 2) holder = &sexLabel_;
  if (row == 3) holder = &birthdayLabel_;
  if (title == "地区") holder = &areaLabel_;
  cell->detailTextLabel()->setText(details_[static_cast<size_t>(row)]);
  if (holder) *holder = cell->detailTextLabel();
  return cell;
}

double UserInfoSettingViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  if (indexPath.section != 0) return 44;
  // The avatar row is taller to fit the 60-point image placed at y 10.
  if (indexPath.row == 0) return kAvatarRowHeight;
  // A picker row is as tall as its picker's own frame.
  if (showDatePicker_ && indexPath.row == kDatePickerRow) return datePicker_->frame().height();
  if (showAreaPicker_ && indexPath.row == areaPickerRow()) return areaPicker_->areaPickerView()->frame().height();
  return 44;
}

double UserInfoSettingViewController::heightForHeaderInSection(ui::TableView&, long) { return 12; }

double UserInfoSettingViewController::heightForFooterInSection(ui::TableView&, long) { return 1; }

void UserInfoSettingViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section == 1) {
    setSpecificWords();
    return;
  }
  long row = indexPath.row;
  // This maps the tapped row back to its position with both pickers closed. E.g. with both open,
  // area row 5 becomes 4 and the area picker's row 6 becomes 5 and then 4, so a tap on either
  // closes the area picker; the date picker's row 4 becomes 3 and closes the date picker.
  if (showDatePicker_ && row > 3) --row;
  if (showAreaPicker_ && row > 4) --row;
  switch (row) {
    case 0:
      setHeadImage();
      break;
    case 1:
      setNickName();
      break;
    case 2:
      setSex();
      break;
    case 3:
      setBirthday();
      break;
    case 4:
      setArea();
      break;
    default:
      break;
  }
}

// --- Nickname and signature: their own screens.

void UserInfoSettingViewController::setNickName() {
  auto input = std::make_shared<InputFieldViewController>();
  input->setType(InputFieldViewController::kTypeNickName);
  const auto profile = AppDataService::instance().userInfo();
  // The current nickname is passed only when the profile has one.
  if (profile && profile->nickName) input->setShowString(*profile->nickName);
  if (auto navigation = navigationController()) navigation->pushViewController(input, true);
}

void UserInfoSettingViewController::setSpecificWords() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<InputTextViewController>(), true);
  }
}

// --- Avatar.

void UserInfoSettingViewController::setHeadImage() {
  std::vector<std::string> buttons;
  // The camera choice is offered only when a camera is available, so button indices vary;
  // clickedButtonAtIndex matches by title instead.
  if (ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera)) buttons.push_back("拍照");
  buttons.push_back("从相册中选择");
  auto sheet = std::make_shared<ui::ActionSheet>("", self(), "取消", std::nullopt, std::move(buttons));
  // The tag tells this sheet apart from the gender sheet in the shared delegate callback.
  sheet->setTag(kHeadImageSheetTag);
  sheet->showInView(*view());
}

void UserInfoSettingViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, long buttonIndex) {
  // Cancel does nothing; each branch then matches the tapped title against that sheet's own
  // titles.
  if (buttonIndex == sheet.cancelButtonIndex()) return;
  const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
  if (sheet.tag() == kHeadImageSheetTag) {
    if (title == "拍照") openPicker(ui::ImagePickerSourceType::Camera);
    if (title == "从相册中选择") openPicker(ui::ImagePickerSourceType::PhotoLibrary);
  } else if (sheet.tag() == kSexSheetTag) {
    // Gender goes out as "1" or "0", and the same string is written into UserInfoModel::gender on
    // success.
    if (title == "男") sendUpdate("gender", "1", &UserInfoModel::gender);
    if (title == "女") sendUpdate("gender", "0", &UserInfoModel::gender);
  }
}

void UserInfoSettingViewController::openPicker(ui::ImagePickerSourceType source) {
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(source);
  // The finished image arrives in imagePickerControllerDidFinishPickingImage.
  picker->setAllowsEditing(true);
  picker->setDelegate(self());
  presentViewController(picker, true);
}

void UserInfoSettingViewController::imagePickerControllerDidFinishPickingImage(ui::ImagePickerController& picker,
                                                                               const ui::ImagePtr& image,
                                                                               const ui::ImagePickerInfo&) {
  // The picker is dismissed first, whether or not an image came back.
  picker.dismissViewController(true);
  if (!image) return;
  showSpinner();
  // The image is encoded at kHeadImageQuality and written whole to the temporary folder before the
  // upload; a failed encode or write ends with a toast and no request.
  auto jpeg = ui::jpegRepresentation(*image, kHeadImageQuality);
  const auto path = platform::fs::temporaryDirectory() / kHeadImageFileName;
  // The name keeps ".png" although the content is JPEG, as the upload names it.
  if (!jpeg || !platform::fs::writeFileAtomically(path, *jpeg)) {
    hideSpinner();
    CustomToastView::toast("头像保存失败");
    return;
  }
  // The callback holds the screen weakly: if the screen is gone when the reply arrives, the
  // spinner is still hidden but neither the image nor the profile is updated.
  std::weak_ptr<UserInfoSettingViewController> weak = self();
  HttpServiceWrapper::instance().uploadFile("logo", path.string(), platform::Json::object(), kRequestTypeUpdateUserInfo,
                                            [weak](bool success, const ResultModel& result) {
                                              if (auto screen = weak.lock()) {
                                                screen->uploaded(success, result);
                                              } else {
                                                hideSpinner();
                                              }
                                            });
}

void UserInfoSettingViewController::uploaded(bool success, const ResultModel& result) {
  hideSpinner();
  // A failed upload toasts the server's message and changes nothing.
  if (!success) {
    CustomToastView::toast(result.message);
    return;
  }
  auto reply = result.response.as<UpdateUserInfoModel>();
  // A reply without a logo URL still toasts as saved, but neither the image nor the stored profile
  // changes.
  if (!reply || !reply->logoUrl) {
    CustomToastView::toast(kSavedText);
    return;
  }
  const std::string logo = *reply->logoUrl;
  platform::imaging::setImageWithURL(*headImageView_, logo, ui::Image::named("img_head_mr2"));
  // The new URL goes into the session profile; if that write fails, own_profile's text is shown
  // although the image already shows the new avatar.
  const bool kept = own_profile::save([&logo](UserInfoModel& profile) { profile.logo = logo; });
  CustomToastView::toast(kept ? kSavedText : own_profile::kChangeNotKeptText);
}

// --- Gender.

void UserInfoSettingViewController::setSex() {
  auto sheet =
      std::make_shared<ui::ActionSheet>("", self(), "取消", std::nullopt, std::vector<std::string>{"男", "女"});
  sheet->setTag(kSexSheetTag);
  sheet->showInView(*view());
}

void UserInfoSettingViewController::sendUpdate(const char* key, const std::string& value,
                                               UserInfoModel::TextField field) {
  platform::Json fields = platform::Json::object();
  fields[key] = value;
  std::weak_ptr<UserInfoSettingViewController> weak = self();
  InterfaceManager::updateUserInfo(
      fields, [weak, value, field](bool success, std::optional<std::string> message, ReplyObject) {
        if (!success) {
          // A failed request toasts the message and leaves the profile and the labels as they
          // were.
          CustomToastView::toast(message.value_or(""));
          return;
        }
        const bool kept = own_profile::save([&value, field](UserInfoModel& profile) { profile.*field = value; });
        CustomToastView::toast(kept ? kSavedText : own_profile::kChangeNotKeptText);
        if (auto screen = weak.lock()) screen->refreshUI();
      });
}

// --- Birthday and area, in rows of their own.

void UserInfoSettingViewController::setBirthday() {
  // A second tap on the birthday row closes the picker and sends the choice.
  if (showDatePicker_) {
    closeDatePicker();
    return;
  }
  showDatePicker_ = true;
  if (auto label = birthdayLabel()) label->setTextColor(editingColor());
  // The placeholder enters both vectors at row 4 before the table is told, so
  // numberOfRowsInSection already counts it when the insert runs; an open area picker moves from
  // row 5 to 6 along with it, matching areaPickerRow().
  titles_.insert(titles_.begin() + kDatePickerRow, " ");
  details_.insert(details_.begin() + kDatePickerRow, " ");
  menuTableView_->insertRowsAtIndexPaths({ui::IndexPath{0, kDatePickerRow}}, ui::TableViewRowAnimation::Fade);
}

void UserInfoSettingViewController::closeDatePicker() {
  showDatePicker_ = false;
  auto label = birthdayLabel();
  if (label) {
    // The label's normal color is copied from the gender label, which is never recolored.
    if (auto sex = sexLabel()) label->setTextColor(sex->textColor());
  }
  // The placeholder leaves the vectors before the table deletes the row, so the counts agree
  // during the delete just as they do on insert.
  titles_.erase(titles_.begin() + kDatePickerRow);
  details_.erase(details_.begin() + kDatePickerRow);
  menuTableView_->deleteRowsAtIndexPaths({ui::IndexPath{0, kDatePickerRow}}, ui::TableViewRowAnimation::Fade);
  if (!label) return;
  const std::string chosen = label->text();
  const auto profile = AppDataService::instance().userInfo();
  const std::string stored = profile ? dayOf(text(profile->birth)) : std::string();
  // Only a full date that differs from the stored one is sent: an empty label (no birthday stored,
  // wheels never moved) or an unchanged "1990-05-01" sends nothing.
  if (chosen != stored && platform::intl::utf16Length(chosen) >= 10) sendUpdate("birth", chosen, &UserInfoModel::birth);
}

void UserInfoSettingViewController::dateChanged() {
  // Wheel changes while the picker is closed are ignored; otherwise the label and details_[3] show
  // the date as yyyy-MM-dd.
  if (!showDatePicker_) return;
  setDetail(birthdayLabel_, 3,
            date_formatter_utils::dateFormatterWithFormat("yyyy-MM-dd").stringFromDate(datePicker_->date()));
}

void UserInfoSettingViewController::setArea() {
  if (showAreaPicker_) {
    closeAreaPicker();
    return;
  }
  const long row = areaPickerRow();
  showAreaPicker_ = true;
  if (auto label = areaLabel()) label->setTextColor(editingColor());
  titles_.insert(titles_.begin() + row, " ");
  details_.insert(details_.begin() + row, " ");
  menuTableView_->insertRowsAtIndexPaths({ui::IndexPath{0, row}}, ui::TableViewRowAnimation::Fade);
}

void UserInfoSettingViewController::closeAreaPicker() {
  const long row = areaPickerRow();
  showAreaPicker_ = false;
  auto label = areaLabel();
  if (label) {
    if (auto sex = sexLabel()) label->setTextColor(sex->textColor());
  }
  titles_.erase(titles_.begin() + row);
  details_.erase(details_.begin() + row);
  menuTableView_->deleteRowsAtIndexPaths({ui::IndexPath{0, row}}, ui::TableViewRowAnimation::Fade);
  // Without a built area label there is nothing to compare, and nothing is sent.
  if (!label) return;
  const std::string chosen = label->text();
  const auto profile = AppDataService::instance().userInfo();
  const std::string stored = profile ? text(profile->area) : std::string();
  // The label text, written by areaPickerDidChangedStatus as "province city", is sent only when it
  // is non-empty and differs from the stored area.
  if (chosen != stored && !chosen.empty()) sendUpdate("area", chosen, &UserInfoModel::area);
}

void UserInfoSettingViewController::areaPickerDidChangedStatus(AreaPicker& picker) {
  // A half-chosen place, with no province or no city, leaves the label as it was.
  if (picker.provinceName().empty() || picker.cityName().empty()) return;
  setDetail(areaLabel_, areaIndex(), picker.provinceName() + " " + picker.cityName());
}
