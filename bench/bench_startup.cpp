// Start-up of the app: from an empty process to the first screen shown, with the embedded development server,
// for an empty container and for one with a remembered user. Peak resident memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "app/Program.h"
#include "core/session/AppDataService.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/runtime/Process.h"

namespace {

std::filesystem::path freshHome(const std::string& name) {
  auto home = std::filesystem::temp_directory_path() / ("velmo-bench-" + name);
  std::filesystem::remove_all(home);
  return home;
}

velmo_app::ProgramOptions options(const std::filesystem::path& home) {
  velmo_app::ProgramOptions o;
  o.home = home;
  o.bundle = std::filesystem::path(VELMO_SOURCE_DIR) / "resources";
  o.fast = true;
  o.settleSeconds = 0;
  o.printFirstScreen = false;
  return o;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_StartUpEmptyContainer(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto home = freshHome("empty");
    std::ostringstream out;
    state.ResumeTiming();
    auto program = std::make_unique<velmo_app::Program>(options(home), out);
    benchmark::DoNotOptimize(program->start());
    // Ending the app and its server is not part of the start-up.
    state.PauseTiming();
    program.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_StartUpRememberedUser(benchmark::State& state) {
  const auto home = freshHome("logged-in");
  {
    std::ostringstream out;
    velmo_app::Program program(options(home), out);
    program.start();
    auto& session = AppDataService::instance();
    session.setIsLogin(true);
    platform::UserDefaults::standard().setBool(false, "isFirstLaunch");
    session.commitData();
    platform::UserDefaults::standard().synchronize();
  }
  for (auto _ : state) {
    std::ostringstream out;
    auto program = std::make_unique<velmo_app::Program>(options(home), out);
    benchmark::DoNotOptimize(program->start());
    state.PauseTiming();
    program.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peakMegabytes();
}

}  // namespace

BENCHMARK(BM_StartUpEmptyContainer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StartUpRememberedUser)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
