// Runs the mvtracker program on detection files copied into a fresh
// directory and checks its console lines, exit status and files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace {

const char kWindowLine[] =
    "Create the input file of the LP problem... with NObj = ";

std::string fixture(const std::string& name) {
  return std::string(TEST_DATA_DIR) + "/" + name;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& want) {
  for (const std::string& line : lines) {
    if (line == want) return true;
  }
  return false;
}

int countLinesStartingWith(const std::vector<std::string>& lines,
                           const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

struct RunResult {
  int status = -1;  // exit status; 128 + signal; -1 when it did not end
  std::string out;
  std::vector<std::string> lines;
  std::string err;  // standard error: progress, summary and outcome
  std::vector<std::string> err_lines;
};

// A child that runs longer than this has lost its way; it is killed so that
// a loop that never ends fails the test instead of hanging it.
constexpr int kGiveUpSeconds = 30;

// Reads the child's standard output and standard error until both end.
void readUntilEof(int out_fd, int err_fd, pid_t pid, RunResult* result) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
  char buffer[4096];
  pollfd p[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&result->out, &result->err};
  while (p[0].fd >= 0 || p[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(p, 2, static_cast<int>(left.count())) == 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "mvtracker did not end within " << kGiveUpSeconds
                    << " s";
      return;
    }
    for (int i = 0; i < 2; i++) {
      if (p[i].fd < 0 || p[i].revents == 0) continue;
      const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        p[i].fd = -1;
        continue;
      }
      into[i]->append(buffer, static_cast<size_t>(n));
    }
  }
}

// A started mvtracker whose output is still to be read.
struct Started {
  pid_t pid = -1;
  int out_fd = -1;
  int err_fd = -1;
};

// Starts mvtracker with args in the directory cwd; path, if not empty,
// replaces PATH in its environment. Its standard error goes to stderr_to
// when that is given, else to a pipe read by finishTracker. The stop
// signals get their default action, whatever the test runner left them.
Started startTracker(const std::vector<std::string>& args,
                     const std::string& cwd, const std::string& path = "",
                     int stderr_to = -1) {
  std::vector<char*> argv = {const_cast<char*>(MVTRACKER_PATH)};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; e++) {
    if (path.empty() || std::string(*e).rfind("PATH=", 0) != 0) {
      env_strings.push_back(*e);
    }
  }
  if (!path.empty()) env_strings.push_back("PATH=" + path);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(&e[0]);
  envp.push_back(nullptr);

  Started started;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return started;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(stderr_to >= 0 ? stderr_to : err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    ADD_FAILURE() << "fork failed";
    return started;
  }
  started.pid = pid;
  started.out_fd = out[0];
  started.err_fd = err[0];
  return started;
}

RunResult finishTracker(const Started& started) {
  RunResult result;
  if (started.pid < 0) return result;
  readUntilEof(started.out_fd, started.err_fd, started.pid, &result);
  close(started.out_fd);
  if (started.err_fd >= 0) close(started.err_fd);
  int status = 0;
  waitpid(started.pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  result.lines = splitLines(result.out);
  result.err_lines = splitLines(result.err);
  return result;
}

RunResult runTracker(const std::vector<std::string>& args,
                     const std::string& cwd, const std::string& path = "") {
  return finishTracker(startTracker(args, cwd, path));
}

// The windows of a run, as the driver announces them.
std::vector<std::pair<int, int>> windowsOf(const RunResult& run) {
  std::vector<std::pair<int, int>> windows;
  for (const std::string& line : run.lines) {
    if (line.rfind(kWindowLine, 0) != 0) continue;
    const size_t at = line.find(" from FR ");
    int a = -1, b = -1;
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at, " from FR %d to FR %d", &a, &b) != 2) {
      ADD_FAILURE() << "unexpected window line: " << line;
      continue;
    }
    windows.emplace_back(a, b);
  }
  return windows;
}

std::string describe(const std::vector<std::pair<int, int>>& windows) {
  std::string text;
  for (const auto& w : windows) {
    text += std::to_string(w.first) + "-" + std::to_string(w.second) + " ";
  }
  return text;
}

// A scratch directory holding the main directory of a run ("main/" unless
// a test asks for another name) and a working directory "elsewhere/deeper"
// that is not the main directory.
class TrackerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    ASSERT_EQ(0, mkdir(root_.file("elsewhere").c_str(), 0755));
    ASSERT_EQ(0, mkdir(root_.file("elsewhere/deeper").c_str(), 0755));
    useMainDir("main");
  }
  void useMainDir(const std::string& name) {
    main_ = root_.file(name) + "/";
    ASSERT_EQ(0, mkdir(main_.c_str(), 0755));
  }
  std::string cwd() const { return root_.file("elsewhere/deeper"); }
  std::string inMain(const std::string& name) const { return main_ + name; }
  // Starts mvtracker on MAIN_DIR's seq_1.txt (one person, RecoverFrames 2,
  // Nframes 3) with a solver whose first run answers answer_one_person.txt
  // and whose second run records its process id in solver.pid and waits;
  // returns once that id is there (or after kGiveUpSeconds).
  Started startWhileTheSecondWindowSolves() {
    if (!copyFile(fixture("runs/walk/answer_one_person.txt"),
                  inMain("answer.txt")) ||
        !writeFile(inMain("run_2.sh"),
                   "echo $$ > solver.pid.new\n"
                   "mv solver.pid.new solver.pid\n"
                   "exec sleep 300\n")) {
      ADD_FAILURE() << "cannot write the solver's files in " << main_;
      return Started{};
    }
    installSolver("scripted.sh", inMain("tw.sh"));
    const Started started = startTracker(
        {main_, "seq", inMain("tw.sh"), "1", "1", "2", "50", "2", "3"}, cwd());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
    while (started.pid > 0 && !pathExists(inMain("solver.pid")) &&
           std::chrono::steady_clock::now() < deadline) {
      usleep(10000);
    }
    return started;
  }

  void copyDetections(const std::string& from, int camera) {
    ASSERT_TRUE(copyFile(fixture(from),
                         inMain("seq_" + std::to_string(camera) + ".txt")));
  }
  // Copies a fake solver to path, executable whatever git kept of its mode,
  // with the script it sources beside it.
  void installSolver(const std::string& name, const std::string& path,
                     mode_t mode = 0755) {
    ASSERT_TRUE(copyFile(fixture("solvers/" + name), path, mode));
    const std::string dir = path.substr(0, path.rfind('/') + 1);
    ASSERT_TRUE(
        copyFile(fixture("solvers/record_call.sh"), dir + "record_call.sh"));
  }
  // A solver that answers every window validly, choosing nothing: for
  // tests about the windows themselves, whose runs must succeed.
  std::string answeringSolver() {
    const std::string path = root_.file("zeros.sh");
    installSolver("zeros.sh", path);
    return path;
  }
  // One detection file in which frame f holds counts[f] detections.
  void writeCounts(const std::vector<int>& counts) {
    std::string text;
    for (size_t f = 0; f < counts.size(); f++) {
      text += "#F" + std::to_string(f) + "\n";
      for (int i = 0; i < counts[f]; i++) {
        text += std::to_string(static_cast<int>(f)) + " " +
                std::to_string(10 + 3 * i) + " 20 " + std::to_string(i) +
                " 1 0 0 0 0 5 5 0 " + std::to_string(f) + ".5\n";
      }
    }
    ASSERT_TRUE(writeFile(inMain("seq_1.txt"), text));
  }
  // One window at a time: these runs follow the solver's starts one by
  // one, with fake solvers that keep their state in the directory they run
  // in, which windows solved beside others would not share.
  RunResult run(const std::string& solver, const std::string& nCam,
                const std::string& nObj, const std::string& RecoverFrames,
                const std::string& Nframes, const std::string& path = "") {
    return runTracker({"--windows-at-once", "1", main_, "seq", solver, nCam,
                       nObj, RecoverFrames, "50", "2", Nframes},
                      cwd(), path);
  }

  ScratchDir root_{"mvtracker_run"};
  std::string main_;
};

struct WindowCase {
  const char* name;
  std::vector<int> counts;  // detections per frame, one camera
  int RecoverFrames;
  int Nframes;
  std::vector<std::pair<int, int>> windows;
  std::vector<int> crowded;         // frames reported as over the cap
  const char* uncovered = nullptr;  // the one line about a clamped start
  int status = 0;
  // --strict-window-cap: the cap cuts windows to fewer frames than the
  // overlap and leaves crowded frames out. The rows before the default
  // ones keep to it.
  bool strict = true;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class WindowSequence : public TrackerRun,
                       public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowSequence, FollowsOverlapCapAndProgress) {
  const WindowCase& c = GetParam();
  writeCounts(c.counts);
  std::vector<std::string> args = {
      main_, "seq", answeringSolver(),
      "1",   "1",   std::to_string(c.RecoverFrames),
      "50",  "2",   std::to_string(c.Nframes)};
  if (c.strict) args.insert(args.begin(), "--strict-window-cap");
  const RunResult r = runTracker(args, cwd());
  ASSERT_EQ(c.status, r.status) << r.out;
  EXPECT_EQ(describe(c.windows), describe(windowsOf(r))) << r.out;
  for (int f : c.crowded) {
    const std::string said =
        c.strict ? " detections, more than a window can hold (100); it is "
                   "left unlabelled"
                 : " detections, more than the cap (100); the windows around "
                   "it hold more";
    EXPECT_TRUE(hasLine(r.lines, "Frame " + std::to_string(f) + " holds " +
                                     std::to_string(c.counts[f]) + said))
        << r.out;
  }
  EXPECT_EQ(static_cast<int>(c.crowded.size()),
            countLinesStartingWith(r.lines, "Frame "));
  EXPECT_EQ(c.uncovered != nullptr ? 1 : 0,
            countLinesStartingWith(r.lines, "Window start "))
      << r.out;
  if (c.uncovered != nullptr) {
    EXPECT_TRUE(hasLine(r.lines, c.uncovered)) << r.out;
  }
  EXPECT_TRUE(hasLine(r.lines,
                      "Number of frames:  " + std::to_string(c.counts.size())));
  // Result files are rewritten after each window, and only then.
  EXPECT_EQ(!c.windows.empty(), pathExists(inMain("result_MV_seq_1.txt")));
}

std::vector<int> repeat(int count, int n) { return std::vector<int>(n, count); }

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Driver, WindowSequence,
    ::testing::Values(
        // Windows of Nframes + 1 frames, each starting RecoverFrames before
        // the previous one ended; the last is cut at the last frame.
        WindowCase{"overlap",
                   repeat(1, 30),
                   4,
                   10,
                   {{0, 10}, {6, 16}, {12, 22}, {18, 28}, {24, 29}},
                   {}},
        // 100 detections are allowed: the first window ends at 3; 3 - 5
        // does not lie after 0, so the start moves to 0 + 5 / 2.
        WindowCase{"start_moves_on",
                   join(repeat(25, 4), repeat(1, 8)),
                   5,
                   10,
                   {{0, 3}, {2, 11}},
                   {}},
        // 101 are not.
        WindowCase{"cap_at_101",
                   join({25, 25, 25, 26}, repeat(1, 8)),
                   5,
                   10,
                   {{0, 2}, {2, 11}},
                   {}},
        // 150 detections in the first eleven frames: cut back to 90.
        WindowCase{
            "cap_150", repeat(15, 11), 2, 10, {{0, 5}, {3, 8}, {6, 10}}, {}},
        // Windows of one frame each: the start still moves on.
        WindowCase{"single_frames_R0",
                   repeat(60, 4),
                   0,
                   10,
                   {{0, 0}, {1, 1}, {2, 2}},
                   {}},
        WindowCase{"single_frames_R1",
                   repeat(60, 4),
                   1,
                   10,
                   {{0, 0}, {1, 1}, {2, 2}},
                   {}},
        // A frame over the cap is stepped over and reported.
        WindowCase{"crowded_middle_R4",
                   {1, 1, 150, 1, 1, 1},
                   4,
                   10,
                   {{0, 1}, {3, 5}},
                   {2}},
        WindowCase{"crowded_middle_R0",
                   {1, 1, 150, 1, 1, 1},
                   0,
                   10,
                   {{0, 1}, {1, 1}, {3, 5}},
                   {2}},
        WindowCase{"crowded_middle_R1",
                   {1, 1, 150, 1, 1, 1},
                   1,
                   10,
                   {{0, 1}, {1, 1}, {3, 5}},
                   {2}},
        WindowCase{
            "crowded_last_R0", {1, 1, 1, 150}, 0, 10, {{0, 2}, {2, 2}}, {3}},
        WindowCase{"crowded_last_R1",
                   {1, 1, 1, 150},
                   1,
                   10,
                   {{0, 2}, {1, 2}, {2, 2}},
                   {3}},
        WindowCase{"crowded_first", {150, 1, 1}, 4, 10, {{1, 2}}, {0}},
        WindowCase{"two_crowded",
                   {1, 101, 1, 120, 1},
                   0,
                   10,
                   {{0, 0}, {2, 2}},  // the last frame alone is no window
                   {1, 3}},
        // Half of RecoverFrames (8) is more than a window moves on: each
        // window starts at the last frame of the one before, so that frames
        // 7, 13 and 19 are not left out.
        WindowCase{"recover_beyond_window",
                   repeat(1, 20),
                   16,
                   6,
                   {{0, 6}, {6, 12}, {12, 18}, {18, 19}},
                   {},
                   "Window start 8 would leave frames 7 to 7 in no window; a "
                   "window starts at the latest at the last frame of the "
                   "window before (here 6)"},
        // The cap cuts the first window to 0-1; 0 + 10 / 2 would skip
        // frames 2 to 4.
        WindowCase{"cap_then_far_start",
                   join(repeat(50, 2), repeat(1, 10)),
                   10,
                   10,
                   {{0, 1}, {1, 11}},
                   {},
                   "Window start 5 would leave frames 2 to 4 in no window; a "
                   "window starts at the latest at the last frame of the "
                   "window before (here 1)"},
        // Windows of one frame each, the start moved on by 5: the next
        // frame, never a later one.
        WindowCase{"single_frames_R10",
                   repeat(60, 4),
                   10,
                   10,
                   {{0, 0}, {1, 1}, {2, 2}},
                   {},
                   "Window start 5 would leave frames 1 to 3 in no window; a "
                   "window starts at the latest at the last frame of the "
                   "window before (here 1)"},
        // Fewer than two frames: nothing to solve, said with status 3.
        WindowCase{"one_frame", {3}, 4, 10, {}, {}, nullptr, 3},
        // By default no window is cut below RecoverFrames + 1 frames, and
        // one the cap cut still moves the next on by Nframes -
        // RecoverFrames, to its own last frame at the latest.
        WindowCase{"default_cap_keeps_overlap",
                   join({25, 25, 25, 26}, repeat(1, 8)),
                   5,
                   10,
                   {{0, 5}, {5, 11}},
                   {},
                   nullptr,
                   0,
                   false},
        WindowCase{"default_cap_150",
                   repeat(15, 11),
                   2,
                   10,
                   {{0, 5}, {5, 10}},
                   {},
                   nullptr,
                   0,
                   false},
        WindowCase{"default_single_frames_R1",
                   repeat(60, 4),
                   1,
                   10,
                   {{0, 1}, {1, 2}, {2, 3}},
                   {},
                   nullptr,
                   0,
                   false},
        // A frame over the cap is solved in a window over the cap.
        WindowCase{"default_crowded_middle_R4",
                   {1, 1, 150, 1, 1, 1},
                   4,
                   10,
                   {{0, 4}, {4, 5}},
                   {2},
                   nullptr,
                   0,
                   false},
        WindowCase{"default_two_crowded",
                   {1, 101, 1, 120, 1},
                   0,
                   10,
                   {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
                   {1, 3},
                   nullptr,
                   0,
                   false}),
    [](const ::testing::TestParamInfo<WindowCase>& info) {
      return std::string(info.param.name);
    });

