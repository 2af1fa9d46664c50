// Where `png FILE` puts the screen's picture, as a person meets it: a new or regular file gets the picture, a FIFO
// that a program reads and standard output piped to a reader get its bytes as a stream, and anything else at the
// name (a folder, a device, a link to either, a file with another name, a FIFO nobody reads) is refused in words
// and left exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProgramFixture.h"
#include "VelmoChild.h"
#include "VelmoThroughPipes.h"
#include "platform/fs/FileManager.h"
#include "platform/ui/Image.h"

namespace {

using velmo_app::Outcome;

class ProgramPictureFileTest : public velmo_test::ProgramFixture {
 protected:
  ProgramPictureFileTest() { seenTheGuide(); }

  static std::string contentOf(const std::filesystem::path& file) {
    return platform::fs::readFile(file).value_or("(unreadable)");
  }
  static struct stat lstatOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info;
  }
};

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// How many bytes of `bytes` from `from` the PNG that starts there takes, up to and with its IEND chunk; none when
// no whole PNG starts there.
std::optional<size_t> pngLength(std::string_view bytes, size_t from) {
  if (bytes.substr(from, kPngSignature.size()) != kPngSignature) return std::nullopt;
  size_t at = from + kPngSignature.size();
  while (at + 12 <= bytes.size()) {
    const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(bytes[at + i])); };
    const size_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    const std::string_view type = bytes.substr(at + 4, 4);
    at += 12 + length;
    if (at > bytes.size()) return std::nullopt;
    if (type == "IEND") return at - from;
  }
  return std::nullopt;
}

// A file of the home the test made, a FIFO or a folder.
TEST_F(ProgramPictureFileTest, APictureReplacesOnlyARegularFileAndAnythingElseIsRefusedAndLeftAsItWas) {
  start();
  const auto at = [this](const char* name) { return home / name; };
  std::ofstream(at("old.png")) << "an older picture";
  ::chmod(at("old.png").c_str(), 0644);
  std::ofstream(at("twin-a.png")) << "kept";
  std::filesystem::create_hard_link(at("twin-a.png"), at("twin-b.png"));
  std::ofstream(at("target.png")) << "kept";
  std::filesystem::create_symlink("target.png", at("latest.png"));
  std::filesystem::create_symlink("/dev/null", at("null.png"));
  std::filesystem::create_directories(at("shots"));
  std::filesystem::create_symlink("shots", at("shots.png"));
  std::filesystem::create_symlink("nowhere.png", at("gone.png"));
  ASSERT_EQ(::mkfifo(at("unread.png").c_str(), 0600), 0);
  // The null device itself, where the test may make one (as root): never opened, never replaced.
  const bool device = ::mknod(at("device.png").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

  // Names the folder takes, up to its limit of 255 bytes, one of them a file already: the temporary file beside
  // each is named within that limit too.
  const std::string longest = std::string(251, 'p') + ".png";
  const std::string longOld = std::string(250, 'o') + ".png";
  std::ofstream(at(longOld.c_str())) << "an older picture";

  struct Case {
    std::string name;
    std::string said;  // what follows the file's name in the refusal; empty: saved
  };
  const std::vector<Case> cases = {
      {"new.png", ""},
      {"old.png", ""},
      {std::string(231, 'n') + ".png", ""},
      {longOld, ""},
      {longest, ""},
      {"twin-a.png",
       "the file has 1 other name (a hard link): a new picture in its place would part the names, and one written "
       "into it would change the picture of the other; it is left as it is"},
      {"latest.png",
       "it is a symbolic link to target.png, which is a file; png neither replaces a link nor writes through one "
       "into a file: give the file's own name"},
      {"null.png",
       "it is a symbolic link to /dev/null, which is a device; png writes into a file, a FIFO or a terminal"},
      {"shots", "it is a folder"},
      {"shots.png", "it is a symbolic link to shots, which is a folder"},
      {"gone.png",
       "it is a symbolic link to nowhere.png, where nothing is; png writes through a link only into a FIFO or a "
       "terminal"},
      {"unread.png", "it is a FIFO that no program reads from"},
      {"device.png", "it is a device; png writes into a file, a FIFO or a terminal"},
  };
  for (const Case& c : cases) {
    if (c.name == "device.png" && !device) continue;
    SCOPED_TRACE(c.name);
    const auto file = at(c.name.c_str());
    if (c.said.empty()) {
      EXPECT_EQ(run("png " + file.string()), "saved " + file.string() + "\n") << err.str();
      const struct stat after = lstatOf(file);
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_EQ(after.st_mode & 07777, 0600u) << "owner-only";
      EXPECT_TRUE(ui::Image::withData(contentOf(file), 2)) << "a picture";
      continue;
    }
    const struct stat before = lstatOf(file);
    EXPECT_EQ(run("png " + file.string(), Outcome::Failed), "");
    EXPECT_EQ(err.str(), "cannot: save the screen's picture as " + file.string() + ": " + c.said + "\n");
    const struct stat after = lstatOf(file);
    EXPECT_EQ(after.st_mode, before.st_mode) << "left as it was";
    EXPECT_EQ(after.st_ino, before.st_ino) << "left as it was";
    EXPECT_EQ(after.st_nlink, before.st_nlink) << "left as it was";
  }
  // One byte past the limit: no file can have the name.
  const auto tooLong = at(("x" + longest).c_str());
  EXPECT_EQ(run("png " + tooLong.string(), Outcome::Failed), "");
  EXPECT_EQ(err.str(), "cannot: save the screen's picture as " + tooLong.string() + ": File name too long\n");
  EXPECT_EQ(contentOf(at("twin-a.png")), "kept");
  EXPECT_EQ(contentOf(at("twin-b.png")), "kept");
  EXPECT_EQ(contentOf(at("target.png")), "kept");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(at("nowhere.png")))) << "no file made there";
  EXPECT_TRUE(std::filesystem::is_empty(at("shots")));
  // Nothing the writes left behind beside the names.
  for (const auto& entry : std::filesystem::directory_iterator(home)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

// A FIFO that a program reads, named itself or through a link, takes the picture's bytes as a stream: the reader
// gets the very picture a file gets, whole, and the FIFO stays a FIFO.
TEST_F(ProgramPictureFileTest, AFifoThatAProgramReadsGetsThePictureThroughALinkToo) {
  start();
  const auto fifo = home / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("pipe", home / "pipe.png");
  run("png " + (home / "file.png").string());
  const std::string picture = contentOf(home / "file.png");
  ASSERT_EQ(picture.substr(0, kPngSignature.size()), kPngSignature);
  for (const auto& named : {fifo, home / "pipe.png"}) {
    SCOPED_TRACE(named.filename().string());
    // The reader is there before the picture comes, and reads until every writer has closed the FIFO: the test
    // holds one too until the picture is saved, so that a picture that never comes ends the reading all the same.
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    const int heldWriteEnd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(heldWriteEnd, 0);
    std::string read;
    std::thread reader([readEnd, &read] {
      for (;;) {
        pollfd readable{readEnd, POLLIN, 0};
        ::poll(&readable, 1, -1);
        char buffer[65536];
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) break;
        read.append(buffer, static_cast<size_t>(n));
      }
    });
    EXPECT_EQ(run("png " + named.string()), "saved " + named.string() + "\n") << err.str();
    ::close(heldWriteEnd);
    reader.join();
    ::close(readEnd);
    EXPECT_EQ(read.size(), picture.size());
    EXPECT_TRUE(read == picture) << "the picture a file gets";
    EXPECT_TRUE(S_ISFIFO(lstatOf(fifo).st_mode));
    EXPECT_TRUE(S_ISLNK(lstatOf(home / "pipe.png").st_mode));
  }
}

