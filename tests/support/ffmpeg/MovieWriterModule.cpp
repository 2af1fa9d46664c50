// The tests' movie writer: pictures encoded with FFmpeg's encoders into a container file, with the display matrix
// a phone writes for a movie filmed upright. See MovieWriterModule.h.
#include "support/ffmpeg/MovieWriterModule.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// The pixels arrive as 32-bit words 0xAARRGGBB, so their bytes in memory run B, G, R, A on a
// little-endian machine and A, R, G, B on a big-endian one; the scaler is told whichever of the
// two byte orders matches.
constexpr AVPixelFormat kWordFormat = std::endian::native == std::endian::little ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;

// One movie write. It refers to the caller's description and facts, and it owns every FFmpeg
// object it makes; the destructor frees them, so each early `return fail(...)` in write() leaves
// nothing behind.
struct Writer {
  const VelmoTestMovie& movie;
  VelmoTestMovieFacts& facts;
  std::string error;

  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  // Set only once avio_open has succeeded, so the destructor closes the file only when one was
  // opened.
  bool opened = false;

  // FFmpeg's free calls take null pointers, so a write that stopped part way frees just what it
  // had made.
  ~Writer() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (opened) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Stores the reason and returns false so callers can write `return fail(...)`. A negative code
  // appends FFmpeg's text for it, so fail("the file", code) gives "the file: " followed by that
  // text. With no code, the words stand alone.
  bool fail(const char* what, int code = 0) {
    char words[AV_ERROR_MAX_STRING_SIZE] = "";
    if (code < 0) av_strerror(code, words, sizeof words);
    error = std::string(what) + (code < 0 ? std::string(": ") + words : std::string());
    return false;
  }

  // The steps run in the order the libraries need. The container comes from the path's extension,
  // then the encoder settings are made and opened. Stream parameters, size, colour and matrix go
  // in before the header. The file is opened before the header is written, then the pictures are
  // sent, the encoder drained, and the trailer written.
  bool write() {
    int code = avformat_alloc_output_context2(&format, nullptr, nullptr, movie.path);
    if (code < 0 || !format) return fail("no container for the file name", code);
    // Only the three names shown pick an encoder; any other name, or an encoder missing from this
    // FFmpeg build, ends in "no such encoder".
    const AVCodec* encoder = std::strcmp(movie.codec, "h264") == 0    ? avcodec_find_encoder(AV_CODEC_ID_H264)
                             : std::strcmp(movie.codec, "mpeg4") == 0 ? avcodec_find_encoder(AV_CODEC_ID_MPEG4)
                             : std::strcmp(movie.codec, "mjpeg") == 0 ? avcodec_find_encoder(AV_CODEC_ID_MJPEG)
                                                                      : nullptr;
    if (!encoder) return fail("no such encoder");
    stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(encoder);
    if (!stream || !codec) return fail("out of memory");
    codec->width = movie.width;
    codec->height = movie.height;
    // A JPEG picture holds the full range of levels; the encoder refuses pictures that do not say so.
    codec->pix_fmt = encoder->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    // One tick per picture. At 25 pictures a second, picture 10 gets pts 10, which is 0.4 s.
    codec->time_base = AVRational{1, movie.framesPerSecond};
    codec->framerate = AVRational{movie.framesPerSecond, 1};
    codec->gop_size = movie.keyInterval;
    // No B-pictures, so packets leave the encoder in showing order; the offsets in the facts rely
    // on this.
    codec->max_b_frames = 0;
    codec->thread_count = 1;
    // Flat pictures at a high quality, so a test reads the colours back.
    codec->qmin = 1;
    codec->qmax = 4;
    // The option results are not checked; an h264 encoder that lacks these options still proceeds.
    if (encoder->id == AV_CODEC_ID_H264) {
      av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
      av_opt_set(codec->priv_data, "crf", "10", 0);
    }
    // Containers that keep codec setup data in their header ask for it here, before the encoder
    // opens.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((code = avcodec_open2(codec, encoder, nullptr)) < 0) return fail("the encoder does not open", code);
    // Copied after avcodec_open2, so the setup data the opened encoder produced goes into the
    // stream too.
    if ((code = avcodec_parameters_from_context(stream->codecpar, codec)) < 0) return fail("parameters", code);
    // Both stated sizes must be positive; only the container's parameters change, and the coded
    // pictures stay `width` × `height`.
    if (movie.statedWidth > 0 && movie.statedHeight > 0) {
      stream->codecpar->width = movie.statedWidth;
      stream->codecpar->height = movie.statedHeight;
    }
    // The muxer may choose another time base when it writes the header, which is why each packet
    // is rescaled in encode().
    stream->time_base = codec->time_base;
    // Stated by the container alone: the coded pictures say nothing of their matrix, so a decoder takes the
    // container's word.
    if (movie.colourMatrix >= 0) {
      // A value of AVCOL_SPC_NB or above, or the unspecified or reserved entry, is written as
      // BT.709.
      const bool named = movie.colourMatrix < AVCOL_SPC_NB && movie.colourMatrix != AVCOL_SPC_UNSPECIFIED &&
                         movie.colourMatrix != AVCOL_SPC_RESERVED;
      stream->codecpar->color_space = named ? static_cast<AVColorSpace>(movie.colourMatrix) : AVCOL_SPC_BT709;
    }
    if (movie.colourRange >= 0) {
      // Only the studio and full ranges pass; 0 (unspecified) or 3 is written as the studio range.
      const bool named = movie.colourRange == AVCOL_RANGE_MPEG || movie.colourRange == AVCOL_RANGE_JPEG;
      stream->codecpar->color_range = named ? static_cast<AVColorRange>(movie.colourRange) : AVCOL_RANGE_MPEG;
    }

    if (movie.hasMatrix) {
      auto* matrix =
          reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
      if (!matrix) return fail("out of memory");
      if (movie.matrix) {
        std::memcpy(matrix, movie.matrix, 9 * sizeof(int32_t));
      } else {
        // The rotation is set first and the flips are applied to that matrix; `movie.matrix`, when
        // given, is copied as is instead.
        av_display_rotation_set(matrix, movie.rotation);
        av_display_matrix_flip(matrix, movie.flipHorizontally, movie.flipVertically);
      }
    }

    if ((code = avio_open(&format->pb, movie.path, AVIO_FLAG_WRITE)) < 0) return fail("the file", code);
    opened = true;
    if ((code = avformat_write_header(format, nullptr)) < 0) return fail("the header", code);

    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) return fail("out of memory");
    frame->format = codec->pix_fmt;
    frame->width = movie.width;
    frame->height = movie.height;
    if ((code = av_frame_get_buffer(frame, 0)) < 0) return fail("a picture", code);
    // Same size on both sides, so the scaler only converts the packed words to the encoder's YUV
    // layout.
    scaler = sws_getContext(movie.width, movie.height, kWordFormat, movie.width, movie.height, codec->pix_fmt,
                            SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler) return fail("no scaler");

