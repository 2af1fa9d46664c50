// What `velmo` refuses, as a person meets it at the terminal: each refusal names the fault in a sentence, with the
// value given quoted and escaped, and what it refuses is refused where it is given (at start for an option, at the
// command for a command), never taken and then failed on every screen.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "support/FakeBackend.h"
#include "support/FieldPosts.h"
#include "support/HeldDerivation.h"

namespace {

using velmo_app::Outcome;

class ProgramRefusalsTest : public velmo_test::ProgramFixture {
 protected:
  ProgramRefusalsTest() { seenTheGuide(); }
};

// A variable of the environment set for one run, and unset again however the run ends.
struct InEnvironment {
  InEnvironment(const char* name, const std::optional<std::string>& value) : name(name) {
    if (value) ::setenv(name, value->c_str(), 1);
  }
  ~InEnvironment() { ::unsetenv(name); }
  const char* name;
};

bool idnConverted() { return (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_IDN) != 0; }

// Each refusal as the shell shows it: the whole line on standard error, the exit status, nothing on standard output
// and no home made. Refused values are quoted, so a blank at either end shows; escapes stay escaped.
TEST_F(ProgramRefusalsTest, EachOptionRefusedAtStartNamesItsFaultInASentence) {
  std::filesystem::create_directories(home / "work");
  ASSERT_EQ(::mkfifo((home / "work" / "fifo.json").c_str(), 0600), 0);
  const velmo_test::InFolder inWork(home / "work");
  const std::string work = std::filesystem::current_path().string();
  const std::string fresh = (home / "new").string();
  const std::string server = "--server takes an http:// or https:// address, not ";
  const std::string portRange = ": a port is a number from 1 to 65535";
  const std::string ownPaths =
      ", and the app puts its own paths after the server's address: give the scheme, host "
      "and port alone";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> portVariable;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"--port", " 33011"}, {}, "--port takes a port number from 0 to 65535 (0: any free port), not \" 33011\"\n"},
      {{}, " 33011", "VELMO_DEV_SERVER_PORT takes a port number from 0 to 65535 (0: any free port), not \" 33011\"\n"},
      {{},
       "\x1b[2J",
       "VELMO_DEV_SERVER_PORT takes a port number from 0 to 65535 (0: any free port), not \"\\x1b[2J\"\n"},
      {{"--server", ""}, {}, server + "an empty value\n"},
      {{"--server", "http://127.0.0.1:99999"},
       {},
       server +
           "\"http://127.0.0.1:99999\": its port \"99999\" is no port "
           "number" +
           portRange + "\n"},
      {{"--server", "http://127.0.0.1:0"},
       {},
       server + "\"http://127.0.0.1:0\": its port 0 reaches nothing" + portRange + "\n"},
      {{"--server", "http://[::1]:8x/"},
       {},
       server + "\"http://[::1]:8x/\": its port \"8x\" is no port number" + portRange + "\n"},
      {{"--server", "HTTP://127.0.0.1:8080"},
       {},
       server + "\"HTTP://127.0.0.1:8080\": its scheme is written in small "
                "letters, as http://\n"},
      {{"--server", "Https://127.0.0.1"},
       {},
       server + "\"Https://127.0.0.1\": its scheme is written in small letters, "
                "as https://\n"},
      {{"--server", "ftp://127.0.0.1/"},
       {},
       server + "\"ftp://127.0.0.1/\": it does not begin with http:// or "
                "https://\n"},
      {{"--server", "127.0.0.1:8080"}, {}, server + "\"127.0.0.1:8080\": it does not begin with http:// or https://\n"},
      {{"--server", "http:///api"}, {}, server + "\"http:///api\": it names no host\n"},
      // A user part or a port is no host.
      {{"--server", "https://:443/"}, {}, server + "\"https://:443/\": it names no host\n"},
      {{"--server", "http://@:1"}, {}, server + "\"http://@:1\": it names no host\n"},
      {{"--server", "http://user@/x"}, {}, server + "\"http://user@/x\": it names no host\n"},
      {{"--server", "http://[]:80/"}, {}, server + "\"http://[]:80/\": it names no host\n"},
      // The app puts its own paths after the address; only a lone "/" after the host is taken, as none.
      {{"--server", "http://127.0.0.1:8080/api"},
       {},
       server + "\"http://127.0.0.1:8080/api\": it has a path, \"/api\"" + ownPaths + "\n"},
      {{"--server", "http://127.0.0.1:8080//"},
       {},
       server + "\"http://127.0.0.1:8080//\": it has a path, \"//\"" + ownPaths + "\n"},
      {{"--server", "http://127.0.0.1:8080?x=1"},
       {},
       server + "\"http://127.0.0.1:8080?x=1\": it has a query, \"?x=1\", and the app puts its own paths and "
                "queries after the server's address: give the scheme, host and port alone\n"},
      // A query or a fragment with nothing in it is one all the same; a ":" with no port is no port.
      {{"--server", "http://127.0.0.1:8080?"},
       {},
       server + "\"http://127.0.0.1:8080?\": it has a query, \"?\", and the app puts its own paths and queries after "
                "the server's address: give the scheme, host and port alone\n"},
      {{"--server", "http://127.0.0.1:8080#"},
       {},
       server + "\"http://127.0.0.1:8080#\": it has a fragment, \"#\", and the app puts its own paths and queries "
                "after the server's address: give the scheme, host and port alone\n"},
      {{"--server", "http://127.0.0.1:"},
       {},
       server + "\"http://127.0.0.1:\": it has no port after its \":\"" + portRange + "\n"},
      {{"--server", "http://[::1]:/"},
       {},
       server + "\"http://[::1]:/\": it has no port after its \":\"" + portRange + "\n"},
      {{"--server", "http://127.0.0.1:8080/#top"},
       {},
       server + "\"http://127.0.0.1:8080/#top\": it has a fragment, \"#top\", and the app puts its own paths and "
                "queries after the server's address: give the scheme, host and port alone\n"},
      // A user would be sent as Basic authorization with every request; the password is never printed.
      {{"--server", "http://user@127.0.0.1:8080"},
       {},
       server + "\"http://user@127.0.0.1:8080\": it names a user, which the app never sends its server: give the "
                "address without \"user@\"\n"},
      {{"--server", "https://user:secret@127.0.0.1:8443/"},
       {},
       server + "\"https://user:***@127.0.0.1:8443/\": it names a user and a password, which the app never sends "
                "its server: give the address without \"user:***@\"\n"},
      {{"--server", "http://exa mple.com"}, {}, server + "\"http://exa mple.com\": it holds a blank\n"},
      {{"--server", "http://ex\x1b[2Jample.com"},
       {},
       server + "\"http://ex\\x1b[2Jample.com\": it holds the control "
                "character \\x1b\n"},
      // The C1 controls (a terminal takes U+009B as ESC [) and the bidi controls, in the host and past it.
      {{"--server", "http://a\u009bb.example"},
       {},
       server + "\"http://a\\u009bb.example\": it holds the control "
                "character \\u009b\n"},
      {{"--server", "http://a\u009fb.example"},
       {},
       server + "\"http://a\\u009fb.example\": it holds the control "
                "character \\u009f\n"},
      {{"--server", "http://exa\x7fmple.com/"},
       {},
       server + "\"http://exa\\x7fmple.com/\": it holds the control "
                "character \\x7f\n"},
      {{"--server", "http://a\u0085b.example"},
       {},
       server + "\"http://a\\u0085b.example\": it holds the control "
                "character \\u0085\n"},
      {{"--server", "http://a\u202eb.example"},
       {},
       server + "\"http://a\\u202eb.example\": it holds the bidi control "
                "\\u202e\n"},
      {{"--server", "http://a\u202ab.example"},
       {},
       server + "\"http://a\\u202ab.example\": it holds the bidi control "
                "\\u202a\n"},
      {{"--server", "http://a\u2066b.example"},
       {},
       server + "\"http://a\\u2066b.example\": it holds the bidi control "
                "\\u2066\n"},
      {{"--server", "http://a\u2069b.example"},
       {},
       server + "\"http://a\\u2069b.example\": it holds the bidi control "
                "\\u2069\n"},
      {{"--server", "http://a\u200fb.example"},
       {},
       server + "\"http://a\\u200fb.example\": it holds the bidi control "
                "\\u200f\n"},
      {{"--server", "http://127.0.0.1/\u061c"},
       {},
       server + "\"http://127.0.0.1/\\u061c\": it holds the bidi control "
                "\\u061c\n"},
      // A byte that is no UTF-8 makes no name libcurl can look up, whatever the locale.
      {{"--server",
        "http://a\xff"
        "b.example/"},
       {},
       server + "\"http://a\\xffb.example/\": its host is written with letters outside ASCII, and " +
           (idnConverted() ? "IDNA (libidn2, as libcurl applies it) makes no name of it\n"
                           : "this machine's libcurl is built without IDN, so it turns no such name into one it can "
                             "look up\n")},
      // The soft hyphen, which a terminal draws as nothing, is named escaped as the zero-width space is.
      {{"--server", "http://ex\u00adample.com"},
       {},
       server + "\"http://ex\\u00adample.com\": its host is written with letters outside ASCII, " +
           (idnConverted() ? "which the app reaches by its ASCII name alone: give example.com in its place\n"
                           : "and this machine's libcurl is built without IDN, so it turns no such name into one it "
                             "can look up\n")},
      {{"--server", "http://\u200bexample.com"},
       {},
       server + "\"http://\\u200bexample.com\": its host is written with letters outside ASCII, " +
           (idnConverted() ? "which the app reaches by its ASCII name alone: give example.com in its place\n"
                           : "and this machine's libcurl is built without IDN, so it turns no such name into one it "
                             "can look up\n")},
      // An empty home is refused as an empty server or port is, not taken as none: a script's --home "$DIR" with
      // the variable unset would run on the person's own phone and demo world.
      {{"--home", ""}, {}, "--home takes the folder of the app's container, not an empty value\n"},
      {{"--script", "nosuch.txt"},
       {},
       "cannot read the script \"nosuch.txt\" (looked for in " + work + "): No such file or directory\n"},
      {{"--script", work}, {}, "cannot read the script \"" + work + "\": it is a folder\n"},
      {{"--device", "missing.json"},
       {},
       "cannot read the device file \"missing.json\" (looked for in " + work + "): No such file or directory\n"},
      {{"--device", work}, {}, "cannot read the device file \"" + work + "\": it is a folder\n"},
      {{"--device", "fifo.json"},
       {},
       "cannot read the device file \"fifo.json\" (looked for in " + work +
           "): it is no regular file (a FIFO, a socket or a device)\n"},
  };
  // The default home, which no refused start may make or write to.
  const auto data = home / "data";
  const InEnvironment dataHome("XDG_DATA_HOME", data.string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> args{"--home", fresh};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const InEnvironment port("VELMO_DEV_SERVER_PORT", c.portVariable);
    const auto ran = velmo_test::runVelmoAsAShellWould(args);
    const bool unreadFile = c.args.size() == 2 && (c.args[0] == "--device" || c.args[0] == "--script");
    EXPECT_EQ(ran.status, unreadFile ? 1 : 2);
    EXPECT_EQ(ran.err, c.said);
    EXPECT_EQ(ran.out, "") << "the app did not start";
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "the home was made";
    EXPECT_FALSE(std::filesystem::exists(data)) << "the default home was made";
  }
}

