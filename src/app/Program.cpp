#include "app/Program.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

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
#include "platform/ui/Application.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "shell/AppDelegate.h"
#include "shell/ScreenRegistry.h"

namespace velmo_app {

namespace {

constexpr const char* kHelp =
    "commands: screen | png FILE | tap TEXT | tap #ID | type #ID TEXT | back | swipe left|right|up|down |\n"
    "          wait SECONDS | push {JSON payload} | open SCREEN_CLASS |\n"
    "          network wifi|cellular|none | wifi SSID BSSID | background | foreground | help | quit\n";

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

Program::Program(ProgramOptions options, std::ostream& out) : options_(std::move(options)), out_(out) {}

Program::~Program() {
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
                             "BINDING_CHECK_BASE_URL", "OFFICIAL_SITE_URL"}) {
      settings.override(name, *options_.serverUrl);
    }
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
  messaging->createConversation(merchant["BusinessName"].get<std::string>(), {},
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
    wait(0.5);
    printScreen();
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