// After a window, frame fr_ini keeps its identities and frames fr_ini + 1 to
// the old end are set back to -1 for the next window. Every answer chooses
// nothing, so the result files show exactly which frames were reset.
TEST_F(TrackerRun, ResetsTheOverlapButNotItsFirstFrame) {
  writeCounts(repeat(1, 30));  // detection of frame f has id f
  installSolver("zeros.sh", root_.file("tw.sh"));
  const RunResult r = run(root_.file("tw.sh"), "1", "1", "4", "10");
  ASSERT_EQ(0, r.status) << r.out;
  const std::vector<std::string> lines =
      splitLines(readFile(inMain("result_MV_seq_1.txt")));
  ASSERT_EQ(90u, lines.size());  // header, detection, empty line per frame
  for (int f = 0; f < 30; f++) {
    SCOPED_TRACE(f);
    EXPECT_EQ("#F" + std::to_string(f), lines[3 * f]);
    const bool reset = (f >= 7 && f <= 10) || (f >= 13 && f <= 16) ||
                       (f >= 19 && f <= 22) || (f >= 25 && f <= 28);
    const int id = reset ? -1 : f;
    EXPECT_EQ(std::to_string(id) + " ",
              lines[3 * f + 1].substr(0, 1 + std::to_string(id).size()));
    EXPECT_EQ("", lines[3 * f + 2]);
  }
}

// The autoclass column of a result file, frame by frame.
std::vector<std::vector<std::string>> labelsOf(const std::string& result) {
  std::vector<std::vector<std::string>> labels;
  for (const std::string& line : splitLines(result)) {
    if (line.rfind("#F", 0) == 0) {
      labels.emplace_back();
    } else if (!line.empty() && !labels.empty()) {
      labels.back().push_back(line.substr(0, line.find(' ')));
    }
  }
  return labels;
}

// One camera, one person, windows 0-3 and 1-4 (RecoverFrames 2, Nframes 3).
// The first window's answer tracks the first detection of every frame; the
// second window fails in each way below and must leave every label as the
// first window left it, those of its overlap (frames 2 and 3) included.
TEST_F(TrackerRun, AFailedWindowChangesNoLabel) {
  const struct {
    const char* what;
    const char* run2;  // what the fake solver does on its second run
    const char* reason;
  } kCases[] = {
      {"exit status", "exit 3", "the solver ended with exit status 3"},
      {"signal", "kill -KILL $$", "the solver was ended by signal 9"},
      {"no answer", "exit 0",
       "the solver left neither integerized_zeros nor relaxed_solution"},
      {"unreadable answer", "printf 'a0 x\\n' > integerized_zeros; exit 0",
       "the solver's answer was refused"},
      {"fractional answer", "printf 'a0 0.5\\n' > integerized_zeros; exit 0",
       "the solver's answer was refused"},
      {"empty answer", ": > integerized_zeros; exit 0",
       "the solver's answer was refused"},
      {"answer cut in half",
       "head -n 17 answer.txt > integerized_zeros; exit 0",
       "the solver's answer was refused"},
      {"value 2", "sed 's/^a0.*/a0 2/' answer.txt > integerized_zeros; exit 0",
       "the solver's answer was refused"},
      // Opening a FIFO for reading would wait for a writer for ever.
      {"FIFO answer", "mkfifo integerized_zeros; exit 0",
       "the solver's answer was refused"},
      {"another person's names",
       "sed 's/^a/b/' answer.txt > integerized_zeros; exit 0",
       "the solver's answer was refused"},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    useMainDir("case" + std::to_string(n++));
    copyDetections("runs/walk/seq_1.txt", 1);
    ASSERT_TRUE(copyFile(fixture("runs/walk/answer_one_person.txt"),
                         inMain("answer.txt")));
    ASSERT_TRUE(writeFile(inMain("run_2.sh"), std::string(c.run2) + "\n"));
    installSolver("scripted.sh", inMain("tw.sh"));
    const RunResult r = run(inMain("tw.sh"), "1", "1", "2", "3");
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ("0-3 1-4 ", describe(windowsOf(r)));
    EXPECT_TRUE(hasLine(r.lines, std::string("Frames 1 to 4: ") + c.reason +
                                     "; their identities stay unchanged"))
        << r.out;
    const std::string before = readFile(inMain("before_2"));
    const std::vector<std::vector<std::string>> want = {
        {"0", "-1"}, {"0", "-1"}, {"0", "-1"}, {"0", "-1"}, {"-1", "-1"}};
    ASSERT_EQ(want, labelsOf(before)) << before;
    EXPECT_EQ(before, readFile(inMain("result_MV_seq_1.txt")));
  }
}

TEST_F(TrackerRun, PrintsTheStartUpLines) {
  copyDetections("runs/walk/seq_1.txt", 1);
  copyDetections("runs/walk/seq_2.txt", 2);
  const RunResult r = run(answeringSolver(), "2", "3", "4", "2");
  ASSERT_EQ(0, r.status) << r.out;
  ASSERT_GE(r.lines.size(), 6u);
  EXPECT_EQ("Base jump 0.3", r.lines[0]);
  EXPECT_EQ(inMain("seq_1.txt"), r.lines[1]);
  EXPECT_EQ(inMain("seq_2.txt"), r.lines[2]);
  EXPECT_EQ("Maximum recovery frames:  4", r.lines[3]);
  EXPECT_EQ("Number of total objects:  3", r.lines[4]);
  EXPECT_EQ("Number of frames:  5", r.lines[5]);
  EXPECT_TRUE(pathExists(inMain("costs.txt")));
  EXPECT_EQ("", readFile(inMain("costs.txt")));
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;   // "DIR" stands for the main directory
  std::vector<std::string> lines;  // the whole output
};

