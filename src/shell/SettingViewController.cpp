/*
 * Shows the settings list and runs each row's action. loadItems reads the rows from the bundle,
 * and didSelectRowAtIndexPath picks an action by the row's title. The confirmations for clearing
 * the cache and for logging out come back through clickedButtonAtIndex, told apart by the alert's
 * tag. Clearing runs on a later turn of the main loop. Logging out shows the app-wide spinner and
 * runs signout kSignoutDelay seconds later. The screen hands itself to the table, the button, the
 * alerts and the share panel through self(), so it must already be owned by a shared_ptr.
 */
#include "shell/SettingViewController.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "Utils/NotificationNames.h"
#include "core/session/AppDataService.h"
#include "platform/backend/FeedbackViewController.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/imaging/ImageCache.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/AboutUsViewController.h"
#include "shell/AppDelegate.h"
#include "shell/TipsViewController.h"
#include "views/HUDAdd.h"
#include "views/MessagingManager.h"
#include "views/UserAlerts.h"

namespace {

constexpr double kRowHeight = 50;
constexpr double kSectionHeaderHeight = 15;
// A grouped list's own gap under its last row.
constexpr double kSectionFooterHeight = 10;
constexpr double kLogoutAreaHeight = 84;
constexpr const char* kClearCacheTitle = "清除缓存";

// Null when there is no application delegate; every caller checks for that before it touches the
// spinner.
std::shared_ptr<ui::ProgressHUD> appSpinner() {
  auto delegate = AppDelegate::shared();
  return delegate ? delegate->spinner() : nullptr;
}

// Bytes of the files below `folder`, leaving out the folder `skipped` and what it holds. Items that cannot be
// read count nothing.
uint64_t filesSize(const std::filesystem::path& folder, const std::filesystem::path& skipped) {
  namespace fs = std::filesystem;
  // If the folder cannot be opened, ec is set, the loop never runs and the size is 0. An error
  // while stepping ends the walk and keeps the total so far.
  uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    // A folder that is a symbolic link is neither skipped nor counted. A regular folder equivalent
    // to `skipped` is passed over with its contents. If the comparison fails, for example because
    // `skipped` does not exist, the folder is walked as usual.
    if (it->is_directory(entryError) && !it->is_symlink(entryError)) {
      if (fs::equivalent(it->path(), skipped, entryError)) it.disable_recursion_pending();
      continue;
    }
    // Only real files count. A link to a file adds nothing, and neither does a file whose size
    // cannot be read.
    if (it->is_regular_file(entryError) && !it->is_symlink(entryError)) {
      const uint64_t size = it->file_size(entryError);
      if (!entryError) total += size;
    }
  }
  return total;
}

}  // namespace

// Throws std::bad_weak_ptr if no shared_ptr owns this screen yet.
std::shared_ptr<SettingViewController> SettingViewController::self() {
  return std::static_pointer_cast<SettingViewController>(shared_from_this());
}

void SettingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("设置");
  // Loaded before the table exists, so the first layout already has every row.
  itemsArray_ = loadItems();

  const auto screen = platform::Device::current().screenBounds();
  mainTableView_ =
      std::make_shared<ui::TableView>(ui::Rect(0, 0, screen.width, screen.height - 64), ui::TableViewStyle::Grouped);
  mainTableView_->setBackgroundColor(ui::Color::clearColor());
  mainTableView_->setRowHeight(kRowHeight);
  mainTableView_->setDataSource(self());
  mainTableView_->setDelegate(self());
  mainTableView_->setAccessibilityIdentifier("settings.list");

  // The button sits 20 points from the top and is 44 high, which leaves 84 - 20 - 44 = 20 points
  // under it.
  auto logoutArea = std::make_shared<ui::View>(ui::Rect(0, 0, screen.width, kLogoutAreaHeight));
  logoutBtn_ = std::make_shared<ui::Button>(ui::Rect(15, 20, screen.width - 30, 44));
  logoutBtn_->setTitle("退出登录", ui::ControlState::Normal);
  logoutBtn_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  logoutBtn_->titleLabel()->setFont(ui::Font::systemFont(17));
  logoutBtn_->setBackgroundColor(ui::Color::rgb255(230, 60, 50));
  logoutBtn_->setCornerRadius(4);
  logoutBtn_->setAccessibilityIdentifier("settings.logout");
  logoutBtn_->addTarget(self(), &SettingViewController::logoutButtonClicked, ui::ControlEvents::TouchUpInside);
  logoutArea->addSubview(logoutBtn_);
  mainTableView_->setTableFooterView(logoutArea);
  view()->addSubview(mainTableView_);
  // The button is shown or hidden only here and in signout, so it keeps the login state the screen
  // had when it loaded.
  initUI();
}

void SettingViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The cache-size detail is worked out each time its cell is filled, so reloading here shows a
  // fresh size whenever the screen comes back.
  mainTableView_->reloadData();
}

void SettingViewController::initUI() { logoutBtn_->setHidden(!AppDataService::instance().isLogin()); }

std::vector<SettingViewController::Item> SettingViewController::loadItems() {
  std::vector<Item> items;
  auto table = platform::Bundle::main().propertyListResource("SettingsConfig", "plist");
  if (!table || !table->isArray()) return items;
  for (const auto& entry : table->items()) {
    if (!entry.isDictionary()) continue;
    items.push_back({entry.stringForKey("title").value_or(""), entry.stringForKey("image").value_or("")});
  }
  return items;
}

// --- The list -----------------------------------------------------------------------------------------------

long SettingViewController::numberOfRowsInSection(ui::TableView&, long) {
  // There is only one section, so the section index is ignored.
  return static_cast<long>(itemsArray_.size());
}

std::shared_ptr<ui::TableViewCell> SettingViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, kCellIdentifier);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->textLabel()->setFont(ui::Font::systemFont(15));
    cell->detailTextLabel()->setFont(ui::Font::systemFont(14));
  }
  const auto row = static_cast<size_t>(indexPath.row);
  // A row past the end of the items gets an empty Item and shows as a blank row with no icon.
  const Item item = row < itemsArray_.size() ? itemsArray_[row] : Item{};
  cell->textLabel()->setText(item.title);
  cell->imageView()->setImage(item.image.empty() ? nullptr : ui::Image::named(item.image));
  // Only the row titled kClearCacheTitle gets a detail. It walks the whole Caches folder on each
  // fill, on the main thread.
  cell->detailTextLabel()->setText(item.title == kClearCacheTitle ? cacheSizeText(getCacheFolderSize()) : "");
  return cell;
}

void SettingViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The row is deselected first, so its highlight fades even when the title has no action.
  tableView.deselectRowAtIndexPath(indexPath, true);
  using Action = void (SettingViewController::*)();
  // Keyed by title. std::less<> lets find take the title directly. A title that is not here does
  // nothing.
  static const std::map<std::string, Action, std::less<>> kActions = {
      {kClearCacheTitle, &SettingViewController::clearCacheClicked},
      {"演示免费上网", &SettingViewController::showTips},
      {"意见反馈", &SettingViewController::showFeedback},
      {"分享维墨智能", &SettingViewController::showShareView},
      {"关于维墨", &SettingViewController::showAbout},
  };
  const auto row = static_cast<size_t>(indexPath.row);
  if (row >= itemsArray_.size()) return;
  if (auto it = kActions.find(itemsArray_[row].title); it != kActions.end()) (this->*(it->second))();
}

double SettingViewController::heightForHeaderInSection(ui::TableView&, long) { return kSectionHeaderHeight; }

double SettingViewController::heightForFooterInSection(ui::TableView&, long) { return kSectionFooterHeight; }

// --- Rows ---------------------------------------------------------------------------------------------------

void SettingViewController::clearCacheClicked() {
  // Only the question is asked here. The clearing starts in clickedButtonAtIndex, matched by
  // kClearCacheAlertTag.
  UserAlerts::instance().showErrorMessage(kClearCacheTitle, "您确定要清除所有缓存吗？", self(), kClearCacheAlertTag);
}

void SettingViewController::showTips() {
  auto stack = std::make_shared<ui::NavigationController>(std::make_shared<TipsViewController>());
  presentViewController(stack, true);
}

void SettingViewController::showFeedback() {
  auto feedback = std::make_shared<platform::backend::FeedbackViewController>();
  feedback->setFeedbackTitle("iOS意见反馈");
  feedback->setContact(std::nullopt);
  presentViewController(feedback, true);
}

void SettingViewController::showShareView() { shareView()->show(); }

void SettingViewController::showAbout() {
  // Does nothing when the screen is not in a navigation stack.
  if (auto navigation = navigationController())
    navigation->pushViewController(std::make_shared<AboutUsViewController>(), true);
}

std::shared_ptr<CustomShareView> SettingViewController::shareView() {
  if (!shareView_) {
    auto window = ui::Application::shared().appWindow();
    // With no application window, the panel starts from an empty frame. Once made, it is kept, so
    // later taps reuse it with the same host and delegate.
    shareView_ = std::make_shared<CustomShareView>(window ? window->bounds() : ui::Rect());
    shareView_->setSuperViewController(self());
    shareView_->setShareDelegate(self());
  }
  return shareView_;
}

// --- Sharing ------------------------------------------------------------------------------------------------

