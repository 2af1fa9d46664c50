// Reading a page in the web view (its title, text and links, on the main thread as the page arrives), beside a
// raw scan of the same bytes for the two characters the reader stops at ("<" and "&"), which no reading of the page
// can do without. An ordinary merchant page, and pages made to make a reader search from each tag or "&" to the
// end of the page, each of 1 MB and of 4 MB. A reader that reads in one pass takes four times as long over a page
// four times as long; one that searches to the end of the page from each tag or "&" takes sixteen times (and took
// minutes over such a page of 1 MB). Then a page whose every drawn word is a link of its own, drawn beside the same
// words with no links: a drawing that recoloured the whole text for each link took 16 s.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Interleaved.h"
#include "RunThenReport.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"

namespace {

constexpr size_t kSmallPage = 1 << 20;
constexpr size_t kLargePage = 4 << 20;

// `piece` over and over, to at most `bytes`.
std::string filled(const std::string& piece, size_t bytes) {
  std::string out;
  out.reserve(bytes);
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

struct Page {
  const char* name;
  std::function<std::string(size_t bytes)> make;
};

const std::vector<Page>& pages() {
  static const std::vector<Page> all = {
      {"ordinary",
       [](size_t bytes) {
         return "<html><head><title>老北京炸酱面 王府井店</title><style>p{color:#333}</style></head><body>" +
                filled(
                    "<div class=\"item\"><h3>满100减20</h3><p>有效期&nbsp;至三月&#x4E09;日，"
                    "每桌限用一张 &amp; 不与其他优惠同享。</p><a href=\"/coupon?id=7&amp;from=list\">立即使用</a>"
                    "<script>var n = 1 < 2 && 3 > 2;</script></div>\n",
                    bytes - 200) +
                "</body></html>";
       }},
      {"empty scripts", [](size_t bytes) { return filled("<script></script>", bytes); }},
      {"scripts with no end", [](size_t bytes) { return "<script>" + filled("</scrip</</ ", bytes - 8); }},
      {"ampersands", [](size_t bytes) { return std::string(bytes, '&'); }},
      {"references cut short", [](size_t bytes) { return filled("&#&amp&#x&lt &", bytes); }},
      {"links", [](size_t bytes) { return filled("<a href='/s?a=1&amp;b=2&'>店&amp;</a>", bytes); }},
  };
  return all;
}

// The page read by a web view as a page given as text is: committed on the next turn of the main loop.
bool readPage(platform::Process& process, const std::string& html) {
  auto web = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 504));
  web->loadHTMLString(html, "https://shop.velmo.cn/page");
  process.mainLoop().runUntilIdle();
  return !web->isLoading() && web->pageHTML().size() == html.size();
}

size_t rawScan(const std::string& html) {
  return static_cast<size_t>(std::count_if(html.begin(), html.end(), [](char c) { return c == '<' || c == '&'; }));
}

void BM_ReadPage(benchmark::State& state) {
  const Page& page = pages()[static_cast<size_t>(state.range(0))];
  const std::string html = page.make(kSmallPage);
  state.SetLabel(page.name);
  platform::Process process;
  for (auto _ : state) {
    if (!readPage(process, html)) state.SkipWithError("the page was not read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_ReadPage)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_ReadPage_RawScan(benchmark::State& state) {
  const Page& page = pages()[static_cast<size_t>(state.range(0))];
  const std::string html = page.make(kSmallPage);
  state.SetLabel(page.name);
  for (auto _ : state) benchmark::DoNotOptimize(rawScan(html));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_ReadPage_RawScan)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Median seconds of reading `html` and of its raw scan, interleaved.
std::pair<double, double> readBesideScan(platform::Process& process, const std::string& html, bool& failed) {
  return bench_support::interleaved(11, {[&] { return readPage(process, html); }}, {[&] {
                                      benchmark::DoNotOptimize(rawScan(html));
                                      return true;
                                    }},
                                    failed);
}

constexpr int kDrawnLinks = 20000;

// A page of `links` short links, each link's one word then a space, as "<a href=>x</a> " repeated: the drawn text
// (16 KB) holds 8,192 of them and the page goes on past it; with `asLinks` false, the same words without links.
std::string pageOfLinks(int links, bool asLinks = true) {
  std::string page = "<p>";
  for (int i = 0; i < links; ++i) page += asLinks ? "<a href=x>a</a> " : "a ";
  return page + "</p>";
}

// A web view of 320 × 504 points showing `html`, read and ready to draw.
std::shared_ptr<ui::WebView> shown(platform::Process& process, const std::string& html) {
  auto web = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 504));
  web->loadHTMLString(html, "https://shop.velmo.cn/page");
  process.mainLoop().runUntilIdle();
  return web;
}

