// What the README tells a newcomer who scripts `velmo`: the router calls a script sends to register a number and set
// its password while the run's codes are fixed, run as the README writes them; and how the manual clock reaches the
// next day.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "ReadmeBlocks.h"
#include "platform/fs/FileManager.h"

namespace {

class ProgramScriptAccountsTest : public velmo_test::ProgramFixture {
 protected:
  ProgramScriptAccountsTest() { seenTheGuide(); }
};

// The README's lines of bash, against this run's server, with `velmo` started as the README says: the number is
// registered and given its new password over HTTP, each call answered as done, and the number then logs in with that
// password from the login screen.
TEST_F(ProgramScriptAccountsTest, TheReadmesScriptRegistersANumberThatThenLogsInWithItsNewPassword) {
  const auto blocks = velmo_test::readmeBlocks("bash");
  const auto script = std::find_if(blocks.begin(), blocks.end(), [](const std::vector<std::string>& block) {
    return std::any_of(block.begin(), block.end(),
                       [](const std::string& line) { return line.starts_with("router tarka.velmo.user.register"); });
  });
  ASSERT_NE(script, blocks.end()) << "the README shows a script's registration";
  ::setenv("VELMO_DEV_SERVER_CODE", "135790", 1);
  start();
  ::unsetenv("VELMO_DEV_SERVER_CODE");
  const std::string written = "http://127.0.0.1:27821";
  std::string text;
  size_t calls = 0;
  for (std::string line : *script) {
    if (const size_t at = line.find(written); at != std::string::npos) {
      line.replace(at, written.size(), "http://127.0.0.1:" + std::to_string(program->serverPort()));
    }
    if (line.starts_with("router ")) ++calls;
    text += line + "\n";
  }
  ASSERT_NE(text.find("http://127.0.0.1:" + std::to_string(program->serverPort())), std::string::npos)
      << "the script names the server at the address of velmo's first note\n"
      << text;
  const auto file = home.parent_path() / (home.filename().string() + "-accounts.sh");
  const auto answers = home.parent_path() / (home.filename().string() + "-answers.txt");
  std::ofstream(file) << text;
  const int status = std::system(("bash " + file.string() + " > " + answers.string() + " 2>&1").c_str());
  const std::string answered = platform::fs::readFile(answers).value_or("");
  std::filesystem::remove(file);
  std::filesystem::remove(answers);
  EXPECT_EQ(status, 0) << answered;
  std::istringstream lines(answered);
  size_t done = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.find("\"errorCount\":\"0\""), std::string::npos) << line;
    ++done;
  }
  EXPECT_EQ(done, calls) << answered;

  // The first account a person registered on a fresh home.
  logInWith("13900000002", "new-pass");
  run("wait 5");
  EXPECT_EQ(loggedInId(), "u-5001") << program->screen();
}

// Every run on the manual clock starts on the same day; 24 waits of an hour bring the next, as the README says: the
// chat list opened then dates the message of the day before "昨天".
TEST_F(ProgramScriptAccountsTest, TwentyFourWaitsOfAnHourBringTheNextDayOnTheManualClock) {
  start();
  logInAsDemo();
  run("peer u-2002 say me 明天再说");
  for (int hour = 0; hour < 24; ++hour) run("wait 3600");
  run("tap 消息");
  const std::string list = run("tap 私信");
  const size_t said = list.find("\"明天再说\"");
  ASSERT_NE(said, std::string::npos) << list;
  const size_t dated = list.rfind("\"昨天 ", said);
  EXPECT_NE(dated, std::string::npos) << list;
}

}  // namespace
