// Runs the tarnwell binary in a fresh directory and checks its exit status,
// its output and the files it leaves there: the early ends of the front end,
// small block-angular problems whose answers are known by hand, and
// generated multi-commodity problems checked against a monolithic MIP solved
// here with GLPK.
#include <glpk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kMasterDir = std::string(TEST_DATA_DIR) + "/master";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct RunResult {
  int status;
  std::string out, err;
};

// A fresh working directory holding a master file, two subproblem files and
// a guide file, as the tracker leaves them.
class MainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    Copy("three_rows.cplex", "master.cplex");
    Copy("sub.cplex", "subP_0.cplex");
    Copy("sub_x3.cplex", "subP_1.cplex");
    Write("guide_file",
          "2\nsubP_0.cplex\nsubP_1.cplex\nmaster.cplex\nmaster.cplex\n12.5\n");
  }
  void Copy(const std::string& fixture, const std::string& name) {
    Write(name, readFile(kMasterDir + "/" + fixture));
  }
  void Write(const std::string& name, const std::string& text) {
    EXPECT_TRUE(writeFile(dir_.file(name), text)) << dir_.file(name);
  }
  std::string Read(const std::string& name) {
    return readFile(dir_.file(name));
  }
  // Runs tarnwell with args in the directory; its standard output and
  // standard error are kept apart.
  RunResult Tarnwell(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {TARNWELL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult r = runProgram(argv, dir_.path(), Stderr::kApart);
    EXPECT_EQ(0, r.signal) << "tarnwell was ended by a signal";
    return {r.status, r.output, r.error};
  }
  ScratchDir dir_{"dw_main_test"};
};

