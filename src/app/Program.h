#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "app/HomeClock.h"
#include "app/HomeLock.h"
#include "platform/runtime/NotificationCenter.h"

namespace devserver {
class DevServer;
}
namespace platform {
class Process;
class RunLoop;
namespace im {
class InProcessImService;
}
}  // namespace platform
namespace ui {
class DatePicker;
class View;
class ViewController;
class WebView;
}  // namespace ui

namespace velmo_app {

struct ShareDemo;

struct ProgramOptions {
  // The app container; made when missing.
  std::filesystem::path home;
  // The read-only app bundle.
  std::filesystem::path bundle;
  // The device profile (JSON); none: the bundled default.
  std::optional<std::filesystem::path> deviceFile;
  // Another server for every host; none: the embedded development server.
  std::optional<std::string> serverUrl;
  // The embedded server's port; none: the setting "DEV_SERVER_PORT" (0 there or here: any free port).
  std::optional<int> port;
  // Run on the manual clock: "wait" moves time on at once.
  bool fast = false;
  // The app's console log goes to standard error as well as to Library/Logs/console.log.
  bool verbose = false;
  // Whether start() prints the first screen.
  bool printFirstScreen = true;
  // Lines are typed at a terminal, which passes on at most kTerminalLineLimit bytes of each.
  bool terminalLines = false;
};

// The most of a line a terminal passes on (Linux keeps 4095 bytes of a line typed in its line editing; the rest
// is lost before the program reads it).
inline constexpr size_t kTerminalLineLimit = 4095;

// The longest `wait`: past an hour a person means something else, and the manual clock would step for ever.
inline constexpr double kLongestWaitSeconds = 3600;

// A wait at a terminal longer than this says how to end it sooner.
inline constexpr double kWaitSaidAtTheTerminalSeconds = 10;

// A port number as `--port` and the setting "DEV_SERVER_PORT" take it: plain decimal digits from 0 (any free port)
// to 65535; none for anything else ("45678x", "-1", "+80", " 80", "0x50", "").
std::optional<int> portNumberOf(std::string_view text);

// The embedded server's port when --port is not given: the setting "DEV_SERVER_PORT" (the environment's
// VELMO_DEV_SERVER_PORT before the bundle's), read by portNumberOf; none when it is no port number, which
// defaultServerPortRefusal() then says. Read from the current Process's settings.
std::optional<int> defaultServerPort();
// Why the setting is refused, naming where it was given: "VELMO_DEV_SERVER_PORT takes a port number ...".
std::string defaultServerPortRefusal();

// The code every verification code of the run is, for scripts on a machine the person trusts: the environment's
// VELMO_DEV_SERVER_CODE, 4 to 8 digits; none when it is not set or is refused, which fixedServerCodeRefusal() then
// says ("VELMO_DEV_SERVER_CODE takes 4 to 8 digits ...", none when there is nothing to refuse).
std::optional<std::string> fixedServerCode();
std::optional<std::string> fixedServerCodeRefusal();

// What one command came to.
enum class Outcome { Done, Failed, Quit };

// The `velmo` program: the app headless in one Process, with its device profile and, by default, the local
// development server, taking commands one per line. What the app shows goes to `out`; what the program could
// not do goes to `err`. Main thread.
class Program {
 public:
  Program(ProgramOptions options, std::ostream& out, std::ostream& err);
  // Errors go to `out` as well.
  Program(ProgramOptions options, std::ostream& out);
  ~Program();

  // Takes the home (refused while another program runs on it), starts the server and launches the app; false
  // (with the reason written out) when it cannot.
  bool start();
  // One command; Quit for "quit", Failed (with the reason on `err`) when it could not be carried out.
  Outcome execute(const std::string& line);
  // Reads commands until the input ends or "quit", each run as it comes. With `stopOnError`, stops at the first
  // that fails, naming `source` and the line; false when a command failed.
  bool run(std::istream& in, const std::string& source = "input", bool stopOnError = false);
  // A person at the terminal: the app lives while the next line is awaited (the main loop runs, its timers fire
  // and replies come in), each line read on a thread of its own and run on the main loop in turn. After "quit" the
  // reader may still be blocked on the input (a terminal cannot be interrupted), so it shares ownership of it.
  // Lines typed at a terminal (ProgramOptions::terminalLines, on the real clock) are a prompt's: "quit" ends the
  // program at once, the running command's waiting included, and Ctrl-C ends the running command's waiting (and,
  // at the prompt, the program). False when Ctrl-C at the prompt ended it.
  bool runInteractive(std::shared_ptr<std::istream> in);
  // The key window's screen as text.
  std::string screen();
  // Runs the app for `seconds`: real time, or at once on the manual clock, letting network replies in. At a
  // terminal, a typed "quit" or Ctrl-C ends it sooner.
  void wait(double seconds);

  platform::Process& process() { return *process_; }
  int serverPort() const;

 private:
  // Writes the reason to `err` and marks the command failed.
  std::ostream& fail();
  // A line as long as the terminal's limit was cut there: says so, and drops a character cut in two at its end.
  void noteTerminalCut(std::string& line);
  bool loadDevice();
  // The device file's folder, which its files (and those `scan` and `pick` name without a folder) are named from.
  std::filesystem::path deviceFolder() const;
  bool startServer();
  void printScreen();
  // "png FILE": the screen's picture, into a folder that is there, where the person named it (app/PictureFile.h).
  void savePicture(const std::string& path);
  // Whether `quit` and Ctrl-C end the waits of lines typed at a terminal: on the real clock (on the manual one a
  // wait takes no time, and lines are read as a script's).
  bool waitsEndAtTheTerminal() const { return options_.terminalLines && !options_.fast; }
  // The running command waits no more: its current wait ends now, and any it has left ends at once.
  void endWaits();
  // On the manual clock: whether what other threads were handed is done and nothing is due now.
  bool threadsSettled(platform::RunLoop& loop);
  // On the manual clock: runs the loop until every request handed in has had its reply and its completion, and
  // threadsSettled; false when that took longer than a server that answers could (10 s of real time), and then, for
  // the rest of the line or until those transfers are over, without waiting for them.
  bool settle(platform::RunLoop& loop);

