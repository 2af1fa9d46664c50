/*
 * Opens the movie module once per process and wraps its C reader table in VideoReader. Both open
 * paths build an Impl and call start, which opens the module's reader over a descriptor or owned
 * bytes, reads the stream facts and decodes the first picture at once, so a reader exists only
 * when that picture came. nextFrame hands that held picture out first, then decodes further ones.
 * Each picture lands in a fresh ui::Bitmap that the module sizes through bitmapBuffer.
 */
#include "platform/media/VideoReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dlfcn.h>

#include <mutex>
#include <utility>

#include "platform/runtime/Console.h"
#include "platform/media/VideoModule.h"
#include "platform/ui/Bitmap.h"

namespace platform::media {

const char* describe(VideoReadError error) {
  switch (error) {
    case VideoReadError::None:
      return "no error";
    case VideoReadError::Unreadable:
      return "the movie file cannot be read";
    case VideoReadError::TooLarge:
      return "the movie file is too large";
    case VideoReadError::NotAVideo:
      return "the file holds no movie this device can show";
    case VideoReadError::PictureTooLarge:
      return "the movie's pictures are too large";
    case VideoReadError::NoPicture:
      return "the movie is damaged: its first picture does not decode";
  }
  // Reached only for a number no enumerator names, as a cast from the module's error integer can
  // give.
  return "unknown";
}

namespace {

// The movie module, opened on the first movie and never closed: a module's code may still be on some thread's
// stack, and it costs nothing once loaded. Null when it cannot be opened (said once in the console).
const VelmoVideoModule* videoModule() {
  // The lambda runs once, on the first call from any thread, and later calls get its result, null
  // included, so a failed load is neither retried nor logged again.
  static const VelmoVideoModule* module = [] () -> const VelmoVideoModule* {
    const char* path = VELMO_VIDEO_MODULE_PATH;
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const VelmoVideoModule* table = nullptr;
    if (handle == nullptr) {
      const char* why = ::dlerror();
      consoleLog("the movie reader is not available, no movie can be shown: %s", why != nullptr ? why : path);
    } else if (auto entry = reinterpret_cast<VelmoVideoModuleEntry>(::dlsym(handle, VELMO_VIDEO_MODULE_ENTRY));
               entry == nullptr || (table = entry()) == nullptr || table->version != kVelmoVideoModuleVersion) {
      consoleLog("the movie reader is not available, no movie can be shown: %s is no movie module of this version",
                 path);
      // Cleared because the condition above may already have stored a table of another version.
      table = nullptr;
    }
    return table;
  }();
  return module;
}

// Replaces the caller's Bitmap with a new one of the asked, already turned size and returns its
// pixel words for the module to fill.
uint32_t* bitmapBuffer(void* context, int width, int height) {
  auto& bitmap = *static_cast<ui::Bitmap*>(context);
  bitmap = ui::Bitmap(width, height);
  return bitmap.pixels.data();
}

}  // namespace

struct VideoReader::Impl {
  const VelmoVideoModule* module = nullptr;
  void* reader = nullptr;
  // An open file's descriptor, or the bytes read from memory; both outlive the module's reader.
  int fd = -1;
  std::string memory;
  VelmoVideoFacts facts{};
  // The first picture, decoded while opening and handed out by the first nextFrame().
  std::optional<VideoFrame> first;

  ~Impl() {
    if (reader) module->close(reader);
    if (fd >= 0) ::close(fd);
  }

  std::optional<VideoFrame> decodeNext(VideoReadError* error) {
    ui::Bitmap bitmap;
    VideoFrame frame;
    int why = 0;
    // A zero return means the stream ended or a picture did not come; why carries the module's
    // reason, which nextFrame drops by passing null.
    if (!module->next(reader, &bitmap, &bitmapBuffer, &frame.time, &frame.duration, &why)) {
      if (error) *error = static_cast<VideoReadError>(why);
      return std::nullopt;
    }
    frame.image = std::make_shared<ui::Image>(std::move(bitmap), 1);
    return frame;
  }