TEST_F(MainTest, BuildsTheRestrictedMaster) {
  RunResult r = Tarnwell({"-g", "guide_file"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0u, r.out.find("The master currently has 5 rows and 5 columns.\n"))
      << r.out;
  // GLPK's own output goes into out_terminal, not to standard output.
  const std::string terminal = Read("out_terminal");
  EXPECT_TRUE(Contains(terminal, "Reading problem data from 'master.cplex'"))
      << terminal;
  EXPECT_TRUE(Contains(terminal, "Writing problem data to 'pre_master.cpxlp'"))
      << terminal;
  EXPECT_FALSE(Contains(r.out, "Reading problem data")) << r.out;
  const std::string pre = Read("pre_master.cpxlp");
  EXPECT_TRUE(Contains(pre, "constant term = 12.5")) << pre;
  EXPECT_TRUE(Contains(pre, "sub2_convexity")) << pre;
}

// The relaxation takes x3 = 1.5 (objective 21); no column of the master
// makes an integer answer, and branch and price on x3 (a variable of up to
// 4) finds and proves x1 = 5, x2 = 0, x3 = 1 at 21.5. Without branching
// the repair of the relaxed answer finds the same point, unproven; without
// the repair as well the answer stays fractional.
TEST_F(MainTest, BranchesOnGeneralIntegerVariables) {
  const struct {
    const char* option;
    const char* line;    // start of the closing line
    const char* answer;  // integerized_zeros
  } kCases[] = {
      {"", "result objective 21.5 bound 21.5 gap 0 answer integer nodes ",
       "x1\t5.000000\nx2\t0.000000\nx3\t1.000000\n"},
      {"--no-branching --no-repair",
       "result objective 21 bound 21 gap 0 answer fractional nodes 1\n",
       "x1\t5.000000\nx2\t0.000000\nx3\t1.500000\n"},
      {"--no-branching",
       "result objective 21.5 bound 21 gap 0.0233 answer integer nodes 1\n",
       "x1\t5.000000\nx2\t0.000000\nx3\t1.000000\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.option);
    std::vector<std::string> args = {"-g", "guide_file"};
    for (const char* at = c.option; *at;) {
      const char* end = strchr(at, ' ');
      if (end == nullptr) end = at + strlen(at);
      args.emplace_back(at, end);
      at = *end ? end + 1 : end;
    }
    RunResult r = Tarnwell(args);
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(Contains(r.out, c.line)) << r.out;
    EXPECT_EQ(c.answer, Read("integerized_zeros"));
  }
}

// Quiet runs keep the timing block (unconditional) but no progress line.
TEST_F(MainTest, QuietRunPrintsNoProgress) {
  RunResult r = Tarnwell({"-q", "-g", "guide_file"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(0u, r.out.find("$$$$$$$$$$")) << r.out;
  for (const char* line : {"The master currently has", "### Commencing",
                           "DONE!", "Master made it to the end"})
    EXPECT_FALSE(Contains(r.out, line)) << line;
  EXPECT_EQ("", r.err);
}

const std::string kCmdline = "Something wrong with command line, exiting.\n";

struct EarlyEndCase {
  const char* name;
  std::vector<std::string> args;
  const char* guide;     // replaces guide_file when not nullptr
  const char* master;    // fixture copied over master.cplex, or nullptr
  bool terminal_is_dir;  // "out_terminal" cannot be created
  int status;
  std::string out_start, out_end;  // out_end "": nothing after out_start
  std::string err;
};

void PrintTo(const EarlyEndCase& c, std::ostream* os) { *os << c.name; }

const EarlyEndCase kEarlyEnds[] = {
    {"no_arguments", {}, nullptr, nullptr, false, 1, "Usage: ", kCmdline, ""},
    {"help",
     {"-h"},
     nullptr,
     nullptr,
     false,
     0,
     "Usage: ",
     "optional.\n\n",
     ""},
    {"version",
     {"-q", "-v"},
     nullptr,
     nullptr,
     false,
     0,
     "tarnwell ",
     "the tarnwell developers.\n",
     ""},
    {"strange_count",
     {"-g", "guide_file"},
     "0\n",
     nullptr,
     false,
     1,
     "Exiting: There is an strange number of subproblems: 0\n" + kCmdline,
     "",
     ""},
    {"missing_value",
     {"-g", "guide_file", "--phase1_max"},
     nullptr,
     nullptr,
     false,
     1,
     "Option --phase1_max needs a value, but it is the last argument.\n"
     "Usage: ",
     kCmdline,
     ""},
    {"rejected_master",
     {"-g", "guide_file"},
     nullptr,
     "not_an_lp.cplex",
     false,
     1,
     "Problem reading master file: master.cplex\n",
     "",
     ""},
    {"no_terminal_file",
     {"-g", "guide_file"},
     nullptr,
     nullptr,
     true,
     1,
     "",
     "",
     "PROBLEM OPENING TERMINAL OUTFILE. BAILING.\n"},
};

class EarlyEndTest : public MainTest,
                     public ::testing::WithParamInterface<EarlyEndCase> {};

TEST_P(EarlyEndTest, StatusAndOutput) {
  const EarlyEndCase& c = GetParam();
  if (c.guide != nullptr) Write("guide_file", c.guide);
  if (c.master != nullptr) Copy(c.master, "master.cplex");
  if (c.terminal_is_dir) {
    ASSERT_EQ(0, mkdir(dir_.file("out_terminal").c_str(), 0755));
  }
  RunResult r = Tarnwell(c.args);
  EXPECT_EQ(c.status, r.status);
  EXPECT_EQ(c.err, r.err);
  if (c.out_end.empty()) {
    EXPECT_EQ(c.out_start, r.out);
  } else {
    EXPECT_EQ(0u, r.out.find(c.out_start)) << r.out;
    ASSERT_GE(r.out.size(), c.out_end.size());
    EXPECT_EQ(c.out_end, r.out.substr(r.out.size() - c.out_end.size()))
        << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EarlyEndTest, ::testing::ValuesIn(kEarlyEnds),
    [](const ::testing::TestParamInfo<EarlyEndCase>& info) {
      return std::string(info.param.name);
    });

// A refused command line names, right before its last line, the option or
// value at fault and why: the usage text printed in between would hide the
// message that came first.
TEST_F(MainTest, RefusedCommandLinesNameTheOptionLast) {
  const struct {
    std::vector<std::string> args;
    const char* line;  // the line before "Something wrong ..."
  } kCases[] = {
      {{"--time-limit", "0", "-g", "guide_file"},
       "Refused: --time-limit \"0\": the limit must be a positive number of "
       "seconds."},
      {{"--time-limit", "-1", "-g", "guide_file"},
       "Refused: --time-limit \"-1\": the limit must be a positive number of "
       "seconds."},
      {{"--time-limit", "nan", "-g", "guide_file"},
       "Refused: --time-limit \"nan\": the limit must be a positive number of "
       "seconds."},
      {{"--time-limit", "abc", "-g", "guide_file"},
       "Refused: --time-limit \"abc\": the limit must be a positive number of "
       "seconds."},
      {{"--time-limit", "", "-g", "guide_file"},
       "Refused: --time-limit \"\": the limit must be a positive number of "
       "seconds."},
      {{"-g", "guide_file", "--integer-time-limit", "inf"},
       "Refused: --integer-time-limit \"inf\": the limit must be a positive "
       "number of seconds."},
      {{"-g", "guide_file", "--dual-smoothing", "1"},
       "Refused: --dual-smoothing \"1\": the weight must be a number from 0 "
       "to below 1."},
      {{"--exact-path-steps", "-5", "-g", "guide_file"},
       "Refused: --exact-path-steps \"-5\": the limit must be a number of "
       "steps, 0 or more."},
      {{"--descent-orders", "0", "-g", "guide_file"},
       "Refused: --descent-orders \"0\": the count must be a whole number "
       "from 1."},
      {{"-g", "guide_file", "--descent-rounds", "2x"},
       "Refused: --descent-rounds \"2x\": the count must be a whole number "
       "from 1."},
      {{"-g", "guide_file", "--time-limit"},
       "Refused: --time-limit needs a value, but it is the last argument."},
      {{"-g", "no_such_guide"},
       "Refused: -g \"no_such_guide\": the guide file cannot be opened (No "
       "such file or directory)."},
      {{"-q"},
       "Refused: no guide file was named; -g <guide_file> is required."},
      {{}, "Refused: no arguments; -g <guide_file> is required."},
  };
  for (const auto& c : kCases) {
    std::string name;
    for (const std::string& a : c.args) name += "[" + a + "]";
    SCOPED_TRACE(name);
    const RunResult r = Tarnwell(c.args);
    EXPECT_EQ(1, r.status);
    const std::string tail = std::string(c.line) + "\n" + kCmdline;
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(tail, r.out.substr(r.out.size() - tail.size())) << r.out;
  }
}

constexpr double kTol = 1e-6;

// A fresh directory for one run, left in place for a look when the test
// fails.
ScratchDir runDir() {
  return ScratchDir("tarnwell_test", ScratchDir::Keep::kIfTestFailed);
}

void copyFixture(const std::string& fixture, const ScratchDir& dir) {
  fs::copy(fs::path(TEST_DATA_DIR) / fixture, dir.path());
}

class SolveRun {
 public:
  explicit SolveRun(ScratchDir d)
      : scratch(std::move(d)), dir(scratch.path()) {}
  int status = -1;     // exit status; 128 + the signal that ended it; -1
                       // when it did not start
  std::string out;     // standard output and standard error
  ScratchDir scratch;  // owns the working directory of the run
  fs::path dir;        // the working directory of the run
};

// Runs tarnwell with args in dir, which already holds its input files. A
// run that hangs is killed after two minutes (and then has status 124), so
// a deadlock fails instead of blocking the suite.
SolveRun runTarnwellIn(ScratchDir dir, std::vector<std::string> args) {
  SolveRun run(std::move(dir));
  if (run.dir.empty()) return run;  // not made: the test has failed already
  std::vector<std::string> argv = {"/usr/bin/timeout", "120", TARNWELL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const CommandResult r = runProgram(argv, run.dir);
  run.status = r.status;
  run.out = r.output;
  return run;
}

// Runs tarnwell with args in a fresh directory holding a copy of the
// fixture tests/data/<fixture>.
SolveRun runTarnwell(const std::string& fixture,
                     std::vector<std::string> args) {
  ScratchDir dir = runDir();
  if (!dir.path().empty()) copyFixture(fixture, dir);
  return runTarnwellIn(std::move(dir), args);
}

// One line of a solution file.
struct Entry {
  std::string name;
  double value;
};
using Block = std::vector<Entry>;  // one subproblem's lines, in column order

// True when text is what "%f" prints: an optional minus, digits, a point
// and six decimals.
bool isFixedSix(const std::string& text) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  size_t point = text.find('.');
  if (point == std::string::npos || point == i || text.size() != point + 7)
    return false;
  for (size_t k = i; k < text.size(); k++)
    if (k != point && !std::isdigit(static_cast<unsigned char>(text[k])))
      return false;
  return true;
}

// Reads "name<TAB>value" lines, checking the "%s\t%f\n" format of each.
std::vector<Entry> readSolution(const fs::path& p) {
  std::vector<Entry> entries;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    bool ok =
        tab != std::string::npos && tab > 0 && isFixedSix(line.substr(tab + 1));
    EXPECT_TRUE(ok) << p.filename() << ": bad line \"" << line << "\"";
    if (ok)
      entries.push_back({line.substr(0, tab), std::stod(line.substr(tab + 1))});
  }
  return entries;
}

// The file must be the expected blocks in some order, each block whole and
// in column order, every value within the printed precision.
void expectBlocks(const fs::path& p, const std::vector<Block>& expected) {
  SCOPED_TRACE(p.filename().string());
  std::vector<Entry> got = readSolution(p);
  std::vector<bool> used(expected.size(), false);
  size_t pos = 0;
  while (pos < got.size()) {
    size_t b = 0;
    while (b < expected.size() &&
           (used[b] || expected[b].front().name != got[pos].name))
      b++;
    ASSERT_LT(b, expected.size()) << "no block starts with " << got[pos].name;
    used[b] = true;
    for (const Entry& e : expected[b]) {
      ASSERT_LT(pos, got.size()) << "block of " << e.name << " cut short";
      EXPECT_EQ(e.name, got[pos].name);
      EXPECT_NEAR(e.value, got[pos].value, kTol) << e.name;
      pos++;
    }
  }
  for (size_t b = 0; b < expected.size(); b++)
    EXPECT_TRUE(used[b]) << "missing block of " << expected[b].front().name;
}

// A problem object read from an LP file of the fixture copy.
struct Lp {
  glp_prob* lp = glp_create_prob();
  explicit Lp(const fs::path& p) {
    glp_term_out(GLP_OFF);
    EXPECT_EQ(0, glp_read_lp(lp, nullptr, p.c_str())) << p;
    glp_term_out(GLP_ON);
    glp_create_index(lp);
  }
  ~Lp() { glp_delete_prob(lp); }
};

// shift + the master file's costs times the values of a solution file.
double objectiveOf(const fs::path& dir, const fs::path& solution,
                   double shift) {
  Lp master(dir / "master.cplex");
  double total = shift;
  for (const Entry& e : readSolution(solution)) {
    int k = glp_find_col(master.lp, e.name.c_str());
    EXPECT_NE(0, k) << e.name << " is not a master column";
    if (k != 0) total += glp_get_obj_coef(master.lp, k) * e.value;
  }
  return total;
}

// The value printed in "####  Master objective value = %e".
double relaxedObjectiveLine(const std::string& out) {
  const std::string key = "####  Master objective value = ";
  size_t at = out.find(key);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no objective line in\n" << out;
    return NAN;
  }
  return std::strtod(out.c_str() + at + key.size(), nullptr);
}

struct SolvedCase {
  const char* fixture;  // tests/data/<fixture>
  double shift;         // objective constant of its guide file
  double relaxed_obj;   // by hand
  double integer_obj;   // of integerized_zeros, by hand
  std::vector<Block> relaxed;
  std::vector<Block> integerized;
  const char* must_print;  // a line the run prints, or ""
};

void PrintTo(const SolvedCase& c, std::ostream* os) { *os << c.fixture; }

const SolvedCase kSolved[] = {
    // Three subproblems on a triangle of items: every pair half in the
    // relaxation, the dearest pair whole after the integer re-solve.
    {"triangle",
     0.0,
     -1.6,
     -1.2,
     {{{"take(s0,e12)", 0.5},
       {"skip(s0,none)", 0.5},
       {"alt(s0,late,extra)", 0},
       {"spare0", 0}},
      {{"take(s1,e23)", 0.5},
       {"skip(s1,none)", 0.5},
       {"alt(s1,late,extra)", 0},
       {"spare1", 0}},
      {{"take(s2,e31)", 0.5},
       {"skip(s2,none)", 0.5},
       {"alt(s2,late,extra)", 0},
       {"spare2", 0}}},
     {{{"take(s0,e12)", 1},
       {"skip(s0,none)", 0},
       {"alt(s0,late,extra)", 0},
       {"spare0", 0}},
      {{"take(s1,e23)", 0},
       {"skip(s1,none)", 1},
       {"alt(s1,late,extra)", 0},
       {"spare1", 0}},
      {{"take(s2,e31)", 0},
       {"skip(s2,none)", 1},
       {"alt(s2,late,extra)", 0},
       {"spare2", 0}}},
     "Integer optimal solution: -1.2\n"},
    // Equality and greater-or-equal linking rows that the first offers
    // break; three equalities put the first weights before the linking
    // rows' own columns once Phase I has deleted its columns.
    {"linking_kinds",
     1.5,
     1.5,
     1.5,
     {{{"a1", 1}, {"a2", 0}, {"a3", 0}}, {{"b1", 0}, {"b2", 1}, {"b3", 0}}},
     {{{"a1", 1}, {"a2", 0}, {"a3", 0}}, {{"b1", 0}, {"b2", 1}, {"b3", 0}}},
     "@@@@@@@ Minimized auxiliary problem. @@@@@@@\n"},
    // One subproblem only.
    {"single",
     0.0,
     -6,
     -6,
     {{{"c1", 0}, {"c2", 1}, {"c3", 1}}},
     {{{"c1", 0}, {"c2", 1}, {"c3", 1}}},
     ""},
    // Subproblem 0 has one point: its first offer is its only column.
    {"first_offer_only",
     0.0,
     -2,
     -2,
     {{{"a1", 1}}, {{"b1", 0}, {"b2", 1}}},
     {{{"a1", 1}}, {{"b1", 0}, {"b2", 1}}},
     ""},
    // 2 x = 1 has no integer solution: the relaxed values are kept.
    {"no_integer",
     0.0,
     -0.5,
     -0.5,
     {{{"x", 0.5}, {"w", 0.5}}},
     {{{"x", 0.5}, {"w", 0.5}}},
     "The integer re-solve of the master found no integer solution "
     "(glp_intopt returned 0, MIP status 4); integerized_zeros holds the "
     "relaxed solution.\n"},
};

class Solved : public ::testing::TestWithParam<SolvedCase> {};

TEST_P(Solved, WritesTheKnownSolution) {
  const SolvedCase& c = GetParam();
  SolveRun run = runTarnwell(c.fixture, {"-g", "guide_file", "--no-timing"});
  ASSERT_EQ(0, run.status) << run.out;
  EXPECT_NE(std::string::npos,
            run.out.find("Master made it to the end. Exiting gracefully, "
                         "dignity intact.\n"));
  if (*c.must_print) {
    EXPECT_NE(std::string::npos, run.out.find(c.must_print));
  }
  expectBlocks(run.dir / "relaxed_solution", c.relaxed);
  expectBlocks(run.dir / "integerized_zeros", c.integerized);
  EXPECT_NEAR(c.relaxed_obj, relaxedObjectiveLine(run.out), kTol);
  EXPECT_NEAR(c.relaxed_obj,
              objectiveOf(run.dir, run.dir / "relaxed_solution", c.shift),
              kTol);
  EXPECT_NEAR(c.integer_obj,
              objectiveOf(run.dir, run.dir / "integerized_zeros", c.shift),
              kTol);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Solved, ::testing::ValuesIn(kSolved),
                         [](const auto& info) {
                           return std::string(info.param.fixture);
                         });

// Runs that cannot set up a subproblem end with status 1 and the message
// that names the file, write no solution file and do not hang.
TEST(Tarnwell, SubproblemSetUpFailuresEndTheRun) {
  const struct {
    const char* fixture;
    const char* message;
  } kCases[] = {
      {"bad_sub", "Problem reading subproblem file: subP_1.cplex\n"},
      {"missing_col",
       "YOW, 4 b9 (subP_1.cplex)\n"
       "PROBLEM: Column 4 (b9) from file subP_1.cplex NOT found in the master "
       "problem.\n"
       "Edit your input files to fix this.\n"
       "There will likely be a crash now.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    SolveRun run = runTarnwell(c.fixture, {"-g", "guide_file", "-q"});
    EXPECT_EQ(1, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.out.find(c.message)) << run.out;
    EXPECT_NE(std::string::npos,
              run.out.find("A subproblem could not be set up; stopping "
                           "without a solution.\n"));
    for (const char* f : {"relaxed_solution", "integerized_zeros"})
      EXPECT_FALSE(fs::exists(run.dir / f)) << f;
  }
}

// Which side files each option asks for.
TEST(Tarnwell, WritesTheSideFilesTheOptionsAskFor) {
  const std::vector<std::string> kAlways = {"out_terminal", "pre_master.cpxlp",
                                            "relaxed_solution",
                                            "integerized_zeros"};
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> present, absent;
  } kCases[] = {
      {{},
       {"done.cpxlp"},
       {"zeros_rounded", "phase1_step_0.cpxlp", "master_step_0.cpxlp",
        "basis_iteration_1", "basis_iteration_1001"}},
      {{"--no-write-final-master"}, {}, {"done.cpxlp"}},
      {{"--write-int-probs"},
       {"phase1_step_0.cpxlp", "phase1_step_1.cpxlp", "master_step_0.cpxlp"},
       {}},
      {{"--write-bases"}, {"basis_iteration_1001", "basis_iteration_1"}, {}},
      {{"-r"}, {"zeros_rounded"}, {}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"-g", "guide_file", "--no-timing"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.options.empty() ? "defaults" : c.options[0]);
    SolveRun run = runTarnwell("linking_kinds", args);
    ASSERT_EQ(0, run.status) << run.out;
    for (const auto& f : kAlways) EXPECT_TRUE(fs::exists(run.dir / f)) << f;
    for (const auto& f : c.present) EXPECT_TRUE(fs::exists(run.dir / f)) << f;
    for (const auto& f : c.absent) EXPECT_FALSE(fs::exists(run.dir / f)) << f;
  }
}

// The workers' own GLPK output goes to out_terminal, never to stdout. The
// files are read at the same time, yet the reader's lines about one file
// (its name, its counts, the lines read) stay together.
TEST(Tarnwell, LibraryOutputOfEveryThreadGoesToOutTerminal) {
  for (int attempt = 0; attempt < 5; attempt++) {
    SCOPED_TRACE(attempt);
    SolveRun run = runTarnwell("gap1_1", {"-g", "guide_file", "--no-timing"});
    ASSERT_EQ(0, run.status) << run.out;
    const std::string terminal = readFile(run.dir / "out_terminal");
    for (const char* f : {"subP_0.cplex", "subP_1.cplex", "subP_2.cplex",
                          "subP_3.cplex", "subP_4.cplex", "master.cplex"}) {
      std::string line = std::string("Reading problem data from '") + f + "'";
      const size_t at = terminal.find(line);
      ASSERT_NE(std::string::npos, at) << line;
      const size_t end = terminal.find(" lines were read\n", at);
      ASSERT_NE(std::string::npos, end) << terminal;
      const std::string piece = terminal.substr(at, end - at);
      EXPECT_EQ(std::string::npos, piece.find("Reading", 1)) << piece;
      EXPECT_NE(std::string::npos, piece.find(" columns, ")) << piece;
    }
    EXPECT_EQ(std::string::npos, run.out.find("Reading problem data"));
    fs::remove_all(run.dir);
  }
}

// With -q only level-0 lines remain: none for a clean run, the notice for
// a master without an integer solution.
TEST(Tarnwell, QuietRunsPrintOnlyWarnings) {
  SolveRun clean =
      runTarnwell("single", {"-g", "guide_file", "-q", "--no-timing"});
  EXPECT_EQ(0, clean.status);
  EXPECT_EQ("result objective -6 bound -6 gap 0 answer integer nodes 1\n",
            clean.out);
  SolveRun warned =
      runTarnwell("no_integer", {"-g", "guide_file", "-q", "--no-timing"});
  EXPECT_EQ(0, warned.status);
  // Branching on x proves both sides empty.
  EXPECT_EQ(
      "Branch and price over 3 nodes proved that the problem has no integer "
      "solution.\n"
      "The integer re-solve of the master found no integer solution "
      "(glp_intopt returned 0, MIP status 4); integerized_zeros holds the "
      "relaxed solution.\n"
      "result objective -0.5 bound -0.5 gap 0 answer fractional nodes 3\n",
      warned.out);
}

// The integer re-solve closes with its line and, unless switched off, the
// timing block, also when it finds no integer solution and the file keeps
// the relaxed values.
TEST(Tarnwell, IntegerizationEndsWithItsLineAndTheTimingBlock) {
  const std::string kClosing =
      "Done with solving the integer optimization...\n" + std::string(54, '$') +
      "\n\n TIMING INFORMATION:\n";
  const struct {
    const char* fixture;
    bool found;  // the re-solve finds an integer solution
  } kCases[] = {
      {"triangle", true},     // fractional relaxation, integer re-solve
      {"no_integer", false},  // no integer solution at all
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    SolveRun run = runTarnwell(c.fixture, {"-g", "guide_file"});
    ASSERT_EQ(0, run.status) << run.out;
    EXPECT_TRUE(Contains(run.out, kClosing)) << run.out;
    EXPECT_EQ(c.found, Contains(run.out,
                                "Replacing LP relaxed solution with integer "
                                "solution...\n"));
  }
}

// An answer file that cannot be created ends the run with status 255, after
// the relaxed solution, whether the integer re-solve ran or not.
TEST(Tarnwell, UnwritableIntegerAnswerEndsWithStatus255) {
  for (const char* fixture : {"triangle", "single"}) {
    SCOPED_TRACE(fixture);
    ScratchDir dir = runDir();
    ASSERT_FALSE(dir.path().empty());
    // A directory of that name cannot be opened for writing.
    const fs::path blocked = fs::path(dir.path()) / "integerized_zeros";
    fs::create_directory(blocked);
    copyFixture(fixture, dir);
    SolveRun run =
        runTarnwellIn(std::move(dir), {"-g", "guide_file", "--no-timing"});
    EXPECT_EQ(255, run.status) << run.out;
    const std::string last = "Problem opening file: integerized_zeros\n";
    ASSERT_GE(run.out.size(), last.size());
    EXPECT_EQ(last, run.out.substr(run.out.size() - last.size())) << run.out;
    EXPECT_FALSE(readSolution(run.dir / "relaxed_solution").empty());
  }
}

// At --output-all the master's columns are listed from column m, the number
// of linking rows, to the last. In linking_kinds Phase I deletes the y
// columns, so that only the slack and surplus columns stand before the
// convexity weights, and the listing holds weights only.
TEST(Tarnwell, FullOutputListsTheMasterFromColumnM) {
  SolveRun run = runTarnwell(
      "linking_kinds", {"-g", "guide_file", "--output-all", "--no-timing"});
  ASSERT_EQ(0, run.status) << run.out;
  const std::regex kListing(R"(  (\S+): \t-?[0-9.]+\t\(-?[0-9.]+\))");
  std::vector<std::string> listed;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, kListing)) listed.push_back(match[1]);
  }
  Lp master(run.dir / "master.cplex");
  Lp done(run.dir / "done.cpxlp");
  const int m = glp_get_num_rows(master.lp);
  EXPECT_EQ(glp_get_num_cols(done.lp) - m + 1, static_cast<int>(listed.size()))
      << run.out;
  for (const std::string& name : listed)
    EXPECT_EQ(0u, name.rfind("lambda_", 0)) << name;
}

