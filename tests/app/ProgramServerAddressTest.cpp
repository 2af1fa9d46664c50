// Where `velmo` finds its server, as a person meets it at start: the embedded server's default port, which no
// client connection of the system is given; another server named with `--server`, of which the program says at
// start when the app may not reach it in cleartext; and the addresses the phone stored from an earlier run's server
// on another port, which the app's address layer takes as the current server's and no one else's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "platform/net/CleartextPolicy.h"
#include "platform/net/FormerOrigins.h"
#include "platform/net/TrustedHosts.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "support/FakeBackend.h"

namespace {

class ProgramServerAddressTest : public velmo_test::ProgramFixture {
 protected:
  ProgramServerAddressTest() { seenTheGuide(); }
  // How many screens the text holds: each begins with the app's window.
  static size_t windows(const std::string& printed) {
    size_t count = 0;
    for (size_t at = printed.find("Window (0,0,320,568)\n"); at != std::string::npos;
         at = printed.find("Window (0,0,320,568)\n", at + 1)) {
      if (at == 0 || printed[at - 1] == '\n') ++count;
    }
    return count;
  }
};

// The system gives its outgoing connections ports of its local range (32768 to 60999 on Linux): a default port
// there may be held by any client on a next day's start. The default lies below that range, above the well-known
// ports, and below the range other systems use (49152 and above).
TEST_F(ProgramServerAddressTest, TheDefaultPortLiesOutsideTheSystemsRangeForOutgoingConnections) {
  int low = 0;
  int high = 0;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  ASSERT_GT(low, 0);
  platform::Process process({home, bundle(), platform::ClockKind::Manual});
  const int port = std::stoi(platform::Settings::shared().value("DEV_SERVER_PORT"));
  EXPECT_TRUE(port < low || port > high) << port << " lies in " << low << "-" << high;
  EXPECT_GT(port, 1023);
  EXPECT_LT(port, 32768);
}

// `--server` at a host the app may not reach in cleartext is said at start, on standard error, with the way to
// allow it; a host it may reach (this machine, https, a host the environment allows) is not.
TEST_F(ProgramServerAddressTest, AServerTheAppMayNotReachInCleartextIsSaidAtStart) {
  const auto quit = home.parent_path() / (home.filename().string() + "-quit.txt");
  std::ofstream(quit) << "quit\n";
  struct Case {
    const char* server;
    const char* allowed;  // VELMO_CLEARTEXT_HOSTS, or none
    const char* host;     // the host named as refused; none: nothing said
  };
  const std::vector<Case> cases = {
      {"http://192.0.2.1:8080", nullptr, "192.0.2.1"},
      {"http://Velmo.Example:8080", nullptr, "velmo.example"},
      // A name to look up, however much it looks like this machine.
      {"http://localhost.:8080", nullptr, "localhost."},
      // The letters' case as libcurl reaches the host, "Z" included.
      {"http://ZED.EXAMPLEZ", nullptr, "zed.examplez"},
      {"http://192.0.2.1:8080", "192.0.2.7, 192.0.2.1", nullptr},
      // A line break between the setting's entries stands apart as a comma does.
      {"http://192.0.2.1:8080", "192.0.2.7\n192.0.2.1", nullptr},
      {"https://192.0.2.1", nullptr, nullptr},
      {"http://127.0.0.1:9", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.server) + (c.allowed ? std::string(" allowing ") + c.allowed : ""));
    if (c.allowed) ::setenv("VELMO_CLEARTEXT_HOSTS", c.allowed, 1);
    const velmo_test::VelmoRun ran = velmo_test::runVelmoAsAShellWould(
        {"--home", home.string(), "--server", c.server, "--fast", "--script", quit.string()});
    ::unsetenv("VELMO_CLEARTEXT_HOSTS");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(shows(ran.out, "TabBarButton")) << "the first screen\n" << ran.out;
    // Printed once, after what is said of the server.
    EXPECT_EQ(windows(ran.out), 1u) << ran.out;
    if (!c.host) {
      EXPECT_FALSE(shows(ran.err, "cleartext")) << ran.err;
      continue;
    }
    const std::string host = c.host;
    EXPECT_TRUE(shows(ran.err, "--server " + std::string(c.server) +
                                   ": the app sends cleartext http only to this "
                                   "machine and to the hosts of the setting CLEARTEXT_HOSTS, so every request to \"" +
                                   host + "\" will be refused"))
        << ran.err;
    EXPECT_TRUE(shows(ran.err, "allow the host with VELMO_CLEARTEXT_HOSTS=" + host + " in the environment")) << ran.err;
  }
  std::filesystem::remove(quit);
}

