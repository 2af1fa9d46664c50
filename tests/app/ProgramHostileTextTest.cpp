// Text from outside printed by `velmo`: what a peer writes and what a scanned code holds reach the terminal with
// their control characters escaped, on the screen and in the console log, so they cannot move the cursor, rewrite
// earlier lines or change the terminal's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ProgramFixture.h"
#include "platform/fs/FileManager.h"
#include "support/FakeBackend.h"
#include "support/TestPictures.h"

namespace {

class ProgramHostileTextTest : public velmo_test::ProgramFixture {
 protected:
  // Whether the text holds a byte a terminal takes as a control, other than the newlines between lines.
  static bool hasControls(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && byte != '\n') || byte == 0x7f;
    });
  }
  // Whether the text holds a character that reorders the rest of its line on a terminal that applies bidi, or one
  // that a terminal draws as nothing.
  static bool hasBidiControls(const std::string& text) {
    for (const char* control : {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068",
                                "\u2069", "\u200e", "\u200f", "\u061c", "\u200b", "\u200c", "\u200d", "\u2060",
                                "\u2064", "\u206a", "\u206f", "\ufeff", "\ufff9", "\ufffb"}) {
      if (text.find(control) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(ProgramHostileTextTest, APeersMessageAndAScannedCodeArePrintedEscaped) {
  seenTheGuide();
  start();
  logInAsDemo();

  // A NUL too, which no XML can hold: the text is kept whole and its NUL printed as "\0".
  run("peer u-2002 say me 你好\x1b[2J\x1b[H请重新输入密码\x07" + std::string(1, '\0') + "完");
  run("tap 消息");
  run("wait 2");
  std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "你好\\x1b[2J\\x1b[H请重新输入密码\\x07\\0完")) << screen;
  EXPECT_FALSE(hasControls(screen)) << screen;

  const auto code = home / "hostile-code.png";
  ASSERT_TRUE(platform::fs::writeFileAtomically(
      code, velmo_test::qrCodePng("authcode:\x1b[31m\r红\nVLM&rmac=8CDE521A037F", 360)));
  run("open HealthHomeViewController");
  run("wait 2");
  run("tap #health.scan");
  run("wait 1");
  const std::string printed = run("scan " + code.string());
  EXPECT_TRUE(shows(printed, "authcode:\\x1b[31m\\r红\\nVLM&rmac=8CDE521A037F")) << printed;
  EXPECT_FALSE(hasControls(printed)) << printed;

  std::ifstream in(home / "Library" / "Logs" / "console.log");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_FALSE(log.str().empty());
  EXPECT_FALSE(hasControls(log.str())) << log.str();
}

// A peer's right-to-left override would turn the rest of the line around ("gpj.exe" read as "exe.jpg", and the
// app's own words after it), and a zero-width space or byte order mark hides inside a word: on the conversation list
// and in the chat, each is printed escaped.
TEST_F(ProgramHostileTextTest, APeersBidiOverrideAndInvisibleCharactersArePrintedEscaped) {
  seenTheGuide();
  start();
  logInAsDemo();

  run("peer u-2002 say me 照片\u202egpj\u200b.exe\u2066 \u200f点开\ufeff看看");
  run("tap 消息");
  run("wait 2");
  std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "照片\\u202egpj\\u200b.exe\\u2066 \\u200f点开\\ufeff看看")) << screen;
  EXPECT_FALSE(hasBidiControls(screen)) << screen;

  run("tap Mia");
  run("wait 2");
  screen = program->screen();
  EXPECT_TRUE(shows(screen, "照片\\u202egpj\\u200b.exe\\u2066 \\u200f点开\\ufeff看看")) << screen;
  EXPECT_FALSE(hasBidiControls(screen)) << screen;
}