// 2/3 rounds up, 1/3 down: the rounded solution exceeds the linking row.
// Zero lines only for names of the form P(F1,F2...).
TEST(Tarnwell, RoundingReportsTheExceededRowAndWritesZeroLines) {
  SolveRun run =
      runTarnwell("rounding", {"-g", "guide_file", "-r", "--no-timing"});
  ASSERT_EQ(0, run.status) << run.out;
  EXPECT_EQ("p1 f3\np1 f4)\n", readFile(run.dir / "zeros_rounded"));
  EXPECT_NE(std::string::npos,
            run.out.find("# of pre-rounding zeros was 3\n"
                         "# of pre-rounding ones was  0\n"
                         "# of pre-rounding non-ints was 2\n"
                         "There were 0 constraint(s) that were violated.\n"
                         "The objective is now valued at -0.666667\n"
                         "# of post-rounding zeros is 4\n"
                         "# of post-rounding ones is 1\n"
                         " product for row 1 (third) is 3.00, but bound is "
                         "2.00\n"
                         "There were 1 constraint(s) that were violated.\n"
                         "The objective is now valued at -1.000000\n"))
      << run.out;
  expectBlocks(run.dir / "relaxed_solution", {{{"x(p1,f2)", 2.0 / 3},
                                               {"w(p1,f3,extra)", 1.0 / 3},
                                               {"v9", 0},
                                               {"u(a)", 0},
                                               {"z(p1,f4)", 0}}});
}

// Every subproblem's first offer becomes a column, also that of a
// subproblem whose every offer is the same single point.
TEST(Tarnwell, FirstOfferOfEverySubproblemBecomesAColumn) {
  SolveRun run =
      runTarnwell("first_offer_only", {"-g", "guide_file", "--no-timing"});
  ASSERT_EQ(0, run.status) << run.out;
  Lp done(run.dir / "done.cpxlp");
  for (const char* name : {"lambda_0_0", "lambda_1_0"})
    EXPECT_NE(0, glp_find_col(done.lp, name)) << name;
}

// Phase I starts from the auxiliary columns and the first offers, not from
// the basis of all rows, from which the simplex pivots every auxiliary
// column in, one iteration per row: on masters with upper-bounded linking
// rows (a tracking window, the triangle) and with equations (an
// assignment problem, whose first offers over-fill some rows) the first
// solves together take fewer iterations than the master has rows.
TEST(Tarnwell, PhaseOneStartsFromTheAuxiliaryColumns) {
  for (const char* fixture : {"tracker_window", "triangle", "gap1_1"}) {
    SCOPED_TRACE(fixture);
    SolveRun run = runTarnwell(fixture, {"-g", "guide_file", "--verbose"});
    ASSERT_EQ(0, run.status) << run.out;
    int rows = 0, columns = 0, iterations = 0;
    size_t at = run.out.find("The master currently has ");
    ASSERT_NE(std::string::npos, at) << run.out;
    ASSERT_EQ(2, std::sscanf(run.out.c_str() + at,
                             "The master currently has %d rows and %d", &rows,
                             &columns));
    at = run.out.find("There have been ", at);
    ASSERT_NE(std::string::npos, at) << run.out;
    ASSERT_EQ(1, std::sscanf(run.out.c_str() + at, "There have been %d",
                             &iterations));
    EXPECT_LT(iterations, rows) << run.out;
    fs::remove_all(run.dir);
  }
}

// A Phase II limit of 1: the workers are still stopped and joined, and the
// solution files are written.
TEST(Tarnwell, IterationLimitEndsWithAnOrderlyShutdown) {
  SolveRun run =
      runTarnwell("linking_kinds",
                  {"-g", "guide_file", "--no-timing", "--phase2_max", "1"});
  ASSERT_EQ(0, run.status) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("Waiting for subthreads...    "
                                            "            DONE!\n"));
  EXPECT_TRUE(fs::exists(run.dir / "integerized_zeros"));
  EXPECT_EQ(6u, readSolution(run.dir / "relaxed_solution").size());
}

