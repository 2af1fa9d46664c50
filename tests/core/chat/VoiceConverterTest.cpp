// Voice messages between WAV recordings and AMR storage files: the file handling around the codec, on the files
// the recorder and other clients make and on damaged or hostile ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/chat/VoiceConverter.h"
#include "platform/fs/FileManager.h"
#include "support/TestProcess.h"

namespace {

std::string le(uint64_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A voice-like signal: a few harmonics of a wandering pitch under a syllable-rate envelope.
std::vector<int16_t> speech(size_t count) {
  std::vector<int16_t> samples(count);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / 8000.0;
    phase += 2 * std::numbers::pi * (140 + 30 * std::sin(2 * std::numbers::pi * 1.5 * t)) / 8000.0;
    const double envelope = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 4 * t);
    const double value = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase);
    samples[i] = static_cast<int16_t>(6000 * envelope * value);
  }
  return samples;
}

std::string pcm(const std::vector<int16_t>& samples) {
  std::string out;
  for (const int16_t s : samples) out += le(static_cast<uint16_t>(s), 2);
  return out;
}

std::string chunk(const std::string& id, const std::string& body) {
  return id + le(body.size(), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string formatBody(int channels = 1, int bits = 16, size_t size = 16) {
  std::string body = le(1, 2) + le(channels, 2) + le(8000, 4) + le(8000 * channels * bits / 8, 4) +
                     le(channels * bits / 8, 2) + le(bits, 2);
  return body + std::string(size - 16, '\0');
}

// A WAV file of the given chunks after the RIFF header.
std::string riff(const std::string& chunks) { return "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + chunks; }

std::string wav(const std::vector<int16_t>& samples) {
  return riff(chunk("fmt ", formatBody()) + chunk("data", pcm(samples)));
}

int fileMode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

std::string amrFile(const std::string& frames) { return "#!AMR\n" + frames; }

// The 48-byte header this converter writes for n frames.
std::string wavHeader(uint32_t frames) {
  return "RIFF" + le(40 + 320 * frames, 4) + "WAVE" + "fmt " + le(20, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(16000, 4) + le(2, 2) + le(16, 2) + le(0, 4) + "data" + le(320 * frames, 4);
}

class VoiceConverterTest : public velmo_test::ProcessTest {
 protected:
  std::string path(const std::string& name) { return (app.container() / "tmp" / name).string(); }

  std::string put(const std::string& name, const std::string& bytes) {
    const std::string file = path(name);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  std::string read(const std::string& file) { return platform::fs::readFile(file).value_or("<missing>"); }

  // The AMR file of the samples, converted as a recording is.
  std::string encoded(const std::vector<int16_t>& samples) {
    const std::string in = put("reference.wav", wav(samples));
    EXPECT_EQ(VoiceConverter::wavToAmr(in, path("reference.amr")), 0);
    return read(path("reference.amr"));
  }

  // The WAV file of the AMR bytes, with the converter's answer and its console lines.
  struct Decoded {
    int answer;
    std::string wav;
    std::vector<std::string> console;
  };
  Decoded decoded(const std::string& amr) {
    const std::string in = put("in.amr", amr);
    const std::string out = path("out.wav");
    std::filesystem::remove(out);
    app.process().console().startCapture();
    const int answer = VoiceConverter::amrToWav(in, out);
    Decoded result{answer, read(out), app.process().console().captured()};
    app.process().console().stopCapture();
    return result;
  }

  static std::string frameOf(const std::string& amr, int index) { return amr.substr(6 + 32 * index, 32); }
};

TEST_F(VoiceConverterTest, TwoSecondsMakeAHundredFramesAndComeBackAsAHundredBlocks) {
  const std::vector<int16_t> twoSeconds = speech(16000);
  const std::string amr = encoded(twoSeconds);
  ASSERT_EQ(amr.size(), 3206u);
  EXPECT_EQ(amr.substr(0, 6), "#!AMR\n");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(static_cast<unsigned char>(amr[6 + 32 * i]), 0x3C) << i;  // 12.2 kbit/s
  EXPECT_EQ(fileMode(path("reference.amr")), 0600);

  // The last 100 samples make no full block and are dropped.
  std::vector<int16_t> longer = speech(16100);
  EXPECT_EQ(encoded(longer), amr);

  const Decoded back = decoded(amr);
  EXPECT_EQ(back.answer, 0);
  ASSERT_EQ(back.wav.size(), 32048u);
  EXPECT_EQ(back.wav.substr(0, 48), wavHeader(100));
  EXPECT_EQ(back.console, std::vector<std::string>{"frame = 100"});
  EXPECT_EQ(fileMode(path("out.wav")), 0600);

  // What comes back is the voice, not silence: about as loud as what went in.
  double in = 0, out = 0;
  for (size_t i = 0; i < twoSeconds.size(); ++i) {
    in += std::pow(twoSeconds[i], 2);
    const auto* sample = reinterpret_cast<const unsigned char*>(back.wav.data() + 48 + 2 * i);
    out += std::pow(static_cast<int16_t>(sample[0] | (sample[1] << 8)), 2);
  }
  EXPECT_GT(out, in / 4);
  EXPECT_LT(out, in * 4);
}

TEST_F(VoiceConverterTest, OutputFilesAreTheOwnersAloneEvenWhenTheyWereThereBefore) {
  const std::string amrPath = put("old.amr", "left over");
  const std::string wavPath = put("old.wav", "left over");
  ::chmod(amrPath.c_str(), 0644);
  ::chmod(wavPath.c_str(), 0666);
  ASSERT_EQ(VoiceConverter::wavToAmr(put("in.wav", wav(speech(320))), amrPath), 0);
  ASSERT_EQ(VoiceConverter::amrToWav(amrPath, wavPath), 0);
  EXPECT_EQ(read(amrPath).size(), 6u + 2 * 32);
  EXPECT_EQ(read(wavPath).size(), 48u + 2 * 320);
  EXPECT_EQ(fileMode(amrPath), 0600);
  EXPECT_EQ(fileMode(wavPath), 0600);
}

TEST_F(VoiceConverterTest, TheFirstFrameIsDecodedWhateverWasRead) {
  const std::string amr = encoded(speech(1600));  // 10 frames
  struct Case {
    const char* name;
    std::string file;
    int frames;
  };
  const Case cases[] = {
      {"the magic alone", amrFile(""), 1},
      {"half a first frame", amr.substr(0, 6 + 16), 1},
      {"a whole first frame", amr.substr(0, 6 + 32), 1},
      // A truncated last frame is not decoded.
      {"nine frames and a short tail", amr.substr(0, amr.size() - 5), 9},
      {"ten frames", amr, 10},
  };
  for (const Case& c : cases) {
    const Decoded back = decoded(c.file);
    EXPECT_EQ(back.answer, 0) << c.name;
    EXPECT_EQ(back.wav.size(), 48u + 320u * c.frames) << c.name;
    EXPECT_EQ(back.wav.substr(0, 48), wavHeader(c.frames)) << c.name;
    EXPECT_EQ(back.console, std::vector<std::string>{"frame = " + std::to_string(c.frames)}) << c.name;
  }
}

TEST_F(VoiceConverterTest, AFileWithoutTheMagicMakesNoWavFile) {
  const std::string frames = encoded(speech(320)).substr(6);
  for (const std::string& bad :
       {std::string(), std::string("#!AMR"), "#!AMR-WB\n" + frames, "#!amr\n" + frames, std::string("RIFF") + frames}) {
    const Decoded back = decoded(bad);
    EXPECT_EQ(back.answer, 1) << bad.size();
    EXPECT_EQ(back.wav, "<missing>") << bad.size();
    EXPECT_TRUE(back.console.empty());
  }
  EXPECT_EQ(VoiceConverter::amrToWav(path("no-such.amr"), path("out.wav")), 1);
  EXPECT_FALSE(platform::fs::exists(path("out.wav")));
  EXPECT_EQ(VoiceConverter::wavToAmr(path("no-such.wav"), path("out.amr")), 1);
  EXPECT_FALSE(platform::fs::exists(path("out.amr")));
}

TEST_F(VoiceConverterTest, LaterFramesAreFoundAgainByTheFirstFramesHeaderByte) {
  const std::string amr = encoded(speech(800));  // 5 frames
  const std::string clean = decoded(amr).wav;
  ASSERT_EQ(clean.size(), 48u + 5 * 320);
  // Bytes lost in transfer between frames; none of them is the header byte 0x3C.
  const std::string garbage = std::string("\x00\xFF\x3D\x3B\x7C\x08", 6) + std::string(100, '\x11');
  std::string damaged = amrFile(frameOf(amr, 0) + frameOf(amr, 1) + garbage + frameOf(amr, 2) + garbage);
  damaged += frameOf(amr, 3) + frameOf(amr, 4) + garbage;
  const Decoded back = decoded(damaged);
  EXPECT_EQ(back.answer, 0);
  EXPECT_EQ(back.wav, clean);
  EXPECT_EQ(back.console, std::vector<std::string>{"frame = 5"});
}

TEST_F(VoiceConverterTest, HostileModeBytesNeverReachPastTheSizeTable) {
  // Each file repeats one header byte with a body of the given length (the filler never equals the header), so
  // every repetition is one frame of the size the mode implies.
  struct Case {
    int mode;
    size_t bodyBytes;
    int frames;
  };
  const Case cases[] = {
      {0, 12, 20}, {1, 13, 20}, {2, 15, 20}, {3, 17, 20}, {4, 19, 20}, {5, 20, 20}, {6, 26, 20}, {7, 31, 20},
      {8, 5, 20},  {15, 0, 20}, {9, 31, 0},  {10, 0, 0},  {11, 5, 0},  {12, 12, 0}, {13, 0, 0},  {14, 31, 0},
  };
  for (const Case& c : cases) {
    for (const unsigned char quality : {0x04, 0x00}) {
      const char header = static_cast<char>((c.mode << 3) | quality);
      std::string frames;
      for (int i = 0; i < 20; ++i) frames += header + std::string(c.bodyBytes, static_cast<char>(0x80 | (i & 3)));
      const Decoded back = decoded(amrFile(frames));
      EXPECT_EQ(back.answer, c.frames > 0 ? 0 : 1) << "mode " << c.mode;
      EXPECT_EQ(back.wav.size(), 48u + 320u * c.frames) << "mode " << c.mode;
      EXPECT_EQ(back.wav.substr(0, 48), wavHeader(c.frames)) << "mode " << c.mode;
      EXPECT_EQ(back.console, std::vector<std::string>{"frame = " + std::to_string(c.frames)}) << "mode " << c.mode;
    }
  }
  // A comfort-noise frame is 6 bytes, header included: in headers only 5 bytes apart each frame takes the next
  // header as its last byte, and the reading goes on at the header after that.
  for (const unsigned char quality : {0x04, 0x00}) {
    const char header = static_cast<char>((8 << 3) | quality);
    std::string frames;
    for (int i = 0; i < 20; ++i) frames += header + std::string(4, static_cast<char>(0x80 | (i & 3)));
    const Decoded back = decoded(amrFile(frames));
    EXPECT_EQ(back.console, std::vector<std::string>{"frame = 10"}) << "quality " << int{quality};
    EXPECT_EQ(back.wav.size(), 48u + 320u * 10);
  }
  // A frame of a larger mode than the first one's is read in the first one's size: its remainder is skipped
  // up to the next header byte of the first mode.
  const std::string big = "\x3C" + std::string(31, '\x55');
  const std::string small = std::string(1, '\x04') + std::string(12, '\x55');
  EXPECT_EQ(decoded(amrFile(small + big + small)).wav.size(), 48u + 2 * 320);
}

TEST_F(VoiceConverterTest, FilesLargerThanTheCapAreRefusedUnread) {
  // At the cap: a format chunk, then filler skipped whole, then one block of samples.
  const std::string head = "RIFF" + le(0, 4) + "WAVE" + chunk("fmt ", formatBody());
  const std::string data = chunk("data", pcm(speech(160)));
  const size_t filler = VoiceConverter::kMaxWavFileSize - head.size() - data.size() - 8;
  const std::string atCap = head + "junk" + le(filler, 4) + std::string(filler, '\0') + data;
  ASSERT_EQ(atCap.size(), static_cast<size_t>(VoiceConverter::kMaxWavFileSize));
  EXPECT_EQ(VoiceConverter::wavToAmr(put("cap.wav", atCap), path("cap.amr")), 0);
  EXPECT_EQ(read(path("cap.amr")).size(), 6u + 32);
  EXPECT_EQ(VoiceConverter::wavToAmr(put("over.wav", atCap + '\0'), path("over.amr")), 1);
  EXPECT_FALSE(platform::fs::exists(path("over.amr")));

  // At the cap: one frame, then bytes that are never its header byte.
  const std::string frame = encoded(speech(160)).substr(6);
  const std::string amrAtCap = amrFile(frame) + std::string(VoiceConverter::kMaxAmrFileSize - 6 - 32, '\0');
  Decoded back = decoded(amrAtCap);
  EXPECT_EQ(back.answer, 0);
  EXPECT_EQ(back.wav.size(), 48u + 320);
  back = decoded(amrAtCap + '\0');
  EXPECT_EQ(back.answer, 1);
  EXPECT_EQ(back.wav, "<missing>");
  EXPECT_TRUE(back.console.empty());
}

TEST_F(VoiceConverterTest, OneByteFramesStopAtTheLongestVoice) {
  // No-data frames are one byte each and decode to 320 bytes: the frame limit bounds the WAV file.
  const Decoded back = decoded(amrFile(std::string(VoiceConverter::kMaxFrames + 500, '\x7C')));
  EXPECT_EQ(back.answer, 0);
  EXPECT_EQ(back.wav.size(), 48u + 320u * VoiceConverter::kMaxFrames);
  EXPECT_EQ(back.console, std::vector<std::string>{"frame = " + std::to_string(VoiceConverter::kMaxFrames)});
}

// A voice is a file of the app's own, read and written where it enters, in the converter: a link in its place or
// in the place of its folder (Caches swapped for a link out of the container) is neither read nor written
// through. A voice to read behind one is not converted; one to write is written into a new file, or a new Caches,
// made in the link's place. Outside, every file keeps its bytes and its mode, and nothing is added.
TEST_F(VoiceConverterTest, NothingIsReadOrWrittenThroughALinkOutOfTheContainer) {
  const auto caches = platform::fs::cachesDirectory();
  const auto outside = app.container().parent_path() / (app.container().filename().string() + "-outside");
  const std::string voice = wav(speech(1600));
  const std::string amrVoice = encoded(speech(1600));
  struct Case {
    const char* what;
    bool folderLinked;  // else the file itself is a link, to outside/theirs
    bool wavToAmr;      // else amrToWav
    bool linkedIsInput;
  };
  const std::vector<Case> cases = {
      {"the WAV to read a link", false, true, true},
      {"the AMR to read a link", false, false, true},
      {"the AMR to write a link", false, true, false},
      {"the WAV to write a link", false, false, false},
      {"Caches a link, the WAV read there", true, true, true},
      {"Caches a link, the WAV written there", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(outside);
    std::filesystem::remove_all(caches);
    std::filesystem::create_directories(outside);
    const std::string theirs = c.linkedIsInput ? (c.wavToAmr ? voice : amrVoice) : "their own";
    std::ofstream(outside / "theirs") << theirs;
    std::ofstream(outside / "in") << theirs;
    std::filesystem::permissions(outside / "theirs", std::filesystem::perms(0644));
    const std::string name = c.wavToAmr ? (c.linkedIsInput ? "in" : "out.amr") : (c.linkedIsInput ? "in" : "out.wav");
    if (c.folderLinked) {
      std::filesystem::create_directory_symlink(outside, caches);
    } else {
      std::filesystem::create_directories(caches);
      std::filesystem::create_symlink(outside / "theirs", caches / name);
    }
    const std::string input = c.linkedIsInput ? (caches / "in").string() : put("in", c.wavToAmr ? voice : amrVoice);
    const std::string output = c.linkedIsInput ? path(c.wavToAmr ? "out.amr" : "out.wav") : (caches / name).string();
    std::filesystem::remove(path("out.amr"));
    std::filesystem::remove(path("out.wav"));
    app.process().console().startCapture();

    const int answer = c.wavToAmr ? VoiceConverter::wavToAmr(input, output) : VoiceConverter::amrToWav(input, output);

    app.process().console().stopCapture();
    EXPECT_EQ(answer, c.linkedIsInput ? 1 : 0);
    if (!c.linkedIsInput) {
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(output)));
      EXPECT_EQ(read(output).substr(0, 4), c.wavToAmr ? "#!AM" : "RIFF");
    }
    std::vector<std::string> outsideNames;
    for (const auto& entry : std::filesystem::directory_iterator(outside)) {
      outsideNames.push_back(entry.path().filename().string());
    }
    std::sort(outsideNames.begin(), outsideNames.end());
    EXPECT_EQ(outsideNames, (std::vector<std::string>{"in", "theirs"})) << "nothing added outside";
    EXPECT_EQ(read((outside / "theirs").string()), theirs);
    EXPECT_EQ(fileMode((outside / "theirs").string()), 0644);
  }
  std::filesystem::remove_all(outside);
}

TEST_F(VoiceConverterTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = path("voice.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(VoiceConverter::wavToAmr(fifo, path("out.amr")), 1);
  EXPECT_EQ(VoiceConverter::amrToWav(fifo, path("out.wav")), 1);
  EXPECT_EQ(VoiceConverter::amrToWav(path(""), path("out.wav")), 1);  // the folder itself
  EXPECT_FALSE(platform::fs::exists(path("out.amr")));
  EXPECT_FALSE(platform::fs::exists(path("out.wav")));
}

TEST_F(VoiceConverterTest, PathsWithoutAnAsciiFormFail) {
  const std::string voice = wav(speech(320));
  EXPECT_EQ(VoiceConverter::wavToAmr(put("语音.wav", voice), path("out.amr")), 1);
  EXPECT_EQ(VoiceConverter::wavToAmr(put("in.wav", voice), path("语音.amr")), 1);
  EXPECT_FALSE(platform::fs::exists(path("语音.amr")));
  EXPECT_EQ(VoiceConverter::amrToWav(put("语音.amr", encoded(speech(320))), path("out.wav")), 1);
  EXPECT_EQ(VoiceConverter::wavToAmr(path("in.wav") + std::string(1, '\0') + "x", path("out.amr")), 1);
}

TEST_F(VoiceConverterTest, WavChunksAreWalkedByTheirDeclaredSizes) {
  const std::vector<int16_t> samples = speech(1600);
  const std::string reference = encoded(samples);
  const std::string data = chunk("data", pcm(samples));
  struct Case {
    const char* name;
    std::string file;
    bool converts;
  };
  const Case cases[] = {
      {"a format chunk of 16 bytes and a filler chunk",
       riff(chunk("fmt ", formatBody()) + chunk("FLLR", "12345678") + data), true},
      {"a format chunk of 18 bytes", riff(chunk("fmt ", formatBody(1, 16, 18)) + data), true},
      {"a format chunk of 20 bytes", riff(chunk("fmt ", formatBody(1, 16, 20)) + data), true},
      {"an odd format chunk and its pad byte", riff(chunk("fmt ", formatBody(1, 16, 19)) + data), true},
      {"an odd chunk and its pad byte", riff(chunk("fmt ", formatBody()) + chunk("LIST", "abc") + data), true},
      {"the header as the recorder of this app writes it", wavHeader(10) + pcm(samples), true},
      {"a truncated header", wav(samples).substr(0, 30), false},
      {"no data chunk", riff(chunk("fmt ", formatBody()) + chunk("LIST", pcm(samples))), false},
      {"a chunk that claims 4 GiB", riff(chunk("fmt ", formatBody()) + "junk" + le(0xFFFFFFF0, 4) + data), false},
      {"a format chunk that claims 4 GiB", riff("fmt " + le(0xFFFFFFFF, 4) + formatBody() + data), false},
      {"a data chunk's header cut short", riff(chunk("fmt ", formatBody())) + "data" + le(3200, 2), false},
  };
  for (const Case& c : cases) {
    const std::string out = path("out.amr");
    const int answer = VoiceConverter::wavToAmr(put("in.wav", c.file), out);
    EXPECT_EQ(answer, c.converts ? 0 : 1) << c.name;
    // A failure still leaves the magic behind.
    EXPECT_EQ(read(out), c.converts ? reference : std::string("#!AMR\n")) << c.name;
  }
}

TEST(NextPcmBlock, MixesAndWidensTheFourFormats) {
  struct Case {
    const char* name;
    int channels;
    int bits;
    std::string bytes;
    int16_t first;
    int16_t last;
  };
  const auto pairs = [](int16_t a, int16_t b, int16_t lastA, int16_t lastB) {
    return le(static_cast<uint16_t>(a), 2) + le(static_cast<uint16_t>(b), 2) + std::string(4 * 158, '\0') +
           le(static_cast<uint16_t>(lastA), 2) + le(static_cast<uint16_t>(lastB), 2);
  };
  const Case cases[] = {
      {"mono 16", 1, 16, le(0x8001, 2) + std::string(316, '\0') + le(0x7FFF, 2), -32767, 32767},
      {"stereo 16, rounded down", 2, 16, pairs(-1, 0, 3, 4), -1, 3},
      {"stereo 16 at the ends of the range", 2, 16, pairs(32767, 32767, -32768, -32767), 32767, -32768},
      {"mono 8", 1, 8, "\xFF" + std::string(158, '\x80') + "\x01", 0xFF << 7, 1 << 7},
      {"stereo 8, the first of each pair", 2, 8, "\x10\xFF" + std::string(316, '\0') + "\xFF\x10", 0x10 << 7,
       0xFF << 7},
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes + c.bytes.substr(0, 10);  // and the start of a block that is never full
    std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_TRUE(file);
    int16_t block[160] = {};
    EXPECT_EQ(NextPcmBlock(block, file, c.channels, c.bits), 1) << c.name;
    EXPECT_EQ(block[0], c.first) << c.name;
    EXPECT_EQ(block[159], c.last) << c.name;
    EXPECT_EQ(NextPcmBlock(block, file, c.channels, c.bits), 0) << c.name;
    std::fclose(file);
  }
  std::string bytes(2000, '\0');
  std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
  int16_t block[160];
  for (const auto& [channels, bits] : {std::pair{3, 16}, std::pair{1, 24}, std::pair{0, 8}, std::pair{1, 0}}) {
    EXPECT_EQ(NextPcmBlock(block, file, channels, bits), 0) << channels << " " << bits;
  }
  std::fclose(file);
}

}  // namespace
