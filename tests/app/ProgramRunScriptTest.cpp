// `scripts/run.sh` as a person starts it from a folder of their own: the relative paths they give to the options
// and in the commands are theirs, while the build runs in the repository and the program finds its bundle and its
// default device there by itself. The install and the build are stood in for by commands that do nothing, and the
// program is the one these tests were built with, so what is tested is how the script starts the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProgramFixture.h"
#include "platform/fs/FileManager.h"

namespace {

namespace fs = std::filesystem;

class ProgramRunScriptTest : public velmo_test::ProgramFixture {
 protected:
  ProgramRunScriptTest() {
    fs::create_directories(repository / "scripts");
    fs::create_directories(repository / "build" / "release");
    fs::create_directories(caller / "in");
    fs::create_directories(stubs);
    fs::copy_file(fs::path(VELMO_SOURCE_DIR) / "scripts" / "run.sh", repository / "scripts" / "run.sh");
    doNothing(repository / "scripts" / "setup.sh");
    doNothing(stubs / "cmake");
    fs::create_symlink(VELMO_PROGRAM, repository / "build" / "release" / "velmo");
  }
  ~ProgramRunScriptTest() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  static void doNothing(const fs::path& file) {
    std::ofstream(file) << "#!/bin/sh\nexit 0\n";
    fs::permissions(file, fs::perms::owner_all);
  }

  // `scripts/run.sh ARGS` started in the caller's folder: its exit status. The program is the sanitizer build,
  // whose leak check at exit counts the font set fontconfig keeps once a picture was drawn (`png`); what is tested
  // here is where the program runs, so that check is left to the program's own tests.
  int runScriptFromTheCallersFolder(const std::string& args) {
    const std::string command = "cd '" + caller.string() + "' && ASAN_OPTIONS=detect_leaks=0 PATH='" + stubs.string() +
                                "':\"$PATH\" '" + (repository / "scripts" / "run.sh").string() + "' " + args + " > '" +
                                (root / "out.txt").string() + "' 2> '" + (root / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string printed(const char* name) const { return platform::fs::readFile(root / name).value_or(""); }

  fs::path root = home.parent_path() / (home.filename().string() + "-run");
  fs::path repository = root / "repository";
  fs::path caller = root / "caller";
  fs::path stubs = root / "stubs";
};

TEST_F(ProgramRunScriptTest, RelativePathsAreTheCallersAndTheBundleAndDefaultDeviceAreFound) {
  std::ofstream(caller / "in" / "day.txt") << "screen\npng shot.png\nquit\n";
  // A device of the caller's own, on another network.
  std::string device = platform::fs::readFile(fs::path(VELMO_SOURCE_DIR) / "devices" / "default.json").value_or("");
  ASSERT_NE(device.find("\"Velmo-Cafe\""), std::string::npos);
  device.replace(device.find("\"Velmo-Cafe\""), 12, "\"Home-Net\"");
  std::ofstream(caller / "in" / "phone.json") << device;

  ASSERT_EQ(runScriptFromTheCallersFolder("--home home --device in/phone.json --script in/day.txt --fast --port 0"), 0)
      << printed("err.txt");
  EXPECT_TRUE(shows(printed("out.txt"), "saved shot.png")) << printed("out.txt");
  EXPECT_TRUE(fs::is_regular_file(caller / "shot.png"));
  EXPECT_TRUE(fs::is_directory(caller / "home" / "Library")) << "the home is the caller's";
  for (const char* entry : {"home", "shot.png", "in"}) EXPECT_FALSE(fs::exists(repository / entry)) << entry;

  // Without --device: the default device and the bundle, found in the repository from any folder.
  ASSERT_EQ(runScriptFromTheCallersFolder("--home other-home --script in/day.txt --fast --port 0"), 0)
      << printed("err.txt");
  EXPECT_TRUE(shows(printed("out.txt"), "[guide568_1]")) << "the bundle's guide\n" << printed("out.txt");
  EXPECT_TRUE(fs::is_directory(caller / "other-home" / "Library"));
}

}  // namespace
