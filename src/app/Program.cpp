#include "app/Program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/PictureFile.h"
#include "app/ProgramParts.h"
#include "chat/ChatLibrary.h"
#include "chatkit/XHVoiceCommonHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "devserver/DemoData.h"
#include "devserver/DevServer.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/im/InProcessImService.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PeerAddressPolicy.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewQuery.h"
#include "shell/AppDelegate.h"
#include "views/ScreenRegistry.h"
#include "views/WebPageAddress.h"

namespace velmo_app {

const char* const kHelp =
    "commands:\n"
    "  screen                      the screen as text, the keyboard's keys with it while it is up\n"
    "  png FILE                    the screen as a picture, with the keyboard where it stands\n"
    "  tap TEXT|#ID|[IMAGE]|@X,Y [N]  tap what shows the text, has the id or picture, or lies at the window\n"
    "                              point; N taps at once (a triple tap: 3); a text field or text view\n"
    "                              begins editing as a finger's tap does: the keyboard rises, its keys typing\n"
    "                              there (tap KEY); a code a text message brought (a verification code:\n"
    "                              its banner shows at the top for 5 s) is offered above the keys while a\n"
    "                              code field edits, and tap #keyboard.code types it\n"
    "  type #ID [TEXT]             replace the field's text (no text: clear it), letting no time pass: on\n"
    "                              --fast a picture right after it shows the keyboard still down (wait 0.5)\n"
    "  return #ID                  the field's return key (a search field's search, the chat bar's Send)\n"
    "  pick #ID COMPONENT ROW      turn a picker's wheel to a row\n"
    "  pick #ID YYYY-MM-DD         turn a date picker's wheels to the day\n"
    "  pick photo FILE|cancel      choose a picture file in the shown photo library, or cancel it (a tap on\n"
    "                              a photo of its grid, [portrait.png], or on 取消 does the same)\n"
    "  pick camera FILE|cancel     take the picture or movie in a file with the shown camera, or cancel it\n"
    "                              (tap #imagePicker.shutter takes what the camera sees: see scan)\n"
    "  back                        the back button of what is on top: what covers the screen closes first\n"
    "                              (an action sheet, an alert, a panel or pop-up, as its own 取消 or its\n"
    "                              mask closes it; one with neither is refused, saying what it asks for),\n"
    "                              then a picker or sheet shown over a screen (as its own back, close or\n"
    "                              cancel button closes it)\n"
    "  swipe left|right|up|down    a flick over the first scrolling view (a paged one turns one page)\n"
    "  longpress TEXT|#ID          a long press on what shows the text or has the id (a chat row: #message.N,\n"
    "                              the newest shown: #message.last), which prints the edit menu it opened\n"
    "                              (a chat row's menu takes the focus: the keyboard goes down)\n"
    "  menu ITEM                   choose the command of the shown edit menu (转发, 复制, 删除), as a tap on\n"
    "                              it where the menu is drawn does\n"
    "  delete TEXT                 swipe the list row that shows the text and tap its delete button\n"
    "  hold #ID SECONDS [out]      keep a finger on a control while the app runs SECONDS (0 to 3600), then\n"
    "                              lift it; with out it slides off the control first (a hold-to-talk cancel)\n"
    "  pan #ID DX DY               drag the view (a map) by DX, DY points\n"
    "  wait SECONDS                let the app run SECONDS (0 to 3600, as 5 or 0.5); at a terminal, quit or\n"
    "                              Ctrl-C ends it sooner\n"
    "  open SCREEN_CLASS           push a screen by its class name on the shown navigation stack\n"
    "  screens                     the class names open takes\n"
    "  push {JSON payload}         deliver a remote notification\n"
    "  scan FILE                   hold a picture file up to the camera (the demo scale's code: scale-code.png)\n"
    "  network wifi|cellular|none  the device's network\n"
    "  wifi SSID BSSID             join a WiFi network\n"
    "  background | foreground     the app leaves or comes back to the front\n"
    "  mic FILE|tone|silence       what the microphone hears: a WAV file, a 440 Hz tone or nothing\n"
    "  proximity near|far          the ear at the proximity sensor, or away from it\n"
    "  contacts allow|deny         answer the app's request for the address book (and later ones)\n"
    "  web URL|/PATH               open a page (a path: on the merchant site) in the web container\n"
    "  link TEXT                   follow a link of the page shown, as a tap where it is drawn does\n"
    "  page                        the page shown: title, text and links\n"
    "  stores BRAND                a chain brand's stores in the store-list screen (the demo brand: b1)\n"
    "  share panel                 the app's share panel, as the settings row shows it\n"
    "  share apps [weibo] [wechat] [qq]   the target apps the device has (none at first)\n"
    "  share next success|fail|cancel|begin...   the reports of the next share, in order\n"
    "  share mail on|off | share sms on|off      whether the device sends them\n"
    "  share sending ok|fail       whether the composer's sending works\n"
    "  emotion panel               the chat's emotion panel, which the chat screens keep off\n"
    "  messages                    the chat's message rows, one of each kind and side, in a list of their own\n"
    "  chatkit                     the chat kit's chat screen: input bar, keyboard, panels and hold-to-talk\n"
    "  users                       the demo world's users: the ids peer takes, with nicknames and numbers\n"
    "  peer USER say CONVERSATION|me TEXT   another user writes in a conversation (me: the single chat with\n"
    "                              the logged-in user)\n"
    "  peer USER voice CONVERSATION|me   another user sends a voice message (the server's hello.amr)\n"
    "  peer USER friend 0|-1|-2|9 [TEXT]    another user asks, accepts or refuses the logged-in user's\n"
    "                              request, or ends the friendship; the server records it\n"
    "  peer system logout          the service says the account has logged in on another phone\n"
    "  # TEXT                      a comment: a line whose first word starts with # is not run\n"
    "  help | quit\n"
    "after a command that prints the screen, the app runs on before it does: 0.5 s after tap, return, back,\n"
    "swipe, pick, pan, longpress, delete, scan, push, open, chatkit, messages, emotion and share panel, and\n"
    "after a hold's lift; 1 s after menu, web, link, stores, peer, network, wifi and foreground; none after\n"
    "type and screen\n"
    "options: --home DIR  --device FILE  --server URL  --port N  --script FILE  --keep-going  --fast  --verbose\n";

std::string rest(std::istringstream& words) {
  std::string text;
  std::getline(words >> std::ws, text);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

std::optional<double> plainSeconds(std::string_view text) {
  // Digits and one point, nothing else: no sign, exponent, hexadecimal or infinity that a number reader would take.
  const size_t points = static_cast<size_t>(std::count(text.begin(), text.end(), '.'));
  if (text.empty() || points > 1 || text.size() == points ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
    return std::nullopt;
  }
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || seconds > kLongestWaitSeconds) return std::nullopt;
  return seconds;
}

std::string withCommandApart(std::string line) {
  constexpr std::string_view kWideSpace = "\u3000";
  const auto blank = [&line](size_t at) { return std::isspace(static_cast<unsigned char>(line[at])) != 0; };
  // Blanks and full-width spaces, the latter each made a blank.
  const auto skipSpaces = [&](size_t& at) {
    for (;;) {
      if (at < line.size() && blank(at)) {
        ++at;
      } else if (line.compare(at, kWideSpace.size(), kWideSpace) == 0) {
        line.replace(at, kWideSpace.size(), " ");
        ++at;
      } else {
        return;
      }
    }
  };
  size_t at = 0;
  skipSpaces(at);
  while (at < line.size() && !blank(at) && line.compare(at, kWideSpace.size(), kWideSpace) != 0) ++at;
  skipSpaces(at);
  // Those that end the line, among blanks, as the blanks that end it: no part of the last word.
  for (size_t end = line.size(); end > at;) {
    if (blank(end - 1)) {
      --end;
    } else if (end - at >= kWideSpace.size() &&
               line.compare(end - kWideSpace.size(), kWideSpace.size(), kWideSpace) == 0) {
      end -= kWideSpace.size();
      line.replace(end, kWideSpace.size(), " ");
    } else {
      break;
    }
  }
  return line;
}

bool isQuit(const std::string& line) {
  std::istringstream words(withCommandApart(line));
  std::string command;
  words >> command;
  return command == "quit" || command == "exit";
}

std::optional<int> portNumberOf(std::string_view text) {
  // Digits alone: a number reader would take a sign, leading blanks and whatever follows the digits.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port > 65535) return std::nullopt;
  return port;
}

std::string portRefusal(std::string_view name, std::string_view given) {
  return std::string(name) + " takes a port number from 0 to 65535 (0: any free port), not " +
         (given.empty() ? std::string("an empty value") : quotedText(given));
}

namespace {

// The longest a wait on the manual clock holds for replies, in real time: a server that does not answer.
constexpr auto kLongestReply = std::chrono::seconds(10);

constexpr const char* kPortSetting = "DEV_SERVER_PORT";
constexpr const char* kPortVariable = "VELMO_DEV_SERVER_PORT";
constexpr const char* kCodeVariable = "VELMO_DEV_SERVER_CODE";

}  // namespace

std::optional<std::string> fixedServerCode() {
  const char* given = std::getenv(kCodeVariable);
  if (given == nullptr) return std::nullopt;
  const std::string_view code(given);
  if (code.size() < 4 || code.size() > 8 || code.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(code);
}

std::optional<std::string> fixedServerCodeRefusal() {
  const char* given = std::getenv(kCodeVariable);
  if (given == nullptr || fixedServerCode()) return std::nullopt;
  return std::string(kCodeVariable) + " takes the code every verification code of the run is, 4 to 8 digits, not " +
         (*given == '\0' ? std::string("an empty value") : quotedText(given));
}

std::optional<int> defaultServerPort() { return portNumberOf(platform::Settings::shared().value(kPortSetting)); }

std::string defaultServerPortRefusal() {
  // The environment's variable stands before the bundle's setting (platform/settings/Settings.h).
  const bool fromEnvironment = std::getenv(kPortVariable) != nullptr;
  return portRefusal(fromEnvironment ? std::string(kPortVariable)
                                     : std::string("the setting ") + kPortSetting + " of resources/Settings.plist",
                     platform::Settings::shared().value(kPortSetting));
}

std::filesystem::path deviceFolderOf(const std::filesystem::path& deviceFile) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(deviceFile, error);
  return (error ? deviceFile : absolute).lexically_normal().parent_path();
}

namespace {

// Why the file cannot be read: the system's words for what stopped it, or what stands there instead of a file.
std::string whyUnreadable(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::error_code(errno, std::generic_category()).message();
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (!S_ISREG(info.st_mode)) return "it is no regular file (a FIFO, a socket or a device)";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::error_code(errno, std::generic_category()).message();
  ::close(fd);
  return "it could not be read through";
}

}  // namespace

std::string whyNotRead(const std::filesystem::path& file) {
  // A name without a folder is looked for from the folder the person is in, which they may not have in mind.
  std::string where;
  if (std::error_code error; file.is_relative()) {
    const auto folder = std::filesystem::current_path(error);
    if (!error) where = " (looked for in " + echo(folder.string()) + ")";
  }
  return where + ": " + echo(whyUnreadable(file));
}

std::optional<platform::DeviceProfile> readDeviceProfile(const std::filesystem::path& file, std::ostream& err) {
  auto text = platform::fs::readFile(file);
  if (!text) {
    err << "cannot read the device file " << quotedPath(file) << whyNotRead(file) << "\n";
    return std::nullopt;
  }
  std::string why;
  auto profile = platform::DeviceProfile::fromJson(*text, &why);
  if (!profile) {
    err << "bad device file " << quotedPath(file) << ": " << echo(why) << "\n";
    return std::nullopt;
  }
  // The photo library's, the camera's, the microphone's and the contacts' files are named from the device file's
  // folder, so a profile travels with its pictures and sounds.
  const std::filesystem::path folder = deviceFolderOf(file);
  auto fromDeviceFolder = [&](std::string& path) {
    if (std::filesystem::path(path).is_relative()) path = (folder / path).lexically_normal().string();
  };
  for (std::string& photo : profile->photos) fromDeviceFolder(photo);
  if (profile->cameraPicture) fromDeviceFolder(*profile->cameraPicture);
  if (profile->cameraMovie) fromDeviceFolder(*profile->cameraMovie);
  if (profile->microphone.kind == platform::MicrophoneSource::Kind::File) fromDeviceFolder(profile->microphone.file);
  for (auto& person : profile->addressBook.people) {
    if (person.photo) fromDeviceFolder(*person.photo);
  }
  return profile;
}

std::shared_ptr<ui::ViewController> topPresentedScreen() {
  auto window = ui::Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  std::shared_ptr<ui::ViewController> top;
  for (auto shown = root ? root->presentedViewController() : nullptr; shown; shown = shown->presentedViewController()) {
    top = shown;
  }
  return top;
}

std::shared_ptr<ui::NavigationController> currentStack() {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return nullptr;
  // What is presented covers the tabs: the stack a person works in is the presented one's, if it is a stack.
  if (auto presented = topPresentedScreen()) return std::dynamic_pointer_cast<ui::NavigationController>(presented);
  auto root = window->rootViewController();
  if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(root)) {
    return std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
  }
  return std::dynamic_pointer_cast<ui::NavigationController>(root);
}

