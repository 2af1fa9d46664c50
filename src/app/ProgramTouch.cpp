// Navigation and touches: taps, typing, pickers, swipes, the back button and screens opened by name.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Utils/DateFormatterUtils.h"
#include "app/Program.h"
#include "app/ProgramParts.h"
#include "chat/ChatBaseViewController.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowCover.h"
#include "shell/UserGuideViewController.h"
#include "shell/WaitingViewController.h"
#include "views/BaseViewController.h"
#include "views/DBWebViewController.h"
#include "views/ScreenRegistry.h"

namespace velmo_app {

namespace {

// Longer drags than a hundred screens are typing slips, and would move a map round the world many times.
constexpr double kLongestPan = 50000;

// A whole number of the text, when all of it is one.
std::optional<long> wholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return value;
}

size_t codePoints(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// "message.last" and what follows it ("message.last.avatar") name the lowest chat row shown, the newest message
// once the chat has scrolled to it, whose place in the list depends on what the phone stored before: the id of that
// row's place. Any other id as it is.
std::string chatRowId(const std::string& id, ui::View& window) {
  static constexpr std::string_view kRow = "message.";
  static constexpr std::string_view kLast = "message.last";
  if (!id.starts_with(kLast) || (id.size() > kLast.size() && id[kLast.size()] != '.')) return id;
  std::optional<long> lowest;
  ui::forEachView(&window, ui::Search::VisibleOnly, [&](ui::View& view) {
    const std::string& named = view.accessibilityIdentifier();
    if (named.starts_with(kRow)) {
      if (const auto place = wholeNumber(named.substr(kRow.size())); place && (!lowest || *place > *lowest)) {
        lowest = place;
      }
    }
    return true;
  });
  if (!lowest) return id;
  return std::string(kRow) + std::to_string(*lowest) + id.substr(kLast.size());
}

}  // namespace

std::shared_ptr<ui::View> shownWithText(const std::string& text, bool containing) {
  const auto found = ui::findAllByText(text, nullptr, containing ? ui::TextMatch::Contains : ui::TextMatch::Exact);
  const auto shown = std::find_if(found.begin(), found.end(), [](const auto& view) { return ui::isShown(*view); });
  return shown == found.end() ? nullptr : *shown;
}

namespace {

// Of the views found, those the screen shows, when any is: the screen's text lists no other, and a tap on the one
// that shows is no choice between several. When none shows, the first is kept, and a tap on it says why.
void keepShown(std::vector<std::shared_ptr<ui::View>>& found) {
  std::vector<std::shared_ptr<ui::View>> shown;
  std::copy_if(found.begin(), found.end(), std::back_inserter(shown),
               [](const std::shared_ptr<ui::View>& view) { return ui::isShown(*view); });
  if (!shown.empty()) {
    found = std::move(shown);
  } else if (!found.empty()) {
    found.resize(1);
  }
}

// The image picker on top of the window's presentations; null when none is shown.
std::shared_ptr<ui::ImagePickerController> shownImagePicker();
// Why the latest tap on a photo of the library's grid picked nothing, in the words `pick photo` has for that photo;
// empty when no tap on the grid was refused.
std::string gridPickRefusal(ui::ImagePickerController& picker);

// Whether the keyboard, where it is drawn now, hides the middle of the view.
bool underTheKeyboard(const std::shared_ptr<ui::View>& view) {
  auto host = ui::Keyboard::shared().hostView();
  if (!host || !ui::Keyboard::shared().isVisible()) return false;
  return host->presentationFrame().contains(view->convertPoint(view->bounds().center(), nullptr));
}

}  // namespace

bool Program::blockedByHud(ui::View& view) {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return false;
  const ui::Point centre = view.convertPoint(view.bounds().center(), nullptr);
  for (auto hit = window->hitTest(centre); hit; hit = hit->superview()) {
    if (dynamic_cast<ui::ProgressHUD*>(hit.get()) != nullptr) return !view.isDescendantOf(*hit);
  }
  return false;
}

std::shared_ptr<ui::View> Program::findTarget(const std::string& target) {
  auto window = ui::Application::shared().keyWindow();
  if (!window) {
    fail() << "cannot: no window\n";
    return nullptr;
  }
  if (target.starts_with("#")) {
    auto view = ui::findByAccessibilityId(chatRowId(target.substr(1), *window));
    // What the phone shows over the app (the keyboard's offer of a code) is named too.
    for (const auto& over : ui::Application::shared().windows()) {
      if (view) break;
      if (over != window && ui::isOnScreen(*over)) view = ui::findByAccessibilityId(target.substr(1), over.get());
    }
    if (!view) fail() << "cannot: no view " << echo(target) << "\n";
    return view;
  }
  if (target.starts_with("[") && target.ends_with("]") && target.size() > 2) {
    const std::string name = target.substr(1, target.size() - 2);
    std::vector<std::shared_ptr<ui::View>> found;
    ui::forEachView(window.get(), ui::Search::VisibleOnly, [&](ui::View& v) {
      if (v.visibleImageName() == name) found.push_back(v.weak_from_this().lock());
      return true;
    });
    if (found.empty()) {
      fail() << "cannot: no visible view shows the picture " << echo(target) << "\n";
      return nullptr;
    }
    keepShown(found);
    if (found.size() > 1) {
      out_ << found.size() << " views show " << echo(target) << "; tapping " << ui::describeLine(*found[0]) << "\n";
    }
    return found[0];
  }
  if (target.starts_with("@")) {
    double x = 0, y = 0;
    char comma = 0;
    std::istringstream point(target.substr(1));
    if (!(point >> x >> comma >> y) || comma != ',' || !(point >> std::ws).eof()) {
      fail() << "cannot: a point is @X,Y\n";
      return nullptr;
    }
    // What the finger meets there first: a sheet or an alert, the keyboard over the app's window, the app.
    auto hit = ui::hitTestScreen({x, y});
    if (!hit) fail() << "cannot: nothing takes touches at " << echo(target) << "\n";
    return hit;
  }
  auto found = ui::findAllByText(target);
  if (ui::Keyboard::shared().isVisible() && std::all_of(found.begin(), found.end(), underTheKeyboard)) {
    // The keyboard's keys, in its window over the app's, before what they hide.
    if (auto keys = ui::Keyboard::shared().keyboardView()) {
      if (auto shown = ui::findAllByText(target, keys.get()); !shown.empty()) found = std::move(shown);
    }
  }
  if (found.empty()) {
    fail() << "cannot: no visible view shows \"" << echo(target) << "\"\n";
    return nullptr;
  }
  keepShown(found);
  // Of several, the first that a finger reaches (a tab's button rather than the bar's title above it).
  auto chosen = found[0];
  for (const auto& view : found) {
    if (ui::reachable(*view, view->bounds().center())) {
      chosen = view;
      break;
    }
  }
  if (found.size() > 1) {
    out_ << found.size() << " views show \"" << echo(target) << "\"; tapping " << ui::describeLine(*chosen) << "\n";
  }
  return chosen;
}

bool Program::tapSegment(const std::string& title, int taps) {
  // A segment's title shows inside its control, which no view of its own shows: "tap 热聊" picks the segment
  // of that title, when nothing else on screen shows the text.
  if (title.starts_with("#") || title.starts_with("[") || title.starts_with("@") || shownWithText(title)) return false;
  for (const auto& control : ui::findAll<ui::SegmentedControl>()) {
    if (!ui::isShown(*control)) continue;
    const size_t count = control->numberOfSegments();
    for (size_t i = 0; i < count; ++i) {
      if (control->titleForSegment(i) != title) continue;
      const double width = control->bounds().width() / static_cast<double>(count);
      const ui::Point centre{width * (static_cast<double>(i) + 0.5), control->bounds().height() / 2};
      if (const auto result = ui::tapAt(*control, centre, taps); !result.ok) fail() << "cannot: " << result.why << "\n";
      wait(0.5);
      printScreen();
      return true;
    }
  }
  return false;
}

void Program::tap(const std::string& words) {
  // "tap TARGET N": N taps at once, unless the whole line is what a view on screen shows ("tap 1234").
  std::string target = words;
  int taps = 1;
  if (const auto space = words.rfind(' '); space != std::string::npos) {
    const auto count = wholeNumber(words.substr(space + 1));
    if (count &&
        (words.starts_with("#") || words.starts_with("[") || words.starts_with("@") || !shownWithText(words))) {
      if (*count < 1 || *count > 10) {
        fail() << "cannot: a view is tapped 1 to 10 times at once\n";
        return;
      }
      target = words.substr(0, space);
      while (!target.empty() && target.back() == ' ') target.pop_back();
      taps = static_cast<int>(*count);
    }
  }
  if (target.empty()) {
    fail() << "cannot: say what to tap\n";
    return;
  }
  if (tapSegment(target, taps)) return;
  auto view = findTarget(target);
  if (!view) return;
  if (blockedByHud(*view)) {
    fail() << "cannot: " << echo(target) << " is blocked by the HUD\n";
    return;
  }
  // The library's grid says nothing of a photo it cannot pick: the program says it, as `pick photo` does.
  const auto picker = shownImagePicker();
  if (picker) (void)picker->takeRefusedLibraryPick();
  // The middle of what the view shows: a scrolled view's own coordinates start at its offset.
  const ui::Point centre = view->bounds().center();
  if (target.starts_with("@")) {
    double x = 0, y = 0;
    char comma = 0;
    std::istringstream(target.substr(1)) >> x >> comma >> y;
    const auto result = ui::tapAt(*view, view->convertPointFrom({x, y}, nullptr), taps);
    if (!result.ok) fail() << "cannot: " << result.why << "\n";
  } else if (const auto result = ui::tapAt(*view, centre, taps); !result.ok) {
    fail() << "cannot: " << result.why << "\n";
  }
  if (const std::string why = picker ? gridPickRefusal(*picker) : std::string(); !why.empty()) {
    fail() << "cannot: " << why << "\n";
    return;
  }
  // A tap may open a page (a notice of the inbox opens its own): it comes over the network.
  if (auto page = topWebPage()) settleWebPage(*page);
  wait(0.5);
  printScreen();
  printLinks();
}

void Program::typeInto(std::istringstream& words) {
  std::string target;
  words >> target;
  const std::string text = rest(words);
  if (!target.starts_with("#") || target.size() < 2) {
    fail() << "cannot: name the field as #ID\n";
    return;
  }
  auto view = ui::findByAccessibilityId(target.substr(1));
  std::string before;
  if (auto* field = dynamic_cast<ui::TextField*>(view.get())) {
    before = field->text();
  } else if (auto* area = dynamic_cast<ui::TextView*>(view.get())) {
    before = area->text();
  } else {
    fail() << "cannot: no field " << echo(target) << "\n";
    return;
  }
  // As a person replaces a field's text: the keyboard, the old text deleted, the new typed.
  auto result = ui::type(*view, "");
  if (result.ok && !before.empty()) result = ui::deleteBackward(*view, static_cast<int>(codePoints(before)));
  if (result.ok && !text.empty()) result = ui::type(*view, text);
  if (!result.ok) {
    fail() << "cannot: " << result.why << "\n";
    return;
  }
  // What the typing shows at once: a search as the text changes, the chat bar grown to its lines.
  process_->mainLoop().runUntilIdle();
  printScreen();
}

void Program::pressReturnKey(const std::string& target) {
  if (!target.starts_with("#") || target.size() < 2) {
    fail() << "cannot: name the field as #ID\n";
    return;
  }
  auto view = ui::findByAccessibilityId(target.substr(1));
  if (!dynamic_cast<ui::TextField*>(view.get()) && !dynamic_cast<ui::TextView*>(view.get())) {
    fail() << "cannot: no field " << echo(target) << "\n";
    return;
  }
  // As a person does: the finger in the field first when its keyboard is down.
  auto result = ui::type(*view, "");
  if (result.ok) result = ui::pressReturn(*view);
  if (!result.ok) {
    fail() << "cannot: " << result.why << "\n";
    return;
  }
  // What the key sends comes over the network.
  wait(0.5);
  printScreen();
}

namespace {

std::shared_ptr<ui::ImagePickerController> shownImagePicker() {
  return std::dynamic_pointer_cast<ui::ImagePickerController>(topPresentedScreen());
}

// The button that closes a presented sheet without a back button: the one on it that says "取消" or "关闭".
std::shared_ptr<ui::Button> closeButtonOf(ui::ViewController& sheet) {
  std::shared_ptr<ui::Button> found;
  if (!sheet.isViewLoaded()) return found;
  ui::forEachView(sheet.view().get(), ui::Search::VisibleOnly, [&](ui::View& v) {
    auto* button = dynamic_cast<ui::Button*>(&v);
    const std::string title = button ? button->currentTitle() : std::string();
    if (title == "取消" || title == "关闭") found = std::static_pointer_cast<ui::Button>(v.shared_from_this());
    return !found;
  });
  return found;
}

// A file to pick, and where it was found.
struct PickedFile {
  std::string path;
  // Something stands at the path as named (a file, or a FIFO or folder the picker refuses).
  bool asNamed = false;
  // "photo" or "movie" when it is the device's photo or movie of the name given.
  std::string deviceKind;
  // The device file's folder when the name was looked for there too.
  std::string folder;
};

// A file as given, or, when there is none there, the library photo or the camera's movie of that file name
// ("portrait.png", "demo.mp4"), or else the file of that name in the device file's folder, as `scan` finds one
// ("scale-code.png"), wherever velmo was started.
PickedFile libraryFile(const std::string& file, const std::filesystem::path& deviceFolder) {
  std::error_code error;
  if (std::filesystem::exists(file, error)) return {file, true, {}, {}};
  for (const std::string& photo : ui::ImagePickerController::libraryPhotos()) {
    if (std::filesystem::path(photo).filename() == file) return {photo, false, "photo", {}};
  }
  if (auto movie = ui::ImagePickerController::cameraMovie();
      movie && std::filesystem::path(*movie).filename() == file) {
    return {*movie, false, "movie", {}};
  }
  const std::filesystem::path beside = deviceFolder / file;
  return {std::filesystem::exists(beside, error) ? beside.string() : file, false, {}, deviceFolder.string()};
}

// Why the picker took nothing from the file given, found as `picked`.
std::string pickRefusal(ui::ImagePickError error, const std::string& given, const PickedFile& picked) {
  switch (error) {
    case ui::ImagePickError::NotShowing:
      return "the picker is not shown";
    case ui::ImagePickError::NoCamera:
      return "the device has no camera";
    case ui::ImagePickError::Unreadable:
      // The name, and where it was looked for: the device's files are named from its folder, which a person may
      // not have in mind.
      if (picked.asNamed) return "no readable file " + echo(given) + ", as named";
      if (picked.deviceKind.empty()) {
        return "no readable file " + echo(given) + ", as named or in " + echo(picked.folder) +
               (picked.path == given ? ", and the device has no photo or movie of that name" : "");
      }
      return "no readable file " + echo(given) + ", as named or as the device's " + picked.deviceKind + " " +
             echo(picked.path);
    case ui::ImagePickError::TooLarge:
      return "the file is too large for a picture";
    case ui::ImagePickError::NotAPicture:
      return "the file is not a PNG, JPEG or GIF picture";
    case ui::ImagePickError::NotAllowed:
      return "the picker does not take that kind of file";
    case ui::ImagePickError::None:
      break;
  }
  return "";
}

std::string gridPickRefusal(ui::ImagePickerController& picker) {
  const auto refused = picker.takeRefusedLibraryPick();
  if (!refused) return {};
  // The grid shows the device's photos, found as `pick photo` finds one given by its file's name.
  return pickRefusal(refused->error, std::filesystem::path(refused->path).filename().string(),
                     {refused->path, false, "photo", {}});
}

}  // namespace

void Program::pickImage(const std::string& source, const std::string& what) {
  auto picker = shownImagePicker();
  if (!picker) {
    fail() << "cannot: no image picker is shown\n";
    return;
  }
  const bool camera = source == "camera";
  if (camera != (picker->sourceType() == ui::ImagePickerSourceType::Camera)) {
    fail() << "cannot: the picker shows the " << (camera ? "photo library" : "camera") << "\n";
    return;
  }
  // The screen the picker covers, which gets what is picked (a presentation is made from the window's root).
  auto presenter = picker->presentingViewController();
  if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(presenter)) {
    presenter = tabs->selectedViewController();
  }
  if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presenter)) {
    presenter = stack->topViewController();
  }
  bool movie = false;
  if (what == "cancel") {
    picker->cancel();
  } else if (what.empty()) {
    fail() << "cannot: say pick photo FILE|cancel or pick camera FILE|cancel\n";
    return;
  } else {
    const PickedFile file = libraryFile(what, deviceFolder());
    movie = ui::ImagePickerController::isMovieFile(file.path);
    if (const auto error = picker->pickMediaAtPath(file.path); error != ui::ImagePickError::None) {
      fail() << "cannot: " << pickRefusal(error, what, file) << "\n";
      return;
    }
  }
  wait(0.5);
  // The app's chats take a movie and send nothing (they send texts, photos and voices only): without a word here
  // the movie would vanish.
  if (movie && std::dynamic_pointer_cast<ChatBaseViewController>(presenter)) {
    out_ << "the chat sends no video; nothing was sent\n";
  }
  printScreen();
}