const char kUsage[] =
    "usage: mvtracker [-h] [--keep-floor-columns] "
    "[--anchor-hypotheses-once] [--max-window-detections N] "
    "[--strict-window-cap] [--show-solver-output] [--solver-time-limit S] "
    "[--image-only-links] [--labels-per-camera] [--ground-error M] "
    "[--graded-ground-links] [--carry-by-position] [--carry-by-shared-frames] "
    "[--keep-solved-blocks] [--keep-one-frame-swaps] [--strict-ended-labels] "
    "[--recent-ended-labels-only] [--no-block-joins] [--agreement-by-spread] "
    "[--3d-links-by-camera] [--hypothesis-error M] "
    "[--work-dir DIR] [--windows-at-once N] "
    "MAIN_DIR FILE TARNWELL_DIR "
    "nCam nObj "
    "RecoverFrames maxspeed maxspeed3D "
    "Nframes";

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public TrackerRun,
                    public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(CommandLine, RefusesWithAMessageAndStatus1) {
  copyDetections("runs/walk/seq_1.txt", 1);
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    if (a == "DIR") a = main_;
  }
  const RunResult r = runTracker(args, cwd());
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(GetParam().lines, r.lines);
  EXPECT_FALSE(pathExists(inMain("costs.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Driver, CommandLine,
    ::testing::Values(
        ArgumentCase{"none", {}, {kUsage}},
        ArgumentCase{"eight",
                     {"DIR", "seq", "true", "1", "1", "4", "50", "2"},
                     {kUsage}},
        ArgumentCase{
            "ten",
            {"DIR", "seq", "true", "1", "1", "4", "50", "2", "10", "x"},
            {kUsage}},
        ArgumentCase{"nCam_0",
                     {"DIR", "seq", "true", "0", "1", "4", "50", "2", "10"},
                     {"nCam is 0; it must be at least 1"}},
        ArgumentCase{"nCam_text",
                     {"DIR", "seq", "true", "two", "1", "4", "50", "2", "10"},
                     {"nCam is two; it must be at least 1"}},
        ArgumentCase{"nObj_0",
                     {"DIR", "seq", "true", "1", "0", "4", "50", "2", "10"},
                     {"nObj is 0; it must be between 1 and 96"}},
        ArgumentCase{"nObj_97",
                     {"DIR", "seq", "true", "1", "97", "4", "50", "2", "10"},
                     {"nObj is 97; it must be between 1 and 96"}},
        ArgumentCase{
            "nObj_huge",
            {"DIR", "seq", "true", "1", "99999999999", "4", "50", "2", "10"},
            {"nObj is 99999999999; it must be between 1 and 96"}},
        ArgumentCase{"RecoverFrames_negative",
                     {"DIR", "seq", "true", "1", "1", "-1", "50", "2", "10"},
                     {"RecoverFrames is -1; it must be at least 0"}},
        ArgumentCase{"Nframes_0",
                     {"DIR", "seq", "true", "1", "1", "4", "50", "2", "0"},
                     {"Nframes is 0; it must be at least 1"}},
        // Numbers in full: text after a number, a blank before it, or no
        // number at all is refused like a value out of range.
        ArgumentCase{"nCam_trailing_text",
                     {"DIR", "seq", "true", "2x", "1", "4", "50", "2", "10"},
                     {"nCam is 2x; it must be at least 1"}},
        ArgumentCase{"nObj_leading_blank",
                     {"DIR", "seq", "true", "1", " 3", "4", "50", "2", "10"},
                     {"nObj is  3; it must be between 1 and 96"}},
        ArgumentCase{"RecoverFrames_text",
                     {"DIR", "seq", "true", "1", "1", "abc", "50", "2", "10"},
                     {"RecoverFrames is abc; it must be at least 0"}},
        ArgumentCase{"RecoverFrames_fraction",
                     {"DIR", "seq", "true", "1", "1", "2.5", "50", "2", "10"},
                     {"RecoverFrames is 2.5; it must be at least 0"}},
        ArgumentCase{"Nframes_empty",
                     {"DIR", "seq", "true", "1", "1", "4", "50", "2", ""},
                     {"Nframes is ; it must be at least 1"}},
        ArgumentCase{"speeds_not_numbers",
                     {"DIR", "seq", "true", "1", "1", "4", "fast", "2m", "10"},
                     {"maxspeed is fast; it must be a number",
                      "maxspeed3D is 2m; it must be a number"}},
        ArgumentCase{"speeds_empty_and_nan",
                     {"DIR", "seq", "true", "1", "1", "4", "", "nan", "10"},
                     {"maxspeed is ; it must be a number",
                      "maxspeed3D is nan; it must be a number"}},
        // Speeds of 0 would make every link implausible, and speeds beyond
        // single precision every link plausible (or none): refused with
        // the unit.
        ArgumentCase{"speeds_zero_and_negative",
                     {"DIR", "seq", "true", "1", "1", "4", "0", "-2", "10"},
                     {"maxspeed is 0; it must be a positive number of pixels "
                      "per second, from 1.17549e-38 to 3.40282e+38",
                      "maxspeed3D is -2; it must be a positive number of "
                      "world units per second, from 1.17549e-38 to "
                      "3.40282e+38"}},
        ArgumentCase{
            "speeds_tiny_and_huge",
            {"DIR", "seq", "true", "1", "1", "4", "1e-300", "1e300", "10"},
            {"maxspeed is 1e-300; it must be a positive number of "
             "pixels per second, from 1.17549e-38 to 3.40282e+38",
             "maxspeed3D is 1e300; it must be a positive number of "
             "world units per second, from 1.17549e-38 to "
             "3.40282e+38"}},
        ArgumentCase{"speeds_negative_zero_and_inf",
                     {"DIR", "seq", "true", "1", "1", "4", "-0", "inf", "10"},
                     {"maxspeed is -0; it must be a positive number of pixels "
                      "per second, from 1.17549e-38 to 3.40282e+38",
                      "maxspeed3D is inf; it must be a number"}},
        // The window cap: a whole number from 1 to 1000, before the nine.
        ArgumentCase{
            "cap_without_value", {"--max-window-detections"}, {kUsage}},
        ArgumentCase{"cap_and_eight",
                     {"--max-window-detections", "50", "DIR", "seq", "true",
                      "1", "1", "4", "50", "2"},
                     {kUsage}},
        ArgumentCase{"cap_0",
                     {"--max-window-detections", "0", "DIR", "seq", "true", "1",
                      "1", "4", "50", "2", "10"},
                     {"--max-window-detections is 0; it must be a whole "
                      "number from 1 to 1000"}},
        ArgumentCase{"cap_1001",
                     {"--max-window-detections", "1001", "DIR", "seq", "true",
                      "1", "1", "4", "50", "2", "10"},
                     {"--max-window-detections is 1001; it must be a whole "
                      "number from 1 to 1000"}},
        ArgumentCase{"cap_text",
                     {"--max-window-detections", "many", "DIR", "seq", "true",
                      "1", "1", "4", "50", "2", "10"},
                     {"--max-window-detections is many; it must be a whole "
                      "number from 1 to 1000"}},
        ArgumentCase{"cap_trailing_text",
                     {"--max-window-detections", "50x", "DIR", "seq", "true",
                      "1", "1", "4", "50", "2", "10"},
                     {"--max-window-detections is 50x; it must be a whole "
                      "number from 1 to 1000"}},
        ArgumentCase{"cap_empty",
                     {"--max-window-detections", "", "DIR", "seq", "true", "1",
                      "1", "4", "50", "2", "10"},
                     {"--max-window-detections is ; it must be a whole number "
                      "from 1 to 1000"}},
        ArgumentCase{"cap_negative_and_nCam_0",
                     {"--max-window-detections", "-5", "DIR", "seq", "true",
                      "0", "1", "4", "50", "2", "10"},
                     {"--max-window-detections is -5; it must be a whole "
                      "number from 1 to 1000",
                      "nCam is 0; it must be at least 1"}},
        ArgumentCase{"at_once_0",
                     {"--windows-at-once", "0", "DIR", "seq", "true", "1", "1",
                      "4", "50", "2", "10"},
                     {"--windows-at-once is 0; it must be a whole number from "
                      "1 to 16"}},
        ArgumentCase{"at_once_17",
                     {"--windows-at-once", "17", "DIR", "seq", "true", "1", "1",
                      "4", "50", "2", "10"},
                     {"--windows-at-once is 17; it must be a whole number "
                      "from 1 to 16"}},
        ArgumentCase{"at_once_without_value", {"--windows-at-once"}, {kUsage}},
        ArgumentCase{"ground_error_0",
                     {"--ground-error", "0", "DIR", "seq", "true", "1", "1",
                      "4", "50", "2", "10"},
                     {"--ground-error is 0; it must be a positive number of "
                      "world units (metres)"}},
        ArgumentCase{"ground_error_nan",
                     {"--ground-error", "nan", "DIR", "seq", "true", "1", "1",
                      "4", "50", "2", "10"},
                     {"--ground-error is nan; it must be a positive number of "
                      "world units (metres)"}},
        ArgumentCase{
            "ground_error_without_value", {"--ground-error"}, {kUsage}},
        ArgumentCase{"hypothesis_error_0",
                     {"--hypothesis-error", "0", "DIR", "seq", "true", "1", "1",
                      "4", "50", "2", "10"},
                     {"--hypothesis-error is 0; it must be a positive number "
                      "of world units (metres)"}},
        ArgumentCase{
            "hypothesis_error_without_value", {"--hypothesis-error"}, {kUsage}},
        // After the nine it is no option, just a tenth argument.
        ArgumentCase{"cap_last",
                     {"DIR", "seq", "true", "1", "1", "4", "50", "2", "10",
                      "--max-window-detections", "50"},
                     {kUsage}},
        ArgumentCase{"all_at_once",
                     {"DIR", "seq", "true", "0", "100", "-2", "50", "2", "-5"},
                     {"nCam is 0; it must be at least 1",
                      "nObj is 100; it must be between 1 and 96",
                      "RecoverFrames is -2; it must be at least 0",
                      "Nframes is -5; it must be at least 1"}}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) {
      return std::string(info.param.name);
    });

// --max-window-detections replaces the cap of 100 everywhere: in cutting
// windows back and in the message about a frame over the cap.
TEST_F(TrackerRun, CapsWindowsAtTheGivenNumberOfDetections) {
  const struct {
    const char* cap;  // nullptr: the option is not given
    bool strict;      // --strict-window-cap
    std::vector<int> counts;
    std::string windows;
    std::vector<std::string> crowded;  // the lines about frames over the cap
  } kCases[] = {
      // Frames 0-3 hold 101 detections: strictly, 0-2 is the longest
      // window; otherwise windows keep RecoverFrames + 1 frames.
      {nullptr, false, join({25, 25, 25, 26}, repeat(1, 8)), "0-4 4-11 ", {}},
      {"100", true, join({25, 25, 25, 26}, repeat(1, 8)), "0-2 2-11 ", {}},
      // 50 per window, strictly: 0-1 (50), then 2-2 since 25 + 26 is over.
      {"50", true, join({25, 25, 25, 26}, repeat(1, 8)), "0-1 2-2 3-11 ", {}},
      // Otherwise no window is cut below RecoverFrames + 1 = 5 frames (102
      // detections), and the next one still moves on by the step of 6, to
      // the last frame of the window before at the latest.
      {"50", false, join({25, 25, 25, 26}, repeat(1, 8)), "0-4 4-11 ", {}},
      {"5",
       true,
       {1, 6, 1, 1},
       "0-0 2-3 ",
       {"Frame 1 holds 6 detections, more than a window can hold (5); it is "
        "left unlabelled"}},
      {"5",
       false,
       {1, 6, 1, 1},
       "0-3 ",
       {"Frame 1 holds 6 detections, more than the cap (5); the windows "
        "around it hold more"}},
      // 1000 is allowed: one window holds all 103 detections.
      {"1000", false, join({25, 25, 25, 26}, repeat(1, 8)), "0-10 6-11 ", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.cap == nullptr ? "none" : c.cap) +
                 (c.strict ? " strict" : ""));
    writeCounts(c.counts);
    std::vector<std::string> args = {
        main_, "seq", answeringSolver(), "1", "1", "4", "50", "2", "10"};
    if (c.cap != nullptr) {
      args.insert(args.begin(), {"--max-window-detections", c.cap});
    }
    if (c.strict) args.insert(args.begin(), "--strict-window-cap");
    const RunResult r = runTracker(args, cwd());
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ(c.windows, describe(windowsOf(r)));
    std::vector<std::string> crowded;
    for (const std::string& line : r.lines) {
      if (line.rfind("Frame ", 0) == 0) crowded.push_back(line);
    }
    EXPECT_EQ(c.crowded, crowded);
  }
}

TEST_F(TrackerRun, AcceptsTheLimitsOfTheCounts) {
  copyDetections("runs/walk/seq_1.txt", 1);
  const RunResult r = run(answeringSolver(), "1", "96", "0", "1");
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(hasLine(r.lines, "Number of total objects:  96"));
  EXPECT_TRUE(hasLine(r.lines, "Maximum recovery frames:  0"));
  EXPECT_EQ("0-1 1-2 2-3 3-4 ", describe(windowsOf(r)));
}

// A main directory whose path has exactly `length` characters, trailing
// separator included.
std::string makeDirOfLength(const std::string& root, size_t length) {
  std::string dir = root;
  while (dir.size() + 1 < length) {
    const size_t part = std::min<size_t>(100, length - dir.size() - 2);
    dir += "/" + std::string(part == 0 ? 1 : part, 'd');
    if (mkdir(dir.c_str(), 0755) != 0) return "";
  }
  return dir + "/";
}

TEST_F(TrackerRun, RefusesNamesLongerThanTheNameBuffers) {
  // The longest name of the run is MAIN_DIR + "result_MV_seq_1.txt", 19
  // characters past the directory; the buffers hold 255.
  const struct {
    const char* what;
    size_t dir_length;
    std::string file;
    bool accepted;
  } kCases[] = {
      {"longest name of 255", 255 - 19, "seq", true},
      {"longest name of 256", 256 - 19, "seq", false},
      {"long FILE", 40, std::string(230, 'f'), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch("mvtracker_run");
    const std::string dir = makeDirOfLength(scratch.path(), c.dir_length);
    ASSERT_EQ(c.dir_length, dir.size());
    ASSERT_TRUE(copyFile(fixture("runs/walk/seq_1.txt"),
                         dir + c.file.substr(0, 200) + "_1.txt") ||
                !c.accepted);
    const RunResult r = runTracker(
        {dir, c.file, answeringSolver(), "1", "1", "4", "50", "2", "10"},
        cwd());
    if (c.accepted) {
      EXPECT_EQ(0, r.status) << r.out;
      EXPECT_TRUE(pathExists(dir + "result_MV_seq_1.txt"));
      continue;
    }
    const std::string name = dir + "result_MV_" + c.file + "_1.txt";
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(std::vector<std::string>{name + ": name of " +
                                       std::to_string(name.size()) +
                                       " characters; the limit is 255"},
              r.lines);
    EXPECT_FALSE(pathExists(dir + "costs.txt"));
  }
}

// Refused detection files end the run before any window is solved.
TEST_F(TrackerRun, RefusesDetectionFilesItCannotUse) {
  const struct {
    const char* what;
    const char* cam1;
    const char* cam2;  // nullptr: no file
    int nCam;
    std::vector<std::string> tail;  // last lines of the output
  } kCases[] = {
      {"missing file",
       "runs/walk/seq_1.txt",
       nullptr,
       2,
       {"Problems on file opening",
        "MAIN/seq_2.txt: cannot open the detection file of camera 2"}},
      {"more blocks",
       "detections/cams_1.txt",
       "detections/cams_2_more.txt",
       2,
       {"MAIN/seq_2.txt: 4 frame blocks, but MAIN/seq_1.txt has 3"}},
      {"fewer blocks",
       "detections/cams_1.txt",
       "detections/cams_2_fewer.txt",
       2,
       {"MAIN/seq_2.txt: 2 frame blocks, but MAIN/seq_1.txt has 3"}},
      {"long line",
       "detections/line_256.txt",
       nullptr,
       1,
       {"MAIN/seq_1.txt:3: line of 256 characters; the limit is 255"}},
      {"short line in camera 2",
       "detections/cams_1.txt",
       "detections/twelve_numbers.txt",
       2,
       {"MAIN/seq_2.txt:3: the detection line ends after 12 numbers; timet "
        "(column 13) is missing"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::remove(inMain("seq_2.txt").c_str());
    copyDetections(c.cam1, 1);
    if (c.cam2 != nullptr) copyDetections(c.cam2, 2);
    const RunResult r = run("true", std::to_string(c.nCam), "1", "4", "10");
    EXPECT_EQ(1, r.status);
    ASSERT_GE(r.lines.size(), c.tail.size());
    for (size_t i = 0; i < c.tail.size(); i++) {
      std::string want = c.tail[i];
      for (size_t at; (at = want.find("MAIN/")) != std::string::npos;) {
        want.replace(at, 5, main_);
      }
      EXPECT_EQ(want, r.lines[r.lines.size() - c.tail.size() + i]);
    }
    EXPECT_TRUE(windowsOf(r).empty());
    EXPECT_FALSE(pathExists(inMain("result_MV_seq_1.txt")));
  }
}

// Detection files that are not regular files, and one far too large to
// read as a line: refused at once with status 1, before any window. (A FIFO
// used to block the open, a directory to read as a file without frames,
// and a file without line ends to be read whole into one line.)
TEST_F(TrackerRun, RefusesDetectionFilesItCannotReadInFull) {
  const std::string file = inMain("seq_1.txt");
  const struct {
    const char* what;
    int (*make)(const std::string& path);
    std::string message;
  } kCases[] = {
      {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644); },
       ": a FIFO, not a file that can be the detection file of camera 1"},
      {"directory", [](const std::string& p) { return mkdir(p.c_str(), 0755); },
       ": a directory, not a file that can be the detection file of camera "
       "1"},
      {"64 GiB without a line end",
       [](const std::string& p) {
         const int made = writeFile(p, "") ? 0 : -1;
         return made == 0 ? truncate(p.c_str(), 64LL << 30) : made;
       },
       ":1: line of more than 256 characters; the limit is 255"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    rmdir(file.c_str());
    std::remove(file.c_str());
    ASSERT_EQ(0, c.make(file));
    const RunResult r = run("true", "1", "1", "4", "10");
    EXPECT_EQ(1, r.status);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(file + c.message, r.lines.back());
    EXPECT_TRUE(windowsOf(r).empty());
  }
  std::remove(file.c_str());
}

// A window without any detection is reported, and neither written nor
// handed to the solver.
TEST_F(TrackerRun, ReportsAWindowWithoutDetections) {
  copyDetections("runs/gap/seq_1.txt", 1);
  installSolver("integer.sh", root_.file("tw.sh"));
  const RunResult r = run(root_.file("tw.sh"), "1", "1", "0", "2");
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(hasLine(
      r.lines,
      "No detection from FR 0 to FR 2: the window is neither written nor "
      "solved"));
  EXPECT_EQ("2-4 4-5 ", describe(windowsOf(r)));
  EXPECT_EQ(2, countLinesStartingWith(splitLines(readFile(inMain("calls.log"))),
                                      "cwd="));
}

TEST_F(TrackerRun, WritesNothingForARunWithoutDetections) {
  ASSERT_TRUE(writeFile(inMain("seq_1.txt"), "#F0\n#F1\n#F2\n"));
  installSolver("integer.sh", root_.file("tw.sh"));
  const RunResult r = run(root_.file("tw.sh"), "1", "1", "0", "2");
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(windowsOf(r).empty());
  for (const char* name : {"master.cplex", "subP_0.cplex", "guide_file",
                           "calls.log", "integerized_zeros"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(pathExists(inMain(name)));
  }
  // The result file still shows the frames, all unlabelled.
  EXPECT_EQ("#F0\n\n#F1\n\n#F2\n\n", readFile(inMain("result_MV_seq_1.txt")));
}

struct SolverCase {
  const char* name;
  const char* script;  // fake solver under solvers/; nullptr: none there
  mode_t mode;
  std::string reason;  // "" when the window's answer is there
  int status;          // 2 when no window could be solved
};

void PrintTo(const SolverCase& c, std::ostream* os) { *os << c.name; }

class SolverRun : public TrackerRun,
                  public ::testing::WithParamInterface<SolverCase> {};

// Two windows, 0-2 and 2-4, over two cameras. Old answers lie in the main
// directory from the start: none may be taken for this run's.
TEST_P(SolverRun, StartsTheSolverAndChecksWhatItLeaves) {
  const SolverCase& c = GetParam();
  copyDetections("runs/walk/seq_1.txt", 1);
  copyDetections("runs/walk/seq_2.txt", 2);
  ASSERT_TRUE(writeFile(inMain("integerized_zeros"), "a0 1\n"));
  ASSERT_TRUE(writeFile(inMain("relaxed_solution"), "a0 1\n"));
  const std::string solver = root_.file("tarnwell");
  if (c.script != nullptr) installSolver(c.script, solver, c.mode);
  const RunResult r = run(solver, "2", "2", "0", "2");
  ASSERT_EQ(c.status, r.status) << r.out;
  EXPECT_EQ("0-2 2-4 ", describe(windowsOf(r)));
  const std::string command = "cd " + main_ + "; " + solver + " -g guide_file";
  EXPECT_EQ(2, countLinesStartingWith(r.lines, command)) << r.out;
  std::string reason = c.reason;
  if (reason.find("TW") != std::string::npos) {
    reason.replace(reason.find("TW"), 2, solver);
  }
  for (const char* window : {"Frames 0 to 2: ", "Frames 2 to 4: "}) {
    const std::string line =
        std::string(window) + reason + "; their identities stay unchanged";
    EXPECT_EQ(!c.reason.empty(), hasLine(r.lines, line)) << r.out;
  }
  if (c.reason.empty()) {
    EXPECT_EQ(0, countLinesStartingWith(r.lines, "Frames ")) << r.out;
  }
  // The run goes on after a failed window and writes the results.
  EXPECT_TRUE(pathExists(inMain("result_MV_seq_1.txt")));
  EXPECT_TRUE(pathExists(inMain("result_MV_seq_2.txt")));

  const std::vector<std::string> calls =
      splitLines(readFile(inMain("calls.log")));
  const bool starts = c.mode & 0100 && c.script != nullptr;
  EXPECT_EQ(starts ? 2 : 0, countLinesStartingWith(calls, "cwd="));
  EXPECT_EQ(0, countLinesStartingWith(calls, "stale="))
      << readFile(inMain("calls.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Driver, SolverRun,
    ::testing::Values(
        SolverCase{"integer_answer", "integer.sh", 0755, "", 0},
        SolverCase{"relaxed_answer_only", "relaxed.sh", 0755, "", 0},
        SolverCase{"fails", "fails.sh", 0755,
                   "the solver ended with exit status 3", 2},
        SolverCase{"writes_nothing", "silent.sh", 0755,
                   "the solver left neither integerized_zeros nor "
                   "relaxed_solution",
                   2},
        SolverCase{"killed", "killed.sh", 0755,
                   "the solver was ended by signal 9", 2},
        SolverCase{"not_executable", "integer.sh", 0644,
                   "the solver could not be started: TW: Permission denied", 2},
        SolverCase{"missing", nullptr, 0755,
                   "the solver could not be started: TW: No such file or "
                   "directory",
                   2}),
    [](const ::testing::TestParamInfo<SolverCase>& info) {
      return std::string(info.param.name);
    });

// The fake solver's log of how it was started, one entry per run.
struct SolverCall {
  std::string cwd;
  std::vector<std::string> args;
};

std::vector<SolverCall> solverCalls(const std::string& log) {
  std::vector<SolverCall> calls;
  for (const std::string& line : splitLines(readFile(log))) {
    if (line.rfind("cwd=", 0) == 0) calls.push_back({line.substr(4), {}});
    if (line.rfind("arg=", 0) == 0 && !calls.empty()) {
      calls.back().args.push_back(line.substr(4));
    }
  }
  return calls;
}

std::string realPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string result = resolved;
  free(resolved);
  return result;
}

// How TARNWELL_DIR is found, and that no character of it or of MAIN_DIR is
// read by a shell.
TEST_F(TrackerRun, StartsExactlyTheNamedSolverInTheMainDirectory) {
  const struct {
    const char* what;
    const char* main_dir;   // name of the main directory under the root
    const char* solver_at;  // where the fake solver is put, under the root
    std::string tarnwell;   // argument 3; "ROOT" stands for the root
    bool own_path;          // PATH leads to ROOT/bin
  } kCases[] = {
      {"blank in MAIN_DIR", "main dir", "tw.sh", "ROOT/tw.sh", false},
      {"shell characters in TARNWELL_DIR", "main",
       "a;touch pwned;b $(touch pwned2) `touch pwned3`/tw.sh",
       "ROOT/a;touch pwned;b $(touch pwned2) `touch pwned3`/tw.sh", false},
      {"shell characters in MAIN_DIR", "m;touch pwned; $(touch pwned2)",
       "tw.sh", "ROOT/tw.sh", false},
      {"relative to MAIN_DIR", "main", "solvers/tw.sh", "../solvers/tw.sh",
       false},
      {"bare name on PATH", "main", "bin/fake_tarnwell", "fake_tarnwell", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch("mvtracker_run");
    const std::string root = scratch.path();
    const std::string main_dir = root + "/" + c.main_dir + "/";
    ASSERT_EQ(0, mkdir(main_dir.c_str(), 0755));
    const std::string solver = root + "/" + c.solver_at;
    const std::string solver_dir = solver.substr(0, solver.rfind('/'));
    if (solver_dir != root) {
      ASSERT_EQ(0, mkdir(solver_dir.c_str(), 0755));
    }
    installSolver("integer.sh", solver);
    ASSERT_TRUE(
        copyFile(fixture("runs/walk/seq_1.txt"), main_dir + "seq_1.txt"));
    std::string tarnwell = c.tarnwell;
    if (tarnwell.rfind("ROOT", 0) == 0) tarnwell.replace(0, 4, root);
    const std::string path =
        c.own_path ? root + "/bin:/usr/bin:/bin" : std::string();
    const RunResult r = runTracker({"--windows-at-once", "1", main_dir, "seq",
                                    tarnwell, "1", "1", "0", "50", "2", "2"},
                                   cwd(), path);
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ("0-2 2-4 ", describe(windowsOf(r)));
    const std::string command =
        "cd " + main_dir + "; " + tarnwell + " -g guide_file";
    EXPECT_EQ(2, countLinesStartingWith(r.lines, command)) << r.out;
    EXPECT_EQ(0, countLinesStartingWith(r.lines, "Frames ")) << r.out;
    const std::vector<SolverCall> calls = solverCalls(main_dir + "calls.log");
    ASSERT_EQ(2u, calls.size());
    for (const SolverCall& call : calls) {
      EXPECT_EQ(realPath(main_dir), call.cwd);
      EXPECT_EQ((std::vector<std::string>{"-g", "guide_file"}), call.args);
    }
    // Beside the first window, the second one is solved in window_1/; the
    // solver is still the one TARNWELL_DIR names from MAIN_DIR.
    ASSERT_EQ(0, unlink((main_dir + "calls.log").c_str()));
    const RunResult beside =
        runTracker({"--windows-at-once", "2", main_dir, "seq", tarnwell, "1",
                    "1", "0", "50", "2", "2"},
                   cwd(), path);
    ASSERT_EQ(0, beside.status) << beside.out;
    EXPECT_EQ(0, countLinesStartingWith(beside.lines, "Frames ")) << beside.out;
    const std::vector<SolverCall> first = solverCalls(main_dir + "calls.log");
    const std::vector<SolverCall> second =
        solverCalls(main_dir + "window_1/calls.log");
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(realPath(main_dir), first[0].cwd);
    EXPECT_EQ(realPath(main_dir + "window_1"), second[0].cwd);
    EXPECT_EQ((std::vector<std::string>{"-g", "guide_file"}), second[0].args);
    for (const std::string& dir :
         {main_dir, main_dir + "window_1/", root + "/", cwd() + "/"}) {
      for (const char* planted : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(pathExists(dir + planted)) << dir << planted;
      }
    }
  }
}

// The solver's own output comes between the command line and the reading
// of its answer.
TEST_F(TrackerRun, KeepsTheSolverOutputInOrder) {
  copyDetections("runs/walk/seq_1.txt", 1);
  installSolver("integer.sh", root_.file("tw.sh"));
  const RunResult r =
      runTracker({"--show-solver-output", main_, "seq", root_.file("tw.sh"),
                  "1", "1", "0", "50", "2", "4"},
                 cwd());
  ASSERT_EQ(0, r.status) << r.out;
  const std::vector<std::string> want = {
      "Solve LP problem... ",
      "cd " + main_ + "; " + root_.file("tw.sh") + " -g guide_file",
      "fake solver: integer answer written",
      "Read the output CPLEX file and copy results to SET... ",
      "Reading CPLEX ",
      "Done reading CPLEX",
  };
  ASSERT_GE(r.lines.size(), want.size());
  EXPECT_EQ(want, std::vector<std::string>(r.lines.end() - want.size(),
                                           r.lines.end()));
}

// An empty MAIN_DIR names files in the working directory, and that is
// where the solver runs.
TEST_F(TrackerRun, RunsTheSolverInTheWorkingDirectoryForAnEmptyMainDir) {
  copyDetections("runs/walk/seq_1.txt", 1);
  installSolver("integer.sh", root_.file("tw.sh"));
  const RunResult r = runTracker(
      {"", "seq", root_.file("tw.sh"), "1", "1", "0", "50", "2", "4"}, main_);
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(
      hasLine(r.lines, "cd ; " + root_.file("tw.sh") + " -g guide_file"));
  const std::vector<SolverCall> calls = solverCalls(inMain("calls.log"));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(realPath(main_), calls[0].cwd);
  EXPECT_EQ(0, countLinesStartingWith(r.lines, "Frames ")) << r.out;
  EXPECT_TRUE(pathExists(inMain("result_MV_seq_1.txt")));
}

// An old answer that cannot be removed could pass for the new one: the
// solver is not started and the window keeps its identities.
TEST_F(TrackerRun, DoesNotSolveWhenAnOldAnswerCannotBeRemoved) {
  copyDetections("runs/walk/seq_1.txt", 1);
  installSolver("integer.sh", root_.file("tw.sh"));
  ASSERT_EQ(0, mkdir(inMain("relaxed_solution").c_str(), 0755));
  ASSERT_TRUE(writeFile(inMain("relaxed_solution/keep"), "x"));
  const RunResult r = run(root_.file("tw.sh"), "1", "1", "0", "4");
  ASSERT_EQ(2, r.status) << r.out;  // its only window failed
  EXPECT_TRUE(hasLine(r.lines, "Frames 0 to 4: cannot remove the old " +
                                   inMain("relaxed_solution") +
                                   ": Is a directory; their identities stay "
                                   "unchanged"))
      << r.out;
  EXPECT_FALSE(pathExists(inMain("calls.log")));
  EXPECT_EQ(0, countLinesStartingWith(r.lines, "cd "));
}

// A window whose LP files cannot all be written is not solved: the solver
// would otherwise read what an earlier window left behind.
TEST_F(TrackerRun, DoesNotSolveWhenTheLpFilesCannotBeWritten) {
  copyDetections("runs/walk/seq_1.txt", 1);
  installSolver("integer.sh", root_.file("tw.sh"));
  ASSERT_EQ(0, mkdir(inMain("subP_1.cplex").c_str(), 0755));
  ASSERT_TRUE(writeFile(inMain("subP_1.cplex/keep"), "x"));
  const RunResult r = run(root_.file("tw.sh"), "1", "2", "0", "4");
  ASSERT_EQ(2, r.status) << r.out;  // its only window failed
  EXPECT_TRUE(hasLine(r.lines,
                      "Frames 0 to 4: the LP files could not be "
                      "written; their identities stay unchanged"))
      << r.out;
  EXPECT_FALSE(pathExists(inMain("calls.log")));
  EXPECT_EQ(0, countLinesStartingWith(r.lines, "cd "));
}

// A result file that cannot be written ends the run with status 1 after
// that window: every later window would fail the same way.
TEST_F(TrackerRun, EndsTheRunWhenAResultFileCannotBeWritten) {
  copyDetections("runs/walk/seq_1.txt", 1);
  installSolver("zeros.sh", root_.file("tw.sh"));
  ASSERT_EQ(0, mkdir(inMain("result_MV_seq_1.txt").c_str(), 0755));
  const RunResult r = run(root_.file("tw.sh"), "1", "1", "0", "2");
  EXPECT_EQ(1, r.status) << r.out;
  EXPECT_EQ("0-2 ", describe(windowsOf(r)));
  const std::vector<std::string> tail = {
      "No Output File",
      inMain("result_MV_seq_1.txt") +
          ": cannot open the result file for writing",
      "The run stops after frames 0 to 2: the result files cannot be "
      "written"};
  ASSERT_GE(r.lines.size(), tail.size());
  EXPECT_EQ(tail, std::vector<std::string>(r.lines.end() - tail.size(),
                                           r.lines.end()));
}

// Every window's LP files and guide file are in the main directory when the
// solver starts. Window 0-2 of two cameras with two detections per frame and
// RecoverFrames 0 has 12 detections, no 2D links, 12 hypotheses, one camera
// pair (no agreement columns) and 2 x 16 3D links: 3 x 12 + 12 + 32 = 80
// column numbers.
TEST_F(TrackerRun, WritesTheWindowFilesBeforeStartingTheSolver) {
  copyDetections("runs/walk/seq_1.txt", 1);
  copyDetections("runs/walk/seq_2.txt", 2);
  installSolver("integer.sh", root_.file("tw.sh"));
  const RunResult r = run(root_.file("tw.sh"), "2", "2", "0", "2");
  ASSERT_EQ(0, r.status) << r.out;
  const auto window =
      std::find(r.lines.begin(), r.lines.end(),
                std::string(kWindowLine) + "2 from FR 0 to FR 2");
  ASSERT_NE(r.lines.end(), window) << r.out;
  ASSERT_NE(r.lines.end(), window + 1);
  EXPECT_EQ("80", *(window + 1));
  const std::vector<std::string> log =
      splitLines(readFile(inMain("calls.log")));
  EXPECT_EQ(2, countLinesStartingWith(
                   log,
                   "guide=2 subP_0.cplex subP_1.cplex master.cplex "
                   "master.cplex 0.0 "));
  // master.cplex is listed twice: as the master and as the whole problem.
  EXPECT_EQ(2, countLinesStartingWith(log, "present=subP_0.cplex"));
  EXPECT_EQ(2, countLinesStartingWith(log, "present=subP_1.cplex"));
  EXPECT_EQ(4, countLinesStartingWith(log, "present=master.cplex"));
}

// The two persons of runs/walk stay about 4.5 m apart, so that a 3D link
// from one to the other has the floor reward at maxspeed3D 2. By default
// each such link is left out and its two hypotheses get one conflict row;
// --keep-floor-columns writes every link's column and no conflict row.
TEST_F(TrackerRun, KeepFloorColumnsReachesTheWriter) {
  copyDetections("runs/walk/seq_1.txt", 1);
  copyDetections("runs/walk/seq_2.txt", 2);
  installSolver("integer.sh", root_.file("tw.sh"));
  int bounds[2] = {0, 0};
  int conflicts[2] = {0, 0};
  for (const int keep : {0, 1}) {
    SCOPED_TRACE(keep ? "kept" : "default");
    std::vector<std::string> args = {
        main_, "seq", root_.file("tw.sh"), "2", "2", "0", "50", "2", "2"};
    if (keep) args.insert(args.begin(), "--keep-floor-columns");
    const RunResult r = runTracker(args, cwd());
    ASSERT_EQ(0, r.status) << r.out;
    // The files of the last window, 2-4.
    for (const std::string& line :
         splitLines(readFile(inMain("subP_0.cplex")))) {
      bounds[keep] += line.rfind("0 <= ", 0) == 0;
      conflicts[keep] += line.rfind("TEMP3D", 0) == 0 &&
                         line.find(":  + ") != std::string::npos;
    }
  }
  EXPECT_EQ(0, conflicts[1]);
  EXPECT_LT(0, conflicts[0]);
  EXPECT_EQ(bounds[1] - bounds[0], conflicts[0]);
}

// "{ROOT}", "{MAIN}" (with its separator) and "{CWD}" in text stand for the
// directories of a TrackerRun.
std::string expand(std::string text, const std::string& root,
                   const std::string& main_dir, const std::string& cwd) {
  const std::pair<const char*, const std::string*> kNames[] = {
      {"{ROOT}", &root}, {"{MAIN}", &main_dir}, {"{CWD}", &cwd}};
  for (const auto& name : kNames) {
    for (size_t at; (at = text.find(name.first)) != std::string::npos;) {
      text.replace(at, std::strlen(name.first), *name.second);
    }
  }
  return text;
}

// One run and how it ends. Run() gives the fields most rows share: the walk
// detections, integer.sh installed as {ROOT}/tw.sh and named so, the
// test's PATH and no cap; a row sets the rest by name.
struct OutcomeCase {
  const char* name = "";
  const char* detections = nullptr;   // seq_1.txt; nullptr: runs/walk/seq_1.txt
  const char* solver = "integer.sh";  // fake under solvers/; nullptr: none
  mode_t mode = 0755;
  const char* installed_at = "{ROOT}/tw.sh";  // where the fake goes
  const char* tarnwell = "{ROOT}/tw.sh";      // argument 3
  const char* path = "";       // PATH of the run; "" keeps the test's
  const char* run2 = nullptr;  // scripted.sh: what its second run does
  const char* cap = nullptr;   // --max-window-detections; nullptr: none
  bool strict_cap = false;     // --strict-window-cap
  int status = 0;
  bool results = true;             // whether a result file is written
  std::vector<std::string> lines;  // standard output holds these
  std::string outcome;             // the last line of standard error

  OutcomeCase& Detections(const char* text) {
    detections = text;
    return *this;
  }
  // The fake script, installed at at and named so on the command line.
  OutcomeCase& Solver(const char* script, const char* at) {
    solver = script;
    installed_at = at;
    tarnwell = at;
    return *this;
  }
  OutcomeCase& NoSolver() {
    solver = nullptr;
    installed_at = "";
    return *this;
  }
  OutcomeCase& Mode(mode_t bits) {
    mode = bits;
    return *this;
  }
  // Argument 3, where it differs from where the fake is.
  OutcomeCase& Tarnwell(const char* argument) {
    tarnwell = argument;
    return *this;
  }
  OutcomeCase& Path(const char* value) {
    path = value;
    return *this;
  }
  OutcomeCase& SecondRun(const char* command) {
    run2 = command;
    return *this;
  }
  OutcomeCase& Cap(const char* detections) {
    cap = detections;
    return *this;
  }
  OutcomeCase& StrictCap() {
    strict_cap = true;
    return *this;
  }
  OutcomeCase& NoResults() {
    results = false;
    return *this;
  }
  OutcomeCase& Prints(std::vector<std::string> expected) {
    lines = std::move(expected);
    return *this;
  }
  // The exit status and the outcome line that ends standard error.
  OutcomeCase& Ends(int exit_status, std::string last_line) {
    status = exit_status;
    outcome = std::move(last_line);
    return *this;
  }
};

OutcomeCase Run(const char* name) {
  OutcomeCase c;
  c.name = name;
  return c;
}

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class RunOutcome : public TrackerRun,
                   public ::testing::WithParamInterface<OutcomeCase> {
 protected:
  std::string expanded(const std::string& text) const {
    return expand(text, root_.path(), main_, cwd());
  }
};

const char kNoSolution[] =
    "Outcome: no window could be solved, nothing was labelled";

// One camera, one person, windows 0-3 and 1-4 (RecoverFrames 2, Nframes 3)
// unless the detections say otherwise.
TEST_P(RunOutcome, EndsWithItsOutcomeAndExitStatus) {
  const OutcomeCase& c = GetParam();
  if (c.detections == nullptr) {
    copyDetections("runs/walk/seq_1.txt", 1);
  } else {
    ASSERT_TRUE(writeFile(inMain("seq_1.txt"), c.detections));
  }
  if (c.solver != nullptr) {
    const std::string at = expanded(c.installed_at);
    mkdir(at.substr(0, at.rfind('/')).c_str(), 0755);
    installSolver(c.solver, at, c.mode);
  }
  if (c.run2 != nullptr) {
    ASSERT_TRUE(copyFile(fixture("runs/walk/answer_one_person.txt"),
                         inMain("answer.txt")));
    ASSERT_TRUE(writeFile(inMain("run_2.sh"), std::string(c.run2) + "\n"));
  }
  std::vector<std::string> args = {
      main_, "seq", expanded(c.tarnwell), "1", "1", "2", "50", "2", "3"};
  if (c.cap != nullptr) {
    args.insert(args.begin(), {"--max-window-detections", c.cap});
  }
  if (c.strict_cap) args.insert(args.begin(), "--strict-window-cap");
  const RunResult r = runTracker(args, cwd(), expanded(c.path));
  EXPECT_EQ(c.status, r.status) << r.out << r.err;
  for (const std::string& line : c.lines) {
    EXPECT_TRUE(hasLine(r.lines, expanded(line))) << expanded(line) << "\n"
                                                  << r.out;
  }
  ASSERT_FALSE(r.err_lines.empty());
  EXPECT_EQ(expanded(c.outcome), r.err_lines.back()) << r.err;
  EXPECT_EQ(c.results, pathExists(inMain("result_MV_seq_1.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Driver, RunOutcome,
    ::testing::Values(
        Run("every_window_solved")
            .Ends(0,
                  "Outcome: every window with detections was solved; exit "
                  "status 0"),
        // Some windows failed: the run still succeeds, and says so.
        Run("second_window_fails")
            .Solver("scripted.sh", "{MAIN}tw.sh")
            .SecondRun("exit 3")
            .Prints({"Frames 1 to 4: the solver ended with exit status 3; "
                     "their identities stay unchanged"})
            .Ends(0,
                  "Outcome: 1 of 2 windows failed; their frames keep the "
                  "labels of the windows before; exit status 0"),
        // The solver's own status for "no answer", in every window.
        Run("no_answer_anywhere")
            .Solver("no_answer.sh", "{ROOT}/tw.sh")
            .Prints({"Frames 0 to 3: the solver ended with exit status 2: no "
                     "answer (the window's problem is infeasible, or its "
                     "master could not be solved); their identities stay "
                     "unchanged"})
            .Ends(2, std::string(kNoSolution) + "; exit status 2"),
        // Solvers that cannot be started are named with how the path was
        // taken, once before the first window.
        Run("missing")
            .NoSolver()
            .Tarnwell("{ROOT}/no/such/tarnwell")
            .Prints({"The solver cannot be started: TARNWELL_DIR "
                     "{ROOT}/no/such/tarnwell: No such file or directory"})
            .Ends(2, std::string(kNoSolution) +
                         " (TARNWELL_DIR {ROOT}/no/such/tarnwell: No such "
                         "file or directory); exit status 2"),
        Run("relative_to_the_working_directory")
            .Solver("integer.sh", "{CWD}/solvers/tw.sh")
            .Tarnwell("solvers/tw.sh")
            .Prints({"The solver cannot be started: TARNWELL_DIR "
                     "solvers/tw.sh is a relative path, counted from MAIN_DIR "
                     "(not from the working directory), that is "
                     "{MAIN}solvers/tw.sh: No such file or directory"})
            .Ends(2, std::string(kNoSolution) +
                         " (TARNWELL_DIR solvers/tw.sh is a relative path, "
                         "counted from MAIN_DIR (not from the working "
                         "directory), that is {MAIN}solvers/tw.sh: No such "
                         "file or directory); exit status 2"),
        Run("a_directory")
            .NoSolver()
            .Tarnwell("{ROOT}/elsewhere")
            .Prints({"The solver cannot be started: TARNWELL_DIR "
                     "{ROOT}/elsewhere: a directory, not an executable file",
                     "Frames 0 to 3: the solver could not be started: "
                     "{ROOT}/elsewhere: Permission denied; their identities "
                     "stay unchanged"})
            .Ends(2, std::string(kNoSolution) +
                         " (TARNWELL_DIR {ROOT}/elsewhere: a directory, not "
                         "an executable file); exit status 2"),
        Run("not_executable")
            .Mode(0644)
            .Prints({"The solver cannot be started: TARNWELL_DIR "
                     "{ROOT}/tw.sh: not executable (Permission denied)"})
            .Ends(2, std::string(kNoSolution) +
                         " (TARNWELL_DIR {ROOT}/tw.sh: not executable "
                         "(Permission denied)); exit status 2"),
        Run("bare_name_not_on_PATH")
            .Tarnwell("tw.sh")
            .Path("{ROOT}/bin")
            .Prints({"The solver cannot be started: TARNWELL_DIR tw.sh is a "
                     "bare name, looked up on PATH ({ROOT}/bin), and no "
                     "directory there holds an executable file of that name"})
            .Ends(2, std::string(kNoSolution) +
                         " (TARNWELL_DIR tw.sh is a bare name, looked up on "
                         "PATH ({ROOT}/bin), and no directory there holds an "
                         "executable file of that name); exit status 2"),
        // Every frame over the cap: no window at all.
        Run("every_frame_crowded")
            .Cap("1")
            .StrictCap()
            .NoResults()
            .Prints({"Frame 0 holds 2 detections, more than a window can hold "
                     "(1); it is left unlabelled"})
            .Ends(2,
                  "Outcome: no window could be solved: every frame with "
                  "detections holds more than a window may; exit status 2"),
        // Detection files without a frame header, or with one frame only.
        Run("no_frame")
            .Detections("")
            .NoResults()
            .Prints({"Number of frames:  0"})
            .Ends(3,
                  "Outcome: no frame was read (the detection files hold no "
                  "frame header), and a window spans at least two frames: "
                  "nothing to track; exit status 3"),
        Run("one_frame")
            .Detections("#F0\n-1 100 300 1 2 0 0 0 0 40 90 0 100.0\n")
            .NoResults()
            .Prints({"Number of frames:  1"})
            .Ends(3,
                  "Outcome: only 1 frame was read, and a window spans at "
                  "least two frames: nothing to track; exit status 3"),
        // Frames without detections: nothing to label, and nothing wrong.
        Run("no_detection")
            .Detections("#F0\n#F1\n#F2\n")
            .Ends(0,
                  "Outcome: no frame holds a detection, so there was nothing "
                  "to label; exit status 0")),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) {
      return std::string(info.param.name);
    });

// The length of the duration ("1.5 s", "2 min 05 s", "1 h 02 min") that
// starts at line[at], or 0.
size_t durationAt(const std::string& line, size_t at) {
  const auto digits = [&](size_t from) {
    size_t to = from;
    while (to < line.size() &&
           std::isdigit(static_cast<unsigned char>(line[to])))
      to++;
    return to - from;
  };
  const auto follows = [&](size_t from, const char* text) {
    return line.compare(from, std::strlen(text), text) == 0;
  };
  const size_t whole = digits(at);
  if (whole == 0) return 0;
  size_t p = at + whole;
  if (follows(p, ".") && digits(p + 1) == 1 && follows(p + 2, " s")) {
    return p + 4 - at;
  }
  if (follows(p, " min ") && digits(p + 5) == 2 && follows(p + 7, " s")) {
    return p + 9 - at;
  }
  if (follows(p, " h ") && digits(p + 3) == 2 && follows(p + 5, " min")) {
    return p + 9 - at;
  }
  return 0;
}

// Durations vary from run to run; they become "T".
std::string withoutTimes(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const bool starts =
        i == 0 || !std::isdigit(static_cast<unsigned char>(line[i - 1]));
    const size_t n = starts ? durationAt(line, i) : 0;
    if (n > 0) {
      out += "T";
      i += n;
    } else {
      out += line[i++];
    }
  }
  return out;
}

// A progress line per window and the closing summary. The first window
// labels the first detection of each of its frames; the second fails.
TEST_F(TrackerRun, ReportsEveryWindowAndSumsUpTheRun) {
  copyDetections("runs/walk/seq_1.txt", 1);
  ASSERT_TRUE(copyFile(fixture("runs/walk/answer_one_person.txt"),
                       inMain("answer.txt")));
  ASSERT_TRUE(writeFile(inMain("run_2.sh"), "exit 3\n"));
  installSolver("scripted.sh", inMain("tw.sh"));
  const RunResult r = run(inMain("tw.sh"), "1", "1", "2", "3");
  ASSERT_EQ(0, r.status) << r.out << r.err;
  std::vector<std::string> err;
  for (const std::string& line : r.err_lines) err.push_back(withoutTimes(line));
  const std::vector<std::string> want = {
      "mvtracker: 5 frames from 1 camera, 1 person per window; windows of up "
      "to 4 frames, advancing by 1 (about 2 windows); solver " +
          inMain("tw.sh") + ", its output in " + inMain("solver_output.log"),
      "window 1 of about 2, frames 0-3, 8 detections, solved in T (T "
      "elapsed, about T remaining)",
      "window 2 of about 2, frames 1-4, 8 detections, failed after T: the "
      "solver ended with exit status 3 (T elapsed, about T remaining)",
      "Summary",
      "  windows solved:      1 of 2",
      "  windows failed:      1",
      "    1 x the solver ended with exit status 3 (frames 1-4)",
      "  detections labelled: 4 of 10 (10 read, 0 interpolated by the "
      "tracker)",
      "  labels in use:       1",
      "  result files:        " + inMain("result_MV_seq_<camera>.txt") +
          " for camera 1",
      "  solver output:       " + inMain("solver_output.log"),
      "  time:                T in all; per window T on average, T at most",
  };
  ASSERT_GE(err.size(), want.size()) << r.err;
  EXPECT_EQ(want,
            std::vector<std::string>(err.begin(), err.begin() + want.size()))
      << r.err;
  // What the summary counts, and how that differs from the scorer's count.
  EXPECT_NE(std::string::npos,
            r.err.find("\"Detections labelled\" counts the labelled lines"));
  EXPECT_NE(std::string::npos, r.err.find("interpolated lines and the false "
                                          "detections"));
  // The result file agrees with the summary: four labelled lines.
  int labelled = 0;
  for (const auto& frame : labelsOf(readFile(inMain("result_MV_seq_1.txt")))) {
    for (const std::string& label : frame) labelled += label != "-1";
  }
  EXPECT_EQ(4, labelled);
}

// How far a window's start moves on, as the first line of standard error
// announces it, is what the windows then do.
TEST_F(TrackerRun, AnnouncesTheStepItsWindowsTake) {
  const struct {
    int RecoverFrames;
    int Nframes;
    int step;
  } kCases[] = {
      {4, 10, 6},  // Nframes - RecoverFrames
      {0, 3, 3},   // each window starts on the last frame of the one before
      {4, 4, 2},   // would not move: RecoverFrames / 2
      {1, 1, 1},   // RecoverFrames / 2 is 0: at least 1
      {6, 2, 3},   // RecoverFrames / 2 is Nframes + 1: windows meet
      {16, 6, 6},  // beyond that: at the last frame of the window before
  };
  writeCounts(repeat(1, 30));
  const std::string solver = answeringSolver();
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.RecoverFrames) + " " +
                 std::to_string(c.Nframes));
    const RunResult r = run(solver, "1", "1", std::to_string(c.RecoverFrames),
                            std::to_string(c.Nframes));
    ASSERT_EQ(0, r.status) << r.out << r.err;
    ASSERT_FALSE(r.err_lines.empty());
    EXPECT_NE(
        std::string::npos,
        r.err_lines[0].find(", advancing by " + std::to_string(c.step) + " ("))
        << r.err_lines[0];
    const std::vector<std::pair<int, int>> windows = windowsOf(r);
    ASSERT_GE(windows.size(), 3u);
    // Every window but the last (cut at frame 29) moves on by the step.
    for (size_t i = 1; i + 1 < windows.size(); i++) {
      EXPECT_EQ(c.step, windows[i].first - windows[i - 1].first)
          << describe(windows);
    }
  }
}

// Counts beyond int are taken as the largest int; the start line, the
// step and the window loop must not overflow on them (the sanitizer build
// stops on that).
TEST_F(TrackerRun, TakesCountsBeyondTheIntRange) {
  const struct {
    const char* RecoverFrames;
    const char* Nframes;
    const char* start;    // part of the start line
    const char* windows;  // as describe() gives them
  } kCases[] = {
      {"4", "7555555555555", "windows of up to 2147483648 frames", "0-29 "},
      // Each start would lie far beyond the window before: it is moved to
      // that window's last frame.
      {"2222222229", "2", "windows of up to 3 frames, advancing by 2",
       "0-2 2-4 4-6 6-8 8-10 10-12 12-14 14-16 16-18 18-20 20-22 22-24 "
       "24-26 26-28 28-29 "},
  };
  writeCounts(repeat(1, 30));
  const std::string solver = answeringSolver();
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.RecoverFrames) + " " + c.Nframes);
    const RunResult r = run(solver, "1", "1", c.RecoverFrames, c.Nframes);
    ASSERT_EQ(0, r.status) << r.out << r.err;
    ASSERT_FALSE(r.err_lines.empty());
    EXPECT_NE(std::string::npos, r.err_lines[0].find(c.start))
        << r.err_lines[0];
    EXPECT_EQ(c.windows, describe(windowsOf(r)));
  }
}

TEST_F(TrackerRun, ExplainsItselfOnHelp) {
  const std::vector<std::vector<std::string>> kArgs = {
      {"-h"},
      {"--help"},
      // Help wins over any other argument, good or bad.
      {"--max-window-detections", "0", "--help"},
      {"DIR", "seq", "true", "0", "1", "4", "50", "2", "10", "-h"},
  };
  const char* const kKeyLines[] = {
      "  MAIN_DIR       directory of the detection files; every file of the "
      "run",
      "  TARNWELL_DIR   the solver executable. A relative path counts from",
      "  maxspeed       pixels per second: image speed at which a link "
      "between",
      "  maxspeed3D     world units (metres) per second: the same for links",
      "Nframes - RecoverFrames frames. When RecoverFrames >= Nframes that "
      "would",
      "  nObj        the most people in view at once in any window. A person",
      "  --keep-floor-columns       write a column for every agreement of two",
      "  --max-window-detections N  the most detections of a window, 1 to",
      "  --strict-window-cap        never pass the cap, even if windows become",
      "  --show-solver-output       let the solver write to the terminal",
      "  --solver-time-limit S      give the solver S seconds per window; an",
      "  --image-only-links         price a link between two detections of",
      "  --ground-error M           world units (metres): the farthest apart",
      "  --labels-per-camera        choose each person's label camera by",
      "  --graded-ground-links      price the ground speed v of a link by",
      "  --agreement-by-spread      price the agreement of two hypotheses of a",
      "  --3d-links-by-camera       price a 3D link by the farther of the",
      "  --hypothesis-error M       world units (metres): the scale 3D",
      "  --carry-by-position        with one label per person, a block that",
      "  --carry-by-shared-frames   with one label per person, take the",
      "  --keep-solved-blocks       with one label per person, keep the blocks",
      "  --keep-one-frame-swaps     with one label per person, every detection",
      "  --strict-ended-labels      with one label per person, a block that",
      "  --recent-ended-labels-only with one label per person, a block that",
      "  --no-block-joins           with one label per person, a block that",
      "  appends  solver_output.log: the solver's output, after a header line",
      "Exit status:",
      "  2         no window could be solved",
      "  3         nothing to track: fewer than two frames were read",
      "  130, 143  ended by SIGINT or SIGTERM (128 + signal): the solver is",
  };
  for (std::vector<std::string> args : kArgs) {
    SCOPED_TRACE(args[0]);
    for (std::string& a : args) {
      if (a == "DIR") a = main_;
    }
    const RunResult r = runTracker(args, cwd());
    EXPECT_EQ(0, r.status);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(kUsage, r.lines[0]);
    for (const char* line : kKeyLines) {
      EXPECT_TRUE(hasLine(r.lines, line)) << line;
    }
    EXPECT_EQ("", r.err);
    EXPECT_FALSE(pathExists(inMain("costs.txt")));
  }
}

// An existing directory named without its separator gets one: no file of
// the run lands beside it. Other text stays a prefix of the file names.
TEST_F(TrackerRun, TakesAMainDirectoryWithoutItsSlash) {
  const struct {
    const char* what;
    std::string main_dir;  // argument 1, below main_
    const char* prefix;    // of every file name in main_
    int status;
  } kCases[] = {
      {"with its slash", "", "", 0},
      {"without", "NOSLASH", "", 0},
      // A prefix: the files are found and written, but the solver cannot
      // run in a directory that is not there.
      {"a prefix", "run7_", "run7_", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch("mvtracker_run");
    const std::string dir = scratch.path() + "/main/";
    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    const std::string arg =
        c.main_dir == "NOSLASH" ? scratch.path() + "/main" : dir + c.main_dir;
    ASSERT_TRUE(
        copyFile(fixture("runs/walk/seq_1.txt"), dir + c.prefix + "seq_1.txt"));
    installSolver("integer.sh", scratch.file("tw.sh"));
    const RunResult r = runTracker(
        {arg, "seq", scratch.file("tw.sh"), "1", "1", "0", "50", "2", "2"},
        cwd());
    EXPECT_EQ(c.status, r.status) << r.out << r.err;
    for (const char* name : {"costs.txt", "result_MV_seq_1.txt"}) {
      EXPECT_TRUE(pathExists(dir + c.prefix + name)) << name;
      EXPECT_FALSE(pathExists(scratch.file(std::string("main") + name)))
          << name;
    }
    const std::string command = "cd " + dir + c.prefix + "; " +
                                scratch.file("tw.sh") + " -g guide_file";
    EXPECT_TRUE(hasLine(r.lines, command)) << r.out;
    EXPECT_EQ(c.status == 0, pathExists(dir + "master.cplex"));
    if (c.status != 0) {
      EXPECT_TRUE(hasLine(r.lines, "The solver cannot be started: MAIN_DIR " +
                                       dir + c.prefix +
                                       " is no directory (it is taken as a "
                                       "prefix of the file names), and the "
                                       "solver runs in MAIN_DIR"))
          << r.out;
    }
  }
}

// The solver's own output goes to the log in MAIN_DIR, appended after a
// header per window, unless --show-solver-output asks to see it.
TEST_F(TrackerRun, KeepsTheSolverOutputInItsLog) {
  copyDetections("runs/walk/seq_1.txt", 1);
  installSolver("integer.sh", root_.file("tw.sh"));
  const std::string log = inMain("solver_output.log");
  for (int run_number = 1; run_number <= 2; run_number++) {
    SCOPED_TRACE(run_number);
    const RunResult r = run(root_.file("tw.sh"), "1", "1", "0", "2");
    ASSERT_EQ(0, r.status) << r.out << r.err;
    EXPECT_FALSE(hasLine(r.lines, "fake solver: integer answer written"));
    const std::vector<std::string> lines = splitLines(readFile(log));
    ASSERT_EQ(4u * run_number, lines.size()) << readFile(log);
    // "=== mvtracker window k of about 2, frames a to b, date time: cd
    // MAIN_DIR; TARNWELL_DIR -g guide_file", then what the solver printed.
    const std::string command =
        ": cd " + main_ + "; " + root_.file("tw.sh") + " -g guide_file";
    for (size_t i = 0; i < lines.size(); i += 2) {
      SCOPED_TRACE(lines[i]);
      int k = 0, about = 0, a = -1, b = -1, date[6], end = 0;
      ASSERT_EQ(10, std::sscanf(lines[i].c_str(),
                                "=== mvtracker window %d of about %d, frames "
                                "%d to %d, %4d-%2d-%2d %2d:%2d:%2d%n",
                                &k, &about, &a, &b, &date[0], &date[1],
                                &date[2], &date[3], &date[4], &date[5], &end));
      const bool first = i % 4 == 0;
      EXPECT_EQ(first ? 1 : 2, k);
      EXPECT_EQ(2, about);
      EXPECT_EQ(first ? 0 : 2, a);
      EXPECT_EQ(first ? 2 : 4, b);
      EXPECT_EQ(command, lines[i].substr(static_cast<size_t>(end)));
      EXPECT_EQ("fake solver: integer answer written", lines[i + 1]);
    }
  }
  ASSERT_EQ(0, std::remove(log.c_str()));
  const RunResult r =
      runTracker({"--show-solver-output", main_, "seq", root_.file("tw.sh"),
                  "1", "1", "0", "50", "2", "2"},
                 cwd());
  ASSERT_EQ(0, r.status) << r.out << r.err;
  EXPECT_EQ(2, countLinesStartingWith(r.lines,
                                      "fake solver: integer answer written"));
  EXPECT_FALSE(pathExists(log));
}

// On a terminal of its own, standard error shows each window while it is
// solved, and then rewrites that line with the result.
TEST_F(TrackerRun, RewritesTheProgressLineOnATerminal) {
  copyDetections("runs/walk/seq_1.txt", 1);
  installSolver("integer.sh", root_.file("tw.sh"));
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(0, grantpt(master));
  ASSERT_EQ(0, unlockpt(master));
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  Started started = startTracker(
      {main_, "seq", root_.file("tw.sh"), "1", "1", "0", "50", "2", "2"}, cwd(),
      "", terminal);
  close(terminal);
  // The end of the terminal's output shows as an error once mvtracker has
  // ended; what it wrote before is read first.
  started.err_fd = master;
  const RunResult r = finishTracker(started);
  ASSERT_EQ(0, r.status) << r.out << r.err;
  const std::string err = withoutTimes(r.err);
  for (const char* window :
       {"window 1 of about 2, frames 0-2, 6 detections, ",
        "window 2 of about 2, frames 2-4, 6 detections, "}) {
    // The terminal turns each line end into a carriage return and a line
    // end.
    const std::string want = std::string(window) + "solving...\r\033[K" +
                             window +
                             "solved in T (T elapsed, about T remaining)\r\n";
    EXPECT_NE(std::string::npos, err.find(want)) << err;
  }
}

// SIGTERM or SIGINT while the solver runs ends the solver too, leaves the
// result files as the last finished window wrote them, and ends the run
// with 128 + the signal. The second solver run records its process id and
// waits far longer than the test.
TEST_F(TrackerRun, PassesAStopSignalOnToTheSolver) {
  const struct {
    int signal;
    const char* name;
  } kCases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    useMainDir("case" + std::to_string(n++));
    copyDetections("runs/walk/seq_1.txt", 1);
    const Started started = startWhileTheSecondWindowSolves();
    ASSERT_GT(started.pid, 0);
    const pid_t solver = std::atoi(readFile(inMain("solver.pid")).c_str());
    EXPECT_GT(solver, 0) << "the solver's second run did not start";
    kill(started.pid, c.signal);
    const RunResult r = finishTracker(started);
    EXPECT_EQ(128 + c.signal, r.status) << r.out << r.err;
    if (solver > 0) {
      const bool gone = kill(solver, 0) != 0 && errno == ESRCH;
      EXPECT_TRUE(gone) << "the solver still runs";
      if (!gone) kill(solver, SIGKILL);
    }
    EXPECT_EQ(readFile(inMain("before_2")),
              readFile(inMain("result_MV_seq_1.txt")));
    EXPECT_TRUE(
        hasLine(r.err_lines, std::string("window 2 of about 2, frames 1-4, 8 "
                                         "detections, stopped by ") +
                                 c.name))
        << r.err;
    ASSERT_FALSE(r.err_lines.empty());
    EXPECT_EQ(std::string("Outcome: stopped by ") + c.name +
                  ", the solver with it; the result files are as window 1 "
                  "(frames 0-3) left them; exit status " +
                  std::to_string(128 + c.signal),
              r.err_lines.back());
  }
}

// The summary of a run stopped early still counts every frame: those no
// window reached as they were read, labels that came with them included.
TEST_F(TrackerRun, StoppedRunSumsUpFramesNoWindowReached) {
  const struct {
    const char* last_label;  // the first detection of the last frame
    const char* labelled;
    const char* labels;
  } kCases[] = {
      {"-1", "4 of 18", "1"},
      {"7", "5 of 18", "2"},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.last_label);
    useMainDir("case" + std::to_string(n++));
    std::string text;
    for (int f = 0; f < 9; f++) {
      const std::string t = std::to_string(100 + 0.1 * f);
      const std::string x = std::to_string(100 + 8 * f);
      text += "#F" + std::to_string(f) + "\n";
      text += std::string(f == 8 ? c.last_label : "-1") + " " + x +
              " 300 1 2 0 0 0 0 40 90 0 " + t + "\n";
      text += "-1 " + std::to_string(400 - 8 * f) +
              " 300 5 5 0 0 0 0 40 90 0 " + t + "\n";
    }
    ASSERT_TRUE(writeFile(inMain("seq_1.txt"), text));
    const Started started = startWhileTheSecondWindowSolves();
    ASSERT_GT(started.pid, 0);
    kill(started.pid, SIGTERM);
    const RunResult r = finishTracker(started);
    EXPECT_EQ(128 + SIGTERM, r.status) << r.out << r.err;
    EXPECT_TRUE(hasLine(r.err_lines, std::string("  detections labelled: ") +
                                         c.labelled +
                                         " (18 read, 0 interpolated by the "
                                         "tracker)"))
        << r.err;
    EXPECT_TRUE(
        hasLine(r.err_lines, std::string("  labels in use:       ") + c.labels))
        << r.err;
  }
}

}  // namespace