Program::Program(ProgramOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

Program::Program(ProgramOptions options, std::ostream& out) : Program(std::move(options), out, out) {}

Program::~Program() {
  shareReports_.reset();
  shareDemo_.reset();
  if (process_) {
    ui::Application::shared().terminate();
    process_->waitForBackgroundWork();
  }
  // The server's threads reach its folder in the home through the Process's container, folder by folder; without
  // the Process a late request would take the folder's path as it is, links and all.
  if (server_) server_->stop();
  if (process_) homeClock_.keep(process_->clock().wallNow());
  process_.reset();
}

std::ostream& Program::fail() {
  failed_ = true;
  return err_;
}

int Program::serverPort() const { return server_ ? server_->port() : 0; }

bool Program::loadDevice() {
  const std::filesystem::path file = options_.deviceFile ? *options_.deviceFile : defaultDeviceFile();
  auto profile = readDeviceProfile(file, err_);
  if (!profile) return false;
  // Dates and times are written in the phone's own language and zone, not the host's.
  auto& region = platform::intl::DeviceLocale::current();
  if (profile->locale && !region.setLocale(*profile->locale)) {
    err_ << "bad device file " << quotedPath(file) << ": unknown locale " << echo(*profile->locale) << "\n";
    return false;
  }
  if (profile->timeZone && !region.setTimeZone(*profile->timeZone)) {
    err_ << "bad device file " << quotedPath(file) << ": unknown time zone " << echo(*profile->timeZone) << "\n";
    return false;
  }
  platform::Device::current().setProfile(std::move(*profile));
  return true;
}

bool Program::startServer() {
  const std::optional<int> setting = options_.port ? options_.port : defaultServerPort();
  if (!setting) {
    err_ << defaultServerPortRefusal() << "\n";
    return false;
  }
  const int port = *setting;
  if (const auto refusal = fixedServerCodeRefusal()) {
    err_ << *refusal << "\n";
    return false;
  }
  // Every code goes to the phone alone, drawn at random, and only the phone asks and answers codes, unless the
  // person fixed the run's code for a script: a script then registers and sets passwords over HTTP, as any process
  // of the machine may, since the code is no secret of the phone's.
  const auto fixedCode = fixedServerCode();
  const auto makeServer = [&] {
    auto server = std::make_unique<devserver::DevServer>();
    if (fixedCode) {
      server->setCodeMaker([code = *fixedCode] { return std::optional<std::string>(code); });
      server->setCodeFlowsOpen(true);
    }
    return server;
  };
  // The server keeps the accounts' profile edits beside the app's container, so they outlive a run as a real
  // server's would.
  const auto serverData = options_.home / "DevServer";
  server_ = makeServer();
  server_->setDataDirectory(serverData);
  // The same port every run: the configuration the app archives and the notices it stores keep the addresses
  // of the run that fetched them.
  if (!server_->start(port)) {
    server_ = makeServer();
    server_->setDataDirectory(serverData);
    if (port == 0 || !server_->start(0)) {
      err_ << "the development server cannot listen on 127.0.0.1\n";
      return false;
    }
    // What the phone stored from an earlier run's server follows it here (platform/net/FormerOrigins.h).
    serverNotes_ = "port " + std::to_string(port) + " is taken: the development server listens on " +
                   server_->baseUrl() +
                   " (what the phone stored from an earlier run's server, a notice's page or a chat's photo, loads "
                   "from this one)\n";
  }
  for (const auto& [name, value] : server_->hostSettings()) platform::Settings::shared().override(name, value);
  // A note, as the other notes are: standard output holds the screens alone.
  if (options_.printFirstScreen) serverNotes_ += "development server: " + server_->baseUrl() + "\n";
  // After the address, which a script reads from the first note: what the variable opened is said at every start, so
  // that a variable left set in a shell never opens the flows unseen.
  if (fixedCode) {
    serverNotes_ += std::string(kCodeVariable) +
                    " is set: any process of this machine may ask and answer the development server's verification "
                    "codes, register any number and set any number's password; never set it where others run\n";
  }
  return true;
}

bool Program::start() {
  if (waitsEndAtTheTerminal()) {
    // Ctrl-C at the terminal ends a wait, not the program: it is taken on a thread of its own (runInteractive), so
    // every thread started from here on keeps it blocked and no call of theirs is cut short by it.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
  }
  std::error_code ec;
  std::filesystem::create_directories(options_.home, ec);
  switch (homeLock_.take(options_.home)) {
    case HomeLock::Outcome::Taken:
      break;
    case HomeLock::Outcome::InUse:
      err_ << "another velmo is running on the home " << quotedPath(options_.home)
           << " (one home serves one program at a time, so that neither loses what the other keeps there); give "
              "this one a home of its own with --home DIR\n";
      return false;
    case HomeLock::Outcome::Unusable:
      err_ << "cannot keep the app's files in " << quotedPath(options_.home) << ": "
           << std::error_code(errno, std::generic_category()).message() << "\n";
      return false;
  }
  // What the home holds is dated up to the latest moment its runs saw, on either clock: this run's clock starts after
  // it, so that what the person says now is the newest there and nothing kept is dated in the phone's future.
  const auto latest = homeClock_.open(options_.home);
  process_ = std::make_unique<platform::Process>(platform::ProcessOptions{
      options_.home, options_.bundle, options_.fast ? platform::ClockKind::Manual : platform::ClockKind::Real});
  if (latest) process_->clock().startNoEarlierThan(firstMomentAfter(*latest));
  // The app's diagnostics (every page address, bridge call and request) are kept, not put in the person's way,
  // in a folder of the container made as its others are (owner-only, never a link out of it).
  const auto logs = options_.home / "Library" / "Logs";
  {
    platform::Process::Scope in(*process_);
    platform::fs::createDirectories(logs);
  }
  process_->console().setFile(logs / "console.log");
  process_->console().setEchoToStandardError(options_.verbose);
  // A recording's WAV file lives only while the recording does: one a program that ended mid-recording left behind
  // (killed, or its terminal closed) would stay in Caches for good.
  {
    platform::Process::Scope in(*process_);
    XHVoiceCommonHelper::removeLeftoverVoiceFiles();
  }
  if (!loadDevice()) return false;

  auto& settings = platform::Settings::shared();
  if (options_.serverUrl) {
    for (const char* name : {"ROUTER_BASE_URL", "APP_SERVER_BASE_URL", "IP_GEO_BASE_URL", "PUSH_PAGE_BASE_URL",
                             "BINDING_CHECK_BASE_URL", "OFFICIAL_SITE_URL", "MERCHANT_SITE_URL"}) {
      settings.override(name, *options_.serverUrl);
    }
    // The server's own pages are those of its scheme, host and port, never another port of its host.
    const std::string origin = platform::net::peer_address_policy::originOf(*options_.serverUrl);
    settings.override("WEB_TRUSTED_HOSTS", origin.empty()
                                               ? std::string()
                                               : web_page_address::schemeOf(*options_.serverUrl) + "://" + origin);
    settings.override("ROUTER_UPLOAD_URL", *options_.serverUrl + "/forward/api/rest/router");
  } else if (!startServer()) {
    return false;
  }

  // The hosted messaging service runs in the program, with the demo stores' hot-chat rooms.
  auto messaging = platform::im::InProcessImService::create();
  messaging_ = messaging;
  // A second login of an account tells the phones still holding the first that it was logged in elsewhere. The
  // embedded server keeps the service's conversations with the rest of its world: what an earlier run left is put
  // back here, before the demo rooms are made; the rooms it did not keep are made then, and written into its file
  // whole, off the launch's path.
  const auto makeDemoRooms = [this, &messaging] { createDemoRooms(*messaging, server_.get()); };
  if (server_) {
    server_->setMessagingService(messaging, makeDemoRooms);
  } else {
    makeDemoRooms();
  }
  platform::im::ImService::setCurrent(messaging);
  // Where the server listens is said once it answers from what it keeps: a script that reads the note and asks the
  // room's log at once gets the room as kept, not the demo world's first messages the server answers without it.
  err_ << std::exchange(serverNotes_, std::string()) << std::flush;

  setUpChatLibrary();
  watchShares();
  auto& application = ui::Application::shared();
  // The phone has a maps app besides the system's own: a store page's "到店导航" ("geo:" with the place) opens
  // there, and the program says so.
  application.addOpenableScheme("geo");
  application.setDelegate(std::make_shared<AppDelegate>());
  application.launch();
  // The first screen is what the launch has shown once the loop has nothing left to do now; replies and the
  // work of other threads show on the next screen, as they would to a person looking at the phone.
  process_->mainLoop().runUntilIdle();
  homeClock_.keep(process_->clock().wallNow());
  if (options_.printFirstScreen) printScreen();
  return true;
}

void Program::createDemoRooms(platform::im::InProcessImService& messaging, const devserver::DevServer* server) {
  platform::Json world = devserver::DemoData::world();
  if (server) devserver::DemoData::fillInBase(world, server->baseUrl());
  const auto& merchant = world["merchant"];
  const std::string merchantRoom = merchant["GroupID"].get<std::string>();
  // Each store's room under the id that the server's data and pages give it, so the tab, the page's link and the
  // lists open it; its members are the people who wrote in it, and the merchant's room knows the router it
  // stands behind.
  for (const auto& store : world["hotChatStores"]) {
    const std::string room = store["groupId"].get<std::string>();
    std::vector<std::string> members;
    const auto log = world["chatLogs"].find(room);
    if (log != world["chatLogs"].end()) {
      for (const auto& entry : *log) {
        const std::string sender = entry["from"].get<std::string>();
        if (std::find(members.begin(), members.end(), sender) == members.end()) members.push_back(sender);
      }
    }
    platform::Json attributes{{"type", 1}};
    if (room == merchantRoom) attributes["mac"] = devserver::DemoData::kRouterBssid;
    // A room the server kept from an earlier run is there already, with what was said in it since.
    if (!messaging.createConversationWithId(room, store["groupName"].get<std::string>(), members, attributes)) {
      continue;
    }
    // What the room has said so far, each message from its writer, as the embedded server's log of the room
    // starts: the room and the business tab's strip, which that server answers from the room, show one room.
    if (!server || log == world["chatLogs"].end()) continue;
    for (const auto& entry : *log) {
      messaging.deliverMessage(room, entry["from"].get<std::string>(),
                               devserver::DemoData::roomMessageEnvelope(entry, room));
    }
  }
}

void Program::wait(double seconds) {
  auto& loop = process_->mainLoop();
  const auto span = [](double s) {
    return std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(s));
  };
  if (waitsEnd_) return;
  if (!options_.fast) {
    if (promptSession_ && seconds > kWaitSaidAtTheTerminalSeconds) {
      err_ << "the app runs for " << seconds << " s; quit or Ctrl-C ends the wait sooner\n" << std::flush;
    }
    // The loop sleeps until its next timer or post, and the wait's own end is one of them; so is a typed quit or a
    // Ctrl-C, which the terminal's threads post (runInteractive).
    auto due = loop.postAfter(span(seconds), [&loop] { loop.stop(); });
    endRunningWait_ = [&loop] { loop.stop(); };
    loop.run();
    endRunningWait_ = nullptr;
    due.cancel();
    return;
  }
  // On the manual clock time moves in steps of a second, stopping at each timer's time. The replies of requests
  // come over real sockets: at each stop the loop runs until every transfer handed in is over, what other threads
  // were given is done and nothing is due, so a reply lands at the moment of the app's clock its request went out,
  // however long the machine took to answer it, and a picture after the wait is the same in every run. A wait takes
  // no more real time than its replies.
  const auto letIn = [this, &loop] { settle(loop); };
  // What the last command started on other threads (a request, a recorder's preparation) lands first, at the time
  // it was started, as it would within a moment on a phone.
  letIn();
  double left = seconds;
  do {
    const double stepSeconds = std::min(left, 1.0);
    loop.advance(span(stepSeconds), letIn);
    left -= stepSeconds;
  } while (left > 0);
}

