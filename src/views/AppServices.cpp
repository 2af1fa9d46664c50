/*
 * Keeps the installed finder in a per-Process singleton. current() calls that finder, and gives
 * null while none is installed.
 */
#include "views/AppServices.h"

#include "platform/runtime/Process.h"

namespace {

struct InstalledFinder {
  AppServices::Finder finder;
};

}  // namespace

std::shared_ptr<AppServices> AppServices::current() {
  const auto& finder = platform::Process::current().singleton<InstalledFinder>().finder;
  return finder ? finder() : nullptr;
}

void AppServices::install(Finder finder) {
  platform::Process::current().singleton<InstalledFinder>().finder = std::move(finder);
}
