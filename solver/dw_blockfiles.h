/* Reading of the block files. On a tracking window they are the same
 * problem up to the names of their rows and columns (one per person), and
 * only the blocks that price for a group need the rows: so a block whose
 * file has the rows of a block of smaller number read before keeps its
 * columns alone, and reads its rows only when it comes to price. */
#ifndef SOLVER_DW_BLOCKFILES_H
#define SOLVER_DW_BLOCKFILES_H

#include <glpk.h>

/// Before the workers start: n blocks; with share 0 every block is read
/// whole, as read_lp_file reads it.
void block_files_init(int n, int share);
/// After the workers have been joined.
void block_files_free(void);

/// Worker s reads file_name into lp, returning what read_lp_file returns.
/// The blocks read in the order of their numbers, as many at a time as
/// the process has CPUs. A plain file with the same rows as the file of a
/// block of smaller number gives lp its objective and columns only (names,
/// costs, bounds); its report lines are the whole file's.
int read_block_file(int s, const char* file_name, glp_prob* lp);

/// Blocks of one class have the same rows (dw_same_rows): the smallest
/// block number of the class; -1 for a block that GLPK's reader read.
int block_file_class(int s);

/// 1 while block s has its columns only.
int block_file_thin(int s);

/// Every row of block s holds at x = 0 (1 for a block that has its rows,
/// which the caller then checks itself).
int block_rows_admit_zero(int s);

/// Gives lp, block s's problem, the rows of its file when it has its
/// columns only, keeping every column's cost and bounds as they are. 1
/// when lp has its rows; 0 (message printed) when the file could not be
/// read again.
int block_file_complete(int s, const char* file_name, glp_prob* lp);

#endif /* SOLVER_DW_BLOCKFILES_H */
