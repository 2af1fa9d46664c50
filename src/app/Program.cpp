#include "app/Program.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "chat/ChatLibrary.h"
#include "devserver/DemoData.h"
#include "devserver/DevServer.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/settings/Settings.h"
#include "platform/sharing/ComposerFacts.h"
#include "platform/sharing/SharingService.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"
#include "shell/AppDelegate.h"
#include "shell/ScreenRegistry.h"
#include "views/BaseViewController.h"
#include "views/CustomShareView.h"
#include "views/DBWebViewController.h"
#include "views/ShareHost.h"
#include "views/WebPageAddress.h"

namespace velmo_app {

namespace {

constexpr const char* kHelp =
    "commands: screen | png FILE | tap TEXT | tap #ID | type #ID TEXT | back | swipe left|right|up|down |\n"
    "          wait SECONDS | push {JSON payload} | open SCREEN_CLASS |\n"
    "          network wifi|cellular|none | wifi SSID BSSID | background | foreground | help | quit\n"
    "          web URL|/PATH (a page of the merchant site in the web container) | link TEXT (follow a link of it)\n"
    "          share panel (the app's share panel, as the settings row shows it) |\n"
    "          share apps [weibo] [wechat] [qq] (the target apps the device has; none at first) |\n"
    "          share next success|fail|cancel|begin... (the reports of the next share, in order) |\n"
    "          share mail on|off | share sms on|off (whether the device sends them) | share sending ok|fail\n";

std::string rest(std::istringstream& words) {
  std::string text;
  std::getline(words >> std::ws, text);
  return text;
}

// The navigation stack a person would go back in: the selected tab's, or the root's own.
std::shared_ptr<ui::NavigationController> currentStack() {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return nullptr;
  auto root = window->rootViewController();
  if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(root)) {
    return std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
  }
  return std::dynamic_pointer_cast<ui::NavigationController>(root);
}

}  // namespace

// Stands in for the settings screen's row "分享维墨智能" until that screen exists: the app's own share panel
// with the default content, its outcomes printed, a success earning a logged-in user the points of sharing the
// app.
struct ProgramShareHost : BaseViewController, ShareHost {
  explicit ProgramShareHost(std::ostream& o) : out(o) {}
  void sharedResult(const ShareResultModel& result) override {
    out << "share result: type " << result.type << ", state " << result.state << "\n";
    ShareHost::sharedResult(result);
  }
  Award shareAward() const override { return {"", 6, "分享Velmo送墨币", "分享维墨智能成功"}; }
  std::shared_ptr<ui::ViewController> shareHostScreen() override { return shared_from_this(); }
  std::ostream& out;
};

struct ShareDemo {
  std::shared_ptr<ProgramShareHost> host;
  std::shared_ptr<CustomShareView> panel;
};

Program::Program(ProgramOptions options, std::ostream& out) : options_(std::move(options)), out_(out) {}

Program::~Program() {
  shareDemo_.reset();
  if (process_) {
    ui::Application::shared().terminate();
    process_->waitForBackgroundWork();
  }
  process_.reset();
  if (server_) server_->stop();
}

bool Program::loadDevice() {
  const std::filesystem::path file =
      options_.deviceFile ? *options_.deviceFile : std::filesystem::path(VELMO_SOURCE_DIR) / "devices" / "default.json";
  auto text = platform::fs::readFile(file);
  if (!text) {
    out_ << "cannot read the device file " << file << "\n";
    return false;
  }
  std::string why;
  auto profile = platform::DeviceProfile::fromJson(*text, &why);
  if (!profile) {
    out_ << "bad device file " << file << ": " << why << "\n";
    return false;
  }
  platform::Device::current().setProfile(std::move(*profile));
  return true;
}

