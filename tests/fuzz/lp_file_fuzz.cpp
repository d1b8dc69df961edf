// Feeds the fast LP reader and writer arbitrary files, with GLPK's reader
// and writer as the oracle: a file that the fast reader takes must be one
// that GLPK's reader takes, into the same problem object with the same
// report lines; and what GLPK read must be written by the fast writer, if
// at all, byte for byte as GLPK writes it. The seeds are plain files of
// the kinds the solver reads, so that mutations probe the edges of the
// plain form.
#include <glpk.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "lp_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeScratch("input.lp", data, size);
  const lp_object::reading fast = lp_object::readFast(path);
  const lp_object::reading glpk = lp_object::readGlpk(path);
  if (fast.accepted) {
    FUZZ_CHECK(glpk.accepted);
    FUZZ_CHECK(fast.said == glpk.said);
    FUZZ_CHECK(fast.dump == glpk.dump);
  } else {
    FUZZ_CHECK(fast.said.empty());
  }
  if (!glpk.accepted) return 0;
  glp_term_out(GLP_OFF);
  glp_prob* lp = glp_create_prob();
  glp_read_lp(lp, NULL, path.c_str());
  const lp_object::writing mine =
      lp_object::writeFast(lp, fuzz::Scratch::get().path("fast.lp"));
  if (mine.written) {
    const lp_object::writing theirs =
        lp_object::writeGlpk(lp, fuzz::Scratch::get().path("glpk.lp"));
    FUZZ_CHECK(theirs.written && theirs.text == mine.text);
  }
  glp_delete_prob(lp);
  glp_term_out(GLP_ON);
  return 0;
}
