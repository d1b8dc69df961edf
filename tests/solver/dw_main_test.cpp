// Runs the tarnwell binary in a fresh directory and checks its exit status,
// its output and the files it leaves there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kMasterDir = std::string(TEST_DATA_DIR) + "/master";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
    char tmpl[] = "/tmp/dw_main_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
    Copy("three_rows.cplex", "master.cplex");
    Copy("sub.cplex", "subP_0.cplex");
    Copy("sub.cplex", "subP_1.cplex");
    Write("guide_file",
          "2\nsubP_0.cplex\nsubP_1.cplex\nmaster.cplex\nmaster.cplex\n12.5\n");
  }
  void TearDown() override {
    EXPECT_EQ(0, system(("rm -rf '" + dir_ + "'").c_str()));
  }
  void Copy(const std::string& fixture, const std::string& name) {
    Write(name, ReadFile(kMasterDir + "/" + fixture));
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    return ReadFile(dir_ + "/" + name);
  }
  RunResult Tarnwell(const std::vector<std::string>& args) {
    std::string cmd = "cd '" + dir_ + "' && '" TARNWELL_PATH "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " > run.out 2> run.err";
    const int rc = system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc)) << cmd;
    return {WEXITSTATUS(rc), Read("run.out"), Read("run.err")};
  }
  std::string dir_;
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

TEST_F(MainTest, QuietRunPrintsNothing) {
  RunResult r = Tarnwell({"-q", "-g", "guide_file"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out);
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
    ASSERT_EQ(0, mkdir((dir_ + "/out_terminal").c_str(), 0755));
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

}  // namespace