void Program::pick(std::istringstream& words) {
  std::string target;
  long component = -1, row = -1;
  words >> target;
  if (target == "photo" || target == "camera") {
    pickImage(target, rest(words));
    return;
  }
  if (target.starts_with("#")) {
    if (auto dates = std::dynamic_pointer_cast<ui::DatePicker>(ui::findByAccessibilityId(target.substr(1)))) {
      pickDate(*dates, rest(words));
      return;
    }
  }
  words >> component >> row;
  if (!target.starts_with("#") || words.fail() || !rest(words).empty()) {
    fail() << "cannot: say pick #ID COMPONENT ROW or pick #ID YYYY-MM-DD\n";
    return;
  }
  auto picker = std::dynamic_pointer_cast<ui::PickerView>(ui::findByAccessibilityId(target.substr(1)));
  if (!picker) {
    fail() << "cannot: no picker " << echo(target) << "\n";
    return;
  }
  if (const auto result = ui::spinPicker(*picker, row, component); !result.ok) {
    fail() << "cannot: " << result.why << "\n";
    return;
  }
  wait(0.5);
  printScreen();
}

void Program::pickDate(ui::DatePicker& picker, const std::string& day) {
  const auto date = date_formatter_utils::dateFormatterWithFormat("yyyy-MM-dd").dateFromString(day);
  if (!date) {
    fail() << "cannot: say the day as YYYY-MM-DD\n";
    return;
  }
  if (const auto result = ui::spinDatePicker(picker, *date); !result.ok) {
    fail() << "cannot: " << result.why << "\n";
    return;
  }
  wait(0.5);
  printScreen();
}

