// `velmo --home HOME --port 0 --fast` in a process of its own, as a shell starts it with a pipe for its input and one
// for its output and error together, read as they come; optionally with no file of it growing past a limit
// (`ulimit -f`), the signal of such a limit as a shell leaves it, or with its errors in a file of their own (so that
// the output read holds standard output alone).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "VelmoChild.h"

extern char** environ;

namespace velmo_test {

class VelmoThroughPipes : public VelmoChild {
 public:
  explicit VelmoThroughPipes(const std::filesystem::path& home, rlim_t fileSizeLimit = RLIM_INFINITY,
                             const std::filesystem::path& errors = {}) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    const int errorFile = errors.empty() ? -1 : ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> args = {VELMO_PROGRAM, "--home", home.string(), "--port", "0", "--fast"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The signal as a shell leaves it to the programs it starts: whatever the program does with it is its own.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGXFSZ, SIG_DFL);
      if ((fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ||
          (!errors.empty() && errorFile < 0) || ::dup2(in[0], STDIN_FILENO) < 0 || ::dup2(out[1], STDOUT_FILENO) < 0 ||
          ::dup2(errors.empty() ? out[1] : errorFile, STDERR_FILENO) < 0) {
        ::_exit(126);
      }
      ::execve(VELMO_PROGRAM, argv.data(), environ);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (errorFile >= 0) ::close(errorFile);
    adopt(pid, in[1], out[0]);
  }
  // A line typed, with its end.
  void typeLine(const std::string& line) { type(line + "\n"); }
};

}  // namespace velmo_test
