/*
 * Resolves names against the Documents, Caches or home folder and copies bundle resources into
 * Documents. The copy and cover methods split a file name into name and extension, look the pair
 * up in the main bundle and go through copyResource. The two families differ only in whether an
 * existing destination is kept or replaced. The remaining methods are thin wrappers over the
 * platform file calls.
 */
#include "Utils/FileUtil.h"

#include <filesystem>

#include "platform/bundle/Bundle.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace fs = platform::fs;

namespace {

// Splits "name.ext" at its last dot; a name without one has no extension.
std::pair<std::string, std::string> splitExtension(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  // A dot at position 0 is part of the name, so ".hidden" has no extension, while "a.tar.gz"
  // splits into "a.tar" and "gz".
  if (dot == std::string_view::npos || dot == 0) return {std::string(fileName), ""};
  return {std::string(fileName.substr(0, dot)), std::string(fileName.substr(dot + 1))};
}

// An empty extension gives the bare name, with no trailing dot.
std::string joined(std::string_view name, std::string_view extension) {
  std::string file(name);
  if (!extension.empty()) {
    file += '.';
    file += extension;
  }
  return file;
}

// An empty folder means Documents itself.
fs::Path documentPath(std::string_view folder, std::string_view file) {
  fs::Path path = fs::documentsDirectory();
  if (!folder.empty()) path /= std::string(folder);
  return path / std::string(file);
}

void copyResource(std::string_view name, std::string_view extension, const fs::Path& destination, bool replace) {
  // With `replace` false, an existing destination ends the call before the bundle is consulted;
  // with it true, the old item is removed first.
  if (fs::exists(destination)) {
    if (!replace) return;
    fs::removeItem(destination);
  }
  auto source = platform::Bundle::main().pathForResource(name, extension);
  // A resource missing from the bundle is skipped without a report.
  if (!source) return;
  // Parent folders are made first so that a destination inside a new sub-folder can be written.
  fs::createDirectories(destination.parent_path());
  fs::copyItem(*source, destination);
}

}  // namespace

std::string FileUtil::documentFilePath(std::string_view name) {
  return (fs::documentsDirectory() / std::string(name)).string();
}

std::string FileUtil::tmpFilePath(std::string_view name) {
  return (fs::cachesDirectory() / std::string(name)).string();
}

bool FileUtil::fileExistsAtPath(std::string_view path) { return fs::exists(std::string(path)); }

bool FileUtil::createDocumentFolder(std::string_view name) {
  const fs::Path path = documentFilePath(name);
  // An existing path answers true without being touched.
  if (fs::exists(path)) return true;
  return fs::createDirectories(path);
}

std::optional<std::string> FileUtil::setDownLoadDirectory(std::string_view name) {
  if (!createDocumentFolder(name)) return std::nullopt;
  const std::string path = documentFilePath(name);
  // The outcome is not checked: the path is answered even when the marking failed, which is only
  // logged.
  addSkipBackupAttributeToItemAtURL(path);
  return path;
}

bool FileUtil::addSkipBackupAttributeToItemAtURL(std::string_view path) {
  std::string error;
  if (fs::setExcludedFromBackup(std::string(path), &error)) return true;
  platform::consoleLog("Error excluding %s from backup %s", fs::Path(path).filename().c_str(), error.c_str());
  return false;
}

void FileUtil::copyToDocument(std::string_view fileName) {
  const auto [name, extension] = splitExtension(fileName);
  copyToDocument(name, extension);
}

void FileUtil::copyToDocument(std::string_view name, std::string_view extension) {
  copyResource(name, extension, documentPath("", joined(name, extension)), false);
}

void FileUtil::copyToDocumentToPath(std::string_view fileName, std::string_view folder) {
  const auto [name, extension] = splitExtension(fileName);
  // The destination keeps `fileName` as given rather than rejoining the split parts.
  copyResource(name, extension, documentPath(folder, fileName), false);
}

void FileUtil::coverToDocument(std::string_view fileName) { coverToDocumentToPath(fileName, ""); }

void FileUtil::coverToDocumentToPath(std::string_view fileName, std::string_view folder) {
  const auto [name, extension] = splitExtension(fileName);
  coverToDocument(name, extension, folder);
}

void FileUtil::coverToDocument(std::string_view name, std::string_view extension) {
  coverToDocument(name, extension, "");
}

void FileUtil::coverToDocument(std::string_view name, std::string_view extension, std::string_view folder) {
  copyResource(name, extension, documentPath(folder, joined(name, extension)), true);
}

void FileUtil::coverTo(std::string_view destination, std::string_view source) {
  const fs::Path to(destination);
  // The destination is removed before the copy, and the source is not checked.
  if (fs::exists(to)) fs::removeItem(to);
  fs::copyItem(fs::Path(source), to);
}

void FileUtil::removeFile(std::string_view path) {
  if (fs::exists(std::string(path))) fs::removeItem(std::string(path));
}

void FileUtil::removeFolder(std::string_view path) {
  const fs::Path folder(path);
  auto names = fs::contentsOfDirectory(folder);
  // A folder that cannot be listed ends the call with nothing removed.
  if (!names) return;
  for (const auto& name : *names) fs::removeItem(folder / name);
}

std::vector<std::string> FileUtil::arrayWithDir(std::string_view folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> found;
  // Resolved under the home folder, not Documents.
  auto names = fs::contentsOfDirectory(fs::homeDirectory() / std::string(folder));
  if (!names) return found;
  for (const auto& name : *names) {
    // Extensions are compared exactly and without a dot: a wanted "png" matches "a.png" but not
    // "a.PNG". The break adds a name only once, even if it matches several wanted entries.
    const std::string extension = splitExtension(name).second;
    for (const auto& wanted : extensions) {
      if (extension == wanted) {
        found.push_back(name);
        break;
      }
    }
  }
  return found;
}
