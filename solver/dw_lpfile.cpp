#include "dw_lpfile.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

/* The reader accepts a strict subset of the format and gives up on
 * anything else, so that every file it accepts means to it exactly what it
 * means to GLPK's reader: no comments, no integer sections, no unnamed
 * rows, no constants in the objective, no word of the format used as a
 * name, no keyword anywhere but at the start of a line, and names and
 * numbers of the plain kind only. Tokens are split as GLPK splits them. */

namespace {

enum tok_kind {
  T_NAME,
  T_NUMBER,
  T_PLUS,
  T_MINUS,
  T_COLON,
  T_LE,
  T_GE,
  T_EQ,
  T_EOF,
  T_OTHER
};

struct token {
  tok_kind kind;
  std::string_view text;
  bool line_start; /* begins in the first column of its line */
  bool new_line;   /* is not on the line of the token before it */
};

/* Name characters of the plain kind; GLPK allows more, which this reader
 * leaves to it. */
struct name_chars {
  bool is[256] = {};
  constexpr name_chars() {
    for (int c = 0; c < 256; c++)
      is[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9') || c == '_' || c == '.';
  }
};
constexpr name_chars kNameChars;

/* By table: names are most of a file's bytes. */
bool name_char(char c) { return kNameChars.is[(unsigned char)c]; }

bool digit(char c) { return c >= '0' && c <= '9'; }

struct scanner {
  const char* begin;
  const char* p;
  const char* end;

  /* Skips blanks and line ends; any other control character (a tab, a
   * carriage return) ends the plain form. */
  bool skip_blanks(bool* new_line) {
    *new_line = p == begin;
    for (; p < end; p++) {
      if (*p == '\n')
        *new_line = true;
      else if (*p != ' ')
        return (unsigned char)*p > ' ';
    }
    return true;
  }

  token next() {
    token t{T_OTHER, {}, false, false};
    if (!skip_blanks(&t.new_line)) return t;
    t.line_start = p == begin || p[-1] == '\n';
    if (p == end) {
      t.kind = T_EOF;
      return t;
    }
    const char* s = p;
    if (digit(*p) || (*p == '.' && p + 1 < end && digit(p[1]))) {
      scan_number();
      /* "2x" or "1e" would be split differently by other readers. */
      if (p < end && *p != ' ' && *p != '\n') return t;
      t.kind = T_NUMBER;
    } else if (name_char(*p)) {
      while (p < end && name_char(*p)) p++;
      t.kind = T_NAME;
    } else {
      const char c = *p++;
      const char n = p < end ? *p : '\0';
      if (c == '+') t.kind = T_PLUS;
      if (c == '-') t.kind = T_MINUS;
      if (c == ':') t.kind = T_COLON;
      if (c == '=' && n != '<' && n != '>') t.kind = T_EQ;
      if ((c == '<' || c == '>') && n == '=') {
        p++;
        t.kind = c == '<' ? T_LE : T_GE;
      }
    }
    t.text = std::string_view(s, p - s);
    return t;
  }

