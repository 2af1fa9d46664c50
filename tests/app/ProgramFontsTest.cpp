// The fonts `velmo` draws with are the app's own, as a person running it meets them: a picture of text is the same
// whatever other fonts the machine has (a font an image tool brings, made visible to fontconfig by FONTCONFIG_FILE,
// or another package's font in the folder the app's fonts lie in), and a font file that cannot be found is said on
// standard error when it starts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramFixture.h"
#include "platform/fs/FileManager.h"
#include "platform/ui/AppFonts.h"
#include "platform/ui/Image.h"
#include "support/TestFonts.h"

namespace {

namespace fs = std::filesystem;

// What an image tool's fonts claim (URW's symbol fonts, Droid Sans Fallback), typed into a field among Chinese.
constexpr const char* kTyped = "价格〈⎰⎱⎶〉〚好〛";
const std::vector<char32_t> kClaimed = {0x2329, 0x232A, 0x23B0, 0x23B1, 0x23B6, 0x301A, 0x301B};

class ProgramFontsTest : public velmo_test::ProgramFixture {
 protected:
  ProgramFontsTest() {
    seenTheGuide();
    fs::create_directories(root);
    std::ofstream(root / "typed.txt") << "tap 我的\nopen LoginViewController\ntype #login.phone " << kTyped << "\npng "
                                      << (root / "shot.png").string() << "\nquit\n";
  }
  ~ProgramFontsTest() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  struct Run {
    int status = -1;
    std::string err;
    ui::ImagePtr picture;
  };

