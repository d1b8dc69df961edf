// The one-to-one assignment the scoring tools share: rows (true persons)
// to distinct columns (labels or hypotheses) of maximal total weight.
// Header-only: each tool is one program built from one source file.
#ifndef TOOLS_MATCHING_H
#define TOOLS_MATCHING_H

#include <limits>
#include <vector>

namespace matching {

/// Assignment of rows to distinct columns of maximal total weight, by the
/// Hungarian method on costs -weight; needs rows <= cols. Returns the
/// column of every row. A pair of weight 0 may be assigned: callers that
/// pad with zero columns check the weight of what they get.
template <typename W>
inline std::vector<int> maxWeightMatching(const std::vector<std::vector<W>>& w,
                                          int cols) {
  const int n = static_cast<int>(w.size());
  const W inf = std::numeric_limits<W>::max() / 4;
  // 1-based potentials and the row matched to each column (0 = none).
  std::vector<W> u(n + 1, 0), v(cols + 1, 0);
  std::vector<int> match(cols + 1, 0), way(cols + 1, 0);
  for (int i = 1; i <= n; i++) {
    match[0] = i;
    int j0 = 0;
    std::vector<W> minv(cols + 1, inf);
    std::vector<bool> used(cols + 1, false);
    do {
      used[j0] = true;
      const int i0 = match[j0];
      W delta = inf;
      int j1 = 0;
      for (int j = 1; j <= cols; j++) {
        if (used[j]) continue;
        const W cur = -w[i0 - 1][j - 1] - u[i0] - v[j];
        if (cur < minv[j]) {
          minv[j] = cur;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      for (int j = 0; j <= cols; j++) {
        if (used[j]) {
          u[match[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (match[j0] != 0);
    do {
      const int j1 = way[j0];
      match[j0] = match[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<int> col_of(n, -1);
  for (int j = 1; j <= cols; j++) {
    if (match[j] != 0) col_of[match[j] - 1] = j - 1;
  }
  return col_of;
}

}  // namespace matching

#endif  // TOOLS_MATCHING_H
