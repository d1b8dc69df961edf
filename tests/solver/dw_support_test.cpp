// Tests of the solver's front end: command line, guide file, master
// construction, diagnostics, and the creation and release of shared objects.
#include "dw_support.h"

#include <float.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Drives the solver's front end in-process and compares return values, settings, printed text and
// written files with hand-written expectations. Command lines and guide files run through Parse,
// which calls process_cmdline with stdout captured; masters are read or built by hand and then
// inspected through GLPK. The code under test keeps its state in process-wide variables such as
// master_lp, signals and dw_verbosity, so the fixtures pair init_globals with release_globals
// around a test, and loops that parse repeatedly do the same per row. Guide files name their
// subproblems relative to the working directory, hence the directory changes before a parse.
const std::string kGuideDir = std::string(TEST_DATA_DIR) + "/guide";
const std::string kMasterDir = std::string(TEST_DATA_DIR) + "/master";

// Changes the working directory for the lifetime of the object.
class ScopedChdir {
 public:
  // Failures are reported with EXPECT because a constructor cannot contain gtest's ASSERT macros,
  // which return from the function. If getcwd fails, the destructor goes back to "/" instead.
  explicit ScopedChdir(const std::string& dir) {
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(0, chdir(dir.c_str())) << dir;
  }
  // Running in the destructor, the way back is also taken when an ASSERT leaves the test early.
  // Without it the next test would resolve relative names in the wrong directory.
  ~ScopedChdir() { EXPECT_EQ(0, chdir(old_.c_str())); }

 private:
  std::string old_;
};

// Writes text to the file name in dir and returns the file's path.
std::string WriteIn(const ScratchDir& dir, const std::string& name,
                    const std::string& text) {
  // A value-returning function cannot use ASSERT, so a failed write is recorded here and the path
  // is returned anyway; the parse that follows then reports the file in its own way.
  EXPECT_TRUE(writeFile(dir.file(name), text)) << dir.file(name);
  return dir.file(name);
}

// In the tables below, result is 0 for a successful parse, 1 for a failed one and 2 when help or
// version ended it; out holds all that was printed to stdout meanwhile.
struct ParseResult {
  int result;
  std::string out;
};

// Runs process_cmdline on "tarnwell" followed by args, capturing stdout.
ParseResult Parse(const std::vector<std::string>& args, faux_globals* fg) {
  std::vector<std::string> words = {"tarnwell"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer to the characters inside words, so words must not grow or change from here
  // until process_cmdline has returned. That is why the program name and all arguments are put in
  // first.
  for (auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  // Closes argv the way main receives it. The count passed on is words.size(), so this null entry
  // is not part of argc: {"-g", "a"} gives argc 3 and four pointers.
  argv.push_back(nullptr);
  // Starts at a value that no row expects, so a parse that did not assign it fails the comparison.
  int result = -1;
  const std::string out = captureStdout(
      [&] { result = process_cmdline((int)words.size(), argv.data(), fg); });
  return {result, out};
}

// The usage text for "tarnwell" + args, from the hand-written golden file
// for "tarnwell -h": only its command-line echo differs.
std::string ExpectedUsage(const std::vector<std::string>& args) {
  std::string golden =
      readFile(std::string(TEST_DATA_DIR) + "/cmdline/usage_tarnwell_-h.txt");
  // The line breaks on both sides tie the match to the whole echo line, so another mention of the
  // program name in the usage text is not replaced.
  const std::string echo = "\ntarnwell -h \n";
  std::string mine = "\ntarnwell ";
  // A blank follows each argument, the last one included: {"-g", "x"} becomes "tarnwell -g x " and
  // an empty list leaves "tarnwell " with its one blank.
  for (const auto& a : args) mine += a + " ";
  mine += "\n";
  size_t at = golden.find(echo);
  EXPECT_NE(std::string::npos, at);
  // string::replace throws when the position is npos, so a golden file without the echo is
  // reported by the EXPECT above and returned unchanged.
  if (at != std::string::npos) golden.replace(at, echo.size(), mine);
  return golden;
}

void ExpectVersionText(const std::string& out) {
  // A position of 0 demands that the version line opens the output. The GLPK version is asked from
  // the linked library, so the check holds with whichever release is installed.
  EXPECT_EQ(0u, out.find(std::string("tarnwell ") + TARNWELL_VERSION + "\n"))
      << out;
  EXPECT_NE(std::string::npos, out.find(std::string("GLPK ") + glp_version()))
      << out;
  EXPECT_NE(std::string::npos, out.find("the tarnwell developers")) << out;
  EXPECT_EQ(std::string::npos, out.find("Usage:")) << out;
}

// Every scalar setting; pointers are checked where they matter.
void ExpectSameSettings(const faux_globals& want, const faux_globals& got) {
  // Both sides are compared exactly, doubles included. A scalar setting added to faux_globals
  // needs a line here as well, or a command-line row that changes it by accident would still pass.
  EXPECT_EQ(want.shift, got.shift);
  EXPECT_EQ(want.mip_gap, got.mip_gap);
  EXPECT_EQ(want.num_clients, got.num_clients);
  EXPECT_EQ(want.integerize_flag, got.integerize_flag);
  EXPECT_EQ(want.rounding_flag, got.rounding_flag);
  EXPECT_EQ(want.enforce_sub_integrality, got.enforce_sub_integrality);
  EXPECT_EQ(want.verbosity, got.verbosity);
  EXPECT_EQ(want.print_timing_data, got.print_timing_data);
  EXPECT_EQ(want.print_final_master, got.print_final_master);
  EXPECT_EQ(want.print_relaxed_sol, got.print_relaxed_sol);
  EXPECT_EQ(want.perturb, got.perturb);
  EXPECT_EQ(want.max_phase1_iterations, got.max_phase1_iterations);
  EXPECT_EQ(want.max_phase2_iterations, got.max_phase2_iterations);
  EXPECT_EQ(want.head_service_queue, got.head_service_queue);
  EXPECT_EQ(want.tail_service_queue, got.tail_service_queue);
  EXPECT_EQ(want.write_bases, got.write_bases);
  EXPECT_EQ(want.write_intermediate_opt_files,
            got.write_intermediate_opt_files);
  EXPECT_EQ(want.get_monolithic_file, got.get_monolithic_file);
}

// Resets the process-wide state that a parse touches.
class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A successful parse copies its output level into this process-wide variable, so a "-q" test
    // would otherwise leave the following tests silent and their expected messages missing.
    dw_verbosity = 5;
    init_globals(&fg_);
  }
  void TearDown() override {
    // This fixture owns no master_data, hence the null. Tests that release fg_ themselves call
    // init_globals again, so that there is a valid object to release here.
    release_globals(&fg_, nullptr);
    dw_verbosity = 5;
  }
  // Holds no defined values until SetUp has run init_globals; releasing it before that would work
  // on garbage pointers.
  faux_globals fg_;
};

// ---------------------------------------------------------------------------
// Defaults

TEST_F(FrontEndTest, InitGlobalsWritesTheDefaults) {
  EXPECT_EQ(0.0, fg_.shift);
  EXPECT_EQ(0.01, fg_.mip_gap);
  EXPECT_EQ(1, fg_.integerize_flag);
  EXPECT_EQ(0, fg_.rounding_flag);
  EXPECT_EQ(1, fg_.enforce_sub_integrality);
  EXPECT_EQ(5, fg_.verbosity);
  EXPECT_EQ(1, fg_.print_timing_data);
  EXPECT_EQ(1, fg_.print_final_master);
  EXPECT_EQ(1, fg_.print_relaxed_sol);
  EXPECT_EQ(1, fg_.perturb);
  EXPECT_EQ(100, fg_.max_phase1_iterations);
  EXPECT_EQ(5000, fg_.max_phase2_iterations);
  EXPECT_EQ(0, fg_.head_service_queue);
  EXPECT_EQ(0, fg_.tail_service_queue);
  EXPECT_EQ(0, fg_.write_bases);
  EXPECT_EQ(0, fg_.write_intermediate_opt_files);
  EXPECT_EQ(1, fg_.get_monolithic_file);
  EXPECT_EQ(nullptr, fg_.monolithic_name);
  // init_globals also creates this process-wide object, which free_globals sets back to null. An
  // init therefore needs a matching release, even if nothing was parsed.
  EXPECT_NE(nullptr, simplex_control_params);
}

// ---------------------------------------------------------------------------
// Command line

enum class Shown { kNothingElse, kUsage, kVersion };

using FG = faux_globals;