// An address written with a "/" after its port, as addresses often are, is the server's address: the app's requests
// go to the paths they go to without it, never to "//forward/...".
TEST_F(ProgramServerAddressTest, AServerAddressEndingInASlashIsTakenAsWithoutIt) {
  const auto quit = home.parent_path() / (home.filename().string() + "-quit.txt");
  std::ofstream(quit) << "wait 2\nquit\n";
  // Each run on a home as it was before either.
  const auto second = home.parent_path() / (home.filename().string() + "-slash");
  std::filesystem::copy(home, second, std::filesystem::copy_options::recursive);
  std::vector<std::set<std::string>> paths;
  for (const char* end : {"", "/"}) {
    SCOPED_TRACE(std::string("ending in \"") + end + "\"");
    velmo_test::FakeBackend backend;
    const velmo_test::VelmoRun ran =
        velmo_test::runVelmoAsAShellWould({"--home", (*end ? second : home).string(), "--server",
                                           backend.baseUrl() + end, "--fast", "--script", quit.string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "") << "nothing to say of this machine's server";
    std::set<std::string> asked;
    for (const auto& request : backend.requests()) asked.insert(request.path);
    EXPECT_TRUE(asked.contains("/app/register")) << ::testing::PrintToString(asked);
    for (const std::string& path : asked) EXPECT_FALSE(path.starts_with("//")) << path;
    paths.push_back(std::move(asked));
  }
  std::filesystem::remove(quit);
  std::filesystem::remove_all(second);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[1], paths[0]);
}

// A host with a byte that is not UTF-8 in it is no name libcurl can look up (every request would fail): it is
// refused at start, named escaped as the address itself is: the terminal is shown "\\xff", never the byte, which an
// 8-bit terminal takes as a control.
TEST_F(ProgramServerAddressTest, AHostThatIsNoNameToLookUpIsRefusedAtStartEscaped) {
  const auto quit = home.parent_path() / (home.filename().string() + "-quit.txt");
  std::ofstream(quit) << "quit\n";
  const velmo_test::VelmoRun ran = velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--server",
                                                                      "http://a\xff"
                                                                      "b.example/",
                                                                      "--fast", "--script", quit.string()});
  std::filesystem::remove(quit);
  EXPECT_EQ(ran.status, 2) << ran.err;
  EXPECT_TRUE(shows(ran.err,
                    "--server takes an http:// or https:// address, not \"http://a\\xffb.example/\": its "
                    "host is written with letters outside ASCII, and "))
      << ran.err;
  EXPECT_EQ(ran.err.find('\xff'), std::string::npos) << ran.err;
  EXPECT_FALSE(shows(ran.err, "cleartext")) << ran.err;
  EXPECT_EQ(windows(ran.out), 0u) << ran.out;
}

