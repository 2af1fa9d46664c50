/*
 * Builds the voice files' paths under Caches and Documents and removes those files. Time stamps
 * are formatted with a fixed POSIX locale. The "Audio" folder is made on first use by
 * getCacheDirectory, which every name-based path goes through. The removal routines test for or
 * list files before deleting them and ignore failures, except deleteFileAtPath, which reports
 * them.
 */
#include "chatkit/XHVoiceCommonHelper.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "platform/fs/FileManager.h"
#include "platform/intl/DateFormatter.h"
#include "platform/runtime/Clock.h"

namespace {

// Western digits whatever the device's language, since the texts are file names.
std::string localTime(const std::string& pattern) {
  platform::intl::DateFormatter formatter(pattern);
  formatter.setLocale("en_US_POSIX");
  return formatter.stringFromDate(platform::currentWallTime());
}

// An absent name and an empty one count alike, so callers that test this skip both.
bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

platform::media::AudioRecorderSettings XHVoiceCommonHelper::getAudioRecorderSettingDict() {
  return {8000.0, platform::media::AudioFormat::LinearPCM, 16, 1};
}

std::string XHVoiceCommonHelper::getCacheDirectoryForPlaying() {
  return platform::fs::cachesDirectory().string() + "/" + localTime("yyyyMMddHHmmssSSS") + "-MySound.wav";
}

std::string XHVoiceCommonHelper::getCacheDirectory() {
  const auto folder = platform::fs::documentsDirectory() / "Audio";
  // Creating the folder before returning means every path built on it has a parent to be written
  // into.
  if (!platform::fs::isDirectory(folder)) platform::fs::createDirectories(folder);
  return folder.string();
}

std::string XHVoiceCommonHelper::getPathByFileName(const std::string& fileName) {
  return (std::filesystem::path(getCacheDirectory()) / fileName).string();
}

std::string XHVoiceCommonHelper::getPathByFileName(const std::string& fileName, const std::string& ofType) {
  return getPathByFileName(fileName) + "." + ofType;
}

bool XHVoiceCommonHelper::fileExistsAtPath(const std::string& path) { return platform::fs::exists(path); }

bool XHVoiceCommonHelper::deleteFileAtPath(const std::string& path) {
  // exists() is tested first, so a missing file gives false without calling removeItem.
  return platform::fs::exists(path) && platform::fs::removeItem(path);
}

void XHVoiceCommonHelper::removeRecordedFile(const std::string& fileName, const std::string& type) {
  const std::string path = getPathByFileName(fileName, type);
  if (fileExistsAtPath(path)) platform::fs::removeItem(path);
}

void XHVoiceCommonHelper::removeRecordedFileWithOnlyName(const std::optional<std::string>& name,
                                                         const std::function<void()>& block) {
  if (!given(name)) return;
  removeRecordedFile(*name, "amr");
  std::string base = *name;
  static constexpr std::string_view kMark = "wavToAmr";
  // Erases every occurrence, resuming the search at the erase point. For example, "v1wavToAmr"
  // gives base "v1", so v1.wav and v1amrToWav.amr are removed next.
  for (size_t at = base.find(kMark); at != std::string::npos; at = base.find(kMark, at)) base.erase(at, kMark.size());
  removeRecordedFile(base, "wav");
  removeRecordedFile(base + "amrToWav", "amr");
  if (block) block();
}

void XHVoiceCommonHelper::removeAudioFile(const std::optional<std::string>& text, const std::function<void()>& block) {
  const std::string folder = getCacheDirectory();
  const bool spareLocalFiles = given(text);
  if (auto names = platform::fs::contentsOfDirectory(folder)) {
    for (const std::string& name : *names) {
      // Only the name is tested, so any entry whose name holds "localfile" is kept, whether file
      // or folder; names from getCurrentTimeString end with that mark.
      if (spareLocalFiles && name.find("localfile") != std::string::npos) continue;
      platform::fs::removeItem(std::filesystem::path(folder) / name);
    }
  }
  if (block) block();
}

std::string XHVoiceCommonHelper::getCurrentTimeString() { return localTime("yyyyMMddHHmmss") + "localfile"; }

void XHVoiceCommonHelper::removeLeftoverVoiceFiles() {
  static constexpr std::string_view kSuffix = "-MySound.wav";
  static constexpr size_t kStamp = 17;  // yyyyMMddHHmmssSSS
  const auto folder = platform::fs::cachesDirectory();
  const auto names = platform::fs::contentsOfDirectory(folder);
  if (!names) return;
  for (const std::string& name : *names) {
    // Matches exactly 17 digits followed by "-MySound.wav", the form getCacheDirectoryForPlaying
    // writes, such as "12345678901234567-MySound.wav"; other Caches entries are never touched.
    if (name.size() != kStamp + kSuffix.size() || !name.ends_with(kSuffix) ||
        !std::all_of(name.begin(), name.begin() + kStamp, [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    std::error_code error;
    // symlink_status does not follow links, so a link named like a recording is skipped rather
    // than deleted through. On an error the status is not a regular file, and nothing is removed.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / name, error))) {
      platform::fs::removeItem(folder / name);
    }
  }
}