// One parse of the command line. The builders below give a row the fields
// of its kind; the row then names only what differs.
struct CmdlineCase {
  // The defaults describe a parse that succeeds silently and changes nothing, so a row states its
  // deviations alone.
  const char* name = "";
  std::vector<std::string> args;  // after argv[0] "tarnwell"
  int result = 0;
  std::string printed = "";  // output before the usage text, or all of it
  Shown shown = Shown::kNothingElse;
  // Applied in order to a freshly initialised faux_globals, whose result is then compared with the
  // parsed one. If two entries write the same field, the later one wins.
  std::vector<std::function<void(FG*)>> changes;  // from the defaults
  int level_after = 5;                            // dw_verbosity afterwards

  // Like the other modifiers it returns a changed copy, which lets a row chain them on a
  // temporary, as in Ok(...).Prints(...).Verbosity(0). The text is replaced, not appended to.
  CmdlineCase Prints(const std::string& text) const {
    CmdlineCase c = *this;
    c.printed = text;
    return c;
  }
  // The setting field is expected to be value after the parse.
  template <typename T, typename V>
  CmdlineCase Set(T FG::*field, V value) const {
    CmdlineCase c = *this;
    // field and value are captured by copy because the function runs long after Set has returned,
    // when the test builds its expectation. Set(&FG::mip_gap, 0.05) thus stores the assignment
    // fg->mip_gap = 0.05.
    c.changes.push_back([field, value](FG* fg) { fg->*field = value; });
    return c;
  }
  // Verbosity is the setting in faux_globals, Level the process-wide dw_verbosity. They differ
  // when a parse fails: "-q" has already set the field to 0, while dw_verbosity is still 5.
  CmdlineCase Verbosity(int level) const { return Set(&FG::verbosity, level); }
  CmdlineCase Level(int level) const {
    CmdlineCase c = *this;
    c.level_after = level;
    return c;
  }
};

CmdlineCase Row(const char* name, std::vector<std::string> args, int result,
                Shown shown) {
  CmdlineCase c;
  c.name = name;
  c.args = std::move(args);
  c.result = result;
  c.shown = shown;
  return c;
}

// A parse that succeeds and has read one subproblem from the guide file.
CmdlineCase Ok(const char* name, std::vector<std::string> args) {
  // The guide files used by the successful rows hold a count of 1, which the parse stores in
  // num_clients; without this change those rows would differ from the defaults.
  return Row(name, std::move(args), 0, Shown::kNothingElse)
      .Set(&FG::num_clients, 1);
}
// A parse that fails with result 1 and the usage text after printed.
CmdlineCase Bad(const char* name, std::vector<std::string> args,
                const std::string& printed = "") {
  // No change of num_clients is expected here, even for rows such as {"-g", G, "--mip-gap"} that
  // name a good guide file: the file is not read until the whole command line has been accepted.
  return Row(name, std::move(args), 1, Shown::kUsage).Prints(printed);
}
// Help and version end the parse with result 2.
// A parse that fails with result 1 after printing only printed.
CmdlineCase Fails(const char* name, std::vector<std::string> args,
                  const std::string& printed) {
  // Used where the command line itself was fine and the guide file's content was not: the message
  // then stands alone, without the usage text.
  return Row(name, std::move(args), 1, Shown::kNothingElse).Prints(printed);
}
// The usage text echoes the complete command line, including arguments behind the help option. For
// {"-g", G, "--help", "--bogus"} the echo contains "--bogus", yet no complaint about it is
// expected.
CmdlineCase Help(const char* name, std::vector<std::string> args) {
  return Row(name, std::move(args), 2, Shown::kUsage);
}
CmdlineCase Version(const char* name, std::vector<std::string> args) {
  return Row(name, std::move(args), 2, Shown::kVersion);
}

// "one_sub.guide" names one subproblem and no constant worth noting.
const char* const G = "one_sub.guide";

// An unknown argument does not fail the parse: the rows that expect this message still end with
// result 0 and all their other options applied.
std::string NotRecognized(const std::string& arg) {
  return "Command line argument " + arg +
         " not recognized. Trying to continue.\n";
}
std::string NoValue(const std::string& opt) {
  return "Option " + opt + " needs a value, but it is the last argument.\n";
}
// A refused number puts the default in force, not an earlier valid one: "--phase1_max 7
// --phase1_max 0" is expected to end at 100. Leading digits count, so "12abc" is accepted as 12,
// whereas "99999999999" does not fit an int and is refused.
std::string BadIterations(const std::string& v) {
  return v + " is not a valid number of iterations. Ignoring.\n";
}
// The gap has to be above 0; "0", "-1" and text are refused alike. As with the iteration limits,
// the setting is then the default 0.01, even after an earlier valid "--mip-gap 0.3".
std::string BadGap(const std::string& v) {
  return v + " is not a valid number for mip_gap. Ignoring.\n";
}
const char kZeroCount[] =
    "Exiting: There is an strange number of subproblems: 0\n";

// One row per line.
// clang-format off
const CmdlineCase kCmdlineCases[] = {
    Bad("no_arguments", {}),
    Ok("guide_only", {"-g", G}),
    Ok("guidefile_long", {"--guidefile", G}),
    // Options that take a value, given last.
    Bad("g_last", {"-g"}, NoValue("-g")),
    Bad("guidefile_last", {"-q", "--guidefile"}, NoValue("--guidefile")).Verbosity(0),
    Bad("mip_gap_last", {"-g", G, "--mip-gap"}, NoValue("--mip-gap")),
    Bad("mip_gap_underscore_last", {"--mip_gap"}, NoValue("--mip_gap")),
    Bad("phase1_max_last", {"-g", G, "--phase1_max"}, NoValue("--phase1_max")),
    Bad("phase2_max_last", {"--phase2_max"}, NoValue("--phase2_max")),
    Bad("guide_cannot_open", {"-g", "no_such.guide"}, "Problem opening the guide file: no_such.guide\n"),
    Bad("no_guide_option", {"-q"}).Verbosity(0),
    // Help and version end the parse, whatever came before.
    Help("help_short", {"-h"}),
    Help("help_single_dash", {"-help"}),
    Help("help_long_after_guide", {"-g", G, "--help", "--bogus"}),
    Version("version_after_quiet", {"-q", "-v"}).Verbosity(0),
    Version("version_long_after_guide", {"-g", G, "--version"}),
    // Output levels take effect only at the end of a successful parse.
    Ok("quiet", {"-g", G, "-q"}).Verbosity(0).Level(0),
    Ok("quiet_long", {"--quiet", "-g", G}).Verbosity(0).Level(0),
    Ok("verbose", {"--verbose", "-g", G}).Verbosity(10).Level(10),
    Ok("output_all_hides_guide_lines", {"--output-all", "-g", G}).Verbosity(15).Level(15),
    Ok("normal_after_quiet", {"-q", "-n", "-g", G}),
    Ok("normal_output_after_quiet", {"-q", "--normal-output", "-g", G}),
    Fails("quiet_failure_keeps_level", {"-q", "-g", "count_zero.guide"}, kZeroCount).Verbosity(0),
    // Spellings of the usage text that are not options.
    Ok("output_normal", {"-q", "--output-normal", "-g", G}).Prints(NotRecognized("--output-normal")).Verbosity(0).Level(0),
    Ok("silent", {"--silent", "-g", G}).Prints(NotRecognized("--silent")),
    Ok("dashed_sub_int_enforce", {"--sub-int-enforce", "-g", G}).Prints(NotRecognized("--sub-int-enforce")),
    Ok("short_option_with_suffix", {"-qx", "-g", G}).Prints(NotRecognized("-qx")),
    Ok("sub_int_enforce", {"sub-int-enforce", "-g", G}),
    Ok("e_p_i", {"-e", "-p", "-i", "-g", G}),
    Ok("long_perturb_integerize", {"--perturb", "--integerize", "-g", G}),
    // Flags.
    Ok("round_short", {"-r", "-g", G}).Set(&FG::rounding_flag, 1),
    Ok("round_long", {"--round", "-g", G}).Set(&FG::rounding_flag, 1),
    Ok("no_timing", {"--no-timing", "-g", G}).Set(&FG::print_timing_data, 0),
    Ok("print_timing_after_no_timing", {"--no-timing", "--print-timing", "-g", G}),
    Ok("no_write_final_master", {"-g", G, "--no-write-final-master"}).Set(&FG::print_final_master, 0),
    Ok("write_final_master_after_no", {"--no-write-final-master", "--write-final-master", "-g", G}),
    Ok("write_bases_and_int_probs", {"--write-bases", "--write-int-probs", "-g", G}).Set(&FG::write_bases, 1).Set(&FG::write_intermediate_opt_files, 1),
    // Values.
    Ok("mip_gap", {"--mip-gap", "0.05", "-g", G}).Set(&FG::mip_gap, 0.05),
    Ok("mip_gap_underscore", {"--mip_gap", "0.2", "-g", G}).Set(&FG::mip_gap, 0.2),
    Ok("mip_gap_zero", {"--mip-gap", "0", "-g", G}).Prints(BadGap("0")),
    Ok("mip_gap_text", {"--mip_gap", "tight", "-g", G}).Prints(BadGap("tight")),
    Ok("mip_gap_negative_after_valid", {"--mip-gap", "0.3", "--mip-gap", "-1", "-g", G}).Prints(BadGap("-1")),
    Ok("phase1_max", {"--phase1_max", "7", "-g", G}).Set(&FG::max_phase1_iterations, 7),
    Ok("phase1_max_leading_digits", {"--phase1_max", "12abc", "-g", G}).Set(&FG::max_phase1_iterations, 12),
    Ok("phase2_max", {"--phase2_max", "12", "-g", G}).Set(&FG::max_phase2_iterations, 12),
    Ok("phase2_max_zero", {"--phase2_max", "0", "-g", G}).Prints(BadIterations("0")),
    Ok("phase2_max_negative", {"--phase2_max", "-3", "-g", G}).Prints(BadIterations("-3")),
    Ok("phase2_max_text", {"--phase2_max", "many", "-g", G}).Prints(BadIterations("many")),
    Ok("phase1_max_invalid_after_valid", {"--phase1_max", "7", "--phase1_max", "0", "-g", G}).Prints(BadIterations("0")),
    Ok("phase1_max_beyond_int", {"--phase1_max", "99999999999", "-g", G}).Prints(BadIterations("99999999999")),
    // A value is consumed even when it looks like an option.
    Ok("value_that_looks_like_option", {"--phase2_max", "-q", "-g", G}).Prints(BadIterations("-q")),
    // A later -g replaces the earlier one, which is never read.
    Ok("second_guide_replaces_first", {"-g", "count_zero.guide", "-g", G}),
    // Options after -g are in force while the guide file is read.
    Ok("skip_monolithic_after_guide", {"-g", "skip_mono.guide", "--skip-monolithic-read"}).Set(&FG::get_monolithic_file, 0).Set(&FG::shift, 7.25),
};
// clang-format on