    // Computed in size_t so width × height × picture index cannot overflow int.
    const size_t words = static_cast<size_t>(movie.width) * static_cast<size_t>(movie.height);
    for (int i = 0; i < movie.count; ++i) {
      // The encoder may still hold a reference to the last picture's buffers; this gives the frame
      // its own buffers before they are overwritten.
      if ((code = av_frame_make_writable(frame)) < 0) return fail("a picture", code);
      // Picture i starts `words` × i words into `pixels`.
      const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(movie.pixels + words * static_cast<size_t>(i))};
      const int strides[1] = {movie.width * 4};
      sws_scale(scaler, planes, strides, 0, movie.height, frame->data, frame->linesize);
      frame->pts = i;
      if (!encode(frame)) return false;
    }
    // A null picture tells the encoder the input has ended, and encode() then drains the packets
    // it still holds.
    if (!encode(nullptr)) return false;
    if ((code = av_write_trailer(format)) < 0) return fail("the trailer", code);
    return true;
  }

  // Sends one picture, or null to end the input, then takes packets until the encoder wants more
  // input (EAGAIN) or has nothing left (EOF).
  bool encode(AVFrame* picture) {
    int code = avcodec_send_frame(codec, picture);
    if (code < 0) return fail("the encoder refused a picture", code);
    for (;;) {
      code = avcodec_receive_packet(codec, packet);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return fail("the encoder", code);
      // Each picture stands for one period; a last picture of no length falls outside the file's edit list.
      if (packet->duration <= 0) packet->duration = 1;
      // Converts from the encoder's 1/fps ticks to the time base the muxer chose.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Written straight through, not interleaved, so the coded bytes land between these two positions.
      const int64_t at = avio_tell(format->pb);
      code = av_write_frame(format, packet);
      av_packet_unref(packet);
      if (code < 0) return fail("the container refused a packet", code);
      // Offsets beyond `capacity` are not stored, but `written` counts every packet. With a
      // capacity of 2 and 3 packets, `written` is 3 and only the first two entries are filled.
      if (facts.written < facts.capacity) {
        facts.offsets[facts.written] = at;
        facts.sizes[facts.written] = static_cast<int>(avio_tell(format->pb) - at);
      }
      ++facts.written;
    }
  }
};

}  // namespace

// The exported C entry the tests look up by VELMO_TEST_MOVIE_WRITER_ENTRY. It returns 1 on
// success. On failure it returns 0 and copies the reason into `error`, cut to `errorSize` − 1
// bytes and terminated. An `errorSize` of zero or less leaves `error` untouched.
extern "C" __attribute__((visibility("default"))) int velmo_test_write_movie(const VelmoTestMovie* movie,
                                                                             VelmoTestMovieFacts* facts, char* error,
                                                                             int errorSize) {
  // Failures come back as words; the libraries, shared with the reader under test, stay quiet as it keeps them.
  av_log_set_level(AV_LOG_QUIET);
  // Reset before anything is written, so `written` counts only this movie's packets, even when the
  // write fails.
  facts->written = 0;
  // Both pointers are dereferenced here, so neither may be null.
  Writer writer{*movie, *facts, {}};
  if (writer.write()) return 1;
  if (errorSize > 0) std::snprintf(error, static_cast<size_t>(errorSize), "%s", writer.error.c_str());
  return 0;
}
