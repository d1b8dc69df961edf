// What the tests share, and the benchmark that writes window files: a
// scratch directory that removes itself, reading and writing whole files,
// the standard output of a call made in this process, and the exit status
// and output of a command or program started from it.
#ifndef TESTS_COMMON_TEST_SUPPORT_H
#define TESTS_COMMON_TEST_SUPPORT_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

/// A new empty directory of its own under the temporary directory (TMPDIR,
/// else /tmp), removed with everything in it when the object goes. Its
/// name starts with tag, so that one left behind tells whose it was. A
/// directory that cannot be made or removed fails the running test.
class ScratchDir {
 public:
  enum class Keep {
    kNever,        ///< always removed
    kIfTestFailed  ///< left for a look (and named on stderr) after a failure
  };
  explicit ScratchDir(const std::string& tag = "test",
                      Keep keep = Keep::kNever);
  ~ScratchDir();
  ScratchDir(ScratchDir&& other) noexcept;
  ScratchDir& operator=(ScratchDir&& other) noexcept;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// The directory, without a trailing separator; empty if it could not be
  /// made.
  const std::string& path() const { return path_; }
  /// The directory with its separator at the end, for names made by
  /// concatenation (the tracker's main directory is given so); empty if it
  /// could not be made.
  std::string withSlash() const { return path_.empty() ? "" : path_ + "/"; }
  /// The path of name inside the directory; empty if it could not be made.
  std::string file(const std::string& name) const {
    return path_.empty() ? "" : path_ + "/" + name;
  }

 private:
  void release();
  std::string path_;
  Keep keep_;
};

/// True when path names a file, a directory or anything else (a symbolic
/// link counts when what it points to exists).
bool pathExists(const std::string& path);

/// The whole content of path, byte for byte; empty when it cannot be read.
std::string readFile(const std::string& path);

/// Replaces the content of path with content; false when that fails.
bool writeFile(const std::string& path, const std::string& content);

/// Copies a file and gives the copy the permission bits mode; false when
/// the file cannot be read or the copy cannot be written.
bool copyFile(const std::string& from, const std::string& to,
              mode_t mode = 0644);

/// The lines of text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);

/// What run prints on standard output, through std::cout or stdio alike
/// (file descriptor 1 is redirected while it runs). The text is collected
/// in memory, so a limit on file sizes set by run does not cut it. Keep
/// assertions out of run: Google Test prints their failures on standard
/// output, where they would be captured instead of shown.
std::string captureStdout(const std::function<void()>& run);

class CommandResult {
 public:
  int status = -1;     ///< exit status; 128 + its number when a signal
                       ///< ended it; -1 when it could not be started
  int signal = 0;      ///< the signal that ended it, else 0
  std::string output;  ///< standard output, with standard error unless apart
  std::string error;   ///< standard error when kept apart, else empty
};

enum class Stderr { kWithOutput, kApart };

/// Runs command through /bin/sh and waits for it. Its standard input is
/// /dev/null.
CommandResult runCommand(const std::string& command,
                         Stderr err = Stderr::kWithOutput);

/// Runs argv[0] (looked up on PATH when it has no slash) with argv in the
/// directory cwd (this process's own when empty), without a shell, and
/// waits for it. Its standard input is /dev/null.
CommandResult runProgram(const std::vector<std::string>& argv,
                         const std::string& cwd = "",
                         Stderr err = Stderr::kWithOutput);

#endif  // TESTS_COMMON_TEST_SUPPORT_H