namespace {

// An answer that labels nothing is what the solver leaves when it found no
// column: a window counts as solved by it only when the solver's closing
// line proves it optimal.
TEST_F(TrackerRun, FailsAnEmptyAnswerThatIsNotProven) {
  const struct {
    const char* line;
    const char* gap;  // as the failure gives it; nullptr: solved
  } kCases[] = {
      {"result objective 0 bound -inf gap inf answer integer", "inf"},
      {"result objective 0 bound -5 gap 5 answer integer", "5"},
      {"result objective 0 bound 0 gap 0 answer integer", nullptr},
  };
  copyDetections("runs/walk/seq_1.txt", 1);
  installSolver("zeros_closing.sh", root_.file("tw.sh"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(writeFile(inMain("closing_line.txt"), c.line));
    const RunResult r = run(root_.file("tw.sh"), "1", "1", "0", "2");
    const bool failed = c.gap != nullptr;
    EXPECT_EQ(failed ? 2 : 0, r.status) << r.out << r.err;
    EXPECT_NE(std::string::npos,
              r.err.find(std::string("window 1 of about 2, frames 0-2, 6 "
                                     "detections, ") +
                         (failed ? "failed after " : "solved in ")))
        << r.err;
    if (failed) {
      EXPECT_TRUE(hasLine(r.lines, std::string("Frames 0 to 2: the answer "
                                               "labels no detection and is "
                                               "not proven optimal (gap ") +
                                       c.gap +
                                       "); their identities stay unchanged"))
          << r.out;
    }
  }
}

// --solver-time-limit goes on to the solver; an answer within that limit
// (the solver's status 3) is used like any other, and the progress line and
// the summary say that it is not proven optimal and how far it may be off.
// Without the option, the same status is a failed window.
TEST_F(TrackerRun, UsesAnAnswerWithinTheSolversTimeLimit) {
  copyDetections("runs/walk/seq_1.txt", 1);
  installSolver("on_limit.sh", root_.file("tw.sh"));
  const RunResult r =
      runTracker({"--windows-at-once", "1", "--solver-time-limit", "2.5", main_,
                  "seq", root_.file("tw.sh"), "1", "1", "0", "50", "2", "2"},
                 cwd());
  ASSERT_EQ(0, r.status) << r.out << r.err;
  EXPECT_EQ("-g guide_file --time-limit 2.5\n-g guide_file --time-limit 2.5\n",
            readFile(inMain("args.log")));
  EXPECT_NE(std::string::npos,
            r.err.find(" on the time limit, not proven optimal (gap 4) ("))
      << r.err;
  EXPECT_NE(std::string::npos,
            r.err.find("  windows not proven optimal: 2 (2 ended on the "
                       "solver's time limit), worst gap 4\n"))
      << r.err;
  const RunResult plain = run(root_.file("tw.sh"), "1", "1", "0", "2");
  EXPECT_EQ(2, plain.status) << plain.err;
  for (const char* bad : {"0", "-1", "x", "1e400"}) {
    SCOPED_TRACE(bad);
    const RunResult refused =
        runTracker({"--solver-time-limit", bad, main_, "seq",
                    root_.file("tw.sh"), "1", "1", "0", "50", "2", "2"},
                   cwd());
    EXPECT_EQ(1, refused.status);
    EXPECT_TRUE(
        hasLine(refused.lines, std::string("--solver-time-limit is ") + bad +
                                   "; it must be a positive number of seconds"))
        << refused.out;
  }
}

// A run holds a lock on MAIN_DIR for its whole length: a second run in the
// same directory is refused at once, naming the directory and the process
// that holds it, on standard output and standard error. The lock goes with
// its holder, and the solver that a run starts does not hold it.
TEST_F(TrackerRun, RefusesAMainDirectoryAnotherRunHolds) {
  copyDetections("runs/walk/seq_1.txt", 1);
  const std::string lock_path = inMain("mvtracker.lock");
  const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(0, fcntl(fd, F_SETLK, &lock));
  installSolver("lock_fds.sh", root_.file("tw.sh"));
  const RunResult held = run(root_.file("tw.sh"), "1", "1", "0", "2");
  const std::string want = main_ + ": another mvtracker run (process " +
                           std::to_string(getpid()) + ") holds " + lock_path +
                           "; two runs in one MAIN_DIR would overwrite each "
                           "other's files";
  EXPECT_EQ(1, held.status);
  EXPECT_EQ(std::vector<std::string>{want}, held.lines);
  EXPECT_EQ(std::vector<std::string>{want}, held.err_lines);
  EXPECT_FALSE(pathExists(inMain("costs.txt")));
  EXPECT_FALSE(pathExists(inMain("lock_fds.log")));
  close(fd);

  const RunResult free_run = run(root_.file("tw.sh"), "1", "1", "0", "2");
  EXPECT_EQ(0, free_run.status) << free_run.out << free_run.err;
  EXPECT_TRUE(pathExists(inMain("lock_fds.log")));
  EXPECT_EQ("", readFile(inMain("lock_fds.log")));
}

// While one run is inside its solver, a second run in the same directory is
// refused; the first then finishes as if alone.
TEST_F(TrackerRun, SecondRunIsRefusedWhileTheFirstSolves) {
  copyDetections("runs/walk/seq_1.txt", 1);
  // A solver that waits until the test has started the second run.
  ASSERT_TRUE(writeFile(root_.file("slow.sh"),
                        "#!/bin/sh\n"
                        "touch solving\n"
                        "while [ ! -e go_on ]; do sleep 0.05; done\n"
                        "for f in subP_*.cplex; do\n"
                        "  sed -n 's/^0 <= \\([^ ]*\\) <= 1 $/\\1\\t0.000000/p'"
                        " \"$f\"\n"
                        "done > integerized_zeros\n"));
  ASSERT_EQ(0, chmod(root_.file("slow.sh").c_str(), 0755));
  const Started first = startTracker(
      {main_, "seq", root_.file("slow.sh"), "1", "1", "0", "50", "2", "10"},
      cwd());
  for (int i = 0; i < 400 && !pathExists(inMain("solving")); i++) usleep(25000);
  ASSERT_TRUE(pathExists(inMain("solving")));
  const RunResult second = run(root_.file("slow.sh"), "1", "1", "0", "10");
  ASSERT_TRUE(writeFile(inMain("go_on"), ""));
  const RunResult done = finishTracker(first);
  EXPECT_EQ(1, second.status);
  ASSERT_EQ(1u, second.err_lines.size()) << second.err;
  EXPECT_EQ(main_ + ": another mvtracker run (process " +
                std::to_string(first.pid) + ") holds " +
                inMain("mvtracker.lock") +
                "; two runs in one MAIN_DIR would overwrite each other's files",
            second.err_lines[0]);
  EXPECT_EQ(0, done.status) << done.out << done.err;
}

// A run removes what a killed run left of its own result files under their
// temporary names, and nothing else.
TEST_F(TrackerRun, RemovesLeftoversOfItsResultFiles) {
  copyDetections("runs/walk/seq_1.txt", 1);
  const struct {
    const char* name;
    bool removed;
  } kCases[] = {
      {"result_MV_seq_1.txt.a1B2c3", true},     // mkstemp's six characters
      {"result_MV_seq_1.txt.XXXXXX", true},     // as named before mkstemp
      {"result_MV_seq_2.txt.a1B2c3", false},    // camera 2: this run has one
      {"result_MV_seq_1.txt.a1B2c", false},     // five characters
      {"result_MV_seq_1.txt.a1B2c3d", false},   // seven
      {"result_MV_seq_1.txt.a1-2c3", false},    // not mkstemp's alphabet
      {"result_MV_other_1.txt.a1B2c3", false},  // another sequence
      {"result_MV_seq_01.txt.a1B2c3", false},   // no such camera number
      {"seq_1.txt.a1B2c3", false},              // not a result file
  };
  for (const auto& c : kCases) ASSERT_TRUE(writeFile(inMain(c.name), "half"));
  const RunResult r = run(answeringSolver(), "1", "1", "0", "2");
  EXPECT_EQ(0, r.status) << r.out << r.err;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!c.removed, pathExists(inMain(c.name)));
    EXPECT_EQ(c.removed,
              hasLine(r.lines, inMain(c.name) +
                                   ": removed, a result file left half-made "
                                   "by an earlier run"));
  }
}