// A host written in another script is refused at start with the name libcurl looks up for it, and that name, given
// instead, reaches the server (libcurl takes any name under "localhost" for this machine).
TEST_F(ProgramRefusalsTest, AHostInAnotherScriptIsRefusedWithItsAsciiNameWhichReachesTheServer) {
  velmo_test::FakeBackend backend;
  const std::string port = std::to_string(backend.port());
  auto ran = velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--server", "http://例子.localhost:" + port});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  if (!idnConverted()) {
    EXPECT_TRUE(shows(ran.err, "built without IDN")) << ran.err;
    GTEST_SKIP() << "this machine's libcurl converts no name in another script";
  }
  EXPECT_EQ(ran.err, "--server takes an http:// or https:// address, not \"http://例子.localhost:" + port +
                         "\": its host is written with letters outside ASCII, which the app reaches by its ASCII name "
                         "alone: give xn--fsqu00a.localhost in its place\n");
  EXPECT_EQ(backend.requestCount(), 0u);

  const auto quit = home / "quit.txt";
  std::ofstream(quit) << "wait 2\nquit\n";
  {
    const InEnvironment allowed("VELMO_CLEARTEXT_HOSTS", "xn--fsqu00a.localhost");
    ran =
        velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--server", "http://xn--fsqu00a.localhost:" + port,
                                           "--fast", "--script", quit.string()});
  }
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(shows(ran.out, "TabBarButton")) << ran.out;
  ASSERT_GT(backend.requestCount(), 0u) << "the app's requests reached the server";
  for (const auto& request : backend.requests()) {
    EXPECT_EQ(request.header("Host").value_or(""), "xn--fsqu00a.localhost:" + port) << request.target;
  }
}

