#include "dw_pathdp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

/* The form recognised, by the shape of the rows alone:
 *   balance rows   sum(+1 arcs) - node = 0, one per side of every node;
 *   terminal rows  sum(+1 terminal arcs) <= 1, the source and the sink
 *                  of one path (a "camera");
 *   product rows   z - x <= 0, z - y <= 0, x + y - z <= 1: z = x AND y,
 *                  of two nodes (level 1) or of two level-1 products;
 *   conflict rows  x + y <= 1 on two nodes or two level-1 products;
 * every column binary in [0, 1]. Each node has one terminal arc on each
 * side; an arc in two balance rows is a link between two nodes.
 *
 * Nodes joined by a level-1 product or conflict share a layer (on a
 * tracking window, a frame); layers are ordered by their first column.
 * The dynamic program runs over the layers; its state is, per camera,
 * "not started", "ended", "on node v" of the layer, or "in a gap after
 * node u" of an earlier layer. It is exact when every link goes forward
 * in the layers and every product or conflict lies within one layer or
 * two consecutive ones, which recognition checks. */

namespace {

const double kInf = std::numeric_limits<double>::infinity();
/* Optima of the latest solves that a solve tries for its cutoff: more
 * than the members of a group of identical blocks, whose paths are found
 * one after the other in each pass. */
const int kRecentPoints = 16;
/* Relative slack of the cutoff of a solve (known_point_cutoff). */
const double kCutoffSlack = 1e-7;

/* A product or conflict at level 1 (of two nodes, on cameras a and b,
 * with their indices ia and ib among the layer's nodes of their camera)
 * or at level 2 (of two level-1 products, by their indices ia and ib
 * among their layers' level-1 items). */
struct pd_item {
  int col; /* the product's column; 0 for a conflict */
  int a, ia, b, ib;
};

/* An agreement within a layer, as the descent over cameras reads it under
 * one of the two level-1 items it is built on: its column, the other item
 * (cameras and nodes), and whether the item it is listed under is its
 * first. Kept in one list per item, so that the descent reads the list
 * in order instead of each agreement and its other item where they lie. */
struct pd_agreement {
  int col;
  int a, ia, b, ib;
  int first;
};

struct pd_link {
  int head; /* node */
  int col;
};

struct pd_node {
  int col, cam, layer, local;
  int in_col, out_col;
  std::vector<pd_link> links;
  int last_head_layer; /* 0 when the node has no link out */
};

/* One camera's states in one layer: 0 not started, 1 ended, then "on"
 * each of nodes, then "in a gap after" each of gaps. */
struct pd_cam_layer {
  std::vector<int> nodes;
  std::vector<int> gaps;
  int states() const { return 2 + (int)(nodes.size() + gaps.size()); }
};

/* One camera's moves from a state of layer L to layer L + 1, as lists per
 * state (CSR); col 0 is a move at no cost. */
struct pd_moves {
  std::vector<int> begin; /* [states of L + 1] */
  std::vector<int> to;
  std::vector<int> col;
};

/* One move of one camera from a state of layer L: its cost, what it adds
 * to the index of the joint state of L + 1, and its digit in the
 * configuration of L + 1 (1 + the node's index among its camera's nodes
 * of L + 1, 0 for none). A move onto a node pays for the node too, here
 * rather than in the layer's cost, so that a banned node (infinite cost)
 * cuts the move.
 * bit is 1 << the node's index among its camera's nodes of L + 1 when the
 * move goes onto one of the first kMaskedNodes of them, else 0: a move
 * whose bit the cameras before it have banned by a conflict is not taken. */
struct pd_move {
  double cost;
  double to_go; /* the camera's own cheapest way on from where it goes */
  long long di;
  std::uint64_t bit;
  int digit;
};

/* Items listed under the nodes of a layer (CSR): those of node v of camera
 * b are items[begin[slot] .. begin[slot + 1]), slot being v plus the nodes
 * of the cameras before b; in increasing order within each list. */
struct pd_keyed {
  std::vector<int> begin;
  std::vector<int> items;
};

/* Nodes of a camera and layer that conflicts can cut during a sweep (one
 * bit each of a mask). */
const int kMaskedNodes = 64;

/* One bit per joint state of a layer: set when the state is reached. */
typedef std::vector<std::uint64_t> pd_marks;

/* The tables of a solve, made once for the largest layer and kept from one
 * solve to the next: the values of the joint states of one layer and the
 * next, the back pointers of every layer, one layer's costs and one across
 * table. A solve refills only what it touches. Between solves every value
 * is infinite and every mark clear; a solve marks each joint state that it
 * reaches and puts back the value of each marked one. The back pointers of
 * unreached states and the across rows of unreached configurations are
 * left as they are: nothing reads them. */
struct pd_scratch {
  std::vector<double> value, value1;
  /* The cost of each configuration of each layer ([layer][cfg]), as
   * layer_costs gives it, and what bounds the rest of a solve from below
   * (shared_to_go): the rewards across that a configuration may take, each
   * camera's way on from each of its states of a layer (to_go) and the
   * same with the share of the state (to_go_with_share), both
   * [layer][cam][state]. */
  std::vector<std::vector<double>> layer_w;
  std::vector<std::vector<double>> across_least; /* [layer][cfg] */
  std::vector<std::vector<std::vector<double>>> to_go, to_go_with_share;
  /* Each camera's share of its states' configurations alone
   * ([layer][cam][state]), and the columns of the items with the costs
   * that layer_w, across_least and the shares were made with. */
  std::vector<std::vector<std::vector<double>>> config_share;
  std::vector<int> item_col;
  std::vector<double> item_cost;
  /* The optima of the latest solves, each camera's states ([cam][layer]),
   * the newest last: at the costs of the next solve, the best of them that
   * is still feasible is often close to its optimum. */
  std::vector<std::vector<std::vector<int>>> recent;
  /* A way whose value with the bound exceeds this is not followed: the
   * value of a known point, less cost[0], plus a slack for rounding. */
  double cutoff = kInf;
  pd_marks reached, reached1; /* of value's and value1's layers */
  std::vector<std::vector<int>> back;
  /* The configurations of the layer being swept from that a state gone on
   * from is in: their across rows are the ones built, row_slot[cfg] - 1 the
   * place of cfg's among them. */
  std::vector<int> row_slot; /* [configuration], all 0 between sweeps */
  std::vector<long long> rows;
  /* [rows][pair_size of L + 1]: the across rows of a sweep from layer L */
  std::vector<double> pair_rows;
  std::vector<double> row_rest;                  /* [rows][cam]: least_of_row */
  std::vector<std::vector<double>> thread_value; /* [thread 1..] */
  std::vector<std::vector<int>> thread_back;
  std::vector<pd_marks> thread_reached;
  long long kept = 0; /* bytes counted in the process's kept tables */
};

/* The threads that share the sweeps of large layers, started when a sweep
 * first wants them and kept until the block is freed: starting threads for
 * every layer took longer than a layer of a million steps. run(k, f) calls
 * f(0) .. f(k - 1) and returns when all have returned, f(0) on the calling
 * thread; a share whose thread cannot be started is run by the caller
 * after its own. */
class pd_pool {
 public:
  ~pd_pool() {
    {
      std::lock_guard<std::mutex> hold(m_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void run(int k, const std::function<void(int)>& f) {
    while ((int)threads_.size() < k - 1) {
      const int t = (int)threads_.size() + 1;
      try {
        threads_.emplace_back([this, t] { serve(t); });
      } catch (const std::system_error&) {
        break;
      }
    }
    const int helped = std::min(k - 1, (int)threads_.size());
    {
      std::lock_guard<std::mutex> hold(m_);
      job_ = &f;
      wanted_ = helped + 1;
      pending_ = helped;
      generation_++;
    }
    work_.notify_all();
    f(0);
    for (int t = helped + 1; t < k; t++) f(t);
    std::unique_lock<std::mutex> hold(m_);
    done_.wait(hold, [this] { return pending_ == 0; });
    job_ = NULL;
  }

 private:
  void serve(int t) {
    long long seen = 0;
    std::unique_lock<std::mutex> hold(m_);
    for (;;) {
      work_.wait(hold, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      if (t >= wanted_) continue;
      const std::function<void(int)>* f = job_;
      hold.unlock();
      (*f)(t);
      hold.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable work_, done_;
  const std::function<void(int)>* job_ = NULL;
  long long generation_ = 0;
  int wanted_ = 0;
  int pending_ = 0;
  bool stopping_ = false;
};

/* Keeping a block's tables from one solve to the next is what makes a
 * solve cost its own work: a block is priced in every pass, and a leader
 * of a group of identical blocks solves again for each member of the
 * group (find_disjoint_paths), while asking for a large table anew costs a
 * page fault and a page of zeros for each 4 kB of it, several times the
 * sweep itself on a large window. Tables of up to kKeptBytes are always
 * kept; larger ones are kept as long as the tables kept by all the blocks
 * of the process stay within kKeptTotalBytes, and given back after the
 * solve otherwise, so that a process with many large blocks holds at most
 * that much between solves, plus the tables of the blocks being solved. */
const long long kKeptBytes = 64000000;
const long long kKeptTotalBytes = 1000000000;
std::atomic<long long> kept_total(0);
/* States that a thread takes at a time. */
const long long kChunk = 256;

}  // namespace

struct path_block {
  int n = 0;
  int cams = 0;
  int layers = 0; /* 0 and layers - 1 are empty ends around the real ones */
  std::vector<pd_node> nodes;
  std::vector<std::vector<pd_cam_layer>> cl; /* [layer][cam] */
  std::vector<std::vector<pd_moves>> moves;  /* [layer L][cam], L to L + 1 */
  /* The same moves as the sweeps take them: di and dc are fixed, the cost
   * is written by each solve, from the move's column and the column of the
   * node it moves onto (0 for none). */
  mutable std::vector<std::vector<std::vector<pd_move>>> move_table;
  /* [layer][cam][node * cams + other cam]: the nodes of the other camera
   * in the layer that a conflict row forbids beside the node (its first
   * kMaskedNodes nodes only, one bit each). A sweep that puts the cameras
   * of L + 1 on their nodes one after the other passes over a combination
   * that such a conflict forbids, rather than reaching a state that could
   * go nowhere: its configuration costs infinity. */
  std::vector<std::vector<std::vector<std::uint64_t>>> conflict_mask;
  std::vector<std::vector<std::vector<int>>> move_node_col; /* as moves */
  /* What a camera's state adds to the configuration of its layer (0 unless
   * the camera is on a node). */
  std::vector<std::vector<std::vector<long long>>> cfg_part; /* [L][cam][st] */
  std::vector<std::vector<pd_item>> level1;                  /* [layer] */
  std::vector<std::vector<pd_item>> within; /* [layer], level 2 */
  std::vector<std::vector<pd_item>> across; /* [layer L], L to L + 1 */
  /* The configurations of a layer (which node each camera is on, 0 for
   * none) in mixed radix: the strides, and the configurations in which
   * each level-1 item and each agreement within the layer holds, in
   * increasing order. */
  std::vector<std::vector<long long>> cfg_stride;          /* [layer][cam] */
  std::vector<std::vector<std::vector<int>>> holds;        /* [layer][item] */
  std::vector<std::vector<std::vector<int>>> within_holds; /* [layer][item] */
  /* The other way round: the level-1 items that hold in a configuration,
   * and the items across to the next layer built on a level-1 item. */
  std::vector<std::vector<std::vector<int>>> holding;     /* [layer][cfg] */
  std::vector<std::vector<std::vector<int>>> across_from; /* [layer][item] */
  /* An across row of a sweep into layer L holds, for each pair of cameras
   * j < k, a table of (1 + nodes of j) x (1 + nodes of k) entries, by the
   * digits of the two in the configuration of L: the cost of the items
   * across from the row's configuration onto level-1 items of that pair.
   * pair_at[L][j * cams + k] is where the pair's table starts, pair_size[L]
   * the row's length, radix[L][k] 1 + the nodes of k; across_slot[L][i]
   * the entry that item i across from L to L + 1 adds to. */
  std::vector<std::vector<int>> pair_at, radix;
  std::vector<long long> pair_size;
  std::vector<std::vector<int>> across_slot;
  /* Every product, for replaying a point: level-1 ones first. */
  std::vector<std::pair<int, std::pair<int, int>>> products;
  std::vector<std::pair<int, int>> conflicts;
  double work = 0.0;
  double bytes = 0.0; /* the tables of one solve at their largest */
  /* The largest layer: its joint states and configurations. */
  long long most_states = 0, most_configs = 0;
  std::vector<double> layer_work; /* [layer L]: transitions from L to L + 1 */
  int threads = 1;                /* for the sweeps of large layers */
  double threaded_work = 0.0;     /* transitions of a large layer */
  /* The tables of a solve, kept from one solve to the next so that their
   * memory is not asked for again each time: a block is solved by one
   * thread at a time. */
  mutable pd_scratch scratch;
  mutable std::unique_ptr<pd_pool> pool;
  /* Set when the block is too large for the program: the tables above
   * from cfg_stride on are then empty, and only the descent prices it. */
  bool exact = true;
  /* For the descent over cameras: [layer][cam][other cam][its node], the
   * level-1 items of the layer of a node of cam and that node of the other
   * camera, so that with the other cameras fixed only the items that can
   * hold are looked at; [layer][level-1 item], the agreements within the
   * layer built on the item (pd_agreement); and [layer][cam], the items across
   * to the next layer built on an item of a node of the camera on either side,
   * listed under a node of another camera in the layer that the item needs
   * (pd_keyed), so that only those of the other cameras' fixed nodes are
   * looked at.
   */
  std::vector<std::vector<std::vector<std::vector<std::vector<int>>>>>
      level1_by_partner;
  std::vector<std::vector<std::vector<pd_agreement>>> within_on;
  std::vector<std::vector<pd_keyed>> across_of_cam;
  std::vector<std::vector<int>> node_base; /* [layer][cam]: pd_keyed's slots */
  int descent_rounds = 50;                 /* sweeps over the cameras at most */
  /* Orders of the cameras started from: each camera first in turn. On
   * three 7-camera windows that took the answers 0.5 to 1.8 % lower than
   * the first camera first alone; a warm start gained nothing there. */
  int descent_orders = std::numeric_limits<int>::max();
  bool descent_warm = false; /* also start from the latest point found */
  /* The latest descent's point, each camera's state per layer. */
  mutable std::vector<std::vector<int>> descent_last; /* [cam][layer] */
};

namespace {

enum { ROLE_NONE, ROLE_NODE, ROLE_ARC, ROLE_PRODUCT };

struct pd_row {
  std::vector<int> ind;
  std::vector<double> val;
};

struct pd_builder {
  glp_prob* lp;
  int n, m;
  std::vector<pd_row> rows;              /* [1..m] */
  std::vector<int> role;                 /* [1..n] */
  std::vector<int> node_of_col;          /* [1..n], -1 */
  std::vector<std::vector<int>> bal;     /* [node]: its balance rows */
  std::vector<int> row_node;             /* [1..m]: node of a balance row, -1 */
  std::vector<std::vector<int>> arc_bal; /* [col]: balance rows of an arc */
  std::vector<int> arc_terminal_row;     /* [col], 0 */
  std::vector<int> appearances;          /* [col]: rows it is in */
  std::vector<std::vector<int>> z_less;  /* [col]: x of z - x <= 0 */
  std::vector<std::vector<std::pair<int, int>>> z_sum; /* x + y - z <= 1 */
  std::vector<std::pair<int, int>> conflict_rows;
  std::vector<int> level; /* [col] of a product: 1 or 2 */
  std::string* why;
};

bool fail(pd_builder* b, const std::string& reason) {
  *b->why = reason;
  return false;
}

std::string row_label(glp_prob* lp, int i) {
  const char* name = glp_get_row_name(lp, i);
  return name ? std::string("row ") + name : "row " + std::to_string(i);
}

bool read_rows(pd_builder* b) {
  b->rows.resize(b->m + 1);
  std::vector<int> ind(b->n + 1);
  std::vector<double> val(b->n + 1);
  for (int i = 1; i <= b->m; i++) {
    const int len = glp_get_mat_row(b->lp, i, ind.data(), val.data());
    b->rows[i].ind.assign(ind.begin() + 1, ind.begin() + 1 + len);
    b->rows[i].val.assign(val.begin() + 1, val.begin() + 1 + len);
    for (int k = 0; k < len; k++) b->appearances[ind[k + 1]]++;
  }
  for (int j = 1; j <= b->n; j++)
    if (glp_get_col_type(b->lp, j) != GLP_DB ||
        glp_get_col_lb(b->lp, j) != 0.0 || glp_get_col_ub(b->lp, j) != 1.0)
      return fail(b, "a column is not bounded by 0 and 1");
  return true;
}

/* Sorts a row into balance, product part or <= 1 row; <= 1 rows are told
 * apart (terminal or conflict) once the arcs are known. */
bool classify_rows(pd_builder* b, std::vector<int>* le_one) {
  for (int i = 1; i <= b->m; i++) {
    const pd_row& r = b->rows[i];
    const int type = glp_get_row_type(b->lp, i);
    const int len = (int)r.ind.size();
    int plus = 0, minus = 0, at_minus = -1;
    for (int k = 0; k < len; k++) {
      if (r.val[k] == 1.0) {
        plus++;
      } else if (r.val[k] == -1.0) {
        minus++;
        at_minus = k;
      }
    }
    if (plus + minus != len || len == 0)
      return fail(
          b, row_label(b->lp, i) + " has a coefficient other than 1 or -1");
    const double rhs =
        type == GLP_UP ? glp_get_row_ub(b->lp, i) : glp_get_row_lb(b->lp, i);
    if (type == GLP_FX && rhs == 0.0 && minus == 1 && plus >= 1) {
      const int node_col = r.ind[at_minus];
      if (b->role[node_col] != ROLE_NONE && b->role[node_col] != ROLE_NODE)
        return fail(b, row_label(b->lp, i) + ": a column is node and arc");
      if (b->role[node_col] == ROLE_NONE) {
        b->role[node_col] = ROLE_NODE;
        b->node_of_col[node_col] = (int)b->bal.size();
        b->bal.emplace_back();
      }
      b->bal[b->node_of_col[node_col]].push_back(i);
      b->row_node[i] = b->node_of_col[node_col];
    } else if (type == GLP_UP && rhs == 0.0 && len == 2 && minus == 1) {
      const int z = r.ind[r.val[0] == 1.0 ? 0 : 1];
      b->z_less[z].push_back(r.ind[at_minus]);
    } else if (type == GLP_UP && rhs == 1.0 && len == 3 && minus == 1) {
      const int z = r.ind[at_minus];
      const int x = r.ind[at_minus == 0 ? 1 : 0];
      const int y = r.ind[at_minus == 2 ? 1 : 2];
      b->z_sum[z].emplace_back(x, y);
    } else if (type == GLP_UP && rhs == 1.0 && minus == 0) {
      le_one->push_back(i);
    } else {
      return fail(b, row_label(b->lp, i) +
                         " is not a balance, product, "
                         "conflict or terminal row");
    }
  }
  return true;
}

/* The +1 columns of balance rows are arcs: links in two of them,
 * terminal arcs in one (and in one terminal row). */
bool find_arcs(pd_builder* b, const std::vector<int>& le_one) {
  for (size_t v = 0; v < b->bal.size(); v++) {
    if (b->bal[v].size() != 2)
      return fail(b, "a node is not in exactly two balance rows");
    for (int i : b->bal[v]) {
      const pd_row& r = b->rows[i];
      for (size_t k = 0; k < r.ind.size(); k++) {
        if (r.val[k] != 1.0) continue;
        const int j = r.ind[k];
        if (b->role[j] == ROLE_NODE)
          return fail(b, row_label(b->lp, i) + ": a node is also an arc");
        b->role[j] = ROLE_ARC;
        b->arc_bal[j].push_back(i);
      }
    }
  }
  for (int i : le_one) {
    const pd_row& r = b->rows[i];
    int arcs = 0;
    for (int j : r.ind) arcs += b->role[j] == ROLE_ARC;
    if (arcs == (int)r.ind.size()) {
      for (int j : r.ind) {
        if (b->arc_bal[j].size() != 1 || b->arc_terminal_row[j] != 0)
          return fail(b, row_label(b->lp, i) + " holds a link");
        b->arc_terminal_row[j] = i;
      }
    } else if (arcs == 0 && r.ind.size() == 2) {
      b->conflict_rows.emplace_back(r.ind[0], r.ind[1]);
    } else {
      return fail(b, row_label(b->lp, i) + " mixes arcs and other columns");
    }
  }
  for (int j = 1; j <= b->n; j++) {
    if (b->role[j] != ROLE_ARC) continue;
    const size_t in_rows = b->arc_bal[j].size() + (b->arc_terminal_row[j] != 0);
    if ((int)in_rows != b->appearances[j] || b->arc_bal[j].size() > 2 ||
        (b->arc_bal[j].size() == 1 && b->arc_terminal_row[j] == 0))
      return fail(b, "an arc is in rows other than its two ends");
  }
  return true;
}

/* z is a product when its three rows name the same two factors. */
bool find_products(pd_builder* b) {
  for (int z = 1; z <= b->n; z++) {
    if (b->z_less[z].empty() && b->z_sum[z].empty()) continue;
    if (b->role[z] != ROLE_NONE)
      return fail(b, "a product column is also a node or an arc");
    std::vector<int> less = b->z_less[z];
    std::sort(less.begin(), less.end());
    if (less.size() != 2 || b->z_sum[z].size() != 1 || less[0] == less[1])
      return fail(b, "a product column lacks one of its three rows");
    std::pair<int, int> sum = b->z_sum[z][0];
    if (sum.first > sum.second) std::swap(sum.first, sum.second);
    if (sum.first != less[0] || sum.second != less[1])
      return fail(b, "a product's rows name different factors");
    b->role[z] = ROLE_PRODUCT;
  }
  for (int j = 1; j <= b->n; j++)
    if (b->role[j] == ROLE_NONE)
      return fail(b, "a column is in no balance or product row");
  /* Levels: 1 over two nodes, 2 over two level-1 products. */
  b->level.assign(b->n + 1, 0);
  for (int pass = 1; pass <= 2; pass++)
    for (int z = 1; z <= b->n; z++) {
      if (b->role[z] != ROLE_PRODUCT || b->level[z] != 0) continue;
      const int x = b->z_less[z][0], y = b->z_less[z][1];
      const int want = pass == 1 ? ROLE_NODE : ROLE_PRODUCT;
      if (b->role[x] == want && b->role[y] == want &&
          (pass == 1 || (b->level[x] == 1 && b->level[y] == 1)))
        b->level[z] = pass;
    }
  for (int z = 1; z <= b->n; z++)
    if (b->role[z] == ROLE_PRODUCT && b->level[z] == 0)
      return fail(b, "a product is not of two nodes or of two such products");
  for (const auto& c : b->conflict_rows) {
    const bool nodes =
        b->role[c.first] == ROLE_NODE && b->role[c.second] == ROLE_NODE;
    const bool level1 = b->role[c.first] == ROLE_PRODUCT &&
                        b->role[c.second] == ROLE_PRODUCT &&
                        b->level[c.first] == 1 && b->level[c.second] == 1;
    if (!nodes && !level1)
      return fail(b, "a conflict row is not on two nodes or two products");
  }
  return true;
}

int find_root(std::vector<int>* parent, int v) {
  while ((*parent)[v] != v) v = (*parent)[v] = (*parent)[(*parent)[v]];
  return v;
}

/* Layers: nodes tied by a level-1 product or conflict share one; layers
 * are numbered 1.. in the order of their first node column. */
void find_layers(pd_builder* b, path_block* pb) {
  const int nn = (int)b->bal.size();
  std::vector<int> parent(nn);
  std::iota(parent.begin(), parent.end(), 0);
  auto join = [&](int x, int y) {
    parent[find_root(&parent, b->node_of_col[x])] =
        find_root(&parent, b->node_of_col[y]);
  };
  for (int z = 1; z <= b->n; z++)
    if (b->role[z] == ROLE_PRODUCT && b->level[z] == 1)
      join(b->z_less[z][0], b->z_less[z][1]);
  for (const auto& c : b->conflict_rows)
    if (b->role[c.first] == ROLE_NODE) join(c.first, c.second);
  std::vector<int> first_col(nn, b->n + 1);
  for (int j = 1; j <= b->n; j++)
    if (b->role[j] == ROLE_NODE) {
      const int r = find_root(&parent, b->node_of_col[j]);
      first_col[r] = std::min(first_col[r], j);
    }
  std::vector<std::pair<int, int>> order; /* (first column, root) */
  for (int v = 0; v < nn; v++)
    if (find_root(&parent, v) == v) order.emplace_back(first_col[v], v);
  std::sort(order.begin(), order.end());
  std::vector<int> layer_of_root(nn, 0);
  for (size_t k = 0; k < order.size(); k++)
    layer_of_root[order[k].second] = (int)k + 1;
  pb->layers = (int)order.size() + 2;
  pb->nodes.resize(nn);
  for (int j = 1; j <= b->n; j++)
    if (b->role[j] == ROLE_NODE) {
      pd_node& node = pb->nodes[b->node_of_col[j]];
      node.col = j;
      node.layer = layer_of_root[find_root(&parent, b->node_of_col[j])];
    }
}

/* The terminal arc of a balance row. */
int terminal_arc(const pd_builder* b, int row) {
  for (int j : b->rows[row].ind)
    if (b->role[j] == ROLE_ARC && b->arc_bal[j].size() == 1) return j;
  return 0;
}

/* The terminal row on side k of node v (0 when the side has not exactly
 * one terminal arc). */
int side_terminal_row(const pd_builder* b, int v, int k) {
  int count = 0, t = 0;
  for (int j : b->rows[b->bal[v][k]].ind)
    if (b->role[j] == ROLE_ARC && b->arc_bal[j].size() == 1) {
      count++;
      t = j;
    }
  return count == 1 ? b->arc_terminal_row[t] : 0;
}

/* Cameras: the pairs of terminal rows that the sides of a node use. */
bool find_cameras(pd_builder* b, path_block* pb,
                  std::vector<std::pair<int, int>>* cam_rows) {
  std::map<std::pair<int, int>, int> cam_of_pair;
  std::map<int, int> cam_of_row;
  for (size_t v = 0; v < pb->nodes.size(); v++) {
    std::pair<int, int> key(side_terminal_row(b, (int)v, 0),
                            side_terminal_row(b, (int)v, 1));
    if (key.first == 0 || key.second == 0)
      return fail(b, "a node side has not exactly one terminal arc");
    if (key.first == key.second)
      return fail(b, "a node's two sides share a terminal row");
    if (key.first > key.second) std::swap(key.first, key.second);
    auto it = cam_of_pair.emplace(key, (int)cam_of_pair.size()).first;
    if (it->second == (int)cam_rows->size()) cam_rows->push_back(key);
    pb->nodes[v].cam = it->second;
    for (int row : {key.first, key.second})
      if (cam_of_row.emplace(row, it->second).first->second != it->second)
        return fail(b, "a terminal row serves two paths");
  }
  pb->cams = (int)cam_of_pair.size();
  return true;
}

/* Links run forward in the layers, so a camera's sink row is the one on
 * the side of a link's tail; its source is the other. Each node learns
 * its entry and exit arcs, each link's tail the link. */
bool orient_links(pd_builder* b, path_block* pb,
                  const std::vector<std::pair<int, int>>& cam_rows) {
  std::vector<int> sink(pb->cams, 0);
  std::vector<std::pair<int, int>> links; /* (column, tail side row) */
  for (int j = 1; j <= b->n; j++) {
    if (b->role[j] != ROLE_ARC || b->arc_bal[j].size() != 2) continue;
    int r1 = b->arc_bal[j][0], r2 = b->arc_bal[j][1];
    const int u1 = b->row_node[r1], u2 = b->row_node[r2];
    if (u1 == u2) return fail(b, "a link returns to its own node");
    if (pb->nodes[u1].cam != pb->nodes[u2].cam)
      return fail(b, "a link joins two paths");
    if (pb->nodes[u1].layer == pb->nodes[u2].layer)
      return fail(b, "a link joins two nodes of one layer");
    if (pb->nodes[u1].layer > pb->nodes[u2].layer) std::swap(r1, r2);
    const int tail = b->row_node[r1];
    const int k = b->bal[tail][0] == r1 ? 0 : 1;
    const int row = side_terminal_row(b, tail, k);
    int& s = sink[pb->nodes[tail].cam];
    if (s == 0) s = row;
    if (s != row) return fail(b, "the links of one path run both ways");
    links.emplace_back(j, r1);
  }
  for (int c = 0; c < pb->cams; c++)
    if (sink[c] == 0) sink[c] = cam_rows[c].second;
  for (size_t v = 0; v < pb->nodes.size(); v++)
    for (int k = 0; k < 2; k++) {
      const int t = terminal_arc(b, b->bal[v][k]);
      const bool out =
          side_terminal_row(b, (int)v, k) == sink[pb->nodes[v].cam];
      (out ? pb->nodes[v].out_col : pb->nodes[v].in_col) = t;
    }
  for (const auto& link : links) {
    const int j = link.first;
    const int head_row =
        b->arc_bal[j][0] == link.second ? b->arc_bal[j][1] : b->arc_bal[j][0];
    const int head = b->row_node[head_row];
    const int k = b->bal[head][0] == head_row ? 0 : 1;
    if (side_terminal_row(b, head, k) == sink[pb->nodes[head].cam])
      return fail(b, "a link leaves two nodes");
    std::vector<pd_link>& out = pb->nodes[b->row_node[link.second]].links;
    for (const pd_link& l : out)
      if (l.head == head) return fail(b, "two links join the same nodes");
    out.push_back({head, j});
  }
  return true;
}

/* Each camera's nodes per layer, and the nodes it may be in a gap after:
 * those of earlier layers with a link beyond the layer. */
void place_nodes(path_block* pb) {
  pb->cl.assign(pb->layers, std::vector<pd_cam_layer>(pb->cams));
  for (size_t v = 0; v < pb->nodes.size(); v++) {
    pd_node& node = pb->nodes[v];
    std::vector<int>& here = pb->cl[node.layer][node.cam].nodes;
    node.local = (int)here.size();
    here.push_back((int)v);
    node.last_head_layer = 0;
    for (const pd_link& l : node.links)
      node.last_head_layer =
          std::max(node.last_head_layer, pb->nodes[l.head].layer);
  }
  for (size_t v = 0; v < pb->nodes.size(); v++) {
    const pd_node& node = pb->nodes[v];
    for (int L = node.layer + 1; L < node.last_head_layer; L++)
      pb->cl[L][node.cam].gaps.push_back((int)v);
  }
}

/* One camera's moves from layer L to L + 1. */
void build_moves(path_block* pb, int L, int c, pd_moves* mv) {
  const pd_cam_layer& from = pb->cl[L][c];
  const pd_cam_layer& to = pb->cl[L + 1][c];
  std::map<int, int> gap_state; /* node -> its gap state in L + 1 */
  for (size_t g = 0; g < to.gaps.size(); g++)
    gap_state[to.gaps[g]] = 2 + (int)(to.nodes.size() + g);
  auto add = [&](int state, int col) {
    mv->to.push_back(state);
    mv->col.push_back(col);
  };
  /* From a node (on it, or in a gap after it): on along a link, on in the
   * gap if a link reaches further. */
  auto from_node = [&](int u) {
    for (const pd_link& l : pb->nodes[u].links)
      if (pb->nodes[l.head].layer == L + 1)
        add(2 + pb->nodes[l.head].local, l.col);
    auto g = gap_state.find(u);
    if (g != gap_state.end()) add(g->second, 0);
  };
  for (int s = 0; s < from.states(); s++) {
    mv->begin.push_back((int)mv->to.size());
    if (s == 0) {
      add(0, 0);
      for (int v : to.nodes) add(2 + pb->nodes[v].local, pb->nodes[v].in_col);
    } else if (s == 1) {
      add(1, 0);
    } else if (s < 2 + (int)from.nodes.size()) {
      const int u = from.nodes[s - 2];
      add(1, pb->nodes[u].out_col);
      from_node(u);
    } else {
      from_node(from.gaps[s - 2 - from.nodes.size()]);
    }
  }
  mv->begin.push_back((int)mv->to.size());
}

/* Products and conflicts by layer. A level-1 one of two nodes of one
 * camera can never hold (a path meets one node per layer), so it and
 * what is built on it are left out. */
bool place_items(pd_builder* b, path_block* pb) {
  pb->level1.assign(pb->layers, {});
  pb->within.assign(pb->layers, {});
  pb->across.assign(pb->layers, {});
  std::vector<int> index(b->n + 1, -1), layer(b->n + 1, 0);
  auto level1 = [&](int z, int x, int y, int col) {
    const pd_node& u = pb->nodes[b->node_of_col[x]];
    const pd_node& v = pb->nodes[b->node_of_col[y]];
    if (u.cam == v.cam) return;
    if (z) {
      index[z] = (int)pb->level1[u.layer].size();
      layer[z] = u.layer;
    }
    pb->level1[u.layer].push_back({col, u.cam, u.local, v.cam, v.local});
  };
  auto level2 = [&](int p, int q, int col) {
    if (index[p] < 0 || index[q] < 0) return true;
    if (layer[p] > layer[q]) std::swap(p, q);
    if (layer[q] - layer[p] > 1)
      return fail(b, "a product spans more than two layers");
    auto& list = layer[p] == layer[q] ? pb->within : pb->across;
    list[layer[p]].push_back({col, 0, index[p], 0, index[q]});
    return true;
  };
  for (int z = 1; z <= b->n; z++)
    if (b->role[z] == ROLE_PRODUCT && b->level[z] == 1) {
      level1(z, b->z_less[z][0], b->z_less[z][1], z);
      pb->products.push_back({z, {b->z_less[z][0], b->z_less[z][1]}});
    }
  for (const auto& c : b->conflict_rows)
    if (b->role[c.first] == ROLE_NODE) level1(0, c.first, c.second, 0);
  for (int z = 1; z <= b->n; z++)
    if (b->role[z] == ROLE_PRODUCT && b->level[z] == 2) {
      if (!level2(b->z_less[z][0], b->z_less[z][1], z)) return false;
      pb->products.push_back({z, {b->z_less[z][0], b->z_less[z][1]}});
    }
  for (const auto& c : b->conflict_rows)
    if (b->role[c.first] == ROLE_PRODUCT && !level2(c.first, c.second, 0))
      return false;
  pb->conflicts = b->conflict_rows;
  return true;
}

/* Configurations of a layer: which node each camera is on (0 for none),
 * numbered in mixed radix. */
long long configs(const path_block* pb, int L) {
  long long k = 1;
  for (int c = 0; c < pb->cams; c++)
    k *= 1 + (long long)pb->cl[L][c].nodes.size();
  return k;
}

long long joint_states(const path_block* pb, int L) {
  long long k = 1;
  for (int c = 0; c < pb->cams; c++) k *= pb->cl[L][c].states();
  return k;
}

/* Each configuration of layer L in which camera a is on its node ia and
 * camera b on ib, in increasing order: the other cameras' digits count
 * up, the lowest first. */
std::vector<int> configs_with(const path_block* pb, int L, int a, int ia, int b,
                              int ib) {
  const int K = pb->cams;
  const std::vector<long long>& stride = pb->cfg_stride[L];
  std::vector<int> digit(K, 0), out;
  digit[a] = ia + 1;
  digit[b] = ib + 1;
  for (;;) {
    long long cfg = 0;
    for (int k = 0; k < K; k++) cfg += digit[k] * stride[k];
    out.push_back((int)cfg);
    int k = 0;
    for (; k < K; k++) {
      if (k == a || k == b) continue;
      if (++digit[k] <= (int)pb->cl[L][k].nodes.size()) break;
      digit[k] = 0;
    }
    if (k == K) return out;
  }
}

/* The layout of the across rows, and where each item across adds. */
void place_pair_tables(path_block* pb) {
  const int K = pb->cams;
  pb->pair_at.assign(pb->layers, std::vector<int>(K * K, 0));
  pb->radix.assign(pb->layers, std::vector<int>(K, 1));
  pb->pair_size.assign(pb->layers, 0);
  pb->across_slot.assign(pb->layers, {});
  for (int L = 0; L < pb->layers; L++) {
    for (int k = 0; k < K; k++)
      pb->radix[L][k] = 1 + (int)pb->cl[L][k].nodes.size();
    long long at = 0;
    for (int j = 0; j < K; j++)
      for (int k = j + 1; k < K; k++) {
        pb->pair_at[L][j * K + k] = (int)at;
        at += (long long)pb->radix[L][j] * pb->radix[L][k];
      }
    pb->pair_size[L] = at;
  }
  for (int L = 0; L + 1 < pb->layers; L++)
    for (const pd_item& it : pb->across[L]) {
      const pd_item& q = pb->level1[L + 1][it.ib];
      int a = q.a, ia = q.ia, b = q.b, ib = q.ib;
      if (a > b) {
        std::swap(a, b);
        std::swap(ia, ib);
      }
      pb->across_slot[L].push_back(pb->pair_at[L + 1][a * K + b] +
                                   (ia + 1) * pb->radix[L + 1][b] + ib + 1);
    }
}

/* The configurations of every layer, and where each item holds. */
void place_configs(path_block* pb) {
  pb->cfg_stride.assign(pb->layers, std::vector<long long>(pb->cams, 1));
  pb->holds.assign(pb->layers, {});
  pb->within_holds.assign(pb->layers, {});
  pb->holding.assign(pb->layers, {});
  pb->across_from.assign(pb->layers, {});
  for (int L = 0; L < pb->layers; L++) {
    for (int k = 1; k < pb->cams; k++)
      pb->cfg_stride[L][k] = pb->cfg_stride[L][k - 1] *
                             (1 + (long long)pb->cl[L][k - 1].nodes.size());
    for (const pd_item& it : pb->level1[L])
      pb->holds[L].push_back(configs_with(pb, L, it.a, it.ia, it.b, it.ib));
    pb->holding[L].assign(configs(pb, L), {});
    for (size_t p = 0; p < pb->holds[L].size(); p++)
      for (int cfg : pb->holds[L][p]) pb->holding[L][cfg].push_back((int)p);
    pb->across_from[L].assign(pb->level1[L].size(), {});
    for (size_t i = 0; i < pb->across[L].size(); i++)
      pb->across_from[L][pb->across[L][i].ia].push_back((int)i);
    for (const pd_item& it : pb->within[L]) {
      const std::vector<int>& p = pb->holds[L][it.ia];
      const std::vector<int>& q = pb->holds[L][it.ib];
      std::vector<int> both;
      std::set_intersection(p.begin(), p.end(), q.begin(), q.end(),
                            std::back_inserter(both));
      pb->within_holds[L].push_back(std::move(both));
    }
  }
  place_pair_tables(pb);
}

/* The configuration parts and move tables that every sweep uses. */
void place_move_tables(path_block* pb) {
  const int K = pb->cams;
  /* [layer][cam]: the strides of the joint state index */
  std::vector<std::vector<long long>> stride(pb->layers,
                                             std::vector<long long>(K, 1));
  pb->cfg_part.assign(pb->layers, std::vector<std::vector<long long>>(K));
  for (int L = 0; L < pb->layers; L++)
    for (int k = 0; k < K; k++) {
      const pd_cam_layer& cl = pb->cl[L][k];
      pb->cfg_part[L][k].assign(cl.states(), 0);
      for (size_t v = 0; v < cl.nodes.size(); v++)
        pb->cfg_part[L][k][2 + v] = (long long)(v + 1) * pb->cfg_stride[L][k];
      if (k > 0) stride[L][k] = stride[L][k - 1] * pb->cl[L][k - 1].states();
    }
  pb->move_table.assign(pb->layers, std::vector<std::vector<pd_move>>(K));
  pb->move_node_col.assign(pb->layers, std::vector<std::vector<int>>(K));
  for (int L = 0; L + 1 < pb->layers; L++)
    for (int k = 0; k < K; k++) {
      const pd_moves& mv = pb->moves[L][k];
      const pd_cam_layer& to = pb->cl[L + 1][k];
      for (size_t m = 0; m < mv.to.size(); m++) {
        const int s1 = mv.to[m];
        const bool on = s1 >= 2 && s1 < 2 + (int)to.nodes.size();
        pb->move_node_col[L][k].push_back(on ? pb->nodes[to.nodes[s1 - 2]].col
                                             : 0);
        const int v = s1 - 2;
        const std::uint64_t bit =
            on && v < kMaskedNodes ? std::uint64_t(1) << v : 0;
        pb->move_table[L][k].push_back(
            {0.0, 0.0, s1 * stride[L + 1][k], bit, on ? v + 1 : 0});
      }
    }
  pb->conflict_mask.assign(pb->layers,
                           std::vector<std::vector<std::uint64_t>>(K));
  for (int L = 0; L < pb->layers; L++) {
    for (int k = 0; k < K; k++)
      pb->conflict_mask[L][k].assign(pb->cl[L][k].nodes.size() * K, 0);
    for (const pd_item& it : pb->level1[L]) {
      if (it.col != 0 || it.ia >= kMaskedNodes || it.ib >= kMaskedNodes)
        continue;
      pb->conflict_mask[L][it.a][it.ia * K + it.b] |= std::uint64_t(1) << it.ib;
      pb->conflict_mask[L][it.b][it.ib * K + it.a] |= std::uint64_t(1) << it.ia;
    }
  }
}

/* The items across from layer L by camera (pd_keyed): an item is listed
 * for each camera of its four nodes, once, under the node of its level-1
 * item of L that is not that camera's (the item holds only when that
 * node's camera is on it). */
void place_across_keys(path_block* pb, int L) {
  const int K = pb->cams;
  const std::vector<int>& base = pb->node_base[L];
  std::vector<std::vector<std::vector<int>>> lists(
      K, std::vector<std::vector<int>>(base[K]));
  for (size_t i = 0; i < pb->across[L].size(); i++) {
    const pd_item& it = pb->across[L][i];
    const pd_item& p = pb->level1[L][it.ia];
    const pd_item& q = pb->level1[L + 1][it.ib];
    int seen[4], count = 0;
    for (int k : {p.a, p.b, q.a, q.b}) {
      if (std::find(seen, seen + count, k) != seen + count) continue;
      seen[count++] = k;
      const int slot = p.a != k ? base[p.a] + p.ia : base[p.b] + p.ib;
      lists[k][slot].push_back((int)i);
    }
  }
  for (int k = 0; k < K; k++) {
    pd_keyed& keyed = pb->across_of_cam[L][k];
    keyed.begin.assign(1, 0);
    for (const std::vector<int>& list : lists[k]) {
      keyed.items.insert(keyed.items.end(), list.begin(), list.end());
      keyed.begin.push_back((int)keyed.items.size());
    }
  }
}

/* The items by camera that the descent over cameras reads. */
void place_descent_lists(path_block* pb) {
  const int K = pb->cams;
  pb->level1_by_partner.assign(pb->layers, {});
  pb->within_on.assign(pb->layers, {});
  pb->across_of_cam.assign(pb->layers, std::vector<pd_keyed>(K));
  pb->node_base.assign(pb->layers, std::vector<int>(K + 1, 0));
  for (int L = 0; L < pb->layers; L++)
    for (int k = 0; k < K; k++)
      pb->node_base[L][k + 1] =
          pb->node_base[L][k] + (int)pb->cl[L][k].nodes.size();
  for (int L = 0; L < pb->layers; L++) {
    const std::vector<pd_item>& l1 = pb->level1[L];
    auto& partner = pb->level1_by_partner[L];
    partner.assign(K, std::vector<std::vector<std::vector<int>>>(K));
    for (int k = 0; k < K; k++)
      for (int b = 0; b < K; b++)
        partner[k][b].assign(pb->cl[L][b].nodes.size(), {});
    for (size_t p = 0; p < l1.size(); p++) {
      partner[l1[p].a][l1[p].b][l1[p].ib].push_back((int)p);
      partner[l1[p].b][l1[p].a][l1[p].ia].push_back((int)p);
    }
    pb->within_on[L].assign(l1.size(), {});
    for (size_t q = 0; q < pb->within[L].size(); q++) {
      const pd_item& it = pb->within[L][q];
      const pd_item &x = l1[it.ia], &y = l1[it.ib];
      pb->within_on[L][it.ia].push_back({it.col, y.a, y.ia, y.b, y.ib, 1});
      pb->within_on[L][it.ib].push_back(
          {it.col, x.a, x.ia, x.b, x.ib, it.ia == it.ib});
    }
    if (L + 1 < pb->layers) place_across_keys(pb, L);
  }
}

/* The length of an across row into layer L (place_pair_tables). */
long long pair_row(const path_block* pb, int L) {
  long long n = 0;
  for (int j = 0; j < pb->cams; j++)
    for (int k = j + 1; k < pb->cams; k++)
      n += (1 + (long long)pb->cl[L][j].nodes.size()) *
           (1 + (long long)pb->cl[L][k].nodes.size());
  return n;
}

/* Transitions and table entries of one solve. The work still counts the
 * across costs as a table of configurations by configurations, which is
 * what the limits on the work were set for. */
void count_work(path_block* pb) {
  pb->work = 0.0;
  double back = 0.0, widest = 0.0;
  for (int L = 0; L + 1 < pb->layers; L++) {
    double moves = 1.0;
    for (int c = 0; c < pb->cams; c++)
      moves *= (double)pb->moves[L][c].to.size();
    const double states = (double)joint_states(pb, L + 1);
    const double across = (double)configs(pb, L) * (double)configs(pb, L + 1);
    pb->work += moves + states + across;
    const double rows = (double)configs(pb, L) * (double)pair_row(pb, L + 1);
    pb->layer_work.push_back(moves);
    /* back pointers of every layer; the values and the across table of
     * one layer at a time */
    back += states * sizeof(int);
    widest =
        std::max(widest, rows * sizeof(double) + 2.0 * states * sizeof(double));
  }
  pb->bytes = back + widest;
  for (int L = 0; L < pb->layers; L++) {
    pb->most_states = std::max(pb->most_states, joint_states(pb, L));
    pb->most_configs = std::max(pb->most_configs, configs(pb, L));
  }
}

}  // namespace

namespace {

path_block* recognise(glp_prob* lp, double max_work, double max_bytes,
                      std::string* why, bool keep_large) {
  pd_builder b;
  b.lp = lp;
  b.n = glp_get_num_cols(lp);
  b.m = glp_get_num_rows(lp);
  b.why = why;
  b.role.assign(b.n + 1, ROLE_NONE);
  b.node_of_col.assign(b.n + 1, -1);
  b.row_node.assign(b.m + 1, -1);
  b.arc_bal.assign(b.n + 1, {});
  b.arc_terminal_row.assign(b.n + 1, 0);
  b.appearances.assign(b.n + 1, 0);
  b.z_less.assign(b.n + 1, {});
  b.z_sum.assign(b.n + 1, {});
  std::vector<int> le_one;
  std::unique_ptr<path_block> owner(new path_block);
  path_block* pb = owner.get();
  pb->n = b.n;
  std::vector<std::pair<int, int>> cam_rows;
  bool ok = b.n > 0 && read_rows(&b) && classify_rows(&b, &le_one) &&
            find_arcs(&b, le_one) && find_products(&b);
  if (b.n == 0) *why = "the block has no columns";
  if (ok) {
    find_layers(&b, pb);
    ok = find_cameras(&b, pb, &cam_rows) && orient_links(&b, pb, cam_rows);
  }
  if (ok) {
    place_nodes(pb);
    ok = place_items(&b, pb);
  }
  if (ok) {
    pb->moves.assign(pb->layers, std::vector<pd_moves>(pb->cams));
    for (int L = 0; L + 1 < pb->layers; L++)
      for (int c = 0; c < pb->cams; c++)
        build_moves(pb, L, c, &pb->moves[L][c]);
    count_work(pb);
    if (pb->work > max_work) {
      *why = "one solve would take " + std::to_string((long long)pb->work) +
             " steps";
      ok = false;
    } else if (pb->bytes > max_bytes) {
      *why = "one solve would need " + std::to_string((long long)pb->bytes) +
             " bytes";
      ok = false;
    } else {
      place_configs(pb);
      place_move_tables(pb);
    }
    if (!ok && keep_large) {
      ok = true;
      pb->exact = false;
    }
    if (ok) place_descent_lists(pb);
  }
  return ok ? owner.release() : NULL;
}

}  // namespace

path_block* path_block_recognise(glp_prob* lp, double max_work,
                                 double max_bytes, std::string* why,
                                 bool keep_large, bool* out_of_memory) {
  if (out_of_memory) *out_of_memory = false;
  /* The tables are sized before they are made, but the address space may
   * be smaller than max_bytes; the block is then priced otherwise. */
  try {
    return recognise(lp, max_work, max_bytes, why, keep_large);
  } catch (const std::bad_alloc&) {
    *why = "there is not enough memory for the path pricing's tables";
    if (out_of_memory) *out_of_memory = true;
    return NULL;
  }
}

double path_block_work(const path_block* pb) { return pb->work; }

void path_block_set_threads(path_block* pb, int threads, double min_work) {
  pb->threads = std::max(1, threads);
  pb->threaded_work = min_work;
}

void path_block_free(path_block* pb) {
  if (pb) kept_total.fetch_sub(pb->scratch.kept);
  delete pb;
}

namespace {

/* The cost of being in each configuration of layer L: products and
 * agreements within the layer; infinite when a conflict holds. */
void layer_costs(const path_block* pb, int L, const std::vector<double>& c,
                 std::vector<double>* w) {
  w->assign(configs(pb, L), 0.0);
  for (size_t p = 0; p < pb->level1[L].size(); p++) {
    const int col = pb->level1[L][p].col;
    const double cost = col ? c[col] : kInf;
    for (int cfg : pb->holds[L][p]) (*w)[cfg] += cost;
  }
  for (size_t q = 0; q < pb->within[L].size(); q++) {
    const int col = pb->within[L][q].col;
    const double cost = col ? c[col] : kInf;
    for (int cfg : pb->within_holds[L][q]) (*w)[cfg] += cost;
  }
}

/* Runs f(t, first, last) over [0, count) in consecutive ranges, one per
 * thread t of the block's pool (range 0 on this thread). */
template <class F>
void in_ranges(const path_block* pb, int threads, long long count, F f) {
  if (threads <= 1) {
    f(0, 0LL, count);
    return;
  }
  if (!pb->pool) pb->pool.reset(new pd_pool);
  pb->pool->run(threads, [&](int t) {
    f(t, count * t / threads, count * (t + 1) / threads);
  });
}

/* The least that an across row into layer L can add, in rest[0], and
 * once the moves of cameras 0..k are chosen, the least that the tables of
 * the pairs with a later camera can still add, in rest[k + 1]: the sum of
 * those tables' smallest entries (each at most 0, as digit 0 adds
 * nothing). */
void least_of_row(const path_block* pb, int L, const double* row,
                  double* rest) {
  const int K = pb->cams;
  std::fill(rest, rest + K, 0.0);
  for (int j = 0; j < K; j++)
    for (int k = j + 1; k < K; k++) {
      const double* t = row + pb->pair_at[L][j * K + k];
      const double least =
          *std::min_element(t, t + pb->radix[L][j] * pb->radix[L][k]);
      for (int i = 0; i <= k; i++) rest[i] += least;
    }
}

/* Costs of the products and conflicts across layers L and L + 1 from each
 * configuration of L listed in rows, one across row each (place_pair_tables)
 * into rows_out: the rows that the sweep reads. Built anew each time, as
 * the costs change from one solve to the next. */
void across_costs(const path_block* pb, int L, const std::vector<double>& c,
                  const std::vector<long long>& rows,
                  std::vector<double>* rows_out, std::vector<double>* rest) {
  const int K = pb->cams;
  const long long size = pb->pair_size[L + 1];
  const long long count = (long long)rows.size();
  rows_out->assign(count * size, 0.0);
  rest->assign(count * K, 0.0);
  double* const out = rows_out->data();
  const int threads =
      (double)count * (double)size >= pb->threaded_work ? pb->threads : 1;
  in_ranges(pb, threads, count, [&](int, long long first, long long last) {
    for (long long r = first; r < last; r++) {
      double* row = out + r * size;
      for (int p : pb->holding[L][rows[r]])
        for (int i : pb->across_from[L][p]) {
          const int col = pb->across[L][i].col;
          row[pb->across_slot[L][i]] += col ? c[col] : kInf;
        }
      least_of_row(pb, L + 1, row, rest->data() + r * K);
    }
  });
}

/* A lower bound on what the rest of a solve adds to a joint state of
 * layer L once the cost of its configuration is paid: the least that the
 * across row of its configuration can add (least_of_row), and each
 * camera's cheapest way on alone, its arcs and nodes with, for each node,
 * a share of what the configurations of its layer cost (shared_to_go). A
 * product or agreement costs only when it holds and a conflict adds
 * nothing but infinity, so no way on pays less than the sum. The parts
 * depend on the costs, which change from one solve to the next and which
 * bans make infinite: they are made anew at each solve. A state, or a
 * combination of moves during its expansion, whose value with the bound
 * exceeds the value of a known point cannot lie on an optimal way, nor be
 * the best way into a state of one, so it is not followed: the optimum
 * and its point are those of the full sweep. */

/* For each configuration of layer L, the rewards of the items across to
 * L + 1 that a way on may take: those built on a level-1 item that holds
 * in it. */
void across_least(const path_block* pb, int L, const std::vector<double>& c,
                  std::vector<double>* least) {
  least->assign(configs(pb, L), 0.0);
  if (L + 1 >= pb->layers) return;
  for (size_t p = 0; p < pb->level1[L].size(); p++) {
    double reward = 0.0;
    for (int i : pb->across_from[L][p]) {
      const int col = pb->across[L][i].col;
      if (col && c[col] < 0.0) reward += c[col];
    }
    if (reward < 0.0)
      for (int cfg : pb->holds[L][p]) (*least)[cfg] += reward;
  }
}

/* What a camera's node pays of its layer's configurations: a camera on
 * node v of layer L takes the least, over the configurations with v, of
 * the configuration's cost (layer_w and across_least) over the cameras on
 * a node in it. In any configuration the shares of its cameras add up to
 * at most its cost, so each camera's cheapest way on alone, its nodes
 * paying their shares (shared_to_go), bounds every way on from below. */
void configuration_shares(const path_block* pb) {
  pd_scratch& sc = pb->scratch;
  const int K = pb->cams;
  std::vector<std::vector<std::vector<double>>>& share = sc.config_share;
  share.resize(pb->layers);
  std::vector<int> digit(K);
  for (int L = 0; L < pb->layers; L++) {
    share[L].resize(K);
    for (int k = 0; k < K; k++) share[L][k].assign(pb->cl[L][k].states(), 0.0);
    const std::vector<double>& w = sc.layer_w[L];
    const std::vector<double>& a = sc.across_least[L];
    std::fill(digit.begin(), digit.end(), 0);
    for (size_t cfg = 0; cfg < w.size(); cfg++) {
      int on = 0;
      for (int k = 0; k < K; k++) on += digit[k] > 0;
      if (on) {
        const double each = (w[cfg] + a[cfg]) / on;
        for (int k = 0; k < K; k++)
          if (digit[k]) {
            double& sh = share[L][k][1 + digit[k]];
            sh = std::min(sh, each);
          }
      }
      for (int k = 0; k < K; k++) {
        if (++digit[k] <= (int)pb->cl[L][k].nodes.size()) break;
        digit[k] = 0;
      }
    }
  }
}

/* The cameras' ways on (to_go) and the same with the shares of
 * configuration_shares (to_go_with_share), from the costs of the moves. */
void shared_to_go(const path_block* pb, const std::vector<double>& c) {
  pd_scratch& sc = pb->scratch;
  const int K = pb->cams, last = pb->layers - 1;
  std::vector<std::vector<std::vector<double>>>& share = sc.to_go_with_share;
  share = sc.config_share;
  /* the share of the state of L + 1, then the way on from it */
  sc.to_go.resize(pb->layers);
  for (int L = last; L >= 0; L--) {
    sc.to_go[L].resize(K);
    for (int k = 0; k < K; k++) {
      std::vector<double>& h = sc.to_go[L][k];
      h.assign(pb->cl[L][k].states(), L == last ? 0.0 : kInf);
      if (L == last) continue;
      const pd_moves& mv = pb->moves[L][k];
      const std::vector<int>& node_col = pb->move_node_col[L][k];
      const std::vector<double>& next = share[L + 1][k];
      for (size_t st = 0; st < h.size(); st++)
        for (int m = mv.begin[st]; m < mv.begin[st + 1]; m++) {
          const double cost = (mv.col[m] ? c[mv.col[m]] : 0.0) +
                              (node_col[m] ? c[node_col[m]] : 0.0);
          h[st] = std::min(h[st], cost + next[mv.to[m]]);
        }
    }
    /* share[L] becomes the share with the way on */
    for (int k = 0; k < K; k++)
      for (size_t st = 0; st < share[L][k].size(); st++)
        share[L][k][st] += sc.to_go[L][k][st];
  }
}

/* The columns of the products and agreements, whose costs alone make the
 * configurations' costs (layer_costs, across_least) and their shares. */
void item_columns(const path_block* pb, std::vector<int>* cols) {
  cols->clear();
  for (int L = 0; L < pb->layers; L++) {
    for (const pd_item& it : pb->level1[L])
      if (it.col) cols->push_back(it.col);
    for (const pd_item& it : pb->within[L])
      if (it.col) cols->push_back(it.col);
    if (L < (int)pb->across.size())
      for (const pd_item& it : pb->across[L])
        if (it.col) cols->push_back(it.col);
  }
}

/* Whether the costs of the item columns are those of the tables made last:
 * the disjoint paths of a group's members are solved at costs that differ
 * from the leader's in the banned nodes alone. */
bool same_item_costs(const path_block* pb, const std::vector<double>& c) {
  const pd_scratch& sc = pb->scratch;
  if (sc.item_cost.size() != sc.item_col.size() || sc.item_col.empty())
    return false;
  for (size_t i = 0; i < sc.item_col.size(); i++)
    if (!(c[sc.item_col[i]] == sc.item_cost[i])) return false;
  return true;
}

/* Every layer's configuration costs and the bound's tables of a solve. The
 * configurations' costs and shares are made again only when the costs of
 * the items changed since they were made: a sweep over every
 * configuration of every layer, on a tracking window about a fifth of a
 * solve whose bound cuts most states. */
void bound_tables(const path_block* pb, const std::vector<double>& c) {
  pd_scratch& sc = pb->scratch;
  if (sc.item_col.empty()) item_columns(pb, &sc.item_col);
  if (!same_item_costs(pb, c)) {
    sc.layer_w.resize(pb->layers);
    sc.across_least.resize(pb->layers);
    for (int L = 0; L < pb->layers; L++) {
      layer_costs(pb, L, c, &sc.layer_w[L]);
      across_least(pb, L, c, &sc.across_least[L]);
    }
    configuration_shares(pb);
    sc.item_cost.resize(sc.item_col.size());
    for (size_t i = 0; i < sc.item_col.size(); i++)
      sc.item_cost[i] = c[sc.item_col[i]];
  }
  shared_to_go(pb, c);
}

/* What one thread of the sweep from layer L to L + 1 works with: the
 * layer's moves, shared and read only, and the tables it writes. */
struct pd_cursor {
  std::vector<const pd_move*> moves; /* [cam], in the order of pd_moves */
  std::vector<const int*> begin;     /* [cam][state of L]: first move */
  std::vector<const std::uint64_t*> conflicts; /* [cam]: masks of L + 1 */
  const double* pairs; /* the across row of this state's configuration */
  const int* pair_at;  /* of L + 1, as path_block's */
  const int* radix;
  double* value1;
  int* back1;
  std::uint64_t* reached1; /* marks of value1's layer */
  int from;
};

/* Where one combination of moves from a state of L goes: the moves of
 * each camera from that state ([cam], found once for the state rather than
 * at every turn of the loops of the cameras before), the across costs from
 * its configuration and the tables of L + 1. Kept in locals of the state's
 * expansion, so that the writes into the tables cannot make the compiler
 * read the rest again at every move. */
struct pd_reach {
  const pd_move* const* first;
  const pd_move* const* last;
  const double* cut; /* [cam]: as in expand_fixed */
  const std::uint64_t* const* conflicts;
  const double* pairs;
  const int* pair_at;
  const int* radix;
  double* value1;
  int* back1;
  std::uint64_t* reached1;
  int from;
};

/* The tables of the across row that camera k's digit reads, one for each
 * camera j before it, at j's digit dig[j]. */
inline void pair_tables(const pd_reach& r, int k, int cams, const int* dig,
                        const double** table) {
  for (int j = 0; j < k; j++)
    table[j] = r.pairs + r.pair_at[j * cams + k] + dig[j] * r.radix[k];
}

/* What the items across add when camera k's move has the given digit. */
inline double across_add(const double* const* table, int k, int digit) {
  double x = 0.0;
  for (int j = 0; j < k; j++) x += table[j][digit];
  return x;
}

/* The last camera's moves end a combination: the way into the joint
 * state of L + 1 that it reaches, unless its value with its bound exceeds
 * the cut (the state would not be gone on from). banned: the nodes of this
 * camera that a conflict with the cameras before forbids; across: what the
 * items across cost among the cameras before; table: the across row's
 * tables that this camera's digit reads (pair_tables). */
inline void relax_last(const pd_reach& r, int k, double acc, double to_go,
                       double across, long long idx, const double* const* table,
                       std::uint64_t banned) {
  const pd_move* m = r.first[k];
  const pd_move* const end = r.last[k];
  double* const value1 = r.value1 + idx;
  int* const back1 = r.back1 + idx;
  std::uint64_t* const reached1 = r.reached1;
  const double cut = r.cut[k];
  const int from = r.from;
  for (; m < end; m++) {
    if (m->bit & banned) continue;
    const double total =
        acc + m->cost + (across + across_add(table, k, m->digit));
    if (total + (to_go + m->to_go) > cut) continue;
    if (total < value1[m->di]) {
      value1[m->di] = total;
      back1[m->di] = from;
      const long long s = idx + m->di;
      reached1[s >> 6] |= std::uint64_t(1) << (s & 63);
    }
  }
}

/* The nodes of cameras after k that a conflict with camera k's move m
 * forbids, added to those the cameras before k forbid (banned[k + 1..]);
 * banned itself when the move goes onto no node. */
inline const std::uint64_t* ban_after(const pd_reach& r, int k, int cams,
                                      const pd_move* m,
                                      const std::uint64_t* banned,
                                      std::uint64_t* into) {
  if (!m->bit) return banned;
  const std::uint64_t* mask =
      r.conflicts[k] + (long long)__builtin_ctzll(m->bit) * cams;
  for (int j = k + 1; j < cams; j++) into[j] = banned[j] | mask[j];
  return into;
}

/* Every combination of the moves of cameras k.. from the current state;
 * a move of infinite cost (into a banned node) cuts its branch, and so
 * does one onto a node that a conflict with the cameras before forbids
 * (banned[k]), one that a conflict across forbids, and one after which
 * even the cheapest way on exceeds the cutoff: acc is the value so far
 * without the items across, across their cost so far, to_go the cameras'
 * own ways on after the moves taken, and r.cut[k] the cutoff less the
 * bound's other parts (the ways on of the cameras after k, the least that
 * the items across can cost, and the rest of the layers). dig[j] is the
 * digit of the move of camera j < k. */
void expand_any(const pd_reach& r, int k, int cams, double acc, double to_go,
                double across, long long idx, int* dig,
                const std::uint64_t* banned) {
  std::vector<const double*> table(cams);
  pair_tables(r, k, cams, dig, table.data());
  if (k + 1 == cams) {
    relax_last(r, k, acc, to_go, across, idx, table.data(), banned[k]);
    return;
  }
  std::vector<std::uint64_t> next(cams, 0);
  const pd_move* m = r.first[k];
  const pd_move* const end = r.last[k];
  for (; m < end; m++) {
    const double value = acc + m->cost;
    const double x = across + across_add(table.data(), k, m->digit);
    if (value < kInf && x < kInf && !(m->bit & banned[k]) &&
        !(value + x + (to_go + m->to_go) > r.cut[k])) {
      dig[k] = m->digit;
      expand_any(r, k + 1, cams, value, to_go + m->to_go, x, idx + m->di, dig,
                 ban_after(r, k, cams, m, banned, next.data()));
    }
  }
}

/* The same with the number of cameras known when compiling, for the
 * usual rigs: the nest of loops is then inlined, which takes about half
 * of the time of a sweep on small layers. */
template <int k, int K>
inline void expand_fixed(const pd_reach& r, double acc, double to_go,
                         double across, long long idx, int* dig,
                         const std::uint64_t* banned) {
  const double* table[K];
  pair_tables(r, k, K, dig, table);
  if constexpr (k + 1 == K) {
    relax_last(r, k, acc, to_go, across, idx, table, banned[k]);
  } else {
    std::uint64_t next[K];
    const pd_move* m = r.first[k];
    const pd_move* const end = r.last[k];
    for (; m < end; m++) {
      const double value = acc + m->cost;
      const double x = across + across_add(table, k, m->digit);
      if (value < kInf && x < kInf && !(m->bit & banned[k]) &&
          !(value + x + (to_go + m->to_go) > r.cut[k])) {
        dig[k] = m->digit;
        expand_fixed<k + 1, K>(r, value, to_go + m->to_go, x, idx + m->di, dig,
                               ban_after(r, k, K, m, banned, next));
      }
    }
  }
}

/* The combinations of moves from the state of L whose cameras are in the
 * states st[cam] and whose value is value; cut as in expand_fixed. */
typedef void (*pd_expander)(const pd_cursor& c, const int* st, double value,
                            const double* cut);

/* The moves of each of the K cameras from its state st[cam]. */
inline pd_reach reach_from(const pd_cursor& c, const int* st, int K,
                           const double* cut, const pd_move** first,
                           const pd_move** last) {
  for (int k = 0; k < K; k++) {
    const int* b = c.begin[k] + st[k];
    first[k] = c.moves[k] + b[0];
    last[k] = c.moves[k] + b[1];
  }
  return pd_reach{first,   last,       cut,     c.conflicts.data(),
                  c.pairs, c.pair_at,  c.radix, c.value1,
                  c.back1, c.reached1, c.from};
}

template <int K>
void expand_from(const pd_cursor& c, const int* st, double value,
                 const double* cut) {
  const pd_move* first[K];
  const pd_move* last[K];
  const std::uint64_t none[K] = {};
  int dig[K];
  expand_fixed<0, K>(reach_from(c, st, K, cut, first, last), value, 0.0, 0.0, 0,
                     dig, none);
}

void expand_from_any(const pd_cursor& c, const int* st, double value,
                     const double* cut) {
  const int K = (int)c.moves.size();
  std::vector<const pd_move*> first(K), last(K);
  const std::vector<std::uint64_t> none(K, 0);
  std::vector<int> dig(K, 0);
  expand_any(reach_from(c, st, K, cut, first.data(), last.data()), 0, K, value,
             0.0, 0.0, 0, dig.data(), none.data());
}

pd_expander expander(int cams) {
  static const pd_expander fixed[] = {NULL,           expand_from<1>,
                                      expand_from<2>, expand_from<3>,
                                      expand_from<4>, expand_from<5>};
  return cams < (int)(sizeof fixed / sizeof fixed[0]) ? fixed[cams]
                                                      : expand_from_any;
}

/* The joint states of layer L in the order of their index, each camera's
 * state and the configuration kept up to date as the index advances. */
struct pd_odometer {
  const std::vector<std::vector<long long>>& part; /* cfg_part[L] */
  std::vector<int> st;
  long long cfg = 0;
  long long at = 0; /* the index */

  pd_odometer(const path_block* pb, int L, long long s)
      : part(pb->cfg_part[L]), st(pb->cams, 0) {
    place(s);
  }

  void place(long long s) {
    at = s;
    cfg = 0;
    for (size_t k = 0; k < st.size(); k++) {
      const long long n = (long long)part[k].size();
      st[k] = (int)(s % n);
      s /= n;
      cfg += part[k][st[k]];
    }
  }

  void next() {
    at++;
    for (size_t k = 0; k < st.size(); k++) {
      const long long was = part[k][st[k]];
      if (++st[k] < (int)part[k].size()) {
        cfg += part[k][st[k]] - was;
        return;
      }
      st[k] = 0; /* state 0 adds nothing */
      cfg -= was;
    }
  }

  /* On to state s, not before the current one: a few steps cost less than
   * the divisions of place. */
  void seek(long long s) {
    if (s - at > 8) place(s);
    while (at < s) next();
  }
};

/* The lower bound above for the state od of layer L, with across the
 * least that its across costs can add. */
inline double bound_at(const pd_scratch& sc, int L, const pd_odometer& od,
                       double across) {
  double b = across;
  const std::vector<std::vector<double>>& to_go = sc.to_go[L];
  for (size_t k = 0; k < od.st.size(); k++) b += to_go[k][od.st[k]];
  return b;
}

/* What expand_fixed compares with, for the state od of layer L: for a
 * camera k before the last, the cutoff less the ways on of the cameras
 * after k and the least that the across row can still add; for the last
 * camera, whose moves end a combination with the exact costs across, the
 * cutoff itself. */
inline void cuts_of(const pd_scratch& sc, int L, const pd_odometer& od,
                    const double* row_rest, double* cut) {
  const int K = (int)od.st.size();
  if (!(sc.cutoff < kInf)) {
    std::fill(cut, cut + K, kInf);
    return;
  }
  double after = 0.0;
  cut[K - 1] = sc.cutoff;
  for (int k = K - 2; k >= 0; k--) {
    after += sc.to_go[L][k + 1][od.st[k + 1]];
    cut[k] = sc.cutoff - (after + row_rest[k + 1]);
  }
}

void mark(pd_marks* marks, long long s) {
  (*marks)[s >> 6] |= std::uint64_t(1) << (s & 63);
}

/* f(s) for each marked state s in [first, last), in increasing order;
 * first is a multiple of 64, and no state past the layer is marked. */
template <class F>
void for_marked(const pd_marks& marks, long long first, long long last, F f) {
  for (long long wd = first >> 6; wd << 6 < last; wd++)
    for (std::uint64_t bits = marks[wd]; bits; bits &= bits - 1)
      f((wd << 6) + __builtin_ctzll(bits));
}

/* Makes the values of the marked states infinite again, and clears the
 * marks. */
void unmark(pd_marks* marks, std::vector<double>* value) {
  for (long long wd = 0; wd < (long long)marks->size(); wd++) {
    for (std::uint64_t bits = (*marks)[wd]; bits; bits &= bits - 1)
      (*value)[(wd << 6) + __builtin_ctzll(bits)] = kInf;
    (*marks)[wd] = 0;
  }
}

/* Whether a way on from the state od of layer L, whose value with the
 * cost of its configuration is here, may still lead to a point better than
 * the cutoff. */
inline bool worth_going_on(const pd_scratch& sc, int L, const pd_odometer& od,
                           double here, double across) {
  return here < kInf && !(here + bound_at(sc, L, od, across) > sc.cutoff);
}

/* The configurations of the reached states of layer L that a way on can
 * leave from (worth_going_on, at the cost w of their configuration), into
 * scratch.rows. */
void want_rows(const path_block* pb, int L, const std::vector<double>& w) {
  pd_scratch& sc = pb->scratch;
  sc.rows.clear();
  pd_odometer od(pb, L, 0);
  for_marked(sc.reached, 0, joint_states(pb, L), [&](long long s) {
    od.seek(s);
    if (!worth_going_on(sc, L, od, sc.value[s] + w[od.cfg],
                        sc.across_least[L][od.cfg]))
      return;
    if (sc.row_slot[od.cfg]) return;
    sc.rows.push_back(od.cfg);
    sc.row_slot[od.cfg] = (int)sc.rows.size();
  });
}

/* The tables of the threads that share a sweep, made when first wanted. */
void make_thread_tables(const path_block* pb, int threads) {
  pd_scratch& sc = pb->scratch;
  if ((int)sc.thread_value.size() >= threads) return;
  sc.thread_value.resize(threads);
  sc.thread_back.resize(threads);
  sc.thread_reached.resize(threads);
  for (int t = 1; t < threads; t++) {
    if (!sc.thread_value[t].empty()) continue;
    sc.thread_value[t].assign(sc.value.size(), kInf);
    sc.thread_back[t].resize(sc.value.size());
    sc.thread_reached[t].assign(sc.reached.size(), 0);
  }
}

/* Merges the ways that threads 1.. found into scratch.value1: among equal
 * values the one from the first state, which is what one thread finds.
 * The threads' tables are left clean. */
void merge_threads(const path_block* pb, int threads, std::vector<int>* back1) {
  pd_scratch& sc = pb->scratch;
  std::vector<double>& value1 = sc.value1;
  for (int t = 1; t < threads; t++) {
    std::vector<double>& v = sc.thread_value[t];
    const std::vector<int>& b = sc.thread_back[t];
    pd_marks& marks = sc.thread_reached[t];
    for (size_t wd = 0; wd < marks.size(); wd++) {
      const std::uint64_t word = marks[wd];
      for (std::uint64_t bits = word; bits; bits &= bits - 1) {
        const long long i = ((long long)wd << 6) + __builtin_ctzll(bits);
        /* value1[i] infinite: not reached by thread 0, (*back1)[i] unset */
        if (v[i] < value1[i] || (v[i] == value1[i] && b[i] < (*back1)[i])) {
          value1[i] = v[i];
          (*back1)[i] = b[i];
        }
        v[i] = kInf;
      }
      sc.reached1[wd] |= word;
      marks[wd] = 0;
    }
  }
}

/* Sweeps layer L (scratch.value) into L + 1: scratch.value1 and back1 get
 * the best way into each joint state of L + 1 that is reached, and
 * scratch.reached1 marks those. Only the reached states of L are taken, in
 * the order of their index, as a sweep over all states that skipped the
 * unreached ones would. A state's value is value plus the cost w of its
 * configuration (w empty: nothing to add), added here as each reached
 * state is taken rather than in a pass of its own over the states. Layer
 * L's values and marks are cleared at the end. */
void sweep(const path_block* pb, int L, const std::vector<double>& c,
           const std::vector<double>& w, std::vector<int>* back1) {
  const int K = pb->cams;
  pd_scratch& sc = pb->scratch;
  const std::vector<double>& value = sc.value;
  want_rows(pb, L, w);
  across_costs(pb, L, c, sc.rows, &sc.pair_rows, &sc.row_rest);
  const double* const pairs = sc.pair_rows.data();
  const long long row_size = pb->pair_size[L + 1];
  pd_cursor cursor;
  cursor.pair_at = pb->pair_at[L + 1].data();
  cursor.radix = pb->radix[L + 1].data();
  for (int k = 0; k < K; k++) {
    const pd_moves& mv = pb->moves[L][k];
    std::vector<pd_move>& moves = pb->move_table[L][k];
    const std::vector<int>& node_col = pb->move_node_col[L][k];
    const std::vector<double>& to_go = sc.to_go_with_share[L + 1][k];
    for (size_t m = 0; m < moves.size(); m++) {
      moves[m].cost = (mv.col[m] ? c[mv.col[m]] : 0.0) +
                      (node_col[m] ? c[node_col[m]] : 0.0);
      moves[m].to_go = to_go[mv.to[m]];
    }
    cursor.moves.push_back(moves.data());
    cursor.begin.push_back(mv.begin.data());
    cursor.conflicts.push_back(pb->conflict_mask[L + 1][k].data());
  }
  const pd_expander expand = expander(K);
  const long long states = joint_states(pb, L);
  /* Reached states of L from first to last (excluded), with cur a thread's
   * own cursor that writes into its thread's tables. */
  auto run = [&](pd_cursor& cur, long long first, long long last) {
    pd_odometer od(pb, L, first);
    std::vector<double> cut(K);
    for_marked(sc.reached, first, last, [&](long long s) {
      od.seek(s);
      const double here = value[s] + w[od.cfg];
      /* A conflict holds, or no way on beats the cutoff: by the bound with
       * the rewards across that the configuration may take (no row was
       * built when that fails for every state of the configuration),
       * then with the least that its row can add. */
      const long long r = sc.row_slot[od.cfg] - 1;
      if (r < 0) return;
      const double* row_rest = sc.row_rest.data() + r * K;
      if (!worth_going_on(sc, L, od, here, row_rest[0])) return;
      cur.pairs = pairs + r * row_size;
      cur.from = (int)s;
      cuts_of(sc, L, od, row_rest, cut.data());
      expand(cur, od.st.data(), here, cut.data());
    });
  };
  /* A large layer is shared out among threads in chunks of states, each
   * thread with tables of its own. A thread keeps, among equal values,
   * the way from the first state; merging by value and then by that state
   * gives what one thread finds, bit for bit. */
  const int threads = pb->layer_work[L] >= pb->threaded_work ? pb->threads : 1;
  make_thread_tables(pb, threads);
  std::atomic<long long> next_chunk(0);
  in_ranges(pb, threads, states, [&](int t, long long, long long) {
    pd_cursor mine = cursor;
    mine.value1 = sc.value1.data();
    mine.back1 = back1->data();
    mine.reached1 = sc.reached1.data();
    if (t > 0) {
      mine.value1 = sc.thread_value[t].data();
      mine.back1 = sc.thread_back[t].data();
      mine.reached1 = sc.thread_reached[t].data();
    }
    for (;;) {
      const long long first = next_chunk.fetch_add(kChunk);
      if (first >= states) break;
      run(mine, first, std::min(first + kChunk, states));
    }
  });
  merge_threads(pb, threads, back1);
  for (long long a : sc.rows) sc.row_slot[a] = 0;
  unmark(&sc.reached, &sc.value);
}

/* Adds to each reached joint state of layer L (scratch.value) the cost w of
 * its configuration. */
void add_layer_costs(const path_block* pb, int L,
                     const std::vector<double>& w) {
  pd_scratch& sc = pb->scratch;
  pd_odometer od(pb, L, 0);
  for_marked(sc.reached, 0, joint_states(pb, L), [&](long long s) {
    od.seek(s);
    sc.value[s] += w[od.cfg];
  });
}

/* The tables of a solve, made at the block's first solve and after they
 * were given back, for the largest layer; all values infinite. */
void make_tables(const path_block* pb) {
  pd_scratch& sc = pb->scratch;
  if (!sc.value.empty()) return;
  const size_t words = (size_t)(pb->most_states + 63) / 64;
  sc.value.assign(pb->most_states, kInf);
  sc.value1.assign(pb->most_states, kInf);
  sc.reached.assign(words, 0);
  sc.reached1.assign(words, 0);
  sc.back.resize(pb->layers);
  for (int L = 1; L < pb->layers; L++) sc.back[L].resize(joint_states(pb, L));
  sc.row_slot.assign(pb->most_configs, 0);
}

template <class T>
long long capacity_bytes(const std::vector<T>& v) {
  return (long long)(v.capacity() * sizeof(T));
}

long long table_bytes(const pd_scratch& sc) {
  long long bytes = capacity_bytes(sc.value) + capacity_bytes(sc.value1) +
                    capacity_bytes(sc.reached) + capacity_bytes(sc.reached1) +
                    capacity_bytes(sc.row_slot) + capacity_bytes(sc.rows) +
                    capacity_bytes(sc.pair_rows) + capacity_bytes(sc.row_rest);
  for (const auto& w : sc.layer_w) bytes += capacity_bytes(w);
  for (const auto& a : sc.across_least) bytes += capacity_bytes(a);
  for (const auto& b : sc.back) bytes += capacity_bytes(b);
  for (const auto& v : sc.thread_value) bytes += capacity_bytes(v);
  for (const auto& b : sc.thread_back) bytes += capacity_bytes(b);
  for (const auto& m : sc.thread_reached) bytes += capacity_bytes(m);
  return bytes;
}

/* After a solve: its tables made clean, and kept or given back as said at
 * kKeptTotalBytes. */
void keep_or_give_back(const path_block* pb) {
  pd_scratch& sc = pb->scratch;
  unmark(&sc.reached, &sc.value);
  unmark(&sc.reached1, &sc.value1);
  const long long mine = table_bytes(sc);
  long long total = kept_total.load();
  for (;;) {
    const long long after = total - sc.kept + mine;
    if (mine > kKeptBytes && after > kKeptTotalBytes) {
      kept_total.fetch_sub(sc.kept);
      sc = pd_scratch();
      return;
    }
    if (kept_total.compare_exchange_weak(total, after)) {
      sc.kept = mine;
      return;
    }
  }
}

/* The binary point of each camera's states ([cam][layer]); 0 when a link
 * it needs is missing or a conflict holds, which the programs rule out. */
int replay_paths(const path_block* pb,
                 const std::vector<std::vector<int>>& cam_states, double* x) {
  std::fill(x + 1, x + pb->n + 1, 0.0);
  std::vector<int> last(pb->cams, -1);
  for (int L = 1; L + 1 < pb->layers; L++) {
    for (int k = 0; k < pb->cams; k++) {
      const pd_cam_layer& cl = pb->cl[L][k];
      const int st = cam_states[k][L];
      if (st < 2 || st >= 2 + (int)cl.nodes.size()) continue;
      const int v = cl.nodes[st - 2];
      x[pb->nodes[v].col] = 1.0;
      if (last[k] < 0) {
        x[pb->nodes[v].in_col] = 1.0;
      } else {
        int link = 0;
        for (const pd_link& l : pb->nodes[last[k]].links)
          if (l.head == v) link = l.col;
        if (link == 0) return 0;
        x[link] = 1.0;
      }
      last[k] = v;
    }
  }
  for (int k = 0; k < pb->cams; k++)
    if (last[k] >= 0) x[pb->nodes[last[k]].out_col] = 1.0;
  for (const auto& p : pb->products)
    x[p.first] = x[p.second.first] * x[p.second.second];
  for (const auto& c : pb->conflicts)
    if (x[c.first] + x[c.second] > 1.0) return 0;
  return 1;
}

/* Each camera's states ([cam][layer]) of a sequence of joint states. */
std::vector<std::vector<int>> camera_states(
    const path_block* pb, const std::vector<long long>& states) {
  std::vector<std::vector<int>> cam_states(pb->cams,
                                           std::vector<int>(pb->layers, 0));
  for (int L = 0; L < pb->layers; L++) {
    long long s = states[L];
    for (int k = 0; k < pb->cams; k++) {
      const int n = pb->cl[L][k].states();
      cam_states[k][L] = (int)(s % n);
      s /= n;
    }
  }
  return cam_states;
}

/* Keeps the optimum of a solve among the recent ones. */
void keep_recent(const path_block* pb, std::vector<std::vector<int>> point) {
  std::vector<std::vector<std::vector<int>>>& recent = pb->scratch.recent;
  auto same = std::find(recent.begin(), recent.end(), point);
  if (same != recent.end()) recent.erase(same);
  if ((int)recent.size() >= kRecentPoints) recent.erase(recent.begin());
  recent.push_back(std::move(point));
}

/* The objective of the point of each camera's states at the costs c, its
 * binary point into x by replay; infinite when it uses a banned node or is
 * not a point of the block. */
double point_value(const path_block* pb, const std::vector<double>& c,
                   const std::vector<std::vector<int>>& cam_states, double* x) {
  if (!replay_paths(pb, cam_states, x)) return kInf;
  double value = c[0];
  for (int j = 1; j <= pb->n; j++)
    if (x[j] != 0.0) value += c[j] * x[j]; /* banned nodes cost inf */
  return value;
}

}  // namespace

void path_block_ban(const path_block* pb, const double* x, double* cost) {
  for (const pd_node& v : pb->nodes)
    if (x[v.col] > 0.5) cost[v.col] = kInf;
}

namespace {

/* What the point of each camera's states ([cam][layer]) costs at the
 * costs of a solve whose bound_tables are made, less cost[0]: its moves,
 * its configurations and the items across between them. Infinite when it
 * uses a banned node, or a move that the block lacks. */
double path_cost(const path_block* pb, const std::vector<double>& c,
                 const std::vector<std::vector<int>>& cam_states) {
  const pd_scratch& sc = pb->scratch;
  const int K = pb->cams;
  std::vector<long long> cfg(pb->layers, 0);
  double value = 0.0;
  for (int L = 0; L < pb->layers; L++)
    for (int k = 0; k < K; k++) cfg[L] += pb->cfg_part[L][k][cam_states[k][L]];
  for (int L = 0; L + 1 < pb->layers; L++) {
    for (int k = 0; k < K; k++) {
      const pd_moves& mv = pb->moves[L][k];
      const int from = cam_states[k][L], to = cam_states[k][L + 1];
      int m = mv.begin[from];
      while (m < mv.begin[from + 1] && mv.to[m] != to) m++;
      if (m == mv.begin[from + 1]) return kInf;
      const int node_col = pb->move_node_col[L][k][m];
      value +=
          (mv.col[m] ? c[mv.col[m]] : 0.0) + (node_col ? c[node_col] : 0.0);
    }
    value += sc.layer_w[L][cfg[L]];
    for (int p : pb->holding[L][cfg[L]])
      for (int i : pb->across_from[L][p]) {
        const pd_item& it = pb->across[L][i];
        const pd_item& q = pb->level1[L + 1][it.ib];
        if (cam_states[q.a][L + 1] == 2 + q.ia &&
            cam_states[q.b][L + 1] == 2 + q.ib)
          value += it.col ? c[it.col] : kInf;
      }
  }
  return value;
}

/* The cutoff of a solve: the value of a feasible point, which the optimum
 * cannot exceed. The best of the latest optima at the new costs (path_cost)
 * is most often the optimum itself or close to it; when none is feasible
 * any more (their nodes banned), the descent over the cameras gives one.
 * On the fixture windows taking the descent's point as well cost more
 * than it cut. The slack covers the rounding of the bound's sums, which
 * add the same costs in another order than the sweeps. */
double known_point_cutoff(const path_block* pb, const std::vector<double>& c,
                          double seconds) {
  std::vector<double> x(c.size());
  double best = kInf, value = 0.0;
  for (const auto& point : pb->scratch.recent)
    best = std::min(best, c[0] + path_cost(pb, c, point));
  if (!(best < kInf) &&
      path_block_descend(pb, c.data(), x.data(), &value, seconds) == 1)
    best = value;
  if (!(best < kInf)) return kInf;
  return best - c[0] + kCutoffSlack * (1.0 + std::fabs(best - c[0]));
}

}  // namespace

int path_block_solve(const path_block* pb, const double* cost, double* x,
                     double* obj, double seconds) {
  return path_block_solve_below(pb, cost, x, obj, seconds, kInf);
}

int path_block_solve_below(const path_block* pb, const double* cost, double* x,
                           double* obj, double seconds, double ceiling) {
  struct after_solve {
    const path_block* pb;
    ~after_solve() { keep_or_give_back(pb); }
  } tidy{pb};
  const auto start = std::chrono::steady_clock::now();
  const std::vector<double> c(cost, cost + pb->n + 1);
  pd_scratch& sc = pb->scratch;
  make_tables(pb);
  bound_tables(pb, c);
  sc.cutoff = known_point_cutoff(pb, c, seconds);
  /* A point at the ceiling or above is of no use to the caller: the
   * ceiling cuts like the value of a known point, with the same slack. */
  if (ceiling < kInf)
    sc.cutoff = std::min(
        sc.cutoff,
        ceiling - c[0] + kCutoffSlack * (1.0 + std::fabs(ceiling - c[0])));
  sc.value[0] = 0.0; /* every camera not started */
  mark(&sc.reached, 0);
  for (int L = 0; L + 1 < pb->layers; L++) {
    sweep(pb, L, c, sc.layer_w[L], &sc.back[L + 1]);
    sc.value.swap(sc.value1);
    sc.reached.swap(sc.reached1);
    const std::chrono::duration<double> spent =
        std::chrono::steady_clock::now() - start;
    if (spent.count() > seconds) return -1;
  }
  const int last = pb->layers - 1;
  add_layer_costs(pb, last, sc.layer_w[last]);
  /* The first of the best, as a pass over every state would find it. */
  long long best = -1;
  for_marked(sc.reached, 0, joint_states(pb, last), [&](long long s) {
    if (best < 0 || sc.value[s] < sc.value[best]) best = s;
  });
  if (best < 0 || !(sc.value[best] < kInf)) return ceiling < kInf ? 2 : 0;
  std::vector<long long> states(pb->layers);
  states[last] = best;
  for (int L = last; L > 0; L--) states[L - 1] = sc.back[L][states[L]];
  std::vector<std::vector<int>> point = camera_states(pb, states);
  const double replayed = point_value(pb, c, point, x);
  if (!(replayed < kInf)) return 0;
  keep_recent(pb, std::move(point));
  *obj = replayed;
  const double dp = c[0] + sc.value[best];
  if (!(std::fabs(replayed - dp) <= 1e-9 * (1.0 + std::fabs(dp)))) return 0;
  /* Ways that the ceiling cut may have been better than this one. */
  return replayed < ceiling ? 1 : 2;
}

/* Pricing by descent over the cameras, for blocks too large for the
 * program: with every other camera's path fixed, the best path of one
 * camera is a program over that camera's own states alone, its nodes and
 * moves carrying the products and conflicts that the fixed nodes make
 * hold. Each camera's turn lowers the objective or leaves it, so the
 * sweeps over the cameras end; the point is a local optimum, feasible at
 * every step, and proves no bound. */
namespace {

/* Where a level-1 item stands when every camera but c keeps its node of
 * the layer (on[cam], -1 for none): never, always, or on one node of c,
 * given by its index among the layer's nodes of c. */
const int kNever = -2, kAlways = -1;

template <class Item>
int item_status(const Item& it, const std::vector<int>& on, int c) {
  if (it.a == c) return on[it.b] == it.ib ? it.ia : kNever;
  if (it.b == c) return on[it.a] == it.ia ? it.ib : kNever;
  return on[it.a] == it.ia && on[it.b] == it.ib ? kAlways : kNever;
}

double item_cost(const std::vector<double>& c, const pd_item& it) {
  return it.col ? c[it.col] : kInf;
}

/* One descent: each camera's states per layer, and the tables of one
 * camera's program, kept from one camera to the next. */
struct pd_descent {
  const path_block* pb;
  const std::vector<double>& c;
  std::vector<std::vector<int>> st;       /* [cam][layer] */
  std::vector<std::vector<double>> unary; /* [layer][node of the camera] */
  /* [layer L][i * nodes of L + 1 + j]: the items across that hold when the
   * camera is on its node i of L and j of L + 1; empty when none can */
  std::vector<std::vector<double>> pair;
  std::vector<std::vector<double>> value; /* [layer][state] */
  std::vector<std::vector<int>> back;
  std::vector<int> on, on_next; /* [cam] */
  std::vector<int> candidates;  /* across_candidates */

  pd_descent(const path_block* p, const std::vector<double>& costs)
      : pb(p),
        c(costs),
        st(p->cams, std::vector<int>(p->layers, 0)),
        unary(p->layers),
        pair(p->layers),
        value(p->layers),
        back(p->layers) {}

  /* The node (index among the layer's nodes of its camera) of camera k in
   * layer L, -1 for none. */
  int node_at(int k, int L) const {
    const int s = st[k][L] - 2;
    return s >= 0 && s < (int)pb->cl[L][k].nodes.size() ? s : -1;
  }

  void fixed_nodes(int L, std::vector<int>* out) const {
    out->resize(pb->cams);
    for (int k = 0; k < pb->cams; k++) (*out)[k] = node_at(k, L);
  }

  void across_candidates(int L, int cam);
  void camera_costs(int cam);
  double move_cost(int L, int cam, int m, int from) const;
  double best_path(int cam, std::vector<int>* path);
  double path_cost(int cam) const;
};

/* The items across from layer L of camera cam that can hold with the other
 * cameras' nodes of L (on) fixed, in increasing order: the costs are then
 * added in the order of a pass over all of them, and come out the same to
 * the last bit. */
void pd_descent::across_candidates(int L, int cam) {
  const pd_keyed& keyed = pb->across_of_cam[L][cam];
  candidates.clear();
  for (int b = 0; b < pb->cams; b++) {
    if (b == cam || on[b] < 0) continue;
    const int slot = pb->node_base[L][b] + on[b];
    candidates.insert(candidates.end(), keyed.items.begin() + keyed.begin[slot],
                      keyed.items.begin() + keyed.begin[slot + 1]);
  }
  std::sort(candidates.begin(), candidates.end());
}

/* What the nodes and moves of camera cam cost with the others fixed. */
void pd_descent::camera_costs(int cam) {
  for (int L = 0; L < pb->layers; L++)
    unary[L].assign(pb->cl[L][cam].nodes.size(), 0.0);
  for (int L = 0; L < pb->layers; L++) {
    const std::vector<pd_item>& l1 = pb->level1[L];
    fixed_nodes(L, &on);
    /* The items of a node of cam that hold when cam is on it are those of
     * the other cameras' fixed nodes; an agreement built on one of them
     * then holds when its other item does too (at the same node of cam,
     * if that item has one of cam as well: it is then met from both of
     * its items, and counted from its first). */
    for (int b = 0; b < pb->cams; b++) {
      if (b == cam || on[b] < 0) continue;
      for (int p : pb->level1_by_partner[L][cam][b][on[b]]) {
        const int s = item_status(l1[p], on, cam);
        unary[L][s] += item_cost(c, l1[p]);
        for (const pd_agreement& g : pb->within_on[L][p]) {
          const int t = item_status(g, on, cam);
          if (t == kAlways || (t == s && g.first))
            unary[L][s] += g.col ? c[g.col] : kInf;
        }
      }
    }
    pair[L].clear();
    if (L + 1 == pb->layers || pb->across_of_cam[L][cam].items.empty())
      continue;
    fixed_nodes(L + 1, &on_next);
    const size_t n1 = pb->cl[L + 1][cam].nodes.size();
    across_candidates(L, cam);
    for (int i : candidates) {
      const pd_item& it = pb->across[L][i];
      const int s = item_status(l1[it.ia], on, cam);
      const int t = item_status(pb->level1[L + 1][it.ib], on_next, cam);
      if (s == kNever || t == kNever) continue;
      const double cost = item_cost(c, it);
      if (s == kAlways) {
        unary[L + 1][t] += cost;
      } else if (t == kAlways) {
        unary[L][s] += cost;
      } else {
        if (pair[L].empty()) pair[L].assign(unary[L].size() * n1, 0.0);
        pair[L][s * n1 + t] += cost;
      }
    }
  }
}

/* Move m of camera cam from its state from of layer L: the arc, the node
 * it moves onto with what holds there, and what holds across. */
double pd_descent::move_cost(int L, int cam, int m, int from) const {
  const pd_moves& mv = pb->moves[L][cam];
  const pd_cam_layer& to = pb->cl[L + 1][cam];
  double cost = mv.col[m] ? c[mv.col[m]] : 0.0;
  const int j = mv.to[m] - 2;
  if (j < 0 || j >= (int)to.nodes.size()) return cost;
  cost += c[pb->nodes[to.nodes[j]].col] + unary[L + 1][j];
  const int i = from - 2;
  if (!pair[L].empty() && i >= 0 && i < (int)pb->cl[L][cam].nodes.size())
    cost += pair[L][i * to.nodes.size() + j];
  return cost;
}

/* The best path of camera cam at the costs of camera_costs: its states
 * into path ([layer]), its cost returned. */
double pd_descent::best_path(int cam, std::vector<int>* path) {
  value[0].assign(pb->cl[0][cam].states(), kInf);
  value[0][0] = 0.0;
  for (int L = 0; L + 1 < pb->layers; L++) {
    const pd_moves& mv = pb->moves[L][cam];
    value[L + 1].assign(pb->cl[L + 1][cam].states(), kInf);
    back[L + 1].assign(value[L + 1].size(), -1);
    for (int s = 0; s < (int)value[L].size(); s++) {
      if (!(value[L][s] < kInf)) continue;
      for (int m = mv.begin[s]; m < mv.begin[s + 1]; m++) {
        const double total = value[L][s] + move_cost(L, cam, m, s);
        if (total < value[L + 1][mv.to[m]]) {
          value[L + 1][mv.to[m]] = total;
          back[L + 1][mv.to[m]] = s;
        }
      }
    }
  }
  const std::vector<double>& last = value[pb->layers - 1];
  const int best =
      (int)(std::min_element(last.begin(), last.end()) - last.begin());
  path->assign(pb->layers, 0);
  (*path)[pb->layers - 1] = best;
  for (int L = pb->layers - 1; L > 0 && last[best] < kInf; L--)
    (*path)[L - 1] = back[L][(*path)[L]];
  return last[best];
}

/* The cost of camera cam's present path at the costs of camera_costs. */
double pd_descent::path_cost(int cam) const {
  double total = 0.0;
  for (int L = 0; L + 1 < pb->layers; L++) {
    const pd_moves& mv = pb->moves[L][cam];
    const int s = st[cam][L], t = st[cam][L + 1];
    int m = mv.begin[s];
    while (m < mv.begin[s + 1] && mv.to[m] != t) m++;
    if (m == mv.begin[s + 1]) return kInf; /* not a path: a fault */
    total += move_cost(L, cam, m, s);
  }
  return total;
}

/* Sweeps over the cameras, the first sweep from camera first on, until no
 * camera's path improves, for at most rounds sweeps; *obj follows the
 * objective. 0 when the time ran out on the way (the point is still
 * feasible). */
int descend(pd_descent* d, int first, int rounds, double* obj,
            std::chrono::steady_clock::time_point deadline) {
  const int K = d->pb->cams;
  std::vector<int> path;
  for (int r = 0; r < rounds; r++) {
    bool improved = false;
    for (int k = 0; k < K; k++) {
      const int cam = (first + k) % K;
      d->camera_costs(cam);
      const double now = d->path_cost(cam);
      const double best = d->best_path(cam, &path);
      if (best < now - 1e-12 * (1.0 + std::fabs(now))) {
        d->st[cam] = path;
        *obj += best - now;
        improved = true;
      }
      if (std::chrono::steady_clock::now() > deadline) return 0;
    }
    if (!improved) break;
  }
  return 1;
}

/* The descents from the starts, each a start's states and the camera the
 * first sweep begins with: the best point into *best_st and its value
 * into *best, both left as they are when no start has a finite value. The
 * starts are independent: the block's threads take them in turn, and the
 * best is chosen in the order of the starts, as one thread running them
 * one after the other would choose it (a descent that the deadline stopped
 * is the last one looked at). */
void descend_from(
    const path_block* pb, const std::vector<double>& c,
    const std::vector<std::pair<std::vector<std::vector<int>>, int>>& starts,
    std::chrono::steady_clock::time_point deadline, double* best,
    std::vector<std::vector<int>>* best_st) {
  const int count = (int)starts.size();
  const int cold = std::min(pb->descent_orders, pb->cams);
  std::vector<double> value(count, kInf);
  std::vector<std::vector<std::vector<int>>> reached(count);
  std::vector<char> done(count, 1);
  auto run = [&](int s) {
    pd_descent d(pb, c);
    d.st = starts[s].first;
    std::vector<double> replay(s < cold ? 0 : pb->n + 1);
    double v = s < cold ? c[0] : point_value(pb, c, d.st, replay.data());
    if (!(v < kInf)) return;
    done[s] =
        (char)descend(&d, starts[s].second, pb->descent_rounds, &v, deadline);
    value[s] = v;
    reached[s] = std::move(d.st);
  };
  const int threads = std::max(1, std::min(pb->threads, count));
  in_ranges(pb, threads, threads, [&](int t, long long, long long) {
    for (int s = t; s < count; s += threads) run(s);
  });
  for (int s = 0; s < count; s++) {
    if (value[s] < *best) {
      *best = value[s];
      *best_st = reached[s];
    }
    if (!done[s]) break;
  }
}

}  // namespace

int path_block_exact(const path_block* pb) { return pb->exact; }

void path_block_set_descent(path_block* pb, int rounds, int orders, int warm) {
  pb->descent_rounds = std::max(1, rounds);
  pb->descent_orders = std::max(1, orders);
  pb->descent_warm = warm != 0;
}

int path_block_descend(const path_block* pb, const double* cost, double* x,
                       double* obj, double seconds) {
  if (!(seconds > 0.0)) return -1;
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(std::min(seconds, 1e9)));
  const std::vector<double> c(cost, cost + pb->n + 1);
  /* The starts: every camera empty, swept from each of the first orders
   * cameras on; and the latest point, less the paths on banned nodes. */
  std::vector<std::pair<std::vector<std::vector<int>>, int>> starts;
  const std::vector<std::vector<int>> empty(pb->cams,
                                            std::vector<int>(pb->layers, 0));
  for (int first = 0; first < std::min(pb->descent_orders, pb->cams); first++)
    starts.emplace_back(empty, first);
  if (pb->descent_warm && pb->descent_last.size() == empty.size()) {
    std::vector<std::vector<int>> warm = pb->descent_last;
    for (int k = 0; k < pb->cams; k++)
      for (int L = 1; L + 1 < pb->layers; L++) {
        const pd_cam_layer& cl = pb->cl[L][k];
        const int i = warm[k][L] - 2;
        if (i >= 0 && i < (int)cl.nodes.size() &&
            !(c[pb->nodes[cl.nodes[i]].col] < kInf))
          warm[k] = empty[k];
      }
    starts.emplace_back(warm, 0);
  }
  double best = kInf;
  std::vector<std::vector<int>> best_st;
  descend_from(pb, c, starts, deadline, &best, &best_st);
  if (best_st.empty()) return 0;
  const double replayed = point_value(pb, c, best_st, x);
  if (!(replayed < kInf)) return 0;
  *obj = replayed;
  pb->descent_last = best_st;
  return std::fabs(replayed - best) <= 1e-9 * (1.0 + std::fabs(replayed));
}