bool Program::threadsSettled(platform::RunLoop& loop) {
  // The chat store writes on a thread of its own: a received message is shown once its save has reported back.
  return !process_->hasBackgroundWork() && !VelmoChatModel::mainContext().hasSavesInFlight() && !loop.hasDueWork();
}

bool Program::settle(platform::RunLoop& loop) {
  // A server that does not answer holds a line up once, not at every stop of its waits: for the rest of the line,
  // until its transfers are over, only what other threads were handed is waited for, and its reply lands when it
  // comes.
  if (repliesStalled_) {
    loop.runUntilWoken([this, &loop] { return threadsSettled(loop); }, kLongestReply);
    if (platform::net::HttpClient::transfersInFlight() > 0) return false;
    repliesStalled_ = false;
  }
  const bool settled = loop.runUntilWoken(
      [this, &loop] {
        // Asked in this order, so that what a thread hands on just before it ends (a transfer, a post) is seen.
        return !process_->hasBackgroundWork() && platform::net::HttpClient::transfersInFlight() == 0 &&
               threadsSettled(loop);
      },
      kLongestReply);
  repliesStalled_ = !settled && platform::net::HttpClient::transfersInFlight() > 0;
  return settled;
}

void Program::endWaits() {
  waitsEnd_ = true;
  // Once: a second stop would stop the loop the wait runs in.
  if (auto end = std::exchange(endRunningWait_, nullptr)) end();
}

