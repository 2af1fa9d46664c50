#include "core/chat/VoiceConverter.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/FileManager.h"
#include "platform/media/WavChunks.h"
#include "platform/runtime/Console.h"

namespace {

constexpr char kAmrMagic[] = "#!AMR\n";
constexpr size_t kAmrMagicLength = 6;
constexpr int kBlockSamples = 160;
constexpr int kMaxFrameBytes = 32;
constexpr int kWavHeaderSize = 48;

// Bit rates of the speech modes 0 to 7; a frame's size is worked out from its rate, header byte included.
constexpr std::array<int, 8> kModeRates = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};

// 0 for the reserved modes 9 to 14, which have no size: nothing can say where such a frame ends. A comfort-noise
// frame (8) holds 5 bytes after its header and a no-data frame (15) none.
constexpr int amrFrameSize(int mode) {
  if (mode >= 0 && mode < static_cast<int>(kModeRates.size())) {
    return static_cast<int>(kModeRates[static_cast<size_t>(mode)] / 50.0 / 8.0 + 0.5) + 1;
  }
  if (mode == 8) return 6;
  if (mode == 15) return 1;
  return 0;
}
static_assert(amrFrameSize(0) == 13 && amrFrameSize(5) == 21 && amrFrameSize(7) == kMaxFrameBytes);

int amrMode(unsigned char header) { return (header >> 3) & 15; }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Only a regular file no larger than `maxSize`: a FIFO or a device could block the open or never end. A voice is
// a file of the app's own (a recording in Caches, a message's in its chat's folder): reached through folders
// only, never read through a link, and owner-only once read back.
File openInput(const char* path, int64_t maxSize) {
  const int fd = platform::fs::openOwnFileForReading(path);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) ::close(fd);
  return File(file);
}

// Frames come a few dozen bytes at a time; a buffer of many keeps the writes few.
constexpr size_t kOutputBuffer = 64 * 1024;

