// The flow-model builder: names the columns of a window, builds its 3D
// hypotheses, writes the decomposed LP (one subproblem per person, a master
// with the linking rows, a guide file) and turns a solution into identities.
#ifndef TRACKER_VU4RU_H
#define TRACKER_VU4RU_H

#include <string>
#include <vector>

#include "Set.h"

/// Letter codes of the 96 persons; entry s names subproblem s.
extern const std::vector<std::string> varname;
/// Present column numbers of families 4 to 7 of the current window, ascending.
extern std::vector<int> NOTERASED;
/// Largest ground distance of an accepted 3D hypothesis, world units.
extern double LIM3DERROR;

/// Writes master.cplex, subP_<s>.cplex and guide_file of the window into
/// MAIN_DIR and returns the seven family boundaries (Ncols).
std::vector<int> CreateDWproblem(CSet& SET, int fr_ini, int fr_end,
                                 int iternum);

#endif  // TRACKER_VU4RU_H