  // Navigation and touches (ProgramTouch.cpp).
  void tap(const std::string& target);
  // Taps the segment of that title on a segmented control; false when no segment is meant.
  bool tapSegment(const std::string& title, int taps);
  void typeInto(std::istringstream& words);
  // The return key of the field's keyboard, the field taking the keyboard first when it has not.
  void pressReturnKey(const std::string& target);
  void back();
  void swipe(const std::string& direction);
  // "hold #ID SECONDS [out]": a finger kept on a control while the app runs, then lifted, after sliding off.
  void hold(std::istringstream& words);
  void pan(std::istringstream& words);
  void pick(std::istringstream& words);
  void pickImage(const std::string& source, const std::string& what);
  void pickDate(ui::DatePicker& picker, const std::string& day);
  void open(const std::string& name);
  // Pushes the screen on the current stack and prints it; says why not when no stack is on screen.
  void push(const std::shared_ptr<ui::ViewController>& screen);
  // The view `target` names: "#ID", "[IMAGE]", "@X,Y" or visible text; null with the reason given.
  std::shared_ptr<ui::View> findTarget(const std::string& target);
  // Whether the progress HUD covers the view's centre.
  bool blockedByHud(ui::View& view);

  // The device and its network, pushes, the app's life (ProgramDevice.cpp).
  void network(const std::string& kind);
  void joinWifi(const std::string& ssid, const std::string& bssid);
  void push(const std::string& payload);
  void microphone(const std::string& source);
  void proximity(const std::string& state);
  void contacts(const std::string& answer);
  // Holds a picture file up to the camera: as named, else in the device file's folder.
  void scan(const std::string& file);

  // The web container (ProgramWeb.cpp).
  void openWebPage(const std::string& target);
  // A chain brand's store list in the store-list screen, as the chain stores screen opens it.
  void openStoreList(const std::string& brandId);
  void followLink(const std::string& text);
  void printPage();
  // The links of the web page on screen, which "link" follows.
  void printLinks();
  // One line for each address the app has handed to another app since `from` of them were (a call, a map).
  void printHandedAddresses(size_t from);
  // Runs the app until the page has loaded (or failed).
  void settleWebPage(ui::WebView& page);
  // The page of the screen on top of the current stack, if it shows one.
  std::shared_ptr<ui::WebView> topWebPage() const;

  // The share panel and the scripted sharing service (ProgramShare.cpp).
  void share(std::istringstream& words);

  // The chat kit's emotion panel on a screen of its own (ProgramEmotion.cpp).
  void emotion(std::istringstream& words);
  // The chat kit's message rows, one of each kind, on a screen of their own (ProgramMessages.cpp).
  void messages(std::istringstream& words);
  // The chat kit's base chat screen with its input bar on a screen of its own (ProgramChatKit.cpp).
  void chatKit(std::istringstream& words);
  // Other users on the messaging service (ProgramPeers.cpp).
  void peer(std::istringstream& words);
  // The demo world's users, whom `peer` takes.
  void users(std::ostream& to);
  // A long press, and the command of the edit menu it opened (ProgramBubbleMenu.cpp).
  void longPress(const std::string& target);
  void chooseMenuItem(const std::string& title);

  // The demo stores' hot-chat rooms on the program's messaging service, with their members; with the embedded
  // server, each with the world's first history of the room, in that server's addresses. A room the service has
  // already (kept by the server from an earlier run) stays as it is.
  static void createDemoRooms(platform::im::InProcessImService& messaging, const devserver::DevServer* server);

  // Starts printing the outcome of every share, whichever screen's panel it came from (ProgramShare.cpp).
  void watchShares();
  // Swipes the row that shows the text (a part of it, when no view shows all of it) and taps its delete
  // button (ProgramRows.cpp).
  void deleteRow(const std::string& text);

  // First, so that it goes last: the home is let go once the app and the server have written what they keep.
  HomeLock homeLock_;
  // The latest moment the home has seen, which this run's clock starts after and keeps as it goes.
  HomeClock homeClock_;
  ProgramOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  bool failed_ = false;
  // Set by endWaits() until the command ends: every wait ends at once.
  bool waitsEnd_ = false;
  // A settle on the manual clock gave up on a reply that did not come: the next ones of the line wait for no
  // transfer until none is in flight.
  bool repliesStalled_ = false;
  // While a wait runs on the real clock: ends it.
  std::function<void()> endRunningWait_;
  // While runInteractive reads lines typed at a terminal: quit and Ctrl-C end waits.
  bool promptSession_ = false;
  std::unique_ptr<platform::Process> process_;
  std::unique_ptr<devserver::DevServer> server_;
  std::shared_ptr<ShareDemo> shareDemo_;
  // Prints the outcome of every share (ProgramShare.cpp).
  platform::ObserverToken shareReports_;
  std::shared_ptr<platform::im::InProcessImService> messaging_;
  // What start() says of the embedded server, held until the server answers from what it keeps.
  std::string serverNotes_;
};

// The program's command line (see kUsage in CommandLine.cpp); the exit status.
int runVelmo(int argc, char** argv);

// Ends the process with `status` after the app has ended, its output written out, without the shared libraries'
// finalisers (ProcessEnd.cpp). A reader thread may still be waiting on standard input.
[[noreturn]] void endProcessAtOnce(int status);

}  // namespace velmo_app
