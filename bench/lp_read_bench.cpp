// Reading of LP files as the solver reads them: the plain reader's parse
// alone, and parse plus the problem object, on the files named by
// LP_READ_FILES (blank-separated; for instance a window's master.cplex and
// one of its subP_<n>.cplex). Each benchmark reports bytes per second over
// all the files; run it once on the build before a change and once after.
#include <benchmark/benchmark.h>
#include <glpk.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dw_lpfile.h"

namespace {

std::vector<std::string> files() {
  std::vector<std::string> names;
  const char* list = std::getenv("LP_READ_FILES");
  std::istringstream in(list ? list : "");
  for (std::string name; in >> name;) names.push_back(name);
  return names;
}

long long file_bytes(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (f == NULL) return 0;
  std::fseek(f, 0, SEEK_END);
  const long long n = std::ftell(f);
  std::fclose(f);
  return n;
}

void run(benchmark::State& state, bool build) {
  const std::vector<std::string> names = files();
  if (names.empty()) {
    state.SkipWithError("LP_READ_FILES names no file");
    return;
  }
  long long bytes = 0;
  for (const std::string& name : names) bytes += file_bytes(name);
  glp_prob* lp = glp_create_prob();
  for (auto _ : state) {
    for (const std::string& name : names) {
      std::string said;
      dw_plain_file* f = dw_parse_plain_lp(name.c_str(), &said);
      if (f == NULL) {
        state.SkipWithError(("not a plain file: " + name).c_str());
        break;
      }
      if (build) dw_build_plain_lp(lp, f);
      dw_free_plain_lp(f);
    }
  }
  glp_delete_prob(lp);
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Parse(benchmark::State& state) { run(state, false); }
void BM_ParseAndBuild(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