void PrintTo(const CmdlineCase& c, std::ostream* os) { *os << c.name; }

// Combines the fixture, which gives each row a fresh fg_, with the row as parameter. Each row
// becomes a test of its own, so one failure does not hide the rows after it.
class CmdlineTest : public FrontEndTest,
                    public ::testing::WithParamInterface<CmdlineCase> {};

TEST_P(CmdlineTest, SettingsResultAndOutput) {
  const CmdlineCase& c = GetParam();
  // The rows name their guide files without a directory, and those files in turn name subproblems
  // without one.
  ScopedChdir in(kGuideDir);
  ParseResult r = Parse(c.args, &fg_);
  EXPECT_EQ(c.result, r.result);
  // Messages come before the usage or version text, so the expected output is built in that order.
  std::string want = c.printed;
  if (c.shown == Shown::kUsage) want += ExpectedUsage(c.args);
  if (c.shown == Shown::kVersion) {
    // An ASSERT, because the substr below needs an output at least as long as want and would throw
    // on a shorter one. The version text is checked piecewise as it depends on the linked library.
    ASSERT_EQ(0u, r.out.find(want)) << r.out;
    ExpectVersionText(r.out.substr(want.size()));
  } else {
    EXPECT_EQ(want, r.out);
  }
  faux_globals expected;
  init_globals(&expected);
  // The expectation starts from the same defaults as fg_ and receives the row's changes, so fields
  // the row does not mention are checked to be untouched.
  for (const auto& change : c.changes) change(&expected);
  ExpectSameSettings(expected, fg_);
  EXPECT_EQ(c.level_after, dw_verbosity);
}

INSTANTIATE_TEST_SUITE_P(Rows, CmdlineTest, ::testing::ValuesIn(kCmdlineCases),
                         [](const ::testing::TestParamInfo<CmdlineCase>& info) {
                           // gtest accepts letters, digits and underscores in such a name and
                           // requires it to be unique, which is the reason for row names like
                           // "mip_gap_underscore_last".
                           return std::string(info.param.name);
                         });

TEST_F(FrontEndTest, UsageTextMatchesGoldenFile) {
  std::string golden =
      readFile(std::string(TEST_DATA_DIR) + "/cmdline/usage_tarnwell_-h.txt");
  // readFile yields text even if the file is unusable, so an empty golden text is turned down
  // first instead of being compared.
  ASSERT_FALSE(golden.empty());
  char arg0[] = "tarnwell", arg1[] = "-h";
  char* argv[] = {arg0, arg1, nullptr};
  // print_usage is called directly here, so that a mismatch in the text can be told apart from an
  // error in option parsing.
  EXPECT_EQ(golden, captureStdout([&] { print_usage(2, argv); }));
}

// ---------------------------------------------------------------------------
// Guide file

struct GuideCase {
  // The two expected numbers are checked for refused files too: a count of -3 is stored in
  // num_clients before it is rejected. The names are compared after a success, since a failed read
  // may stop before filling them.
  const char* file;  // under tests/data/guide
  bool skip_monolithic;
  int result;
  std::string printed;
  int num_clients;
  double shift;
  std::vector<std::string> names;  // subproblem names, checked on success
  // An empty string differs from nullptr: a guide file that ends before this line stores "",
  // whereas skipping the monolithic file stores no name at all.
  const char* monolithic;          // nullptr: no name stored
};

// A directory opens like a file but reads as nothing: it is named as a
// directory instead of being reported as a count of 0.
TEST_F(FrontEndTest, RefusesADirectoryAsTheGuideFile) {
  ScopedChdir in(kGuideDir);
  ParseResult r = Parse({"-g", "."}, &fg_);
  EXPECT_EQ(1, r.result);
  // The usage text follows the message and is covered elsewhere, so only the start of the output
  // is compared.
  EXPECT_EQ(0u, r.out.find(". is a directory, not a guide file.\nUsage: "))
      << r.out;
}

TEST_F(FrontEndTest, ReadsEveryGuideFileForm) {
  const GuideCase kCases[] = {
      // The tracker's form: count, names, master twice, constant.
      {"one_sub.guide", false, 0, "", 1, 0.0, {"sub_a.cplex"}, "master.cplex"},
      // Lines after the constant are ignored.
      {"two_subs.guide",
       false,
       0,
       "",
       2,
       12.5,
       {"sub_a.cplex", "sub_b.cplex"},
       "mono.cplex"},
      // Leading blanks and a sign; reading stops at the first non-digit.
      {"count_signed.guide",
       false,
       0,
       "",
       1,
       0.0,
       {"sub_a.cplex"},
       "master.cplex"},
      {"count_zero.guide",
       false,
       1,
       "Exiting: There is an strange number of subproblems: 0\n",
       0,
       0.0,
       {},
       nullptr},
      {"count_text.guide",
       false,
       1,
       "Exiting: There is an strange number of subproblems: 0\n",
       0,
       0.0,
       {},
       nullptr},
      {"count_negative.guide",
       false,
       1,
       "Exiting: There is an strange number of subproblems: -3\n",
       -3,
       0.0,
       {},
       nullptr},
      {"empty.guide",
       false,
       1,
       "Exiting: There is an strange number of subproblems: 0\n",
       0,
       0.0,
       {},
       nullptr},
      {"blank_name.guide",
       false,
       1,
       "Problem opening file: \n",
       2,
       0.0,
       {},
       nullptr},
      // A carriage return before the line end is part of the line end,
      // whether one line has it or every line.
      {"cr_name.guide", false, 0, "", 1, 0.0, {"sub_a.cplex"}, "master.cplex"},
      {"crlf.guide", false, 0, "", 1, 2.5, {"sub_a.cplex"}, "master.cplex"},
      // A count that is not a whole number is refused, not cut short.
      {"count_exponent.guide",
       false,
       1,
       "count_exponent.guide:1: the subproblem count \"1e9\" is not a whole "
       "number\n",
       1,
       0.0,
       {},
       nullptr},
      {"count_fraction.guide",
       false,
       1,
       "count_fraction.guide:1: the subproblem count \"2.5\" is not a whole "
       "number\n",
       2,
       0.0,
       {},
       nullptr},

      {"missing_sub.guide",
       false,
       1,
       "Problem opening file: nope.cplex\n",
       2,
       0.0,
       {},
       nullptr},
      {"missing_master.guide",
       false,
       1,
       "Problem opening master file: nope.cplex\n",
       1,
       0.0,
       {},
       nullptr},
      // Without a monolithic line the next line is the constant ...
      {"skip_mono.guide", true, 0, "", 1, 7.25, {"sub_a.cplex"}, nullptr},
      // ... and with one, a number there is taken as a name.
      {"skip_mono.guide", false, 0, "", 1, 0.0, {"sub_a.cplex"}, "7.25"},
      {"no_constant.guide",
       false,
       0,
       "",
       1,
       0.0,
       {"sub_a.cplex"},
       "master.cplex"},
      {"constant_text.guide",
       false,
       0,
       "",
       1,
       0.0,
       {"sub_a.cplex"},
       "master.cplex"},
      {"no_final_newline.guide",
       false,
       0,
       "",
       1,
       3.5,
       {"sub_a.cplex"},
       "master.cplex"},
      // Missing lines read as empty ones, never as the previous line.
      {"truncated_names.guide",
       false,
       1,
       "Problem opening file: \n",
       2,
       0.0,
       {},
       nullptr},
      {"truncated_master.guide",
       false,
       1,
       "Problem opening master file: \n",
       1,
       0.0,
       {},
       nullptr},
      {"truncated_mono.guide", false, 0, "", 1, 0.0, {"sub_a.cplex"}, ""},
  };
  ScopedChdir in(kGuideDir);
  for (const GuideCase& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + (c.skip_monolithic ? " skip" : ""));
    // SetUp has already initialised fg_, so each round first releases what is there and then
    // starts afresh. Otherwise names and counts of the previous guide file could satisfy the
    // checks of the next. The last round's state is left for TearDown.
    release_globals(&fg_, nullptr);
    init_globals(&fg_);
    std::vector<std::string> args = {"-g", c.file};
    // Appended behind the guide option on purpose: the setting must apply although the guide file
    // was named before it.
    if (c.skip_monolithic) args.push_back("--skip-monolithic-read");
    ParseResult r = Parse(args, &fg_);
    EXPECT_EQ(c.result, r.result);
    EXPECT_EQ(c.printed, r.out);
    EXPECT_EQ(c.num_clients, fg_.num_clients);
    EXPECT_EQ(c.shift, fg_.shift);
    // After a refused guide file the name pointers may be unset, and the comparisons below would
    // read through them.
    if (c.result != 0) continue;
    ASSERT_NE(nullptr, fg_.subproblem_names);
    for (size_t s = 0; s < c.names.size(); s++)
      EXPECT_STREQ(c.names[s].c_str(), fg_.subproblem_names[s]);
    EXPECT_STREQ("master.cplex", fg_.master_name);
    // EXPECT_STREQ treats null and "" as different, but the null case is spelled out so that the
    // expectation is readable.
    if (c.monolithic == nullptr)
      EXPECT_EQ(nullptr, fg_.monolithic_name);
    else
      EXPECT_STREQ(c.monolithic, fg_.monolithic_name);
  }
}

