// The chat kit's voice files: the recorder's settings, the path each playback's WAV copy is written to, and the
// "Audio" folder of the Documents directory with its removal routines. Class methods only. Any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/media/AudioRecorder.h"

class XHVoiceCommonHelper {
 public:
  XHVoiceCommonHelper() = delete;

  // A voice message's recording: 8 kHz, 16-bit, mono linear PCM. A new value on every call.
  static platform::media::AudioRecorderSettings getAudioRecorderSettingDict();
  // A new file path (not a folder) in Caches: "<local time yyyyMMddHHmmssSSS>-MySound.wav". Two calls within the
  // same millisecond give the same path.
  static std::string getCacheDirectoryForPlaying();
  // Documents/Audio, made (with the folders above it) when missing.
  static std::string getCacheDirectory();
  static std::string getPathByFileName(const std::string& fileName);
  static std::string getPathByFileName(const std::string& fileName, const std::string& ofType);
  static bool fileExistsAtPath(const std::string& path);
  // Whether the removal succeeded.
  static bool deleteFileAtPath(const std::string& path);
  // Removes Audio/name.type when it exists; errors are ignored.
  static void removeRecordedFile(const std::string& fileName, const std::string& type);
  // For a name that is given and not empty: removes name.amr, then, with base = the name without any
  // "wavToAmr", base.wav and base + "amrToWav".amr, all in the "Audio" folder; then calls the block when
  // given. For none or an empty name nothing happens, not even the block.
  static void removeRecordedFileWithOnlyName(const std::optional<std::string>& name,
                                             const std::function<void()>& block);
  // Empties the "Audio" folder, sparing the files whose names hold "localfile" when `text` is given and not
  // empty (only its emptiness counts); then calls the block when given.
  static void removeAudioFile(const std::optional<std::string>& text, const std::function<void()>& block);
  // The local time as "yyyyMMddHHmmss" followed by "localfile".
  static std::string getCurrentTimeString();
  // Removes from Caches the WAV files that recordings and playback copies are written to
  // ("<yyyyMMddHHmmssSSS>-MySound.wav", regular files only). Each lives only while its recording or playback does,
  // so at launch none is in use: those there were left by a program that ended in the middle.
  static void removeLeftoverVoiceFiles();
};
