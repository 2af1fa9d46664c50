/*
 * Checks the voice helper's paths against a controlled clock and a fresh container for each test:
 * a playback name in Caches that changes each millisecond, an Audio folder in Documents made on
 * first request, and the two ways of clearing recordings. `touch` writes one-byte files into that
 * folder by bare name, and `audioFiles` lists the folder, or gives an empty list when it is
 * missing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "chatkit/XHVoiceCommonHelper.h"
#include "platform/fs/FileManager.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;

namespace {

class XHVoiceCommonHelperTest : public velmo_test::ProcessTest {
 protected:
  void touch(const std::string& name) {
    ASSERT_TRUE(platform::fs::writeFileAtomically(XHVoiceCommonHelper::getPathByFileName(name), "x"));
  }
  // The expected lists below are alphabetical, so they rely on the listing coming back in name
  // order.
  std::vector<std::string> audioFiles() {
    return platform::fs::contentsOfDirectory(XHVoiceCommonHelper::getCacheDirectory())
        .value_or(std::vector<std::string>{});
  }
};

TEST_F(XHVoiceCommonHelperTest, APlaybackPathIsNewEachMillisecondInCaches) {
  const std::string first = XHVoiceCommonHelper::getCacheDirectoryForPlaying();
  const std::string prefix = platform::fs::cachesDirectory().string() + "/";
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  EXPECT_TRUE(std::regex_match(first.substr(prefix.size()), std::regex(R"(\d{17}-MySound\.wav)"))) << first;
  // Within one millisecond the name repeats; one millisecond later it changes and sorts after, so
  // names order by time.
  EXPECT_EQ(XHVoiceCommonHelper::getCacheDirectoryForPlaying(), first);
  app.advance(1ms);
  const std::string next = XHVoiceCommonHelper::getCacheDirectoryForPlaying();
  EXPECT_NE(next, first);
  EXPECT_LT(first, next);
  EXPECT_TRUE(std::regex_match(XHVoiceCommonHelper::getCurrentTimeString(), std::regex(R"(\d{14}localfile)")));
}

TEST_F(XHVoiceCommonHelperTest, TheAudioFolderIsMadeInDocumentsWhenAsked) {
  const auto folder = platform::fs::documentsDirectory() / "Audio";
  // The folder is absent at first; asking for its path makes it.
  EXPECT_FALSE(platform::fs::exists(folder));
  EXPECT_EQ(XHVoiceCommonHelper::getCacheDirectory(), folder.string());
  EXPECT_TRUE(platform::fs::isDirectory(folder));
  EXPECT_EQ(XHVoiceCommonHelper::getPathByFileName("a", "amr"), (folder / "a.amr").string());
  touch("a.amr");
  EXPECT_TRUE(XHVoiceCommonHelper::fileExistsAtPath((folder / "a.amr").string()));
  EXPECT_TRUE(XHVoiceCommonHelper::deleteFileAtPath((folder / "a.amr").string()));
  // True only when something was removed, so a second delete of the same file fails.
  EXPECT_FALSE(XHVoiceCommonHelper::deleteFileAtPath((folder / "a.amr").string()));
}

TEST_F(XHVoiceCommonHelperTest, RemovingARecordingByNameTakesItsCopiesAndNothingElse) {
  for (const char* name : {"m1wavToAmr.amr", "m1.wav", "m1amrToWav.amr", "m1.amr", "m2.amr", "m1wavToAmr.wav"}) {
    touch(name);
  }
  int blocks = 0;
  // From "m1wavToAmr" the base "m1" is taken: m1wavToAmr.amr, m1.wav and m1amrToWav.amr go, while
  // m1.amr, m1wavToAmr.wav and m2.amr stay. The block runs once.
  XHVoiceCommonHelper::removeRecordedFileWithOnlyName("m1wavToAmr", [&] { ++blocks; });
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(audioFiles(), (std::vector<std::string>{"m1.amr", "m1wavToAmr.wav", "m2.amr"}));

  // A missing or empty name removes nothing and skips the block.
  for (const std::optional<std::string>& nothing : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    XHVoiceCommonHelper::removeRecordedFileWithOnlyName(nothing, [&] { ++blocks; });
  }
  EXPECT_EQ(blocks, 1);
}

TEST_F(XHVoiceCommonHelperTest, EmptyingTheFolderSparesLocalFilesOnlyWhenATextIsGiven) {
  touch("20141201120000localfile.amr");
  touch("received.amr");
  int blocks = 0;
  // Any non-empty text keeps names holding "localfile". An empty or missing text clears
  // everything, and a null block is accepted.
  XHVoiceCommonHelper::removeAudioFile("anything", [&] { ++blocks; });
  EXPECT_EQ(audioFiles(), (std::vector<std::string>{"20141201120000localfile.amr"}));
  touch("received.amr");
  XHVoiceCommonHelper::removeAudioFile("", [&] { ++blocks; });
  EXPECT_TRUE(audioFiles().empty());
  touch("received.amr");
  XHVoiceCommonHelper::removeAudioFile(std::nullopt, nullptr);
  EXPECT_TRUE(audioFiles().empty());
  EXPECT_EQ(blocks, 2);
}

}  // namespace
