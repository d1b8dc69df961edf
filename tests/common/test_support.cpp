/*
 * Helpers for tests: scratch directories that remove themselves, whole-file reads and writes, and
 * capture of what a function or a child program prints. A ScratchDir owns its directory through a
 * non-empty path, and its destructor and move assignment both go through release. captureStdout
 * redirects descriptor 1 of the whole process into a pipe while the function runs, whereas
 * runProgram forks a child that writes to temporary files, read back once it has ended. Trouble in
 * setting these up is reported as a failure of the running test, not thrown.
 */
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

// TMPDIR when it names a directory, else /tmp.
std::string temporaryDirectory() {
  std::error_code ec;
  const fs::path dir = fs::temp_directory_path(ec);
  return ec || dir.empty() ? std::string("/tmp") : dir.string();
}

// Everything a file holds from its start; the stream position is lost.
std::string readAll(FILE* f) {
  std::string text;
  if (f == nullptr) return text;
  // The child wrote through a duplicate of this descriptor and so moved the shared file offset to
  // the end; without the rewind nothing would be read.
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  return text;
}

// Only async-signal-safe calls: the child of a process that may run
// threads.
void childSays(const char* what, const char* name) {
  const char* parts[] = {what, name, ": ", std::strerror(errno), "\n"};
  for (const char* p : parts) {
    if (write(2, p, std::strlen(p)) < 0) return;
  }
}

}  // namespace

ScratchDir::ScratchDir(const std::string& tag, Keep keep) : keep_(keep) {
  // mkdtemp overwrites the six X characters in place, so on success the pattern is the directory's
  // real path. On failure path_ stays empty, which release takes as nothing to remove.
  std::string pattern = temporaryDirectory() + "/" + tag + "_XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    ADD_FAILURE() << "cannot make the scratch directory " << pattern << ": "
                  << std::strerror(errno);
    return;
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() { release(); }

ScratchDir::ScratchDir(ScratchDir&& other) noexcept
    : path_(std::move(other.path_)), keep_(other.keep_) {
  // A moved-from string may still hold text; clearing it keeps the other object's destructor from
  // removing the directory that now belongs here.
  other.path_.clear();
}

ScratchDir& ScratchDir::operator=(ScratchDir&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    keep_ = other.keep_;
    other.path_.clear();
  }
  return *this;
}

void ScratchDir::release() {
  if (path_.empty()) return;
  if (keep_ == Keep::kIfTestFailed && ::testing::Test::HasFailure()) {
    std::cerr << "The failed test's files are kept in " << path_ << "\n";
  } else {
    // The error_code form reports instead of throwing, as this runs in the destructor and in a
    // noexcept assignment, where an exception would end the process.
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec) {
      ADD_FAILURE() << "cannot remove the scratch directory " << path_ << ": "
                    << ec.message();
    }
  }
  path_.clear();
}

bool pathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A missing file and an empty one both give "".
  content << in.rdbuf();
  return content.str();
}

bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the last buffered bytes, so a failed write shows up in the test below.
  out.close();
  return !out.fail();
}

bool copyFile(const std::string& from, const std::string& to, mode_t mode) {
  std::ifstream in(from, std::ios::binary);
  // readFile cannot tell a missing source from an empty one, so the open is checked here first.
  if (!in.is_open()) return false;
  return writeFile(to, readFile(from)) && chmod(to.c_str(), mode) == 0;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string captureStdout(const std::function<void()>& run) {
  // Text buffered before the call must reach the real output, or it would be captured too.
  std::cout.flush();
  std::fflush(stdout);
  int fds[2];
  const int saved = fcntl(1, F_DUPFD_CLOEXEC, 0);
  if (saved < 0 || pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot capture standard output: " << std::strerror(errno);
    if (saved >= 0) close(saved);
    run();
    return "";
  }
  // A pipe drained by a thread of its own: no file that could fill up or
  // hit a size limit, and no writer blocked on a full pipe.
  std::string text;
  std::thread reader([&text, fd = fds[0]] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
  });
  dup2(fds[1], 1);
  // Leaves descriptor 1 as this process's write end of the pipe, so that restoring it lets the
  // reader see end of file.
  close(fds[1]);
  {
    // Put back even if run leaves early.
    class Restore {
     public:
      explicit Restore(int fd) : fd_(fd) {}
      ~Restore() {
        std::cout.flush();
        std::fflush(stdout);
        dup2(fd_, 1);
        close(fd_);
      }

     private:
      int fd_;
    } restore(saved);
    run();
  }
  // Must follow the block above: the join waits for end of file, and text belongs to the reader
  // until then.
  reader.join();
  close(fds[0]);
  return text;
}

CommandResult runCommand(const std::string& command, Stderr err) {
  return runProgram({"/bin/sh", "-c", command}, "", err);
}

CommandResult runProgram(const std::vector<std::string>& argv,
                         const std::string& cwd, Stderr err) {
  CommandResult result;
  if (argv.empty()) {
    ADD_FAILURE() << "runProgram: no program named";
    return result;
  }
  // Files rather than pipes: nothing to drain while waiting.
  FILE* out = std::tmpfile();
  FILE* apart = err == Stderr::kApart ? std::tmpfile() : nullptr;
  if (out == nullptr || (err == Stderr::kApart && apart == nullptr)) {
    ADD_FAILURE() << "cannot make a file for the output of " << argv[0] << ": "
                  << std::strerror(errno);
    if (out != nullptr) std::fclose(out);
    if (apart != nullptr) std::fclose(apart);
    return result;
  }
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // A child that reads its input gets end of file at once instead of waiting on the test's own
    // input.
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    dup2(fileno(out), 1);
    // Without a separate file both streams share one descriptor's offset, so their output is kept
    // in the order written.
    dup2(fileno(apart != nullptr ? apart : out), 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
      childSays("cannot change to ", cwd.c_str());
      _exit(126);
    }
    execvp(args[0], args.data());
    childSays("cannot start ", args[0]);
    // _exit skips the exit handlers and stream buffers copied from the parent; 126 and 127 follow
    // the shell's convention.
    _exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(errno);
  } else {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
      result.signal = WTERMSIG(status);
      // Also the shell's convention: a child killed by SIGKILL, 9, gets status 137.
      result.status = 128 + result.signal;
    }
  }
  result.output = readAll(out);
  result.error = readAll(apart);
  std::fclose(out);
  if (apart != nullptr) std::fclose(apart);
  return result;
}