  void scan_number() {
    while (p < end && digit(*p)) p++;
    if (p < end && *p == '.') {
      p++;
      while (p < end && digit(*p)) p++;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      if (q < end && (*q == '+' || *q == '-')) q++;
      if (q < end && digit(*q)) {
        while (q < end && digit(*q)) q++;
        p = q;
      }
    }
  }
};

/* The first n letters of a and word agree, in either case. */
bool same_word(std::string_view a, const char* word, size_t n) {
  for (size_t i = 0; i < n; i++) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool same_word(std::string_view a, const char* word) {
  return a.size() == strlen(word) && same_word(a, word, a.size());
}

/* GLPK takes a word in the first column of a line for a keyword when it
 * begins one ("e" is "end"), and a word elsewhere for "free" or
 * "infinity" in the same way; none of these is a plain name. */
bool reserved(std::string_view name) {
  static const std::string_view words[] = {"minimize", "minimum",
                                           "maximize", "maximum",
                                           "subject",  "such",
                                           "that",     "to",
                                           "st",       "s.t.",
                                           "bounds",   "bound",
                                           "generals", "general",
                                           "integers", "integer",
                                           "binaries", "binary",
                                           "end",      "free",
                                           "infinity", "semi-continuous",
                                           "semis"};
  char c = name[0];
  if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  if (strchr("mstbgief", c) == NULL) return false; /* the usual case */
  for (char d : name)
    if (digit(d)) return false; /* no word of the format has a digit */
  for (std::string_view w : words)
    if (name.size() <= w.size() && same_word(name, w.data(), name.size()))
      return true;
  return false;
}

/* A word of the format at the start of a line opens the next section. */
bool starts_section(const token& t) {
  return t.kind == T_NAME && t.line_start && reserved(t.text);
}

/* The longest name GLPK keeps. */
const size_t kMaxName = 255;

/* Numbers from here on are taken for infinite by some writers. */
const double kLargest = 1e30;

/* Names to numbers, open addressing in a table of a power of two: the
 * library's hash map took a third of the time of reading a file, nearly
 * all of it on the names of the terms. */
class name_table {
 public:
  explicit name_table(size_t expected) {
    size_t n = 16;
    while (n < 2 * expected) n *= 2;
    slots_.assign(n, slot{nullptr, 0, 0});
  }

  /* The number of name; a new name gets value, and *added says which. */
  int find_or_add(std::string_view name, int value, bool* added) {
    return find_or_add(name, hash(name), value, added);
  }

  /* The number of name, 0 when it has none; reads the table only. */
  int find(std::string_view name) const {
    const uint64_t h = hash(name);
    const uint32_t key = tag(h, name.size());
    for (size_t i = (size_t)h & (slots_.size() - 1);;
         i = (i + 1) & (slots_.size() - 1)) {
      const slot& s = slots_[i];
      if (s.text == nullptr) return 0;
      if (s.key == key && memcmp(s.text, name.data(), name.size()) == 0)
        return s.value;
    }
  }

  /* Asks for the cache line of name's first slot: on a file with more
   * names than the cache holds, nearly every lookup misses, and a list's
   * lookups then wait on their misses together rather than in turn. */
  void prefetch(uint64_t h) const {
    __builtin_prefetch(&slots_[(size_t)h & (slots_.size() - 1)]);
  }

  static uint64_t hash_of(std::string_view name) { return hash(name); }

  /* The same, h being hash_of(name). */
  int find_or_add(std::string_view name, uint64_t h, int value, bool* added) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const uint32_t key = tag(h, name.size());
    size_t i = (size_t)h & (slots_.size() - 1);
    for (;; i = (i + 1) & (slots_.size() - 1)) {
      slot& s = slots_[i];
      if (s.text == nullptr) {
        s = slot{name.data(), key, value};
        used_++;
        *added = true;
        return value;
      }
      if (s.key == key && memcmp(s.text, name.data(), name.size()) == 0) {
        *added = false;
        return s.value;
      }
    }
  }

 private:
  /* key: the name's length (at most kMaxName, 8 bits) under 24 bits of
   * its hash that the slot's place does not use, so that a slot of
   * another name is passed over without reading that name's text. */
  struct slot {
    const char* text; /* nullptr: empty */
    uint32_t key;
    int value;
  };
  std::vector<slot> slots_;
  size_t used_ = 0;

  static uint32_t tag(uint64_t h, size_t size) {
    return (uint32_t)(h >> 40) << 8 | (uint32_t)size;
  }

  /* Eight bytes a step, each step mixed by a multiplication; names are
   * short, so the tail is read a byte at a time. */
  static uint64_t hash(std::string_view s) {
    const uint64_t k = 0x9E3779B97F4A7C15ull;
    uint64_t h = s.size() * k;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t w;
      memcpy(&w, s.data() + i, 8);
      h = (h ^ w) * k;
      h ^= h >> 32;
    }
    uint64_t w = 0;
    for (size_t j = 0; i + j < s.size(); j++)
      w |= (uint64_t)(unsigned char)s[i + j] << (8 * j);
    h = (h ^ w) * k;
    return h ^ (h >> 29);
  }

  void grow() {
    std::vector<slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, slot{nullptr, 0, 0});
    used_ = 0;
    bool added;
    for (const slot& s : old)
      if (s.text != nullptr)
        find_or_add(std::string_view(s.text, s.key & 0xff), s.value, &added);
  }
};

/* A list of terms: entries [first, first + len) of plain_lp's ind and
 * val, in file order. */
struct term_list {
  size_t first, len;
};

/* Where a file names a column (id j > 0), a row (id -i, i from 1) or the
 * objective (id 0): the name's first byte and its length. */
struct name_use {
  uint32_t offset, len;
  int id;
};

struct row_data {
  std::string_view name;
  int type;
  double rhs;
  term_list terms;
};

struct plain_lp {
  int dir = GLP_MIN;
  std::string_view obj_name;
  std::vector<std::string_view> cols; /* [0..n) in order seen */
  name_table at{0};                   /* name: 1-based column */
  std::vector<double> obj;            /* [1..n] */
  term_list obj_terms;
  std::vector<row_data> rows;
  /* Every list of terms, one after the other; entry 0 unused, so that the
   * entry before a list can stand for GLPK's unused entry 0. */
  std::vector<int> ind{0};
  std::vector<double> val{0.0};
  std::vector<double> lb{0.0}, ub{0.0}; /* [1..n] */
  std::vector<char> bounded{0};         /* [1..n]: a bound line was read */
  std::vector<int> used_by{0}; /* [1..n]: the last list of terms using it */
  bool keep_uses = false;      /* fill uses, in the order of the text */
  std::vector<name_use> uses;
};

/* A name of a list of terms read but not yet looked up, and its hash. */
struct pending_name {
  std::string_view name;
  uint64_t hash;
};

class parser {
 public:
  parser(const char* begin, const char* end) : sc{begin, begin, end} {
    advance();
  }

