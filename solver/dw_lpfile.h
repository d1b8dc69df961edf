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

/// Writes lp to file_name as glp_write_lp would, byte for byte, when lp has
/// the plain form: rows and columns all named with plain names, rows of
/// the types <=, >= and = with non-zero coefficients only, and an
/// objective row with a term. Appends glp_write_lp's report lines to *said.
/// Returns 1 when written; 0 when lp has any other form, the file is to be
/// compressed (".gz") or could not be written whole, for glp_write_lp to
/// write or report.
int dw_write_plain_lp(glp_prob* lp, const char* file_name, std::string* said);

#endif
