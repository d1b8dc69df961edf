// The tools are programs of one source file each; a harness builds the
// tool's source with its main renamed (see CMakeLists.txt) and calls it as
// the program would be called.
#ifndef TESTS_FUZZ_TOOL_MAIN_H
#define TESTS_FUZZ_TOOL_MAIN_H

#include <string>
#include <vector>

namespace fuzz {

// Calls main_fn with the program name program and args, and returns its
// exit status.
template <typename Main>
int runMain(Main main_fn, const char* program, std::vector<std::string> args) {
  std::string name = program;
  std::vector<char*> argv = {&name[0]};
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return main_fn(static_cast<int>(argv.size()) - 1, argv.data());
}

}  // namespace fuzz

#endif  // TESTS_FUZZ_TOOL_MAIN_H
