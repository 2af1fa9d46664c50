// What the command files of the `velmo` program share. Main thread.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/device/DeviceProfile.h"
#include "platform/text/TerminalText.h"

namespace ui {
class NavigationController;
class View;
class ViewController;
}  // namespace ui

namespace velmo_app {

// Every command and option, as `help` prints them and the README lists them.
extern const char* const kHelp;

// The rest of the line after the words read so far, without its leading blanks or the blanks that end the line
// (a terminal shows neither). Nothing typed is quoted or escaped: a text runs from its first to its last
// character that is no blank, backslashes and quotes included.
std::string rest(std::istringstream& words);

// What a person typed, as it is printed back in a command's answer: escaped as outside text is, so that a pasted
// escape sequence, or the ESC [ A of the arrow key that repeats a line at a shell, cannot act on the terminal.
inline std::string echo(std::string_view typed) { return platform::terminal::printable(typed); }

// The first view on screen, in the key window, that shows the text (exactly, or containing it): the first the
// screen's text lists; null when it lists none.
std::shared_ptr<ui::View> shownWithText(const std::string& text, bool containing = false);

// The device profile when --device is not given.
inline std::filesystem::path defaultDeviceFile() {
  return std::filesystem::path(VELMO_SOURCE_DIR) / "devices" / "default.json";
}

// A value a person gave, as a refusal names it: in double quotes, escaped as `echo` does, so that blanks at either
// end show.
inline std::string quotedText(std::string_view typed) { return "\"" + echo(typed) + "\""; }

// A path a person gave (an option's file or folder), as a refusal names it: in double quotes, escaped as `echo` does.
inline std::string quotedPath(const std::filesystem::path& path) { return quotedText(path.string()); }

// The folder the device profile names its files from (its photos, movie, microphone and contacts' pictures), and
// `scan` looks in: the device file's own, as an absolute path, so that a refusal can say where it looked even for a
// device file named without a folder.
std::filesystem::path deviceFolderOf(const std::filesystem::path& deviceFile);

// Why a file a person named cannot be read, as a refusal goes on after naming it: for a relative name, the folder
// it was looked for in, then the system's words for what stopped it or what stands there instead of a file, as
// " (looked for in /home/me): No such file or directory".
std::string whyNotRead(const std::filesystem::path& file);

// The device profile in `file`, its files named from deviceFolderOf(file); none, with the reason written to `err`,
// when the file cannot be read or holds no device profile.
std::optional<platform::DeviceProfile> readDeviceProfile(const std::filesystem::path& file, std::ostream& err);

// Why a port given under `name` (an option, a variable) is refused: "NAME takes a port number from 0 to 65535 ...".
std::string portRefusal(std::string_view name, std::string_view given);

// Seconds as `wait` and `hold` take them: plain decimal digits with an optional fraction ("5", "0.5"), from 0 to
// kLongestWaitSeconds; none for anything else ("1e3", "0x10", "inf", "-1", "5s").
std::optional<double> plainSeconds(std::string_view text);

// The line with the full-width spaces (U+3000) around its first word and at its end made blanks: a Chinese input
// method types one for the space between a command and what it takes ("tap　消息"), and one after what it typed is
// no more part of it than a blank is. Those within what the command takes are its own.
std::string withCommandApart(std::string line);

// Whether the line is `quit` (or `exit`), with whatever follows it.
bool isQuit(const std::string& line);

// The screen presented over all the others (a picker, a composer, a presented stack); null when none is.
std::shared_ptr<ui::ViewController> topPresentedScreen();

// The navigation stack a person would go back in: the presented screen's when one is presented (null when that
// is no stack), else the selected tab's, or the root's own.
std::shared_ptr<ui::NavigationController> currentStack();

}  // namespace velmo_app