std::string Guide(int count, const std::string& name_line) {
  // Guide(2, "s") yields "2", "s" and "s" on three lines, followed by the master's name twice and
  // the constant 1.5. Repeating one name lets a single fixture file stand for thousands of
  // subproblems.
  std::string text = std::to_string(count) + "\n";
  for (int s = 0; s < count; s++) text += name_line + "\n";
  return text + "master.cplex\nmaster.cplex\n1.5\n";
}

TEST_F(FrontEndTest, AcceptsUpTo26000Subproblems) {
  ScratchDir tmp("dw_support_test");
  ScopedChdir in(kGuideDir);  // the names are relative to the fixtures
  std::string most = WriteIn(tmp, "most.guide", Guide(26000, "sub_b.cplex"));
  ParseResult r = Parse({"-g", most}, &fg_);
  EXPECT_EQ(0, r.result);
  EXPECT_EQ("", r.out);
  ASSERT_EQ(26000, fg_.num_clients);
  // The last of the 26000 names, at index 25999, shows that the table was filled to its end; the
  // constant below shows that reading stayed in step with the lines.
  EXPECT_STREQ("sub_b.cplex", fg_.subproblem_names[25999]);
  EXPECT_EQ(1.5, fg_.shift);

  release_globals(&fg_, nullptr);
  init_globals(&fg_);
  // The file holds nothing but the count. The expected message is about the count and not about an
  // unopenable file, so the limit must be checked before a name is read.
  std::string too_many = WriteIn(tmp, "too_many.guide", "26001\n");
  r = Parse({"-g", too_many}, &fg_);
  EXPECT_EQ(1, r.result);
  EXPECT_EQ("Exiting: There is an strange number of subproblems: 26001\n",
            r.out);
}

TEST_F(FrontEndTest, RejectsGuideLinesLongerThanTheBuffer) {
  ScratchDir tmp("dw_support_test");
  ScopedChdir in(kGuideDir);
  // The row with this name still fails, because no such file exists, but its message repeats all
  // 198 characters, which shows that the longest permitted name arrives uncut.
  const std::string fits(198, 'a');      // 199 bytes with its line end
  const std::string too_long(199, 'b');  // 200 bytes with its line end
  const struct {
    const char* name;
    std::string text;
    int result;
    std::string printed;  // {} stands for the guide file's path
    double shift;
  } kCases[] = {
      {"fits", "1\n" + fits + "\nmaster.cplex\n", 1,
       "Problem opening file: " + fits + "\n", 0.0},
      {"name_too_long", "1\n" + too_long + "\nmaster.cplex\n", 1,
       "{}:2: line of 200 bytes; a guide-file line holds at most 199 bytes "
       "with its line end\n",
       0.0},
      {"master_too_long",
       "1\nsub_a.cplex\n" + std::string(300, 'c') + "\nmaster.cplex\n", 1,
       "{}:3: line of 301 bytes; a guide-file line holds at most 199 bytes "
       "with its line end\n",
       0.0},
      // A last line of 199 bytes without a line end fits.
      {"last_line_without_end",
       "1\nsub_a.cplex\nmaster.cplex\nm\n1" + std::string(198, '0'), 0, "",
       1e198},
      {"constant_too_long_at_end",
       "1\nsub_a.cplex\nmaster.cplex\nm\n1" + std::string(199, '0'), 1,
       "{}:5: line of 200 bytes; a guide-file line holds at most 199 bytes "
       "with its line end\n",
       0.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    release_globals(&fg_, nullptr);
    init_globals(&fg_);
    std::string path = WriteIn(tmp, std::string(c.name) + ".guide", c.text);
    std::string want = c.printed;
    // The scratch directory's path is not known when the table is written, so the placeholder is
    // replaced here. Rows without it keep their text as it stands.
    size_t at = want.find("{}");
    if (at != std::string::npos) want.replace(at, 2, path);
    ParseResult r = Parse({"-g", path}, &fg_);
    EXPECT_EQ(c.result, r.result);
    EXPECT_EQ(want, r.out);
    // Shows how far reading got: a "1" with 198 zeros is 199 bytes and gives 1e198, while one more
    // zero makes the line too long and the constant remains 0.
    EXPECT_DOUBLE_EQ(c.shift, fg_.shift);
  }
}

// ---------------------------------------------------------------------------
// Master construction

struct ColumnWant {
  // One expected column of the master, in order. The auxiliary and slack columns checked this way
  // have exactly one coefficient, so a single row and value describe them.
  const char* name;
  int row;  // the one row with a coefficient
  double coef;
  double cost;
};

struct RowWant {
  // For a fixed row both bounds are the same number; for a free row GLPK reports -DBL_MAX and
  // DBL_MAX.
  const char* name;
  int type;
  double lb, ub;
};

class MasterTest : public FrontEndTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, since init_globals writes the defaults that the next lines
    // override.
    FrontEndTest::SetUp();
    glp_term_out(GLP_OFF);
    // Set by hand because no guide file is read in these tests. Two subproblems give two convexity
    // rows, and the shift becomes the constant term of the objective.
    fg_.num_clients = 2;
    fg_.shift = 12.5;
    // Zeroed memory, so the pointers in it are null if a test ends before Build fills them. It
    // comes from calloc because release_globals takes it over in TearDown.
    md_ = (master_data*)calloc(1, sizeof(master_data));
  }
  void TearDown() override {
    for (int i = 0; i < num_names_; i++) free(names_[i]);
    free(names_);
    free(ind_);
    free(val_);
    // The problems must be released before glp_free_env, which frees everything GLPK still holds
    // and leaves pointers to its objects dangling. The base TearDown releases fg_ once more, so
    // this first release has to leave it in a state that can be released again.
    release_globals(&fg_, md_);
    glp_free_env();
    FrontEndTest::TearDown();
  }
  // The set-up sequence of main, from an already read original_master_lp.
  void Build() {
    // The steps run in this order: the arrays are sized from the original master, prepare_D
    // receives them as work space, and build_master_lp comes last.
    init_master_simplex_params();
    const int m = glp_get_num_rows(original_master_lp);
    const int cols = glp_get_num_cols(original_master_lp);
    // GLPK fills such arrays from index 1, so a row with all cols coefficients needs cols + 1
    // entries.
    ind_ = (int*)calloc(cols + 1, sizeof(int));
    val_ = (double*)calloc(cols + 1, sizeof(double));
    prepare_D(m, ind_, val_);
    prepare_md(md_);
    // One slot per linking row is enough, because a row receives at most one y_ column. num_names_
    // tells how many slots were filled, and TearDown frees just those.
    names_ = (char**)calloc(m, sizeof(char*));
    need_phase_one_ = build_master_lp(&fg_, names_, &num_names_);
  }
  void BuildFrom(const char* file) {
    // read_master_file returns 1 on success. Build depends on the problem it leaves in
    // original_master_lp, so nothing is built after a failed read.
    ASSERT_EQ(1, read_master_file((kMasterDir + "/" + file).c_str()));
    Build();
  }
  void ExpectRows(const std::vector<RowWant>& rows) {
    // The count is asserted before the loop, as asking GLPK for a row number that does not exist
    // ends the process.
    ASSERT_EQ((int)rows.size(), glp_get_num_rows(master_lp));
    for (size_t i = 0; i < rows.size(); i++) {
      SCOPED_TRACE(rows[i].name);
      // The expected rows count from 0 and GLPK's rows from 1.
      const int r = (int)i + 1;
      EXPECT_STREQ(rows[i].name, glp_get_row_name(master_lp, r));
      EXPECT_EQ(rows[i].type, glp_get_row_type(master_lp, r));
      EXPECT_DOUBLE_EQ(rows[i].lb, glp_get_row_lb(master_lp, r));
      EXPECT_DOUBLE_EQ(rows[i].ub, glp_get_row_ub(master_lp, r));
    }
  }
  void ExpectColumns(const std::vector<ColumnWant>& cols) {
    ASSERT_EQ((int)cols.size(), glp_get_num_cols(master_lp));
    for (size_t i = 0; i < cols.size(); i++) {
      SCOPED_TRACE(cols[i].name);
      const int j = (int)i + 1;
      EXPECT_STREQ(cols[i].name, glp_get_col_name(master_lp, j));
      // Each of these columns is bounded below by 0 and has no upper bound, so the sign of its
      // contribution to a row is decided by its coefficient alone.
      EXPECT_EQ(GLP_LO, glp_get_col_type(master_lp, j));
      EXPECT_EQ(0.0, glp_get_col_lb(master_lp, j));
      EXPECT_EQ(cols[i].cost, glp_get_obj_coef(master_lp, j));
      // glp_get_mat_col writes from index 1 and knows no limit. Eight entries suffice for the
      // masters here, whose largest has four linking and two convexity rows.
      int ind[8];
      double val[8];
      ASSERT_EQ(1, glp_get_mat_col(master_lp, j, ind, val));
      EXPECT_EQ(cols[i].row, ind[1]);
      EXPECT_EQ(cols[i].coef, val[1]);
    }
  }
  std::vector<std::string> Names() const {
    // Copies the C strings, so that a test can compare the names as a list while TearDown keeps
    // ownership of the originals.
    return std::vector<std::string>(names_, names_ + num_names_);
  }
  master_data* md_ = nullptr;
  int* ind_ = nullptr;
  double* val_ = nullptr;
  char** names_ = nullptr;
  int num_names_ = 0;
  int need_phase_one_ = -1;
};