// The message that stops a run is on standard error too, for a user who
// sent standard output to a file; standard output keeps it as it was.
TEST_F(TrackerRun, MessagesThatStopARunAreOnStandardErrorToo) {
  const struct {
    const char* what;
    std::vector<std::string> args;  // DIR: the main directory
    const char* cam1;               // fixture of camera 1
    std::string message;            // the last line; MAIN/ is main_
  } kCases[] = {
      {"bad count",
       {"DIR", "seq", "true", "0", "1", "4", "50", "2", "10"},
       "runs/walk/seq_1.txt",
       "nCam is 0; it must be at least 1"},
      {"bad option value",
       {"--max-window-detections", "0", "DIR", "seq", "true", "1", "1", "4",
        "50", "2", "10"},
       "runs/walk/seq_1.txt",
       "--max-window-detections is 0; it must be a whole number from 1 to "
       "1000"},
      {"detection file",
       {"DIR", "seq", "true", "1", "1", "4", "50", "2", "10"},
       "detections/line_256.txt",
       "MAIN/seq_1.txt:3: line of 256 characters; the limit is 255"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    copyDetections(c.cam1, 1);
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
      if (a == "DIR") a = main_;
    }
    std::string want = c.message;
    if (want.rfind("MAIN/", 0) == 0) want = main_ + want.substr(5);
    const RunResult r = runTracker(args, cwd());
    EXPECT_EQ(1, r.status);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(want, r.lines.back());
    ASSERT_FALSE(r.err_lines.empty()) << r.out;
    EXPECT_EQ(want, r.err_lines.back());
  }
}