void Program::back() {
  // What covers the screens closes first, as its own cancel or its mask closes it: a person reaches nothing under
  // a sheet or a pop-up, the back button included.
  if (auto window = ui::Application::shared().keyWindow()) {
    if (const auto cover = ui::coverOver(*window)) {
      if (!cover->cancelButton && !cover->maskPoint) {
        fail() << "cannot: the screen is covered by " << cover->description() << "\n";
        return;
      }
      if (const auto result = cover->close(); !result.ok) {
        fail() << "cannot: " << result.why << "\n";
        return;
      }
      wait(0.5);
      printScreen();
      return;
    }
  }
  // What is on top goes back: a presented screen covers the stack it was presented over, which stays as it is.
  auto presented = topPresentedScreen();
  auto stack = currentStack();
  auto top = stack ? stack->topViewController() : presented;
  auto screen = std::dynamic_pointer_cast<BaseViewController>(top);
  if (stack && stack->viewControllers().size() >= 2) {
    if (screen) {
      // The screen's own back button: a web page goes back through its pages first.
      screen->backButtonClicked();
      if (auto page = topWebPage()) settleWebPage(*page);
    } else {
      stack->popViewControllerAnimated(true);
    }
  } else if (!presented) {
    fail() << "cannot: nothing to go back to\n";
    return;
  } else if (screen && screen->backButton()) {
    // The first screen of a presented stack closes the presentation with its own back button (the forward
    // picker hands nothing over).
    screen->backButtonClicked();
  } else if (auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(presented)) {
    picker->cancel();
  } else if (auto close = closeButtonOf(*presented)) {
    // A sheet without a back button (a composer, the feedback thread, the tips) closes with its own button, so
    // that what it tells on closing is told.
    if (const auto result = ui::tap(*close); !result.ok) {
      fail() << "cannot: " << result.why << "\n";
      return;
    }
  } else {
    fail() << "cannot: the screen on top has no back button\n";
    return;
  }
  wait(0.5);
  printScreen();
  printLinks();
}