// Row i is shifted by i times this step, so the rows get distinct offsets: bounds 5, 3 and -2
// become 5 + e, 3 + 2e and -2 + 3e. The convexity rows keep their exact 1.
const double e = dw_perturb_step;

TEST_F(MasterTest, ThreeRowExample) {
  BuildFrom("three_rows.cplex");
  EXPECT_STREQ("master", glp_get_prob_name(master_lp));
  EXPECT_EQ(GLP_MIN, glp_get_obj_dir(master_lp));
  ExpectRows({{"eq", GLP_FX, 5 + e, 5 + e},
              {"up", GLP_FX, 3 + 2 * e, 3 + 2 * e},
              {"lo", GLP_FX, -2 + 3 * e, -2 + 3 * e},
              {"sub1_convexity", GLP_FX, 1, 1},
              {"sub2_convexity", GLP_FX, 1, 1}});
  // The order of the columns is part of the expectation: first a y_ for each equation and a slack
  // for each inequality, row by row, then the y_ columns of the inequalities. Only the y_ columns
  // cost 1, so minimising the objective drives them towards 0 while slacks are free of charge.
  ExpectColumns({{"y_1", 1, 1.0, 1.0},
                 {"su_2", 2, 1.0, 0.0},
                 {"sl_3", 3, -1.0, 0.0},
                 {"y_2", 2, -1.0, 1.0},
                 {"y_3", 3, 1.0, 1.0}});
  // Column 0 in GLPK's objective is the constant term, here the shift set in SetUp.
  EXPECT_EQ(12.5, glp_get_obj_coef(master_lp, 0));
  EXPECT_EQ(1, need_phase_one_);
  EXPECT_EQ((std::vector<std::string>{"y_1", "y_2", "y_3"}), Names());
}

// Row r of D as (0-based column, value) pairs, sorted.
std::vector<std::pair<int, double>> DRow(int r) {
  // Row r occupies the positions from pointerB[r] up to but excluding pointerE[r]. The order of
  // entries inside a row carries no meaning, so they are sorted by column before a comparison.
  std::vector<std::pair<int, double>> row;
  for (int k = D->pointerB[r]; k < D->pointerE[r]; k++)
    row.push_back({D->columns[k], D->values[k]});
  std::sort(row.begin(), row.end());
  return row;
}

TEST_F(MasterTest, LinkingRowsAndMasterData) {
  BuildFrom("three_rows.cplex");
  ASSERT_NE(nullptr, D);
  EXPECT_EQ(3, D->rows);
  EXPECT_EQ(3, D->cols);
  EXPECT_EQ(4, D->rows_plus);
  using Row = std::vector<std::pair<int, double>>;
  EXPECT_EQ((Row{{0, 1.0}, {1, 1.0}}), DRow(0));
  EXPECT_EQ((Row{{1, 1.0}, {2, 2.0}}), DRow(1));
  // A >= row with a negative bound is stored negated.
  EXPECT_EQ((Row{{0, -1.0}, {2, 1.0}}), DRow(2));
  // The rows must lie one behind the other without gaps: each begins where the previous one ends,
  // and three rows of two entries each end at 6.
  EXPECT_EQ(0, D->pointerB[0]);
  EXPECT_EQ(D->pointerE[0], D->pointerB[1]);
  EXPECT_EQ(D->pointerE[1], D->pointerB[2]);
  EXPECT_EQ(6, D->pointerE[2]);

  EXPECT_EQ(3, md_->rows);
  EXPECT_EQ(3, md_->cols);
  EXPECT_EQ(2.0, md_->c[1]);
  EXPECT_EQ(3.0, md_->c[2]);
  EXPECT_EQ(-1.0, md_->c[3]);
  // The loop includes index 0, so four entries are read for three rows; all must be 0 before the
  // first solve.
  for (int r = 0; r <= 3; r++) EXPECT_EQ(0.0, md_->row_duals[r]);
}

TEST_F(MasterTest, NegativeRightHandSides) {
  BuildFrom("negative_rows.cplex");
  ExpectRows({{"eq", GLP_FX, -4 + e, -4 + e},
              {"up", GLP_FX, -1 + 2 * e, -1 + 2 * e},
              {"sub1_convexity", GLP_FX, 1, 1},
              {"sub2_convexity", GLP_FX, 1, 1}});
  // A y_ column cannot be negative, so its sign has to suit the row. For "eq" the coefficient -1
  // lets y_1 = 4 - e reach -4 + e, and in "up" the difference su_2 - y_2 reaches a negative bound
  // with su_2 = 0.
  ExpectColumns(
      {{"y_1", 1, -1.0, 1.0}, {"su_2", 2, 1.0, 0.0}, {"y_2", 2, -1.0, 1.0}});
  using Row = std::vector<std::pair<int, double>>;
  EXPECT_EQ((Row{{0, 1.0}, {1, -1.0}}), DRow(0));  // equations keep signs
  EXPECT_EQ((Row{{0, -1.0}, {1, 1.0}}), DRow(1));  // <= -1 is negated
}

TEST_F(MasterTest, AllEquations) {
  BuildFrom("all_equal.cplex");
  ExpectColumns(
      {{"y_1", 1, 1.0, 1.0}, {"y_2", 2, 1.0, 1.0}, {"y_3", 3, 1.0, 1.0}});
  // The third bound is 0 in the file, and it is shifted like the others, to 3e.
  ExpectRows({{"a", GLP_FX, 1 + e, 1 + e},
              {"b", GLP_FX, 2 + 2 * e, 2 + 2 * e},
              {"c", GLP_FX, 3 * e, 3 * e},
              {"sub1_convexity", GLP_FX, 1, 1},
              {"sub2_convexity", GLP_FX, 1, 1}});
  EXPECT_EQ((std::vector<std::string>{"y_1", "y_2", "y_3"}), Names());
}