ShareHost::Award SettingViewController::shareAward() const { return {"", 6, "分享Velmo送墨币", "分享维墨智能成功"}; }

std::shared_ptr<ui::ViewController> SettingViewController::shareHostScreen() { return shared_from_this(); }

// Reloads the list, guarded because the reward can be shown before the list exists.
void SettingViewController::shareRewardShown() {
  if (mainTableView_) mainTableView_->reloadData();
}

// --- Alerts -------------------------------------------------------------------------------------------------

void SettingViewController::clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) {
  // Only button 1 acts. Any other index, 0 included, closes the alert and changes nothing.
  if (buttonIndex != 1) return;
  if (alert.tag() == kClearCacheAlertTag) {
    clearCachesAsync();
  } else if (alert.tag() == kLogoutAlertTag) {
    logoutCurrentAccount();
  }
}

// --- Cache --------------------------------------------------------------------------------------------------

float SettingViewController::getCacheFolderSize() {
  auto& images = platform::imaging::ImageCache::shared();
  // The image cache keeps its files inside the Caches folder: the walk leaves its folder to the cache's own
  // count, so no picture is counted twice.
  const uint64_t bytes = filesSize(platform::fs::cachesDirectory(), images.diskCachePath()) + images.getSize();
  // Bytes to megabytes, for example 3,145,728 bytes gives 3.0.
  return static_cast<float>(bytes) / 1024.0f / 1024.0f;
}

std::string SettingViewController::cacheSizeText(float megabytes) {
  char text[64];
  // "%.f" rounds to a whole number. For example, 2.6 gives "3MB", 0.5 gives 0.5 × 1024 = "512KB",
  // and exactly 1 stays in KB as "1024KB".
  if (megabytes > 1) {
    std::snprintf(text, sizeof text, "%.fMB", static_cast<double>(megabytes));
  } else {
    std::snprintf(text, sizeof text, "%.fKB", static_cast<double>(megabytes * 1024));
  }
  return text;
}

void SettingViewController::clearCachesAsync() {
  // Weak, so if the screen is gone before the next turn, nothing is cleared.
  std::weak_ptr<SettingViewController> weak = self();
  platform::dispatch::main().async([weak] {
    if (auto screen = weak.lock()) screen->clearCacheItems();
  });
}

void SettingViewController::clearCacheItems() {
  const auto caches = platform::fs::cachesDirectory();
  // Only the top-level entries of Caches are removed, each with all it holds. If the folder cannot
  // be listed, this step is skipped.
  if (auto names = platform::fs::contentsOfDirectory(caches)) {
    // One that cannot go does not keep the others.
    for (const auto& name : *names) platform::fs::removeItem(caches / name);
  }
  std::weak_ptr<SettingViewController> weak = self();
  // The success message and the size refresh wait for the image cache's completion, so the row
  // shows the size after both are empty. A screen already gone gets neither.
  platform::imaging::ImageCache::shared().clearDisk([weak] {
    auto screen = weak.lock();
    if (!screen) return;
    hud_add::showSuccess("缓存已清除", screen->view().get());
    screen->mainTableView_->reloadData();
  });
}

// --- Logout -------------------------------------------------------------------------------------------------

void SettingViewController::logoutButtonClicked() {
  UserAlerts::instance().showErrorMessage("退出账号", "您确定要退出当前账号吗？退出后您将无法收到好友和热聊消息",
                                          self(), kLogoutAlertTag);
}

void SettingViewController::logoutCurrentAccount() {
  // Without a delegate or spinner, logging out still goes ahead, just with no spinner.
  if (auto spinner = appSpinner()) {
    spinner->setLabelText("正在退出...");
    spinner->show(true);
  }
  auto screen = self();
  // The strong capture keeps the screen alive until signout runs, even if it is closed first. The
  // delay is converted from double seconds, so 1.0 becomes one second.
  platform::dispatch::main().asyncAfter(
      std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kSignoutDelay)),
      [screen] { screen->signout(); });
}

void SettingViewController::signout() {
  // Delivery is immediate: the session store has emptied and written itself, and every screen that follows
  // the account has turned to the guest state, before the next line runs.
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, false);
  // Reloads after the notification, so the rows reflect the logged-out state.
  mainTableView_->reloadData();
  if (auto spinner = appSpinner()) spinner->hide(true);
  logoutBtn_->setHidden(true);
  if (auto* messaging = MessagingManager::current()) messaging->closeIM();
  auto navigation = navigationController();
  // Pops only when this screen is on top. If another screen has been pushed over it, or it is not
  // in a stack, it stays.
  if (navigation && navigation->topViewController().get() == this) navigation->popViewControllerAnimated(true);
}
