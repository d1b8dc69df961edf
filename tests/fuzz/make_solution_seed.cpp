// Writes the LP files of one of the solution harness's windows into a
// directory, so that the solver can answer it:
//   make_solution_seed still|walk DIR/  &&  cd DIR && tarnwell -g guide_file
// The solver's integerized_zeros is then a seed that the reader accepts.
#include <cstdio>
#include <string>
#include <vector>

#include "Set.h"
#include "VU4RU.h"
#include "solution_windows.h"

int main(int argc, char** argv) {
  const std::string which = argc == 3 ? argv[1] : "";
  if (which != "still" && which != "walk") {
    std::fprintf(stderr, "usage: %s still|walk DIR/\n", argv[0]);
    return 2;
  }
  CSet SET;
  std::string dir = argv[2];
  if (which == "still") {
    fuzz::buildStillWindow(SET);
  } else {
    fuzz::buildWalkWindow(SET);
  }
  SET.MAIN_DIR = &dir[0];
  const int fr_end = static_cast<int>(SET.frames.size()) - 1;
  // The walk window has its hypotheses already (iternum 1 keeps them).
  const std::vector<int> Ncols = CreateDWproblem(SET, 0, fr_end, 1);
  return Ncols.empty() ? 1 : 0;
}