void Program::swipe(const std::string& direction) {
  if (direction != "left" && direction != "right" && direction != "up" && direction != "down") {
    fail() << "cannot: swipe left, right, up or down\n";
    return;
  }
  auto window = ui::Application::shared().keyWindow();
  auto scroll = window ? ui::findFirst<ui::ScrollView>(window.get()) : nullptr;
  if (!scroll) {
    fail() << "cannot: nothing scrolls here\n";
    return;
  }
  // A flick: the finger moves the content a third of the way across (half the height up or down) and leaves it
  // moving, so paged content turns one page and other content runs on.
  const double width = scroll->bounds().size.width;
  const double height = scroll->bounds().size.height;
  ui::Point offset = scroll->contentOffset();
  ui::Point throwSpeed{0, 0};
  if (direction == "left") offset.x += width / 3, throwSpeed = {-800, 0};
  if (direction == "right") offset.x -= width / 3, throwSpeed = {800, 0};
  if (direction == "up") offset.y += height / 2, throwSpeed = {0, -800};
  if (direction == "down") offset.y -= height / 2, throwSpeed = {0, 800};
  if (const auto result = ui::drag(*scroll, offset, throwSpeed); !result.ok) fail() << "cannot: " << result.why << "\n";
  wait(0.5);
  printScreen();
}

