// Feeds mvtracker arbitrary command lines: the input, split at its NUL
// bytes, is the argument list. The run happens in the scratch directory,
// which holds a small two-camera scene s_1.txt, s_2.txt, with a PATH on
// which no solver is found, so that a command line that names the scene
// goes through every window without starting a program. Command lines that
// could reach files outside the scratch directory (an argument with '/' or
// "..") are passed over; every file a run leaves is removed after it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "tool_main.h"

int mvtracker_main(int argc, char** argv);

namespace {

const char kCamera1[] =
    "#F0\n"
    "-1 100 200 1 2 0 0 0 0 30 60 0 0\n"
    "-1 300 210 4 5 0 0 0 0 31 61 0 0\n"
    "#F1\n"
    "-1 104 201 1.1 2.05 0 0 0 0 30 60 0 0.2\n"
    "-1 302 211 4.1 5.1 0 0 0 0 31 61 0 0.2\n"
    "#F2\n"
    "-1 108 202 1.2 2.1 0 0 0 0 30 60 0 0.4\n"
    "#F3\n"
    "-1 112 203 1.3 2.15 0 0 0 0 30 60 0 0.6\n";
const char kCamera2[] =
    "#F0\n"
    "-1 50 80 1 2 0 0 0 0 20 40 0 0\n"
    "#F1\n"
    "-1 52 80 1.1 2.05 0 0 0 0 20 40 0 0.2\n"
    "#F2\n"
    "#F3\n"
    "-1 56 81 1.3 2.15 0 0 0 0 20 40 0 0.6\n";

const std::set<std::string> kKept = {"s_1.txt", "s_2.txt", "bin"};

bool staysInScratch(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a.find('/') != std::string::npos || a.find("..") != std::string::npos)
      return false;
  }
  return true;
}

std::vector<std::string> entriesOf(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  FUZZ_CHECK(dir != nullptr);
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Empties directory path, directories in it included.
void emptyDirectory(const std::string& path) {
  for (const std::string& inner : entriesOf(path)) {
    const std::string entry = path + "/" + inner;
    if (isDirectory(entry)) {
      emptyDirectory(entry);
      FUZZ_CHECK(rmdir(entry.c_str()) == 0);
    } else {
      FUZZ_CHECK(unlink(entry.c_str()) == 0);
    }
  }
}

// Everything a run wrote into the scratch directory (the tracker's files
// under names made of its arguments), and into a directory of it, which
// --work-dir makes or fills, with the directories of windows solved at
// once in either.
void removeLeftovers() {
  for (const std::string& name : entriesOf(fuzz::scratchDir())) {
    const std::string path = fuzz::scratchDir() + name;
    if (isDirectory(path)) {
      emptyDirectory(path);
      if (kKept.count(name) == 0) FUZZ_CHECK(rmdir(path.c_str()) == 0);
    } else if (kKept.count(name) == 0) {
      FUZZ_CHECK(unlink(path.c_str()) == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::writeScratch("s_1.txt", kCamera1, sizeof kCamera1 - 1);
  fuzz::writeScratch("s_2.txt", kCamera2, sizeof kCamera2 - 1);
  // An empty directory: a bare solver name is found nowhere.
  setenv("PATH", fuzz::scratchSubdir("bin").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args = fuzz::splitArguments(data, size, 16);
  if (!staysInScratch(args)) return 0;
  int status = -1;
  std::streambuf* err = std::cerr.rdbuf(nullptr);
  fuzz::inScratchDir(
      [&] { status = fuzz::runMain(mvtracker_main, "mvtracker", args); });
  std::cerr.rdbuf(err);
  std::cerr.clear();
  std::cout.clear();
  // Done, bad input, nothing solved, nothing to track: never a crash or
  // the status of a signal.
  FUZZ_CHECK(status >= 0 && status <= 3);
  removeLeftovers();
  return 0;
}
