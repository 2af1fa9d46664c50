#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File and folder operations on the app's Documents folder and bundle resources. Like the platform's, they
// report no errors except where a method answers its outcome; a failed copy or removal leaves things as they
// were. Paths are texts; "the Documents path of a name" is the name appended to the Documents folder.
class FileUtil {
 public:
  static std::string documentFilePath(std::string_view name);
  // In the Caches folder, despite the name: files there may be cleared by the app's cache clearing.
  static std::string tmpFilePath(std::string_view name);
  static bool fileExistsAtPath(std::string_view path);

  static bool createDocumentFolder(std::string_view name);
  // The folder's path, made and marked as not to be backed up; none when it could not be made.
  static std::optional<std::string> setDownLoadDirectory(std::string_view name);
  static bool addSkipBackupAttributeToItemAtURL(std::string_view path);

  // Copy a bundle resource into Documents unless a file of that name is there already.
  static void copyToDocument(std::string_view fileName);
  static void copyToDocument(std::string_view name, std::string_view extension);
  static void copyToDocumentToPath(std::string_view fileName, std::string_view folder);

  // Copy a bundle resource into Documents, replacing what is there.
  static void coverToDocument(std::string_view fileName);
  static void coverToDocumentToPath(std::string_view fileName, std::string_view folder);
  static void coverToDocument(std::string_view name, std::string_view extension);
  static void coverToDocument(std::string_view name, std::string_view extension, std::string_view folder);
  static void coverTo(std::string_view destination, std::string_view source);

  static void removeFile(std::string_view path);
  // Empties the folder; the folder itself stays.
  static void removeFolder(std::string_view path);

  // Names of the entries of a folder (relative to the app's home folder) with one of the extensions.
  static std::vector<std::string> arrayWithDir(std::string_view folder, const std::vector<std::string>& extensions);
};