  bool parse(plain_lp* lp) {
    lp_ = lp;
    if (!keyword(&lp->dir)) return false;
    if (!named(&lp->obj_name)) return false;
    use(lp->obj_name, 0);
    if (!terms(&lp->obj_terms)) return false;
    /* GLPK knows "Subject To" with one blank between the words only. */
    const char* subject_end = tok.text.data() + tok.text.size();
    if (!section("subject") || tok.text.data() != subject_end + 1 ||
        *subject_end != ' ' || !word("to"))
      return false;
    name_table row_names(lp->cols.size());
    while (tok.kind == T_NAME && !starts_section(tok)) {
      row_data r;
      bool added = false;
      if (!named(&r.name)) return false;
      row_names.find_or_add(r.name, 0, &added);
      if (!added) return false;
      use(r.name, -(int)(lp->rows.size() + 1));
      /* GLPK wants nothing after the right-hand side on its line. */
      if (!terms(&r.terms) || !relation(&r.type) || !number(&r.rhs) ||
          !tok.new_line)
        return false;
      for (size_t k = 0; k < r.terms.len; k++)
        if (lp->val[r.terms.first + k] == 0.0) return false;
      lp->rows.push_back(r);
    }
    if (lp->rows.empty()) return false; /* GLPK wants a row */
    if (at_section("bounds")) {
      advance();
      while (tok.kind != T_EOF && !starts_section(tok))
        if (!bound() || !tok.new_line) return false;
    }
    lp->obj.assign(lp->cols.size() + 1, 0.0);
    const term_list& o = lp->obj_terms;
    /* GLPK adds the objective's terms up from 0, which turns -0 into 0. */
    for (size_t k = o.first; k < o.first + o.len; k++)
      lp->obj[lp->ind[k]] = 0.0 + lp->val[k];
    return at_section("end") && finish();
  }

 private:
  scanner sc;
  token tok;
  plain_lp* lp_ = nullptr;
  int lists_ = 0;                     /* lists of terms read so far */
  std::vector<pending_name> pending_; /* of the list being read */
  int last_ = 0;                      /* column of the last term looked up */
  std::vector<int> this_list_, last_list_; /* their columns, in order */

  void advance() { tok = sc.next(); }

  void use(std::string_view name, int id) {
    if (!lp_->keep_uses) return;
    lp_->uses.push_back(name_use{(uint32_t)(name.data() - sc.begin),
                                 (uint32_t)name.size(), id});
  }

  bool at_section(const char* w) const {
    return tok.kind == T_NAME && tok.line_start && same_word(tok.text, w);
  }

  bool section(const char* w) {
    if (!at_section(w)) return false;
    advance();
    return true;
  }

  bool word(const char* w) {
    if (tok.kind != T_NAME || tok.line_start || !same_word(tok.text, w))
      return false;
    advance();
    return true;
  }

  bool keyword(int* dir) {
    if (section("minimize")) {
      *dir = GLP_MIN;
      return true;
    }
    if (section("maximize")) {
      *dir = GLP_MAX;
      return true;
    }
    return false;
  }

  /* A plain name that is no word of the format. */
  bool plain_name(std::string_view* name) {
    /* The scanner makes a token that starts with a digit a number. */
    if (tok.kind != T_NAME || reserved(tok.text) ||
        tok.text.size() > kMaxName || tok.text[0] == '.')
      return false;
    *name = tok.text;
    advance();
    return true;
  }

  bool named(std::string_view* name) {
    if (starts_section(tok) || !plain_name(name)) return false;
    /* A label's colon is on its line (else GLPK reads a term). */
    if (tok.kind != T_COLON || tok.new_line) return false;
    advance();
    return true;
  }

  int column(std::string_view name) {
    return column(name, name_table::hash_of(name));
  }

  int column(std::string_view name, uint64_t h) {
    bool added = false;
    const int j =
        lp_->at.find_or_add(name, h, (int)lp_->cols.size() + 1, &added);
    if (!added) return j;
    lp_->cols.push_back(name);
    lp_->used_by.resize(j + 1, 0);
    lp_->lb.resize(j + 1, 0.0);
    lp_->ub.resize(j + 1, DBL_MAX);
    lp_->bounded.resize(j + 1, 0);
    return j;
  }

  /* So many names are scanned, and their slots fetched, before the first
   * of them is looked up; the columns are still numbered in the order
   * the names come. */
  static const size_t kLookAhead = 16;

  /* Term j of list goes onto ind; false when list has j already. */
  bool take(int list, std::string_view name, int j) {
    if (lp_->used_by[j] == list) return false;
    lp_->used_by[j] = list;
    lp_->ind.push_back(j);
    use(name, j);
    last_ = j;
    this_list_.push_back(j);
    return true;
  }

  /* Looks up the pending names of list, in order, onto ind. */
  bool resolve(int list) {
    for (const pending_name& p : pending_)
      if (!take(list, p.name, column(p.name, p.hash))) return false;
    pending_.clear();
    return true;
  }

  /* The column that name, the list's term k, most likely is, tried before
   * the table, whose lookups miss the cache on a large file: the column
   * after the one at place k of the list before (a master's linking rows
   * name the blocks' columns of one number, row after row), else the
   * column after the last term's (an objective names the columns in
   * order). 0 when it is neither. */
  int predicted(std::string_view name, size_t k) const {
    const size_t n = lp_->cols.size();
    if (k < last_list_.size()) {
      const size_t g = (size_t)last_list_[k] + 1;
      if (g <= n && lp_->cols[g - 1] == name) return (int)g;
    }
    const size_t g = (size_t)last_ + 1;
    if (g <= n && lp_->cols[g - 1] == name) return (int)g;
    return 0;
  }

