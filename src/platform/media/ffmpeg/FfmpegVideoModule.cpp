// The movie module: FFmpeg's demuxers, decoders and scaler behind the plain table of VideoModule.h. Built as a
// shared library of its own and opened by the video reader on the first movie.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/media/VideoModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

// platform::media::VideoReadError's values.
enum class Error : int { None = 0, Unreadable, TooLarge, NotAVideo, PictureTooLarge, NoPicture };

// The demuxers a phone's movie can come in. Picture formats (PNG, JPEG, GIF) and playlists are left out: a still
// picture is no movie, and a playlist would name other files.
constexpr const char* kContainers = "mov,mp4,avi,matroska,webm,mpeg,mpegts,h264,m4v,yuv4mpegpipe";

// The Bitmap's words, 0xAARRGGBB, as bytes in memory.
constexpr AVPixelFormat kBitmapFormat = std::endian::native == std::endian::little ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;

// FFmpeg reports every damaged packet to stderr; the app's console is no place for a codec's diary.
void quietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Where the bytes come from: an open file or a buffer of our own. Read through FFmpeg's custom I/O, so the
// libraries themselves open nothing.
struct ByteSource {
  int fd = -1;
  const uint8_t* memory = nullptr;
  int64_t size = 0;
  int64_t position = 0;

  static int read(void* opaque, uint8_t* buffer, int wanted) {
    auto& self = *static_cast<ByteSource*>(opaque);
    if (wanted <= 0) return 0;
    const int64_t left = self.size - self.position;
    if (left <= 0) return AVERROR_EOF;
    const auto count = static_cast<size_t>(std::min<int64_t>(left, wanted));
    if (self.fd < 0) {
      std::memcpy(buffer, self.memory + self.position, count);
      self.position += static_cast<int64_t>(count);
      return static_cast<int>(count);
    }
    ssize_t got;
    do {
      got = ::pread(self.fd, buffer, count, self.position);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    self.position += got;
    return static_cast<int>(got);
  }

  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto& self = *static_cast<ByteSource*>(opaque);
    int64_t target;
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return self.size;
      case SEEK_SET:
        target = offset;
        break;
      case SEEK_CUR:
        target = self.position + offset;
        break;
      case SEEK_END:
        target = self.size + offset;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (target < 0 || target > self.size) return AVERROR(EINVAL);
    self.position = target;
    return target;
  }
};

// A container that points at another file (a QuickTime reference, an MPEG-DASH or HLS list) gets nothing.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

bool isJpegRange(AVPixelFormat format) {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// The same layout without the old full-range marker, which swscale warns about.
AVPixelFormat withoutJpegRange(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
      return AV_PIX_FMT_YUV411P;
    default:
      return format;
  }
}

double seconds(AVRational r) { return r.num > 0 && r.den > 0 ? av_q2d(r) : 0; }

// How a stored picture is turned for showing: where its x and y axes point on the screen, each one of (±1, 0)
// and (0, ±1). A phone films an upright movie as a landscape stream and says so in the display matrix.
struct Orientation {
  int xx = 1, xy = 0;
  int yx = 0, yy = 1;

  bool upright() const { return xx == 1 && yy == 1; }
  bool swapsSides() const { return xx == 0; }
};

// The nearest quarter turn, with or without a mirror, to the display matrix's 16.16 linear part (x' = a x + c y,
// y' = b x + d y); a tilt between quarter turns cannot be drawn on a grid of pixels, and a matrix that flattens
// the picture (a damaged header) shows it as stored.
Orientation orientationOf(const int32_t* matrix) {
  const int64_t a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
  auto sign = [](int64_t v) { return v > 0 ? 1 : -1; };
  Orientation turned;
  if (a == 0 && b == 0) return {};
  if (std::llabs(a) >= std::llabs(b)) {
    if (d == 0) return {};
    turned.xx = sign(a);
    turned.yy = sign(d);
  } else {
    if (c == 0) return {};
    turned.xx = 0;
    turned.xy = sign(b);
    turned.yx = sign(c);
    turned.yy = 0;
  }
  return turned;
}

const int32_t* displayMatrix(const AVStream* stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 30, 100)
  const AVPacketSideData* data = av_packet_side_data_get(
      stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  if (!data || data->size < 9 * sizeof(int32_t)) return nullptr;
  return reinterpret_cast<const int32_t*>(data->data);
#else
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  return data && size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(data) : nullptr;
#endif
}

// Whether the decoder says the picture it handed back is not the one coded: it concealed lost or broken parts,
// or the picture rests on one it never had.
bool markedDamaged(const AVFrame* frame) {
  return frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
}

// A field FFmpeg copies from the file as it stands, read as the number it holds. A Matroska track's colour matrix,
// for one, is whatever number the file wrote there, and loading a number no enumerator names into the enum is
// undefined: the callers compare the number with the values they know and take their default for any other.
template <typename Enum>
int64_t numberIn(const Enum& field) {
  std::underlying_type_t<Enum> number;
  static_assert(sizeof number == sizeof field);
  std::memcpy(&number, &field, sizeof number);
  return static_cast<int64_t>(number);
}

