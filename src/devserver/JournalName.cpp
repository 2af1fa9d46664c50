/*
 * Checks that a journal's open descriptor still is the regular file at its path, and rewrites that
 * path whole.
 */
#include "devserver/JournalName.h"

#include <sys/stat.h>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace devserver {

bool heldAtItsName(int descriptor, const std::filesystem::path& file) {
  struct stat held {};
  struct stat named {};
  // A negative descriptor fails before any call; lstat keeps a link at the name from matching, and
  // device with inode identify the file.
  return descriptor >= 0 && ::fstat(descriptor, &held) == 0 && ::lstat(file.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool rewriteAtItsName(int descriptor, const std::filesystem::path& file, std::string_view bytes, const char* what) {
  // An empty name, or one still holding the journal, needs nothing moved aside.
  if (!heldAtItsName(descriptor, file) && platform::fs::entryKind(file) != platform::fs::EntryKind::None) {
    const auto aside = platform::fs::keepDamaged(file);
    platform::consoleLog("%s: something else stood at its name; %s%s", what,
                         aside ? "kept as " : "it could not be moved aside", aside ? aside->filename().c_str() : "");
    if (!aside) return false;
  }
  return platform::fs::writeFileAtomically(file, bytes);
}

}  // namespace devserver
