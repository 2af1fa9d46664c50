// Voice conversion of a 60 s recording beside the bare codec on the same samples in the same run: WAV to AMR
// beside opencore-amrnb's encoder alone (0.9 of its rate or better), AMR to WAV beside a plain program's loop
// that reads the AMR file, decodes each frame and writes it to the WAV file (0.95 or better; its decoder alone,
// writing nothing, is shown too). Rates are given as multiples of real time.
#include <benchmark/benchmark.h>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "core/chat/VoiceConverter.h"
#include "platform/runtime/Process.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kFrames = kSeconds * 50;
constexpr int kSamples = kFrames * 160;

// Speech-like: a wandering pitch with its harmonics, syllables at 4 Hz, pauses between words and a little
// noise, so that the encoder meets voiced, unvoiced and quiet frames as in a real message.
std::vector<int16_t> speech() {
  std::vector<int16_t> samples(kSamples);
  uint32_t noise = 12345;
  double phase = 0;
  for (int i = 0; i < kSamples; ++i) {
    const double t = i / 8000.0;
    phase += 2 * std::numbers::pi * (120 + 40 * std::sin(2 * std::numbers::pi * 0.7 * t)) / 8000.0;
    const double syllable = std::max(0.0, std::sin(2 * std::numbers::pi * 4 * t));
    const double word = std::fmod(t, 1.6) < 1.2 ? 1.0 : 0.05;
    noise = noise * 1664525 + 1013904223;
    const double hiss = (static_cast<double>(noise >> 16) / 32768.0 - 1.0) * 0.08;
    const double voiced = std::sin(phase) + 0.6 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase);
    samples[i] = static_cast<int16_t>(7000 * word * (syllable * voiced + hiss));
  }
  return samples;
}

std::string le(uint32_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

struct Fixture {
  platform::Process process;
  std::vector<int16_t> samples = speech();
  std::filesystem::path folder = process.containerDirectory() / "tmp";
  std::string wav = (folder / "voice.wav").string();
  std::string amr = (folder / "voice.amr").string();
  std::string backWav = (folder / "back.wav").string();
  std::string frames;  // the AMR frames of `samples`, without the magic

  Fixture() {
    std::filesystem::create_directories(folder);
    const uint32_t bytes = kSamples * 2;
    std::ofstream out(wav, std::ios::binary | std::ios::trunc);
    out << "RIFF" << le(36 + bytes, 4) << "WAVE"
        << "fmt " << le(16, 4) << le(1, 2) << le(1, 2) << le(8000, 4) << le(16000, 4) << le(2, 2) << le(16, 2) << "data"
        << le(bytes, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
    out.close();
    if (ConvertWavToAmrNb(wav.c_str(), amr.c_str(), 1, 16) != kFrames) std::abort();
    std::ifstream in(amr, std::ios::binary);
    frames.assign(std::istreambuf_iterator<char>(in), {});
    frames.erase(0, 6);
    // The decoder's "frame = %d" would interleave with the results.
    process.console().startCapture();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void realTime(benchmark::State& state) {
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}

void BM_WavToAmr_Conversion(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string amr = (f.folder / "recorded.amr").string();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(amr);
    state.ResumeTiming();
    if (VoiceConverter::wavToAmr(f.wav, amr) != 0) state.SkipWithError("conversion failed");
  }
  realTime(state);
}

void BM_WavToAmr_RawEncoder(benchmark::State& state) {
  Fixture& f = fixture();
  unsigned char frame[32];
  for (auto _ : state) {
    void* encoder = Encoder_Interface_init(0);
    for (int i = 0; i < kFrames; ++i) {
      benchmark::DoNotOptimize(Encoder_Interface_Encode(encoder, MR122, f.samples.data() + 160 * i, frame, 0));
    }
    Encoder_Interface_exit(encoder);
    benchmark::ClobberMemory();
  }
  realTime(state);
}

void BM_AmrToWav_Conversion(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // Each playback writes a new file, as the player does; writing over the last one would measure the file
    // system's flush of a truncated file instead.
    state.PauseTiming();
    std::filesystem::remove(f.backWav);
    state.ResumeTiming();
    if (VoiceConverter::amrToWav(f.amr, f.backWav) != 0) state.SkipWithError("conversion failed");
  }
  realTime(state);
}

void BM_AmrToWav_RawDecoder(benchmark::State& state) {
  Fixture& f = fixture();
  int16_t samples[160];
  const auto* frames = reinterpret_cast<const unsigned char*>(f.frames.data());
  for (auto _ : state) {
    void* decoder = Decoder_Interface_init();
    for (int i = 0; i < kFrames; ++i) {
      Decoder_Interface_Decode(decoder, frames + 32 * i, samples, 0);
      benchmark::DoNotOptimize(samples);
    }
    Decoder_Interface_exit(decoder);
  }
  realTime(state);
}

// What a plain program does for the same file: read it, decode frame by frame, write each frame's samples to the
// output through stdio, and put the header in front at the end.
void BM_AmrToWav_PlainFileLoop(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string out = (f.folder / "plain.wav").string();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(out);
    state.ResumeTiming();
    std::FILE* amr = std::fopen(f.amr.c_str(), "rb");
    std::FILE* wav = std::fopen(out.c_str(), "wb");
    if (!amr || !wav) {
      state.SkipWithError("files did not open");
      if (amr) std::fclose(amr);
      if (wav) std::fclose(wav);
      break;
    }
    std::string bytes(static_cast<size_t>(std::filesystem::file_size(f.amr)), '\0');
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), amr);
    std::fclose(amr);
    char header[48] = {};
    std::fwrite(header, 1, sizeof header, wav);
    void* decoder = Decoder_Interface_init();
    int16_t samples[160];
    int frames = 0;
    for (size_t at = 6; at + 32 <= got; at += 32, ++frames) {
      Decoder_Interface_Decode(decoder, reinterpret_cast<const unsigned char*>(bytes.data()) + at, samples, 0);
      std::fwrite(samples, sizeof samples[0], 160, wav);
    }
    Decoder_Interface_exit(decoder);
    const uint32_t dataBytes = static_cast<uint32_t>(frames) * 320;
    const std::string head = "RIFF" + le(40 + dataBytes, 4) + "WAVEfmt " + le(20, 4) + le(1, 2) + le(1, 2) +
                             le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + le(0, 4) + "data" + le(dataBytes, 4);
    std::fseek(wav, 0, SEEK_SET);
    std::fwrite(head.data(), 1, head.size(), wav);
    if (std::fclose(wav) != 0 || frames != kFrames) state.SkipWithError("plain loop failed");
  }
  realTime(state);
}