  /* [sign] [number] name, one or more, each variable once. */
  bool terms(term_list* t) {
    this_list_.clear();
    if (!list_terms(t)) return false;
    last_list_.swap(this_list_);
    return true;
  }

  bool list_terms(term_list* t) {
    t->first = lp_->ind.size();
    t->len = 0;
    const int list = ++lists_;
    pending_.clear();
    for (bool first = true;; first = false) {
      double sign = 1.0;
      if (!take_sign(&sign) && !first) return resolve(list);
      double coef = 1.0;
      if (tok.kind == T_NUMBER && !value(&coef)) return false;
      std::string_view name;
      if (starts_section(tok) || !plain_name(&name)) return false;
      /* A guess is taken only with no name pending, so that ind keeps the
       * order of the terms. */
      const int guess = pending_.empty() ? predicted(name, t->len) : 0;
      if (guess > 0) {
        if (!take(list, name, guess)) return false;
      } else {
        const uint64_t h = name_table::hash_of(name);
        lp_->at.prefetch(h);
        pending_.push_back(pending_name{name, h});
        if (pending_.size() == kLookAhead && !resolve(list)) return false;
      }
      lp_->val.push_back(sign * coef);
      t->len++;
      if ((tok.kind == T_NAME && !starts_section(tok)) || tok.kind == T_NUMBER)
        return false;
      if (tok.kind != T_PLUS && tok.kind != T_MINUS) return resolve(list);
    }
  }

  bool relation(int* type) {
    if (tok.kind == T_LE)
      *type = GLP_UP;
    else if (tok.kind == T_GE)
      *type = GLP_LO;
    else if (tok.kind == T_EQ)
      *type = GLP_FX;
    else
      return false;
    advance();
    return true;
  }

  /* A "+" or "-" sets *sign and is taken; returns whether there was one. */
  bool take_sign(double* sign) {
    if (tok.kind != T_PLUS && tok.kind != T_MINUS) return false;
    *sign = tok.kind == T_MINUS ? -1.0 : 1.0;
    advance();
    return true;
  }

  bool number(double* v) {
    double sign = 1.0;
    take_sign(&sign);
    if (tok.kind != T_NUMBER || !value(v)) return false;
    *v *= sign;
    return true;
  }

  /* The number token's value, as strtod gives it; one that is out of
   * range, rounds to 0 or is large enough to stand for infinity is left
   * to GLPK. */
  bool value(double* v) {
    /* from_chars rounds as strtod does (to the nearest), several times
     * faster; it reports overflow and underflow as out of range. */
    const char* end = tok.text.data() + tok.text.size();
    const std::from_chars_result r = std::from_chars(tok.text.data(), end, *v);
    if (r.ec != std::errc() || r.ptr != end || !(fabs(*v) < kLargest))
      return false;
    if (fabs(*v) < DBL_MIN) *v = 0.0; /* as GLPK reads a subnormal number */
    advance();
    return true;
  }

  /* "l <= x", "l <= x <= u", "x >= l", "x <= u" (u not negative),
   * "x = v" or "x free", once for each variable; a variable that no row
   * has is a new column, as in GLPK. */
  bool bound() {
    double l = 0.0, u = DBL_MAX;
    std::string_view name;
    if (tok.kind == T_NAME) {
      if (starts_section(tok) || !plain_name(&name)) return false;
      if (tok.kind == T_NAME && !tok.line_start &&
          same_word(tok.text, "free")) {
        advance();
        l = -DBL_MAX;
      } else {
        const tok_kind rel = tok.kind;
        advance();
        double v;
        if (!number(&v)) return false;
        if (rel == T_GE)
          l = v;
        else if (rel == T_LE && v >= 0.0)
          u = v;
        else if (rel == T_EQ)
          l = u = v;
        else
          return false;
      }
    } else {
      if (!number(&l) || tok.kind != T_LE) return false;
      advance();
      if (!plain_name(&name)) return false;
      if (tok.kind == T_LE) {
        advance();
        if (!number(&u) || u < l) return false;
      }
    }
    const int j = column(name);
    use(name, j);
    if (lp_->bounded[j]) return false;
    lp_->bounded[j] = 1;
    lp_->lb[j] = l;
    lp_->ub[j] = u;
    return true;
  }

  /* "End" ends the last line of the file. */
  bool finish() {
    const char* after = tok.text.data() + tok.text.size();
    return sc.end - after == 1 && *after == '\n';
  }
};

}  // namespace

/* Makes lp (erased first) the objective and columns of d, with the names
 * given: obj_name for the objective, cols[j - 1] for column j. */
