// The `velmo` command line: its options checked before the app starts, then a script or a person at the
// terminal.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "platform/fs/FileManager.h"
#include "platform/net/CleartextPolicy.h"
#include "platform/net/WebAddress.h"
#include "platform/runtime/Process.h"
#include "platform/ui/AppFonts.h"

namespace velmo_app {

namespace {

constexpr const char* kUsage =
    "usage: velmo [--home DIR] [--device FILE] [--server URL] [--port N] [--script FILE [--keep-going]] [--fast]\n"
    "             [--verbose]\n";

// Whether the app can keep its files under `home`: made when missing, then a file written and removed. A home
// the app cannot write to would let a session seem to work and keep nothing.
bool writableHome(const std::filesystem::path& home, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  const auto probe = home / ".velmo-write-check";
  // Opened as the app's own files are: a link there would have the check cut the file it names, and a FIFO would
  // hold the launch until a reader came. Whatever stands there is kept aside with a line on standard error.
  const int fd = platform::fs::openOwnFileForWriting(probe, platform::fs::OwnFileWrite::Truncate,
                                                     platform::fs::MissingFolders::Leave, "the home's write check");
  if (fd < 0) {
    why = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  const bool written = ::write(fd, "x", 1) == 1;
  ::close(fd);
  ::unlink(probe.c_str());
  if (!written) why = "cannot write there";
  return written;
}

// The home when --home is not given: "velmo" in the user's data folder.
std::filesystem::path defaultHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  return data && *data ? std::filesystem::path(data) / "velmo"
                       : std::filesystem::path(home ? home : ".") / ".local" / "share" / "velmo";
}

// The options with what each stands for when it is not given: the home and the port as this program would take
// them now, the port from the same setting the server reads.
void printHelp(const std::filesystem::path& bundle) {
  std::string port;
  std::string refusal;
  {
    platform::Process settings({{}, bundle, platform::ClockKind::Real});
    platform::Process::Scope in(settings);
    const auto number = defaultServerPort();
    port = !number ? "none" : *number == 0 ? "any free port" : std::to_string(*number);
    // The setting's fault is a sentence of its own, under the option it leaves without a default.
    if (!number) refusal = defaultServerPortRefusal() + ",\n                  so velmo starts only with --port N";
  }
  std::cout << kUsage << "options:\n"
            << "  --home DIR      the app's container, with the development server's kept world\n"
            << "                  (default: " << defaultHome().string() << ")\n"
            << "  --device FILE   the device profile (default: " << defaultDeviceFile().string() << ")\n"
            << "  --server URL    an http:// or https:// server for every host, instead of the embedded development "
               "server\n"
            << "  --port N        the embedded server's port, 0 for any free one (default: " << port
            << ", from the setting\n"
            << "                  DEV_SERVER_PORT or the environment's VELMO_DEV_SERVER_PORT)\n"
            << (refusal.empty() ? std::string() : "                  " + refusal + "\n")
            << "  --script FILE   the commands of a file instead of standard input; it stops at the first that fails\n"
            << "  --keep-going    with --script: go on past a command that fails\n"
            << "  --fast          the manual clock: wait moves time on at once, and nothing moves between lines\n"
            << "  --verbose       the console log on standard error too (it is always in the home's "
               "Library/Logs/console.log)\n"
            << "The environment's VELMO_DEV_SERVER_CODE=DIGITS (4 to 8 digits) makes every verification code\n"
            << "the embedded server sends in the run that code, and opens the codes, registration and new\n"
            << "passwords, otherwise the app's alone, to every client, for scripts; off by default, it lets any\n"
            << "process of this machine register any number or set its password: only where you trust them all\n"
            << "Commands are read one a line; help lists them, quit ends the program.\n";
}

// Says on standard error when the app may not send cleartext http to `--server`'s host: every request would be
// refused before it left, with the HTTP layer's "secure connection" error on every screen. Judged by the policy the
// HTTP layer applies (platform/net/CleartextPolicy.h), with the running Process's settings.
void warnOfRefusedCleartext(const std::string& serverUrl, std::ostream& err) {
  const auto address = platform::net::webAddressOf(serverUrl);
  if (!address || platform::net::cleartext_policy::permits(address->scheme, address->host)) return;
  // What was typed is printed as outside text is: a pasted control character cannot act on the terminal.
  const std::string host = echo(address->host);
  err << "--server " << echo(serverUrl) << ": the app sends cleartext http only to this "
      << "machine and to the hosts of the setting CLEARTEXT_HOSTS, so every request to \"" << host << "\" will be "
      << "refused; allow the host with VELMO_CLEARTEXT_HOSTS=" << host << " in the environment (or the setting "
      << "CLEARTEXT_HOSTS in resources/Settings.plist), or give its https:// address\n";
}

// Says on standard error which of the fonts the app draws with cannot be found, before anything is shown: text
// they would draw is drawn without them, never from another of the machine's fonts, so the pictures differ from a
// phone's. Each line is printed as outside text is, since the folder may come from the environment.
void warnOfMissingFonts(std::ostream& err) {
  std::istringstream notice(ui::app_fonts::missingNotice(ui::app_fonts::missing()));
  for (std::string line; std::getline(notice, line);) err << echo(line) << "\n";
}

// The first character of the address that no address holds, named: a blank, a control character (the C0 and C1
// controls and DEL) or a bidi control, which reorders what a terminal shows of the address. libcurl refuses the
// first two in a host at every request, which would fail every screen with "请求无效。", and IDNA refuses all of
// them; none of them belongs in a path either. Empty when there is none.
std::string characterNoAddressHolds(const std::string& url) {
  for (size_t i = 0; i < url.size(); ++i) {
    const auto byte = static_cast<unsigned char>(url[i]);
    if (byte == ' ') return "a blank";
    if (byte < ' ' || byte == 0x7f) return "the control character " + echo(url.substr(i, 1));
    const auto next = i + 1 < url.size() ? static_cast<unsigned char>(url[i + 1]) : 0;
    const auto third = i + 2 < url.size() ? static_cast<unsigned char>(url[i + 2]) : 0;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; the bidi controls U+061C (D8 9C), U+200E and U+200F (E2 80 8E,
    // E2 80 8F), U+202A to U+202E (E2 80 AA to E2 80 AE) and U+2066 to U+2069 (E2 81 A6 to E2 81 A9).
    if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) return "the control character " + echo(url.substr(i, 2));
    const bool bidi = (byte == 0xd8 && next == 0x9c) ||
                      (byte == 0xe2 && next == 0x80 && (third == 0x8e || third == 0x8f)) ||
                      (byte == 0xe2 && next == 0x80 && third >= 0xaa && third <= 0xae) ||
                      (byte == 0xe2 && next == 0x81 && third >= 0xa6 && third <= 0xa9);
    if (bidi) return "the bidi control " + echo(url.substr(i, byte == 0xd8 ? 2 : 3));
  }
  return {};
}

// The port written in "scheme://[user@]host:port/...", as written (empty for a ":" with none after it); none when no
// port is written.
std::optional<std::string> writtenPortOf(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return std::nullopt;
  std::string authority = url.substr(start + 3, url.find_first_of("/?#", start + 3) - (start + 3));
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (const size_t bracket = authority.rfind(']'); bracket != std::string::npos) authority.erase(0, bracket + 1);
  const size_t colon = authority.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  return authority.substr(colon + 1);
}

// The host written in "scheme://[user@]host[:port]/...", as written: what the authority holds between its user part
// and its port (an IPv6 address without its brackets); empty when it holds none ("https://:443/", "http://@:1",
// "http://user@/x").
std::string writtenHostOf(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return {};
  std::string authority = url.substr(start + 3, url.find_first_of("/?#", start + 3) - (start + 3));
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (authority.starts_with('[')) return authority.substr(1, authority.find(']') - 1);
  return authority.substr(0, authority.find(':'));
}

// The address with the password of its user part, if it has one, shown as "***": a refusal quotes the address, and
// standard error is often kept in a log.
std::string withoutPassword(std::string url) {
  const size_t start = url.find("://") == std::string::npos ? 0 : url.find("://") + 3;
  const size_t at = url.substr(0, url.find_first_of("/?#", start)).rfind('@');
  if (at == std::string::npos || at < start) return url;
  const size_t colon = url.find(':', start);
  if (colon < at) url.replace(colon + 1, at - colon - 1, "***");
  return url;
}

// Why `--server` does not take the address, as a sentence naming the fault; none for an http or https address the
// HTTP layer reaches as written, at a host it looks up as written.
std::optional<std::string> serverAddressRefusal(const std::string& url) {
  const std::string takes = "--server takes an http:// or https:// address, not ";
  if (url.empty()) return takes + "an empty value";
  const std::string given = takes + quotedText(withoutPassword(url)) + ": ";
  if (const std::string odd = characterNoAddressHolds(url); !odd.empty()) return given + "it holds " + odd;
  const std::string scheme = platform::net::schemeOf(url);
  if ((scheme == "http" || scheme == "https") && url.compare(scheme.size(), 3, "://") == 0 &&
      !url.starts_with(scheme)) {
    return given + "its scheme is written in small letters, as " + scheme + "://";
  }
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    return given + "it does not begin with http:// or https://";
  }
  if (writtenHostOf(url).empty()) return given + "it names no host";
  // The app puts its own paths after the server's address and sends no user of it: what else an address holds
  // would be dropped or sent where the person did not mean (a password with every request).
  const size_t authorityStart = url.find("://") + 3;
  const size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
  const std::string_view authority = std::string_view(url).substr(authorityStart, authorityEnd - authorityStart);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const bool password = authority.substr(0, at).find(':') != std::string_view::npos;
    return given + "it names a user" + (password ? " and a password" : "") +
           ", which the app never sends its server: give the address without \"" +
           echo(withoutPassword(std::string(authority.substr(0, at + 1)))) + "\"";
  }
  const std::string_view after = std::string_view(url).substr(authorityEnd);
  const size_t pathEnd = std::min(after.find_first_of("?#"), after.size());
  // A lone "/" after the host is no path: it is taken as none.
  if (const std::string_view path = after.substr(0, pathEnd); !path.empty() && path != "/") {
    return given + "it has a path, \"" + echo(path) + "\", and the app puts its own paths after the server's " +
           "address: give the scheme, host and port alone";
  }
  if (pathEnd < after.size()) {
    return given + "it has " + (after[pathEnd] == '?' ? "a query" : "a fragment") + ", \"" +
           echo(after.substr(pathEnd)) + "\", and the app puts its own paths and queries after the server's " +
           "address: give the scheme, host and port alone";
  }
  if (const auto port = writtenPortOf(url)) {
    // libcurl would take the scheme's own port for none, where the person meant to give one.
    if (port->empty()) return given + "it has no port after its \":\": a port is a number from 1 to 65535";
    if (const auto number = portNumberOf(*port); !number || *number == 0) {
      return given + "its port " +
             (number ? std::string("0 reaches nothing") : quotedText(*port) + " is no port number") +
             ": a port is a number from 1 to 65535";
    }
  }
  const auto address = platform::net::webAddressOf(url);
  if (!address) return given + "libcurl, which the app's requests go through, cannot read it as an address";
  std::string why;
  const auto name = platform::net::lookupNameOf(address->host, why);
  if (!name) return given + "its host is written with letters outside ASCII, and " + why;
  if (*name != address->host) {
    // libcurl would read the name in this program's C locale, and fail every request to it.
    return given +
           "its host is written with letters outside ASCII, which the app reaches by its ASCII name alone: give " +
           *name + " in its place";
  }
  return std::nullopt;
}

