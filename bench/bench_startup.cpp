// Start-up of `velmo --fast` as a person meets it: a whole process, from exec to exit, that prints the first
// screen and quits, beside a program that loads the same shared objects and exits (the floor; the benchmark checks
// that it loads each of them, and no other), run in turn. The command timed is the one a user runs, whose
// development server starts inside it; the app alone, talking to a development server in this program
// (`--server`), is timed beside it, so that what the embedded server costs shows. The first launch starts on an empty
// container; the second on one whose guide was seen, where the business tab comes first; another second launch on one
// where a person registered an account, whose automatic login sends the password the server keeps only as a slow salted
// hash (registered as a script may, with the run's codes fixed by VELMO_DEV_SERVER_CODE). That launch quits at once
// as the others do; and it is timed again until its automatic login's reply is in, in turn with the same on a home
// where the demo account is logged in (whose password the server holds as shipped), so the hash's cost at a launch
// shows. A row whose launches could not be prepared or did not all show what they should prints "failed" for its
// figure, never one measured on something else, and the run fails. Peak resident memory is the second launch's, from
// the kernel's account of the child, and that of a walk through what a person does on a first day: the guide, logging
// in, every tab, the merchant's room, a text and a photo sent there and a voice message played. The walk runs as a
// script that stops at the first command that cannot be done, and a walk that stops is a failure, not a figure. Idle
// wake-ups are counted over the threads of an interactive `velmo` left alone: on the first launch's guide, with nothing
// due, and on two tabs, where the business tab's hot-chat strip rolls every 3 s, shown or not.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "RunThenReport.h"
#include "devserver/DevServer.h"
#include "platform/runtime/Process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

struct Ran {
  double milliseconds = 0;
  double peakMiB = 0;
  bool exitedWell = false;
};