// Written as the app's stores write: reached from the container's root, never through a link, owner-only.
File createOutput(const char* path) {
  const int fd = platform::fs::openOwnFileForWriting(path, platform::fs::OwnFileWrite::Truncate,
                                                     platform::fs::MissingFolders::Make, "the voice file");
  if (fd < 0) return nullptr;
  File file(::fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  std::setvbuf(file.get(), nullptr, _IOFBF, kOutputBuffer);
  return file;
}

// Closing flushes what is still buffered; a file whose end could not be written holds no frames worth counting.
bool closeWritten(File& file) { return std::fclose(file.release()) == 0; }

bool isPlainAscii(std::string_view path) {
  for (const char c : path) {
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void putLittleEndian(unsigned char* at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A regular file whose size the caller has bounded, read in one go (a file that grew meanwhile is read to the
// size it had when opened).
std::string readAll(std::FILE* file) {
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0 || info.st_size <= 0) return {};
  std::string content(static_cast<size_t>(info.st_size), '\0');
  content.resize(std::fread(content.data(), 1, content.size(), file));
  return content;
}

// The frames of an AMR file in memory, after its magic, found as FirstAmrFrame and NextAmrFrame find them in a
// stream.
class AmrFrames {
 public:
  explicit AmrFrames(std::string_view file) : bytes_(file), at_(kAmrMagicLength) {}

  // As FirstAmrFrame: `frame` gets the header byte and what follows of the frame; later frames take its size.
  void first(unsigned char (&frame)[kMaxFrameBytes]) {
    if (at_ >= bytes_.size()) return;
    header_ = static_cast<unsigned char>(bytes_[at_++]);
    frame[0] = header_;
    size_ = amrFrameSize(amrMode(header_));
    if (size_ == 0) return;
    copyRest(frame);
  }

  // As NextAmrFrame: the next whole frame that starts with the first one's header byte.
  bool next(unsigned char (&frame)[kMaxFrameBytes]) {
    if (size_ < 1 || size_ > kMaxFrameBytes) return false;
    const size_t found = bytes_.find(static_cast<char>(header_), at_);
    if (found == std::string_view::npos) return false;
    at_ = found + 1;
    frame[0] = header_;
    return copyRest(frame);
  }

 private:
  // The frame's bytes after its header, as many as there are; true when the whole frame was there.
  bool copyRest(unsigned char (&frame)[kMaxFrameBytes]) {
    const size_t rest = static_cast<size_t>(size_ - 1);
    const size_t available = std::min(rest, bytes_.size() - at_);
    std::memcpy(frame + 1, bytes_.data() + at_, available);
    at_ += available;
    return available == rest;
  }

  std::string_view bytes_;
  size_t at_;
  unsigned char header_ = 0;
  int size_ = 0;
};

// Decoded frames gathered into blocks of a few hundred and written a block at a time: a 60 s voice is 9.6 MB
// of WAV, and a write per 320-byte frame costs about as much as the decoding.
class BlockWriter {
 public:
  explicit BlockWriter(std::FILE* file) : file_(file) {}

  // Room for the next frame's samples; null once a block could not be written.
  int16_t* next() {
    if (failed_) return nullptr;
    if (used_ == kFramesPerBlock && !flush()) return nullptr;
    int16_t* samples = block_.data() + used_ * kBlockSamples;
    std::fill_n(samples, kBlockSamples, int16_t{0});
    ++used_;
    return samples;
  }

  // Writes what is left; the number of frames that reached the file.
  int finish() {
    flush();
    return written_;
  }

 private:
  static constexpr size_t kFramesPerBlock = 256;

  bool flush() {
    if (failed_ || used_ == 0) return !failed_;
    const size_t count = used_ * kBlockSamples;
    if constexpr (std::endian::native != std::endian::little) {
      for (size_t i = 0; i < count; ++i) {
        const auto sample = static_cast<uint16_t>(block_[i]);
        block_[i] = static_cast<int16_t>(static_cast<uint16_t>((sample >> 8) | (sample << 8)));
      }
    }
    failed_ = std::fwrite(block_.data(), sizeof block_[0], count, file_) != count;
    if (!failed_) written_ += static_cast<int>(used_);
    used_ = 0;
    return !failed_;
  }

  std::FILE* file_;
  std::vector<int16_t> block_ = std::vector<int16_t>(kFramesPerBlock * kBlockSamples);
  size_t used_ = 0;
  int written_ = 0;
  bool failed_ = false;
};

}  // namespace

int VoiceConverter::wavToAmr(const std::string& wavPath, const std::string& amrSavePath) {
  if (!isPlainAscii(wavPath) || !isPlainAscii(amrSavePath)) return 1;
  return ConvertWavToAmrNb(wavPath.c_str(), amrSavePath.c_str(), 1, 16) > 0 ? 0 : 1;
}

int VoiceConverter::amrToWav(const std::string& amrPath, const std::string& wavSavePath) {
  if (!isPlainAscii(amrPath) || !isPlainAscii(wavSavePath)) return 1;
  return ConvertAmrNbToWav(amrPath.c_str(), wavSavePath.c_str()) > 0 ? 0 : 1;
}

int ConvertWavToAmrNb(const char* wavPath, const char* amrPath, int channels, int bitsPerSample) {
  if (!wavPath || !amrPath) return 0;
  File wav = openInput(wavPath, VoiceConverter::kMaxWavFileSize);
  if (!wav) return 0;
  File amr = createOutput(amrPath);
  if (!amr) return 0;
  if (std::fwrite(kAmrMagic, 1, kAmrMagicLength, amr.get()) != kAmrMagicLength || !SkipToWavData(wav.get())) {
    return 0;
  }
  const std::unique_ptr<void, void (*)(void*)> encoder(Encoder_Interface_init(0), Encoder_Interface_exit);
  if (!encoder) return 0;
  int frames = 0;
  int16_t block[kBlockSamples];
  unsigned char frame[kMaxFrameBytes];
  while (NextPcmBlock(block, wav.get(), channels, bitsPerSample)) {
    const int bytes = Encoder_Interface_Encode(encoder.get(), MR122, block, frame, 0);
    if (bytes <= 0 || bytes > kMaxFrameBytes) break;
    if (std::fwrite(frame, 1, static_cast<size_t>(bytes), amr.get()) != static_cast<size_t>(bytes)) break;
    ++frames;
  }
  return closeWritten(amr) ? frames : 0;
}

int ConvertAmrNbToWav(const char* amrPath, const char* wavPath) {
  if (!amrPath || !wavPath) return 0;
  File amr = openInput(amrPath, VoiceConverter::kMaxAmrFileSize);
  if (!amr) return 0;
  // The whole file at once (it is bounded): frames are then found in memory rather than a byte at a time
  // through the stream's lock.
  const std::string input = readAll(amr.get());
  if (input.size() < kAmrMagicLength || std::memcmp(input.data(), kAmrMagic, kAmrMagicLength) != 0) return 0;
  File wav = createOutput(wavPath);
  if (!wav || !PutWavHeader(wav.get(), 0)) return 0;
  const std::unique_ptr<void, void (*)(void*)> decoder(Decoder_Interface_init(), Decoder_Interface_exit);
  if (!decoder) return 0;

  AmrFrames source(input);
  BlockWriter output(wav.get());
  unsigned char frame[kMaxFrameBytes] = {};
  int frames = 0;
  // The first frame is decoded whatever the read found, so that a file of the magic alone still plays as a
  // moment of silence; only a reserved mode stops it, as the decoder has no frame layout for one.
  source.first(frame);
  if (amrFrameSize(amrMode(frame[0])) > 0) {
    Decoder_Interface_Decode(decoder.get(), frame, output.next(), 0);
    frames = 1;
  }
  while (frames > 0 && frames < VoiceConverter::kMaxFrames) {
    std::memset(frame, 0, sizeof frame);
    if (!source.next(frame)) break;
    int16_t* samples = output.next();
    if (!samples) break;
    Decoder_Interface_Decode(decoder.get(), frame, samples, 0);
    ++frames;
  }
  // A block that could not be written ends the file at the frames before it.
  frames = std::min(frames, output.finish());
  platform::consoleLog("frame = %d", frames);
  // The header is written again in the same open file rather than through the path once more, which by now
  // could name another file.
  const bool headerWritten = std::fseek(wav.get(), 0, SEEK_SET) == 0 && PutWavHeader(wav.get(), frames);
  return closeWritten(wav) && headerWritten ? frames : 0;
}

bool SkipToWavData(std::FILE* wav) {
  struct stat info {};
  if (::fstat(::fileno(wav), &info) != 0 || info.st_size < 0) return false;
  auto chunks = platform::media::WavChunkReader::overFile(wav, static_cast<uint64_t>(info.st_size));
  // The caller states the sample format, so the format chunk is passed over unread (by its declared size).
  if (!chunks.next()) return false;
  while (auto chunk = chunks.next()) {
    if (chunk->id == "data") return ::fseeko(wav, static_cast<off_t>(chunk->offset), SEEK_SET) == 0;
  }
  return false;
}

int NextPcmBlock(int16_t block[160], std::FILE* wav, int channels, int bitsPerSample) {
  if ((channels != 1 && channels != 2) || (bitsPerSample != 8 && bitsPerSample != 16)) return 0;
  const size_t items = static_cast<size_t>(kBlockSamples * channels);
  const size_t width = static_cast<size_t>(bitsPerSample / 8);
  unsigned char raw[kBlockSamples * 2 * 2];
  if (std::fread(raw, width, items, wav) < items) return 0;
  const auto sample = [&raw](size_t i) {
    return static_cast<int16_t>(static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8)));
  };
  for (size_t i = 0; i < kBlockSamples; ++i) {
    if (bitsPerSample == 8) {
      // Only the first channel of a stereo 8-bit pair is taken.
      block[i] = static_cast<int16_t>(raw[i * static_cast<size_t>(channels)] << 7);
    } else if (channels == 1) {
      block[i] = sample(i);
    } else {
      // Summed in an int, which cannot overflow; the shift rounds toward minus infinity.
      block[i] = static_cast<int16_t>((sample(2 * i) + sample(2 * i + 1)) >> 1);
    }
  }
  return 1;
}

bool PutWavHeader(std::FILE* wav, int frames) {
  const uint32_t dataSize = static_cast<uint32_t>(frames) * kBlockSamples * 2;
  unsigned char header[kWavHeaderSize] = {};
  std::memcpy(header, "RIFF", 4);
  putLittleEndian(header + 4, 40 + dataSize, 4);
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  putLittleEndian(header + 16, 20, 4);
  putLittleEndian(header + 20, 1, 2);      // PCM
  putLittleEndian(header + 22, 1, 2);      // one channel
  putLittleEndian(header + 24, 8000, 4);   // samples per second
  putLittleEndian(header + 28, 16000, 4);  // bytes per second
  putLittleEndian(header + 32, 2, 2);      // block align
  putLittleEndian(header + 34, 16, 2);     // bits per sample
  // Bytes 36 to 39 stay zero: the two extra words that make the format chunk 20 bytes long.
  std::memcpy(header + 40, "data", 4);
  putLittleEndian(header + 44, dataSize, 4);
  return std::fwrite(header, 1, sizeof header, wav) == sizeof header;
}

int FirstAmrFrame(std::FILE* amr, unsigned char frame[32], int* size, unsigned char* header) {
  const int byte = std::getc(amr);
  if (byte == EOF) return 0;
  *header = static_cast<unsigned char>(byte);
  frame[0] = *header;
  *size = amrFrameSize(amrMode(*header));
  if (*size == 0) return 0;
  const size_t rest = static_cast<size_t>(*size - 1);
  return std::fread(frame + 1, 1, rest, amr) == rest ? 1 : 0;
}

int NextAmrFrame(std::FILE* amr, unsigned char frame[32], int size, unsigned char header) {
  if (size < 1 || size > kMaxFrameBytes) return 0;
  int byte;
  while ((byte = std::getc(amr)) != EOF && byte != header) {
  }
  if (byte == EOF) return 0;
  frame[0] = header;
  const size_t rest = static_cast<size_t>(size - 1);
  return std::fread(frame + 1, 1, rest, amr) == rest ? 1 : 0;
}
