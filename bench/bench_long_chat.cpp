// A chat of 100,000 stored messages opened, grown and scrolled through the screens, beside SQLite reading the
// same rows directly. The app is a Process launched over a container whose chat store already holds the long
// conversation (the rows were written by an earlier launch), so what the app holds before the chat opens is
// what a person's phone holds then.
//
// Measured, each against its target:
// - the longest time the main thread was blocked from the tap that pushes the chat until its newest rows are on
//   screen, and again while the user scrolls back through 20,000 rows, page after page as each scroll to the top
//   asks for one: a pinger thread posts a task to the main loop every few milliseconds and records how long each
//   one waited;
// - the time until the newest rows are on screen;
// - one more message stored, announced and shown on screen as the receive path does it, just after opening and
//   again once the user has read back through 20,000 rows;
// - the peak resident memory above what the app held just before the chat opened, once the chat is open and
//   again once the 20,000 rows are read back;
// - and, beside the raw read, the time to show the newest rows over the time SQLite takes to read them.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Interleaved.h"
#include "RunThenReport.h"
#include "Utils/NotificationNames.h"
#include "chat/ChatLibrary.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "chatkit/XHMessageTableView.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Conversation.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/CoreReplyModels.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImConversation.h"
#include "platform/im/InProcessImService.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMessages = 100000;
constexpr int kUnread = 20;  // the newest ones arrived since the user last looked
// The raw read takes as many rows as the chat's first page.
constexpr int kShownRows = static_cast<int>(ChatBaseViewController::kHistoryPageSize);
// How far back the user reads before one more message comes, for the append on a long list of loaded rows.
constexpr size_t kScrolledBackRows = 20000;
constexpr const char* kUser = "u-reader";
constexpr const char* kPeer = "u-talker";

// "yyyy-MM-dd HH:mm:ss", a message every 7 s on average, several in the same second now and then.
std::string timeOf(int i) {
  const int seconds = i * 7 - (i % 5 == 0 ? 6 : 0);
  char text[32];
  std::snprintf(text, sizeof text, "2026-%02d-%02d %02d:%02d:%02d", 1 + seconds / 2592000 % 12,
                1 + seconds / 86400 % 30, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  return text;
}

DBMessageModel messageOf(int i, const std::string& convId) {
  DBMessageModel m;
  m.msgId = "m" + std::to_string(i);
  m.msgType = kMessageTypeText;
  const bool own = i % 4 == 0;
  m.senderId = own ? kUser : std::string(kPeer) + std::to_string(i % 9);
  m.senderName = own ? "Reader" : "Talker " + std::to_string(i % 9);
  m.senderLogo = "http://img.velmo.cn/u/" + std::to_string(i % 9) + ".png";
  m.receiverId = convId;
  m.convId = convId;
  m.convType = kConversationTypeGroup;
  m.sendTime = timeOf(i);
  std::string body = "message " + std::to_string(i);
  for (int words = 0; words < i % 13; ++words) body += " and some more words";
  m.msgBody = body;
  m.isSent = 1;
  m.isRead = i < kMessages - kUnread ? 1 : 0;
  m.sendStatus = kMessageSendStatusSent;
  return m;
}

long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return 0;
}

// Bytes the allocator has handed out and not had back, in MiB.
double heapMiB() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The peak resident size starts again from the present one (Linux 4.0 on).
bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

// The raw read: the newest rows of the conversation, every column, straight from the store's file.
struct RawReader {
  sqlite3* db = nullptr;
  sqlite3_stmt* page = nullptr;
  const std::string user = kUser;
  std::string convId;
  std::string newest;  // the text the newest row must hold