BENCHMARK(BM_WavToAmr_Conversion)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_WavToAmr_RawEncoder)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_AmrToWav_Conversion)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_AmrToWav_RawDecoder)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_AmrToWav_PlainFileLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Keeps the median time of each benchmark besides showing the usual table.
class Reporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that the ratio lines read cleanly from a pipe.
  Reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed = true;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  // The repetitions of a conversion and of its bare codec take turns, so that a slower moment of the machine
  // falls on both sides of a ratio.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::cout.flush();
  const auto rate = [&](const char* name) {
    const auto it = reporter.seconds.find(name);
    return it == reporter.seconds.end() || it->second <= 0 ? 0.0 : 1.0 / it->second;
  };
  struct Pair {
    const char* label;
    const char* conversion;
    const char* raw;
    const char* target;
  };
  int status = 0;
  for (const Pair& p :
       {Pair{"wav to amr / raw encoder", "BM_WavToAmr_Conversion", "BM_WavToAmr_RawEncoder", "0.9"},
        Pair{"amr to wav / plain file-to-file decode loop", "BM_AmrToWav_Conversion", "BM_AmrToWav_PlainFileLoop",
             "0.95"},
        Pair{"amr to wav / decoder writing nothing", "BM_AmrToWav_Conversion", "BM_AmrToWav_RawDecoder", "none"}}) {
    const double conversion = rate(p.conversion);
    const double raw = rate(p.raw);
    if (conversion == 0 || raw == 0) {
      // Filtered out, or a side failed and has no time.
      if (reporter.failed) status = 1;
      continue;
    }
    // GetAdjustedRealTime is in the benchmark's unit (ms): a 60 s voice at t ms runs at 60000 / t times real time.
    std::printf("%s: %.0fx real time, %s: %.0fx real time\n", p.conversion, conversion * kSeconds * 1000, p.raw,
                raw * kSeconds * 1000);
    std::printf("RATIO %s: %.2f (target >= %s)\n", p.label, conversion / raw, p.target);
  }
  return reporter.failed ? 1 : status;
}
