// File operations of the app container. None throws: failures are answers (false, none), and callers decide
// whether to tell anyone. The container holds the login token, the databases and the defaults, so everything
// made here is its owner's alone: files 0600 and folders 0700, set at creation whatever the umask (tests run
// many Processes in one program, so the umask is no place for it). Any thread.
//
// The container's folders are reached from its root one folder at a time, never through a link, by what makes
// folders (createDirectories), writes (writeFileAtomically) and reads the app's own files (readOwnFile): a link,
// a file or anything else where one of its folders belongs is set aside as "<name>.damaged" with a console line
// and, where a folder is to be made, a real one made in its place. Paths outside the current Process's container
// (a test's files, a picked picture) are taken as they are.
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

// The bytes of a regular file (a link to one is followed). Anything else, a FIFO, a device or a folder, gives
// none, without blocking on it.
std::optional<std::string> readFile(const Path& path);

// Files from outside the app (a picture a person picks) are read as readFile reads them, opened without
// blocking and refused unless regular, and with a bound: a file larger than `maxBytes`, by its size or
// by what it yields when read, gives TooLarge and no bytes.
enum class BoundedReadError { None, Unreadable, TooLarge };
BoundedReadError readFileWithin(const Path& path, std::uintmax_t maxBytes, std::string& bytes);
// At most the first `count` bytes of a regular file, read the same way; none for anything else.
std::optional<std::string> readFileHead(const Path& path, size_t count);

// What stands at a path, a link not followed: nothing, a regular file, or something else (a link, a folder, a
// FIFO, a socket or a device).
enum class EntryKind { None, File, Other };
EntryKind entryKind(const Path& path);
// The same, and for a regular file whether its mode is already owner-only, from one look.
struct EntryLook {
  EntryKind kind = EntryKind::None;
  bool ownerOnly = false;
};
EntryLook lookAt(const Path& path);
// The bytes of a file of the app's own (the container's stores and caches): opened without following a link and
// without blocking, so that a link out of the container or a FIFO put in the file's place is never read
// through; none for anything but a regular file. A file the app reads back is its owner's alone from then on,
// whatever mode it was found with.
std::optional<std::string> readOwnFile(const Path& path);
// As readOwnFile, for a file of the app's own whose size has a bound (a recording): TooLarge, and no bytes, past
// it, by its size or by what it yields when read.
BoundedReadError readOwnFileWithin(const Path& path, std::uintmax_t maxBytes, std::string& bytes);
// Whether folders on the way to a file or folder of the app's own that are not there are made (owner-only) or not.
enum class MissingFolders { Make, Leave };
// The file of the app's own, opened for those who read it through a stream of their own (a voice to convert): as
// readOwnFile opens it, never through a link, without blocking, and made owner-only. A descriptor the caller
// closes; -1 for anything but a regular file.
int openOwnFileForReading(const Path& path);
// The file of the app's own, opened for those who write it as they go (a recording, a converted voice, the console
// log) rather than whole: its folders reached from the container's root as writeFileAtomically reaches them (made
// when missing, with MissingFolders::Make), the file opened without following a link or blocking, owner-only
// from its creation and narrowed when found wider. Anything else in its place (a link, a FIFO, a folder) is moved
// aside as "<name>.damaged" with a console line naming `what`, and a new file made. Truncated, or written at its
// end (and, with AppendAndRead, read back through the same descriptor), or read and written in place where the
// caller puts its bytes (InPlace). A descriptor the caller closes; -1 when it cannot be opened, errno saying why.
enum class OwnFileWrite { Truncate, Append, AppendAndRead, InPlace };
int openOwnFileForWriting(const Path& path, OwnFileWrite how, MissingFolders folders, std::string_view what);
// For a file of the app's own: when something other than a regular file stands in its place, it is damaged. It
// is moved aside (keepDamaged) with a console line naming `what`, so that the app neither reads nor writes
// through it and starts as without the file. True when something was found there.
bool setAsideIfNotAFile(const Path& path, std::string_view what);

// Writes through a temporary file beside the target and renames it over, so a reader never sees half a file
// and the file is owner-only from its first byte. Makes missing parent folders.
bool writeFileAtomically(const Path& path, std::string_view bytes);
// The same, unless the file already holds exactly these bytes (and is a regular owner-only file): then nothing
// is written. Saving a store that did not change costs a read instead of a flush to the disk, which on a first
// launch, when each store is saved at every step of the set-up, is most of the wait.
bool writeFileAtomicallyIfChanged(const Path& path, std::string_view bytes);

// Makes an empty owner-only file when nothing is at `path`, and makes an existing file owner-only; false when
// neither could be done. For files that another library then opens and fills (SQLite's).
bool createOwnerOnlyFile(const Path& path);
// Makes an existing file (0600) or folder (0700) its owner's alone; false when it could not.
bool makeOwnerOnly(const Path& path);

bool createDirectories(const Path& path);  // true when the folder exists afterwards; made levels are 0700
// Whether a folder of the container stands where it belongs, reached through folders only; whatever else is in
// the way is set aside (see above), and nothing is made. For a path outside the container, whether it opens as a
// folder.
bool checkOwnFolder(const Path& path);
// Removes, below `root`, the temporary files of writeFileAtomically ("<name>.tmp-<number>") that a process killed
// between its write and its rename left behind: regular files of that name only, never through a link. The
// nearest folders are looked through first, down to kInterruptedWriteDepth folders below `root` and over at
// most kInterruptedWriteEntries entries in all, so that a container with a long-used cache does not hold up the
// launch. The number removed. Only while nothing else writes there: at launch.
inline constexpr int kInterruptedWriteDepth = 5;  // Library/Documentation/files/<conversation>/images
inline constexpr size_t kInterruptedWriteEntries = 10000;
size_t removeInterruptedWrites(const Path& root);
bool moveItem(const Path& from, const Path& to);
// Files and whole folders; fails if `to` exists. The copy is owner-only whatever the source's modes.
bool copyItem(const Path& from, const Path& to);
// Moves a damaged file aside to the first free "<name>.damaged", "<name>.damaged-2", ..., so that no earlier
// kept copy is ever overwritten; the kept file's path, or none when it could not be moved. Past
// kMostDamagedCopies kept copies of one name, what stands there stays where it is.
inline constexpr int kMostDamagedCopies = 1000;
std::optional<Path> keepDamaged(const Path& path);
// Files and whole folders; true when nothing is left there. In the container, reached through its folders as
// writes are, so that nothing outside is removed through a link.
bool removeItem(const Path& path);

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
// Library/Documentation, which the container does not make: its users make what they need in it.
Path documentationDirectory();
Path preferencesDirectory();
Path temporaryDirectory();

}  // namespace platform::fs
