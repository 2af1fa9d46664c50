// The README's tour on the manual clock, as a person pictures it line by line: nothing moves between lines, so two
// runs of the same lines on fresh containers draw the same pictures, however fast the machine answered each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "ReadmeBlocks.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenPicture.h"
#include "support/FakeBackend.h"
#include "support/HeldPort.h"

namespace {

class ProgramTourPicturesTest : public velmo_test::ProgramFixture {};

// The screen's picture as `png` draws it, as a digest of its pixels (FNV-1a): two pictures are the same when their
// digests are.
uint64_t pictureDigest(velmo_app::Program& program) {
  platform::Process::Scope in(program.process());
  const auto picture = ui::renderScreen();
  if (!picture) return 0;
  uint64_t digest = 14695981039346656037ull;
  for (const uint32_t pixel : picture->bitmap().pixels) {
    digest = (digest ^ pixel) * 1099511628211ull;
  }
  return digest;
}

bool blockHolds(const std::vector<std::string>& block, const std::string& line) {
  return std::find(block.begin(), block.end(), line) != block.end();
}

// Two runs of the tour on fresh containers, pictured after each line of the blocks whose pictures moved from run
// to run while a reply landed wherever in a step the machine let it: the login and its toast, the vouchers' history
// under its pull-down spinner, the nearby stores re-sorted and the food list re-filtered under theirs. Blocks that
// show a verification code, whose digits each run draws anew, are not pictured.
TEST_F(ProgramTourPicturesTest, TwoRunsOfTheTourDrawTheSamePictureAfterEachLine) {
  const auto blocks = velmo_test::readmeTourBlocks();
  ASSERT_GT(blocks.size(), 1u) << "the README has its tour in ```velmo blocks";
  const auto pictured = [](const std::vector<std::string>& block) {
    if (blockHolds(block, "tap #keyboard.code")) return false;
    return blockHolds(block, "tap #login.submit") || blockHolds(block, "tap 历史") ||
           blockHolds(block, "tap 人气最高") || blockHolds(block, "tap 福田区");
  };
  ASSERT_GE(std::count_if(blocks.begin(), blocks.end(), pictured), 4) << "the blocks whose pictures moved";
  // The tour up to its last pictured block.
  const auto last = std::find_if(blocks.rbegin(), blocks.rend(), pictured).base();
  auto o = options();
  o.port = velmo_test::freePort();
  struct Picture {
    std::string line;
    uint64_t digest;
  };
  std::vector<Picture> first;
  for (const int turn : {0, 1}) {
    SCOPED_TRACE(turn == 0 ? "the first run" : "the second run");
    o.home = home / ("run-" + std::to_string(turn));
    start(o);
    size_t taken = 0;
    for (auto block = blocks.begin(); block != last; ++block) {
      const bool picture = pictured(*block);
      for (const auto& line : *block) {
        run(line);
        if (!picture) continue;
        const uint64_t digest = pictureDigest(*program);
        if (turn == 0) {
          first.push_back({line, digest});
        } else if (taken < first.size()) {
          EXPECT_EQ(digest, first[taken].digest) << "the picture after line " << taken + 1 << " pictured, " << line;
        }
        ++taken;
      }
    }
    EXPECT_EQ(taken, first.size());
    program.reset();
  }
}

// A reply lands at the moment of the app's clock at which its request went out, however long the server took: the
// notices' list asks the server a tenth of a second into the tap that shows it, and by the end of the tap's half
// second the reply is in and the pull-down spinner gone, as on a server that answers at once, though this one takes
// 300 ms of real time.
TEST_F(ProgramTourPicturesTest, AReplyLandsAtTheMomentItsRequestWentOutHoweverLongTheServerTook) {
  velmo_test::FakeBackend backend;
  const platform::Json notices = {
      {"Data",
       platform::Json::array({{{"id", "7"},
                               {"mid", "7"},
                               {"idstr", "7"},
                               {"title", "慢来的通知"},
                               {"text", "说到就到"},
                               {"created_at", "2026-01-15 08:00:00"},
                               {"source", "Velmo"},
                               {"cover_pic", ""},
                               {"geo", ""},
                               {"timestamp", "1768464000000"},
                               {"client_readed", "0"}}})}};
  backend.on("POST", "/app/statuses/home_timeline",
             velmo_test::Reply::json(notices.dump()).after(std::chrono::milliseconds(300)));
  auto o = options();
  o.serverUrl = backend.baseUrl();
  start(o);
  // The first launch, through the guide, makes the notices' tables.
  for (const char* line : {"swipe left", "swipe left", "tap #guide.start", "tap 消息", "tap 通知"}) run(line);
  const size_t asked = backend.requestsTo("/app/statuses/home_timeline").size();
  const std::string shown = run("swipe down");
  ASSERT_EQ(backend.requestsTo("/app/statuses/home_timeline").size(), asked + 1) << shown;
  EXPECT_TRUE(shows(shown, "\"慢来的通知\"")) << shown;
  EXPECT_FALSE(shows(shown, "ActivityIndicator")) << "the pull-down spinner is gone\n" << shown;
}

}  // namespace