  // `velmo` in a process of its own with `environment` ("NAME=VALUE ...") added to the test's (started in the folder
  // `from` when one is given), on a copy of the home
  // that has seen the guide, typing the claimed characters into the login screen's phone field and saving the
  // screen's picture.
  Run velmoWith(const std::string& environment, const fs::path& from = {}) {
    const fs::path runHome = root / ("home-" + std::to_string(++runs));
    fs::copy(home, runHome, fs::copy_options::recursive);
    fs::remove(root / "shot.png");
    // Fontconfig's caches of the folders made here go with them.
    const std::string command = (from.empty() ? std::string() : "cd '" + from.string() + "' && ") +
                                "env XDG_CACHE_HOME='" + (root / "cache").string() + "' " + environment + " '" +
                                std::string(VELMO_PROGRAM) + "' --home '" + runHome.string() +
                                "' --port 0 --fast --script '" + (root / "typed.txt").string() + "' > '" +
                                (root / "out.txt").string() + "' 2> '" + (root / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    Run run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = platform::fs::readFile(root / "err.txt").value_or("");
    if (const auto png = platform::fs::readFile(root / "shot.png")) run.picture = ui::Image::withData(*png, 2);
    return run;
  }

  // A folder holding the app's fonts where the app looks for them, each a link to the installed file, but those
  // `leaveOut` names.
  fs::path fontsFolder(const std::string& name, const std::vector<std::string>& leaveOut = {}) {
    const fs::path folder = root / name;
    for (const ui::app_fonts::FontFile& file : ui::app_fonts::files()) {
      if (std::find(leaveOut.begin(), leaveOut.end(), file.path) != leaveOut.end()) continue;
      fs::create_directories((folder / file.path).parent_path());
      fs::create_symlink(ui::app_fonts::folder() / file.path, folder / file.path);
    }
    return folder;
  }

  // Whether two pictures of the screen are the same below the status strip, whose clock reads the real time.
  static bool sameBelowTheStatusStrip(const ui::Image& a, const ui::Image& b) {
    const ui::Bitmap& first = a.bitmap();
    const ui::Bitmap& second = b.bitmap();
    if (first.width != second.width || first.height != second.height) return false;
    const size_t from = static_cast<size_t>(first.width) * 40;  // 20 points at scale 2
    return std::equal(first.pixels.begin() + static_cast<ptrdiff_t>(from), first.pixels.end(),
                      second.pixels.begin() + static_cast<ptrdiff_t>(from));
  }

  fs::path root = home.parent_path() / (home.filename().string() + "-fonts");
  int runs = 0;
};

TEST_F(ProgramFontsTest, APictureOfTextIsTheSameWhateverOtherFontsTheMachineHas) {
  const Run plain = velmoWith("");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_TRUE(plain.picture);
  EXPECT_EQ(plain.err.find("cannot be found"), std::string::npos) << plain.err;

  // The machine's fontconfig with an image tool's font beside its own: a family its rules name among the
  // sans-serif ones, as URW's Nimbus Sans is, that draws each claimed character two ems wide.
  fs::create_directories(root / "machine-fonts");
  ASSERT_TRUE(velmo_test::writeTrueTypeFont({"Nimbus Sans", kClaimed, 2}, root / "machine-fonts" / "nimbus.ttf"));
  std::ofstream(root / "machine.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                       << "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                                       << "<dir>" << (root / "machine-fonts").string() << "</dir>\n</fontconfig>\n";
  const Run machine = velmoWith("FONTCONFIG_FILE='" + (root / "machine.conf").string() + "'");
  ASSERT_EQ(machine.status, 0) << machine.err;
  ASSERT_TRUE(machine.picture);
  EXPECT_TRUE(sameBelowTheStatusStrip(*plain.picture, *machine.picture)) << "the machine's font was drawn from";

  // Another package's font in the folder of the app's own (fonts-noto-mono puts its file beside the Noto fonts), of
  // the family the app's configuration takes after the CJK font.
  const fs::path folder = fontsFolder("fonts");
  ASSERT_TRUE(velmo_test::writeTrueTypeFont({"Noto Sans", kClaimed, 2}, folder / "truetype/noto/NotoMono-Regular.ttf"));
  const Run beside = velmoWith("VELMO_FONTS_FOLDER='" + folder.string() + "'");
  ASSERT_EQ(beside.status, 0) << beside.err;
  ASSERT_TRUE(beside.picture);
  EXPECT_EQ(beside.err.find("cannot be found"), std::string::npos) << beside.err;
  EXPECT_TRUE(sameBelowTheStatusStrip(*plain.picture, *beside.picture))
      << "a font the app does not name was drawn from";
}

TEST_F(ProgramFontsTest, AFontThatCannotBeFoundIsSaidAtStart) {
  const fs::path folder = fontsFolder("partial", {"truetype/wqy/wqy-microhei.ttc", "truetype/noto/NotoSans-Regular.ttf",
                                                  "truetype/noto/NotoSans-Bold.ttf"});
  const Run partial = velmoWith("VELMO_FONTS_FOLDER='" + folder.string() + "'");
  EXPECT_EQ(partial.status, 0) << "the app still runs";
  const std::string said =
      "the app's font " + folder.string() +
      "/truetype/wqy/wqy-microhei.ttc (fonts-wqy-microhei) cannot be "
      "found: what it draws is drawn without it (scripts/setup.sh installs the package)\n"
      "the app's font " +
      folder.string() +
      "/truetype/noto/NotoSans-Bold.ttf and 1 more of its files "
      "(fonts-noto-core) cannot be found: what it draws is drawn without it (scripts/setup.sh installs the "
      "package)\n";
  // Before anything else, and after it only the note of where the development server listens.
  ASSERT_TRUE(partial.err.starts_with(said)) << partial.err;
  EXPECT_TRUE(std::regex_match(partial.err.substr(said.size()),
                               std::regex("development server: http://127\\.0\\.0\\.1:[0-9]+\n")))
      << partial.err;
}

// A fonts folder whose name holds what a font configuration would read as markup ("&", "<", ">", '"') is named in
// the app's configuration as any other: nothing is said missing, and the picture of text is the one the system's
// folder gives.
TEST_F(ProgramFontsTest, AFontsFolderWhoseNameHoldsMarkupIsDrawnFromAsAnyOther) {
  const Run plain = velmoWith("");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_TRUE(plain.picture);
  const fs::path folder = fontsFolder("fonts & <odd> \"names\"");
  const Run odd = velmoWith("VELMO_FONTS_FOLDER='" + folder.string() + "'");
  ASSERT_EQ(odd.status, 0) << odd.err;
  ASSERT_TRUE(odd.picture);
  EXPECT_EQ(odd.err.find("cannot be found"), std::string::npos) << odd.err;
  EXPECT_TRUE(sameBelowTheStatusStrip(*plain.picture, *odd.picture)) << "the folder's fonts were not drawn from";
}

// What the app cannot use as a font is said at start as a missing one is: a folder standing at a font file's path,
// and every file of a fonts folder named by a relative path (which would name another folder wherever `velmo` is
// started), though the folder it names from here holds them all.
TEST_F(ProgramFontsTest, WhatTheAppCannotUseAsAFontIsSaidMissingAtStart) {
  const fs::path withAFolder = fontsFolder("with-a-folder", {"truetype/wqy/wqy-microhei.ttc"});
  fs::create_directories(withAFolder / "truetype/wqy/wqy-microhei.ttc");
  fontsFolder("relative");
  std::set<std::string_view> packages;
  for (const ui::app_fonts::FontFile& file : ui::app_fonts::files()) packages.insert(file.package);
  const struct {
    const char* what;
    std::string folder;
    fs::path from;
    std::vector<std::string> said;  // the starts of the lines said, in order
  } cases[] = {
      {"a folder at a font file's path",
       withAFolder.string(),
       {},
       {"the app's font " + withAFolder.string() +
        "/truetype/wqy/wqy-microhei.ttc (fonts-wqy-microhei) cannot be "
        "found"}},
      {"a relative folder", "relative", root, std::vector<std::string>(packages.size(), "the app's font relative/")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Run run = velmoWith("VELMO_FONTS_FOLDER='" + c.folder + "'", c.from);
    EXPECT_EQ(run.status, 0) << "the app still runs: " << run.err;
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) {
      if (line.find("cannot be found") != std::string::npos) lines.push_back(line);
    }
    EXPECT_EQ(lines.size(), c.said.size()) << run.err;
    for (size_t i = 0; i < std::min(lines.size(), c.said.size()); ++i) {
      EXPECT_TRUE(lines[i].starts_with(c.said[i])) << lines[i];
    }
  }
}

}  // namespace
