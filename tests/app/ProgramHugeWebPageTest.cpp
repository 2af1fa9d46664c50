// Pages of 64 MB (as large as a reply may be) opened in `velmo`'s web container, made the way a site would make them
// to have the app hold or print many times the page: nothing but links without words, nine bytes each, and nothing
// but bytes that are no UTF-8, which print four times as long escaped.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ProgramFixture.h"
#include "platform/ui/WebPageReader.h"
#include "support/FakeBackend.h"

namespace {

// The process's peak resident memory in KiB since the last hugePageResetPeak().
long hugePagePeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool hugePageResetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return static_cast<bool>(refs);
}

constexpr size_t kHugePage = (size_t{64} << 20) - 64;

velmo_test::Reply hugePage(std::string html) {
  velmo_test::Reply reply = velmo_test::Reply::text(std::move(html));
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

// `start`, then `piece` over and over up to `bytes`, added in blocks that double: a page of 64 MB made nine bytes at
// a time takes seconds.
std::string filledTo(const std::string& start, const std::string& piece, size_t bytes) {
  std::string out = start;
  out.reserve(bytes);
  std::string block = piece;
  for (size_t copies = (bytes - start.size()) / piece.size(); copies > 0; copies >>= 1) {
    if (copies & 1) out += block;
    if (copies > 1) block += block;
  }
  return out;
}

class ProgramHugeWebPageTest : public velmo_test::ProgramFixture {
 protected:
  velmo_test::FakeBackend site;
};

// What a page costs the app, measured as the peak memory a page raises beyond what a page of the same length that the
// app keeps nothing of raises (one comment: the transfer, the page itself and the test server's own copies, some
// 3.5 times the page under the address sanitizer). A page keeps at most some 15 MiB of title, text and links; before
// these bounds a page of links cost 620 MiB and one of such bytes 734 MiB.
TEST_F(ProgramHugeWebPageTest, APageOf64MBCostsTheAppABoundedAmountAndEachScreenAScreenful) {
  const std::string links = "<html><head><title>链接</title></head><body><a href=/first>第一个</a>";
  site.on("GET", "/links", hugePage(filledTo(links, "<a href=>", kHugePage - 14) + "</body></html>"));
  site.on("GET", "/bytes", hugePage(filledTo("<p>", "\xff\xfe", kHugePage - 4) + "</p>"));
  site.on("GET", "/comment", hugePage(filledTo("<title>注释</title><!--", "<a href=>", kHugePage - 3) + "-->"));
  site.on("GET", "/first", hugePage("<html><head><title>第一页</title></head><body>到了</body></html>"));
  seenTheGuide();
  start();
  // The peak memory `command` raises, in KiB.
  auto peakOf = [this](const std::string& command) {
    EXPECT_TRUE(hugePageResetPeak());
    const long before = hugePagePeakKiB();
    run(command);
    run("wait 1");
    return hugePagePeakKiB() - before;
  };
  const long transfer = peakOf("web " + site.url("/comment"));

  struct Case {
    const char* name;
    std::string path;
    std::string screenShows;
  };
  const Case cases[] = {
      {"links without words", "/links", "\"链接\""},
      {"bytes that are no UTF-8", "/bytes", "\"\\xff\\xfe\\xff\\xfe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const long grown = peakOf("web " + site.url(c.path));
    EXPECT_LT(grown - transfer, 32 << 10) << "KiB of peak memory past the " << transfer << " KiB of the transfer";

    // Each screen printed is what the view shows: a screenful, however long the page.
    const std::string screen = run("wait 1");
    EXPECT_TRUE(shows(screen, c.screenShows)) << screen.substr(0, 2000);
    EXPECT_LT(screen.size(), 16u << 10) << "bytes printed for the screen";
    // The page's text and links as far as they are kept, and a line that says the page goes on.
    const std::string read = run("page");
    EXPECT_TRUE(shows(read,
                      "(the page goes on: the app keeps its first 2 MiB of text and its first 65536 links, "
                      "within 4 MiB of addresses)"))
        << read.substr(read.size() - std::min<size_t>(read.size(), 2000));
    EXPECT_LT(read.size(), (4 * ui::WebPage::kMaxText) + (4 * ui::WebPage::kMaxLinks) + (64 << 10));
  }

  // The kept links are links still.
  run("back");
  EXPECT_TRUE(shows(run("link 第一个"), "\"第一页\"")) << program->screen();
}

}  // namespace