// A program that opened the FIFO and takes nothing (or takes it too slowly) gets what it took, the picture's start,
// and no more after a few seconds: `png` says so, and velmo goes on to its next line.
TEST_F(ProgramPictureFileTest, AFifosReaderThatTakesNothingGetsThePicturesStartAndVelmoGoesOn) {
  start();
  run("png " + (home / "file.png").string());
  const std::string picture = contentOf(home / "file.png");
  const auto fifo = home / "stalled.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  // The smallest a FIFO holds, so that the picture never fits in it whole.
  const int held = ::fcntl(readEnd, F_SETPIPE_SZ, 4096);
  ASSERT_GT(held, 0);
  ASSERT_LT(static_cast<size_t>(held), picture.size());
  EXPECT_EQ(run("png " + fifo.string(), Outcome::Failed), "");
  EXPECT_EQ(err.str(), "cannot: save the screen's picture as " + fifo.string() + ": the program reading it took " +
                           std::to_string(held) + " of the picture's " + std::to_string(picture.size()) +
                           " bytes in 3 seconds; png wrote no more\n");
  std::string taken(static_cast<size_t>(held) + 1, '\0');
  const ssize_t n = ::read(readEnd, taken.data(), taken.size());
  ::close(readEnd);
  ASSERT_EQ(n, held);
  taken.resize(static_cast<size_t>(n));
  EXPECT_TRUE(picture.starts_with(taken)) << "the picture's start";
  EXPECT_TRUE(S_ISFIFO(lstatOf(fifo).st_mode));
  EXPECT_TRUE(shows(run("screen"), "Window (0,0,320,568)")) << "the next line";
}

