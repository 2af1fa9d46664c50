// Voice files as they arrive from other clients and come out of recordings: the input is read both as a WAV file
// and as an AMR file. What either conversion writes must be as long as the frames it counts, and an AMR file
// this converter wrote must decode to as many frames as it holds.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzProcess.h"
#include "core/chat/VoiceConverter.h"
#include "platform/fs/FileManager.h"

namespace {

uint64_t sizeOf(const std::string& path) { return platform::fs::readFile(path).value_or("").size(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto& app = velmo_fuzz::process();
  static const std::string input = (app.container() / "tmp" / "fuzz-voice").string();
  static const std::string amr = (app.container() / "tmp" / "fuzz-voice.amr").string();
  static const std::string wav = (app.container() / "tmp" / "fuzz-voice.wav").string();
  const std::string_view bytes = velmo_fuzz::text(data, size);
  std::ofstream(input, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
  // The decoder's "frame = %d" for every input would only flood the output.
  app.process().console().startCapture();

  const int encoded = ConvertWavToAmrNb(input.c_str(), amr.c_str(), 1, 16);
  if (sizeOf(amr) != 6 + 32 * static_cast<uint64_t>(encoded)) std::abort();
  // Even a file of the magic alone decodes to one frame.
  const int decoded = ConvertAmrNbToWav(amr.c_str(), wav.c_str());
  if (decoded != (encoded > 0 ? encoded : 1) || sizeOf(wav) != 48 + 320 * static_cast<uint64_t>(decoded)) {
    std::abort();
  }

  const int frames = ConvertAmrNbToWav(input.c_str(), wav.c_str());
  if (frames > VoiceConverter::kMaxFrames) std::abort();
  if (frames > 0 && sizeOf(wav) != 48 + 320 * static_cast<uint64_t>(frames)) std::abort();
  for (int channels = 1; channels <= 2; ++channels) {
    for (const int bits : {8, 16}) (void)ConvertWavToAmrNb(input.c_str(), amr.c_str(), channels, bits);
  }
  app.process().console().stopCapture();
  return 0;
}