std::string Program::screen() {
  // The whole screen: the keyboard over the app's window while it is up.
  auto window = ui::Application::shared().keyWindow();
  return window ? ui::describeScreen() : std::string("(no window)\n");
}

void Program::printScreen() { out_ << screen() << std::flush; }

void Program::savePicture(const std::string& path) {
  if (path.empty()) {
    fail() << "cannot: say png FILE, the file to save the screen's picture in\n";
    return;
  }
  // Into a folder that is there: a mistyped folder is said, not made.
  const std::filesystem::path file(path);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    fail() << "cannot: save " << echo(path) << ": there is no folder " << echo(folder.string()) << "\n";
    return;
  }
  auto image = ui::renderScreen();
  const auto bytes = image ? ui::fastPNGRepresentation(*image) : std::nullopt;
  if (!bytes) {
    fail() << "cannot: save the screen's picture as " << echo(path) << ": the picture could not be drawn\n";
    return;
  }
  // What was printed comes before the picture where the picture goes onto standard output or error.
  out_ << std::flush;
  err_ << std::flush;
  const PictureSaved saved = savePictureFile(path, *bytes);
  if (saved.refusal) {
    fail() << "cannot: save the screen's picture as " << echo(path) << ": " << *saved.refusal << "\n";
  } else if (saved.standardStream == STDOUT_FILENO) {
    // Standard output holds the screens and the pictures alone, each whole: the note goes beside them.
    err_ << "saved " << echo(path) << " (onto standard output, after the screens before it)\n";
  } else {
    out_ << "saved " << echo(path) << "\n";
  }
}