// A key or intra picture needs no other to be drawn.
bool standsAlone(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
  const bool key = (frame->flags & AV_FRAME_FLAG_KEY) != 0;
#else
  const bool key = frame->key_frame != 0;
#endif
  return key || frame->pict_type == AV_PICTURE_TYPE_I;
}

struct Reader {
  ByteSource source;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  int width = 0;
  int height = 0;
  Orientation orientation;
  // A turned picture is scaled here first, then turned into the caller's buffer.
  std::unique_ptr<uint32_t[]> stored;
  size_t storedWords = 0;
  bool shownAny = false;
  double duration = 0;
  double frameRate = 0;
  double timeBase = 0;
  double startTime = 0;
  double lastTime = -1;
  bool draining = false;
  bool finished = false;

  int maxSide = 0;
  int maxPackets = 0;
  // Where the next picture goes.
  void* context = nullptr;
  VelmoVideoPictureBuffer buffer = nullptr;
  double pictureTime = 0;
  double pictureDuration = 0;

  ~Reader() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  Error start() {
    constexpr int kIoBufferBytes = 32 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer) return Error::Unreadable;
    io = avio_alloc_context(buffer, kIoBufferBytes, 0, &source, &ByteSource::read, nullptr, &ByteSource::seek);
    if (!io) {
      av_free(buffer);
      return Error::Unreadable;
    }
    format = avformat_alloc_context();
    if (!format) return Error::Unreadable;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = &refuseNestedOpen;
    format->format_whitelist = av_strdup(kContainers);
    format->probesize = 1 << 20;
    format->max_analyze_duration = 5 * AV_TIME_BASE;
    // On failure avformat_open_input frees the context (not the custom I/O) and nulls the pointer.
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) return Error::NotAVideo;

    stream = pickStream();
    // Containers that do not state the picture size (raw and transport streams) learn it from a few packets.
    if (stream < 0 || format->streams[stream]->codecpar->width <= 0) {
      if (avformat_find_stream_info(format, nullptr) < 0) return Error::NotAVideo;
      stream = pickStream();
    }
    if (stream < 0) return Error::NotAVideo;
    AVStream* video = format->streams[stream];
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVCodecParameters* parameters = video->codecpar;
    width = parameters->width;
    height = parameters->height;
    if (width > maxSide || height > maxSide) return Error::PictureTooLarge;
    if (const int32_t* matrix = displayMatrix(video)) orientation = orientationOf(matrix);
    if (orientation.swapsSides()) std::swap(width, height);

    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder) return Error::NotAVideo;
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, parameters) < 0) return Error::NotAVideo;
    // One thread: movies here are small, and a decoder's own threads would outlive nothing but add to the load.
    codec->thread_count = 1;
    codec->max_pixels = static_cast<int64_t>(maxSide) * maxSide;
    if (avcodec_open2(codec, decoder, nullptr) < 0) return Error::NotAVideo;

    timeBase = seconds(video->time_base);
    startTime = video->start_time != AV_NOPTS_VALUE ? static_cast<double>(video->start_time) * timeBase : 0;
    if (video->duration > 0 && timeBase > 0) {
      duration = static_cast<double>(video->duration) * timeBase;
    } else if (format->duration > 0) {
      duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    }
    frameRate = seconds(video->avg_frame_rate);
    if (frameRate <= 0) frameRate = seconds(video->r_frame_rate);
    // A rate past any camera's is a damaged header; the pictures' own times still play.
    if (frameRate > 1000) frameRate = 0;

    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return Error::Unreadable;
    return Error::None;
  }

  int pickStream() const {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVStream* s = format->streams[i];
      // An album cover inside a sound file is a picture, not a movie.
      if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  Error lastError = Error::NoPicture;

  bool decodeNext() {
    if (finished) return false;
    for (int packets = 0;;) {
      const int received = avcodec_receive_frame(codec, frame);
      if (received == 0) {
        // A first picture that is broken, or that rests on one the decoder never had (its key picture was
        // lost), is no picture of the movie, not even its cover, and the pictures after it rest on it. Further
        // on, a damaged picture is left out and the one before it stays on show for its time.
        if (markedDamaged(frame) || (!shownAny && !standsAlone(frame))) {
          av_frame_unref(frame);
          if (!shownAny) {
            lastError = Error::NoPicture;
            break;
          }
          continue;
        }
        const bool picture = convert();
        av_frame_unref(frame);
        if (picture) {
          shownAny = true;
          return true;
        }
        finished = true;
        return false;
      }
      if (received != AVERROR(EAGAIN) || draining) break;
      if (++packets > maxPackets) break;
      if (av_read_frame(format, packet) < 0) {
        // The end, or a read that failed: the decoder gives what it still holds.
        draining = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (packet->stream_index == stream) {
        // A packet the decoder refuses is skipped as a player skips it; the packet bound ends a run of them.
        avcodec_send_packet(codec, packet);
      }
      av_packet_unref(packet);
    }
    finished = true;
    return false;
  }

  bool convert() {
    const int w = frame->width;
    const int h = frame->height;
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
      lastError = Error::PictureTooLarge;
      return false;
    }
    const auto source = static_cast<AVPixelFormat>(frame->format);
    const AVPixelFormat plain = withoutJpegRange(source);
    scaler = sws_getCachedContext(scaler, w, h, plain, w, h, kBitmapFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) {
      lastError = Error::NotAVideo;
      return false;
    }
    const bool fullRange = isJpegRange(source) || numberIn(frame->color_range) == AVCOL_RANGE_JPEG;
    const int* coefficients =
        sws_getCoefficients(numberIn(frame->colorspace) == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
    sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                             1 << 16, 1 << 16);
    // Both sides are within maxSide, so a turned picture is too.
    const bool turned = !orientation.upright();
    const int shownWidth = orientation.swapsSides() ? h : w;
    const int shownHeight = orientation.swapsSides() ? w : h;
    uint32_t* pixels = buffer(context, shownWidth, shownHeight);
    if (!pixels) {
      lastError = Error::NoPicture;
      return false;
    }
    const size_t words = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (turned && storedWords < words) {
      stored.reset(new (std::nothrow) uint32_t[words]);
      storedWords = stored ? words : 0;
      if (!stored) {
        lastError = Error::NoPicture;
        return false;
      }
    }
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(turned ? stored.get() : pixels), nullptr, nullptr, nullptr};
    int strides[4] = {w * 4, 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides) != h) {
      lastError = Error::NoPicture;
      return false;
    }
    if (turned) turn(stored.get(), w, h, pixels, shownWidth);
    const double step = frameRate > 0 ? 1 / frameRate : 0.1;
    const int64_t stamp = frame->best_effort_timestamp;
    double time = stamp != AV_NOPTS_VALUE && timeBase > 0 ? static_cast<double>(stamp) * timeBase - startTime
                                                          : (lastTime < 0 ? 0 : lastTime + step);
    // Showing order never goes back, and a damaged stamp does not stall the movie for hours.
    if (lastTime >= 0) time = std::clamp(time, lastTime, lastTime + 10);
    time = std::max(time, 0.0);
    lastTime = time;
    pictureTime = time;
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    const int64_t stated = frame->duration;
#else
    const int64_t stated = frame->pkt_duration;
