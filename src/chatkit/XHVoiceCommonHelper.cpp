#include "chatkit/XHVoiceCommonHelper.h"

#include <filesystem>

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
      if (spareLocalFiles && name.find("localfile") != std::string::npos) continue;
      platform::fs::removeItem(std::filesystem::path(folder) / name);
    }
  }
  if (block) block();
}

std::string XHVoiceCommonHelper::getCurrentTimeString() { return localTime("yyyyMMddHHmmss") + "localfile"; }
