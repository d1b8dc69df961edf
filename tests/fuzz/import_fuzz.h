// What the two harnesses of multiview_import share: a dataset of two views
// in the scratch directory, made from the bundled example, whose files a
// harness replaces with its input one at a time.
#ifndef TESTS_FUZZ_IMPORT_FUZZ_H
#define TESTS_FUZZ_IMPORT_FUZZ_H

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_file.h"
#include "tool_main.h"

int multiview_import_main(int argc, char** argv);

namespace fuzz {

class ImportDataset {
 public:
  std::string root;  // the dataset, with a trailing separator
  std::string out;   // where the importer writes
  // Example file name (under examples/multiview/) -> content.
  static std::string example(const std::string& name) {
    const std::string path = std::string(EXAMPLES_DIR) + "/multiview/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::perror(path.c_str());
      std::abort();
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Writes content as the dataset's file name (a path under the dataset).
  void put(const std::string& name, const std::string& content) {
    writeScratch("mv/" + name, content.data(), content.size());
  }
  // Puts the example's file name back.
  void restore(const std::string& name) { put(name, example(name)); }
  int run() {
    return runMain(multiview_import_main, "multiview_import",
                   {"--out", out, "--name", "f", root});
  }
};

// The example's first frame and both views' calibration.
inline ImportDataset& importDataset() {
  static ImportDataset* const d = [] {
    ImportDataset* set = new ImportDataset();
    set->root = scratchSubdir("mv");
    scratchSubdir("mv/annotations");
    scratchSubdir("mv/calibrations");
    scratchSubdir("mv/calibrations/intrinsic");
    scratchSubdir("mv/calibrations/extrinsic");
    set->out = scratchSubdir("mv_out");
    for (const char* name :
         {"annotations/00000000.json", "calibrations/intrinsic/intr_View1.xml",
          "calibrations/intrinsic/intr_View2.xml",
          "calibrations/extrinsic/extr_View1.xml",
          "calibrations/extrinsic/extr_View2.xml"}) {
      set->restore(name);
    }
    // What the importer writes, for the clean-up at exit.
    for (const char* name :
         {"f_1.txt", "f_2.txt", "f_gt_1.txt", "f_gt_2.txt", "f_truth.txt"}) {
      Scratch::get().path(std::string("mv_out/") + name);
    }
    return set;
  }();
  return *d;
}

}  // namespace fuzz

#endif  // TESTS_FUZZ_IMPORT_FUZZ_H
