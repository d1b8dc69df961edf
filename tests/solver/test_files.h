// File helpers shared by the solver's tests.
#ifndef TESTS_SOLVER_TEST_FILES_H
#define TESTS_SOLVER_TEST_FILES_H

#include <fstream>
#include <sstream>
#include <string>

// The whole content of path; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

#endif  // TESTS_SOLVER_TEST_FILES_H
