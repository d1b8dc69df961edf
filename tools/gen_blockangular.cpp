// Writes a random multi-commodity flow problem in block-angular form, as the
// solver reads it: one subproblem file per commodity (unit flow from its
// source to its sink, binary arc variables, plus a private bypass arc that
// keeps every instance feasible), a master file with every variable's cost
// and the shared arc capacities as linking rows, a monolithic file with the
// whole problem as one MIP, and the guide file.
//
//   gen_blockangular <directory> <commodities> <nodes> <arcs> <seed>
//
// The same arguments always give the same files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Arc {
  int from, to, cost, capacity;
};

struct Instance {
  int commodities = 0, nodes = 0;
  std::vector<Arc> arcs;
  std::vector<int> source, sink;
  std::vector<std::vector<int>> cost;  // [commodity][arc]
  std::vector<int> bypass_cost;        // [commodity]
};

// xorshift64*: fixed output for a fixed seed on every platform.
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed)
      : state(seed * 2654435761u + 88172645463325252ull) {}
  int below(int n) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<int>((state * 2685821657736338717ull >> 33) % n);
  }
};

Instance generate(int commodities, int nodes, int arcs, uint64_t seed) {
  Random rng(seed);
  Instance in;
  in.commodities = commodities;
  in.nodes = nodes;
  // A ring first, so that every node has arcs, then random chords.
  for (int v = 0; v < nodes; v++)
    in.arcs.push_back(
        {v, (v + 1) % nodes, 1 + rng.below(20), 1 + (rng.below(4) == 0)});
  while (static_cast<int>(in.arcs.size()) < arcs) {
    int u = rng.below(nodes), v = rng.below(nodes);
    if (u != v)
      in.arcs.push_back({u, v, 1 + rng.below(20), 1 + (rng.below(4) == 0)});
  }
  for (int k = 0; k < commodities; k++) {
    int s = rng.below(nodes), t = rng.below(nodes - 1);
    if (t >= s) t++;
    in.source.push_back(s);
    in.sink.push_back(t);
    std::vector<int> c;
    for (const Arc& a : in.arcs) c.push_back(a.cost + rng.below(5));
    in.cost.push_back(c);
    in.bypass_cost.push_back(30 + rng.below(30));
  }
  return in;
}

std::string arcVar(int k, int a) {
  return "x" + std::to_string(k) + "_" + std::to_string(a);
}
std::string bypassVar(int k) { return "z" + std::to_string(k); }

// Terms are written a few to a line: the LP reader takes long lines, but
// people read these files too.
struct TermWriter {
  FILE* f;
  int on_line = 0;
  void term(int coef, const std::string& var) {
    if (on_line == 8) {
      std::fputs("\n   ", f);
      on_line = 0;
    }
    std::fprintf(f, " %s %d %s", coef < 0 ? "-" : "+", std::abs(coef),
                 var.c_str());
    on_line++;
  }
};

void writeObjective(FILE* f, const Instance& in, int first, int last) {
  std::fputs("Minimize\n obj:", f);
  TermWriter w{f};
  for (int k = first; k < last; k++) {
    for (size_t a = 0; a < in.arcs.size(); a++)
      w.term(in.cost[k][a], arcVar(k, static_cast<int>(a)));
    w.term(in.bypass_cost[k], bypassVar(k));
  }
  std::fputs("\n", f);
}

void writeFlowRows(FILE* f, const Instance& in, int k) {
  for (int v = 0; v < in.nodes; v++) {
    std::fprintf(f, " k%dn%d:", k, v);
    TermWriter w{f};
    for (size_t a = 0; a < in.arcs.size(); a++) {
      if (in.arcs[a].from == v) w.term(1, arcVar(k, static_cast<int>(a)));
      if (in.arcs[a].to == v) w.term(-1, arcVar(k, static_cast<int>(a)));
    }
    if (in.source[k] == v) w.term(1, bypassVar(k));
    if (in.sink[k] == v) w.term(-1, bypassVar(k));
    int rhs = in.source[k] == v ? 1 : in.sink[k] == v ? -1 : 0;
    std::fprintf(f, " = %d\n", rhs);
  }
}