void Program::hold(std::istringstream& words) {
  std::string target, seconds, how;
  words >> target >> seconds >> how;
  if (!target.starts_with("#") || target.size() < 2 || seconds.empty() || !(how.empty() || how == "out") ||
      !rest(words).empty()) {
    fail() << "cannot: say hold #ID SECONDS [out]\n";
    return;
  }
  const auto duration = plainSeconds(seconds);
  if (!duration) {
    fail() << "cannot: a finger is held from 0 to " << kLongestWaitSeconds
           << " seconds, said in plain decimal digits with an optional fraction (as 2 or 0.5), not " << echo(seconds)
           << "\n";
    return;
  }
  auto view = findTarget(target);
  if (!view) return;
  if (blockedByHud(*view)) {
    fail() << "cannot: " << echo(target) << " is blocked by the HUD\n";
    return;
  }
  ui::HeldTouch finger;
  if (const auto result = finger.press(*view); !result.ok) {
    fail() << "cannot: " << result.why << "\n";
    return;
  }
  // The app lives on under the finger: a hold-to-talk button records meanwhile (its preparation, on the recorder's
  // queue, lands before the clock moves).
  wait(*duration);
  if (how == "out") {
    if (const auto result = finger.dragOut(); !result.ok) fail() << "cannot: " << result.why << "\n";
  }
  if (!view->window()) {
    // The screen changed under the finger (the login screen slid over a hold-to-talk button without a login): the
    // system cancels the touch, as a phone's does. That is the app at work, not a command that failed.
    finger.cancel();
    out_ << "the touch was cancelled: " << echo(target) << " left the screen while held\n";
  } else if (const auto result = finger.release(); !result.ok) {
    fail() << "cannot: " << result.why << "\n";
  }
  wait(0.5);
  printScreen();
}

