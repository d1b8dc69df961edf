// mvtracker: loads one detection file per camera, then slides overlapping
// windows of frames over the sequence. Each window is written as a
// decomposed LP, handed to the solver, and the result files are rewritten.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "File.h"
#include "Set.h"
#include "VU4RU.h"

// Unused; kept as part of the driver's global state.
int MAX_RECOVER;

int ParseInputs(char** argv, CSet& SET);

namespace {

// The LP of a window grows with the square of its detections; beyond this
// many the solver takes too long, so windows are cut back from their end.
// --max-window-detections sets another cap, up to a largest one beyond
// which a window's LP would not fit in memory.
constexpr int kDefaultWindowDetections = 100;
constexpr int kLargestWindowDetections = 1000;
const char kWindowOption[] = "--max-window-detections";
// Persons are named by the 96 letter codes of the LP columns.
constexpr int kMaxPersons = 96;
// Every file name is assembled in one of the set's 256-byte buffers.
constexpr size_t kMaxName = sizeof(CSet::filename) - 1;

const char kUsage[] =
    "usage: mvtracker [--max-window-detections N] MAIN_DIR FILE TARNWELL_DIR "
    "nCam nObj RecoverFrames maxspeed maxspeed3D Nframes";

// atoi, but with out-of-range values clamped instead of undefined.
int toInt(const char* text) {
  const long v = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// A whole number in decimal and nothing else: no blank, no trailing text.
bool parseWhole(const char* text, long* v) {
  const char* digits = text + (text[0] == '-' || text[0] == '+');
  if (!std::isdigit(static_cast<unsigned char>(digits[0]))) return false;
  char* end = nullptr;
  errno = 0;
  *v = std::strtol(text, &end, 10);
  return *end == '\0' && errno != ERANGE;
}

// A count: a whole number of at least least. Text that is no number in
// full (as "abc", "12x" or "") is refused like a number out of range.
bool checkAtLeast(const char* name, const char* text, int least) {
  long v = 0;
  if (parseWhole(text, &v) && v >= least) return true;
  std::cout << name << " is " << text << "; it must be at least " << least
            << std::endl;
  return false;
}

// A speed threshold: a finite number in full.
bool checkNumber(const char* name, const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  const bool blank = std::isspace(static_cast<unsigned char>(text[0]));
  if (end != text && *end == '\0' && !blank && std::isfinite(v)) return true;
  std::cout << name << " is " << text << "; it must be a number" << std::endl;
  return false;
}

// Exactly nine arguments, and counts that make sense. Every bad argument
// is named, not only the first.
bool checkArguments(int argc, char** argv) {
  if (argc != 10) {
    std::cout << kUsage << std::endl;
    return false;
  }
  bool ok = checkAtLeast("nCam", argv[4], 1);
  long nObj = 0;
  if (!parseWhole(argv[5], &nObj) || nObj < 1 || nObj > kMaxPersons) {
    std::cout << "nObj is " << argv[5] << "; it must be between 1 and "
              << kMaxPersons << std::endl;
    ok = false;
  }
  ok = checkAtLeast("RecoverFrames", argv[6], 0) && ok;
  ok = checkNumber("maxspeed", argv[7]) && ok;
  ok = checkNumber("maxspeed3D", argv[8]) && ok;
  ok = checkAtLeast("Nframes", argv[9], 1) && ok;
  return ok;
}

// The options before the positional arguments: only
// --max-window-detections N. Sets *shift to the number of arguments they
// take. False after a message when the option has no value or a bad one;
// the positional arguments are checked in any case, so that every fault is
// named at once.
bool takeOptions(int argc, char** argv, int* cap, int* shift) {
  if (argc < 2 || std::strcmp(argv[1], kWindowOption) != 0) return true;
  if (argc < 3) {
    std::cout << kUsage << std::endl;
    return false;
  }
  *shift = 2;
  const char* text = argv[2];
  long v = 0;
  if (parseWhole(text, &v) && v >= 1 && v <= kLargestWindowDetections) {
    *cap = static_cast<int>(v);
    return true;
  }
  std::cout << kWindowOption << " is " << text
            << "; it must be a whole number from 1 to "
            << kLargestWindowDetections << std::endl;
  checkArguments(argc - 2, argv + 2);
  return false;
}

// Refuses, before anything is written, a MAIN_DIR or FILE that would make
// some file name of the run overflow the name buffers.
bool checkNameLengths(char** argv) {
  const std::string dir = argv[1];
  const std::string file = argv[2];
  const std::string last_cam = std::to_string(toInt(argv[4]));
  const std::string names[] = {
      dir + file + "_" + last_cam + ".txt",
      dir + "result_MV_" + file + "_" + last_cam + ".txt",
      dir + "subP_" + std::to_string(toInt(argv[5]) - 1) + ".cplex",
      dir + "costs.txt",
      dir + "master.cplex",
      dir + "guide_file",
      dir + "integerized_zeros",
      dir + "relaxed_solution",
  };
  const std::string& longest =
      *std::max_element(std::begin(names), std::end(names),
                        [](const std::string& a, const std::string& b) {
                          return a.size() < b.size();
                        });
  if (longest.size() > kMaxName) {
    std::cout << longest << ": name of " << longest.size()
              << " characters; the limit is " << kMaxName << std::endl;
    return false;
  }
  return true;
}

int frameDetections(const CSet& SET, int f) {
  int n = 0;
  for (const CCamera& camera : SET.frames[f].cam) {
    n += static_cast<int>(camera.objects2d.size());
  }
  return n;
}

int windowDetections(const CSet& SET, int fr_ini, int fr_end) {
  int n = 0;
  for (int f = fr_ini; f <= fr_end; f++) n += frameDetections(SET, f);
  return n;
}

// A frame over the cap can be in no window at all; say so once, up front.
void reportCrowdedFrames(const CSet& SET, int cap) {
  for (int f = 0; f < static_cast<int>(SET.frames.size()); f++) {
    const int n = frameDetections(SET, f);
    if (n <= cap) continue;
    std::cout << "Frame " << f << " holds " << n
              << " detections, more than a window can hold (" << cap
              << "); it is left unlabelled" << std::endl;
  }
}

// The labels that resetting an overlap cleared, in frame, camera and list
// order. A window that fails puts them back, so that it changes no label.
// Only a window that succeeds appends (interpolated) records, so the
// positions still match when they are put back.
class ClearedLabels {
 public:
  int first = 0;  // frames first .. last
  int last = -1;
  std::vector<int> labels;
};

// Frames fr_ini + 1 .. fr_end (the previous window's end) are solved again.
// Frame fr_ini keeps its identities and hypotheses: they anchor the window.
ClearedLabels resetOverlap(CSet& SET, int fr_ini, int fr_end) {
  ClearedLabels cleared;
  cleared.first = fr_ini + 1;
  cleared.last = fr_end;
  for (int f = fr_ini + 1; f <= fr_end; f++) {
    for (CCamera& camera : SET.frames[f].cam) {
      if (camera.objects2d.empty()) continue;
      for (CData& d : camera.objects2d) {
        cleared.labels.push_back(d.autoclass);
        d.autoclass = -1;
      }
      camera.cam2.clear();
    }
  }
  return cleared;
}

void restoreLabels(CSet& SET, const ClearedLabels& cleared) {
  size_t next = 0;
  for (int f = cleared.first; f <= cleared.last; f++) {
    for (CCamera& camera : SET.frames[f].cam) {
      if (camera.objects2d.empty()) continue;
      for (CData& d : camera.objects2d) {
        assert(next < cleared.labels.size());
        d.autoclass = cleared.labels[next++];
      }
    }
  }
  assert(next == cleared.labels.size());
}

int windowEnd(int fr_ini, int Nframes, int F) {
  return Nframes >= F - 1 - fr_ini ? F - 1 : fr_ini + Nframes;
}

// Lowers fr_end until the window holds at most the cap; ends below fr_ini
// when frame fr_ini alone holds more.
int capWindow(const CSet& SET, int fr_ini, int fr_end, int cap) {
  int total = windowDetections(SET, fr_ini, fr_end);
  while (total > cap) {
    total -= frameDetections(SET, fr_end);
    fr_end--;
  }
  return fr_end;
}

void clearCreated(CSet& SET, int fr_ini, int fr_end) {
  for (int f = fr_ini; f <= fr_end; f++) {
    for (CCamera& camera : SET.frames[f].cam) {
      for (CData& d : camera.objects2d) d.created = false;
    }
  }
}

const char* const kSolutionFiles[] = {"integerized_zeros", "relaxed_solution"};

// A solution file left by an earlier window must never pass for this one's.
bool removeStaleSolutions(const CSet& SET, std::string* reason) {
  for (const char* name : kSolutionFiles) {
    const std::string path = std::string(SET.MAIN_DIR) + name;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      *reason = "cannot remove the old " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// What the child reports through its close-on-exec pipe when it cannot
// become the solver; a successful exec closes the pipe unwritten.
struct StartFailure {
  int in_chdir;  // 1: changing into MAIN_DIR failed, 0: exec failed
  int error;
};

[[noreturn]] void becomeSolver(const CSet& SET, char* const* args, int fd) {
  StartFailure failure = {1, 0};
  // An empty MAIN_DIR means the files are in the current directory.
  if (SET.MAIN_DIR[0] == '\0' || chdir(SET.MAIN_DIR) == 0) {
    // execvp after chdir: a relative path is taken from MAIN_DIR and a bare
    // name is searched on PATH, just as a shell started there would do.
    execvp(args[0], args);
    failure.in_chdir = 0;
  }
  failure.error = errno;
  ssize_t ignored = write(fd, &failure, sizeof failure);
  (void)ignored;
  _exit(127);
}

std::string describeFailure(const CSet& SET, const StartFailure& failure) {
  std::string what = failure.in_chdir
                         ? std::string("cannot change into ") + SET.MAIN_DIR
                         : std::string(SET.TARNWELL_DIR);
  return "the solver could not be started: " + what + ": " +
         std::strerror(failure.error);
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) {
    return "the solver ended with exit status " +
           std::to_string(WEXITSTATUS(status));
  }
  return "the solver was ended by signal " + std::to_string(WTERMSIG(status));
}

// Runs TARNWELL_DIR -g guide_file in MAIN_DIR without a shell, so that no
// character of either name is interpreted, and waits for it.
bool startSolver(const CSet& SET, std::string* reason) {
  char dash_g[] = "-g";
  char guide[] = "guide_file";
  char* args[] = {SET.TARNWELL_DIR, dash_g, guide, nullptr};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *reason = std::string("the solver could not be started: pipe: ") +
              std::strerror(errno);
    return false;
  }
  std::cout.flush();
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) becomeSolver(SET, args, fds[1]);
  const int fork_error = errno;
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    *reason = std::string("the solver could not be started: fork: ") +
              std::strerror(fork_error);
    return false;
  }
  StartFailure failure;
  ssize_t got;
  do {
    got = read(fds[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    *reason = describeFailure(SET, failure);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *reason = describeStatus(status);
  return false;
}

// The integer answer is preferred; the relaxed one is what is left when the
// solver did not get as far as rounding.
bool chooseSolutionFile(CSet& SET, std::string* reason) {
  for (const char* name : kSolutionFiles) {
    const std::string path = std::string(SET.MAIN_DIR) + name;
    if (access(path.c_str(), F_OK) == 0) {
      std::snprintf(SET.ofilename, sizeof SET.ofilename, "%s", path.c_str());
      return true;
    }
  }
  *reason = "the solver left neither integerized_zeros nor relaxed_solution";
  return false;
}

// Returns true when SET.ofilename names this window's solution file.
bool runSolver(CSet& SET, int fr_ini, int fr_end) {
  std::string reason;
  bool ok = removeStaleSolutions(SET, &reason);
  if (ok) {
    std::cout << "cd " << SET.MAIN_DIR << "; " << SET.TARNWELL_DIR
              << " -g guide_file" << std::endl;
    ok = startSolver(SET, &reason) && chooseSolutionFile(SET, &reason);
  }
  if (!ok) {
    std::cout << "Frames " << fr_ini << " to " << fr_end << ": " << reason
              << "; their identities stay unchanged" << std::endl;
  }
  return ok;
}

// Returns true when the window's answer was read and its identities assigned.
bool solveWindow(CSet& SET, int fr_ini, int fr_end, std::vector<int>* Ncols) {
  // A window without detections would give the solver rows without terms.
  if (windowDetections(SET, fr_ini, fr_end) == 0) {
    std::cout << "No detection from FR " << fr_ini << " to FR " << fr_end
              << ": the window is neither written nor solved" << std::endl;
    return false;
  }
  std::cout << "Create the input file of the LP problem... with NObj = "
            << SET.nObj << " from FR " << fr_ini << " to FR " << fr_end
            << std::endl;
  *Ncols = CreateDWproblem(SET, fr_ini, fr_end, 0);
  if (Ncols->empty()) {
    // The writer has named the file it could not write; running the solver
    // now would solve stale or partial files.
    std::cout << "Frames " << fr_ini << " to " << fr_end
              << ": the LP files could not be written; their identities stay"
                 " unchanged"
              << std::endl;
    return false;
  }
  std::cout << Ncols->back() << std::endl;
  std::cout << "Solve LP problem... " << std::endl;
  if (!runSolver(SET, fr_ini, fr_end)) return false;
  std::cout << "Read the output CPLEX file and copy results to SET... "
            << std::endl;
  // A refused answer has been reported by the reader, which assigned
  // nothing.
  if (ReadCPLEXSolution(SET, fr_ini, fr_end, *Ncols) != 0) {
    std::cout << "Frames " << fr_ini << " to " << fr_end
              << ": the solver's answer was refused; their identities stay "
                 "unchanged"
              << std::endl;
    return false;
  }
  return true;
}

// A start that would leave the frames after last_end in no window (with
// RecoverFrames / 2 beyond a window's length, or after a window the cap cut
// short) moves back to the window before's last frame, which then anchors
// the identities as any overlap does; to the frame after it when that
// window was a single frame, so that the start still moves on. Said once.
int keepFramesCovered(int fr_ini, int fr_ini_old, int last_end, int F,
                      bool* told) {
  const int start = last_end > fr_ini_old ? last_end : last_end + 1;
  if (!*told) {
    std::cout << "Window start " << fr_ini << " would leave frames "
              << last_end + 1 << " to " << std::min(fr_ini - 1, F - 1)
              << " in no window; a window starts at the latest at the last "
                 "frame of the window before (here "
              << start << ")" << std::endl;
    *told = true;
  }
  return start;
}

// Returns false when a result file could not be written: the writer has
// named it, and every later window would fail the same way.
bool runWindows(CSet& SET, int Nframes, int cap) {
  const int F = static_cast<int>(SET.frames.size());
  std::vector<int> Ncols;
  int fr_ini = 0;
  int fr_end = 0;
  int fr_ini_old = -1;
  int last_end = -1;  // last frame of the window before, -1 before the first
  bool told = false;
  while (fr_end < F - 1) {
    // Every window starts after the previous one, even with RecoverFrames
    // below 2 or a window cut down to a single frame.
    if (fr_ini_old >= fr_ini) {
      fr_ini = fr_ini_old + std::max(1, SET.RecoverFrames / 2);
    }
    if (last_end >= 0 && fr_ini > last_end + 1) {
      fr_ini = keepFramesCovered(fr_ini, fr_ini_old, last_end, F, &told);
    }
    if (fr_ini_old >= 0) SET.Erase3DPossibilities(fr_ini_old, fr_ini);
    ClearedLabels cleared;
    if (fr_ini > 0) cleared = resetOverlap(SET, fr_ini, fr_end);
    fr_end = windowEnd(fr_ini, Nframes, F);
    if (fr_ini >= fr_end) {
      restoreLabels(SET, cleared);
      break;
    }
    fr_end = capWindow(SET, fr_ini, fr_end, cap);
    if (fr_end < fr_ini) {
      // Frame fr_ini alone is over the cap (reported at start): step past.
      restoreLabels(SET, cleared);
      fr_ini_old = fr_ini;
      last_end = fr_ini;
      fr_ini++;
      continue;
    }
    if (!solveWindow(SET, fr_ini, fr_end, &Ncols)) {
      restoreLabels(SET, cleared);
    }
    fr_ini_old = fr_ini;
    last_end = fr_end;
    clearCreated(SET, fr_ini, fr_end);
    if (!writeFileWithRectangle(SET)) {
      std::cout << "The run stops after frames " << fr_ini << " to " << fr_end
                << ": the result files cannot be written" << std::endl;
      return false;
    }
    fr_ini = fr_end - SET.RecoverFrames;
  }
  return true;
}

}  // namespace

// Fills the set from the command line and reads every camera's detection
// file. Returns Nframes, or -1 when a detection file is refused (the reader
// has said why).
int ParseInputs(char** argv, CSet& SET) {
  SET.filename[0] = '\0';
  SET.ofilename[0] = '\0';
  SET.costfile[0] = '\0';
  SET.MAIN_DIR = argv[1];
  SET.FILE = argv[2];
  SET.TARNWELL_DIR = argv[3];
  SET.nObj = toInt(argv[5]);
  std::snprintf(SET.costfile, sizeof SET.costfile, "%scosts.txt", SET.MAIN_DIR);
  SET.costs.open(SET.costfile, std::ios::out | std::ios::trunc);
  SET.RecoverFrames = toInt(argv[6]);
  SET.maxspeed = std::atof(argv[7]);
  SET.maxspeed3D = std::atof(argv[8]);
  SET.base_jump = 0.3;
  std::cout << "Base jump " << SET.base_jump << std::endl;
  for (int ncam = 0; ncam < SET.nCam; ncam++) {
    std::snprintf(SET.filename, sizeof SET.filename, "%s%s_%d.txt",
                  SET.MAIN_DIR, SET.FILE, ncam + 1);
    std::cout << SET.filename << std::endl;
    if (!readFileWithRectangle(SET, ncam)) return -1;
  }
  return toInt(argv[9]);
}

int main(int argc, char** argv) {
  int cap = kDefaultWindowDetections;
  int shift = 0;
  if (!takeOptions(argc, argv, &cap, &shift)) return 1;
  // From here on argv[1] .. argv[9] are the nine positional arguments.
  argc -= shift;
  argv += shift;
  if (!checkArguments(argc, argv) || !checkNameLengths(argv)) return 1;
  CSet SET(toInt(argv[4]));
  const int Nframes = ParseInputs(argv, SET);
  if (Nframes < 0) return 1;
  std::cout << "Maximum recovery frames:  " << SET.RecoverFrames << std::endl;
  std::cout << "Number of total objects:  " << SET.nObj << std::endl;
  std::cout << "Number of frames:  " << SET.frames.size() << std::endl;
  reportCrowdedFrames(SET, cap);
  const bool written = runWindows(SET, Nframes, cap);
  SET.costs.close();
  SET.eraseSet();
  return written ? 0 : 1;
}
