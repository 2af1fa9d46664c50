// Lines as a person types them into `velmo`: the blanks that end a line, the escape sequences an arrow key or a paste
// puts into it, seconds written as a person writes them, and the answers that say what is missing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "app/ProgramParts.h"
#include "chatkit/XHMessageTableViewController.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewQuery.h"

namespace {

using velmo_app::Outcome;

class ProgramTypedLinesTest : public velmo_test::ProgramFixture {
 protected:
  void SetUp() override {
    seenTheGuide();
    start();
  }
  // Whether the text holds a byte a terminal takes as a control (other than the newlines between lines), or a
  // character that reorders a line.
  static bool actsOnATerminal(const std::string& text) {
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && byte != '\n') || byte == 0x7f;
    });
    return control || text.find("\u202e") != std::string::npos;
  }
  std::string printed() const { return out.str() + err.str(); }
};

// The blanks a line ends with do not belong to its last word: each of these ran as if they were not there.
TEST_F(ProgramTypedLinesTest, TheBlanksThatEndALineAreNoPartOfItsArguments) {
  for (const char* line : {"wait 1 ", "wait 1\t", "network wifi ", "network cellular  ", "network wifi\t", "tap 发现 ",
                           "tap 发现 1 ", "swipe up ", "tap 我的\t", "screens ", "proximity far ", "contacts allow ",
                           "mic tone ", "wifi Velmo-Cafe d4:ee:07:5a:10:01 ", "open LoginViewController "}) {
    run(line);
    EXPECT_EQ(err.str(), "") << "[" << line << "]";
  }
  // A text typed into a field runs from its first to its last character that is no blank, whatever lies between.
  run("type #login.phone 138 0000 ");
  auto field = std::dynamic_pointer_cast<ui::TextField>(ui::findByAccessibilityId("login.phone"));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "138 0000");
  run("back ");
  run("swipe sideways ", Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: swipe left, right, up or down\n");
}

// `wait` and `hold` read the seconds a person writes, digits with an optional fraction, up to an hour; a number
// reader's other forms (an exponent, hexadecimal, infinity, a sign) are refused, saying what is taken.
TEST_F(ProgramTypedLinesTest, SecondsArePlainDecimalDigitsUpToAnHour) {
  for (const char* value :
       {"1e3", "0x10", "1e9999", "inf", "nan", "-1", "+1", "3600.5", "3601", "abc", "5s", ".", "1.2.3", "1,5", "1 2"}) {
    const std::string line = std::string("wait ") + value;
    run(line, Outcome::Failed);
    EXPECT_EQ(err.str(),
              "cannot: wait takes plain decimal seconds from 0 to 3600 (digits with an optional fraction, "
              "as 5 or 0.5), not " +
                  std::string(value) + "\n")
        << line;
  }
  run("wait", Outcome::Failed);
  EXPECT_EQ(err.str(),
            "cannot: wait takes plain decimal seconds from 0 to 3600 (digits with an optional fraction, as "
            "5 or 0.5)\n");
  run("hold #business.chat 1e0", Outcome::Failed);
  EXPECT_TRUE(err.str().starts_with("cannot: a finger is held from 0 to 3600 seconds, said in plain decimal digits"))
      << err.str();

  const auto movedBy = [this](const std::string& line) {
    const auto before = program->process().clock().now();
    run(line);
    return std::chrono::duration<double>(program->process().clock().now() - before).count();
  };
  EXPECT_DOUBLE_EQ(movedBy("wait 2.5"), 2.5);
  EXPECT_DOUBLE_EQ(movedBy("wait 007"), 7);
  EXPECT_DOUBLE_EQ(movedBy("wait .5"), 0.5);
  EXPECT_DOUBLE_EQ(movedBy("wait 0"), 0);
}