// Whether the embedded server's port setting is a port number, with the bundle's settings and the environment as
// the server will read them; says why not on `err`.
bool serverPortSettingIsAPort(const std::filesystem::path& bundle, std::ostream& err) {
  platform::Process settings({{}, bundle, platform::ClockKind::Real});
  platform::Process::Scope in(settings);
  if (defaultServerPort()) return true;
  err << defaultServerPortRefusal() << "\n";
  return false;
}

}  // namespace

int runVelmo(int argc, char** argv) {
  ProgramOptions options;
  options.bundle = std::filesystem::path(VELMO_SOURCE_DIR) / "resources";
  std::optional<std::filesystem::path> script;
  bool keepGoing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fast") {
      options.fast = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--keep-going") {
      keepGoing = true;
    } else if (arg == "--help" || arg == "-h") {
      printHelp(options.bundle);
      return 0;
    } else if (arg == "--home" || arg == "--device" || arg == "--server" || arg == "--script" || arg == "--port") {
      if (i + 1 >= argc) {
        std::cerr << echo(arg) << " needs a value\n" << kUsage;
        return 2;
      }
      const std::string v = argv[++i];
      // An empty home would be taken as none, and the person's own phone and demo world written to: a script's
      // --home "$DIR" with the variable unset.
      if (arg == "--home" && v.empty()) {
        std::cerr << "--home takes the folder of the app's container, not an empty value\n";
        return 2;
      }
      if (arg == "--home") options.home = v;
      if (arg == "--device") options.deviceFile = v;
      if (arg == "--script") script = v;
      if (arg == "--server") {
        if (const auto refusal = serverAddressRefusal(v)) {
          std::cerr << *refusal << "\n";
          return 2;
        }
        // "http://host:port/", as addresses are often written, is the server's address without its "/": the app's
        // paths follow it.
        options.serverUrl = v.ends_with('/') ? v.substr(0, v.size() - 1) : v;
      }
      if (arg == "--port") {
        options.port = portNumberOf(v);
        if (!options.port) {
          std::cerr << portRefusal("--port", v) << "\n";
          return 2;
        }
      }
    } else {
      std::cerr << "unknown option " << echo(arg) << "\n" << kUsage;
      return 2;
    }
  }
  if (keepGoing && !script) {
    std::cerr << "--keep-going goes with --script\n";
    return 2;
  }
  // What the command line names is checked before the home is made: a refused start leaves no folder behind.
  if (!options.serverUrl && !options.port && !serverPortSettingIsAPort(options.bundle, std::cerr)) return 2;
  if (const auto refusal = fixedServerCodeRefusal()) {
    std::cerr << *refusal << "\n";
    return 2;
  }
  std::ifstream scriptFile;
  if (script) {
    // A folder opens as a file that ends at once: the script would run nothing and seem to have worked.
    std::error_code error;
    if (!std::filesystem::is_directory(*script, error)) scriptFile.open(*script);
    if (!scriptFile.is_open()) {
      std::cerr << "cannot read the script " << quotedPath(*script) << whyNotRead(*script) << "\n";
      return 1;
    }
  }
  if (!readDeviceProfile(options.deviceFile.value_or(defaultDeviceFile()), std::cerr)) return 1;
  warnOfMissingFonts(std::cerr);
  if (options.home.empty()) options.home = defaultHome();
  if (std::string why; !writableHome(options.home, why)) {
    std::cerr << "cannot keep the app's files in " << quotedPath(options.home) << ": " << echo(why) << "\n";
    return 1;
  }
  // A terminal's line editing cuts long lines: the program says so when one comes cut.
  options.terminalLines = !script && ::isatty(STDIN_FILENO) == 1;
  // Against another server, what the app may not send there is said before the first screen: the screen is printed
  // here once the launch has shown it, after the settings the launch reads are known.
  const bool printFirstScreen = options.printFirstScreen;
  if (options.serverUrl) options.printFirstScreen = false;
  auto program = std::make_unique<Program>(options, std::cout, std::cerr);
  if (!program->start()) return 1;
  if (options.serverUrl) {
    {
      platform::Process::Scope in(program->process());
      warnOfRefusedCleartext(*options.serverUrl, std::cerr);
    }
    if (printFirstScreen) std::cout << program->screen() << std::flush;
  }
  if (script) return program->run(scriptFile, script->string(), !keepGoing) ? 0 : 1;
  if (options.fast) {
    // On the manual clock nothing moves between lines anyway: each runs as it is read.
    program->run(std::cin);
    return 0;
  }
  // The standard input outlives everything; the reader only borrows it. Ctrl-C at the prompt ends the program
  // with the status of a program Ctrl-C ended (128 + SIGINT).
  return program->runInteractive(std::shared_ptr<std::istream>(&std::cin, [](std::istream*) {})) ? 0 : 130;
}

}  // namespace velmo_app
