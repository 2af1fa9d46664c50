// File operations of the app container. None throws: failures are answers (false, none), and callers decide
// whether to tell anyone. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Clock.h"

namespace platform::fs {

using Path = std::filesystem::path;

bool exists(const Path& path);
bool isDirectory(const Path& path);

std::optional<std::string> readFile(const Path& path);
enum class Protection { Default, OwnerOnly };

// Writes through a temporary file beside the target and renames it over, so a reader never sees half a file.
// Makes missing parent folders. OwnerOnly files (secrets) are created readable by their owner alone.
bool writeFileAtomically(const Path& path, std::string_view bytes, Protection protection = Protection::Default);

bool createDirectories(const Path& path);  // true when the folder exists afterwards
bool moveItem(const Path& from, const Path& to);
bool copyItem(const Path& from, const Path& to);  // files and whole folders; fails if `to` exists
bool removeItem(const Path& path);                // files and whole folders; true when nothing is left there

// Entry names of a folder, sorted; none when it cannot be listed.
std::optional<std::vector<std::string>> contentsOfDirectory(const Path& path);
// Bytes of a file, or of every file below a folder.
uint64_t totalSize(const Path& path);
std::optional<WallTime> modificationDate(const Path& path);

// Marks an existing item as not to be backed up. On failure, `error` says why.
bool setExcludedFromBackup(const Path& path, std::string* error = nullptr);
bool isExcludedFromBackup(const Path& path);

// Folders of the current Process's app container.
Path homeDirectory();
Path documentsDirectory();
Path cachesDirectory();
Path preferencesDirectory();
Path temporaryDirectory();

}  // namespace platform::fs