// Standard input as a FIFO, a pipe or a file: velmo reads its lines from it, so `png` never writes there, by any of
// its names; the picture would come back as commands, or fill a pipe nobody reads any more.
TEST_F(ProgramPictureFileTest, VelmosOwnStandardInputIsRefusedByEveryName) {
  start();
  const int before = ::dup(STDIN_FILENO);
  ASSERT_GE(before, 0);
  struct GivenBack {
    int fd;
    ~GivenBack() {
      ::dup2(fd, STDIN_FILENO);
      ::close(fd);
    }
  } givenBack{before};
  const auto fifo = home / "commands";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto script = home / "commands.txt";
  std::ofstream(script) << "screen\n";
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK), 0);
  // Each input, with its own writer held open: a picture written into it would stay there.
  const int fifoRead = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int fifoWrite = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const int scriptRead = ::open(script.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(fifoRead >= 0 && fifoWrite >= 0 && scriptRead >= 0);
  const std::string refusal = ": it leads to velmo's own standard input, which velmo reads its commands from\n";
  struct Input {
    const char* what;
    int fd;
    std::vector<std::string> names;
  };
  const std::vector<Input> inputs = {
      {"a pipe",
       pipeEnds[0],
       {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0", "/proc/" + std::to_string(::getpid()) + "/fd/0"}},
      {"a FIFO", fifoRead, {fifo.string(), "/dev/stdin"}},
      {"a file", scriptRead, {script.string(), "/dev/fd/0"}},
  };
  for (const Input& input : inputs) {
    ASSERT_EQ(::dup2(input.fd, STDIN_FILENO), STDIN_FILENO);
    for (const std::string& name : input.names) {
      SCOPED_TRACE(std::string(input.what) + " named " + name);
      EXPECT_EQ(run("png " + name, Outcome::Failed), "");
      EXPECT_EQ(err.str(), "cannot: save the screen's picture as " + name + refusal);
    }
  }
  for (const int fd : {pipeEnds[0], fifoRead}) {
    char byte = 0;
    EXPECT_EQ(::read(fd, &byte, 1), -1) << "nothing was written into it";
  }
  EXPECT_EQ(contentOf(script), "screen\n");
  for (const int fd : {pipeEnds[0], pipeEnds[1], fifoRead, fifoWrite, scriptRead}) ::close(fd);
}

// `png /dev/stdout` with standard output piped to a reader: the reader gets the screens as printed and the picture
// whole between them, the very picture a file gets; the note that it was saved goes to standard error, so that
// standard output holds nothing but the screens and the picture.
TEST_F(ProgramPictureFileTest, ThePictureOntoStandardOutputComesWholeBetweenTheScreens) {
  const auto errors = home.parent_path() / (home.filename().string() + "-errors.txt");
  const auto file = home / "file.png";
  std::string printed;
  {
    velmo_test::VelmoThroughPipes velmo(home, RLIM_INFINITY, errors);
    ASSERT_TRUE(velmo.started());
    // Its standard input is the pipe its lines come through, refused by name.
    velmo.type("screen\npng /dev/stdout\nscreen\npng " + file.string() + "\npng /dev/stdin\nquit\n");
    const auto status = velmo.waitForStatus(std::chrono::seconds(120));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << contentOf(errors);
    printed = velmo.printed();
  }
  EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout")) << "the machine's /dev/stdout stands as it was";
  const std::string said = contentOf(errors);
  std::filesystem::remove(errors);
  EXPECT_TRUE(shows(said, "saved /dev/stdout (onto standard output, after the screens before it)\n")) << said;
  EXPECT_TRUE(shows(said, "cannot: save the screen's picture as /dev/stdin: it leads to velmo's own standard input"))
      << said;
  EXPECT_FALSE(shows(said, "unknown command")) << said;

  const std::string picture = contentOf(file);
  ASSERT_EQ(picture.substr(0, kPngSignature.size()), kPngSignature);
  const size_t start = printed.find(kPngSignature);
  ASSERT_NE(start, std::string::npos) << printed.substr(0, 2000);
  const auto length = pngLength(printed, start);
  ASSERT_TRUE(length) << "the picture came whole";
  EXPECT_TRUE(printed.substr(start, *length) == picture) << "the picture a file gets";

  // Before it: the first screen and the one `screen` printed; after it: that screen again, then the file's note.
  const std::string before = printed.substr(0, start);
  const std::string after = printed.substr(start + *length);
  const std::string window = "Window (0,0,320,568)\n";
  ASSERT_TRUE(before.ends_with("\n"));
  const size_t shown = before.rfind(window);
  ASSERT_NE(shown, std::string::npos) << before;
  const std::string screen = before.substr(shown);
  EXPECT_EQ(after, screen + "saved " + file.string() + "\n");
}

}  // namespace
