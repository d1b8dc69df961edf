// A fresh directory under /tmp for one test, removed with all its content
// when the test ends, plus small whole-file helpers.
#ifndef TESTS_TRACKER_SCRATCH_DIR_H
#define TESTS_TRACKER_SCRATCH_DIR_H

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/tracker_test.XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made != nullptr ? made : "";
  }
  ~ScratchDir() {
    if (!path_.empty()) {
      nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// The directory, without a trailing separator; empty if mkdtemp failed.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  static int removeEntry(const char* p, const struct stat*, int, struct FTW*) {
    return std::remove(p);
  }
  std::string path_;
};

inline bool fileExists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  return !out.fail();
}

/// Copies a file and gives the copy the permission bits mode.
inline bool copyFile(const std::string& from, const std::string& to,
                     mode_t mode = 0644) {
  std::ifstream in(from, std::ios::binary);
  if (!in.is_open()) return false;
  std::ostringstream content;
  content << in.rdbuf();
  return writeFile(to, content.str()) && chmod(to.c_str(), mode) == 0;
}

#endif  // TESTS_TRACKER_SCRATCH_DIR_H