  VideoReadError start(int64_t size) {
    module = videoModule();
    if (!module) return VideoReadError::NotAVideo;
    int why = 0;
    // fd and the memory pointer go together: a file leaves memory empty, and the data path leaves
    // fd at -1, so the module reads memory.
    reader = module->open(fd, reinterpret_cast<const uint8_t*>(memory.data()), size, kMaxPictureSide,
                          kMaxPacketsPerPicture, &why);
    if (!reader) return static_cast<VideoReadError>(why);
    module->facts(reader, &facts);
    VideoReadError error = VideoReadError::NoPicture;
    first = decodeNext(&error);
    // A failure reported with reason None still gave no first picture, so it counts as NoPicture.
    if (!first) return error == VideoReadError::None ? VideoReadError::NoPicture : error;
    // A size the header did not state, or stated wrongly, is the first picture's.
    facts.width = first->image->pixelWidth();
    facts.height = first->image->pixelHeight();
    return VideoReadError::None;
  }
};

VideoReader::VideoReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoReader::~VideoReader() = default;

namespace {

// The caller's Impl is destroyed on return, closing any descriptor or module reader it already
// holds.
std::unique_ptr<VideoReader> failWith(VideoReadError why, VideoReadError* error) {
  if (error) *error = why;
  return nullptr;
}

}  // namespace

std::unique_ptr<VideoReader> VideoReader::open(const std::string& path, VideoReadError* error,
                                               std::uintmax_t maxBytes) {
  auto impl = std::make_unique<Impl>();
  // Non-blocking, so that a pipe put where a movie was expected does not hold the open; then only a plain file
  // is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failWith(VideoReadError::Unreadable, error);
  // Stored at once so that every early return below closes the descriptor through ~Impl.
  impl->fd = fd;
  struct stat facts {};
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) return failWith(VideoReadError::Unreadable, error);
  // For example, a 70 MiB file against the default cap of 64 << 20 = 67108864 bytes is TooLarge
  // before the module is touched.
  if (static_cast<std::uintmax_t>(facts.st_size) > maxBytes) return failWith(VideoReadError::TooLarge, error);
  const VideoReadError why = impl->start(facts.st_size);
  if (why != VideoReadError::None) return failWith(why, error);
  if (error) *error = VideoReadError::None;
  return std::unique_ptr<VideoReader>(new VideoReader(std::move(impl)));
}

std::unique_ptr<VideoReader> VideoReader::openData(std::string bytes, VideoReadError* error) {
  if (bytes.size() > kMaxFileBytes) return failWith(VideoReadError::TooLarge, error);
  auto impl = std::make_unique<Impl>();
  impl->memory = std::move(bytes);
  // The bytes are moved into Impl first, so the pointer the module keeps stays valid as long as
  // the reader.
  const VideoReadError why = impl->start(static_cast<int64_t>(impl->memory.size()));
  if (why != VideoReadError::None) return failWith(why, error);
  if (error) *error = VideoReadError::None;
  return std::unique_ptr<VideoReader>(new VideoReader(std::move(impl)));
}

int VideoReader::pixelWidth() const { return impl_->facts.width; }
int VideoReader::pixelHeight() const { return impl_->facts.height; }
double VideoReader::duration() const { return impl_->facts.duration; }
double VideoReader::frameRate() const { return impl_->facts.frameRate; }
std::string VideoReader::codecName() const { return impl_->facts.codecName ? impl_->facts.codecName : ""; }

std::optional<VideoFrame> VideoReader::nextFrame() {
  // The picture decoded while opening goes out once; exchange empties first so the next call
  // decodes.
  if (impl_->first) return std::exchange(impl_->first, std::nullopt);
  return impl_->decodeNext(nullptr);
}

ui::ImagePtr firstVideoFrame(const std::string& path) {
  auto reader = VideoReader::open(path);
  if (!reader) return nullptr;
  auto frame = reader->nextFrame();
  return frame ? frame->image : nullptr;
}

}  // namespace platform::media