Outcome Program::execute(const std::string& line) {
  std::istringstream words(withCommandApart(line));
  std::string command;
  words >> command;
  if (command.empty() || command[0] == '#') return Outcome::Done;
  failed_ = false;
  if (command == "quit" || command == "exit") return Outcome::Quit;
  // Each line may wait for replies anew: a transfer that outlasted the last line's bound may be about to end.
  repliesStalled_ = false;
  // On the manual clock nothing moves between lines: what the app asked of its development server (a command's
  // chained requests, the launch's) has landed before the next line looks, so that the line meets the same app in
  // every run. Another server, which may not answer, is waited for only within a wait.
  if (options_.fast && server_ && process_) settle(process_->mainLoop());
  const size_t handedBefore = ui::Application::shared().openedURLs().size();
  if (command == "help") {
    out_ << kHelp;
  } else if (command == "screen") {
    printScreen();
  } else if (command == "png") {
    savePicture(rest(words));
  } else if (command == "tap") {
    tap(rest(words));
  } else if (command == "type") {
    typeInto(words);
  } else if (command == "return") {
    pressReturnKey(rest(words));
  } else if (command == "pick") {
    pick(words);
  } else if (command == "back") {
    back();
  } else if (command == "swipe") {
    swipe(rest(words));
  } else if (command == "hold") {
    hold(words);
  } else if (command == "pan") {
    pan(words);
  } else if (command == "wait") {
    const std::string value = rest(words);
    if (const auto seconds = plainSeconds(value)) {
      wait(*seconds);
      printScreen();
    } else {
      fail() << "cannot: wait takes plain decimal seconds from 0 to " << kLongestWaitSeconds
             << " (digits with an optional fraction, as 5 or 0.5)" << (value.empty() ? "" : ", not " + echo(value))
             << "\n";
    }
  } else if (command == "network") {
    network(rest(words));
  } else if (command == "wifi") {
    std::string ssid, bssid;
    words >> ssid >> bssid;
    if (ssid.empty() || bssid.empty() || !rest(words).empty()) {
      fail() << "cannot: say wifi SSID BSSID\n";
    } else {
      joinWifi(ssid, bssid);
    }
  } else if (command == "push") {
    push(rest(words));
  } else if (command == "scan") {
    scan(rest(words));
  } else if (command == "open") {
    open(rest(words));
  } else if (command == "screens") {
    if (!rest(words).empty()) {
      fail() << "cannot: screens takes nothing after it\n";
    } else {
      for (const auto& name : ScreenRegistry::shared().classNames()) out_ << name << "\n";
    }
  } else if (command == "web") {
    openWebPage(rest(words));
  } else if (command == "link") {
    followLink(rest(words));
  } else if (command == "page") {
    printPage();
  } else if (command == "stores") {
    openStoreList(rest(words));
  } else if (command == "share") {
    share(words);
  } else if (command == "emotion") {
    emotion(words);
  } else if (command == "messages") {
    messages(words);
  } else if (command == "chatkit") {
    chatKit(words);
  } else if (command == "mic") {
    microphone(rest(words));
  } else if (command == "proximity") {
    proximity(rest(words));
  } else if (command == "contacts") {
    contacts(rest(words));
  } else if (command == "peer") {
    peer(words);
  } else if (command == "users") {
    if (!rest(words).empty()) {
      fail() << "cannot: users takes nothing after it\n";
    } else {
      users(out_);
    }
  } else if (command == "longpress") {
    longPress(rest(words));
  } else if (command == "menu") {
    chooseMenuItem(rest(words));
  } else if (command == "delete") {
    deleteRow(rest(words));
  } else if (command == "background") {
    ui::Application::shared().enterBackground();
  } else if (command == "foreground") {
    ui::Application::shared().enterForeground();
    wait(1.0);
    printScreen();
  } else {
    fail() << "unknown command " << echo(command) << "; `help` lists them\n";
  }
  printHandedAddresses(handedBefore);
  homeClock_.keep(process_->clock().wallNow());
  err_ << std::flush;
  out_ << std::flush;
  return failed_ ? Outcome::Failed : Outcome::Done;
}

