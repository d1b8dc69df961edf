#include "VU4RU.h"

// Placeholder until the LP writer lands: writes nothing.
std::vector<int> NOTERASED;
double LIM3DERROR = 1.5;
const std::vector<std::string> varname;

std::vector<int> CreateDWproblem(CSet&, int, int, int) {
  return std::vector<int>(7, 0);
}