TEST_F(MasterTest, WithoutPerturbationTheBoundsStay) {
  // Has to be cleared before BuildFrom, because the shift is applied while the master is built.
  fg_.perturb = 0;
  BuildFrom("three_rows.cplex");
  ExpectRows({{"eq", GLP_FX, 5, 5},
              {"up", GLP_FX, 3, 3},
              {"lo", GLP_FX, -2, -2},
              {"sub1_convexity", GLP_FX, 1, 1},
              {"sub2_convexity", GLP_FX, 1, 1}});
}

TEST_F(MasterTest, RemovingThePerturbationRestoresTheBounds) {
  BuildFrom("three_rows.cplex");
  remove_perturbation();
  const double want[] = {5, 3, -2, 1, 1};
  for (int r = 1; r <= 5; r++) {
    SCOPED_TRACE(r);
    EXPECT_EQ(GLP_FX, glp_get_row_type(master_lp, r));
    // Adding and then subtracting a multiple of the step can leave a rounding error, so the bounds
    // are compared within 1e-12. The row type is checked as well, since setting bounds in GLPK
    // sets the type with them.
    EXPECT_NEAR(want[r - 1], glp_get_row_lb(master_lp, r), 1e-12);
    EXPECT_NEAR(want[r - 1], glp_get_row_ub(master_lp, r), 1e-12);
  }
}

// A master with a free and a double-bounded row, which the file reader
// cannot express, built through the library.
void MakeMixedMaster(bool only_free) {
  // Stored straight into the process-wide pointer that read_master_file would have filled, so
  // Build runs on it unchanged and the fixture releases it.
  original_master_lp = glp_create_prob();
  glp_add_cols(original_master_lp, 2);
  const int rows = only_free ? 2 : 4;
  glp_add_rows(original_master_lp, rows);
  const int types[] = {GLP_FR, GLP_DB, GLP_FX, GLP_UP};
  const double lbs[] = {0, 1, 2, 0}, ubs[] = {0, 4, 2, 6};
  int ind[] = {0, 1, 2};
  double val[] = {0, 1.0, 1.0};
  for (int r = 1; r <= rows; r++) {
    const int t = only_free ? GLP_FR : types[r - 1];
    glp_set_row_name(original_master_lp, r, ("r" + std::to_string(r)).c_str());
    // GLPK ignores the bounds that a type does not use: both for GLP_FR, the lower one for GLP_UP.
    // The zeros in those places of the tables are therefore fillers.
    glp_set_row_bnds(original_master_lp, r, t, lbs[r - 1], ubs[r - 1]);
    glp_set_mat_row(original_master_lp, r, 2, ind, val);
  }
}

// Printed once per odd row, so a test with two such rows expects it twice in succession.
const std::string kOddRowWarning =
    "Row isn't fixed or upper/lower bounded?  That is bad.\n"
    "I'd expect some sort of crash or nonsense solution.\n";

TEST_F(MasterTest, FreeAndDoubleBoundedRowsAreWarnedAboutAndKept) {
  MakeMixedMaster(false);
  // The step of a row follows its number, not its rank among the shifted rows: r3 gets 3e although
  // r1 and r2, which come before it, are left alone.
  EXPECT_EQ(kOddRowWarning + kOddRowWarning, captureStdout([&] { Build(); }));
  ExpectRows({{"r1", GLP_FR, -DBL_MAX, DBL_MAX},
              {"r2", GLP_DB, 1, 4},
              {"r3", GLP_FX, 2 + 3 * e, 2 + 3 * e},
              {"r4", GLP_FX, 6 + 4 * e, 6 + 4 * e},
              {"sub1_convexity", GLP_FX, 1, 1},
              {"sub2_convexity", GLP_FX, 1, 1}});
  // No empty column is left behind for the two odd rows.
  ExpectColumns(
      {{"y_3", 3, 1.0, 1.0}, {"su_4", 4, 1.0, 0.0}, {"y_4", 4, -1.0, 1.0}});
  EXPECT_EQ(1, need_phase_one_);
  remove_perturbation();
  // Undoing the shift must skip the rows that never had one: r2 still runs from 1 to 4 and r1 is
  // still free.
  ExpectRows({{"r1", GLP_FR, -DBL_MAX, DBL_MAX},
              {"r2", GLP_DB, 1, 4},
              {"r3", GLP_FX, 2, 2},
              {"r4", GLP_FX, 6, 6},
              {"sub1_convexity", GLP_FX, 1, 1},
              {"sub2_convexity", GLP_FX, 1, 1}});
}

TEST_F(MasterTest, OnlyFreeRowsGiveNoColumnsAndNoSnapshot) {
  MakeMixedMaster(true);
  EXPECT_EQ(kOddRowWarning + kOddRowWarning, captureStdout([&] { Build(); }));
  EXPECT_EQ(0, glp_get_num_cols(master_lp));
  EXPECT_EQ(0, need_phase_one_);
  EXPECT_EQ(0, num_names_);
  ScratchDir tmp("dw_support_test");
  ScopedChdir in(tmp.path());
  // The 4 rows are the two free ones and the two convexity rows. With 0 columns the line is
  // printed but no file is written.
  EXPECT_EQ("The master currently has 4 rows and 0 columns.\n",
            captureStdout(write_pre_master));
  EXPECT_FALSE(pathExists("pre_master.cpxlp"));
}

TEST_F(MasterTest, SnapshotHoldsTheMasterAndItsConstant) {
  BuildFrom("three_rows.cplex");
  ScratchDir tmp("dw_support_test");
  // Declared after tmp and so destroyed before it: the process has left the scratch directory by
  // the time tmp is destroyed.
  ScopedChdir in(tmp.path());
  EXPECT_EQ("The master currently has 5 rows and 5 columns.\n",
            captureStdout(write_pre_master));
  const std::string text = readFile("pre_master.cpxlp");
  EXPECT_NE(std::string::npos, text.find("constant term = 12.5")) << text;
  glp_prob* back = glp_create_prob();
  // GLPK itself reads the file back, which proves it well-formed. Five columns also show that the
  // constant did not come back as a column of its own.
  ASSERT_EQ(0, glp_read_lp(back, nullptr, "pre_master.cpxlp"));
  EXPECT_EQ(5, glp_get_num_rows(back));
  EXPECT_EQ(5, glp_get_num_cols(back));
  glp_delete_prob(back);
}

TEST_F(MasterTest, UnreadableMasterFileIsReported) {
  for (const char* file : {"not_an_lp.cplex", "no_such_file.cplex"}) {
    SCOPED_TRACE(file);
    const std::string path = kMasterDir + "/" + file;
    // Neither 0 nor 1, so it cannot be taken for an answer of read_master_file.
    int read = -1;
    const std::string out =
        captureStdout([&] { read = read_master_file(path.c_str()); });
    EXPECT_EQ(0, read);
    EXPECT_EQ("Problem reading master file: " + path + "\n", out);
    // The pointer must be null after a failure, since TearDown releases whatever it refers to.
    EXPECT_EQ(nullptr, original_master_lp);
  }
}

TEST_F(MasterTest, SimplexParametersForTheMaster) {
  init_master_simplex_params();
  EXPECT_EQ(GLP_MSG_ON, simplex_control_params->msg_lev);
  // With the presolver off, glp_simplex starts from the basis stored in the problem, so a later
  // solve can continue from an earlier one.
  EXPECT_EQ(GLP_OFF, simplex_control_params->presolve);
  EXPECT_EQ(GLP_PRIMAL, simplex_control_params->meth);  // library default
}

// ---------------------------------------------------------------------------
// Diagnostics

// master_lp with one column per value, each fixed there, solved.
void MakeSolvedMaster(const std::vector<double>& values) {
  master_lp = glp_create_prob();
  glp_add_rows(master_lp, 1);
  // A free row puts no condition on the columns, so the solve succeeds for whatever values they
  // are fixed at. The solve is needed because GLPK has no primal values to report before it.
  glp_set_row_bnds(master_lp, 1, GLP_FR, 0, 0);
  glp_add_cols(master_lp, (int)values.size());
  for (size_t i = 0; i < values.size(); i++) {
    const int j = (int)i + 1;
    glp_set_col_bnds(master_lp, j, GLP_FX, values[i], values[i]);
    int ind[] = {0, 1};
    double val[] = {0, 1.0};
    glp_set_mat_col(master_lp, j, 1, ind, val);
  }
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  ASSERT_EQ(0, glp_simplex(master_lp, &parm));
}

