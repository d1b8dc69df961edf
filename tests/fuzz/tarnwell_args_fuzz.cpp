// Feeds tarnwell's command-line reader arbitrary command lines: the input,
// split at its NUL bytes, is the argument list, read by process_cmdline
// as the solver's main reads it. It runs in the scratch directory, where
// "guide" is a guide file of two subproblems whose files exist.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dw_support.h"
#include "fuzz_file.h"

namespace {

const char kGuide[] =
    "2\n"
    "sub_a.cplex\n"
    "sub_b.cplex\n"
    "master.cplex\n"
    "mono.cplex\n"
    "12.5\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::writeScratch("guide", kGuide, sizeof kGuide - 1);
  for (const char* name :
       {"sub_a.cplex", "sub_b.cplex", "master.cplex", "mono.cplex"}) {
    fuzz::writeScratch(name, "", 0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = fuzz::splitArguments(data, size, 24);
  std::string program;
  std::vector<char*> argv = fuzz::argvOf("tarnwell", args, &program);
  faux_globals fg;
  int result = -1;
  fuzz::inScratchDir([&] {
    init_globals(&fg);
    dw_verbosity = 5;
    result =
        process_cmdline(static_cast<int>(argv.size()) - 1, argv.data(), &fg);
  });
  // Go on, refused, or done (--help, --version).
  FUZZ_CHECK(result == 0 || result == 1 || result == 2);
  if (result == 0) {
    FUZZ_CHECK(fg.num_clients >= 1);
    FUZZ_CHECK(fg.subproblem_names != nullptr && fg.master_name != nullptr);
    FUZZ_CHECK(fg.time_limit >= 0);
  }
  release_globals(&fg, nullptr);
  dw_verbosity = 5;
  return 0;
}
