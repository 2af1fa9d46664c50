#include "views/BlurImageView.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/fs/FileManager.h"
#include "platform/ui/ImageEffects.h"

namespace {

// The blur of a picture from the app's bundle comes out the same at every launch, and making it (decoding the
// picture, then blurring it) was a good part of each launch's own work: it is kept in Caches, as its pixels,
// under a name made of everything it depends on. Caches may be emptied at any time; then it is made again.
constexpr const char* kBlurFolder = "BlurredImages";
constexpr uint32_t kBlurFileMagic = 0x52554c42;  // "BLUR"
// What the file holds before the pixels: the magic, the width and the height.
constexpr size_t kBlurHeaderSize = 12;

uint64_t fnv1a(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// None for a picture that is not the bundle's (its pixels could be anything) or a blur through a mask.
std::optional<std::filesystem::path> blurFile(const ui::Image& image, float radius, const ui::Color& tint, float factor,
                                              const ui::ImagePtr& mask) {
  if (image.name().empty() || mask || !image.images().empty()) return std::nullopt;
  const auto& bundle = platform::Bundle::main();
  char settings[160];
  std::snprintf(settings, sizeof settings, "|%dx%d@%g|%g|%g,%g,%g,%g|%g|", image.pixelWidth(), image.pixelHeight(),
                image.scale(), static_cast<double>(radius), tint.red, tint.green, tint.blue, tint.alpha,
                static_cast<double>(factor));
  // A new version of the app may bring a new picture under the same name.
  const std::string key = image.name() + settings + bundle.infoString("CFBundleShortVersionString").value_or("") + "|" +
                          bundle.infoString("CFBundleVersion").value_or("");
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.argb", static_cast<unsigned long long>(fnv1a(key)));
  return platform::fs::cachesDirectory() / kBlurFolder / name;
}

std::optional<ui::Bitmap> readKeptBlur(const std::filesystem::path& file) {
  const auto bytes = platform::fs::readFile(file);
  if (!bytes || bytes->size() < kBlurHeaderSize) return std::nullopt;
  uint32_t header[3];
  std::memcpy(header, bytes->data(), sizeof header);
  const uint64_t pixels = uint64_t{header[1]} * header[2];
  // A file of another form or cut short is made again.
  if (header[0] != kBlurFileMagic || header[1] == 0 || header[2] == 0 || header[1] > 8192 || header[2] > 8192 ||
      bytes->size() != kBlurHeaderSize + pixels * 4) {
    return std::nullopt;
  }
  ui::Bitmap bitmap(static_cast<int>(header[1]), static_cast<int>(header[2]));
  std::memcpy(bitmap.pixels.data(), bytes->data() + kBlurHeaderSize, pixels * 4);
  return bitmap;
}

// Written without a flush to the disk: a cache lost in a crash is only made again.
void keepBlur(const std::filesystem::path& file, const ui::Bitmap& bitmap) {
  if (bitmap.empty() || !platform::fs::createDirectories(file.parent_path())) return;
  const uint32_t header[3] = {kBlurFileMagic, static_cast<uint32_t>(bitmap.width),
                              static_cast<uint32_t>(bitmap.height)};
  std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(bitmap.pixels.data()), bitmap.pixels.size() * 4);
  std::filesystem::path temporary = file;
  temporary += ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t written = 0; ok && written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary, file, ec);
  if (!ok || ec) std::filesystem::remove(temporary, ec);
}

}  // namespace

BlurImageView::BlurImageView(ui::Rect frame) : ImageView(frame) { setDefaultParam(); }

void BlurImageView::setDefaultParam() {
  blurRadius_ = 5;
  tint_ = ui::Color::withWhite(1, 0.1);
  deltaFactor_ = 1.5f;
  maskImage_.reset();
}

void BlurImageView::setImage(ui::ImagePtr image) {
  if (!image) return;
  const auto kept = blurFile(*image, blurRadius_, tint_, deltaFactor_, maskImage_);
  if (kept) {
    if (auto bitmap = readKeptBlur(*kept)) {
      ui::ImageView::setImage(std::make_shared<ui::Image>(std::move(*bitmap), image->scale(), image->size()));
      return;
    }
  }
  // Only ever shown: the blur is kept at the size it was made at.
  auto blurred = ui::applyBlur(*image, blurRadius_, tint_, deltaFactor_, maskImage_, ui::BlurResult::AsMade);
  if (kept && blurred) keepBlur(*kept, blurred->bitmap());
  ui::ImageView::setImage(std::move(blurred));
}