bool Program::start() {
  std::error_code ec;
  std::filesystem::create_directories(options_.home, ec);
  process_ = std::make_unique<platform::Process>(platform::ProcessOptions{
      options_.home, options_.bundle, options_.fast ? platform::ClockKind::Manual : platform::ClockKind::Real});
  if (!loadDevice()) return false;

  auto& settings = platform::Settings::shared();
  if (options_.serverUrl) {
    for (const char* name : {"ROUTER_BASE_URL", "APP_SERVER_BASE_URL", "IP_GEO_BASE_URL", "PUSH_PAGE_BASE_URL",
                             "BINDING_CHECK_BASE_URL", "OFFICIAL_SITE_URL", "MERCHANT_SITE_URL"}) {
      settings.override(name, *options_.serverUrl);
    }
    settings.override("WEB_TRUSTED_HOSTS", web_page_address::hostOf(*options_.serverUrl));
    settings.override("ROUTER_UPLOAD_URL", *options_.serverUrl + "/forward/api/rest/router");
  } else {
    server_ = std::make_unique<devserver::DevServer>();
    if (!server_->start()) {
      out_ << "the development server cannot listen on 127.0.0.1\n";
      return false;
    }
    for (const auto& [name, value] : server_->hostSettings()) settings.override(name, value);
    if (options_.printFirstScreen) out_ << "development server: " << server_->baseUrl() << "\n";
  }

  // The hosted messaging service runs in the program, with the demo merchant's hot-chat room.
  auto messaging = platform::im::InProcessImService::create();
  const auto& merchant = devserver::DemoData::world()["merchant"];
  // Under the room id that the server's data and pages give it, so the tab and the page's link open it.
  messaging->createConversationWithId(merchant["GroupID"].get<std::string>(),
                                      merchant["BusinessName"].get<std::string>(), {},
                                      platform::Json{{"type", 1}, {"mac", devserver::DemoData::kRouterBssid}});
  platform::im::ImService::setCurrent(messaging);

  setUpChatLibrary();
  auto& application = ui::Application::shared();
  application.setDelegate(std::make_shared<AppDelegate>());
  application.launch();
  if (options_.settleSeconds > 0) wait(options_.settleSeconds);
  if (options_.printFirstScreen) printScreen();
  return true;
}

void Program::wait(double seconds) {
  auto& loop = process_->mainLoop();
  if (!options_.fast) {
    loop.runUntil([] { return false; },
                  std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
    return;
  }
  // On the manual clock time moves in steps, and each step leaves a moment of real time for network replies.
  double left = seconds;
  do {
    const double stepSeconds = std::min(left, 1.0);
    loop.advance(std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(stepSeconds)));
    loop.runUntil([] { return false; }, std::chrono::milliseconds(30));
    left -= stepSeconds;
  } while (left > 0);
}

std::string Program::screen() {
  auto window = ui::Application::shared().keyWindow();
  return window ? ui::describe(window.get()) : std::string("(no window)\n");
}

void Program::printScreen() { out_ << screen() << std::flush; }

