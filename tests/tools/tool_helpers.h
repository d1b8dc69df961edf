// Helpers for the tests that run the built programs: run a command and keep
// what it printed, make a scratch directory that cleans up after itself, read
// a file whole.
#ifndef TESTS_TOOLS_TOOL_HELPERS_H
#define TESTS_TOOLS_TOOL_HELPERS_H

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class CommandResult {
 public:
  int status;          ///< exit status, or -1 when the command did not exit
  std::string output;  ///< standard output and standard error, interleaved
};

/// Runs `command` through the shell and waits for it.
inline CommandResult runCommand(const std::string& command) {
  CommandResult r = {-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
  const int raw = pclose(pipe);
  if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  return r;
}

/// A new empty directory under the test's temporary directory, removed with
/// everything in it when the object goes out of scope.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    std::string templ = ::testing::TempDir() + tag + "_XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path_ = std::string(buf.data()) + "/";
  }
  ~ScratchDir() {
    if (!path_.empty())
      nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  /// With its path separator at the end (as the tracker wants its main
  /// directory); empty if the directory could not be made.
  const std::string& path() const { return path_; }

 private:
  static int removeEntry(const char* p, const struct stat*, int, struct FTW*) {
    return std::remove(p);
  }
  std::string path_;
};

/// The whole content of a file; empty when it cannot be read.
inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The lines of a text, without their line ends.
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

#endif  // TESTS_TOOLS_TOOL_HELPERS_H