// What `help` says of the time a command lets pass before it prints the screen: half a second for a touch, its Send
// key included, a second for what comes over the network, none for typing, so a picture right after `type` on the
// manual clock shows the keyboard still down.
TEST_F(ProgramTypedLinesTest, ATouchLetsHalfASecondPassAndTypingNone) {
  const auto movedBy = [this](const std::string& line) {
    const auto before = program->process().clock().now();
    run(line);
    return std::chrono::duration<double>(program->process().clock().now() - before).count();
  };
  struct Case {
    const char* line;
    double seconds;
  };
  const std::vector<Case> cases = {
      {"chatkit", 0.5},
      {"type #inputBar.text 你好", 0},
      {"screen", 0},
      {"return #inputBar.text", 0.5},
      {"tap #inputBar.multiMedia", 0.5},
      {"back", 0.5},
      {"open LoginViewController", 0.5},
      {"back", 0.5},
      {"network wifi", 1},
      {"web /Store/Detail2?bid=1001", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(movedBy(c.line), c.seconds) << c.line;
  EXPECT_TRUE(shows(velmo_app::kHelp, "(no text: clear it), letting no time pass")) << velmo_app::kHelp;
  EXPECT_TRUE(shows(velmo_app::kHelp, "0.5 s after tap, return, back,")) << velmo_app::kHelp;
}

// What a person typed comes back in a command's answer escaped as outside text is: the arrow key's ESC [ A, a pasted
// escape sequence that would clear the screen, a bidi override, and a backslash, in each command that names what
// was typed, on standard error and standard output alike, and where a script stops.
TEST_F(ProgramTypedLinesTest, WhatAPersonTypedComesBackEscaped) {
  const std::string clear = "\x1b[2J\x1b[H";
  const std::string shownClear = "\\x1b[2J\\x1b[H";
  struct Case {
    std::string line;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"\x1b[A", "unknown command \\x1b[A; `help` lists them\n"},
      {"tap " + clear, "no visible view shows \"" + shownClear + "\""},
      {"tap a\\b\u202e", "no visible view shows \"a\\\\b\\u202e\""},
      {"tap #" + clear, "no view #" + shownClear},
      {"tap [" + clear + "]", "no visible view shows the picture [" + shownClear + "]"},
      {"open " + clear, "no screen named " + shownClear + "; screens lists"},
      {"scan " + clear + ".png", "no readable file " + shownClear + ".png"},
      {"png " + home.string() + "/" + clear + "/x.png", "there is no folder " + home.string() + "/" + shownClear},
      {"type #" + clear + " 1", "no field #" + shownClear},
      {"return #" + clear, "no field #" + shownClear},
      {"pick #" + clear + " 0 1", "no picker #" + shownClear},
      {"hold #" + clear + " 1", "no view #" + shownClear},
      {"hold #business.chat 1" + clear, ", not 1" + shownClear},
      {"pan #" + clear + " 1 1", "no view #" + shownClear},
      {"wait \x1b[A", ", not \\x1b[A"},
      {"longpress " + clear, "no visible view shows \"" + shownClear + "\""},
      {"delete " + clear, "no row of a list shows " + shownClear},
      {"share apps " + clear, "no app " + shownClear},
      {"mic /nowhere/" + clear + ".wav", "/nowhere/" + shownClear + ".wav"},
  };
  for (const auto& c : cases) {
    run(c.line, Outcome::Failed);
    EXPECT_TRUE(shows(err.str(), c.said)) << c.said << "\n" << err.str();
    EXPECT_FALSE(actsOnATerminal(printed())) << printed();
  }
  EXPECT_FALSE(std::filesystem::exists(home / clear)) << "png made no folder";

  // On a web page, a link's text; over the edit menu of a bubble, a command's.
  run("web /Store/Detail2?bid=1001");
  run("link " + clear, Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: the page has no link \"" + shownClear + "\" (page lists its links)\n");
  run("back");
  run("chatkit");
  ASSERT_TRUE(shows(run("longpress 欢迎来到维墨咖啡！"), "menu:")) << out.str() << err.str();
  run("menu " + clear, Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: the edit menu has no \"" + shownClear + "\"\n");

  // Where a script stops, the line is named escaped too.
  std::istringstream script("screen\n" + clear + "bogus\n");
  err.str("");
  EXPECT_FALSE(program->run(script, "mine.txt", true));
  EXPECT_TRUE(shows(err.str(), "mine.txt:2: stopped at: " + shownClear + "bogus\n")) << err.str();
  EXPECT_FALSE(actsOnATerminal(err.str())) << err.str();
}

// A peer's id and conversation typed at `peer` are echoed escaped as well.
TEST_F(ProgramTypedLinesTest, APeersConversationTypedComesBackEscaped) {
  logInAsDemo();
  run("peer u-2002 say g-\x1b[2J 你好", Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: no conversation g-\\x1b[2J\n");
}

// What a command lacks is said, and where to look: the picture's file, the screen's class name, and the folder a
// picture goes into, which `png` does not make.
TEST_F(ProgramTypedLinesTest, MissingWordsAndFoldersAreSaid) {
  struct Case {
    std::string line;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"png", "cannot: say png FILE, the file to save the screen's picture in\n"},
      {"png  ", "cannot: say png FILE, the file to save the screen's picture in\n"},
      {"open", "cannot: say open SCREEN_CLASS, a class name that screens lists\n"},
      {"open NoSuchScreen", "cannot: no screen named NoSuchScreen; screens lists the class names open takes\n"},
      {"link", "cannot: no web page on screen\n"},
      {"png " + (home / "no" / "such" / "x.png").string(), "cannot: save " + (home / "no" / "such" / "x.png").string() +
                                                               ": there is no folder " +
                                                               (home / "no" / "such").string() + "\n"},
  };
  for (const auto& c : cases) {
    run(c.line, Outcome::Failed);
    EXPECT_EQ(err.str(), c.said) << c.line;
  }
  EXPECT_FALSE(std::filesystem::exists(home / "no"));
  // Every refusal starts alike, a missing picture's too.
  run("scan nope.png", Outcome::Failed);
  EXPECT_TRUE(err.str().starts_with("cannot: no readable file nope.png, as named or in ")) << err.str();

  const auto picture = home / "screen.png";
  EXPECT_EQ(run("png " + picture.string()), "saved " + picture.string() + "\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(picture));
}

// `velmo --help` lists every option with what it stands for when not given: the home and the port as the program
// takes them, the port from the setting the server reads (here set in the environment, as a person may set it).
TEST(ProgramHelp, ListsTheOptionsWithTheHomeAndThePortTheProgramTakes) {
  const char* dataBefore = std::getenv("XDG_DATA_HOME");
  const std::string keptData = dataBefore ? dataBefore : "";
  ::setenv("XDG_DATA_HOME", "/somewhere/data", 1);
  ::setenv("VELMO_DEV_SERVER_PORT", "45678", 1);
  const auto ran = velmo_test::runVelmoAsAShellWould({"--help"});
  ::unsetenv("VELMO_DEV_SERVER_PORT");
  const auto unset = velmo_test::runVelmoAsAShellWould({"--help"});
  if (dataBefore) {
    ::setenv("XDG_DATA_HOME", keptData.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }

  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  EXPECT_TRUE(ran.out.starts_with("usage: velmo [--home DIR]")) << ran.out;
  for (const char* option : {"--home DIR", "--device FILE", "--server URL", "--port N", "--script FILE", "--keep-going",
                             "--fast", "--verbose"}) {
    EXPECT_TRUE(ran.out.find("\n  " + std::string(option) + " ") != std::string::npos) << option << "\n" << ran.out;
  }
  EXPECT_TRUE(ran.out.find("(default: /somewhere/data/velmo)") != std::string::npos) << ran.out;
  EXPECT_TRUE(ran.out.find("(default: 45678, from the setting\n") != std::string::npos) << ran.out;
  EXPECT_TRUE(ran.out.find("devices/default.json)") != std::string::npos) << ran.out;
  // The variable that fixes the run's codes is named with what it opens.
  EXPECT_TRUE(ran.out.find("VELMO_DEV_SERVER_CODE=DIGITS (4 to 8 digits)") != std::string::npos) << ran.out;
  EXPECT_TRUE(ran.out.find("register any number or set its password") != std::string::npos) << ran.out;

  // Without the environment, the setting the bundle ships, as the server would take it.
  platform::Process process({{}, std::filesystem::path(VELMO_SOURCE_DIR) / "resources", platform::ClockKind::Manual});
  platform::Process::Scope in(process);
  const auto port = velmo_app::defaultServerPort();
  ASSERT_TRUE(port) << "the bundle's setting is a port number";
  EXPECT_TRUE(unset.out.find("(default: " + (*port == 0 ? std::string("any free port") : std::to_string(*port)) +
                             ", from the setting\n") != std::string::npos)
      << unset.out;
}

// A recording's WAV file lives only while the recording does: one that a program ended in the middle of a recording
// left in Caches is gone at the next launch, and nothing else there is touched.
TEST(ProgramLeftoverRecordings, AnInterruptedRecordingsWavIsRemovedAtTheNextLaunch) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmo-leftover-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path home = pattern;
  const auto bundle = std::filesystem::path(VELMO_SOURCE_DIR) / "resources";
  std::filesystem::path recording;
  {
    platform::Process process({home, bundle, platform::ClockKind::Manual});
    platform::Process::Scope in(process);
    recording = XHMessageTableViewController::getRecorderPath();
  }
  const auto caches = home / "Library" / "Caches";
  ASSERT_EQ(recording.parent_path(), caches);
  // A recording's name has a stamp of exactly 17 digits: one digit more or less, or a letter among them, is
  // another file's.
  const std::vector<std::string> kept = {"20260115120000123-MySound.amr",
                                         "notes.wav",
                                         "2026-MySound.wav",
                                         "20260115120000123-MySound.wav.bak",
                                         "202601151200001234-MySound.wav",
                                         "2026011512000012-MySound.wav",
                                         "2026011512000012x-MySound.wav",
                                         "x20260115120000123-MySound.wav"};
  ASSERT_TRUE(platform::fs::writeFileAtomically(recording, "RIFF"));
  for (const auto& name : kept) ASSERT_TRUE(platform::fs::writeFileAtomically(caches / name, "kept"));
  // A link of a recording's name is no recording: it stays, and so does what it names.
  const auto theirs = home / "theirs.wav";
  ASSERT_TRUE(platform::fs::writeFileAtomically(theirs, "theirs"));
  const auto link = caches / "20260115120000999-MySound.wav";
  std::filesystem::create_symlink(theirs, link);

  {
    std::ostringstream out;
    velmo_app::ProgramOptions o;
    o.home = home;
    o.bundle = bundle;
    o.fast = true;
    o.port = 0;
    velmo_app::Program program(o, out, out);
    ASSERT_TRUE(program.start()) << out.str();
  }
  EXPECT_FALSE(std::filesystem::exists(recording)) << recording;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(caches / name)) << name;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(platform::fs::readFile(theirs), "theirs");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

}  // namespace
