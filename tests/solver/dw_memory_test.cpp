// Short memory and stop signals: the path pricing gives up a block whose
// tables it cannot have instead of letting the failure escape, an
// allocation that nothing handles ends the run with the out-of-memory
// report, and the answer file being written is removed on the way out.
//
// This binary's operator new can be told to fail one chosen request, so
// that every allocation of the path pricing's set-up is made to fail once.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dw_constants.h"
#include "dw_pathdp.h"
#include "dw_support.h"
#include "test_support.h"

namespace {
// Requests of operator new so far, and the one that fails (0: none).
std::atomic<long> g_requests{0};
std::atomic<long> g_fail_at{0};
}  // namespace

// Every form but the aligned ones, so that no block is made by one
// allocator and given back to another.
void* operator new(std::size_t size) {
  const long n = ++g_requests;
  if (g_fail_at != 0 && n == g_fail_at) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
  return operator new(size, t);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace {

const std::string kData = TEST_DATA_DIR;

struct LpFile {
  glp_prob* lp = glp_create_prob();
  explicit LpFile(const std::string& path) {
    glp_term_out(GLP_OFF);
    ok = glp_read_lp(lp, NULL, path.c_str()) == 0;
    glp_term_out(GLP_ON);
  }
  ~LpFile() { glp_delete_prob(lp); }
  bool ok = false;
};

// Requests made by one recognition of lp, none failing; and whether it
// gave a block.
long requestsOfRecognition(glp_prob* lp, bool* recognised) {
  std::string why;
  bool short_of_memory = true;
  const long before = g_requests;
  path_block* pb = path_block_recognise(lp, DW_PATH_MAX_WORK, DW_PATH_MAX_BYTES,
                                        &why, true, &short_of_memory);
  const long made = g_requests - before;
  *recognised = pb != nullptr && !short_of_memory;
  path_block_free(pb);
  return made;
}

// Whichever request of the set-up fails, the block is refused with the
// reason and the flag, and nothing escapes; the next recognition of the
// same block, with memory, gives it again.
TEST(PathPricingMemory, EveryFailedRequestRefusesTheBlockWithTheReason) {
  for (const char* name : {"four_cameras.cplex", "later_window.cplex"}) {
    SCOPED_TRACE(name);
    LpFile f(kData + "/path_blocks/" + name);
    ASSERT_TRUE(f.ok);
    bool recognised = false;
    const long total = requestsOfRecognition(f.lp, &recognised);
    ASSERT_TRUE(recognised);
    ASSERT_GT(total, 10);
    // Every request of small blocks, a spread of them on larger ones, and
    // always the last few, which make the move tables.
    const long step = total / 400 + 1;
    for (long k = 1; k <= total; k += (k + 10 > total ? 1 : step)) {
      SCOPED_TRACE("request " + std::to_string(k) + " of " +
                   std::to_string(total));
      std::string why;
      bool short_of_memory = false;
      path_block* pb = nullptr;
      g_fail_at = g_requests + k;
      EXPECT_NO_THROW(pb = path_block_recognise(f.lp, DW_PATH_MAX_WORK,
                                                DW_PATH_MAX_BYTES, &why, true,
                                                &short_of_memory));
      g_fail_at = 0;
      EXPECT_EQ(nullptr, pb);
      EXPECT_TRUE(short_of_memory);
      EXPECT_EQ("there is not enough memory for the path pricing's tables",
                why);
      path_block_free(pb);
    }
    EXPECT_EQ(total, requestsOfRecognition(f.lp, &recognised));
    EXPECT_TRUE(recognised);
  }
}

// A temporary file to be removed, and the handlers installed.
std::string armTemporary(const ScratchDir& tmp) {
  const std::string part = tmp.file("relaxed_solution.part");
  writeFile(part, "x\tpartial");
  dw_set_temporary_file(part.c_str());
  dw_catch_fatal_ends();
  return part;
}

// A stop signal removes the answer file being written, then ends the
// process as the signal would have.
TEST(FatalEnds, StopSignalsRemoveTheTemporaryAnswerFile) {
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(number));
    ScratchDir tmp("dw_memory_test");
    const std::string part = tmp.file("relaxed_solution.part");
    EXPECT_EXIT(
        {
          armTemporary(tmp);
          raise(number);
          exit(4);
        },
        ::testing::KilledBySignal(number), "");
    EXPECT_FALSE(pathExists(part));
  }
}

