#pragma once

#include <string>
#include <string_view>

namespace platform::terminal {

// Text from outside (a server, a peer, a scanned code, a contact) made safe to print on a terminal: control
// characters, which a terminal takes as commands (a newline, an escape sequence that moves the cursor, rewrites
// earlier lines or changes the terminal's state), are written as C escapes instead: "\n", "\r", "\t", "\0",
// "\x1b" and so on for the C0 controls and DEL, "\u009b" for the C1 controls, and "\xNN" for each byte that is
// not part of valid UTF-8 (an 8-bit terminal takes some of those as C1 controls too). The bidi controls (U+202A to
// U+202E, U+2066 to U+2069, the marks U+200E, U+200F and U+061C), which reorder the rest of a line, the line
// and paragraph separators U+2028 and U+2029, and the characters drawn as nothing (U+00AD, U+200B to U+200D, U+2060 to
// U+2064, U+206A to U+206F, U+FEFF, U+FFF9 to U+FFFB) are written the same way ("\u202e"). A backslash is
// written "\\", so every escape printed stands for one character only. Everything else, any other language's
// letters included, stays as it is. Any thread.
std::string printable(std::string_view text);

}  // namespace platform::terminal
