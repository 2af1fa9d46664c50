// A Process whose bundle is the repository's resources (the settings a request is signed with), current while it
// lives: what a benchmark that asks the development server as the app asks it runs in. VELMO_SOURCE_DIR names the
// repository.
#pragma once

#include <filesystem>

#include "platform/runtime/Process.h"

struct ResourcesProcess {
  static platform::ProcessOptions options() {
    platform::ProcessOptions options;
    options.bundle = std::filesystem::path(VELMO_SOURCE_DIR) / "resources";
    return options;
  }
  platform::Process process{options()};
  const platform::Process::Scope scope{process};
};