void Program::pan(std::istringstream& words) {
  std::string target;
  double dx = 0, dy = 0;
  words >> target >> dx >> dy;
  if (!target.starts_with("#") || target.size() < 2 || words.fail() || !rest(words).empty() || !std::isfinite(dx) ||
      !std::isfinite(dy) || std::fabs(dx) > kLongestPan || std::fabs(dy) > kLongestPan) {
    fail() << "cannot: say pan #ID DX DY (points, at most " << kLongestPan << " each way)\n";
    return;
  }
  auto view = ui::findByAccessibilityId(target.substr(1));
  if (!view) {
    fail() << "cannot: no view " << echo(target) << "\n";
    return;
  }
  if (blockedByHud(*view)) {
    fail() << "cannot: " << echo(target) << " is blocked by the HUD\n";
    return;
  }
  // A slow drag: the finger stops before it leaves, so nothing runs on after it.
  if (const auto result = ui::pan(*view, {dx, dy}); !result.ok) fail() << "cannot: " << result.why << "\n";
  wait(0.5);
  printScreen();
}

void Program::open(const std::string& name) {
  // Pushes a screen made by its class name, as the screens that lead to it would (the login screen, say).
  if (name.empty()) {
    fail() << "cannot: say open SCREEN_CLASS, a class name that screens lists\n";
    return;
  }
  auto screen = ScreenRegistry::shared().make(name);
  if (!screen) {
    fail() << "cannot: no screen named " << echo(name) << "; screens lists the class names open takes\n";
    return;
  }
  push(screen);
}

void Program::push(const std::shared_ptr<ui::ViewController>& screen) {
  auto stack = currentStack();
  if (!stack && topPresentedScreen()) {
    fail() << "cannot: the screen on top is no navigation stack (back closes it)\n";
    return;
  }
  if (!stack) {
    // What stands in the tabs' place says what ends it.
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    fail() << "cannot: no navigation stack on screen ";
    if (std::dynamic_pointer_cast<UserGuideViewController>(root)) {
      err_ << "(the guide is still up: swipe left to its last page and tap #guide.start)\n";
    } else if (std::dynamic_pointer_cast<WaitingViewController>(root)) {
      err_ << "(the automatic login's waiting screen is up: the tabs come once the server answers it; wait 1 shows "
              "them)\n";
    } else {
      err_ << "(the screen shown has none)\n";
    }
    return;
  }
  stack->pushViewController(screen, false);
  wait(0.5);
  printScreen();
}

}  // namespace velmo_app
