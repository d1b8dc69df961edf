// What every harness of this directory shares: the readers take file names,
// so each input goes through one scratch file of the process, rewritten
// for every run and removed at exit.
#ifndef TESTS_FUZZ_FUZZ_FILE_H
#define TESTS_FUZZ_FUZZ_FILE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// A directory of its own, made once per process in /dev/shm where there is
// one (a file rewritten for every run costs far less in memory), else under
// TMPDIR or /tmp;
// every file a harness writes lives in it or in a subdirectory made with
// dir(), and it is removed with them at exit. The names live on the heap
// and are never freed: the clean-up runs from atexit, after static
// objects may already have been destroyed.
class Scratch {
 public:
  static Scratch& get() {
    static Scratch* const scratch = new Scratch();
    return *scratch;
  }
  const std::string& dir() const { return dir_; }
  // The full path of name, remembered for the clean-up.
  std::string path(const std::string& name) {
    const std::string p = dir_ + name;
    if (names_.find(p + "\n") == std::string::npos) names_ += p + "\n";
    return p;
  }
  // Makes the subdirectory name (once) and returns its full path with a
  // trailing separator; removed at exit after the files in it.
  std::string makeDir(const std::string& name) {
    const std::string p = dir_ + name;
    if (dirs_.find(p + "\n") == std::string::npos) {
      if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) {
        std::perror(p.c_str());
        std::abort();
      }
      dirs_ = p + "\n" + dirs_;  // innermost first
    }
    return p + "/";
  }

 private:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    if (access("/dev/shm", W_OK | X_OK) == 0) {
      tmp = "/dev/shm";
    } else if (tmp == nullptr || *tmp == '\0') {
      tmp = "/tmp";
    }
    dir_ = std::string(tmp) + "/fuzz_XXXXXX";
    if (mkdtemp(&dir_[0]) == nullptr) {
      std::perror(dir_.c_str());
      std::abort();
    }
    dir_ += "/";
    std::atexit(removeAll);
  }
  static void removeAll() {
    const Scratch& s = get();
    size_t from = 0;
    for (size_t at; (at = s.names_.find('\n', from)) != std::string::npos;
         from = at + 1) {
      unlink(s.names_.substr(from, at - from).c_str());
    }
    from = 0;
    for (size_t at; (at = s.dirs_.find('\n', from)) != std::string::npos;
         from = at + 1) {
      rmdir(s.dirs_.substr(from, at - from).c_str());
    }
    rmdir(s.dir_.c_str());
  }
  std::string dir_;
  std::string names_;  // '\n'-separated full paths
  std::string dirs_;   // the same, of the subdirectories
};

inline const std::string& scratchDir() { return Scratch::get().dir(); }

// A subdirectory of the scratch directory, with a trailing separator.
inline std::string scratchSubdir(const std::string& name) {
  return Scratch::get().makeDir(name);
}

// Runs body in the scratch directory and comes back to where libFuzzer
// started, so that its crash and corpus files go where it was told.
template <typename Body>
void inScratchDir(Body body) {
  const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0 || chdir(scratchDir().c_str()) != 0) {
    std::perror("scratch directory");
    std::abort();
  }
  body();
  if (fchdir(here) != 0) {
    std::perror("fchdir");
    std::abort();
  }
  close(here);
}

// Splits data at its NUL bytes into at most max_args arguments, as a
// command line; the last one need not end in NUL.
inline std::vector<std::string> splitArguments(const uint8_t* data, size_t size,
                                               size_t max_args) {
  std::vector<std::string> args;
  std::string arg;
  for (size_t i = 0; i < size && args.size() < max_args; i++) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (!arg.empty() && args.size() < max_args) args.push_back(arg);
  return args;
}

// argv for a program named program: pointers into args, ending in NULL.
// args must outlive the result and not change meanwhile.
inline std::vector<char*> argvOf(const char* program,
                                 std::vector<std::string>& args,
                                 std::string* name) {
  *name = program;
  std::vector<char*> argv = {&(*name)[0]};
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return argv;
}

// Writes size bytes of data to the scratch file name (replacing what it
// held) and returns its full path. Aborts when it cannot: a harness that
// silently fed the reader a stale file would fuzz nothing.
inline std::string writeScratch(const std::string& name, const void* data,
                                size_t size) {
  const std::string path = Scratch::get().path(name);
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::perror(path.c_str());
    std::abort();
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::perror(path.c_str());
      std::abort();
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
  return path;
}

}  // namespace fuzz

// A broken invariant: reported like a crash, so that libFuzzer keeps the
// input.
#define FUZZ_CHECK(cond)                                                    \
  do {                                                                      \
    if (!(cond)) {                                                          \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #cond);                                                  \
      std::abort();                                                         \
    }                                                                       \
  } while (0)

#endif  // TESTS_FUZZ_FUZZ_FILE_H