// Starts `args` with `input` as standard input and `output` as standard output and error, and waits for it; the
// environment is this program's, with `environment` added.
Ran runProcess(std::vector<std::string> args, const fs::path& input, const fs::path& output,
               const std::vector<std::string>& environment = {}) {
  std::vector<char*> envp;
  for (char** variable = environ; *variable; ++variable) envp.push_back(*variable);
  std::vector<std::string> added = environment;
  for (auto& variable : added) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  Ran ran;
  pid_t pid = 0;
  const auto started = SteadyClock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return ran;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return ran;
  ran.milliseconds = std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
  ran.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  ran.exitedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ran;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shared objects a program loads at its start, as the dynamic loader lists them without running the program
// (each by the file it resolved to, or by its name when it has no file of its own), in order of name.
std::vector<std::string> loadedObjects(const std::string& program, const fs::path& work) {
  const fs::path listed = work / "loaded.txt";
  runProcess({program}, "/dev/null", listed, {"LD_TRACE_LOADED_OBJECTS=1"});
  std::vector<std::string> objects;
  std::istringstream lines(readAll(listed));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, arrow, file;
    words >> name >> arrow >> file;
    if (!name.empty()) objects.push_back(arrow == "=>" ? file : name);
  }
  std::sort(objects.begin(), objects.end());
  return objects;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Setup {
  fs::path work;
  fs::path home;        // the container a launch runs on
  fs::path prepared;    // the container after a first launch through the guide
  fs::path registered;  // the container after a launch that registered an account, logged in at the end
  fs::path demo;        // the container after a launch that logged the demo account in
  // Why a container could not be made as it should be; empty when it was.
  std::string preparedFault;
  std::string registeredFault;
  std::string demoFault;
  fs::path loginInput;  // the first screen, the automatic login's reply, then the end
  fs::path quitInput;   // "quit": the first screen, then the end
  fs::path walkInput;   // a first day's walk, as a script
  fs::path output;
  // The shared objects velmo loads at its start, and whether the floor loads the very same: a floor that loads
  // fewer would credit the app with the loader's work on the rest.
  std::vector<std::string> velmoLoads;
  bool floorLoadsTheSame = false;
  // The app-alone side's development server runs here, so that those figures are the app's own: on a phone the
  // servers are elsewhere.
  std::unique_ptr<platform::Process> serverProcess;
  std::unique_ptr<devserver::DevServer> server;
  std::string serverUrl;
};

Setup& setup() {
  static Setup s = [] {
    Setup made;
    made.work = fs::temp_directory_path() / ("velmo-bench-startup-" + std::to_string(::getpid()));
    fs::remove_all(made.work);
    fs::create_directories(made.work);
    made.home = made.work / "home";
    made.prepared = made.work / "prepared";
    made.registered = made.work / "registered";
    made.demo = made.work / "demo";
    made.loginInput = made.work / "login.txt";
    made.quitInput = made.work / "quit.txt";
    made.output = made.work / "output.txt";
    made.velmoLoads = loadedObjects(VELMO_PROGRAM, made.work);
    made.floorLoadsTheSame =
        !made.velmoLoads.empty() && loadedObjects(VELMO_FLOOR_PROGRAM, made.work) == made.velmoLoads;
    platform::ProcessOptions options;
    options.bundle = fs::path(VELMO_SOURCE_DIR) / "resources";
    made.serverProcess = std::make_unique<platform::Process>(options);
    const platform::Process::Scope scope(*made.serverProcess);
    made.server = std::make_unique<devserver::DevServer>();
    if (made.server->start(0)) made.serverUrl = made.server->baseUrl();
    std::ofstream(made.quitInput) << "quit\n";
    made.walkInput = made.work / "walk.txt";
    std::ofstream(made.walkInput)
        << "swipe left\nswipe left\ntap #guide.start\nwait 5\n"
           "tap 我的\nopen LoginViewController\ntype #login.phone 13800000000\n"
           "type #login.password velmo2026\ntap #login.submit\nwait 5\n"
           "tap 周边\nwait 2\ntap 发现\nwait 2\ntap 消息\nwait 2\ntap 通知\nwait 5\n"
           "tap 周末咖啡买一送一\nwait 2\nback\ntap 我的\nwait 2\n"
           "tap 商家\nwait 2\ntap #business.chat\nwait 2\n"
           "type #inputBar.text 今天有什么推荐？\nreturn #inputBar.text\n"
           "tap #inputBar.multiMedia\ntap [icon_chatpanel_photo]\npick photo street.png\nwait 2\n"
           "peer u-2002 voice g-1001\nwait 2\ntap #message.last\nwait 2\n"
           "back\nquit\n";
    // What a preparing launch left undone: a script stops at the first command that cannot be done, and velmo then
    // exits with a failure.
    const auto fault = [&made](const Ran& ran) {
      return ran.exitedWell ? std::string() : "velmo did not finish:\n" + readAll(made.output);
    };
    const fs::path guide = made.work / "guide.txt";
    std::ofstream(guide) << "swipe left\nswipe left\ntap #guide.start\nquit\n";
    made.preparedFault =
        fault(runProcess({VELMO_PROGRAM, "--fast", "--home", made.prepared.string()}, guide, made.output));
    // In --fast a wait first lets every request in flight be answered: the login's reply is in when it ends.
    std::ofstream(made.loginInput) << "wait 0\nquit\n";
    // The code every verification code of this run is, as a script on a machine of its own may fix it.
    constexpr const char* kFixedCode = "246810";
    const fs::path registration = made.work / "register.txt";
    std::ofstream(registration) << "swipe left\nswipe left\ntap #guide.start\ntap 我的\nopen LoginViewController\n"
                                   "tap 注册\ntype #register.phone 13900000001\ntap #register.getCode\n"
                                   "type #register.code "
                                << kFixedCode
                                << "\ntap 下一步\nwait 2\n"
                                   "type #registerInfo.nickName 新朋友\ntype #registerInfo.password secret1\n"
                                   "tap #registerInfo.terms\nback\ntap 完成\nwait 2\n"
                                   "tap #profile.female\ntap 提交\nwait 3\nquit\n";
    made.registeredFault = fault(
        runProcess({VELMO_PROGRAM, "--fast", "--home", made.registered.string(), "--script", registration.string()},
                   made.quitInput, made.output, {std::string("VELMO_DEV_SERVER_CODE=") + kFixedCode}));
    // The server keeps the account it registered, with its password as a hash.
    if (made.registeredFault.empty() &&
        readAll(made.registered / "DevServer" / "profiles.json").find("\"13900000001\"") == std::string::npos) {
      made.registeredFault = "the registration kept no account:\n" + readAll(made.output);
    }
    const fs::path demoLogin = made.work / "demo-login.txt";
    std::ofstream(demoLogin) << "swipe left\nswipe left\ntap #guide.start\ntap 我的\nopen LoginViewController\n"
                                "type #login.phone 13800000000\ntype #login.password velmo2026\ntap #login.submit\n"
                                "wait 5\nquit\n";
    made.demoFault =
        fault(runProcess({VELMO_PROGRAM, "--fast", "--home", made.demo.string(), "--script", demoLogin.string()},
                         made.quitInput, made.output));
    return made;
  }();
  return s;
}

struct Samples {
  std::vector<double> app;    // the command a user runs, its server inside
  std::vector<double> alone;  // the app alone, its server in this program
  std::vector<double> floor;
  std::vector<double> peak;
  // Its benchmark stopped with an error: what samples there are measure no row.
  bool failed = false;
};
Samples gFirst;
Samples gSecond;
Samples gRegistered;
std::vector<double> gWalkPeak;

// Whether the printed screens show one of the texts, which '|' parts.
bool showsAny(const std::string& printed, std::string_view texts) {
  for (size_t from = 0;;) {
    const size_t bar = texts.find('|', from);
    if (printed.find(texts.substr(from, bar - from)) != std::string::npos) return true;
    if (bar == std::string_view::npos) return false;
    from = bar + 1;
  }
}

// One launch of each of the three, in turn (which goes first rotates); the user's command's time is the
// benchmark's.
void launchBesideFloor(benchmark::State& state, const fs::path* from, const std::string& fromFault,
                       const fs::path& input, Samples& samples, const char* firstScreenShows) {
  Setup& s = setup();
  int turn = 0;
  for (auto _ : state) {
    if (!fromFault.empty()) {
      samples.failed = true;
      state.SkipWithError(("its container could not be made: " + fromFault).c_str());
      break;
    }
    Ran app;
    Ran alone;
    Ran floor;
    const auto fresh = [&] {
      fs::remove_all(s.home);
      if (from) fs::copy(*from, s.home, fs::copy_options::recursive);
    };
    bool shown = true;
    const auto launchApp = [&] {
      fresh();
      app = runProcess({VELMO_PROGRAM, "--fast", "--home", s.home.string()}, input, s.output);
      shown = shown && showsAny(readAll(s.output), firstScreenShows);
    };
    const auto launchAlone = [&] {
      fresh();
      alone =
          runProcess({VELMO_PROGRAM, "--fast", "--home", s.home.string(), "--server", s.serverUrl}, input, s.output);
      shown = shown && showsAny(readAll(s.output), firstScreenShows);
    };
    const auto launchFloor = [&] { floor = runProcess({VELMO_FLOOR_PROGRAM}, s.quitInput, s.work / "floor.txt"); };
    const std::function<void()> order[3] = {launchApp, launchAlone, launchFloor};
    for (int i = 0; i < 3; ++i) order[(turn + i) % 3]();
    ++turn;
    if (!s.floorLoadsTheSame) {
      samples.failed = true;
      state.SkipWithError("the floor does not load the shared objects velmo loads");
      break;
    }
    if (!app.exitedWell || !alone.exitedWell || !floor.exitedWell || !shown) {
      samples.failed = true;
      state.SkipWithError(("velmo did not show its first screen:\n" + readAll(s.output)).c_str());
      break;
    }
    state.SetIterationTime(app.milliseconds / 1000.0);
    samples.app.push_back(app.milliseconds);
    samples.alone.push_back(alone.milliseconds);
    samples.floor.push_back(floor.milliseconds);
    samples.peak.push_back(app.peakMiB);
  }
  state.counters["floor_ms"] = median(samples.floor);
  state.counters["alone_ms"] = median(samples.alone);
  state.counters["ratio"] = median(samples.floor) > 0 ? median(samples.app) / median(samples.floor) : 0;
  state.counters["peak_MiB"] = median(samples.peak);
}

void BM_FirstLaunch(benchmark::State& state) {
  launchBesideFloor(state, nullptr, {}, setup().quitInput, gFirst, "[guide568_1]");
}
void BM_SecondLaunch(benchmark::State& state) {
  launchBesideFloor(state, &setup().prepared, setup().preparedFault, setup().quitInput, gSecond, "TabBarButton");
}
void BM_SecondLaunchRegistered(benchmark::State& state) {
  // Its first screen waits for the automatic login, as every launch with an account logged in does, unless the
  // login's reply came first.
  launchBesideFloor(state, &setup().registered, setup().registeredFault, setup().quitInput, gRegistered,
                    "正在登录|TabBarButton");
}

// The launches until the automatic login's reply on a home with a registered account, whose password the server
// keeps as a salted hash, and on one with the demo account, whose password it holds as shipped: one of each in turn
// (which goes first alternates), so that a busy moment of the machine slows both alike. A run is a failure unless
// both logins went through.
std::vector<double> gInTurnRegistered;
std::vector<double> gInTurnDemo;
bool gInTurnFailed = false;
void BM_LoginReplyInTurn(benchmark::State& state) {
  Setup& s = setup();
  int turn = 0;
  for (auto _ : state) {
    if (const std::string fault = s.registeredFault + s.demoFault; !fault.empty()) {
      gInTurnFailed = true;
      state.SkipWithError(("a container could not be made: " + fault).c_str());
      break;
    }
    bool shown = true;
    const auto launch = [&](const fs::path& from, std::vector<double>& samples) {
      fs::remove_all(s.home);
      fs::copy(from, s.home, fs::copy_options::recursive);
      const Ran ran = runProcess({VELMO_PROGRAM, "--fast", "--home", s.home.string()}, s.loginInput, s.output);
      const std::string printed = readAll(s.output);
      shown =
          shown && ran.exitedWell && showsAny(printed, "TabBarButton") && printed.find("登录成功") != std::string::npos;
      samples.push_back(ran.milliseconds);
      return ran.milliseconds;
    };
    double both = 0;
    if (turn++ % 2 == 0) {
      both += launch(s.registered, gInTurnRegistered);
      both += launch(s.demo, gInTurnDemo);
    } else {
      both += launch(s.demo, gInTurnDemo);
      both += launch(s.registered, gInTurnRegistered);
    }
    if (!shown) {
      gInTurnFailed = true;
      state.SkipWithError(("velmo did not log in:\n" + readAll(s.output)).c_str());
      break;
    }
    state.SetIterationTime(both / 1000.0);
  }
  state.counters["registered_ms"] = median(gInTurnRegistered);
  state.counters["demo_ms"] = median(gInTurnDemo);
}

bool gWalkFailed = false;

// Only its peak memory counts: the walk's time is mostly the screens' own simulated waits.
void BM_WalkedLaunch(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    fs::remove_all(s.home);
    // A script stops at the first command that cannot be done and velmo then exits with a failure.
    const Ran app = runProcess({VELMO_PROGRAM, "--fast", "--home", s.home.string(), "--script", s.walkInput.string()},
                               s.quitInput, s.output);
    if (!app.exitedWell) {
      gWalkFailed = true;
      state.SkipWithError(("velmo did not finish the walk:\n" + readAll(s.output)).c_str());
      break;
    }
    state.SetIterationTime(app.milliseconds / 1000.0);
    gWalkPeak.push_back(app.peakMiB);
  }
  state.counters["peak_MiB"] = median(gWalkPeak);
}

