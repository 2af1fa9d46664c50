#include "support/TestProcess.h"

#include <cstdlib>
#include <string>

#include "platform/net/HttpClient.h"

// Fontconfig keeps its configuration, read when the first text is drawn, until the program ends; LeakSanitizer
// would report it on every test run that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace velmo_test {

TestProcess::TestProcess(platform::ClockKind clock, std::filesystem::path bundle) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmo-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  container_ = pattern;
  options_.container = container_;
  options_.bundle = bundle.empty() ? std::filesystem::path(VELMO_SOURCE_DIR) / "resources" : std::move(bundle);
  options_.clock = clock;
  process_ = std::make_unique<platform::Process>(options_);
}

bool TestProcess::settle(platform::Duration timeout) {
  return loop().runUntil(
      [this] {
        return !process_->hasBackgroundWork() && platform::net::HttpClient::transfersInFlight() == 0 &&
               !loop().hasDueWork();
      },
      timeout);
}

void TestProcess::relaunch() {
  process_.reset();
  process_ = std::make_unique<platform::Process>(options_);
}

TestProcess::~TestProcess() {
  process_.reset();
  std::error_code ec;
  std::filesystem::remove_all(container_, ec);
}

}  // namespace velmo_test
