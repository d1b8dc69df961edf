// Feeds the solver's guide-file reader arbitrary guide files, the way the
// solver's main reaches it: process_cmdline with "-g <file>", once as it
// stands and once with --skip-monolithic-read. The names a guide file lists
// are opened relative to the working directory, so the reader runs in the
// scratch directory, where the names of the seed corpus exist.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dw_support.h"
#include "fuzz_file.h"

namespace {

// The files the seeds name; only opened, so they may stay empty.
const char* const kListedFiles[] = {"sub_a.cplex", "sub_b.cplex",
                                    "master.cplex", "mono.cplex"};

int runCmdline(const std::string& guide, bool skip_monolithic,
               faux_globals* fg) {
  std::string program = "tarnwell", dash_g = "-g", name = guide,
              skip = "--skip-monolithic-read";
  char* argv[] = {&program[0], &dash_g[0], &name[0], &skip[0], nullptr};
  const int argc = skip_monolithic ? 4 : 3;
  init_globals(fg);
  // process_cmdline leaves the verbosity of a successful parse behind.
  dw_verbosity = 5;
  return process_cmdline(argc, argv, fg);
}

void parseOnce(const std::string& guide, bool skip_monolithic) {
  faux_globals fg;
  const int result = runCmdline(guide, skip_monolithic, &fg);
  FUZZ_CHECK(result == 0 || result == 1);
  if (result == 0) {
    // A guide file that was taken names every file the run opens.
    FUZZ_CHECK(fg.num_clients >= 1);
    FUZZ_CHECK(fg.subproblem_names != nullptr);
    for (int s = 0; s < fg.num_clients; s++) {
      FUZZ_CHECK(fg.subproblem_names[s] != nullptr);
    }
    FUZZ_CHECK(fg.master_name != nullptr);
    FUZZ_CHECK((fg.monolithic_name != nullptr) == !skip_monolithic);
  }
  release_globals(&fg, nullptr);
  FUZZ_CHECK(simplex_control_params == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : kListedFiles) fuzz::writeScratch(name, "", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeScratch("guide", data, size);
  // Back to where libFuzzer started after the parse, so that its crash and
  // corpus files go where it was told.
  const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(here >= 0);
  FUZZ_CHECK(chdir(fuzz::scratchDir().c_str()) == 0);
  parseOnce("guide", false);
  parseOnce("guide", true);
  FUZZ_CHECK(fchdir(here) == 0);
  close(here);
  dw_verbosity = 5;
  return 0;
}