// A page of 20,000 links drawn (range 1), or the same words without links (range 0).
void BM_DrawPageOfLinks(benchmark::State& state) {
  platform::Process process;
  auto web = shown(process, pageOfLinks(kDrawnLinks, state.range(0) != 0));
  for (auto _ : state) benchmark::DoNotOptimize(ui::render(*web, 1));
}
BENCHMARK(BM_DrawPageOfLinks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each page's read beside its raw scan at both sizes, and the page of links drawn beside its text alone; whether
// every read and drawing was whole.
bool printRatios() {
  platform::Process process;
  bool failed = false;
  {
    // Every word of the drawn text a link of its own: each is coloured, so a drawing that recoloured the whole text
    // for each link (16 s a drawing from 8,000 links up) shows here.
    auto withLinks = shown(process, pageOfLinks(kDrawnLinks));
    auto without = shown(process, pageOfLinks(kDrawnLinks, false));
    if (withLinks->links().size() != static_cast<size_t>(kDrawnLinks) || withLinks->pageText() != without->pageText())
      failed = true;
    // The text drawing alone doing the same work: the words the view shows, each coloured as a link, in a label
    // where the view puts them.
    std::string drawn = withLinks->visibleText();
    if (drawn.size() < 3 || drawn.substr(drawn.size() - 3) != "\u2026") failed = true;
    drawn.resize(drawn.size() - std::min<size_t>(drawn.size(), 3));
    platform::AttributedString coloured(drawn);
    platform::AttributedString::Attributes link;
    link.foregroundColor = platform::AttributedString::Color::rgb(0, 102, 204);
    for (size_t at = 0; at < drawn.size(); at += 2) coloured.addAttributes(link, at, 1);
    auto label = std::make_shared<ui::Label>(
        ui::Rect(ui::WebView::kPageMargin, ui::WebView::kPageMargin, 320 - 2 * ui::WebView::kPageMargin, 504));
    label->setFont(ui::Font::systemFont(14));
    label->setNumberOfLines(0);
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setAttributedText(coloured);
    const auto [linksDraw, textDraw] =
        bench_support::interleaved(11, {[&] { return ui::render(*withLinks, 1) != nullptr; }},
                                   {[&] { return ui::render(*without, 1) != nullptr; }}, failed);
    const auto [linksAgain, labelDraw] =
        bench_support::interleaved(11, {[&] { return ui::render(*withLinks, 1) != nullptr; }},
                                   {[&] { return ui::render(*label, 1) != nullptr; }}, failed);
    std::printf(
        "page of %d links, 8192 of them in its drawn text, drawn in %.1f ms (again %.1f ms), its words alone in %.1f "
        "ms, the words it shows coloured alike in a label in %.1f ms\n",
        kDrawnLinks, linksDraw * 1e3, linksAgain * 1e3, textDraw * 1e3, labelDraw * 1e3);
    // Links cost the colouring of the words drawn, which the text drawing pays for any coloured words.
    std::printf(
        "RATIO web page drawing with a link for every drawn word / the same words without links: %.2f "
        "(target <= none)\n",
        linksDraw / textDraw);
    std::printf(
        "RATIO web page drawing with a link for every drawn word / its shown words coloured in a label: %.2f "
        "(target <= 2)\n",
        linksAgain / labelDraw);
  }
  for (const Page& page : pages()) {
    const std::string small = page.make(kSmallPage);
    const std::string large = page.make(kLargePage);
    const auto [smallRead, smallScan] = readBesideScan(process, small, failed);
    const auto [largeRead, largeScan] = readBesideScan(process, large, failed);
    std::printf("%s page: %zu bytes read in %.1f ms (raw scan %.2f ms), %zu bytes in %.1f ms (raw scan %.2f ms)\n",
                page.name, small.size(), smallRead * 1e3, smallScan * 1e3, large.size(), largeRead * 1e3,
                largeScan * 1e3);
    std::printf("RATIO web page read / raw scan, %s page of 1 MB: %.1f (target <= none)\n", page.name,
                smallRead / smallScan);
    // Four times the length takes four times as long in one pass, and sixteen times searching to the end.
    std::printf("RATIO web page read of 4 MB / of 1 MB, %s page: %.1f (target <= 5)\n", page.name,
                largeRead / smallRead);
  }
  if (failed) std::printf("(a page was not read whole; the figures above are not a measurement)\n");
  return !failed;
}

}  // namespace

int main(int argc, char** argv) {
  // Pages of megabytes take fresh memory from the system at every read otherwise, and what its page faults cost
  // depends on the machine (many times the reading itself on a virtual one); kept, it is the reading that counts.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  return runBenchmarksThenReport(argc, argv, [] { return printRatios() ? 0 : 1; });
}