  RawReader(const std::filesystem::path& file, std::string conversation, std::string newestBody)
      : convId(std::move(conversation)), newest(std::move(newestBody)) {
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT * FROM Message WHERE userId = ? AND convId = ? ORDER BY sendTime DESC, _pk DESC LIMIT ?",
                       -1, &page, nullptr);
  }
  ~RawReader() {
    sqlite3_finalize(page);
    sqlite3_close(db);
  }

  bool read() {
    sqlite3_bind_text(page, 1, user.c_str(), static_cast<int>(user.size()), SQLITE_STATIC);
    sqlite3_bind_text(page, 2, convId.c_str(), static_cast<int>(convId.size()), SQLITE_STATIC);
    sqlite3_bind_int(page, 3, kShownRows);
    int rows = 0;
    std::string newestBody;
    while (sqlite3_step(page) == SQLITE_ROW) {
      for (int column = 1; column < sqlite3_column_count(page); ++column) {
        if (sqlite3_column_type(page, column) == SQLITE_TEXT) {
          std::string value(reinterpret_cast<const char*>(sqlite3_column_text(page, column)));
          if (rows == 0 && std::string(sqlite3_column_name(page, column)) == "msgBody") newestBody = value;
          benchmark::DoNotOptimize(value);
        } else {
          benchmark::DoNotOptimize(sqlite3_column_int64(page, column));
        }
      }
      ++rows;
    }
    sqlite3_reset(page);
    return rows == kShownRows && newestBody == newest;
  }
};

