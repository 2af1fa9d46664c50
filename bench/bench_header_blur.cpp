// The merchant header's blurred logo: BlurImageView::setImage with the header's settings on a 640 × 430
// picture, beside cairo alone drawing the same picture once into a surface of its size (the least a view must
// pay to show a new picture), measured interleaved in one run. Memory is counted by hooking the allocator: the
// transient figure is everything one blur allocates less what is still live after it (the result the view
// keeps), the most its scratch memory can have been at once. Screenshots: the `png` command's file writer beside
// cairo's own PNG writer on the same pixels.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RunThenReport.h"
#include "platform/runtime/Process.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageCodec.h"
#include "views/BlurImageView.h"

// --- Counting allocations --------------------------------------------------------------------------------------
// Every malloc of the process (cairo's as well as operator new's) goes through these; the sanitizers bring
// their own allocator, so a sanitized build counts nothing.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};
std::atomic<long long> allocatedBytes{0};

void counted(void* p) {
  if (p == nullptr) return;
  long long size = static_cast<long long>(malloc_usable_size(p));
  allocatedBytes += size;
  long long live = liveBytes += size;
  long long peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
}
void uncounted(void* p) {
  if (p != nullptr) liveBytes -= static_cast<long long>(malloc_usable_size(p));
}
}  // namespace

extern "C" {
void* malloc(size_t size) noexcept {
  void* p = __libc_malloc(size);
  counted(p);
  return p;
}
void* calloc(size_t n, size_t size) noexcept {
  void* p = __libc_calloc(n, size);
  counted(p);
  return p;
}
void* realloc(void* old, size_t size) noexcept {
  uncounted(old);
  void* p = __libc_realloc(old, size);
  counted(p != nullptr ? p : (size == 0 ? nullptr : old));
  return p;
}
void free(void* p) noexcept {
  uncounted(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) noexcept {
  void* p = __libc_memalign(alignment, size);
  counted(p);
  return p;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}
constexpr bool kCountsMemory = true;
#else
namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};
std::atomic<long long> allocatedBytes{0};
}  // namespace
constexpr bool kCountsMemory = false;
#endif

namespace {

constexpr int kLogoWidth = 640;
constexpr int kLogoHeight = 430;

// A logo-like picture: soft colour fields, hard-edged shapes and fine stripes, opaque.
ui::ImagePtr logo() {
  ui::Bitmap bitmap(kLogoWidth, kLogoHeight);
  for (int y = 0; y < kLogoHeight; ++y) {
    for (int x = 0; x < kLogoWidth; ++x) {
      uint32_t r = static_cast<uint32_t>(x * 255 / kLogoWidth);
      uint32_t g = static_cast<uint32_t>(y * 255 / kLogoHeight);
      uint32_t b = ((x / 40 + y / 40) % 2) ? 220 : 40;
      int dx = x - 320;
      int dy = y - 215;
      if (dx * dx + dy * dy < 120 * 120) r = g = b = 250;
      if ((x / 3) % 5 == 0 && y > 300) r = g = b = 10;
      bitmap.pixels[static_cast<size_t>(y) * kLogoWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  return std::make_shared<ui::Image>(std::move(bitmap), 1);
}

// A screenshot-like picture: a white page, bars, lines of text and a photo.
ui::ImagePtr screenshot(const ui::ImagePtr& photo) {
  ui::GraphicsContext context({375, 667}, ui::Opacity::Opaque, 2);
  context.setFillColor(ui::Color::whiteColor());
  context.fillRect({0, 0, 375, 667});
  context.setFillColor(ui::Color::rgb255(0x2A, 0x8C, 0xE6));
  context.fillRect({0, 0, 375, 64});
  context.drawImage(*photo, {0, 64, 375, 252});
  context.setFillColor(ui::Color::rgb255(0xEE, 0xEE, 0xEE));
  context.fillRect({0, 618, 375, 49});
  ui::Font font = ui::Font::systemFont(14);
  for (int line = 0; line < 12; ++line) {
    platform::AttributedString text("商户礼券 Velmo coupon line " + std::to_string(line) + " 人已领取");
    ui::TextLayout layout = ui::layoutText(text, {font, 355, 1});
    context.drawText(text, layout, {12, 326.0 + line * 24, 355, 20}, ui::TextAlignment::Left, font,
                     ui::Color::rgb255(0x66, 0x66, 0x66));
  }
  return context.makeImage();
}

// The raw side: cairo alone drawing the picture once into a surface of its size.
void paintRaw(const ui::Image& image) {
  const ui::Bitmap& bitmap = image.bitmap();
  cairo_surface_t* source =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap.pixels.data())),
                                          CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, bitmap.width * 4);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The raw side of a screenshot: cairo's own PNG writer on the same pixels.
size_t encodeRaw(const ui::Image& image) {
  const ui::Bitmap& bitmap = image.bitmap();
  cairo_surface_t* source =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap.pixels.data())),
                                          CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, bitmap.width * 4);
  std::string out;
  cairo_surface_write_to_png_stream(source, appendPng, &out);
  cairo_surface_destroy(source);
  return out.size();
}

