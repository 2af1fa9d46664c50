#include "support/TestProcess.h"

#include <cstdlib>
#include <string>

namespace velmo_test {

TestProcess::TestProcess(platform::ClockKind clock, std::filesystem::path bundle) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmo-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  container_ = pattern;
  platform::ProcessOptions options;
  options.container = container_;
  options.bundle = bundle.empty() ? std::filesystem::path(VELMO_SOURCE_DIR) / "resources" : std::move(bundle);
  options.clock = clock;
  process_ = std::make_unique<platform::Process>(options);
}

TestProcess::~TestProcess() {
  process_.reset();
  std::error_code ec;
  std::filesystem::remove_all(container_, ec);
}

}  // namespace velmo_test
