/* Fast reading and writing of the plain CPLEX LP files that every run of
 * the solver reads and writes. GLPK's reader and writer took about a
 * quarter of a small run; these give the same problem objects and the same
 * files, with the same report lines, and leave anything else to GLPK. */
#ifndef DW_LPFILE_H
#define DW_LPFILE_H

#include <glpk.h>

#include <string>

/// Reads file_name into lp (erased first) when the file has the plain form:
/// "Minimize" or "Maximize", a named objective, "Subject To" with named
/// rows of distinct variables and non-zero coefficients, an optional
/// "Bounds" section with at most one bound per variable, and "End" on the
/// last line. The problem, and the lines appended to *said, are those of
/// glp_read_lp. Returns 1 when read; 0 when the file cannot be opened, is
/// compressed (".gz") or has any other form, with lp and *said untouched.
int dw_read_plain_lp(glp_prob* lp, const char* file_name, std::string* said);

/// A plain file parsed but not yet made a problem object.
struct dw_plain_file;

/// Parses file_name when it has the plain form of dw_read_plain_lp, and
/// appends glp_read_lp's report lines to *said; NULL (and *said
/// untouched) otherwise. Free the result with dw_free_plain_lp.
dw_plain_file* dw_parse_plain_lp(const char* file_name, std::string* said);
/// Puts the bytes of file_name in *text; false when the file cannot be
/// read or is compressed (".gz").
bool dw_read_lp_text(const char* file_name, std::string* text);
/// As dw_parse_plain_lp on text, the bytes of file_name (taken over, *text
/// left empty), keeping where the file names its rows, columns and
/// objective, for dw_read_renamed_columns.
dw_plain_file* dw_parse_plain_pattern(const char* file_name, std::string* text,
                                      std::string* said);
/// When text, the bytes of file_name, is the text of pattern (from
/// dw_parse_plain_pattern) with other names of rows, columns and objective,
/// used consistently, makes lp (erased first) its problem without rows, as
/// dw_build_plain_columns would, appends glp_read_lp's report lines to
/// *said and returns 1: the file is pattern's problem by other names,
/// compared but not parsed. 0 for any other text, with lp and *said
/// untouched.
int dw_read_renamed_columns(glp_prob* lp, const dw_plain_file* pattern,
                            const std::string& text, const char* file_name,
                            std::string* said);
/// Makes lp (erased first) the problem of f, as glp_read_lp would.
void dw_build_plain_lp(glp_prob* lp, const dw_plain_file* f);
/// Makes lp (erased first) the problem of f without its rows: its
/// objective, and its columns with their names, costs and bounds.
void dw_build_plain_columns(glp_prob* lp, const dw_plain_file* f);
/// The two files have as many columns and the same rows: type, right-hand
/// side and coefficients, the columns numbered in the order each file
/// first names them; row and column names, costs and bounds aside.
bool dw_same_rows(const dw_plain_file* a, const dw_plain_file* b);
/// Every row of f holds at x = 0.
bool dw_plain_rows_admit_zero(const dw_plain_file* f);
/// Frees what f holds but its text and its names of columns, which
/// dw_plain_column still finds; f can then be made a problem no more.
void dw_keep_plain_names(dw_plain_file* f);
/// The number of the column of f named name, 0 when there is none; the
/// file is only read, so threads may look up at the same time.
int dw_plain_column(const dw_plain_file* f, const char* name);
void dw_free_plain_lp(dw_plain_file* f);

/// Writes lp to file_name as glp_write_lp would, byte for byte, when lp has
/// the plain form: rows and columns all named with plain names, rows of
/// the types <=, >= and = with non-zero coefficients only, and an
/// objective row with a term. Appends glp_write_lp's report lines to *said.
/// Returns 1 when written; 0 when lp has any other form, the file is to be
/// compressed (".gz") or could not be written whole, for glp_write_lp to
/// write or report.
int dw_write_plain_lp(glp_prob* lp, const char* file_name, std::string* said);

#endif