std::filesystem::path screenshotPath() { return std::filesystem::temp_directory_path() / "velmo_bench_shot.png"; }

size_t writeScreenshot(const ui::Image& image) {
  auto path = screenshotPath();
  if (!ui::writePNG(image, path.string())) return 0;
  return static_cast<size_t>(std::filesystem::file_size(path));
}

void BM_HeaderBlur(benchmark::State& state) {
  platform::Process process;
  auto picture = logo();
  BlurImageView view(ui::Rect(0, 0, 375, 215));
  for (auto _ : state) {
    view.setImage(picture);
    benchmark::DoNotOptimize(view.image());
  }
}
BENCHMARK(BM_HeaderBlur)->Unit(benchmark::kMillisecond);

void BM_HeaderBlur_RawCairoPaint(benchmark::State& state) {
  auto picture = logo();
  for (auto _ : state) paintRaw(*picture);
}
BENCHMARK(BM_HeaderBlur_RawCairoPaint)->Unit(benchmark::kMillisecond);

void BM_ScreenshotPng(benchmark::State& state) {
  auto shot = screenshot(logo());
  for (auto _ : state) benchmark::DoNotOptimize(writeScreenshot(*shot));
  std::filesystem::remove(screenshotPath());
}
BENCHMARK(BM_ScreenshotPng)->Unit(benchmark::kMillisecond);

void BM_ScreenshotPng_RawCairoWriter(benchmark::State& state) {
  auto shot = screenshot(logo());
  for (auto _ : state) benchmark::DoNotOptimize(encodeRaw(*shot));
}
BENCHMARK(BM_ScreenshotPng_RawCairoWriter)->Unit(benchmark::kMillisecond);

template <typename F>
double millis(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both sides in turn, round after round, so that the machine's moods fall on both alike.
void printRatios() {
  platform::Process process;
  auto picture = logo();
  BlurImageView view(ui::Rect(0, 0, 375, 215));
  std::vector<double> blur;
  std::vector<double> raw;
  for (int round = 0; round < 200; ++round) {
    blur.push_back(millis([&] { view.setImage(picture); }));
    raw.push_back(millis([&] { paintRaw(*picture); }));
  }
  const double blurMs = median(blur);
  const double rawMs = median(raw);

  // One blur with the result released beforehand, so that what stays live after it is the new result alone.
  view.setImage(std::make_shared<ui::Image>(ui::Bitmap(1, 1), 1));
  const long long before = liveBytes.load();
  const long long allocatedBefore = allocatedBytes.load();
  peakBytes = before;
  view.setImage(picture);
  const long long after = liveBytes.load();
  const double allocatedMiB = static_cast<double>(allocatedBytes.load() - allocatedBefore) / (1 << 20);
  const double keptMiB = static_cast<double>(after - before) / (1 << 20);
  const double transientMiB = allocatedMiB - keptMiB;
  const double peakMiB = static_cast<double>(peakBytes.load() - before) / (1 << 20);

  auto shot = screenshot(picture);
  std::vector<double> png;
  std::vector<double> rawPng;
  size_t pngBytes = 0;
  size_t rawPngBytes = 0;
  for (int round = 0; round < 30; ++round) {
    png.push_back(millis([&] { pngBytes = writeScreenshot(*shot); }));
    rawPng.push_back(millis([&] { rawPngBytes = encodeRaw(*shot); }));
  }
  std::filesystem::remove(screenshotPath());

  std::printf("header blur: %.3f ms, cairo painting the same picture: %.3f ms (%.1f×)\n", blurMs, rawMs,
              blurMs / rawMs);
  if (kCountsMemory) {
    std::printf(
        "header blur memory: %.2f MiB allocated in all, %.2f MiB kept as the result, %.2f MiB live at the peak "
        "(the result included)\n",
        allocatedMiB, keptMiB, peakMiB);
  }
  std::printf("screenshot png: %.2f ms, %zu bytes; cairo's PNG writer: %.2f ms, %zu bytes\n", median(png), pngBytes,
              median(rawPng), rawPngBytes);
  std::printf("RATIO header blur ms: %.2f (target <= 2)\n", blurMs);
  if (kCountsMemory) std::printf("RATIO header blur transient MiB: %.2f (target <= 1)\n", transientMiB);
  std::printf("RATIO header blur / raw cairo paint: %.2f (target <= none)\n", blurMs / rawMs);
  std::printf("RATIO screenshot png / raw encode: %.2f (target <= none)\n", median(png) / median(rawPng));
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksThenReport(argc, argv, [] {
    printRatios();
    return 0;
  });
}
