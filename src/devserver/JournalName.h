// The name an append-only journal of the server's is written through: a journal appends through the descriptor it
// holds, so a name since taken by another file, a link or a folder would part what it appends from what the next
// launch reads. Internal to the server.
#pragma once

#include <filesystem>
#include <string_view>

namespace devserver {

// Whether `descriptor` is still the regular file that stands at `file`'s name.
bool heldAtItsName(int descriptor, const std::filesystem::path& file);

// Writes `bytes` whole at `file`'s name in place of the journal held at `descriptor`, first setting aside whatever
// else stands there as "<name>.damaged", with a console line naming `what`. The caller opens the new file.
bool rewriteAtItsName(int descriptor, const std::filesystem::path& file, std::string_view bytes, const char* what);

}  // namespace devserver