// "--" ends the options: what follows is positional even if it starts with
// "-", and "-h" after it asks for no help.
TEST_F(TrackerRun, DoubleDashEndsTheOptions) {
  copyDetections("runs/walk/seq_1.txt", 1);
  const std::string solver = answeringSolver();
  const RunResult plain = runTracker(
      {"--", main_, "seq", solver, "1", "1", "0", "50", "2", "2"}, cwd());
  EXPECT_EQ(0, plain.status) << plain.out << plain.err;
  EXPECT_TRUE(pathExists(inMain("result_MV_seq_1.txt")));
  const RunResult with_option =
      runTracker({"--strict-window-cap", "--", main_, "seq", solver, "1", "1",
                  "0", "50", "2", "2"},
                 cwd());
  EXPECT_EQ(0, with_option.status) << with_option.out << with_option.err;
  // A MAIN_DIR named "-h", reached from its parent.
  ASSERT_EQ(0, mkdir(root_.file("-h").c_str(), 0755));
  ASSERT_TRUE(
      copyFile(fixture("runs/walk/seq_1.txt"), root_.file("-h/seq_1.txt")));
  const RunResult dash_dir = runTracker(
      {"--", "-h", "seq", solver, "1", "1", "0", "50", "2", "2"}, root_.path());
  EXPECT_EQ(0, dash_dir.status) << dash_dir.out << dash_dir.err;
  EXPECT_TRUE(pathExists(root_.file("-h/result_MV_seq_1.txt")));
}