// Posts a task to the main loop every 2 ms and keeps the longest wait of one: how long a tap would have waited.
class Pinger {
 public:
  explicit Pinger(platform::RunLoop& loop) : loop_(loop.handle()) {
    thread_ = std::thread([this] {
      while (!stop_) {
        const auto posted = Clock::now();
        auto ran = std::make_shared<std::atomic<bool>>(false);
        // The task holds only what outlives the pinger: the loop may run it after the pinger has gone.
        if (!loop_.post([state = state_, posted, ran] {
              const double waited = std::chrono::duration<double>(Clock::now() - posted).count();
              std::lock_guard lock(state->mutex);
              state->longest = std::max(state->longest, waited);
              *ran = true;
            })) {
          return;
        }
        // The next ping goes out once this one has run, so a long block is one long wait, not many.
        while (!*ran && !stop_) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~Pinger() {
    stop_ = true;
    thread_.join();
  }
  double longest() {
    std::lock_guard lock(state_->mutex);
    return state_->longest;
  }

 private:
  struct State {
    std::mutex mutex;
    double longest = 0;
  };
  platform::LoopHandle loop_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

struct Figures {
  bool ok = false;
  double longestBlock = 0;               // s
  double newestRows = 0;                 // s
  double append = 0;                     // s
  double peakAboveBefore = 0;            // MiB
  double longestBlockScrollingBack = 0;  // s, while the older pages load
  double peakAfterScrollBack = 0;        // MiB above before opening, once kScrolledBackRows rows are read back
  double heapAfterScrollBack = 0;        // MiB the allocator has out above before opening, at the same moment
  double appendAfterScrollBack = 0;      // s, once the user has read back through kScrolledBackRows rows
};

// One launch over the container: log in, open the chat, wait for its newest rows, append one message.
class LongChatApp {
 public:
  LongChatApp(const std::filesystem::path& container, const std::filesystem::path& bundle,
              const std::shared_ptr<platform::im::InProcessImService>& service, const std::string& convId)
      : convId_(convId) {
    platform::ProcessOptions options;
    options.container = container;
    options.bundle = bundle;
    process_ = std::make_unique<platform::Process>(options);
    platform::im::ImService::setCurrent(service);
    registerCoreReplyModels();
    setUpChatLibrary();
    VelmoChatModel::setupStore();
    window_ = std::make_shared<ui::Window>();
    window_->makeKeyAndVisible();
    delegate_ = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(delegate_);
    LoginInfoModel reply;
    reply.token = "token";
    reply.userId = kUser;
    UserInfoModel profile;
    profile.userId = kUser;
    profile.nickName = "Reader";
    profile.logo = "http://img.velmo.cn/u/reader.png";
    reply.dbUserInfo = profile;
    AppDataService::instance().saveLoginUser(reply, "13800000000", "secret");
    ImSessionManager::instance().openWithClientId(kUser);
    process_->mainLoop().runUntilIdle();
    ImSessionManager::instance().fetchConvWithId(
        convId_, [this](std::shared_ptr<platform::im::ImConversation> c, const auto&) { conversation_ = c; });
    process_->mainLoop().runUntil([this] { return conversation_ != nullptr; }, std::chrono::seconds(10));
    navigation_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window_->setRootViewController(navigation_);
    process_->mainLoop().runUntilIdle();
  }

  ~LongChatApp() {
    screen_.reset();
    navigation_.reset();
    process_->waitForBackgroundWork();
    process_->mainLoop().clear();
  }

  platform::RunLoop& loop() { return process_->mainLoop(); }

  // Pushes the chat as the conversation list does and runs the loop until its newest row, the message of that
  // text, is on screen.
  bool open(Figures& figures, const std::string& newest) {
    if (!conversation_) return false;
    const auto start = Clock::now();
    loop().post([this] {
      screen_ = std::make_shared<ChatRoomViewController>();
      screen_->conversation = conversation_;
      screen_->chatType = kConversationTypeGroup;
      screen_->name = "Busy room";
      screen_->memberCount = 10;
      navigation_->pushViewController(screen_, false);
    });
    const bool shown = loop().runUntil([this, &newest] { return newestOnScreen(newest); }, std::chrono::minutes(2));
    figures.newestRows = std::chrono::duration<double>(Clock::now() - start).count();
    if (!shown) describe("opening");
    return shown;
  }

  // A message received while the chat is open: stored, announced as the receive path does once the store has
  // it, and shown; the loop runs until its row is on screen.
  bool append(Figures& figures, int n, std::string& newest) {
    auto record = std::make_shared<DBMessageModel>(messageOf(kMessages + n, convId_));
    record->msgBody = "one more message " + std::to_string(n);
    // Stored for good: the next launch over the container opens on it.
    newest = *record->msgBody;
    const auto start = Clock::now();
    MessageDataHelper::instance().saveMessage(*record, [record](bool succeeded, const auto&) {
      if (!succeeded) return;
      platform::NotificationCenter::defaultCenter().post(kMessageSendNotification, *record->msgId,
                                                         MessageSendInfo{record->convId, record->senderId});
    });
    const bool shown =
        loop().runUntil([this, &record] { return newestOnScreen(*record->msgBody); }, std::chrono::seconds(30));
    figures.append = std::chrono::duration<double>(Clock::now() - start).count();
    if (!shown) describe("one more message");
    return shown;
  }

  // The user reads back until at least `rows` rows are loaded: each time the table reaches the top of what is
  // loaded the screen asks for the page before it, and once it is in, the next frame draws the rows on screen.
  bool scrollBack(size_t rows) {
    auto table = screen_ ? screen_->messageTableView() : nullptr;
    if (!table) return false;
    while (screen_->messages().size() < rows) {
      const size_t before = screen_->messages().size();
      table->setContentOffset({table->contentOffset().x, 0});
      if (!screen_->loadingMoreMessage()) {
        describe("reaching the top asked for no older page");
        return false;
      }
      if (!loop().runUntil([this] { return !screen_->loadingMoreMessage(); }, std::chrono::seconds(30))) {
        describe("an older page never came");
        return false;
      }
      table->indexPathsForVisibleRows();
      if (screen_->messages().size() == before) return false;
    }
    return true;
  }

  // What the screen shows when a step never finished, so that a failed run says why.
  void describe(const char* step) {
    const size_t rows = screen_ ? screen_->messages().size() : 0;
    std::string last = rows ? screen_->messages().back()->text() : std::string("(none)");
    long lastVisible = -1;
    if (screen_ && screen_->messageTableView()) {
      const auto visible = screen_->messageTableView()->indexPathsForVisibleRows();
      if (!visible.empty()) lastVisible = visible.back().row;
    }
    std::fprintf(stderr, "%s: %zu rows, the last \"%s\", the last row on screen %ld\n", step, rows, last.c_str(),
                 lastVisible);
  }

 private:
  bool newestOnScreen(const std::string& body) {
    if (!screen_ || screen_->messages().empty() || screen_->messages().back()->text() != body) return false;
    auto table = screen_->messageTableView();
    if (!table) return false;
    const long last = static_cast<long>(screen_->messages().size()) - 1;
    // Cells are made at layout: asking which rows show lays the table out, as the screen's next frame would.
    const auto rows = table->indexPathsForVisibleRows();
    return std::find(rows.begin(), rows.end(), ui::IndexPath{0, last}) != rows.end();
  }

  std::string convId_;
  std::unique_ptr<platform::Process> process_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<AppDelegate> delegate_;
  std::shared_ptr<platform::im::ImConversation> conversation_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ChatRoomViewController> screen_;
};

// The container with the long conversation stored, written by a launch of its own.
struct LongChatWorld {
  std::filesystem::path container;
  std::filesystem::path bundle = std::filesystem::path(VELMO_SOURCE_DIR) / "resources";
  std::shared_ptr<platform::im::InProcessImService> service = platform::im::InProcessImService::create();
  std::string convId;
  // The text of the newest stored message: what an opened chat shows last.
  std::string newestBody;
  // How many messages the launches have received: each launch's are new ones, as a chat shows a message once.
  int received = 0;

  LongChatWorld() {
    container =
        std::filesystem::temp_directory_path() / ("velmo-long-chat-" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::remove_all(container);
    std::filesystem::create_directories(container);
    convId = service->createConversation("Busy room", {kUser, kPeer}, platform::Json::object(), kPeer);
    platform::ProcessOptions options;
    options.container = container;
    options.bundle = bundle;
    platform::Process process(options);
    auto profile = std::make_shared<UserInfoModel>();
    profile->userId = kUser;
    AppDataService::instance().setUserInfo(profile);
    auto& context = VelmoChatModel::setupStore().mainContext();
    for (int i = 0; i < kMessages; ++i) {
      auto stored = context.create(Message::entity());
      Message::assign(*stored, messageOf(i, convId));
      stored->set(Message::userId, std::string(kUser));
    }
    auto row = context.create(Conversation::entity());
    row->set(Conversation::convId, convId);
    row->set(Conversation::userId, std::string(kUser));
    row->set(Conversation::convType, int64_t{kConversationTypeGroup});
    row->set(Conversation::convName, std::string("Busy room"));
    row->set(Conversation::unreadCount, int64_t{kUnread});
    row->set(Conversation::lastMsgTime, timeOf(kMessages - 1));
    context.saveAndWait();
    newestBody = *messageOf(kMessages - 1, convId).msgBody;
    process.mainLoop().runUntilIdle();
    process.waitForBackgroundWork();
  }
  ~LongChatWorld() { std::filesystem::remove_all(container); }

  std::filesystem::path storeFile() const { return container / "Documents" / "VelmoChatModel.sqlite"; }
};

LongChatWorld& world() {
  static LongChatWorld made;
  return made;
}

// One launch: open, then append a few messages one by one, keeping the slowest append.
Figures measure() {
  Figures figures;
  LongChatWorld& w = world();
  LongChatApp app(w.container, w.bundle, w.service, w.convId);
  // Memory freed by the world's writing and by earlier launches goes back to the system first: kept, it would
  // take the chat's new rows without raising the resident size, and hide them.
  ::malloc_trim(0);
  const long before = statusKiB("VmRSS");
  const double heapBefore = heapMiB();
  const bool peakReset = resetPeak();
  bool ok = peakReset;
  {
    Pinger pinger(app.loop());
    ok = app.open(figures, w.newestBody) && ok;
    // The loop keeps turning a moment after the rows show: what runs behind them counts as blocking too.
    app.loop().runUntil([] { return false; }, std::chrono::milliseconds(300));
    figures.longestBlock = pinger.longest();
  }
  double slowest = 0;
  for (int n = 0; n < 5 && ok; ++n) {
    ok = app.append(figures, w.received++, w.newestBody) && ok;
    slowest = std::max(slowest, figures.append);
    app.loop().runUntil([] { return false; }, std::chrono::milliseconds(20));
  }
  figures.append = slowest;
  figures.peakAboveBefore = static_cast<double>(statusKiB("VmHWM") - before) / 1024.0;
  if (ok) {
    Pinger pinger(app.loop());
    if (!app.scrollBack(kScrolledBackRows)) {
      std::fprintf(stderr, "scrolling back never loaded %zu rows\n", kScrolledBackRows);
      ok = false;
    }
    app.loop().runUntil([] { return false; }, std::chrono::milliseconds(300));
    figures.longestBlockScrollingBack = pinger.longest();
  }
  figures.peakAfterScrollBack = static_cast<double>(statusKiB("VmHWM") - before) / 1024.0;
  figures.heapAfterScrollBack = heapMiB() - heapBefore;
  // A message coming while thousands of rows are loaded costs no more than while a page is.
  Figures late;
  for (int n = 0; n < 5 && ok; ++n) {
    ok = app.append(late, w.received++, w.newestBody) && ok;
    figures.appendAfterScrollBack = std::max(figures.appendAfterScrollBack, late.append);
    app.loop().runUntil([] { return false; }, std::chrono::milliseconds(20));
  }
  figures.ok = ok;
  return figures;
}

void BM_OpenLongChat_ChatScreen(benchmark::State& state) {
  for (auto _ : state) {
    Figures figures = measure();
    if (!figures.ok) state.SkipWithError("the newest rows never showed");
    state.SetIterationTime(figures.newestRows);
  }
}
BENCHMARK(BM_OpenLongChat_ChatScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_NewestRows_RawSqlite(benchmark::State& state) {
  RawReader raw(world().storeFile(), world().convId, world().newestBody);
  for (auto _ : state) {
    if (!raw.read()) state.SkipWithError("wrong rows");
  }
}
BENCHMARK(BM_NewestRows_RawSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();

int printRatios() {
  constexpr int kRounds = 3;
  std::vector<double> blocks, newest, appends, peaks, lateBlocks, latePeaks, lateAppends;
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    Figures figures = measure();
    ok = ok && figures.ok;
    blocks.push_back(figures.longestBlock);
    newest.push_back(figures.newestRows);
    appends.push_back(figures.append);
    peaks.push_back(figures.peakAboveBefore);
    lateBlocks.push_back(figures.longestBlockScrollingBack);
    latePeaks.push_back(figures.peakAfterScrollBack);
    lateAppends.push_back(figures.appendAfterScrollBack);
    std::printf(
        "round %d: newest rows on screen %.1f ms, longest main-thread block %.1f ms, one more message "
        "%.2f ms, peak RSS +%.1f MiB; reading back %zu rows: longest main-thread block %.1f ms, one more "
        "message %.2f ms, peak RSS +%.1f MiB (heap in use +%.1f MiB)%s\n",
        round + 1, figures.newestRows * 1e3, figures.longestBlock * 1e3, figures.append * 1e3, figures.peakAboveBefore,
        kScrolledBackRows, figures.longestBlockScrollingBack * 1e3, figures.appendAfterScrollBack * 1e3,
        figures.peakAfterScrollBack, figures.heapAfterScrollBack, figures.ok ? "" : " (failed)");
  }
  std::vector<double> raws;
  {
    RawReader raw(world().storeFile(), world().convId, world().newestBody);
    for (int i = 0; i < 201; ++i) {
      const auto start = Clock::now();
      ok = raw.read() && ok;
      raws.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  using bench_support::median;
  const double rawSeconds = median(raws);
  // Each target is a bound, so each is held against the worst round (the first launch is the cold one); the
  // ratio to the raw read is the typical one.
  auto worst = [](const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); };
  std::printf(
      "long chat of %d messages, worst of %d launches: newest rows on screen %.1f ms (median %.1f ms; raw "
      "SQLite read of the %d newest rows %.1f us), longest main-thread block %.1f ms, one more message "
      "%.2f ms, peak RSS +%.1f MiB\n",
      kMessages, kRounds, worst(newest) * 1e3, median(newest) * 1e3, kShownRows, rawSeconds * 1e6, worst(blocks) * 1e3,
      worst(appends) * 1e3, worst(peaks));
  if (!ok) std::printf("(a side failed; the figures below are not a measurement)\n");
  std::printf("RATIO long chat main thread longest block, in ms: %.1f (target <= 50)\n", worst(blocks) * 1e3);
  std::printf("RATIO long chat newest rows on screen, in ms: %.1f (target <= 500)\n", worst(newest) * 1e3);
  std::printf("RATIO long chat one more message shown, in ms: %.2f (target <= 20)\n", worst(appends) * 1e3);
  std::printf("RATIO long chat main thread longest block while %zu rows are read back, in ms: %.1f (target <= 50)\n",
              kScrolledBackRows, worst(lateBlocks) * 1e3);
  std::printf("RATIO long chat one more message shown with %zu rows read back, in ms: %.2f (target <= 20)\n",
              kScrolledBackRows, worst(lateAppends) * 1e3);
  std::printf("RATIO long chat peak RSS above before opening, in MiB: %.1f (target <= 150)\n", worst(peaks));
  std::printf(
      "RATIO long chat peak RSS above before opening with %zu rows read back, in MiB: %.1f (target <= "
      "150)\n",
      kScrolledBackRows, worst(latePeaks));
  std::printf("RATIO long chat newest rows on screen / raw SQLite read of them: %.0f (target <= none)\n",
              median(newest) / rawSeconds);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksThenReport(argc, argv, [] { return printRatios(); });
}
