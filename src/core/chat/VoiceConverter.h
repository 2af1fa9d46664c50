// Voice messages between the WAV files the recorder makes and the player plays (8 kHz, 16-bit, mono) and the
// AMR-NB storage files ("#!AMR\n", then 12.2 kbit/s frames of 32 bytes, 20 ms each) that are sent and kept. The
// codec is opencore-amrnb's; what is ours is the file handling around it, in the plain functions below. Both
// conversions run on the calling thread with buffers of their own (the AMR file is read whole, the WAV file
// written in blocks of frames), so any thread may call them.
// Failures are answers, never exceptions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class VoiceConverter {
 public:
  // Recordings here stop at 60 s; ten times that lets a long message from another client through, while
  // bounding what a hostile file can make us read and write: its 1-byte frames would otherwise each become
  // 320 bytes of WAV.
  static constexpr int kMaxVoiceSeconds = 600;
  static constexpr int kMaxFrames = kMaxVoiceSeconds * 50;
  // Larger input files are refused unread. A WAV file: the longest voice at 16,000 bytes a second, with room
  // for the chunks other recorders put before the samples.
  static constexpr int64_t kMaxWavFileSize = int64_t{kMaxVoiceSeconds} * 16000 + 64 * 1024;
  // An AMR file: the longest voice in frames of the largest size (a lower rate gives a smaller file).
  static constexpr int64_t kMaxAmrFileSize = 6 + int64_t{kMaxFrames} * 32;

  // 0 when at least one frame went into the AMR file, 1 otherwise (and for a path that is not plain ASCII).
  // The WAV file is taken to hold 8 kHz 16-bit mono samples, whatever its header says.
  static int wavToAmr(const std::string& wavPath, const std::string& amrSavePath);
  // 0 when at least one frame was decoded into the WAV file, 1 otherwise.
  static int amrToWav(const std::string& amrPath, const std::string& wavSavePath);
};

// The number of 12.2 kbit/s frames written: one for each full block of 160 samples per channel (a shorter last
// block is dropped); 0 when either file cannot be opened, the WAV file is too large or holds no "data" chunk.
// `channels` 1 or 2, `bitsPerSample` 8 or 16; the sample rate must be 8000 Hz. The AMR file is owner-only.
int ConvertWavToAmrNb(const char* wavPath, const char* amrPath, int channels, int bitsPerSample);
// The number of frames decoded, a frame being 160 samples in the WAV file; 0 when the AMR file cannot be opened,
// is too large or lacks the magic, or the WAV file cannot be made (it is owner-only). The first frame is decoded
// even when the file holds nothing after its magic; later frames are taken to have the first frame's size and
// are found by its header byte, skipping what lies between. A first frame of a reserved mode (9 to 14) ends the
// decoding at once; no more than `VoiceConverter::kMaxFrames` frames are decoded. Logs "frame = %d".
int ConvertAmrNbToWav(const char* amrPath, const char* wavPath);

// Positions the file at the first sample of its "data" chunk, the first chunk after the RIFF header being taken
// as the format chunk whatever it is called; false when there is no "data" chunk.
bool SkipToWavData(std::FILE* wav);
// Fills `block` with the next 160 samples, mixing two channels down to one and widening 8-bit samples; 0 when
// fewer remain or the format is not 1 or 2 channels of 8 or 16 bits.
int NextPcmBlock(int16_t block[160], std::FILE* wav, int channels, int bitsPerSample);
// Writes the 48-byte header of a WAV file of `frames` blocks of 160 samples at the file's position: a format
// chunk of 20 bytes, its last 4 zero, then the "data" chunk's header. False when it could not be written.
bool PutWavHeader(std::FILE* wav, int frames);
// Reads the first frame into `frame` (32 bytes) and gives its size and header byte: 1 when the whole frame was
// there. At the end of the file nothing is given; a reserved mode gives its header byte but no size and 0.
int FirstAmrFrame(std::FILE* amr, unsigned char frame[32], int* size, unsigned char* header);
// Reads the next frame of `size` bytes that starts with `header`, skipping bytes up to it: 1 when it was whole.
int NextAmrFrame(std::FILE* amr, unsigned char frame[32], int size, unsigned char header);
