// The fuzz targets as plain programs, without libFuzzer: every file given, and every file below each folder
// given, runs through the target once, so a corpus or a saved crash replays under the sanitizers with any
// compiler.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// From the sanitizers' runtime when there is one; a replay built without them runs as well.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

// A sanitizer report names the code, not the input; this names the input as the program dies.
const std::string* running = nullptr;

void nameInputOnDeath() {
  if (running) std::fprintf(stderr, "\n*** while running %s\n", running->c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    if (std::filesystem::is_directory(argv[i], ec)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path().string());
      }
    } else {
      inputs.emplace_back(argv[i]);
    }
  }
  // Sorted, so two runs over the same folders go in the same order.
  std::sort(inputs.begin(), inputs.end());
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nameInputOnDeath);

  int unreadable = 0;
  for (const std::string& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      ++unreadable;
      continue;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    running = &path;
    // A copy of exactly the input's size, so that reading past its end is caught as under libFuzzer.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    running = nullptr;
  }
  std::fprintf(stderr, "%s: ran %zu inputs\n", argv[0], inputs.size() - unreadable);
  return unreadable == 0 ? 0 : 1;
}