void Program::noteTerminalCut(std::string& line) {
  if (!options_.terminalLines || line.size() < kTerminalLineLimit) return;
  // The last character's first byte lies at most three continuation bytes back; when its sequence is longer than
  // what is left, the terminal cut it in two, and what is left would show as the replacement character.
  size_t lead = line.size();
  while (lead > 0 && line.size() - lead < 3 && (static_cast<unsigned char>(line[lead - 1]) & 0xC0) == 0x80) --lead;
  bool cutCharacter = false;
  if (lead > 0) {
    const auto first = static_cast<unsigned char>(line[lead - 1]);
    const size_t length = (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 1;
    cutCharacter = line.size() - (lead - 1) < length;
    if (cutCharacter) line.resize(lead - 1);
  }
  err_ << "the line reached the terminal's limit of " << kTerminalLineLimit << " bytes: anything typed past it was lost"
       << (cutCharacter ? ", and the character cut there dropped" : "")
       << "; a longer line goes through a script (--script FILE)\n"
       << std::flush;
}

bool Program::run(std::istream& in, const std::string& source, bool stopOnError) {
  std::string line;
  bool allDone = true;
  for (long number = 1; std::getline(in, line); ++number) {
    noteTerminalCut(line);
    // A script written on Windows ends its lines with a carriage return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const Outcome outcome = execute(line);
    if (outcome == Outcome::Quit) break;
    if (outcome == Outcome::Failed) {
      allDone = false;
      if (stopOnError) {
        err_ << source << ":" << number << ": stopped at: " << echo(line) << "\n" << std::flush;
        break;
      }
    }
  }
  return allDone;
}

namespace {

// The pipe the Ctrl-C handler writes to and runInteractive's thread watches. Made once and kept open for the
// program's life, so that a handler that runs late never writes into a descriptor reused for another file.
int ctrlCPipe[2] = {-1, -1};

void noteCtrlC(int) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t written = ::write(ctrlCPipe[1], "i", 1);
  errno = saved;
}

bool ctrlCPipeReady() {
  if (ctrlCPipe[0] >= 0) return true;
  if (::pipe2(ctrlCPipe, O_CLOEXEC | O_NONBLOCK) == 0) return true;
  ctrlCPipe[0] = ctrlCPipe[1] = -1;
  return false;
}

// How many of the lines, up to the first quit, are commands (not blank, not comments).
size_t commandsBeforeQuit(const std::deque<std::string>& lines) {
  size_t commands = 0;
  for (const std::string& line : lines) {
    if (isQuit(line)) break;
    std::istringstream words(line);
    std::string first;
    if (words >> first && first[0] != '#') ++commands;
  }
  return commands;
}

}  // namespace