TEST_F(FrontEndTest, CountsFractionalColumns) {
  const struct {
    double value;
    int fractional;
  } kCases[] = {
      {0.0, 0},       {1.0, 0},       {0.5, 1},
      {2.5, 0},       {0.9999995, 0},  // above the one tolerance
      {0.9999985, 1}, {1e-6, 1},       // both limits are inclusive
      {0.999999, 1},  {9e-7, 0},      {-0.5, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    MakeSolvedMaster({c.value});
    // A value counts when it lies from 1e-6 to 0.999999, both ends included. The test looks at the
    // value itself, not at its fractional part, so 2.5 and -0.5 lie outside and count as 0.
    EXPECT_EQ(c.fractional, check_col_integrality());
    // MakeSolvedMaster overwrites the pointer, so the old problem is deleted first. The one made
    // after the loop is left to TearDown.
    glp_delete_prob(master_lp);
    master_lp = nullptr;
  }
  MakeSolvedMaster({0, 1, 0.25, 1, 0.75, 0.5, 0});
  EXPECT_EQ(3, check_col_integrality());
}

TEST_F(FrontEndTest, WritesTheBasisOfTheMaster) {
  // min x1 + 2 x2 with x1 + x2 >= 2, x1 <= 1.5: x1 at its bound, x2 basic.
  master_lp = glp_create_prob();
  glp_add_rows(master_lp, 1);
  glp_set_row_bnds(master_lp, 1, GLP_LO, 2, 0);
  glp_add_cols(master_lp, 2);
  glp_set_col_name(master_lp, 1, "x1");
  glp_set_col_name(master_lp, 2, "x2");
  glp_set_col_bnds(master_lp, 1, GLP_DB, 0, 1.5);
  glp_set_col_bnds(master_lp, 2, GLP_LO, 0, 0);
  glp_set_obj_coef(master_lp, 1, 1);
  glp_set_obj_coef(master_lp, 2, 2);
  int ind[] = {0, 1, 2};
  double val[] = {0, 1, 1};
  // The unit of x1 costs less, so x1 rises to its limit 1.5 and x2 supplies the remaining 2 - 1.5
  // = 0.5.
  glp_set_mat_row(master_lp, 1, 2, ind, val);
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  ASSERT_EQ(0, glp_simplex(master_lp, &parm));

  ScratchDir tmp("dw_support_test");
  ScopedChdir in(tmp.path());
  EXPECT_EQ("", captureStdout([] { write_basis(1003); }));
  // One row means one basic variable. It is x2, while x1 sits at its bound as a nonbasic column,
  // so x1 counts among the columns but gets no line.
  EXPECT_EQ("x2 value 5.00000000e-01\nNum basics: 1\nNum cols  : 2\n",
            readFile("basis_iteration_1003"));

  // A file that cannot be opened is reported and the caller goes on.
  ASSERT_EQ(0, mkdir("basis_iteration_7", 0755));
  EXPECT_EQ("Problem opening basis_iteration_7 for writing.\n",
            captureStdout([] { write_basis(7); }));
}

TEST_F(FrontEndTest, PrintsTheTimingBlock) {
  const std::string out =
      captureStdout([] { print_timing((time_t)100, (clock_t)0); });
  const std::string rule(54, '$');
  long c1 = -1, t1 = -1, elapsed_wall = -1;
  float elapsed_cpu = -1;
  char tail[8] = "";
  // A literal mismatch behind the last number would not lower sscanf's count, so a final %7c is
  // read after the closing rule: a count of 5 proves that the rule was reached.
  const std::string format = rule +
                             "\n\n TIMING INFORMATION:\n\n"
                             "\t begin  (CPU time):       0\n"
                             "\t end    (CPU time):       %ld\n"
                             "\t elapsed CPU time:        %f s\n"
                             "\n"
                             "\t begin (wall clock):      100\n"
                             "\t end   (wall clock):      %ld\n"
                             "\t elapsed wall clock time: %ld\n" +
                             rule + "%7c";
  ASSERT_EQ(5, sscanf(out.c_str(), format.c_str(), &c1, &elapsed_cpu, &t1,
                      &elapsed_wall, tail))
      << out;
  // White space in a scanf format matches any amount of it, also none. The exact line breaks at
  // the end, and those before the wall-clock part, are therefore checked separately.
  EXPECT_EQ(rule + "\n\n", out.substr(out.size() - rule.size() - 2));
  EXPECT_EQ(t1 - 100, elapsed_wall);
  // POSIX fixes CLOCKS_PER_SEC at one million, and %f prints six decimals, so the two may differ
  // by rounding in the last one.
  EXPECT_NEAR(c1 / 1e6, elapsed_cpu, 1e-6);
  EXPECT_NE(std::string::npos, out.find(" s\n\n\t begin (wall"));
}

TEST_F(FrontEndTest, BufferOverflowEndsTheRunWithStatusOne) {
  ScratchDir tmp("dw_support_test");
  const std::string out = tmp.path() + "/stdout";
  // The statement runs in a child process, and gtest matches the child's stderr only. Its stdout
  // therefore goes to a file that the parent reads afterwards. Status 3 tells a failed redirection
  // from the expected 1, and the level 0 shows that the message is printed in quiet mode too.
  EXPECT_EXIT(
      {
        if (freopen(out.c_str(), "w", stdout) == nullptr) exit(3);
        dw_verbosity = 0;
        buffer_overflow("y_(row_number)", 199);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(
      "Whoa. I just tried to overflow a buffer.  The program is likely "
      "unstable now. I will bail.\n"
      "Tried to write: y_(row_number) into buffer of size 199.\n",
      readFile(out));
}

// Memory that is not there ends the run with the input status, saying what
// it was for. A count whose size in bytes overflows is refused rather than
// wrapped round: (SIZE_MAX / 8 + 2) * 8 wraps to 8 bytes, which calloc or
// realloc would hand out.
TEST_F(FrontEndTest, FailedAllocationReportsAndEndsWithTheInputStatus) {
  const size_t wraps = SIZE_MAX / 8 + 2;
  const std::string report = "Out of memory: " + std::to_string(wraps) +
                             " entries of 8 bytes for the test array.\n";
  const struct {
    const char* name;
    // A plain function pointer takes the lambdas because they capture nothing; the count therefore
    // reaches them as an argument.
    void (*allocate)(size_t count);
    std::string want;  // everything the run prints
  } kCases[] = {
      {"dw_alloc",
       [](size_t count) { free(dw_alloc(count, 8, "the test array")); },
       report},
      // A growth that fails also prints realloc's own two lines.
      {"dw_realloc",
       [](size_t count) {
         // Growing from null is a first allocation, so no old block is involved and the report
         // alone is under test.
         free(dw_realloc(nullptr, count, 8, "the test array"));
       },
       "realloc() returned null?\nProbably should exit?\n" + report},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir tmp("dw_support_test");
    const std::string out = tmp.file("stdout");
    // Status 4 is reached if the allocator returns at all, so it marks a count that was accepted
    // instead of refused.
    EXPECT_EXIT(
        {
          if (freopen(out.c_str(), "w", stdout) == nullptr) exit(3);
          dw_verbosity = 0;
          c.allocate(wraps);
          exit(4);
        },
        ::testing::ExitedWithCode(DW_EXIT_INPUT), "");
    EXPECT_EQ(c.want, readFile(out));
  }
}

TEST_F(FrontEndTest, ZeroLinesTakeTheFirstTwoFieldsOfTheName) {
  // The name is split at "(" and ",", the first piece is dropped and the next two are written.
  // "P(a,b,c)" gives P, a, b and so "a b"; "(a,b)" gives a and "b)" with no third piece, hence no
  // line. The value is compared with its sign, so -3.0 counts as below the tolerance.
  const struct {
    const char* name;  // nullptr: the column has no name
    double value;
    const char* line;    // written to the zero file
    const char* stdout;  // printed
  } kCases[] = {
      {"P(a,b,c)", 0.0, "a b\n", ""},
      {"P(a,b)", 0.0, "a b)\n", ""},  // the second field runs to the end
      {"P(a,b,c)", 5e-7, "a b\n", ""},
      {"P(a,b,c)", -3.0, "a b\n", ""},
      {"P(a,b,c)", 1e-6, "", ""},  // not below the zero tolerance
      {"P(a,b,c)", 1.0, "", ""},
      {"P(,a,b)", 0.0, "a b)\n", ""},  // empty fields are skipped
      // Names without both fields write nothing.
      {"x12", 0.0, "", ""},
      {"P(a)", 0.0, "", ""},
      {"(a,b)", 0.0, "", ""},
      {"(((", 0.0, "", "NULL 1"},
      {nullptr, 0.0, "", "NULL 1"},
  };
  glp_prob* lp = glp_create_prob();
  glp_add_cols(lp, 1);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name ? c.name : "(no name)") + " " +
                 std::to_string(c.value));
    // One problem serves all rows; passing null here erases the name left by the row before.
    glp_set_col_name(lp, 1, c.name);
    FILE* zero_file = tmpfile();
    ASSERT_NE(nullptr, zero_file);
    int parsed = -1;
    const std::string out = captureStdout(
        [&] { parsed = parse_zero_var(c.value, 1, lp, zero_file); });
    // The result is 0 whether or not a line was written, so it says nothing about the name.
    EXPECT_EQ(0, parsed);
    EXPECT_EQ(c.stdout, out);
    // The same stream was written to before, and C requires a repositioning between writing and
    // reading; it also takes the reader to the start.
    rewind(zero_file);
    char buf[64] = "";
    size_t n = fread(buf, 1, sizeof buf - 1, zero_file);
    EXPECT_EQ(c.line, std::string(buf, n));
    fclose(zero_file);
  }
  glp_delete_prob(lp);
}

