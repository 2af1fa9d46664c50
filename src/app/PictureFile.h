// Where `png FILE` puts the screen's picture: what the person named, and nothing else in its place.
//
// A new name becomes a new owner-only file, and a regular file with no other name is replaced by one, each written
// whole before it takes the name, so that a reader never meets half a picture. A FIFO that a program reads, a
// terminal, and the program's own standard output or error (`/dev/stdout`, however they are redirected) take the
// picture as a stream, written into them where they stand; a FIFO's or a terminal's reader that has not taken it
// all within a few seconds gets no more, so that the program goes on to its next line. Anything else is refused and
// left as it was: the program's own standard input (its lines would be the picture's bytes), a folder, a device, a
// socket, a FIFO that nobody reads, a regular file that has another name too (replacing it would part the names,
// writing into it would change the other's picture), and a symbolic link, which is followed only to a stream: a
// link to a regular file is neither replaced by a file nor written through, since what it names may lie anywhere.
// Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo_app {

struct PictureSaved {
  // Why the picture was not saved, in words that follow the file's name ("it is a folder"); none when it was.
  std::optional<std::string> refusal;
  // The picture went onto the program's standard output (1) or error (2) as a stream; 0 for anything else.
  int standardStream = 0;
};

// Saves `bytes` at `path` as above. What the program wrote to its standard output and error must be flushed first:
// a picture that goes onto one of them follows what was written there before it.
PictureSaved savePictureFile(const std::string& path, std::string_view bytes);

}  // namespace velmo_app