bool Program::execute(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command.empty() || command[0] == '#') return true;
  auto report = [this](const ui::ActionResult& result) {
    if (!result.ok) out_ << "cannot: " << result.why << "\n";
  };
  if (command == "quit" || command == "exit") return false;
  if (command == "help") {
    out_ << kHelp;
  } else if (command == "screen") {
    printScreen();
  } else if (command == "png") {
    auto window = ui::Application::shared().keyWindow();
    const std::string path = rest(words);
    auto image = window ? ui::render(*window) : nullptr;
    out_ << (image && ui::writePNG(*image, path) ? "saved " + path : "cannot save " + path) << "\n";
  } else if (command == "tap") {
    const std::string target = rest(words);
    if (target.starts_with("#")) {
      auto view = ui::findByAccessibilityId(target.substr(1));
      if (view) {
        report(ui::tap(*view));
      } else {
        out_ << "cannot: no view " << target << "\n";
      }
    } else {
      report(ui::tapText(target));
    }
    // A tap may open a page (a notice of the inbox opens its own): it comes over the network.
    if (auto page = topWebPage()) settleWebPage(*page);
    wait(0.5);
    printScreen();
    printLinks();
  } else if (command == "type") {
    std::string target;
    words >> target;
    auto view = target.starts_with("#") ? ui::findByAccessibilityId(target.substr(1)) : nullptr;
    if (view) {
      report(ui::type(*view, rest(words)));
    } else {
      out_ << "cannot: name the field as #id\n";
    }
  } else if (command == "back") {
    auto stack = currentStack();
    if (stack && stack->viewControllers().size() > 1) {
      stack->popViewControllerAnimated(false);
    } else {
      out_ << "cannot: nothing to go back to\n";
    }
    wait(0.2);
    printScreen();
  } else if (command == "swipe") {
    std::string direction;
    words >> direction;
    auto window = ui::Application::shared().keyWindow();
    auto scroll = window ? ui::findFirst<ui::ScrollView>(window.get()) : nullptr;
    if (!scroll) {
      out_ << "cannot: nothing scrolls here\n";
    } else {
      // A swipe to the left shows what lies to the right: the content moves by a page (half a screen up or
      // down), thrown in that direction so paged content turns the page.
      const double width = scroll->bounds().size.width;
      const double height = scroll->bounds().size.height;
      ui::Point offset = scroll->contentOffset();
      ui::Point throwSpeed{0, 0};
      if (direction == "left") offset.x += width, throwSpeed = {-800, 0};
      if (direction == "right") offset.x -= width, throwSpeed = {800, 0};
      if (direction == "up") offset.y += height / 2, throwSpeed = {0, -800};
      if (direction == "down") offset.y -= height / 2, throwSpeed = {0, 800};
      report(ui::drag(*scroll, offset, throwSpeed));
    }
    wait(0.5);
    printScreen();
  } else if (command == "wait") {
    double seconds = 0;
    words >> seconds;
    wait(seconds > 0 ? seconds : 0);
  } else if (command == "network") {
    std::string kind;
    words >> kind;
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      if (kind == "wifi") {
        p.reachability = platform::NetworkReachability::WiFi;
        if (p.currentNetworks.empty()) {
          p.currentNetworks["en0"] = {devserver::DemoData::kRouterSsid, devserver::DemoData::kRouterBssid};
        }
      } else {
        p.reachability =
            kind == "cellular" ? platform::NetworkReachability::Cellular : platform::NetworkReachability::None;
        p.currentNetworks.clear();
      }
    });
    wait(1.0);
    printScreen();
  } else if (command == "wifi") {
    std::string ssid, bssid;
    words >> ssid >> bssid;
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.reachability = platform::NetworkReachability::WiFi;
      p.currentNetworks["en0"] = {ssid, bssid};
    });
    wait(1.0);
    printScreen();
  } else if (command == "push") {
    const std::string text = rest(words);
    auto payload = platform::parseJson(text);
    if (!payload || !payload->is_object()) {
      out_ << "cannot: a push payload is a JSON object\n";
    } else {
      ui::Application::shared().receiveRemoteNotification(*payload);
      wait(0.5);
      printScreen();
    }
  } else if (command == "open") {
    // Pushes a screen made by its class name, as the screens that lead to it would (the login screen, say).
    const std::string name = rest(words);
    auto stack = currentStack();
    auto screen = ScreenRegistry::shared().make(name);
    if (!screen) {
      out_ << "cannot: no screen named " << name << "\n";
    } else if (!stack) {
      out_ << "cannot: no navigation stack on screen\n";
    } else {
      stack->pushViewController(screen, false);
      wait(0.5);
      printScreen();
    }
  } else if (command == "web") {
    openWebPage(rest(words));
  } else if (command == "link") {
    followLink(rest(words));
  } else if (command == "share") {
    share(words);
  } else if (command == "background") {
    ui::Application::shared().enterBackground();
  } else if (command == "foreground") {
    ui::Application::shared().enterForeground();
    wait(1.0);
    printScreen();
  } else {
    out_ << "unknown command: " << command << "\n" << kHelp;
  }
  return true;
}

void Program::openWebPage(const std::string& target) {
  auto stack = currentStack();
  if (!stack || target.empty()) {
    out_ << "cannot: no page or no screen to open it on\n";
    return;
  }
  auto web = std::make_shared<DBWebViewController>();
  web->setBaseUrlString(target.starts_with("/") ? platform::Settings::shared().value("MERCHANT_SITE_URL") + target
                                                : target);
  stack->pushViewController(web, false);
  settleWebPage(*web->contentWebView());
  wait(1.0);
  printScreen();
  printLinks();
}

std::shared_ptr<ui::WebView> Program::topWebPage() const {
  auto stack = currentStack();
  auto top = stack ? stack->topViewController() : nullptr;
  if (auto web = std::dynamic_pointer_cast<DBWebViewController>(top)) return web->contentWebView();
  return top && top->isViewLoaded() ? ui::findFirst<ui::WebView>(top->view().get()) : nullptr;
}

void Program::settleWebPage(ui::WebView& page) {
  // A page comes over the network: on the manual clock a step of `wait` leaves it too little real time.
  process_->mainLoop().runUntil([&page] { return !page.isLoading(); }, std::chrono::seconds(10));
}

void Program::printLinks() {
  auto page = topWebPage();
  if (!page || page->links().empty()) return;
  out_ << "links:";
  for (const auto& link : page->links()) out_ << " [" << link.text << "]";
  out_ << "\n";
}

void Program::followLink(const std::string& text) {
  auto page = topWebPage();
  if (!page) {
    out_ << "cannot: no web page on screen\n";
    return;
  }
  const auto result = ui::tapLink(*page, text);
  if (!result.ok) out_ << "cannot: " << result.why << "\n";
  settleWebPage(*page);
  wait(1.0);
  printScreen();
  printLinks();
}