// Enough rounds that a median on a busy machine does not move across a target from one run to the next.
BENCHMARK(BM_FirstLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(61);
BENCHMARK(BM_SecondLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(61);
BENCHMARK(BM_SecondLaunchRegistered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(61);
BENCHMARK(BM_LoginReplyInTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(61);
BENCHMARK(BM_WalkedLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The context switches of every thread of `pid` so far, by thread.
std::vector<std::pair<std::string, long>> contextSwitches(pid_t pid) {
  std::vector<std::pair<std::string, long>> threads;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream status(task.path() / "status");
    long switches = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
        switches += std::stol(line.substr(line.find(':') + 1));
      }
    }
    threads.emplace_back(task.path().filename().string(), switches);
  }
  return threads;
}

// A command typed into an interactive `velmo` (none for the first screen) and what the screen it leads to shows.
struct Step {
  const char* command;
  const char* shows;
};

// Wake-ups a second of an interactive `velmo` on `home` (the server's threads are not counted: they are this
// program's), left alone for `idle` once each step's screen is out and `settle` has passed; -1 when it could not
// be run.
double idleWakeUpsPerSecond(const fs::path& home, const std::string& serverUrl, const std::vector<Step>& steps,
                            std::chrono::milliseconds settle, std::chrono::milliseconds idle) {
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return -1;
  if (::pipe2(output, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {VELMO_PROGRAM, "--home", home.string(), "--server", serverUrl};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  double perSecond = -1;
  if (spawned == 0) {
    std::string printed;
    char buffer[4096];
    bool reached = true;
    for (const auto& step : steps) {
      // Only what the command led to counts: the screen before it may show the same.
      const size_t from = printed.size();
      if (step.command) {
        const std::string line = std::string(step.command) + "\n";
        if (::write(input[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) reached = false;
      }
      while (reached && printed.find(step.shows, from) == std::string::npos) {
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n <= 0) break;
        printed.append(buffer, static_cast<size_t>(n));
      }
      reached = reached && printed.find(step.shows, from) != std::string::npos;
    }
    if (reached) {
      std::this_thread::sleep_for(settle);
      const auto before = contextSwitches(pid);
      std::this_thread::sleep_for(idle);
      const auto after = contextSwitches(pid);
      long woken = 0;
      for (const auto& [thread, switches] : after) {
        auto seen = std::find_if(before.begin(), before.end(), [&](const auto& b) { return b.first == thread; });
        woken += seen == before.end() ? switches : switches - seen->second;
      }
      // A thread that ended meanwhile woke at least to end.
      for (const auto& [thread, switches] : before) {
        if (std::none_of(after.begin(), after.end(), [&](const auto& a) { return a.first == thread; })) ++woken;
      }
      perSecond = static_cast<double>(woken) / std::chrono::duration<double>(idle).count();
    }
    const char quit[] = "quit\n";
    if (::write(input[1], quit, sizeof quit - 1) < 0) ::kill(pid, SIGTERM);
  }
  ::close(input[1]);
  if (spawned == 0) {
    char buffer[4096];
    while (::read(output[0], buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(output[0]);
  return perSecond;
}

}  // namespace

// Idle wake-ups are measured after the timed launches, and then every ratio is printed.
static int report() {
  Setup& s = setup();
  // The first launch's guide: nothing is due there once the start-up requests are answered.
  fs::remove_all(s.home);
  const double idleGuide = idleWakeUpsPerSecond(s.home, s.serverUrl, {{nullptr, "[guide568_1]"}},
                                                std::chrono::milliseconds(1500), std::chrono::milliseconds(3000));
  // The tabs: the business tab's hot-chat strip rolls every 3 s, also under another tab, so both have that due.
  // They are left alone over several rolls, once the business tab's own start (its merchant, coupons, pictures
  // and toast) is over.
  const auto onTab = [&s](const std::vector<Step>& steps) {
    // A container that did not pass the guide would show the guide, and the wait for a tab would never end.
    if (!s.preparedFault.empty()) return -1.0;
    fs::remove_all(s.home);
    fs::copy(s.prepared, s.home, fs::copy_options::recursive);
    return idleWakeUpsPerSecond(s.home, s.serverUrl, steps, std::chrono::milliseconds(6000),
                                std::chrono::milliseconds(9000));
  };
  const double idleBusiness = onTab({{nullptr, "TabBarButton"}});
  const double idleMessages = onTab({{nullptr, "TabBarButton"}, {"tap 消息", "#messages.segments"}});
  std::error_code ec;
  fs::remove_all(s.work, ec);

  std::printf("floor: loads the %zu shared objects velmo loads%s\n", s.velmoLoads.size(),
              s.floorLoadsTheSame ? "" : " (NOT: the figures below are not measurements)");
  std::printf(
      "floor: %.2f ms; first launch %.2f ms (app alone %.2f ms, peak %.1f MiB); second launch %.2f ms (app "
      "alone %.2f ms)\n",
      median(gFirst.floor), median(gFirst.app), median(gFirst.alone), median(gFirst.peak), median(gSecond.app),
      median(gSecond.alone));
  // Each row's figure, or "failed" when what it stands on was not measured (its benchmark stopped with an error, or
  // did not run), which scripts/bench.sh reports as a failure rather than weigh against the target.
  bool allMeasured = true;
  const auto row = [&allMeasured](const char* name, bool measured, double value, const char* format,
                                  const char* target) {
    allMeasured = allMeasured && measured;
    char figure[32] = "failed";
    if (measured) std::snprintf(figure, sizeof figure, format, value);
    std::printf("RATIO %s: %s (target %s)\n", name, figure, target);
  };
  const auto measured = [&s](const Samples& samples) {
    return s.floorLoadsTheSame && !samples.failed && !samples.app.empty();
  };
  const auto ratio = [](const Samples& samples, const std::vector<double>& side) {
    return median(samples.floor) > 0 ? median(side) / median(samples.floor) : 0.0;
  };
  row("velmo --fast first launch, server inside / floor", measured(gFirst), ratio(gFirst, gFirst.app), "%.2f", "<= 2");
  // The app alone is held to what the command it runs in is held to: its server's share only adds to it.
  row("velmo --fast first launch, app alone / floor", measured(gFirst), ratio(gFirst, gFirst.alone), "%.2f", "<= 2");
  row("velmo --fast second launch, server inside / floor", measured(gSecond), ratio(gSecond, gSecond.app), "%.2f",
      "<= 1.5");
  row("velmo --fast second launch, app alone / floor", measured(gSecond), ratio(gSecond, gSecond.alone), "%.2f",
      "<= 1.5");
  row("velmo --fast second launch with a registered account, server inside / floor", measured(gRegistered),
      ratio(gRegistered, gRegistered.app), "%.2f", "<= 1.5");
  // The launches until the automatic login's reply, one of each in turn: the registered account's over the demo
  // account's is what working out its kept hash adds to a launch (the router's login and the app server's each
  // derive it once, tens of milliseconds apiece); the target lets the two derivations cost at most as much again as
  // the launch without them.
  const bool inTurn = !gInTurnFailed && !gInTurnRegistered.empty() && !gInTurnDemo.empty();
  std::printf("launch until the automatic login's reply, in turn: registered account %.1f ms, demo account %.1f ms\n",
              median(gInTurnRegistered), median(gInTurnDemo));
  row("velmo --fast launch until the automatic login's reply in turn, registered account / demo account", inTurn,
      median(gInTurnDemo) > 0 ? median(gInTurnRegistered) / median(gInTurnDemo) : 0.0, "%.2f", "<= 2");
  row("peak RSS second launch MiB", measured(gSecond), median(gSecond.peak), "%.1f", "<= 30");
  row("peak RSS after a first day's walk (guide, login, every tab, room, text, photo, voice) MiB",
      !gWalkFailed && !gWalkPeak.empty(), median(gWalkPeak), "%.1f", "<= 25");
  row("idle wake-ups per s on the guide", idleGuide >= 0, idleGuide, "%.1f", "<= 0");
  // Each roll of the strip wakes the app twice, for the roll and for its animation's end: 2 every 3 s, or 0.67 a
  // second; the target leaves room for a stray wake-up or two in the window, not for another beat.
  row("idle wake-ups per s on the business tab", idleBusiness >= 0, idleBusiness, "%.2f", "<= 1");
  row("idle wake-ups per s on the message tab", idleMessages >= 0, idleMessages, "%.2f", "<= 1");
  return allMeasured ? 0 : 1;
}

int main(int argc, char** argv) { return runBenchmarksThenReport(argc, argv, report); }