// The window's files under --work-dir, as the solver and a reader of the
// run find them.
const char* const kWindowFiles[] = {
    "master.cplex",      "subP_0.cplex",     "guide_file",
    "integerized_zeros", "relaxed_solution", "solver_output.log",
};

// --work-dir takes every window's file and the solver's run out of
// MAIN_DIR, whichever way DIR and TARNWELL_DIR are named; MAIN_DIR keeps
// the inputs, costs.txt, the result files and its lock. Old answers in DIR
// are never taken for a window's.
TEST_F(TrackerRun, PutsTheWindowFilesInTheWorkDirectory) {
  const struct {
    const char* what;
    const char* work_arg;   // --work-dir; ROOT: the root, else from cwd()
    const char* work_at;    // where DIR is, under the root
    const char* solver_at;  // where the fake solver is put, under the root
    const char* tarnwell;   // argument 3; ROOT: the root
    bool own_path;          // PATH leads to ROOT/bin
    const char* started;    // the solver's path as started and shown
  } kCases[] = {
      {"missing, with parents", "ROOT/scratch/a/b", "scratch/a/b", "tw.sh",
       "ROOT/tw.sh", false, "ROOT/tw.sh"},
      {"relative to the working directory", "w/", "elsewhere/deeper/w", "tw.sh",
       "ROOT/tw.sh", false, "ROOT/tw.sh"},
      {"TARNWELL_DIR still relative to MAIN_DIR", "ROOT/work", "work",
       "solvers/tw.sh", "../solvers/tw.sh", false,
       "ROOT/main/../solvers/tw.sh"},
      {"bare name on PATH", "ROOT/work", "work", "bin/fake_tarnwell",
       "fake_tarnwell", true, "ROOT/bin/fake_tarnwell"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch("mvtracker_work");
    const std::string root = scratch.path();
    const auto inRoot = [&root](std::string text) {
      if (text.rfind("ROOT", 0) == 0) text.replace(0, 4, root);
      return text;
    };
    const std::string main_dir = root + "/main/";
    const std::string run_cwd = root + "/elsewhere/deeper";
    for (const char* d : {"/main", "/elsewhere", "/elsewhere/deeper"}) {
      ASSERT_EQ(0, mkdir((root + d).c_str(), 0755));
    }
    const std::string solver = root + "/" + c.solver_at;
    const std::string solver_dir = solver.substr(0, solver.rfind('/'));
    if (solver_dir != root) {
      ASSERT_EQ(0, mkdir(solver_dir.c_str(), 0755));
    }
    installSolver("integer.sh", solver);
    ASSERT_TRUE(
        copyFile(fixture("runs/walk/seq_1.txt"), main_dir + "seq_1.txt"));
    const std::string work = root + "/" + c.work_at + "/";
    const std::string path =
        c.own_path ? root + "/bin:/usr/bin:/bin" : std::string();
    // Answers of another run, waiting in a DIR that exists.
    if (std::string(c.work_at) == "work") {
      ASSERT_EQ(0, mkdir(work.c_str(), 0755));
      ASSERT_TRUE(writeFile(work + "integerized_zeros", "a0 1\n"));
      ASSERT_TRUE(writeFile(work + "relaxed_solution", "a0 1\n"));
    }
    const RunResult r = runTracker(
        {"--windows-at-once", "1", "--work-dir", inRoot(c.work_arg), main_dir,
         "seq", inRoot(c.tarnwell), "1", "1", "0", "50", "2", "2"},
        run_cwd, path);
    ASSERT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ("0-2 2-4 ", describe(windowsOf(r)));
    EXPECT_EQ(0, countLinesStartingWith(r.lines, "Frames ")) << r.out;
    // The command shown is the one that ran: in DIR, the solver found from
    // MAIN_DIR (or on PATH) by an absolute path.
    const std::string workdir_arg = inRoot(c.work_arg);
    const std::string shown_dir =
        workdir_arg.back() == '/' ? workdir_arg : workdir_arg + "/";
    const std::string command =
        "cd " + shown_dir + "; " + inRoot(c.started) + " -g guide_file";
    EXPECT_EQ(2, countLinesStartingWith(r.lines, command)) << r.out;
    const std::vector<SolverCall> calls = solverCalls(work + "calls.log");
    ASSERT_EQ(2u, calls.size());
    for (const SolverCall& call : calls) {
      EXPECT_EQ(realPath(work), call.cwd);
      EXPECT_EQ((std::vector<std::string>{"-g", "guide_file"}), call.args);
    }
    EXPECT_EQ(0, countLinesStartingWith(
                     splitLines(readFile(work + "calls.log")), "stale="));
    for (const char* name : kWindowFiles) {
      EXPECT_TRUE(pathExists(work + name)) << name;
      EXPECT_FALSE(pathExists(main_dir + name)) << name;
    }
    EXPECT_FALSE(pathExists(main_dir + "calls.log"));
    for (const char* name :
         {"result_MV_seq_1.txt", "costs.txt", "mvtracker.lock"}) {
      EXPECT_TRUE(pathExists(main_dir + name)) << name;
    }
    EXPECT_FALSE(pathExists(work + "result_MV_seq_1.txt"));
    EXPECT_TRUE(hasLine(r.err_lines, "  window files:        " + shown_dir))
        << r.err;
  }
}

// Each option of the model reaches the window files: the walk seen by three
// cameras (the third shows camera 1's detections again, so that a frame
// has agreements) writes a last window that differs from the default's.
TEST_F(TrackerRun, ModelOptionsChangeTheWindowFiles) {
  copyDetections("runs/walk/seq_1.txt", 1);
  copyDetections("runs/walk/seq_2.txt", 2);
  copyDetections("runs/walk/seq_1.txt", 3);
  const std::vector<std::string> args = {main_, "seq", TARNWELL_PATH, "3", "2",
                                         "1",   "50",  "2",           "3"};
  const auto lastWindow = [&](const std::vector<std::string>& options) {
    std::vector<std::string> all = options;
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = runTracker(all, cwd());
    EXPECT_EQ(0, r.status) << r.out << r.err;
    return readFile(inMain("subP_0.cplex"));
  };
  const std::string plain = lastWindow({});
  ASSERT_NE(std::string::npos, plain.find("Minimize")) << plain;
  // The last window starts at frame 2, whose hypotheses the first window
  // made: --anchor-hypotheses-once writes them once, not twice.
  for (const char* option :
       {"--graded-ground-links", "--agreement-by-spread",
        "--3d-links-by-camera", "--anchor-hypotheses-once"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(plain, lastWindow({option}));
  }
}

// The real solver gives the same result files whether its files are in
// MAIN_DIR or elsewhere.
TEST_F(TrackerRun, WorkDirectoryChangesNoResult) {
  const std::string other = root_.file("other") + "/";
  ASSERT_EQ(0, mkdir(other.c_str(), 0755));
  for (const std::string& dir : {main_, other}) {
    for (int camera : {1, 2}) {
      const std::string name = "seq_" + std::to_string(camera) + ".txt";
      ASSERT_TRUE(copyFile(fixture("runs/walk/" + name), dir + name));
    }
  }
  const std::vector<std::string> args = {"seq", TARNWELL_PATH, "2", "2",
                                         "1",   "50",          "2", "3"};
  std::vector<std::string> plain = {main_};
  plain.insert(plain.end(), args.begin(), args.end());
  std::vector<std::string> moved = {"--work-dir", root_.file("w"), other};
  moved.insert(moved.end(), args.begin(), args.end());
  const RunResult a = runTracker(plain, cwd());
  const RunResult b = runTracker(moved, cwd());
  ASSERT_EQ(0, a.status) << a.out << a.err;
  ASSERT_EQ(0, b.status) << b.out << b.err;
  EXPECT_EQ(windowsOf(a), windowsOf(b));
  for (const char* name : {"result_MV_seq_1.txt", "result_MV_seq_2.txt"}) {
    SCOPED_TRACE(name);
    const std::string result = readFile(inMain(name));
    EXPECT_NE(std::string::npos, result.find("#F")) << result;
    EXPECT_EQ(result, readFile(other + name));
  }
  EXPECT_EQ(readFile(inMain("master.cplex")),
            readFile(root_.file("w/master.cplex")));
}

// Windows solved side by side leave the result files of one window at a
// time: those that share only their first frame with the windows in flight
// (the cap cuts these to RecoverFrames + 1 = 2 frames), and those that
// share more, which wait for the answers before them.
TEST_F(TrackerRun, WindowsAtOnceChangeNoResult) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string windows;
    int beside;  // windows begun beside others, each in a window_<i>/
  } kCases[] = {
      {"cap", {"--max-window-detections", "4"}, "0-1 1-2 2-3 3-4 ", 3},
      {"overlap", {}, "0-3 2-4 ", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string one = root_.file(std::string("one_") + c.name) + "/";
    const std::string three = root_.file(std::string("three_") + c.name) + "/";
    std::vector<RunResult> runs;
    for (const std::string& dir : {one, three}) {
      ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
      for (int camera : {1, 2}) {
        const std::string name = "seq_" + std::to_string(camera) + ".txt";
        ASSERT_TRUE(copyFile(fixture("runs/walk/" + name), dir + name));
      }
      std::vector<std::string> args = c.options;
      args.insert(args.end(),
                  {"--windows-at-once", dir == one ? "1" : "3", dir, "seq",
                   TARNWELL_PATH, "2", "2", "1", "50", "2", "3"});
      runs.push_back(runTracker(args, cwd()));
      ASSERT_EQ(0, runs.back().status) << runs.back().out << runs.back().err;
    }
    EXPECT_EQ(c.windows, describe(windowsOf(runs[0])));
    EXPECT_EQ(c.windows, describe(windowsOf(runs[1])));
    for (const char* name : {"result_MV_seq_1.txt", "result_MV_seq_2.txt"}) {
      SCOPED_TRACE(name);
      const std::string result = readFile(one + name);
      EXPECT_NE(std::string::npos, result.find("#F")) << result;
      EXPECT_EQ(result, readFile(three + name));
    }
    // Every window's solver output is in the run's log, one after the
    // other; the first window is solved in MAIN_DIR, the ones begun beside
    // others in the directories they took.
    const std::string log = readFile(three + "solver_output.log");
    size_t at = 0;
    const size_t windows = windowsOf(runs[1]).size();
    for (size_t k = 1; k <= windows; k++) {
      at = log.find("=== mvtracker window " + std::to_string(k) + " of", at);
      ASSERT_NE(std::string::npos, at) << "window " << k << " in\n" << log;
      EXPECT_NE(std::string::npos, log.find("\nresult objective ", at))
          << "window " << k << " in\n"
          << log;
    }
    EXPECT_TRUE(pathExists(three + "master.cplex"));
    for (int slot = 1; slot <= 3; slot++) {
      EXPECT_EQ(slot <= c.beside,
                pathExists(three + "window_" + std::to_string(slot) +
                           "/master.cplex"))
          << slot;
    }
  }
}

// Without --windows-at-once a run solves as many windows at once as it has
// CPUs to run on (up to 4): on one CPU one window at a time, and no window
// directory is made.
TEST_F(TrackerRun, SolvesAWindowPerCpuByDefault) {
  cpu_set_t saved;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof saved, &saved));
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; c++) {
    if (CPU_ISSET(c, &saved)) cpus.push_back(c);
  }
  for (size_t n = 1; n <= cpus.size(); n++) {
    SCOPED_TRACE(std::to_string(n) + " CPUs");
    useMainDir("cpus" + std::to_string(n));
    copyDetections("runs/walk/seq_1.txt", 1);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < n; i++) CPU_SET(cpus[i], &some);
    // The child inherits the mask of the thread that forks it.
    ASSERT_EQ(0, sched_setaffinity(0, sizeof some, &some));
    const RunResult r = runTracker(
        {main_, "seq", TARNWELL_PATH, "1", "1", "0", "50", "2", "2"}, cwd());
    ASSERT_EQ(0, sched_setaffinity(0, sizeof saved, &saved));
    ASSERT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ("0-2 2-4 ", describe(windowsOf(r)));
    EXPECT_EQ(n > 1, pathExists(inMain("window_1/master.cplex")));
    EXPECT_EQ(n > 1, pathExists(inMain("window_2")));
    EXPECT_FALSE(pathExists(inMain("window_3")));
  }
}