void Program::share(std::istringstream& words) {
  using platform::sharing::ShareApp;
  auto& sharing = platform::sharing::SharingService::shared();
  auto& composers = platform::sharing::ComposerFacts::current();
  std::string what;
  words >> what;
  std::vector<std::string> values;
  for (std::string word; words >> word;) values.push_back(word);
  auto onOff = [&](bool& fact) {
    if (values.size() != 1 || (values[0] != "on" && values[0] != "off")) {
      out_ << "cannot: say on or off\n";
      return;
    }
    fact = values[0] == "on";
  };
  if (what == "panel") {
    auto stack = currentStack();
    if (!stack) {
      out_ << "cannot: no screen to share from\n";
      return;
    }
    if (!shareDemo_) {
      shareDemo_ = std::make_shared<ShareDemo>();
      shareDemo_->host = std::make_shared<ProgramShareHost>(out_);
      shareDemo_->panel = std::make_shared<CustomShareView>(ui::Application::shared().keyWindow()->bounds());
      shareDemo_->panel->setShareDelegate(shareDemo_->host);
    }
    shareDemo_->panel->setSuperViewController(stack->topViewController());
    shareDemo_->panel->show();
    wait(0.5);
    printScreen();
  } else if (what == "apps") {
    const std::vector<std::pair<std::string, ShareApp>> apps = {
        {"weibo", ShareApp::SinaWeibo}, {"wechat", ShareApp::WeChat}, {"qq", ShareApp::QQ}};
    for (const auto& value : values) {
      if (std::none_of(apps.begin(), apps.end(), [&](const auto& a) { return a.first == value; })) {
        out_ << "cannot: no app " << value << "\n";
        return;
      }
    }
    for (const auto& [name, app] : apps) {
      sharing.setAppInstalled(app, std::find(values.begin(), values.end(), name) != values.end());
    }
  } else if (what == "next") {
    std::vector<platform::sharing::ScriptedShareReport> reports;
    for (const auto& value : values) {
      platform::sharing::ScriptedShareReport report;
      report.delay = std::chrono::milliseconds(300);
      report.end = false;
      if (value == "success") {
        report.state = platform::sharing::kShareStateSuccess;
      } else if (value == "fail") {
        report.state = platform::sharing::kShareStateFail;
        report.error = platform::sharing::ShareError{1, "分享失败"};
      } else if (value == "cancel") {
        report.state = platform::sharing::kShareStateCancel;
      } else if (value == "begin") {
        report.state = platform::sharing::kShareStateBegin;
      } else {
        out_ << "cannot: a report is success, fail, cancel or begin\n";
        return;
      }
      reports.push_back(report);
    }
    if (reports.empty()) {
      out_ << "cannot: name the reports\n";
      return;
    }
    reports.back().end = true;
    sharing.scriptNextShare(std::move(reports));
  } else if (what == "mail") {
    onOff(composers.canSendMail);
  } else if (what == "sms") {
    onOff(composers.canSendText);
  } else if (what == "sending") {
    if (values.size() != 1 || (values[0] != "ok" && values[0] != "fail")) {
      out_ << "cannot: say ok or fail\n";
      return;
    }
    composers.sendingFails = values[0] == "fail";
  } else {
    out_ << "unknown command: share " << what << "\n" << kHelp;
  }
}

void Program::run(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!execute(line)) break;
  }
}

int runVelmo(int argc, char** argv) {
  ProgramOptions options;
  options.bundle = std::filesystem::path(VELMO_SOURCE_DIR) / "resources";
  std::optional<std::filesystem::path> script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--fast") {
      options.fast = true;
    } else if (arg == "--home" || arg == "--device" || arg == "--server" || arg == "--script" || arg == "--bundle") {
      auto v = value();
      if (!v) {
        std::cerr << arg << " needs a value\n";
        return 2;
      }
      if (arg == "--home") options.home = *v;
      if (arg == "--device") options.deviceFile = *v;
      if (arg == "--server") options.serverUrl = *v;
      if (arg == "--script") script = *v;
      if (arg == "--bundle") options.bundle = *v;
    } else {
      std::cerr << "usage: velmo [--home DIR] [--device FILE] [--server URL] [--script FILE] [--fast]\n";
      return 2;
    }
  }
  if (options.home.empty()) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    options.home = data && *data ? std::filesystem::path(data) / "velmo"
                                 : std::filesystem::path(home ? home : ".") / ".local" / "share" / "velmo";
  }
  Program program(options, std::cout);
  if (!program.start()) return 1;
  if (script) {
    std::ifstream in(*script);
    if (!in) {
      std::cerr << "cannot read " << *script << "\n";
      return 1;
    }
    program.run(in);
  } else {
    program.run(std::cin);
  }
  return 0;
}

}  // namespace velmo_app