// `velmo --help` with a port setting that is no port: the option's default is none, and why is a sentence of its
// own, the value quoted.
TEST_F(ProgramRefusalsTest, HelpSaysWhyThePortSettingGivesNoDefaultInASentence) {
  const InEnvironment port("VELMO_DEV_SERVER_PORT", "abc");
  const auto ran = velmo_test::runVelmoAsAShellWould({"--help"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_TRUE(
      shows(ran.out,
            "  --port N        the embedded server's port, 0 for any free one (default: none, from the setting\n"
            "                  DEV_SERVER_PORT or the environment's VELMO_DEV_SERVER_PORT)\n"
            "                  VELMO_DEV_SERVER_PORT takes a port number from 0 to 65535 (0: any free port), "
            "not \"abc\",\n"
            "                  so velmo starts only with --port N\n"
            "  --script FILE"))
      << ran.out;
}

// Commands refused in a session, each with what it could not do: a path without its "/" for `web`, and a tap on a
// photo of the library's grid whose file is not there, said as `pick photo` says it of the same photo.
TEST_F(ProgramRefusalsTest, CommandsRefusedInASessionNameTheirFault) {
  const auto devices = std::filesystem::path(VELMO_SOURCE_DIR) / "devices";
  std::filesystem::create_directories(home / "work");
  std::filesystem::copy_file(devices / "default.json", home / "work" / "phone.json");
  auto o = options();
  o.deviceFile = home / "work" / "phone.json";
  start(o);
  const std::string photo = (home / "work" / "photos" / "portrait.png").string();
  const std::string webTakes =
      "cannot: web takes an http:// or https:// address, or a path of the merchant site beginning with / (web "
      "/Store/Detail2?bid=1001), not ";
  struct Case {
    std::vector<std::string> before;
    std::string command;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{}, "web Store/Detail2?bid=1001", webTakes + "\"Store/Detail2?bid=1001\"\n"},
      {{}, "web 127.0.0.1/Store/Detail2?bid=1001", webTakes + "\"127.0.0.1/Store/Detail2?bid=1001\"\n"},
      {{}, "web ftp://127.0.0.1/", webTakes + "\"ftp://127.0.0.1/\"\n"},
      {{"chatkit", "tap #inputBar.multiMedia", "tap [icon_chatpanel_photo]"},
       "pick photo portrait.png",
       "cannot: no readable file portrait.png, as named or as the device's photo " + photo + "\n"},
      {{},
       "tap [portrait.png]",
       "cannot: no readable file portrait.png, as named or as the device's photo " + photo + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    for (const auto& line : c.before) run(line);
    const std::string shown = run("screen");
    EXPECT_EQ(run(c.command, Outcome::Failed), "");
    EXPECT_EQ(err.str(), c.said);
    EXPECT_EQ(program->screen(), shown) << "nothing opened";
  }
  // With the photo in its place, the same tap picks it and the chat sends it.
  std::filesystem::copy(devices / "photos", home / "work" / "photos");
  EXPECT_TRUE(shows(run("tap [portrait.png]"), "sent photo: ")) << err.str();
}

// `open` with no navigation stack on screen names what stands there and what ends it: the first launch's guide, or
// the automatic login's waiting screen, which a launch on a home whose account is logged in shows until the server
// answers the login (held here at its password's derivation until the refusal is said, so that no machine outruns
// it). On the manual clock that answer has landed before the next line is read: the tabs are there.
TEST_F(ProgramRefusalsTest, OpenWithoutANavigationStackNamesWhatIsOnScreen) {
  start();
  // A password the server keeps as a hash: the next launch's automatic login waits for its derivation.
  setANewPasswordAndLogIn("13800000000", "fresh-pass");
  program.reset();
  auto o = options();
  o.fast = false;
  {
    velmo_test::HeldDerivation held;
    start(o);
    ASSERT_TRUE(held.waitUntilHeld()) << "the automatic login sends the kept password";
    EXPECT_TRUE(shows(program->screen(), "\"正在登录\"")) << program->screen();
    run("open LoginViewController", Outcome::Failed);
    EXPECT_EQ(err.str(),
              "cannot: no navigation stack on screen (the automatic login's waiting screen is up: the tabs come once "
              "the server answers it; wait 1 shows them)\n");
  }
  ASSERT_TRUE(waitForScreen("TabBarButton")) << program->screen();
  EXPECT_TRUE(shows(run("open LoginViewController"), "#login.submit")) << err.str();
  program.reset();

  start();
  EXPECT_TRUE(shows(run("open LoginViewController"), "#login.submit")) << err.str();
  program.reset();

  o = options();
  o.home = home / "fresh";
  start(o);
  run("open LoginViewController", Outcome::Failed);
  EXPECT_EQ(err.str(),
            "cannot: no navigation stack on screen (the guide is still up: swipe left to its last page and tap "
            "#guide.start)\n");
}

// A stream that hands each line to `onLine` as soon as the line is written, before the writer goes on.
class LineTap : public std::streambuf {
 public:
  explicit LineTap(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {}
  const std::string& text() const { return text_; }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    text_ += static_cast<char>(c);
    if (c == '\n') {
      const size_t start = text_.rfind('\n', text_.size() - 2);
      onLine_(text_.substr(start == std::string::npos ? 0 : start + 1, std::string::npos));
    }
    return c;
  }

 private:
  std::function<void(const std::string&)> onLine_;
  std::string text_;
};

// A script that reads where the development server listens and asks at once for the room's log, on a home whose
// room holds what was said there in an earlier run, gets the room as kept. The log is asked while the note is being
// written, the program waiting: there is no later moment at which the server could still be making ready.
TEST_F(ProgramRefusalsTest, TheServersNoteComesOnceItAnswersTheKeptRoom) {
  start();
  logInAsDemo();
  run("peer u-2002 say g-1001 留给明天的话");
  program.reset();

  platform::Json fields;
  {
    platform::Process app({home, bundle(), platform::ClockKind::Manual});
    fields = velmo_test::routerFields("tarka.velmo.chat.log.get", {{"convId", "g-1001"}, {"limitNum", "10"}});
  }
  std::optional<std::string> log;
  const std::string note = "development server: ";
  LineTap tap([&](const std::string& line) {
    if (!line.starts_with(note) || log) return;
    httplib::Client server(line.substr(note.size(), line.size() - note.size() - 1));
    const auto reply = velmo_test::postFields(server, "/forward/api/rest/router", fields, velmo_test::Body::Form);
    log = reply ? reply->body : "(no reply)";
  });
  std::ostream tapped(&tap);
  program = std::make_unique<velmo_app::Program>(options(), out, tapped);
  ASSERT_TRUE(program->start()) << tap.text();
  ASSERT_TRUE(log) << "the note was written\n" << tap.text();
  EXPECT_TRUE(shows(*log, "留给明天的话")) << *log;
  program.reset();
}

}  // namespace