// ---------------------------------------------------------------------------
// Shared objects and their release

TEST_F(FrontEndTest, CreatesTheSharedObjects) {
  // Must be set before the two calls below, which size the queue and the mutexes by it.
  fg_.num_clients = 3;
  init_signals(&fg_);
  init_pthread_data(&fg_);
  ASSERT_NE(nullptr, fg_.service_queue);
  ASSERT_NE(nullptr, signals);
  EXPECT_EQ(0, signals->master_lp_ready);
  EXPECT_EQ(0, signals->next_iteration_ready);
  EXPECT_EQ(0, signals->current_iteration);
  EXPECT_EQ(0, fg_.head_service_queue);
  EXPECT_EQ(0, fg_.tail_service_queue);
  ASSERT_NE(nullptr, sub_data_mutex);
  for (int s = 0; s < 3; s++) {
    // trylock returns 0 for a mutex that is initialised and unlocked, and unlike lock it cannot
    // hang the test if that is not so.
    EXPECT_EQ(0, pthread_mutex_trylock(&sub_data_mutex[s]));
    EXPECT_EQ(0, pthread_mutex_unlock(&sub_data_mutex[s]));
  }
  int value = -1;
  EXPECT_EQ(0, sem_getvalue(&customers, &value));
  // A semaphore at 0 makes the first sem_wait block until something has been posted.
  EXPECT_EQ(0, value);
  int detach = -1;
  size_t stack = 0;
  EXPECT_EQ(0, pthread_attr_getdetachstate(&attr, &detach));
  EXPECT_EQ(PTHREAD_CREATE_JOINABLE, detach);
  EXPECT_EQ(0, pthread_attr_getstacksize(&attr, &stack));
  EXPECT_EQ(20000000u, stack);

  EXPECT_EQ("Freeing globals...                       DONE!\n",
            captureStdout([&] { free_globals(&fg_, nullptr); }));
  // Null pointers after the release are what allows TearDown to release the same fg_ again.
  EXPECT_EQ(nullptr, signals);
  EXPECT_EQ(nullptr, sub_data_mutex);
  EXPECT_EQ(nullptr, fg_.service_queue);
  EXPECT_EQ(nullptr, simplex_control_params);
}

// The solver frees these blocks with free, so the helpers must take them from calloc and not from
// new.
double* Doubles(int n) { return (double*)calloc(n, sizeof(double)); }
int* Ints(int n) { return (int*)calloc(n, sizeof(int)); }

TEST_F(FrontEndTest, FreesSubproblemDataWhateverIsFilledIn) {
  fg_.num_clients = 2;
  init_signals(&fg_);
  const int slots = 6;
  fg_.x = (double***)calloc(2, sizeof(double**));
  subprob_struct* sub_data = (subprob_struct*)calloc(2, sizeof(subprob_struct));
  // Subproblem 0 as a worker leaves it; subproblem 1 as it was created.
  subprob_struct* sd = &sub_data[0];
  // Every pointer set here needs its release in free_sub_data. Subproblem 1 leaves them null, its
  // lp included, which shows that unset members are skipped.
  sd->c = Doubles(3);
  sd->col_translate = Ints(3);
  sd->ind = Ints(3);
  sd->val = Doubles(3);
  sd->double_vector = Doubles(3);
  sd->infile_name = strdup("sub_a.cplex");
  sd->condensed_x = Doubles(3);
  sd->D_row_coords = Ints(2);
  sd->D_col_coords = Ints(2);
  sd->D_vals = Doubles(2);
  sd->lp = glp_create_prob();
  sub_data[1].my_id = 1;
  sub_data[1].infile_name = strdup("sub_b.cplex");
  for (int s = 0; s < 2; s++)
    fg_.x[s] = (double**)calloc(slots, sizeof(double*));
  // Iterations 0, 2 and 3 took a column from subproblem 0 (the last one
  // just before the stop: the workers are not released into a pass nobody
  // serves); after the stop the counter is 4 and slot 4 belongs to the
  // post-processing, which frees it. A slot left unfreed is a leak that the
  // sanitizer build reports.
  fg_.x[0][0] = Doubles(3);
  fg_.x[0][2] = Doubles(3);
  fg_.x[0][3] = Doubles(3);
  // A copy of the pointer is kept because free_sub_data releases the array that holds slot 4,
  // after which the slot can no longer be read.
  double* scratch = Doubles(3);
  fg_.x[0][4] = scratch;
  // The counter is the limit for freeing: slots 0 to 3 are released, with the null in slot 1
  // standing for an iteration without a column, and slot 4 is left alone.
  signals->current_iteration = 4;

  // The line per subproblem appears at high output levels, so the level is raised to 15; TearDown
  // resets it to 5.
  dw_verbosity = 15;
  EXPECT_EQ(
      "Freeing subproblem data..                "
      "\n   Freeing sub[0] data...  \n   Freeing sub[1] data...  DONE!\n",
      captureStdout([&] { free_sub_data(sub_data, &fg_); }));
  EXPECT_EQ(nullptr, fg_.x[0]);
  EXPECT_EQ(nullptr, fg_.x[1]);
  free(scratch);  // a double free here would mean the scratch slot was freed
}

TEST_F(FrontEndTest, FreeGlobalsToleratesWhatWasNeverCreated) {
  EXPECT_EQ("Freeing globals...                       DONE!\n",
            captureStdout([&] {
              free_globals(&fg_, (master_data*)calloc(1, sizeof(master_data)));
            }));
  free_globals(&fg_, nullptr);  // twice: everything is NULL again
}

// ---------------------------------------------------------------------------
// GLPK's terminal output

TEST(TerminalHook, WritesToTheStreamAndSilencesTheLibrary) {
  FILE* f = tmpfile();
  ASSERT_NE(nullptr, f);
  // GLPK takes a nonzero result from its terminal hook to mean that the text is dealt with and
  // does not print it. The result must be 1 even without a stream, or dropped text would appear on
  // the terminal.
  EXPECT_EQ(1, hook(f, "some text\n"));
  EXPECT_EQ(1, hook(nullptr, "dropped\n"));
  rewind(f);
  char buf[32] = "";
  ASSERT_NE(nullptr, fgets(buf, sizeof buf, f));
  EXPECT_STREQ("some text\n", buf);
  fclose(f);
}

void* PrintFromThread(void* arg) {
  // GLPK keeps the hook in the environment of the calling thread, so it must be attached here,
  // before the first glp_printf; a hook set by another thread has no effect. The same thread frees
  // that environment at its end.
  attach_terminal_hook();
  glp_printf("hello from thread %d\n", *(int*)arg);
  glp_free_env();
  return nullptr;
}

TEST(TerminalHook, EveryAttachedThreadWritesIntoOutTerminal) {
  ScratchDir tmp("dw_support_test");
  ScopedChdir in(tmp.path());
  ASSERT_EQ(1, open_terminal_output());
  ASSERT_EQ(1, open_terminal_output());  // opened once per process
  const int kThreads = 4;
  pthread_t threads[kThreads];
  int ids[kThreads];
  for (int i = 0; i < kThreads; i++) {
    // Each thread gets the address of its own element. The address of the loop variable would be
    // shared and could change before a thread reads it.
    ids[i] = i;
    ASSERT_EQ(0,
              pthread_create(&threads[i], nullptr, PrintFromThread, &ids[i]));
  }
  for (int i = 0; i < kThreads; i++) pthread_join(threads[i], nullptr);
  // The main thread has an environment of its own and attaches like the others. An empty capture
  // shows that its text went to the file and not to stdout as well.
  EXPECT_EQ("", captureStdout([] {
              attach_terminal_hook();
              glp_printf("hello from main\n");
              glp_free_env();
            }));
  // The stream buffers its output, and readFile opens the file anew, so unflushed text would be
  // missing from what it reads.
  fflush(terminal_output);
  const std::string text = readFile("out_terminal");
  // The threads may write in any order, so each line is searched for instead of comparing the
  // whole text.
  for (int i = 0; i < kThreads; i++)
    EXPECT_NE(std::string::npos,
              text.find("hello from thread " + std::to_string(i) + "\n"))
        << text;
  EXPECT_NE(std::string::npos, text.find("hello from main\n")) << text;
}

}  // namespace