// Once the file is complete and renamed, a signal has nothing to remove:
// a file of that name made afterwards stays.
TEST(FatalEnds, AFileNoLongerNamedIsLeftAlone) {
  ScratchDir tmp("dw_memory_test");
  const std::string part = tmp.file("relaxed_solution.part");
  EXPECT_EXIT(
      {
        armTemporary(tmp);
        dw_set_temporary_file(nullptr);
        raise(SIGTERM);
        exit(4);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(pathExists(part));
}

// Limits this process's address space to what it has now and extra bytes.
bool limitAddressSpace(long extra) {
  long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr) return false;
  const bool read = fscanf(statm, "%ld", &pages) == 1;
  fclose(statm);
  const rlim_t bytes = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + extra;
  const struct rlimit limit = {bytes, bytes};
  return read && setrlimit(RLIMIT_AS, &limit) == 0;
}

// Any other exception that nothing catches is a fault, not bad luck: it
// still aborts, named by the library, and removes the temporary file.
TEST(FatalEnds, OtherUncaughtExceptionsStillAbortNamed) {
  ScratchDir tmp("dw_memory_test");
  const std::string part = tmp.file("relaxed_solution.part");
  EXPECT_EXIT(
      {
        armTemporary(tmp);
        std::thread([] { throw std::logic_error("a fault of ours"); }).join();
        exit(4);
      },
      ::testing::KilledBySignal(SIGABRT), "a fault of ours");
  EXPECT_FALSE(pathExists(part));
}

// Where memory runs out and nobody can go on, in a worker thread of the
// C++ library, in GLPK, or in the solver's own allocations: the common
// report, the input status, and no temporary answer file left.
TEST(FatalEnds, MemoryThatRunsOutEndsWithTheCommonReport) {
  const struct {
    const char* name;
    void (*run)();
    bool needs_limit;  // run under a small address-space limit
    const char* report;
  } kCases[] = {
      {"bad_alloc in a thread",
       [] { std::thread([] { throw std::bad_alloc(); }).join(); }, false,
       "Out of memory: a request of the solver's tables could not be met.\n"},
      {"GLPK",
       [] {
         attach_terminal_hook();
         glp_prob* lp = glp_create_prob();
         glp_add_rows(lp, 100000000);
       },
       true, "Out of memory: the LP library's request could not be met.\n"},
      // A size in bytes that overflows, refused before any allocator.
      {"dw_alloc", [] { free(dw_alloc(SIZE_MAX / 8 + 2, 8, "a test array")); },
       false,
       "Out of memory: 2305843009213693953 entries of 8 bytes for a test "
       "array.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers reserve far more address space than any such limit.
    if (c.needs_limit) continue;
#endif
    ScratchDir tmp("dw_memory_test");
    const std::string out = tmp.file("stdout");
    const std::string part = tmp.file("relaxed_solution.part");
    EXPECT_EXIT(
        {
          if (freopen(out.c_str(), "w", stdout) == nullptr) exit(3);
          dw_verbosity = 0;
          armTemporary(tmp);
          if (c.needs_limit && !limitAddressSpace(64 << 20)) exit(5);
          c.run();
          exit(4);
        },
        ::testing::ExitedWithCode(DW_EXIT_INPUT), "");
    EXPECT_EQ(c.report, readFile(out));
    EXPECT_FALSE(pathExists(part));
  }
}

// Under a limit on the address space a run of eight subproblems solves in
// 300 MB: each thread's malloc arena would otherwise reserve 64 MB of it,
// and the run ended with threads that could not be started.
TEST(AddressSpaceLimit, EightSubproblemsSolveIn300MB) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  ScratchDir tmp("dw_memory_test");
  const std::string from = kData + "/multicommodity_medium/";
  std::vector<std::string> names = {"guide_file", "master.cplex"};
  for (int s = 0; s < 8; s++)
    names.push_back("subP_" + std::to_string(s) + ".cplex");
  for (const std::string& name : names)
    ASSERT_TRUE(copyFile(from + name, tmp.file(name)));
  const CommandResult r =
      runCommand("cd " + tmp.path() + " && ulimit -v 300000 && " +
                 TARNWELL_PATH + " -q -g guide_file");
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_TRUE(pathExists(tmp.file("integerized_zeros"))) << r.output;
}

}  // namespace