// An address at an origin the service was served at before is taken as the same address at the service's origin
// now, for the request and for the check of the service's own pages; any other origin is another program's, and
// stays as it is: another port, another scheme, a host written otherwise, an entry that does not name all three.
TEST_F(ProgramServerAddressTest, AnAddressAtAFormerOriginIsTheCurrentServersAndNoOtherIs) {
  platform::Process process({home, bundle(), platform::ClockKind::Manual});
  auto& settings = platform::Settings::shared();
  settings.override("APP_SERVER_BASE_URL", "http://127.0.0.1:27821");
  settings.override("WEB_TRUSTED_HOSTS", "http://127.0.0.1:27821");
  settings.override(platform::net::kFormerOriginsSetting,
                    "http://127.0.0.1:40001, http://127.0.0.1:40002 127.0.0.1:40003 http://127.0.0.1 "
                    "https://m.velmo.example:8443 http://127.0.0.1:40005/path");
  struct Case {
    const char* stored;
    const char* reached;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:40001/img/user-2001.png", "http://127.0.0.1:27821/img/user-2001.png"},
      {"http://127.0.0.1:40002/msg/details/3?t=tok#top", "http://127.0.0.1:27821/msg/details/3?t=tok#top"},
      {"HTTP://127.1:40001", "http://127.0.0.1:27821"},
      {"http://someone@127.0.0.1:40001/x", "http://127.0.0.1:27821/x"},
      {"https://m.velmo.example:8443/p", "http://127.0.0.1:27821/p"},
      {"http://127.0.0.1:40004/x", nullptr},
      {"https://127.0.0.1:40001/x", nullptr},
      {"http://localhost:40001/x", nullptr},
      {"http://127.0.0.1.:40001/x", nullptr},
      {"http://127.0.0.1:40003/x", nullptr},
      {"http://127.0.0.1/x", nullptr},
      {"http://127.0.0.1:40005/path", nullptr},
      {"http://127.0.0.1:40001\\@192.0.2.1/x", nullptr},
      {"/img/user-2001.png", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(platform::net::currentAddressOf(c.stored), c.reached ? c.reached : c.stored);
    EXPECT_EQ(platform::net::isServicePage(c.stored), c.reached != nullptr) << "a page of the service's own";
  }
}

// Every setting that lists origins reads them alike: a line break or a tab between two entries stands apart as a
// comma or a space does, whatever mix of them, for the service's former origins, the cleartext hosts and the
// trusted hosts; any other control byte makes its entry no origin, and the entries beside it still count.
TEST_F(ProgramServerAddressTest, EverySettingOfOriginsTakesALineBreakOrATabBetweenEntriesAsItTakesAComma) {
  platform::Process process({home, bundle(), platform::ClockKind::Manual});
  auto& settings = platform::Settings::shared();
  settings.override("APP_SERVER_BASE_URL", "http://127.0.0.1:27821");
  struct Case {
    std::string between;
    bool apart;  // the second entry counts
  };
  const std::vector<Case> cases = {
      {", ", true},    {" ", true},   {"\t", true},  {"\n", true},    {"\r\n", true},
      {",\n\t", true}, {"\v", false}, {"\f", false}, {"\x1b", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.between));
    settings.override(platform::net::kFormerOriginsSetting,
                      "http://127.0.0.1:40001" + c.between + "http://127.0.0.1:40002");
    settings.override("CLEARTEXT_HOSTS", "192.0.2.7" + c.between + "192.0.2.1");
    settings.override("WEB_TRUSTED_HOSTS", "https://pay.velmo.example" + c.between + "https://m.velmo.example");
    EXPECT_EQ(platform::net::currentAddressOf("http://127.0.0.1:40002/img/a.png"),
              c.apart ? "http://127.0.0.1:27821/img/a.png" : "http://127.0.0.1:40002/img/a.png");
    EXPECT_EQ(platform::net::cleartext_policy::permits("http", "192.0.2.1"), c.apart);
    EXPECT_EQ(platform::net::isServicePage("https://m.velmo.example/Store/Detail2"), c.apart);
    EXPECT_EQ(platform::net::trustedHostsOf(settings.value("WEB_TRUSTED_HOSTS")).size(), c.apart ? 2u : 0u);
    // The first entry, before the separator.
    EXPECT_EQ(platform::net::cleartext_policy::permits("http", "192.0.2.7"), c.apart);
  }
}

}  // namespace