bool Program::runInteractive(std::shared_ptr<std::istream> in) {
  auto& loop = process_->mainLoop();
  const bool prompt = waitsEndAtTheTerminal();
  // Lines wait here until the command before them has finished: a `wait` runs the loop, which must not start
  // the next command inside it. The reader may outlive this call (it waits on the terminal when "quit" comes):
  // it shares only this box and the input, and cleared functions tell its late posts, and the Ctrl-C watcher's,
  // that the program has moved on.
  struct Inbox {
    std::mutex mutex;
    std::deque<std::string> lines;
    bool ended = false;
    // A quit was typed at the terminal: the program ends at once, whatever runs or waits its turn.
    bool quitTyped = false;
    std::shared_ptr<std::function<void()>> pump;
    std::shared_ptr<std::function<void()>> ctrlC;
  };
  auto inbox = std::make_shared<Inbox>();
  bool busy = false;
  bool quitting = false;
  bool endedByCtrlC = false;
  inbox->pump = std::make_shared<std::function<void()>>([&] {
    bool quitTyped = false;
    {
      std::lock_guard lock(inbox->mutex);
      quitTyped = inbox->quitTyped;
    }
    // Called from within the running command's wait, which then ends.
    if (quitTyped) endWaits();
    if (busy || quitting) return;
    busy = true;
    for (;;) {
      std::string line;
      {
        std::lock_guard lock(inbox->mutex);
        if (inbox->quitTyped) {
          quitting = true;
          if (const size_t skipped = commandsBeforeQuit(inbox->lines)) {
            err_ << "quit: the " << skipped << " command" << (skipped == 1 ? "" : "s")
                 << " typed before it did not run\n"
                 << std::flush;
          }
          break;
        }
        if (inbox->lines.empty()) {
          quitting = inbox->ended;
          break;
        }
        line = std::move(inbox->lines.front());
        inbox->lines.pop_front();
      }
      noteTerminalCut(line);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const Outcome outcome = execute(line);
      waitsEnd_ = false;
      if (outcome == Outcome::Quit) {
        quitting = true;
        break;
      }
    }
    busy = false;
    if (quitting) loop.stop();
  });
  inbox->ctrlC = std::make_shared<std::function<void()>>([&] {
    if (quitting) return;
    if (!busy) {
      // At the prompt Ctrl-C ends the program, as it does any program's at a shell.
      quitting = true;
      endedByCtrlC = true;
      loop.stop();
      return;
    }
    // The terminal drops what it held unread at Ctrl-C; so are the lines it handed on while the command ran.
    size_t dropped = 0;
    {
      std::lock_guard lock(inbox->mutex);
      dropped = commandsBeforeQuit(inbox->lines);
      inbox->lines.clear();
    }
    err_ << "Ctrl-C: the command waits no more";
    if (dropped > 0) {
      err_ << ", and the " << dropped << " command" << (dropped == 1 ? "" : "s") << " typed meanwhile will not run";
    }
    err_ << " (Ctrl-C at the prompt ends velmo)\n" << std::flush;
    endWaits();
  });
  auto post = [inbox, handle = loop.handle()] {
    handle.post([inbox] {
      std::shared_ptr<std::function<void()>> pump;
      {
        std::lock_guard lock(inbox->mutex);
        pump = inbox->pump;
      }
      if (pump) (*pump)();
    });
  };
  std::thread reader([inbox, post, prompt, in = std::move(in)] {
    for (std::string line; std::getline(*in, line);) {
      {
        std::lock_guard lock(inbox->mutex);
        if (prompt && isQuit(line)) inbox->quitTyped = true;
        inbox->lines.push_back(std::move(line));
      }
      post();
    }
    {
      std::lock_guard lock(inbox->mutex);
      inbox->ended = true;
    }
    post();
  });
  // Ctrl-C comes as a signal, which every thread but this watcher keeps blocked (start()); the handler only writes
  // a byte, which the watcher hands to the main loop.
  std::thread watcher;
  struct sigaction before {};
  if (prompt && ctrlCPipeReady()) {
    char leftover[64];
    while (::read(ctrlCPipe[0], leftover, sizeof leftover) > 0) {
    }
    struct sigaction action {};
    action.sa_handler = noteCtrlC;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &before);
    watcher = std::thread([inbox, handle = loop.handle()] {
      sigset_t interrupt;
      sigemptyset(&interrupt);
      sigaddset(&interrupt, SIGINT);
      pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
      for (;;) {
        pollfd readable{ctrlCPipe[0], POLLIN, 0};
        if (::poll(&readable, 1, -1) < 0 && errno != EINTR) break;
        char bytes[64];
        const ssize_t n = ::read(ctrlCPipe[0], bytes, sizeof bytes);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0 || std::find(bytes, bytes + n, 'q') != bytes + n) break;
        handle.post([inbox] {
          std::shared_ptr<std::function<void()>> ctrlC;
          {
            std::lock_guard lock(inbox->mutex);
            ctrlC = inbox->ctrlC;
          }
          if (ctrlC) (*ctrlC)();
        });
      }
      pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    });
  }
  promptSession_ = prompt;
  loop.run();
  promptSession_ = false;
  if (watcher.joinable()) {
    ::sigaction(SIGINT, &before, nullptr);
    [[maybe_unused]] const ssize_t written = ::write(ctrlCPipe[1], "q", 1);
    watcher.join();
  }
  bool readerDone = false;
  {
    std::lock_guard lock(inbox->mutex);
    inbox->pump.reset();
    inbox->ctrlC.reset();
    readerDone = inbox->ended;
  }
  if (readerDone) {
    reader.join();
  } else {
    reader.detach();
  }
  return !endedByCtrlC;
}

}  // namespace velmo_app