static void build_columns(glp_prob* lp, const plain_lp& d,
                          std::string_view obj_name,
                          const std::vector<std::string_view>& cols) {
  glp_erase_prob(lp);
  glp_set_obj_dir(lp, d.dir);
  std::string name(obj_name); /* GLPK takes names ending in '\0' */
  glp_set_obj_name(lp, name.c_str());
  const int n = (int)cols.size();
  if (n > 0) glp_add_cols(lp, n);
  for (int j = 1; j <= n; j++) {
    glp_set_col_name(lp, j, name.assign(cols[j - 1]).c_str());
    glp_set_obj_coef(lp, j, d.obj[j]);
    const double l = d.lb[j], u = d.ub[j];
    int type = GLP_DB;
    if (l == -DBL_MAX && u == DBL_MAX)
      type = GLP_FR;
    else if (u == DBL_MAX)
      type = GLP_LO;
    else if (l == -DBL_MAX)
      type = GLP_UP;
    else if (l == u)
      type = GLP_FX;
    glp_set_col_bnds(lp, j, type, l, u);
  }
}

/* The problem of d; without rows, only its columns (names, costs and
 * bounds) and objective. */
static void build(glp_prob* lp, const plain_lp& d, bool with_rows) {
  build_columns(lp, d, d.obj_name, d.cols);
  if (!with_rows) return;
  const int m = (int)d.rows.size();
  std::string name;
  if (m > 0) glp_add_rows(lp, m);
  for (int i = 1; i <= m; i++) {
    const row_data& r = d.rows[i - 1];
    glp_set_row_name(lp, i, name.assign(r.name).c_str());
    glp_set_row_bnds(lp, i, r.type, r.rhs, r.rhs);
    glp_set_mat_row(lp, i, (int)r.terms.len, d.ind.data() + r.terms.first - 1,
                    d.val.data() + r.terms.first - 1);
  }
  /* GLPK's reader leaves the entries of every row and column in the order
   * of their indices. */
  glp_sort_matrix(lp);
}

/* Sorts a row's terms by column, carrying the coefficients along; rows
 * are short, so insertion sort. */
static void sort_terms(int* ind, double* val, size_t len) {
  for (size_t k = 1; k < len; k++) {
    const int j = ind[k];
    const double v = val[k];
    size_t i = k;
    for (; i > 0 && ind[i - 1] > j; i--) {
      ind[i] = ind[i - 1];
      val[i] = val[i - 1];
    }
    ind[i] = j;
    val[i] = v;
  }
}

/* The line ends of a text, found by memchr, which looks at many bytes a
 * step. */
static int count_lines(const std::string& text) {
  int lines = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while ((p = (const char*)memchr(p, '\n', end - p)) != NULL) {
    lines++;
    p++;
  }
  return lines;
}

static bool read_whole(const char* file_name, std::string* text) {
  FILE* f = fopen(file_name, "rb");
  if (f == NULL) return false;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && st.st_size > 0)
    text->reserve((size_t)st.st_size);
  char chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, f)) > 0;)
    text->append(chunk, got);
  const bool failed = ferror(f) != 0;
  fclose(f);
  return !failed;
}