// Runs that find no feasible solution end with status 2 and say why; they
// leave no answer file, and remove one that an earlier run left behind, so
// that nobody takes it for this run's answer.
TEST(Tarnwell, NoFeasibleSolutionEndsWithoutAnAnswer) {
  const struct {
    const char* what;
    const char* fixture;
    std::vector<std::string> extra;
    std::vector<std::string> must_print;
  } kCases[] = {
      {"the linking row cannot be met",
       "infeasible_master",
       {},
       {"Problem is infeasible.\n",
        "Phase I ended with the auxiliary objective at 1: no feasible "
        "solution, so no answer is written.\n"}},
      {"Phase I stops at its limit before the master is feasible",
       "linking_kinds",
       {"--phase1_max", "1"},
       {"Phase I reached its limit of 1 iterations with the auxiliary "
        "objective at 3: no feasible master yet, so no answer is "
        "written.\n"}},
      {"a subproblem has no feasible point",
       "infeasible_sub",
       {},
       {"Subproblem subP_1.cplex has no feasible solution.\n",
        "A subproblem has no feasible solution; stopping without a "
        "solution.\n"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch = runDir();
    ASSERT_FALSE(scratch.path().empty());
    copyFixture(c.fixture, scratch);
    for (const char* stale : {"relaxed_solution", "integerized_zeros"})
      ASSERT_TRUE(writeFile(scratch.file(stale), "x\t1.000000\n"));
    std::vector<std::string> args = {"-g", "guide_file", "--no-timing"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    SolveRun run = runTarnwellIn(std::move(scratch), args);
    const fs::path& dir = run.dir;
    EXPECT_EQ(2, run.status) << run.out;
    for (const std::string& line : c.must_print)
      EXPECT_NE(std::string::npos, run.out.find(line)) << line << run.out;
    for (const char* name :
         {"relaxed_solution", "integerized_zeros", "zeros_rounded"})
      EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_EQ(std::string::npos, run.out.find("Master made it to the end"));
  }
}

// The whole problem as one MIP: every master column with its cost and the
// bounds of its subproblem file, every subproblem's rows and the linking
// rows. lp_bound is its LP relaxation, mip_opt its integer optimum.
struct Monolithic {
  glp_prob* lp = glp_create_prob();
  double lp_bound = NAN, mip_opt = NAN;
  ~Monolithic() { glp_delete_prob(lp); }
};

// Appends row i of src to dst, mapping columns by name.
void copyRow(glp_prob* src, int i, glp_prob* dst) {
  int n = glp_get_num_cols(src);
  std::vector<int> ind(n + 1);
  std::vector<double> val(n + 1);
  int len = glp_get_mat_row(src, i, ind.data(), val.data());
  for (int e = 1; e <= len; e++) {
    ind[e] = glp_find_col(dst, glp_get_col_name(src, ind[e]));
    ASSERT_NE(0, ind[e]);
  }
  int row = glp_add_rows(dst, 1);
  glp_set_row_bnds(dst, row, glp_get_row_type(src, i), glp_get_row_lb(src, i),
                   glp_get_row_ub(src, i));
  glp_set_mat_row(dst, row, len, ind.data(), val.data());
}

void buildMonolithic(const fs::path& dir, int subproblems, Monolithic* mono) {
  Lp master(dir / "master.cplex");
  glp_add_cols(mono->lp, glp_get_num_cols(master.lp));
  for (int k = 1; k <= glp_get_num_cols(master.lp); k++) {
    glp_set_col_name(mono->lp, k, glp_get_col_name(master.lp, k));
    glp_set_obj_coef(mono->lp, k, glp_get_obj_coef(master.lp, k));
    glp_set_col_kind(mono->lp, k, GLP_IV);
  }
  glp_create_index(mono->lp);
  for (int i = 1; i <= glp_get_num_rows(master.lp); i++)
    copyRow(master.lp, i, mono->lp);
  for (int s = 0; s < subproblems; s++) {
    Lp sub(dir / ("subP_" + std::to_string(s) + ".cplex"));
    for (int j = 1; j <= glp_get_num_cols(sub.lp); j++) {
      int k = glp_find_col(mono->lp, glp_get_col_name(sub.lp, j));
      ASSERT_NE(0, k);
      glp_set_col_bnds(mono->lp, k, glp_get_col_type(sub.lp, j),
                       glp_get_col_lb(sub.lp, j), glp_get_col_ub(sub.lp, j));
    }
    for (int i = 1; i <= glp_get_num_rows(sub.lp); i++)
      copyRow(sub.lp, i, mono->lp);
  }
}

void solveMonolithic(Monolithic* mono) {
  glp_smcp smcp;
  glp_init_smcp(&smcp);
  smcp.msg_lev = GLP_MSG_OFF;
  ASSERT_EQ(0, glp_simplex(mono->lp, &smcp));
  ASSERT_EQ(GLP_OPT, glp_get_status(mono->lp));
  mono->lp_bound = glp_get_obj_val(mono->lp);
  glp_iocp iocp;
  glp_init_iocp(&iocp);
  iocp.msg_lev = GLP_MSG_OFF;
  ASSERT_EQ(0, glp_intopt(mono->lp, &iocp));
  ASSERT_EQ(GLP_OPT, glp_mip_status(mono->lp));
  mono->mip_opt = glp_mip_obj_val(mono->lp);
}

// Every value of the solution is 0 or 1 and satisfies every row of the
// monolithic problem.
void expectFeasibleBinary(const fs::path& solution, glp_prob* mono) {
  std::vector<double> x(glp_get_num_cols(mono) + 1, 0.0);
  for (const Entry& e : readSolution(solution)) {
    int k = glp_find_col(mono, e.name.c_str());
    ASSERT_NE(0, k) << e.name;
    EXPECT_NEAR(std::round(e.value), e.value, kTol) << e.name;
    x[k] = e.value;
  }
  std::vector<int> ind(x.size());
  std::vector<double> val(x.size());
  for (int i = 1; i <= glp_get_num_rows(mono); i++) {
    int len = glp_get_mat_row(mono, i, ind.data(), val.data());
    double activity = 0;
    for (int e = 1; e <= len; e++) activity += val[e] * x[ind[e]];
    int type = glp_get_row_type(mono, i);
    if (type == GLP_LO || type == GLP_DB || type == GLP_FX) {
      EXPECT_GE(activity, glp_get_row_lb(mono, i) - kTol) << "row " << i;
    }
    if (type == GLP_UP || type == GLP_DB || type == GLP_FX) {
      EXPECT_LE(activity, glp_get_row_ub(mono, i) + kTol) << "row " << i;
    }
  }
}

// Generated multi-commodity problems (tools/gen_blockangular): the relaxed
// objective is no better than the monolithic LP bound allows, the integer
// one is feasible and no better than the monolithic MIP optimum.
TEST(Tarnwell, AgreesWithTheMonolithicMip) {
  const struct {
    const char* fixture;
    int subproblems;
  } kCases[] = {{"multicommodity_small", 4},
                {"multicommodity_medium", 8},
                {"tracker_window", 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    SolveRun run = runTarnwell(c.fixture, {"-g", "guide_file", "--no-timing"});
    ASSERT_EQ(0, run.status) << run.out;
    Monolithic mono;
    buildMonolithic(run.dir, c.subproblems, &mono);
    solveMonolithic(&mono);
    ASSERT_FALSE(HasFatalFailure());
    double relaxed = objectiveOf(run.dir, run.dir / "relaxed_solution", 0.0);
    double integer = objectiveOf(run.dir, run.dir / "integerized_zeros", 0.0);
    EXPECT_GE(relaxed, mono.lp_bound - kTol);
    EXPECT_LE(relaxed, integer + kTol);
    EXPECT_GE(integer, mono.mip_opt - kTol);
    expectFeasibleBinary(run.dir / "integerized_zeros", mono.lp);
  }
}

// A window of the tracker (two cameras, two persons walking, three
// subproblems) whose master is degenerate: its linking rows differ only by
// the perturbation of their right-hand sides. With the simplex's default
// bound tolerance, which is larger than that perturbation, the master solve
// could cycle for ever on "numerical instability"; whether it did depended
// on the order in which the workers' columns arrived, so the window is
// solved several times.
// Offers are served in block order, so every run also writes the same
// answer, byte for byte.
TEST(Tarnwell, SolvesADegenerateTrackerWindowEveryTime) {
  std::string first;
  for (int attempt = 0; attempt < 8; attempt++) {
    SCOPED_TRACE(attempt);
    SolveRun run = runTarnwell("tracker_window",
                               {"-g", "guide_file", "-q", "--no-timing"});
    ASSERT_EQ(0, run.status) << run.out;
    const std::string answer = readFile(run.dir / "integerized_zeros");
    if (attempt == 0) first = answer;
    EXPECT_EQ(first, answer);
  }
}

// Generalized assignment problems (five agents' knapsacks, fifteen jobs that
// each go to one agent), without branching: the relaxed master reaches the
// Dantzig-Wolfe bound of integer knapsacks, the integer answer is feasible
// and no better than the known optimum, and every run writes the same
// files.
TEST(Tarnwell, ReachesTheBoundOfGeneralizedAssignmentProblems) {
  const struct {
    const char* fixture;
    double bound, optimum;
  } kCases[] = {{"gap1_1", 260, 261},
                {"gap1_2", 269, 269},
                {"gap1_3", 256, 256},
                {"gap1_4", 274, 274},
                {"gap1_5", 251, 251}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    std::string first_relaxed, first_integer;
    for (int attempt = 0; attempt < 3; attempt++) {
      SCOPED_TRACE(attempt);
      SolveRun run =
          runTarnwell(c.fixture, {"-g", "guide_file", "--no-branching"});
      ASSERT_EQ(0, run.status) << run.out;
      // The file's six decimals leave up to about 1e-5 on the objective.
      EXPECT_NEAR(c.bound, relaxedObjectiveLine(run.out), kTol);
      EXPECT_NEAR(c.bound,
                  objectiveOf(run.dir, run.dir / "relaxed_solution", 0.0),
                  1e-4);
      double integer = objectiveOf(run.dir, run.dir / "integerized_zeros", 0.0);
      EXPECT_GE(integer, c.optimum - kTol);
      // The closing line: the answer's objective, the proven bound (the
      // Dantzig-Wolfe bound itself) and their relative gap.
      double objective = NAN, bound = NAN, gap = NAN;
      size_t at = run.out.find("result objective ");
      ASSERT_NE(std::string::npos, at) << run.out;
      ASSERT_EQ(3, std::sscanf(run.out.c_str() + at,
                               "result objective %lf bound %lf gap %lf",
                               &objective, &bound, &gap));
      EXPECT_NEAR(integer, objective, 1e-4);
      EXPECT_NEAR(c.bound, bound, kTol);
      // The gap is printed with three significant digits.
      EXPECT_NEAR((objective - bound) / objective, gap, 5e-3 * gap + 1e-9);
      Monolithic mono;
      buildMonolithic(run.dir, 5, &mono);
      ASSERT_FALSE(HasFatalFailure());
      expectFeasibleBinary(run.dir / "integerized_zeros", mono.lp);
      const std::string relaxed = readFile(run.dir / "relaxed_solution");
      const std::string integerized = readFile(run.dir / "integerized_zeros");
      if (attempt == 0) {
        first_relaxed = relaxed;
        first_integer = integerized;
      } else {
        EXPECT_EQ(first_relaxed, relaxed);
        EXPECT_EQ(first_integer, integerized);
      }
    }
  }
}

// The same problems with branch and price, the default: every answer is
// the known optimum, proven (bound equal, gap 0), feasible for the whole
// problem, whether the blocks are priced by the knapsack program or by
// branch and bound, whether branch and price or the workers solve the
// root and whether the nodes price at smoothed duals or at the master's
// own; the closing line ends with the nodes searched.
TEST(Tarnwell, BranchAndPriceProvesGeneralizedAssignmentOptima) {
  const struct {
    const char* fixture;
    double optimum;
  } kCases[] = {{"gap1_1", 261},
                {"gap1_2", 269},
                {"gap1_3", 256},
                {"gap1_4", 274},
                {"gap1_5", 251}};
  const struct {
    const char* option;
    bool root_in_search;  // the root goes to branch and price
  } kWays[] = {
      {"", true},                        // knapsack blocks only
      {"--no-knapsack-pricing", false},  // no block priced by the program
      {"--no-root-search", false},       // the workers solve the root
      {"--no-node-smoothing", true},     // nodes at the master's duals
  };
  for (const auto& c : kCases) {
    for (const auto& way : kWays) {
      SCOPED_TRACE(std::string(c.fixture) + " " + way.option);
      std::vector<std::string> args = {"-g", "guide_file"};
      if (*way.option) args.push_back(way.option);
      SolveRun run = runTarnwell(c.fixture, args);
      ASSERT_EQ(0, run.status) << run.out;
      EXPECT_EQ(way.root_in_search,
                Contains(run.out, "The root goes to branch and price"))
          << run.out;
      double objective = NAN, bound = NAN, gap = NAN;
      long nodes = -1;
      char kind[32] = "";
      const size_t at = run.out.find("result objective ");
      ASSERT_NE(std::string::npos, at) << run.out;
      ASSERT_EQ(5, std::sscanf(run.out.c_str() + at,
                               "result objective %lf bound %lf gap %lf "
                               "answer %31s nodes %ld",
                               &objective, &bound, &gap, kind, &nodes));
      EXPECT_STREQ("integer", kind);
      EXPECT_NEAR(c.optimum, objective, 1e-6);
      EXPECT_NEAR(c.optimum, bound, 1e-6);
      EXPECT_EQ(0.0, gap);
      EXPECT_GE(nodes, 1);
      EXPECT_NEAR(c.optimum,
                  objectiveOf(run.dir, run.dir / "integerized_zeros", 0.0),
                  1e-4);
      Monolithic mono;
      buildMonolithic(run.dir, 5, &mono);
      ASSERT_FALSE(HasFatalFailure());
      expectFeasibleBinary(run.dir / "integerized_zeros", mono.lp);
      if (!HasFailure()) fs::remove_all(run.dir);
    }
  }
}

// gap1 1 with every job at most once and costs of both signs
// (gap1_1_packing): the linking rows are inequalities, and leaving jobs
// out pays. The Lagrangian bounds of branch and price at the relaxation's
// duals and at smoothed duals hold only at duals of the rows' signs; a
// bound above the optimum would prune it. Every way proves the whole
// problem's optimum with an answer that satisfies every row.
TEST(Tarnwell, BranchAndPriceBoundsHoldWithInequalityLinkingRows) {
  const char* kWays[] = {"", "--no-relaxation-start", "--no-node-smoothing",
                         "--no-root-search"};
  for (const char* way : kWays) {
    SCOPED_TRACE(way);
    std::vector<std::string> args = {"-g", "guide_file"};
    if (*way) args.push_back(way);
    SolveRun run = runTarnwell("gap1_1_packing", args);
    ASSERT_EQ(0, run.status) << run.out;
    Monolithic mono;
    buildMonolithic(run.dir, 5, &mono);
    ASSERT_FALSE(HasFatalFailure());
    solveMonolithic(&mono);
    ASSERT_FALSE(HasFatalFailure());
    double objective = NAN, bound = NAN, gap = NAN;
    const size_t at = run.out.find("result objective ");
    ASSERT_NE(std::string::npos, at) << run.out;
    ASSERT_EQ(3, std::sscanf(run.out.c_str() + at,
                             "result objective %lf bound %lf gap %lf",
                             &objective, &bound, &gap));
    EXPECT_NEAR(mono.mip_opt, objective, 1e-6);
    EXPECT_NEAR(mono.mip_opt, bound, 1e-6);
    EXPECT_EQ(0.0, gap);
    EXPECT_NEAR(mono.mip_opt,
                objectiveOf(run.dir, run.dir / "integerized_zeros", 0.0), 1e-4);
    expectFeasibleBinary(run.dir / "integerized_zeros", mono.lp);
    if (!HasFailure()) fs::remove_all(run.dir);
  }
}

}  // namespace

namespace {

// Blocks that are identical up to the names of their variables share one
// pricing per pass; with a convexity row per block in the master
// (--no-block-aggregation), the answer is the same as when every block
// prices on its own, byte for byte, and distinct blocks are never grouped.
// When
// every block first solves its own file, the identical blocks start with
// the same column and the two runs may give the persons' paths to other
// blocks: the objectives are then the same.
TEST(Tarnwell, IdenticalBlocksShareTheirPricing) {
  const struct {
    const char* fixture;
    const char* groups;
    const char* more;  // a further option for both runs, or ""
    bool same_files;
  } kCases[] = {
      {"tracker_window", "3 subproblems, 1 distinct pricing problems.\n", "",
       true},
      {"gap1_1", "5 subproblems, 5 distinct pricing problems.\n", "", true},
      // the members, read without their rows, get them for that solve
      {"tracker_window", "3 subproblems, 1 distinct pricing problems.\n",
       "--no-zero-start", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.more);
    std::vector<std::string> with = {"-g", "guide_file", "--verbose",
                                     "--no-block-aggregation"};
    std::vector<std::string> without = {"-g", "guide_file", "-q",
                                        "--no-block-sharing"};
    if (c.more[0] != '\0') {
      with.push_back(c.more);
      without.push_back(c.more);
    }
    SolveRun shared = runTarnwell(c.fixture, with);
    SolveRun alone = runTarnwell(c.fixture, without);
    ASSERT_EQ(0, shared.status) << shared.out;
    ASSERT_EQ(0, alone.status) << alone.out;
    EXPECT_NE(std::string::npos, shared.out.find(c.groups));
    for (const char* file : {"relaxed_solution", "integerized_zeros"}) {
      if (c.same_files)
        EXPECT_EQ(readFile(alone.dir / file), readFile(shared.dir / file))
            << file;
      else
        EXPECT_NEAR(objectiveOf(alone.dir, alone.dir / file, 0.0),
                    objectiveOf(shared.dir, shared.dir / file, 0.0), 1e-6)
            << file;
    }
  }
}

// Values of a solution file by name.
std::map<std::string, double> valuesOf(const fs::path& solution) {
  std::map<std::string, double> values;
  for (const Entry& e : readSolution(solution)) values[e.name] = e.value;
  return values;
}

// A group of identical blocks gets one convexity row in the master, with
// the group's size as its right-hand side (the members' rows free), and
// one column per path for the whole group; the first one, which every
// block offers (the empty path, or with --no-zero-start the optimum of the
// block's own file), is allowed once per block. The answers are those of a
// convexity row per block: the same relaxed and integer objectives, the integer
// answer 0 or 1 and feasible in the whole problem, each block's relaxed answer
// within its own rows. On identical_triangle the relaxed master is fractional
// (any two items conflict: half of each of three items): the blocks that get no
// whole column share the fractions equally, and the integer steps run on the
// master expanded to one row per block where branch and price may follow,
// else on the grouped master. When that re-solve finds nothing (here: cut
// off at once), the master is expanded for the completion but not solved
// again: the completion starts from the grouped answer given to the blocks,
// and still completes it to a feasible integer answer of the optimum.
TEST(Tarnwell, AggregatedGroupsKeepTheAnswer) {
  const struct {
    const char* fixture;
    int blocks;
    bool fractional;   // the relaxed master
    bool zero_start;   // else every block first offers its own file's
                       // optimum: one column, not empty, offered 3 times
    bool branching;    // else --no-branching
    bool cut_resolve;  // the integer re-solve cut off before any answer
  } kCases[] = {
      {"identical_blocks", 3, false, true, true, false},
      {"tracker_window", 3, false, true, true, false},
      {"tracker_window", 3, false, false, true, false},
      {"identical_triangle", 3, true, true, true, false},
      {"identical_triangle", 3, true, true, false, false},
      {"identical_triangle", 3, true, true, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.fixture) +
                 (c.zero_start ? "" : " --no-zero-start") +
                 (c.branching ? "" : " --no-branching") +
                 (c.cut_resolve ? " --integer-time-limit 1e-6" : ""));
    std::vector<std::string> grouped_args = {"-g", "guide_file", "--verbose"};
    std::vector<std::string> apart_args = {"-g", "guide_file", "-q",
                                           "--no-block-aggregation"};
    std::vector<std::string> more;
    if (!c.zero_start) more.push_back("--no-zero-start");
    if (!c.branching) more.push_back("--no-branching");
    if (c.cut_resolve)
      more.insert(more.end(), {"--integer-time-limit", "1e-6"});
    grouped_args.insert(grouped_args.end(), more.begin(), more.end());
    apart_args.insert(apart_args.end(), more.begin(), more.end());
    SolveRun grouped = runTarnwell(c.fixture, grouped_args);
    SolveRun apart = runTarnwell(c.fixture, apart_args);
    ASSERT_EQ(0, grouped.status) << grouped.out;
    ASSERT_EQ(0, apart.status) << apart.out;
    EXPECT_NE(std::string::npos,
              grouped.out.find("one convexity row per group of blocks"));
    const size_t expanded = grouped.out.find("one convexity row per block, ");
    EXPECT_EQ(c.fractional && (c.branching || c.cut_resolve),
              expanded != std::string::npos);
    if (c.cut_resolve)
      EXPECT_NE(std::string::npos,
                grouped.out.find("the answer is completed greedily"))
          << grouped.out;
    Lp done(grouped.dir / "done.cpxlp");
    const int leader = glp_find_row(done.lp, "sub1_convexity");
    ASSERT_NE(0, leader);
    EXPECT_EQ(GLP_FX, glp_get_row_type(done.lp, leader));
    EXPECT_EQ(c.blocks, glp_get_row_ub(done.lp, leader));
    for (int s = 2; s <= c.blocks; s++) {
      const std::string row = "sub" + std::to_string(s) + "_convexity";
      const int i = glp_find_row(done.lp, row.c_str());
      EXPECT_TRUE(i == 0 || glp_get_row_type(done.lp, i) == GLP_FR) << row;
    }
    const int empty = glp_find_col(done.lp, "lambda_0_0");  // or the first
    ASSERT_NE(0, empty);
    EXPECT_EQ(c.zero_start,
              1 == glp_get_mat_col(done.lp, empty, nullptr, nullptr));
    EXPECT_EQ(c.blocks, glp_get_col_ub(done.lp, empty));
    for (const char* file : {"relaxed_solution", "integerized_zeros"})
      EXPECT_NEAR(objectiveOf(apart.dir, apart.dir / file, 0.0),
                  objectiveOf(grouped.dir, grouped.dir / file, 0.0), 1e-6)
          << file;
    Monolithic mono;
    buildMonolithic(grouped.dir, c.blocks, &mono);
    ASSERT_FALSE(HasFatalFailure());
    expectFeasibleBinary(grouped.dir / "integerized_zeros", mono.lp);
    if (!c.fractional) continue;
    // Block 0 takes the empty column whole; blocks 1 and 2 share the rest.
    const std::map<std::string, double> relaxed =
        valuesOf(grouped.dir / "relaxed_solution");
    for (const char* item : {"a", "b", "c"}) {
      SCOPED_TRACE(item);
      EXPECT_NEAR(0.0, relaxed.at(item + std::string("0")), kTol);
      EXPECT_NEAR(0.25, relaxed.at(item + std::string("1")), kTol);
      EXPECT_NEAR(0.25, relaxed.at(item + std::string("2")), kTol);
    }
  }
}

// Copies of one column give the master nothing new, so the members of a
// group offer other columns when those still improve: the best paths
// disjoint from their leader's (dynamic programming), or the other integer
// solutions that their leader's search found (branch and bound). The
// stopping test and the bound are still about the group's optimum: the
// relaxed and the integer objectives are those of every block pricing on
// its own, and the answer is a feasible binary point of the whole window.
// (The fixture is a window of the bundled sample where both occur.)
TEST(Tarnwell, MembersOfferTheirLeadersRunnersUp) {
  SolveRun alone = runTarnwell("identical_blocks",
                               {"-g", "guide_file", "--no-block-sharing"});
  ASSERT_EQ(0, alone.status) << alone.out;
  for (int attempt = 0; attempt < 4; attempt++) {
    SCOPED_TRACE(attempt);
    std::vector<std::string> args = {"-g", "guide_file", "--verbose"};
    if (attempt % 2 == 1) args.push_back("--no-path-pricing");
    SolveRun shared = runTarnwell("identical_blocks", args);
    ASSERT_EQ(0, shared.status) << shared.out;
    EXPECT_NE(std::string::npos, shared.out.find("offers runner-up"));
    EXPECT_NEAR(relaxedObjectiveLine(alone.out),
                relaxedObjectiveLine(shared.out), kTol);
    EXPECT_NEAR(objectiveOf(alone.dir, alone.dir / "integerized_zeros", 0.0),
                objectiveOf(shared.dir, shared.dir / "integerized_zeros", 0.0),
                1e-4);
    EXPECT_NE(std::string::npos,
              shared.out.find(" gap 0 answer integer nodes 1\n"));
    Monolithic mono;
    buildMonolithic(shared.dir, 3, &mono);
    ASSERT_FALSE(HasFatalFailure());
    expectFeasibleBinary(shared.dir / "integerized_zeros", mono.lp);
    if (!HasFailure()) fs::remove_all(shared.dir);
  }
  if (!HasFailure()) fs::remove_all(alone.dir);
}

}  // namespace

namespace {

// How a block is priced changes how fast each pricing ends, never its
// optimum: the pricing's own branching rule (the fractional variable in the
// most rows) against GLPK's choice, the dynamic program over the frames
// against branch and bound, the last member's path at the master's own
// duals against a copy of its leader's, and passes that try the descent
// before the exact program against exact pricing in every pass, give the
// same relaxed objective (on the window, the bound at those duals ends
// Phase II). The tracking windows are path blocks, the assignment
// problem's knapsacks are not. On the windows both answers are proven optimal
// and so equal; the integer re-solve over the assignment problem's columns is a
// heuristic whose answer depends on which columns were made, so there each
// answer is only held to the bound.
TEST(Tarnwell, PricingMethodsKeepTheOptimum) {
  struct MethodCase {
    const char* fixture;
    std::vector<std::string> own, other;
    const char* own_says;
    bool proven;                     /* both answers have gap 0 */
    const char* own_lacks = nullptr; /* nor may it print this */
  };
  const std::vector<std::string> bnb = {"--no-path-pricing"};
  const MethodCase cases[] = {
      {"gap1_3",
       {"--no-knapsack-pricing"},
       {"--no-knapsack-pricing", "--no-degree-branching"},
       "prices by branch and bound",
       false},
      /* The workers solve the root, so that the relaxed line is its
       * optimum (a root left to branch and price is not converged). */
      {"gap1_3",
       {"--no-root-search"},
       {"--no-knapsack-pricing"},
       "prices by dynamic programming over its knapsack row",
       false},
      {"identical_blocks",
       bnb,
       {"--no-path-pricing", "--no-degree-branching"},
       "prices by branch and bound",
       true},
      {"tracker_window",
       bnb,
       {"--no-path-pricing", "--no-degree-branching"},
       "prices by branch and bound",
       true},
      {"identical_blocks", {}, bnb, "prices by dynamic programming", true},
      {"tracker_window", {}, bnb, "prices by dynamic programming", true},
      {"identical_blocks",
       {},
       {"--no-own-dual-column"},
       "offers its path at the master's own duals",
       true},
      {"tracker_window",
       {},
       {"--no-own-dual-column"},
       "at the master's own duals.\nThe master objective",
       true},
      /* Descent first: some passes keep the descent's paths, and the run
       * still ends on an exact pass with the same optimum. */
      {"identical_blocks",
       {},
       {"--exact-every-pass"},
       "prices by descent this pass",
       true},
      {"tracker_window",
       {},
       {"--exact-every-pass"},
       "prices by descent this pass",
       true},
      /* The option gives the exact pricing of every pass back. */
      {"tracker_window",
       {"--exact-every-pass"},
       {},
       "prices by dynamic programming",
       true,
       "prices by descent"},
  };
  for (const MethodCase& c : cases) {
    std::string trace = c.fixture;
    for (const std::string& arg : c.own) trace += " " + arg;
    SCOPED_TRACE(trace + ": " + c.own_says);
    std::vector<std::string> own_args = {"-g", "guide_file", "--verbose"};
    own_args.insert(own_args.end(), c.own.begin(), c.own.end());
    std::vector<std::string> other_args = {"-g", "guide_file"};
    other_args.insert(other_args.end(), c.other.begin(), c.other.end());
    SolveRun own = runTarnwell(c.fixture, own_args);
    SolveRun glpk = runTarnwell(c.fixture, other_args);
    ASSERT_EQ(0, own.status) << own.out;
    ASSERT_EQ(0, glpk.status) << glpk.out;
    EXPECT_NE(std::string::npos, own.out.find(c.own_says)) << own.out;
    if (c.own_lacks != nullptr) {
      EXPECT_EQ(std::string::npos, own.out.find(c.own_lacks)) << own.out;
    }
    const double relaxed = relaxedObjectiveLine(own.out);
    EXPECT_NEAR(relaxedObjectiveLine(glpk.out), relaxed, kTol);
    const double own_integer =
        objectiveOf(own.dir, own.dir / "integerized_zeros", 0.0);
    const double other_integer =
        objectiveOf(glpk.dir, glpk.dir / "integerized_zeros", 0.0);
    EXPECT_GE(own_integer, relaxed - kTol);
    EXPECT_GE(other_integer, relaxed - kTol);
    if (c.proven) {
      EXPECT_NE(std::string::npos, own.out.find(" gap 0 answer integer"))
          << own.out;
      EXPECT_NE(std::string::npos, glpk.out.find(" gap 0 answer integer"))
          << glpk.out;
      EXPECT_NEAR(other_integer, own_integer, 1e-4);
    }
    if (!HasFailure()) {
      fs::remove_all(own.dir);
      fs::remove_all(glpk.dir);
    }
  }
}

// Smoothed duals change the road to the optimum, not the optimum: with and
// without smoothing the relaxed objective is the same. A weight outside
// [0, 1) or not a number in full is refused.
TEST(Tarnwell, DualSmoothingKeepsTheOptimum) {
  for (const char* fixture : {"gap1_3", "tracker_window", "triangle"}) {
    SCOPED_TRACE(fixture);
    SolveRun plain = runTarnwell(
        fixture, {"-g", "guide_file", "--no-timing", "--dual-smoothing", "0"});
    SolveRun smooth = runTarnwell(fixture, {"-g", "guide_file", "--no-timing",
                                            "--dual-smoothing", "0.9"});
    ASSERT_EQ(0, plain.status) << plain.out;
    ASSERT_EQ(0, smooth.status) << smooth.out;
    EXPECT_NEAR(relaxedObjectiveLine(plain.out),
                relaxedObjectiveLine(smooth.out), kTol);
  }
  for (const char* bad : {"1", "-0.1", "0.5x", "", "abc"}) {
    SCOPED_TRACE(bad);
    SolveRun run =
        runTarnwell("single", {"-g", "guide_file", "--dual-smoothing", bad});
    EXPECT_EQ(1, run.status) << run.out;
    EXPECT_NE(std::string::npos,
              run.out.find(std::string("--dual-smoothing ") + bad +
                           ": the weight must be a number from 0 to below "
                           "1.\n"))
        << run.out;
  }
}

}  // namespace

namespace {

// Runs tarnwell in a copy of the fixture whose guide file is replaced.
SolveRun runWithGuide(const std::string& fixture, const std::string& guide) {
  ScratchDir dir = runDir();
  if (!dir.path().empty()) {
    copyFixture(fixture, dir);
    EXPECT_TRUE(writeFile(dir.file("guide_file"), guide));
  }
  return runTarnwellIn(std::move(dir), {"-g", "guide_file", "--no-timing"});
}

// A variable may belong to one subproblem only: a file listed twice, or the
// master listed as a subproblem, would give one variable two values.
TEST(Tarnwell, RefusesAVariableInTwoSubproblems) {
  const struct {
    const char* what;
    const char* guide;
    const char* message;
  } kCases[] = {
      {"a subproblem listed twice",
       "3\nsubP_0.cplex\nsubP_0.cplex\nsubP_2.cplex\nmaster.cplex\n"
       "master.cplex\n0.0\n",
       "Column take(s0,e12) is in subP_0.cplex and in subP_0.cplex (4 of the "
       "columns of subP_0.cplex are already in another subproblem): every "
       "variable belongs to one subproblem only.\n"},
      {"the master listed as a subproblem",
       "2\nmaster.cplex\nsubP_1.cplex\nmaster.cplex\nmaster.cplex\n0.0\n",
       "(4 of the columns of "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SolveRun run = runWithGuide("triangle", c.guide);
    EXPECT_EQ(1, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.out.find(c.message)) << run.out;
    EXPECT_FALSE(fs::exists(run.dir / "relaxed_solution"));
    EXPECT_FALSE(fs::exists(run.dir / "integerized_zeros"));
  }
}

// When the snapshot of the master as built cannot be written (here a
// directory holds its name) the run says so and still ends with its
// answer: the snapshot is a side file.
TEST(Tarnwell, AnUnwritableSnapshotIsReportedAndTheRunGoesOn) {
  ScratchDir dir = runDir();
  ASSERT_FALSE(dir.path().empty());
  copyFixture("triangle", dir);
  fs::create_directory(fs::path(dir.path()) / "pre_master.cpxlp");
  SolveRun run = runTarnwellIn(std::move(dir), {"-g", "guide_file", "-q"});
  ASSERT_EQ(0, run.status) << run.out;
  EXPECT_NE(std::string::npos,
            run.out.find("Problem writing pre_master.cpxlp.\n"))
      << run.out;
  EXPECT_TRUE(fs::exists(run.dir / "integerized_zeros"));
}

// A column with only a lower bound is solved with the upper bound 3000; an
// answer that puts it there says so, since the problem as written may have
// a better one (here x = 5000).
TEST(Tarnwell, SaysWhenAnAnswerSitsAtTheAddedUpperBound) {
  SolveRun run = runTarnwell("capped", {"-g", "guide_file", "--no-timing"});
  ASSERT_EQ(0, run.status) << run.out;
  for (const char* file : {"relaxed_solution", "integerized_zeros"})
    EXPECT_NE(std::string::npos,
              run.out.find(std::string(file) +
                           ": x is at 3000, the upper bound given to a column "
                           "that has only a lower bound: the answer may be "
                           "capped there.\n"))
        << run.out;
  EXPECT_EQ("x\t3000.000000\ny\t1.000000\n",
            readFile(run.dir / "integerized_zeros"));
}

// A disk that fills up while an answer is written: the run ends with status
// 255, names the file and leaves no partial answer under the real name. A
// limit on the size of every file the process writes stands in for the
// full disk (with SIGXFSZ ignored, a write past it fails with EFBIG).
TEST(Tarnwell, AnAnswerThatCannotBeWrittenWholeIsNotLeft) {
  const ScratchDir scratch = runDir();
  ASSERT_FALSE(scratch.path().empty());
  const fs::path dir = scratch.path();
  copyFixture("gap1_1", scratch);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (std::freopen("tarnwell.stdout", "w", stdout) == nullptr) _exit(126);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {600, 600};
    setrlimit(RLIMIT_FSIZE, &limit);
    execl(TARNWELL_PATH, TARNWELL_PATH, "-g", "guide_file", "-q", "--no-timing",
          (char*)nullptr);
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(255, WEXITSTATUS(wstatus));
  const std::string out = readFile(dir / "tarnwell.stdout");
  EXPECT_NE(std::string::npos,
            out.find("relaxed_solution could not be written completely"))
      << out;
  for (const char* name : {"relaxed_solution", "relaxed_solution.part",
                           "integerized_zeros", "integerized_zeros.part"})
    EXPECT_FALSE(fs::exists(dir / name)) << name;
}

}  // namespace

namespace {

// Iteration limits as large as an int holds ask for more memory than there
// is: the run says what the memory was for and ends with status 1.
TEST(Tarnwell, IterationLimitsBeyondMemoryEndWithAMessage) {
#ifdef __SANITIZE_THREAD__
  // ThreadSanitizer's calloc maps and clears the whole block instead of
  // failing, which takes the machine's memory rather than testing anything.
  GTEST_SKIP() << "not under ThreadSanitizer";
#endif
  SolveRun run = runTarnwell(
      "linking_kinds",
      {"-g", "guide_file", "-q", "--no-timing", "--phase1_max", "2147483647"});
  EXPECT_EQ(1, run.status) << run.out;
  EXPECT_NE(std::string::npos,
            run.out.find("Out of memory: 4294967294 entries of 8 bytes for "
                         "the Phase I column names.\n"))
      << run.out;
}

}  // namespace

namespace {

// A budget that runs out at once: the run still stops cleanly, writes an
// answer that is feasible and binary (the empty paths, at worst), ends with
// status 3, and its closing line gives a bound that is a true lower bound.
TEST(Tarnwell, TimeLimitGivesAFeasibleAnswerAndATrueBound) {
  SolveRun run = runTarnwell(
      "tracker_window", {"-g", "guide_file", "-q", "--time-limit", "0.001"});
  ASSERT_EQ(3, run.status) << run.out;
  EXPECT_NE(std::string::npos,
            run.out.find("The time limit of 0.001 s ran out"))
      << run.out;
  Monolithic mono;
  buildMonolithic(run.dir, 3, &mono);
  solveMonolithic(&mono);
  ASSERT_FALSE(HasFatalFailure());
  expectFeasibleBinary(run.dir / "integerized_zeros", mono.lp);
  double objective = NAN, gap = NAN;
  char bound_text[64] = "";
  size_t at = run.out.find("result objective ");
  ASSERT_NE(std::string::npos, at) << run.out;
  ASSERT_EQ(3, std::sscanf(run.out.c_str() + at,
                           "result objective %lf bound %63s gap %lf",
                           &objective, bound_text, &gap));
  EXPECT_NEAR(objectiveOf(run.dir, run.dir / "integerized_zeros", 0.0),
              objective, 1e-4);
  EXPECT_GE(objective, mono.mip_opt - kTol);
  const double bound = std::strtod(bound_text, nullptr);  // "-inf" too
  EXPECT_LE(bound, mono.mip_opt + kTol);
  if (!HasFailure()) fs::remove_all(run.dir);
  // Budgets that end the run at other points, some inside a pricing search
  // (whose bound so far then stands for the block): whatever the point, the
  // bound is a true lower bound and the answer a feasible one.
  for (const char* budget : {"0.02", "0.05", "0.1", "0.3"}) {
    SCOPED_TRACE(budget);
    SolveRun cut = runTarnwell("identical_blocks",
                               {"-g", "guide_file", "--time-limit", budget});
    ASSERT_TRUE(cut.status == 0 || cut.status == 3) << cut.out;
    Monolithic whole;
    buildMonolithic(cut.dir, 3, &whole);
    solveMonolithic(&whole);
    ASSERT_FALSE(HasFatalFailure());
    expectFeasibleBinary(cut.dir / "integerized_zeros", whole.lp);
    at = cut.out.find("result objective ");
    ASSERT_NE(std::string::npos, at) << cut.out;
    ASSERT_EQ(3, std::sscanf(cut.out.c_str() + at,
                             "result objective %lf bound %63s gap %lf",
                             &objective, bound_text, &gap));
    EXPECT_LE(std::strtod(bound_text, nullptr), whole.mip_opt + kTol);
    EXPECT_GE(objective, whole.mip_opt - kTol);
    if (!HasFailure()) fs::remove_all(cut.dir);
  }
  for (const char* bad : {"0", "-1", "abc", "2s", "inf"}) {
    SCOPED_TRACE(bad);
    SolveRun refused =
        runTarnwell("single", {"-g", "guide_file", "--time-limit", bad});
    EXPECT_EQ(1, refused.status);
    EXPECT_NE(std::string::npos,
              refused.out.find(std::string("--time-limit ") + bad +
                               ": the limit must be a positive number of "
                               "seconds.\n"))
        << refused.out;
  }
}

}  // namespace

namespace {

// A block that x = 0 satisfies (an agent that takes no job, a person who
// is not in the window) starts with that empty column, which holds only
// its convexity entry and costs nothing; with --no-zero-start a person
// starts with the path that its own costs make best, and so does a block
// whose own rows exclude 0 (the triangle's "exactly one option").
TEST(Tarnwell, StartsWithTheEmptyColumnWhereZeroIsFeasible) {
  const struct {
    const char* fixture;
    int blocks;
    bool zero_start_option;
    bool empty_first;
  } kCases[] = {{"gap1_1", 5, true, true},
                {"tracker_window", 3, true, true},
                {"tracker_window", 3, false, false},
                {"triangle", 3, true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.fixture) +
                 (c.zero_start_option ? "" : " --no-zero-start"));
    // Each block's own first column (a group's shared one: see
    // AggregatedGroupsKeepTheAnswer).
    std::vector<std::string> args = {"-g", "guide_file", "-q",
                                     "--no-block-aggregation"};
    if (!c.zero_start_option) args.push_back("--no-zero-start");
    SolveRun run = runTarnwell(c.fixture, args);
    ASSERT_EQ(0, run.status) << run.out;
    Lp done(run.dir / "done.cpxlp");
    std::vector<int> ind(glp_get_num_rows(done.lp) + 1);
    std::vector<double> val(ind.size());
    for (int s = 0; s < c.blocks; s++) {
      const std::string name = "lambda_" + std::to_string(s) + "_0";
      const int col = glp_find_col(done.lp, name.c_str());
      ASSERT_NE(0, col) << name;
      const int entries = glp_get_mat_col(done.lp, col, ind.data(), val.data());
      EXPECT_EQ(c.empty_first, entries == 1) << name << ": " << entries;
      if (c.empty_first) {
        EXPECT_EQ(0.0, glp_get_obj_coef(done.lp, col));
      }
    }
  }
}

// Path blocks priced by the descent over cameras (no exact pricing
// allowed): the run says so for each block that prices, proves no bound
// and claims no convergence, and its answer is still feasible, integer and
// never below the optimum of the whole problem. A limit that is no number
// of steps is refused.
TEST(Tarnwell, DescentPricingProvesNoBound) {
  const struct {
    const char* fixture;
    int subproblems;
    std::vector<std::string> more;  // further options
  } cases[] = {
      {"tracker_window", 3, {}},    // blocks of their own
      {"identical_blocks", 3, {}},  // one group: members get disjoint paths
      // the cheapest descent: one start, one sweep over the cameras
      {"tracker_window", 3, {"--descent-orders", "1", "--descent-rounds", "1"}},
      {"identical_blocks", 3, {"--descent-orders", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " with " +
                 std::to_string(c.more.size()) + " more arguments");
    std::vector<std::string> args = {"-g", "guide_file", "--exact-path-steps",
                                     "0"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    SolveRun run = runTarnwell(c.fixture, args);
    ASSERT_EQ(0, run.status) << run.out;
    EXPECT_NE(std::string::npos,
              run.out.find("priced by descent over its cameras, which "
                           "proves no bound"))
        << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("converged on an optimum"))
        << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("meets the proven bound"))
        << run.out;
    double objective = NAN, gap = NAN;
    char bound_text[64] = "";
    const size_t at = run.out.find("result objective ");
    ASSERT_NE(std::string::npos, at) << run.out;
    ASSERT_EQ(3, std::sscanf(run.out.c_str() + at,
                             "result objective %lf bound %63s gap %lf",
                             &objective, bound_text, &gap));
    EXPECT_STREQ("-inf", bound_text);
    Monolithic mono;
    buildMonolithic(run.dir, c.subproblems, &mono);
    solveMonolithic(&mono);
    ASSERT_FALSE(HasFatalFailure());
    expectFeasibleBinary(run.dir / "integerized_zeros", mono.lp);
    EXPECT_NEAR(objectiveOf(run.dir, run.dir / "integerized_zeros", 0.0),
                objective, 1e-4);
    EXPECT_GE(objective, mono.mip_opt - kTol);
    if (!HasFailure()) fs::remove_all(run.dir);
  }
  for (const char* bad : {"-1", "abc", "1e3x", "inf"}) {
    SCOPED_TRACE(bad);
    SolveRun refused =
        runTarnwell("single", {"-g", "guide_file", "--exact-path-steps", bad});
    EXPECT_EQ(1, refused.status);
    EXPECT_NE(std::string::npos,
              refused.out.find(std::string("--exact-path-steps ") + bad +
                               ": the limit must be a number of steps, 0 or "
                               "more.\n"))
        << refused.out;
  }
}

}  // namespace

namespace {

// An integer re-solve of the master that ends without an integer solution
// (held to 1 ms here, which stops it before its first node, and with no
// branch and price to search on after it) leaves an answer
// completed from the master's columns where one column per block satisfies
// every linking row: the files hold it, it satisfies every row of the
// problem, and the closing line gives its objective as an integer answer.
// Where the completion finds no such choice (an equation that no integer
// point meets, or the equality rows of an assignment problem), the relaxed
// answer is repaired over the subproblems' variables where an integer
// answer exists; with --no-repair, or where none exists, the relaxed
// answer stays and the line says "answer fractional".
TEST(Tarnwell, CompletesAnAnswerThatTheIntegerResolveLeavesFractional) {
  enum Ending { kCompleted, kRepaired, kRelaxed };
  const struct {
    const char* fixture;
    int blocks;
    double shift;  // objective constant of its guide file
    const char* option;
    Ending ending;
    double objective;  // NAN: any integer answer of at least the optimum
  } kCases[] = {
      // Every pair at one half; the dearest pair whole, the others skip.
      {"triangle", 3, 0.0, nullptr, kCompleted, -1.2},
      // 2 x = 1: no integer point at all, repaired or not.
      {"no_integer", 1, 0.0, nullptr, kRelaxed, -0.5},
      // Every job assigned exactly once: the greedy choice leaves jobs out,
      // and without the repair the relaxed answer stays.
      {"gap1_1", 5, 0.0, "--no-repair", kRelaxed, 260},
      // The repair fixes the jobs the relaxed answer assigns whole and
      // places the others.
      {"gap1_1", 5, 0.0, nullptr, kRepaired, NAN},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + (c.option ? c.option : ""));
    std::vector<std::string> args = {"-g",          "guide_file",
                                     "--no-timing", "--integer-time-limit",
                                     "0.001",       "--no-branching"};
    if (c.option) args.push_back(c.option);
    SolveRun run = runTarnwell(c.fixture, args);
    ASSERT_EQ(0, run.status) << run.out;
    EXPECT_FALSE(Contains(run.out, "Replacing LP relaxed solution")) << run.out;
    EXPECT_EQ(c.ending == kCompleted,
              Contains(run.out,
                       "(glp_intopt returned 9, MIP status 1); the answer is "
                       "completed greedily from the master's columns, one per "
                       "block, with objective "))
        << run.out;
    EXPECT_EQ(c.ending == kRepaired,
              Contains(run.out,
                       "(glp_intopt returned 9, MIP status 1), nor did a "
                       "choice of the master's columns; the relaxed answer is "
                       "repaired over the subproblems' variables, with "
                       "objective "))
        << run.out;
    EXPECT_EQ(c.ending == kRelaxed,
              Contains(run.out,
                       "(glp_intopt returned 9, MIP status 1); "
                       "integerized_zeros holds the relaxed solution.\n"))
        << run.out;
    if (c.ending != kRepaired) {
      char line[160];
      std::snprintf(line, sizeof line, "gap %s answer %s nodes 1\n",
                    c.ending == kCompleted ? "0.333" : "0",
                    c.ending == kCompleted ? "integer" : "fractional");
      EXPECT_TRUE(Contains(run.out, line)) << run.out;
    } else {
      EXPECT_TRUE(Contains(run.out, "answer integer nodes 1\n")) << run.out;
    }
    double objective = NAN;
    const size_t at = run.out.find("result objective ");
    ASSERT_NE(std::string::npos, at) << run.out;
    ASSERT_EQ(1, std::sscanf(run.out.c_str() + at, "result objective %lf",
                             &objective));
    if (!std::isnan(c.objective)) {
      EXPECT_NEAR(c.objective, objective, kTol);
    }
    EXPECT_NEAR(objective,
                objectiveOf(run.dir, run.dir / "integerized_zeros", c.shift),
                kTol);
    if (c.ending != kRelaxed) {
      Monolithic mono;
      buildMonolithic(run.dir, c.blocks, &mono);
      solveMonolithic(&mono);
      ASSERT_FALSE(HasFatalFailure());
      expectFeasibleBinary(run.dir / "integerized_zeros", mono.lp);
      EXPECT_GE(objective, mono.mip_opt - kTol);
    }
  }
}

// A run that its time limit stops before the root's column generation
// converges (gapa 1 of the OR-Library, 5 agents and 100 jobs, whose root
// takes about 1.5 s; its optimum is 1698) still ends with an integer
// answer: the search that takes over from the root repairs the relaxed
// answer, or, without branching, the repair follows the completion. The
// answer satisfies every row, the closing line says "integer" with a
// bound below the optimum and the gap between the two, and the status
// says that the limit cut the run.
TEST(Tarnwell, AProblemStoppedAtItsLimitAnswersWithAnIntegerAnswerAndItsGap) {
  const double kOptimum = 1698;
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* says;  // a line of the run that shows the way it took
  } kCases[] = {
      {"search", {}, "Branch and price: repaired answer "},
      {"workers_root",
       {"--no-root-search"},
       "Branch and price: repaired answer "},
      {"no_branching",
       {"--no-branching"},
       "the relaxed answer is repaired over the subproblems' variables"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The limit must fall after Phase I (before it no master answer
    // exists, and none is written) and late enough for the way under test
    // to start, yet before the run ends proven (a root left to branch and
    // price can prove gapa 1 in 0.2 s); a slow build (a sanitizer's) needs
    // longer for all of it, so the limit grows until the run takes that
    // way and is cut by it. The window between the two is a few tens of
    // milliseconds on an idle CPU and moves with the machine's load, so
    // the limit grows in small steps.
    std::unique_ptr<SolveRun> tried;
    for (const char* limit :
         {"0.08", "0.1",  "0.12", "0.14", "0.17", "0.2",  "0.24",
          "0.29", "0.35", "0.42", "0.5",  "0.6",  "0.72", "0.86",
          "1.0",  "1.2",  "1.45", "1.75", "2.1",  "2.5"}) {
      std::vector<std::string> args = {"-g", "guide_file", "--time-limit",
                                       limit};
      args.insert(args.end(), c.options.begin(), c.options.end());
      tried = std::make_unique<SolveRun>(runTarnwell("gapa_1", args));
      if (Contains(tried->out, c.says) && tried->status == 3) break;
    }
    const SolveRun& run = *tried;
    ASSERT_EQ(3, run.status) << run.out;
    EXPECT_TRUE(Contains(run.out, c.says)) << run.out;
    double objective = NAN, bound = NAN, gap = NAN;
    char kind[32] = "";
    const size_t at = run.out.find("result objective ");
    ASSERT_NE(std::string::npos, at) << run.out;
    ASSERT_EQ(4, std::sscanf(run.out.c_str() + at,
                             "result objective %lf bound %lf gap %lf answer "
                             "%31s",
                             &objective, &bound, &gap, kind))
        << run.out;
    EXPECT_STREQ("integer", kind);
    EXPECT_GE(objective, kOptimum - kTol);
    EXPECT_LE(bound, kOptimum + kTol);
    // Before the first complete pricing pass there is no bound ("-inf")
    // and the gap is "inf"; a slow build can stop there.
    if (std::isinf(bound)) {
      EXPECT_TRUE(std::isinf(gap)) << run.out;
    } else {
      // The line prints the gap to three significant digits.
      EXPECT_NEAR((objective - bound) / std::max(1.0, std::fabs(objective)),
                  gap, 5e-3 * std::max(1e-6, gap));
    }
    EXPECT_NEAR(objective,
                objectiveOf(run.dir, run.dir / "integerized_zeros", 0.0), kTol);
    Monolithic mono;
    buildMonolithic(run.dir, 5, &mono);
    ASSERT_FALSE(HasFatalFailure());
    expectFeasibleBinary(run.dir / "integerized_zeros", mono.lp);
  }
}

// The limit of the integer re-solve is a positive number of seconds, like
// the run's; one that is not is refused with the run's message.
TEST(Tarnwell, RefusesAnIntegerTimeLimitThatIsNoPositiveNumber) {
  for (const char* bad : {"0", "-1", "abc", "inf"}) {
    SCOPED_TRACE(bad);
    SolveRun refused = runTarnwell(
        "single", {"-g", "guide_file", "--integer-time-limit", bad});
    EXPECT_EQ(1, refused.status);
    EXPECT_TRUE(Contains(refused.out, std::string("--integer-time-limit ") +
                                          bad +
                                          ": the limit must be a positive "
                                          "number of seconds.\n"))
        << refused.out;
  }
}

}  // namespace