void writeCapacityRows(FILE* f, const Instance& in) {
  for (size_t a = 0; a < in.arcs.size(); a++) {
    std::fprintf(f, " cap%zu:", a);
    TermWriter w{f};
    for (int k = 0; k < in.commodities; k++)
      w.term(1, arcVar(k, static_cast<int>(a)));
    std::fprintf(f, " <= %d\n", in.arcs[a].capacity);
  }
}

void writeBounds(FILE* f, const Instance& in, int first, int last) {
  std::fputs("Bounds\n", f);
  for (int k = first; k < last; k++) {
    for (size_t a = 0; a < in.arcs.size(); a++)
      std::fprintf(f, " 0 <= %s <= 1\n",
                   arcVar(k, static_cast<int>(a)).c_str());
    std::fprintf(f, " 0 <= %s <= 1\n", bypassVar(k).c_str());
  }
}

FILE* openOrDie(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "gen_blockangular: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  return f;
}

void writeFiles(const std::string& dir, const Instance& in) {
  for (int k = 0; k < in.commodities; k++) {
    FILE* f = openOrDie(dir + "/subP_" + std::to_string(k) + ".cplex");
    writeObjective(f, in, k, k + 1);
    std::fputs("Subject To\n", f);
    writeFlowRows(f, in, k);
    writeBounds(f, in, k, k + 1);
    std::fputs("End\n", f);
    std::fclose(f);
  }
  FILE* m = openOrDie(dir + "/master.cplex");
  writeObjective(m, in, 0, in.commodities);
  std::fputs("Subject To\n", m);
  writeCapacityRows(m, in);
  std::fputs("End\n", m);
  std::fclose(m);

  FILE* mono = openOrDie(dir + "/monolithic.cplex");
  writeObjective(mono, in, 0, in.commodities);
  std::fputs("Subject To\n", mono);
  for (int k = 0; k < in.commodities; k++) writeFlowRows(mono, in, k);
  writeCapacityRows(mono, in);
  writeBounds(mono, in, 0, in.commodities);
  std::fputs("Binary\n", mono);
  for (int k = 0; k < in.commodities; k++) {
    for (size_t a = 0; a < in.arcs.size(); a++)
      std::fprintf(mono, " %s\n", arcVar(k, static_cast<int>(a)).c_str());
    std::fprintf(mono, " %s\n", bypassVar(k).c_str());
  }
  std::fputs("End\n", mono);
  std::fclose(mono);

  FILE* g = openOrDie(dir + "/guide_file");
  std::fprintf(g, "%d\n", in.commodities);
  for (int k = 0; k < in.commodities; k++)
    std::fprintf(g, "subP_%d.cplex\n", k);
  std::fputs("master.cplex\nmonolithic.cplex\n0.0\n", g);
  std::fclose(g);
}

bool parsePositive(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && *value > 0;
}

}  // namespace

int main(int argc, char** argv) {
  long k, nodes, arcs, seed;
  if (argc != 6 || !parsePositive(argv[2], &k) ||
      !parsePositive(argv[3], &nodes) || !parsePositive(argv[4], &arcs) ||
      !parsePositive(argv[5], &seed) || nodes < 2 || arcs < nodes ||
      k > 26000) {
    std::fprintf(stderr,
                 "usage: %s <directory> <commodities 1..26000> <nodes >= 2> "
                 "<arcs >= nodes> <seed >= 1>\n",
                 argv[0]);
    return 1;
  }
  writeFiles(argv[1],
             generate(static_cast<int>(k), static_cast<int>(nodes),
                      static_cast<int>(arcs), static_cast<uint64_t>(seed)));
  return 0;
}