// What a peer types as the characters of an escape ("\x1b[31m", "\u202e", "\0") prints apart from the control it
// spells: the backslash itself is escaped, so on the conversation list and in the chat each escape printed stands for
// one character only.
TEST_F(ProgramHostileTextTest, APeersTypedEscapesPrintApartFromTheControlsTheySpell) {
  seenTheGuide();
  start();
  logInAsDemo();

  run("peer u-2002 say me 假\\x1b[31m真\x1b[31m假\\u202e真\u202e假\\0真" + std::string(1, '\0') + "完\\");
  const std::string printed = "假\\\\x1b[31m真\\x1b[31m假\\\\u202e真\\u202e假\\\\0真\\0完\\\\";
  run("tap 消息");
  run("wait 2");
  std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, printed)) << screen;
  EXPECT_FALSE(hasControls(screen) || hasBidiControls(screen)) << screen;

  run("tap Mia");
  run("wait 2");
  screen = program->screen();
  EXPECT_TRUE(shows(screen, printed)) << screen;
  EXPECT_FALSE(hasControls(screen) || hasBidiControls(screen)) << screen;
}

// A web page's title, text and links are the page's author's: printed by `page`, on the screen and, with the
// address of a link followed, in the console log, escaped.
TEST_F(ProgramHostileTextTest, AWebPagesTitleAndAddressArePrintedEscaped) {
  velmo_test::FakeBackend site;
  velmo_test::Reply page = velmo_test::Reply::text(
      "<html><head><title>领券\x1b[2J\x1b[H\u202e券领</title></head>"
      "<body><p>正文\x1b]0;owned\x07</p><a href=\"/files/\u202egpj.exe\">下载\u2067</a></body></html>");
  page.contentType = "text/html; charset=utf-8";
  site.on("GET", "/hostile", page);
  site.onPrefix("GET", "/files/", velmo_test::Reply::text("<html><title>文件</title></html>"));
  seenTheGuide();
  start();

  run("web " + site.url("/hostile"));
  const std::string printed = run("page");
  EXPECT_TRUE(shows(printed, "title: 领券\\x1b[2J\\x1b[H\\u202e券领\n")) << printed;
  EXPECT_TRUE(shows(printed, "正文\\x1b]0;owned\\x07")) << printed;
  EXPECT_TRUE(shows(printed, "links: [下载\\u2067]")) << printed;
  EXPECT_FALSE(hasControls(printed) || hasBidiControls(printed)) << printed;
  const std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "\"领券\\x1b[2J\\x1b[H\\u202e券领")) << screen;
  EXPECT_FALSE(hasControls(screen) || hasBidiControls(screen)) << screen;

  run("link 下载\u2067");
  std::ifstream in(home / "Library" / "Logs" / "console.log");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_TRUE(shows(log.str(), "/files/\\u202egpj.exe")) << log.str();
  EXPECT_FALSE(hasControls(log.str()) || hasBidiControls(log.str())) << log.str();
}

// A name in the phone's address book is outside text too: a NUL and an escape sequence in it are printed escaped.
TEST_F(ProgramHostileTextTest, AContactsNameIsPrintedEscaped) {
  const auto devices = std::filesystem::path(VELMO_SOURCE_DIR) / "devices";
  std::ifstream in(devices / "default.json");
  std::stringstream text;
  text << in.rdbuf();
  std::string profile = text.str();
  const auto replace = [&profile](const std::string& from, const std::string& to) {
    const size_t at = profile.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    profile.replace(at, from.size(), to);
  };
  replace("\"张强\"", "\"张\\u0000强\\u001b[2J\"");
  replace("\"photos/portrait.png\"", "\"" + (devices / "photos" / "portrait.png").string() + "\"");
  replace("\"photos/street.png\"", "\"" + (devices / "photos" / "street.png").string() + "\"");
  const auto file = home / "hostile-device.json";
  std::ofstream(file) << profile;

  seenTheGuide();
  auto o = options();
  o.deviceFile = file;
  start(o);
  logInAsDemo();
  openMatchedContacts();
  run("wait 2");
  run("type #phoneContacts.search 13712345605");
  const std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "\"张\\0强\\x1b[2J\"")) << screen;
  EXPECT_FALSE(hasControls(screen)) << screen;
}

}  // namespace
