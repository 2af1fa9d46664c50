#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace devserver {
class DevServer;
}
namespace platform {
class Process;
}
namespace ui {
class WebView;
}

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
  // Run on the manual clock: "wait" moves time on at once.
  bool fast = false;
  // How long start() lets the app run before it prints the first screen (start-up requests settle meanwhile).
  double settleSeconds = 1.5;
  // Whether start() prints the first screen.
  bool printFirstScreen = true;
};

// The `velmo` program: the app headless in one Process, with its device profile and, by default, the local
// development server, taking commands one per line. Main thread.
class Program {
 public:
  Program(ProgramOptions options, std::ostream& out);
  ~Program();

  // Starts the server and launches the app; false (with the reason written out) when it cannot.
  bool start();
  // One command; false for "quit". Unknown commands and failed actions are reported, not fatal.
  bool execute(const std::string& line);
  // Reads commands until the input ends or "quit".
  void run(std::istream& in);
  // The key window's screen as text.
  std::string screen();
  // Runs the app for `seconds`: real time, or at once on the manual clock, letting network replies in.
  void wait(double seconds);

  platform::Process& process() { return *process_; }

 private:
  bool loadDevice();
  void printScreen();
  // The web container and share commands.
  void openWebPage(const std::string& target);
  void followLink(const std::string& text);
  // The links of the web page on screen, which "link" follows.
  void printLinks();
  // Runs the app until the page has loaded (or failed).
  void settleWebPage(ui::WebView& page);
  // The page of the screen on top of the current stack, if it shows one.
  std::shared_ptr<ui::WebView> topWebPage() const;
  void share(std::istringstream& words);

  ProgramOptions options_;
  std::ostream& out_;
  std::unique_ptr<platform::Process> process_;
  std::unique_ptr<devserver::DevServer> server_;
  std::shared_ptr<ShareDemo> shareDemo_;
};

// The program's command line: velmo [--home DIR] [--device FILE] [--server URL] [--script FILE] [--fast].
int runVelmo(int argc, char** argv);

}  // namespace velmo_app