// A stop signal ends every solver in flight, not only the oldest one, and
// no answer of a stopped run is taken.
TEST_F(TrackerRun, StopsEverySolverInFlight) {
  copyDetections("runs/walk/seq_1.txt", 1);
  copyDetections("runs/walk/seq_2.txt", 2);
  const std::string solver = root_.file("sleeper.sh");
  ASSERT_TRUE(writeFile(solver,
                        "#!/bin/sh\n"
                        "echo $$ > pid.new\n"
                        "mv pid.new pid\n"
                        "exec sleep 300\n"));
  ASSERT_EQ(0, chmod(solver.c_str(), 0755));
  const Started started =
      startTracker({"--windows-at-once", "2", "--max-window-detections", "4",
                    main_, "seq", solver, "2", "2", "1", "50", "2", "3"},
                   cwd());
  ASSERT_GT(started.pid, 0);
  const std::string pids[] = {inMain("pid"), inMain("window_1/pid")};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
  while (!(pathExists(pids[0]) && pathExists(pids[1])) &&
         std::chrono::steady_clock::now() < deadline) {
    usleep(10000);
  }
  std::vector<pid_t> solvers;
  for (const std::string& path : pids) {
    solvers.push_back(std::atoi(readFile(path).c_str()));
    EXPECT_GT(solvers.back(), 0) << path << ": no solver started there";
  }
  kill(started.pid, SIGTERM);
  const RunResult r = finishTracker(started);
  EXPECT_EQ(128 + SIGTERM, r.status) << r.out << r.err;
  for (pid_t pid : solvers) {
    if (pid <= 0) continue;
    const bool gone = kill(pid, 0) != 0 && errno == ESRCH;
    EXPECT_TRUE(gone) << "solver " << pid << " still runs";
    if (!gone) kill(pid, SIGKILL);
  }
  ASSERT_FALSE(r.err_lines.empty());
  EXPECT_EQ(
      "Outcome: stopped by SIGTERM, the solver with it; this run wrote no "
      "result file; exit status 143",
      r.err_lines.back());
  EXPECT_FALSE(pathExists(inMain("result_MV_seq_1.txt")));
}

// A DIR that cannot be made or written, or an empty one, refuses the run
// before anything is read, naming DIR and why.
TEST_F(TrackerRun, RefusesAWorkDirectoryItCannotUse) {
  copyDetections("runs/walk/seq_1.txt", 1);
  ASSERT_TRUE(writeFile(root_.file("plain"), "x"));
  const struct {
    const char* what;
    std::string work;     // --work-dir
    std::string message;  // the line that refuses the run
  } kCases[] = {
      {"a file", root_.file("plain"),
       "--work-dir " + root_.file("plain") +
           "/: exists and is not a directory"},
      {"under a file", root_.file("plain/sub"),
       "--work-dir " + root_.file("plain/sub") + "/: cannot make " +
           root_.file("plain/sub") + ": Not a directory"},
      // A directory that no one may write in, root included.
      {"read-only", "/proc/",
       "--work-dir /proc/: cannot write in the directory: "},
      {"empty", "", "--work-dir is empty; it must name a directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const RunResult r = runTracker({"--work-dir", c.work, main_, "seq", "true",
                                    "1", "1", "0", "50", "2", "2"},
                                   cwd());
    EXPECT_EQ(1, r.status);
    ASSERT_FALSE(r.lines.empty()) << r.err;
    EXPECT_EQ(0u, r.lines.back().rfind(c.message, 0)) << r.lines.back();
    ASSERT_FALSE(r.err_lines.empty());
    EXPECT_EQ(r.lines.back(), r.err_lines.back());
    EXPECT_FALSE(pathExists(inMain("costs.txt")));
  }
  EXPECT_FALSE(pathExists(root_.file("plain/sub")));
}

// Two runs with MAIN_DIRs of their own but one DIR would overwrite each
// other's window files: DIR is locked as MAIN_DIR is. DIR may be MAIN_DIR.
TEST_F(TrackerRun, LocksTheWorkDirectory) {
  copyDetections("runs/walk/seq_1.txt", 1);
  const std::string work = root_.file("work") + "/";
  ASSERT_EQ(0, mkdir(work.c_str(), 0755));
  const int fd = open((work + "mvtracker.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(0, fcntl(fd, F_SETLK, &lock));
  const std::string solver = answeringSolver();
  const std::vector<std::string> args = {main_, "seq", solver, "1", "1",
                                         "0",   "50",  "2",    "2"};
  std::vector<std::string> held = {"--work-dir", work};
  held.insert(held.end(), args.begin(), args.end());
  const RunResult refused = runTracker(held, cwd());
  const std::string want = work + ": another mvtracker run (process " +
                           std::to_string(getpid()) + ") holds " + work +
                           "mvtracker.lock; two runs in one --work-dir would "
                           "overwrite each other's files";
  EXPECT_EQ(1, refused.status);
  EXPECT_EQ(std::vector<std::string>{want}, refused.lines);
  EXPECT_EQ(std::vector<std::string>{want}, refused.err_lines);
  EXPECT_FALSE(pathExists(work + "master.cplex"));
  close(fd);
  EXPECT_EQ(0, runTracker(held, cwd()).status);

  std::vector<std::string> same = {"--work-dir", main_};
  same.insert(same.end(), args.begin(), args.end());
  const RunResult in_main = runTracker(same, cwd());
  EXPECT_EQ(0, in_main.status) << in_main.out << in_main.err;
  EXPECT_TRUE(pathExists(inMain("master.cplex")));
}

TEST_F(TrackerRun, ExplainsTheWorkDirectoryOnHelp) {
  const RunResult r = runTracker({"--help"}, cwd());
  EXPECT_EQ(0, r.status);
  for (const char* line : {
           "  --work-dir DIR             write every window's LP files, the "
           "solver's",
           "                 MAIN_DIR, not from the working directory, also "
           "with",
           "Files, all in MAIN_DIR (the window's files in DIR with "
           "--work-dir):",
       }) {
    EXPECT_TRUE(hasLine(r.lines, line)) << line;
  }
}

}  // namespace