#endif
    pictureDuration = stated > 0 && timeBase > 0 ? std::min(static_cast<double>(stated) * timeBase, 10.0) : step;
    return true;
  }

  // Stored pixel (x, y) of a w × h picture goes to (X0 + xx x + yx y, Y0 + xy x + yy y) in the shown one.
  void turn(const uint32_t* from, int w, int h, uint32_t* to, int shownWidth) const {
    const Orientation& o = orientation;
    const int64_t x0 = (o.xx < 0 ? w - 1 : 0) + (o.yx < 0 ? h - 1 : 0);
    const int64_t y0 = (o.xy < 0 ? w - 1 : 0) + (o.yy < 0 ? h - 1 : 0);
    const int64_t stepX = static_cast<int64_t>(o.xy) * shownWidth + o.xx;
    const int64_t stepY = static_cast<int64_t>(o.yy) * shownWidth + o.yx;
    for (int y = 0; y < h; ++y) {
      int64_t at = y0 * shownWidth + x0 + stepY * y;
      const uint32_t* row = from + static_cast<size_t>(y) * static_cast<size_t>(w);
      for (int x = 0; x < w; ++x, at += stepX) to[at] = row[x];
    }
  }
};

void* openReader(int fd, const uint8_t* memory, int64_t size, int maxSide, int maxPackets, int* error) {
  quietLibraries();
  auto* reader = new (std::nothrow) Reader;
  if (!reader) {
    *error = static_cast<int>(Error::Unreadable);
    return nullptr;
  }
  reader->source.fd = fd;
  reader->source.memory = memory;
  reader->source.size = size;
  reader->maxSide = maxSide;
  reader->maxPackets = maxPackets;
  const Error why = reader->start();
  if (why != Error::None) {
    delete reader;
    *error = static_cast<int>(why);
    return nullptr;
  }
  *error = 0;
  return reader;
}

void readerFacts(void* opaque, VelmoVideoFacts* facts) {
  const auto& reader = *static_cast<Reader*>(opaque);
  facts->width = reader.width;
  facts->height = reader.height;
  facts->duration = reader.duration;
  facts->frameRate = reader.frameRate;
  facts->codecName = reader.codec->codec ? reader.codec->codec->name : "";
}

int nextPicture(void* opaque, void* context, VelmoVideoPictureBuffer buffer, double* time, double* duration,
                int* error) {
  auto& reader = *static_cast<Reader*>(opaque);
  reader.context = context;
  reader.buffer = buffer;
  if (!reader.decodeNext()) {
    *error = static_cast<int>(reader.lastError);
    return 0;
  }
  *time = reader.pictureTime;
  *duration = reader.pictureDuration;
  *error = 0;
  return 1;
}

void closeReader(void* opaque) { delete static_cast<Reader*>(opaque); }

const VelmoVideoModule kModule = {kVelmoVideoModuleVersion, &openReader, &readerFacts, &nextPicture, &closeReader};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VelmoVideoModule* velmo_video_module() { return &kModule; }