static std::string plural(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

/* GLPK reads and writes a file whose name ends in ".gz" compressed. */
static bool compressed(const char* file_name) {
  const size_t n = strlen(file_name);
  return n >= 3 && strcmp(file_name + n - 3, ".gz") == 0;
}

/* A parsed file: its text, which the names point into, and what was read
 * from it. */
struct dw_plain_file {
  std::string text;
  plain_lp d;
  int lines = 0;
  int nnz = 0;
};

/* glp_read_lp's report lines on a file of f's size. */
static std::string report(const dw_plain_file* f, const char* file_name) {
  return std::string("Reading problem data from '") + file_name + "'...\n" +
         plural((int)f->d.rows.size(), "row") + ", " +
         plural((int)f->d.cols.size(), "column") + ", " +
         plural(f->nnz, "non-zero") + "\n" + std::to_string(f->lines) +
         " lines were read\n";
}

/* Parses text, the bytes of file_name, taking it over. */
static dw_plain_file* parse_text(const char* file_name, std::string* text,
                                 std::string* said, bool keep_uses) {
  dw_plain_file* f = new dw_plain_file;
  f->text.swap(*text);
  /* A start below the names a file of this size holds (a block file of
   * 12 MB has about 67,000 columns, a master of 39 MB 119,000): the table
   * doubles when it fills, and a table larger than its names need spreads
   * their lookups over more memory than the cache holds, which cost more
   * than the doublings. */
  f->d.at = name_table(f->text.size() / 1024);
  f->d.keep_uses = keep_uses && f->text.size() < UINT32_MAX;
  parser p(f->text.data(), f->text.data() + f->text.size());
  if (!p.parse(&f->d)) {
    delete f;
    return NULL;
  }
  /* The entries of a row in column order, as GLPK keeps them: two files
   * that differ only in the order of a row's terms then compare equal. */
  for (row_data& r : f->d.rows)
    sort_terms(&f->d.ind[r.terms.first], &f->d.val[r.terms.first], r.terms.len);
  for (const row_data& r : f->d.rows) f->nnz += (int)r.terms.len;
  f->lines = count_lines(f->text);
  *said += report(f, file_name);
  return f;
}

bool dw_read_lp_text(const char* file_name, std::string* text) {
  text->clear();
  return !compressed(file_name) && read_whole(file_name, text);
}

dw_plain_file* dw_parse_plain_lp(const char* file_name, std::string* said) {
  std::string text;
  if (!dw_read_lp_text(file_name, &text)) return NULL;
  return parse_text(file_name, &text, said, false);
}

dw_plain_file* dw_parse_plain_pattern(const char* file_name, std::string* text,
                                      std::string* said) {
  return parse_text(file_name, text, said, true);
}

/* The name that starts text[at], when it is a plain one: a run of name
 * characters that the scanner takes for a name (no digit or '.' first),
 * no longer than GLPK keeps and no word of the format. */
static bool plain_name_at(const std::string& text, size_t at,
                          std::string_view* name) {
  size_t k = at;
  while (k < text.size() && name_char(text[k])) k++;
  if (k == at || k - at > kMaxName || digit(text[at]) || text[at] == '.')
    return false;
  *name = std::string_view(text.data() + at, k - at);
  return !reserved(*name);
}

/* A check that names are distinct, in any order: the names are looked up
 * some at a time, their slots fetched before, as the parser does. */
class distinct_names {
 public:
  explicit distinct_names(size_t expected) : table_(expected) {}

  /* False when name, or a name still pending, was added before. */
  bool add(std::string_view name) {
    const uint64_t h = name_table::hash_of(name);
    table_.prefetch(h);
    pending_[count_++] = pending_name{name, h};
    return count_ < kBatch || flush();
  }

  bool flush() {
    bool added = false;
    for (size_t k = 0; k < count_; k++) {
      table_.find_or_add(pending_[k].name, pending_[k].hash, 0, &added);
      if (!added) return false;
    }
    count_ = 0;
    return true;
  }

 private:
  static const size_t kBatch = 16;
  name_table table_;
  pending_name pending_[kBatch];
  size_t count_ = 0;
};

/* Compares text with the text of pattern name by name: the bytes between
 * two names (and before the first, after the last) must be the same, so
 * that the scanner splits both texts into the same tokens but for the
 * names; each name of text must be plain, the same at every place where
 * pattern has the same column, and new (among columns, and among rows) at
 * a column's or row's first place. The parser then reads from text
 * pattern's problem with text's names, which go to *cols and *obj_name. */
static bool renamed(const dw_plain_file* pattern, const std::string& text,
                    std::vector<std::string_view>* cols,
                    std::string_view* obj_name) {
  const std::string& base = pattern->text;
  const plain_lp& d = pattern->d;
  cols->assign(d.cols.size(), std::string_view());
  distinct_names col_names(d.cols.size()), row_names(d.rows.size());
  size_t pa = 0, pb = 0; /* where base and text are compared from */
  for (const name_use& u : d.uses) {
    const size_t gap = u.offset - pa;
    if (text.size() - pb < gap ||
        memcmp(base.data() + pa, text.data() + pb, gap) != 0)
      return false;
    pb += gap;
    pa = (size_t)u.offset + u.len;
    std::string_view name;
    if (!plain_name_at(text, pb, &name)) return false;
    pb += name.size();
    if (u.id > 0) {
      std::string_view& col = (*cols)[u.id - 1];
      if (col.data() != nullptr) {
        if (col != name) return false;
      } else {
        if (!col_names.add(name)) return false;
        col = name;
      }
    } else if (u.id < 0) {
      if (!row_names.add(name)) return false;
    } else {
      *obj_name = name;
    }
  }
  return col_names.flush() && row_names.flush() &&
         text.size() - pb == base.size() - pa &&
         memcmp(base.data() + pa, text.data() + pb, base.size() - pa) == 0;
}

int dw_read_renamed_columns(glp_prob* lp, const dw_plain_file* pattern,
                            const std::string& text, const char* file_name,
                            std::string* said) {
  if (pattern == NULL || !pattern->d.keep_uses) return 0;
  std::vector<std::string_view> cols;
  std::string_view obj_name;
  if (!renamed(pattern, text, &cols, &obj_name)) return 0;
  build_columns(lp, pattern->d, obj_name, cols);
  *said += report(pattern, file_name);
  return 1;
}

void dw_build_plain_lp(glp_prob* lp, const dw_plain_file* f) {
  build(lp, f->d, true);
}

void dw_build_plain_columns(glp_prob* lp, const dw_plain_file* f) {
  build(lp, f->d, false);
}

bool dw_same_rows(const dw_plain_file* a, const dw_plain_file* b) {
  const plain_lp &x = a->d, &y = b->d;
  if (x.cols.size() != y.cols.size() || x.rows.size() != y.rows.size())
    return false;
  for (size_t i = 0; i < x.rows.size(); i++) {
    const row_data &r = x.rows[i], &s = y.rows[i];
    if (r.type != s.type || r.rhs != s.rhs || r.terms.len != s.terms.len)
      return false;
    const size_t len = r.terms.len * sizeof(int);
    if (memcmp(&x.ind[r.terms.first], &y.ind[s.terms.first], len) != 0)
      return false;
    for (size_t k = 0; k < r.terms.len; k++)
      if (x.val[r.terms.first + k] != y.val[s.terms.first + k]) return false;
  }
  return true;
}

bool dw_plain_rows_admit_zero(const dw_plain_file* f) {
  for (const row_data& r : f->d.rows) {
    if (r.type == GLP_UP && r.rhs < 0.0) return false;
    if (r.type == GLP_LO && r.rhs > 0.0) return false;
    if (r.type == GLP_FX && r.rhs != 0.0) return false;
  }
  return true;
}

void dw_keep_plain_names(dw_plain_file* f) {
  plain_lp& d = f->d;
  std::vector<row_data>().swap(d.rows);
  std::vector<int>().swap(d.ind);
  std::vector<double>().swap(d.val);
  std::vector<double>().swap(d.obj);
  std::vector<double>().swap(d.lb);
  std::vector<double>().swap(d.ub);
  std::vector<char>().swap(d.bounded);
  std::vector<int>().swap(d.used_by);
  std::vector<name_use>().swap(d.uses);
}

int dw_plain_column(const dw_plain_file* f, const char* name) {
  const size_t n = strlen(name);
  if (n == 0 || n > kMaxName) return 0;
  return f->d.at.find(std::string_view(name, n));
}

void dw_free_plain_lp(dw_plain_file* f) { delete f; }

int dw_read_plain_lp(glp_prob* lp, const char* file_name, std::string* said) {
  std::string lines;
  dw_plain_file* f = dw_parse_plain_lp(file_name, &lines);
  if (f == NULL) return 0;
  dw_build_plain_lp(lp, f);
  dw_free_plain_lp(f);
  *said += lines;
  return 1;
}

/* ------------------------------------------------------------------------ */
/* Writing                                                                   */
/* ------------------------------------------------------------------------ */

namespace {

/* GLPK's writer breaks a line before a piece that would take it past this
 * many characters. */
const size_t kLineWidth = 72;

/* A name that GLPK's writer writes as it is, and its reader reads back. */
bool plain_written_name(const char* name) {
  if (name == NULL || name[0] == '\0' || digit(name[0]) || name[0] == '.')
    return false;
  const size_t n = strlen(name);
  if (n > kMaxName) return false;
  for (size_t i = 0; i < n; i++)
    if (!name_char(name[i])) return false;
  return true;
}

/* %.15g, as GLPK's writer prints numbers; to_chars gives the same text
 * (C++17 defines it so) several times faster. */
size_t number_text(double v, char* buf) {
  return (
      size_t)(std::to_chars(buf, buf + 32, v, std::chars_format::general, 15)
                  .ptr -
              buf);
}

/* Lines as GLPK's writer fills them: pieces are appended to the current
 * line until the next one would not fit; a piece longer than a line has
 * one of its own. */
class lp_text {
 public:
  explicit lp_text(size_t expected) { text_.reserve(expected); }
  void piece(const char* s, size_t n) {
    if (line_ > 0 && line_ + n > kLineWidth) flush();
    text_.append(s, n);
    line_ += n;
  }
  void piece(const std::string& s) { piece(s.data(), s.size()); }
  /* Appends to the current line whatever its length. */
  void glue(const std::string& s) {
    text_ += s;
    line_ += s.size();
  }
  void flush() {
    text_ += '\n';
    line_ = 0;
  }
  void line(const std::string& s) {
    text_ += s;
    flush();
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  size_t line_ = 0; /* characters of the line being filled */
};

/* " + 2 x", " - x" and the like: a term of a row or of the objective. */
void term(lp_text* out, double v, const char* name) {
  char buf[kMaxName + 48];
  char* p = buf;
  *p++ = ' ';
  *p++ = v < 0.0 ? '-' : '+';
  *p++ = ' ';
  if (fabs(v) != 1.0) {
    p += number_text(fabs(v), p);
    *p++ = ' ';
  }
  const size_t n = strlen(name);
  memcpy(p, name, n);
  out->piece(buf, (size_t)(p - buf) + n);
}

/* " <= 4" and the like. */
void relation(lp_text* out, const char* rel, double rhs) {
  char buf[48];
  const size_t n = strlen(rel);
  memcpy(buf, rel, n);
  out->piece(buf, n + number_text(rhs, buf + n));
}

std::string number_text(double v) {
  char buf[32];
  return std::string(buf, number_text(v, buf));
}

/* The objective row names a column that has a cost, and, with cost 0, one
 * that no row has (so that a reader still finds it). */
bool objective_term(glp_prob* lp, int j) {
  return glp_get_obj_coef(lp, j) != 0.0 ||
         glp_get_mat_col(lp, j, NULL, NULL) == 0;
}

/* What the plain form asks of the names, row types and objective (a zero
 * entry in a row is found while writing it). */
bool writable(glp_prob* lp) {
  const int m = glp_get_num_rows(lp), n = glp_get_num_cols(lp);
  if (m == 0 || n == 0) return false;
  const char* obj = glp_get_obj_name(lp);
  if (obj != NULL && !plain_written_name(obj)) return false;
  const char* prob = glp_get_prob_name(lp);
  if (prob != NULL && strchr(prob, '*') != NULL) return false;
  bool any_term = false;
  for (int j = 1; j <= n; j++) {
    if (!plain_written_name(glp_get_col_name(lp, j))) return false;
    any_term = any_term || objective_term(lp, j);
  }
  if (!any_term) return false;
  for (int i = 1; i <= m; i++) {
    const int type = glp_get_row_type(lp, i);
    if (type != GLP_UP && type != GLP_LO && type != GLP_FX) return false;
    if (!plain_written_name(glp_get_row_name(lp, i))) return false;
  }
  return true;
}

void write_objective(glp_prob* lp, lp_text* out) {
  const char* prob = glp_get_prob_name(lp);
  out->line(std::string("\\* Problem: ") + (prob ? prob : "Unknown") + " *\\");
  out->line("");
  out->line(glp_get_obj_dir(lp) == GLP_MAX ? "Maximize" : "Minimize");
  const char* obj = glp_get_obj_name(lp);
  out->piece(std::string(" ") + (obj ? obj : "obj") + ":");
  for (int j = 1; j <= glp_get_num_cols(lp); j++) {
    if (!objective_term(lp, j)) continue;
    const double c = glp_get_obj_coef(lp, j);
    if (c == 0.0)
      out->piece(std::string(" + 0 ") + glp_get_col_name(lp, j));
    else
      term(out, c, glp_get_col_name(lp, j));
  }
  out->flush();
  const double constant = glp_get_obj_coef(lp, 0);
  if (constant != 0.0)
    out->line("\\* constant term = " + number_text(constant) + " *\\");
  out->line("");
}

/* A row without entries is written with column 1 at 0 next to its name,
 * however long the line gets, as GLPK writes it.
 * Returns false at a zero entry. */
bool write_rows(glp_prob* lp, lp_text* out, std::vector<int>* ind,
                std::vector<double>* val) {
  out->line("Subject To");
  for (int i = 1; i <= glp_get_num_rows(lp); i++) {
    out->piece(std::string(" ") + glp_get_row_name(lp, i) + ":");
    const int len = glp_get_mat_row(lp, i, ind->data(), val->data());
    if (len == 0) out->glue(std::string(" 0 ") + glp_get_col_name(lp, 1));
    for (int k = 1; k <= len; k++) {
      if ((*val)[k] == 0.0) return false;
      term(out, (*val)[k], glp_get_col_name(lp, (*ind)[k]));
    }
    const int type = glp_get_row_type(lp, i);
    if (type == GLP_UP)
      relation(out, " <= ", glp_get_row_ub(lp, i));
    else if (type == GLP_LO)
      relation(out, " >= ", glp_get_row_lb(lp, i));
    else
      relation(out, " = ", glp_get_row_lb(lp, i));
    out->flush();
  }
  out->line("");
  return true;
}

void write_columns(glp_prob* lp, lp_text* out) {
  const int n = glp_get_num_cols(lp);
  bool header = false;
  for (int j = 1; j <= n; j++) {
    const std::string name = glp_get_col_name(lp, j);
    const double lb = glp_get_col_lb(lp, j), ub = glp_get_col_ub(lp, j);
    std::string s;
    switch (glp_get_col_type(lp, j)) {
      case GLP_FR:
        s = " " + name + " free";
        break;
      case GLP_LO:
        if (lb != 0.0) s = " " + name + " >= " + number_text(lb);
        break;
      case GLP_UP:
        s = " -Inf <= " + name + " <= " + number_text(ub);
        break;
      case GLP_DB:
        s = " " + number_text(lb) + " <= " + name + " <= " + number_text(ub);
        break;
      default:
        s = " " + name + " = " + number_text(lb);
        break;
    }
    if (s.empty()) continue;
    if (!header) out->line("Bounds");
    header = true;
    out->line(s);
  }
  if (header) out->line("");
  header = false;
  for (int j = 1; j <= n; j++) {
    if (glp_get_col_kind(lp, j) == GLP_CV) continue;
    if (!header) out->line("Generals");
    header = true;
    out->line(std::string(" ") + glp_get_col_name(lp, j));
  }
  if (header) out->line("");
  out->line("End");
}

}  // namespace

int dw_write_plain_lp(glp_prob* lp, const char* file_name, std::string* said) {
  if (compressed(file_name) || !writable(lp)) return 0;
  const int width = glp_get_num_cols(lp) + 1;
  std::vector<int> ind(width);
  std::vector<double> val(width);
  /* About a line for each row and column, and a term for each entry. */
  lp_text out(32 * ((size_t)glp_get_num_nz(lp) + 2 * (size_t)width +
                    (size_t)glp_get_num_rows(lp)));
  write_objective(lp, &out);
  if (!write_rows(lp, &out, &ind, &val)) return 0;
  write_columns(lp, &out);
  const std::string& text = out.text();
  FILE* f = fopen(file_name, "w");
  if (f == NULL) return 0;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = fclose(f) == 0 && ok;
  if (!ok) return 0;
  const int lines = count_lines(text);
  *said += std::string("Writing problem data to '") + file_name + "'...\n";
  *said += std::to_string(lines) + " lines were written\n";
  return 1;
}
