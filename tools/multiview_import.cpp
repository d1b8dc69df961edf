// Importer: turns a multi-camera dataset laid out as per-frame JSON box
// annotations plus per-view calibration files into the tracker's detection
// files, with the ground position of each box found by back-projecting its
// foot point onto the ground plane, and writes the annotated identities as
// truth files for the scorer.
#include <tinyxml2.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lens.h"
#include "tool_args.h"

namespace {

namespace fs = std::filesystem;

// A run turns calibration files into one lens::Camera per view, then fills a vector of Frame from
// either JSON annotations or a detector's box files, and only then writes text output. Both
// readers send each box they keep through groundOf, which adds the ground position. A view's index
// in the camera vector is its view number, and a frame's index in the frame vector is its block
// number, so all writers must see both in the order they were read. Options changes on the way:
// the layout check may set directories and unit scale before calibration is read, and the detector
// reader may set fps before time stamps are computed.
const char kUsage[] =
    "Usage: multiview_import [options] DATASET\n"
    "Reads a multi-camera dataset and writes, in OUT_DIR, the tracker's\n"
    "detection files NAME_<n>.txt for every view n = 1, 2, ..., the truth\n"
    "file NAME_truth.txt (the layout scenegen writes, for trackscore\n"
    "--truth and trackplot --truth), per view NAME_gt_<n>.txt (the\n"
    "comma-separated box layout trackscore --mot-truth reads), the frame\n"
    "numbers NAME_frames.txt and the camera positions NAME_cameras.txt.\n"
    "\n"
    "Options (default in brackets):\n"
    "  --out DIR           output directory, must exist [.]\n"
    "  --name NAME         base name of the files [scene]\n"
    "  --fps X             frames per second of the frame numbers in the\n"
    "                      annotation file names [10]\n"
    "  --unit-scale X      metres per world unit of the calibration, e.g.\n"
    "                      0.01 for centimetres [1]\n"
    "  --annotations SUB   annotation directory in DATASET [annotations]\n"
    "  --intrinsic SUB     intrinsic calibration directory\n"
    "                      [calibrations/intrinsic]\n"
    "  --extrinsic SUB     extrinsic calibration directory\n"
    "                      [calibrations/extrinsic]\n"
    "  --mot-detections PATTERN\n"
    "                      read a detector's boxes instead of the\n"
    "                      annotations: one file per view, PATTERN with\n"
    "                      {n} for the view number from 1 (for example\n"
    "                      cam{n}/det/det.txt), in DATASET unless absolute\n"
    "  --min-confidence X  with --mot-detections, the lowest detector score\n"
    "                      kept [0.3]; boxes whose score is -1 (none given)\n"
    "                      are always kept\n"
    "  --help              this text\n"
    "\n"
    "A DATASET without annotations/ but with annotations_positions/ is\n"
    "read in the layout of the public 7-view pedestrian set: annotations\n"
    "from annotations_positions/, intrinsics from\n"
    "calibrations/intrinsic_zero/ when calibrations/intrinsic/ is missing,\n"
    "and a unit scale of 0.01 (centimetres); options given still hold.\n"
    "\n"
    "Annotations: one file <frame>.json per annotated frame, <frame> a\n"
    "decimal number (leading zeros allowed); frames are taken in the order of\n"
    "these numbers, and the k-th becomes block #F<k-1> with time stamp\n"
    "<frame> / fps and frame number <frame> + 1 (see NAME_frames.txt).\n"
    "Each file holds an array with one object per person:\n"
    "  {\"personID\": 3, \"views\": [{\"viewNum\": 0, \"xmin\": 10, \"ymin\": "
    "20,\n"
    "                             \"xmax\": 50, \"ymax\": 150}, ...]}\n"
    "viewNum is 0-based; a view whose four box values are all -1 does not\n"
    "see the person. Other keys are passed over.\n"
    "\n"
    "Calibration: one XML file per view in each calibration directory, in the\n"
    "layout OpenCV's file storage writes (root element opencv_storage); the\n"
    "files of each directory in name order are views 0, 1, ... The intrinsic\n"
    "file holds camera_matrix (3x3) and distortion_coefficients (k1 k2 p1 p2\n"
    "and optionally k3); the extrinsic file holds rvec (rotation vector: axis\n"
    "times angle, radians) or R (3x3 rotation matrix), and tvec, with\n"
    "x_camera = R x_world + tvec. A value is either an opencv-matrix element\n"
    "(rows, cols, dt, data) or the numbers as the element's text.\n"
    "\n"
    "Each box becomes a detection line: id -1, box centre, ground position,\n"
    "velocities 0, box width and height, group 0, time stamp. The ground\n"
    "position is the foot point (horizontal centre, bottom edge) undistorted\n"
    "(radial k1, k2, k3 and tangential p1, p2, inverted by fixed-point\n"
    "iteration) and back-projected onto the plane z = 0, times --unit-scale.\n"
    "Truth persons are numbered 0, 1, ... in the order of their personIDs;\n"
    "the truth file's comments give the mapping, the gt files keep the\n"
    "personIDs. The truth file counts frames by block (0, 1, 2, ...), the\n"
    "gt files by frame number.\n"
    "\n"
    "Frame numbers: the tracker needs its blocks consecutive, so a dataset\n"
    "that annotates every fifth frame (files 00000000.json, 00000005.json,\n"
    "...) still gives blocks #F0, #F1, ...; NAME_frames.txt keeps the\n"
    "dataset's numbering, a line 'block frame source' per block (0 1\n"
    "00000000.json, 1 6 00000005.json, ...). frame counts from 1, as the\n"
    "benchmark layout and its scorers do, where the dataset's file names\n"
    "count from 0: file <frame>.json is frame <frame> + 1, detector frame k\n"
    "is frame k. results_to_mot and trackscore find the file beside the\n"
    "detection files and write and read these frame numbers in the\n"
    "comma-separated files (tracker files, gt.txt, ground tracks), and\n"
    "trackplot ticks its strips with them; their --consecutive-frames\n"
    "numbers the blocks 1, 2, 3, ... instead.\n"
    "\n"
    "Camera positions: NAME_cameras.txt holds a line 'camera x y z' per\n"
    "view, camera n = 1, 2, ... and its centre -R^T tvec times --unit-scale\n"
    "(the ground positions' units); trackplot marks them on its ground\n"
    "panels.\n"
    "\n"
    "Detector boxes (--mot-detections): one line per box,\n"
    "frame,id,bb_left,bb_top,bb_width,bb_height,conf[,x,y,z] (commas or\n"
    "blanks between the numbers; frame from 1, id and x y z not used). Frame\n"
    "k becomes block #F<k-1> with time stamp (k - 1) / fps; every frame from\n"
    "1 to the largest of any view gets a block. fps is --fps when given,\n"
    "else the frameRate of a seqinfo.ini beside the view's file or in the\n"
    "directory above it, else 10. Boxes are back-projected as annotation\n"
    "boxes are; no truth files are written.\n"
    "\n"
    "Exit status: 0 when written, 1 for a file that cannot be read, is not\n"
    "in the layout above or cannot be written, 2 for a bad command line.\n";

// Holds the command line as given, then as amended: recogniseLayout may replace annotations,
// intrinsic and unit_scale, and readDetectorFrames may replace fps. The initial values repeat the
// defaults printed in kUsage, so the two must be changed together.
class Options {
 public:
  // The three calibration and annotation directories below are joined to dataset when they are
  // used, while out_dir stands by itself.
  std::string dataset, out_dir = ".", name = "scene";
  std::string annotations = "annotations";
  std::string intrinsic = "calibrations/intrinsic";
  std::string extrinsic = "calibrations/extrinsic";
  // fps divides a frame's number to give its time stamp and unit_scale multiplies ground positions
  // and camera centres, so parsePositive refuses zero, negative and non-finite values for both.
  double fps = 10, unit_scale = 1;
  // These record that an option appeared at all, which its value cannot show: an explicit
  // --unit-scale 1 equals the default, yet must keep recogniseLayout from setting 0.01.
  bool fps_given = false, annotations_given = false, intrinsic_given = false,
       unit_scale_given = false;
  std::string mot_detections;  // pattern; empty: read the annotations
  // Read only with detector boxes. A box scoring exactly this value is kept, since only smaller
  // scores are dropped.
  double min_confidence = 0.3;
};

// One box in one view, corners in pixels with y growing downwards. Both readers build it with a
// braced list in field order, so moving a field would silently put values in the wrong place.
class Detection {
 public:
  // The personID of the annotation, or -1 for a detector box, where no truth or gt file is written
  // from it.
  int person_id;
  double xmin, ymin, xmax, ymax;
  Eigen::Vector3d ground;  // metres
};

// One block of the output. Its position in the frame vector becomes the block number, while number
// keeps the dataset's own count, which may have gaps.
class Frame {
 public:
  std::string file;                           // for the comment line
  // Counts from 0 in both modes: file 00000005.json gives 5, and detector frame 6 is stored as 5
  // too. Time stamps use it as it is, and fileFrame adds 1 for the comma-separated files.
  long number;                                // from the file name
  // The outer vector must have one entry per camera even when nobody is seen, because the writers
  // index it by view without checking its size.
  std::vector<std::vector<Detection>> views;  // per view, in file order
};

// ---- command line ----

bool parsePositive(const char* text, double* value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The whole text must be one number, so "10x" and an empty string fail. Writing the test as !(v
  // > 0) also refuses nan, which compares false with everything, and the finite test refuses
  // "inf". On failure the caller's value is left alone.
  if (end == text || *end != '\0' || !(v > 0) || !std::isfinite(v)) {
    return false;
  }
  *value = v;
  return true;
}

// 0 to go on, 1 after --help, 2 for a bad command line.
int parseCommandLine(int argc, char** argv, Options* o) {
  toolargs::Options opts;
  // An option that takes a value needs an entry here as well as a branch in take below.
  opts.with_value = {"--out",        "--name",           "--fps",
                     "--unit-scale", "--annotations",    "--intrinsic",
                     "--extrinsic",  "--mot-detections", "--min-confidence"};
  // Stores one option's value and returns false when the value is not acceptable. The tests are
  // separate ifs rather than a chain, so an option can set its given flag in one and its value in
  // another before the closing return true.
  opts.take = [o](const std::string& a, const char* v) {
    if (a == "--out") o->out_dir = v;
    if (a == "--mot-detections") {
      o->mot_detections = v;
      // Without {n} the pattern would name the same file for every view, so it is refused here,
      // before viewFile relies on it.
      return o->mot_detections.find("{n}") != std::string::npos;
    }
    if (a == "--min-confidence") {
      char* end = nullptr;
      o->min_confidence = std::strtod(v, &end);
      // Unlike fps, a score limit may be zero or negative, so this checks only that the text is
      // one finite number.
      return end != v && *end == '\0' && std::isfinite(o->min_confidence);
    }
    // The flag is set before the value is parsed further down, because that later line returns
    // straight away.
    if (a == "--fps") o->fps_given = true;
    if (a == "--annotations") o->annotations_given = true;
    if (a == "--intrinsic") o->intrinsic_given = true;
    if (a == "--unit-scale") o->unit_scale_given = true;
    if (a == "--annotations") o->annotations = v;
    if (a == "--intrinsic") o->intrinsic = v;
    if (a == "--extrinsic") o->extrinsic = v;
    if (a == "--fps") return parsePositive(v, &o->fps);
    if (a == "--unit-scale") return parsePositive(v, &o->unit_scale);
    if (a == "--name") {
      o->name = v;
      // The name is a prefix that the writers join to out_dir, so a slash in it would point into
      // another directory, and an empty one would leave names such as _1.txt.
      return !o->name.empty() && o->name.find('/') == std::string::npos;
    }
    return true;
  };
  std::vector<std::string> pos;
  const int parsed = toolargs::parse("multiview_import", kUsage, argc, argv,
                                     opts, 1, "one DATASET", &pos);
  // Any nonzero result goes back unchanged, and pos is read only after a result of 0.
  if (parsed != 0) return parsed;
  o->dataset = pos[0];
  return 0;
}

// The public 7-view layout keeps its boxes in annotations_positions/, the
// calibration of its undistorted images in calibrations/intrinsic_zero/ and
// its positions in centimetres. Where the default directories are missing
// and those are there, they are taken, with the unit scale of centimetres,
// unless the options say otherwise.
void recogniseLayout(Options* o) {
  const fs::path root(o->dataset);
  // Passing an error code makes is_directory answer false on a failure instead of throwing, so an
  // unreadable path counts as a missing directory.
  std::error_code ec;
  const auto isDir = [&](const char* sub) {
    return fs::is_directory(root / sub, ec);
  };
  // Giving --annotations turns the whole recognition off, including the unit scale. A dataset that
  // has both annotation directories is also left with the defaults. Detector mode is not exempt,
  // so intrinsics and scale may be switched there too.
  if (o->annotations_given || isDir("annotations") ||
      !isDir("annotations_positions")) {
    return;
  }
  o->annotations = "annotations_positions";
  // The annotation directory alone does not decide the intrinsics: an existing
  // calibrations/intrinsic still wins, and when neither directory exists the default stays and
  // readCameras reports it.
  if (!o->intrinsic_given && !isDir("calibrations/intrinsic") &&
      isDir("calibrations/intrinsic_zero")) {
    o->intrinsic = "calibrations/intrinsic_zero";
  }
  if (!o->unit_scale_given) o->unit_scale = 0.01;
  std::printf(
      "%s: annotations_positions/ found: annotations %s, intrinsic %s, "
      "unit scale %g\n",
      o->dataset.c_str(), o->annotations.c_str(), o->intrinsic.c_str(),
      o->unit_scale);
}

// ---- calibration ----

// The <dt> of an opencv-matrix, when it has one, names a type of number:
// one of the letters u, c, w, s, i, f, d.
bool checkMatrixType(const std::string& path, const tinyxml2::XMLElement* e,
                     const char* name) {
  const tinyxml2::XMLElement* dt = e->FirstChildElement("dt");
  // The type is optional, since the numbers are parsed as doubles whatever it says.
  if (dt == nullptr) return true;
  const char* text = dt->GetText();
  const std::string type = text != nullptr ? text : "";
  // The length test comes first, so a type with a channel count, such as 3d, is refused along with
  // an empty one.
  if (type.size() == 1 && std::strchr("ucwsifd", type[0]) != nullptr) {
    return true;
  }
  std::printf(
      "%s:%d: %s: dt '%s' is not a type of number (u, c, w, s, i, f or d)\n",
      path.c_str(), dt->GetLineNum(), name, type.c_str());
  return false;
}

// The numbers of an element: the text of its <data> child when it is an
// opencv-matrix, else its own text. `expected` counts that are allowed.
bool readNumbers(const std::string& path, const tinyxml2::XMLElement* root,
                 const char* name, const std::vector<size_t>& expected,
                 std::vector<double>* out) {
  // Only direct children of root are searched, and the first one of that name is used.
  const tinyxml2::XMLElement* e = root->FirstChildElement(name);
  if (e == nullptr) {
    std::printf("%s:%d: no element %s in %s\n", path.c_str(),
                root->GetLineNum(), name, root->Name());
    return false;
  }
  const tinyxml2::XMLElement* data = e->FirstChildElement("data");
  const tinyxml2::XMLElement* holder = data != nullptr ? data : e;
  const char* text = holder->GetText();
  // An element without text becomes an empty string: the loop then reads nothing, and the count
  // check at the end reports 0 numbers.
  std::string s = text != nullptr ? text : "";
  const char* p = s.c_str();
  while (true) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod skips leading white space and leaves end at p when no number follows. That happens
    // both at the end of the text and at a stray word, and the check after the loop tells the two
    // apart.
    if (end == p) break;
    // nan or inf (or a number beyond double) would show up only later, as
    // a foot point that does not back-project.
    if (!std::isfinite(v)) {
      while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
      std::printf("%s:%d: %s holds '%.*s', which is not a finite number\n",
                  path.c_str(), holder->GetLineNum(), name,
                  static_cast<int>(end - p), p);
      return false;
    }
    // Numbers are appended and the later checks look at the total size, so the caller must pass an
    // empty vector.
    out->push_back(v);
    p = end;
  }
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
  // Anything but white space left over means parsing stopped early: "1 2 x 4" yields two numbers
  // and reports "x 4".
  if (*p != '\0') {
    std::printf("%s:%d: %s holds '%s', which is not a number\n", path.c_str(),
                holder->GetLineNum(), name, p);
    return false;
  }
  if (data != nullptr && !checkMatrixType(path, e, name)) return false;
  // Only the product of rows and cols is compared with the count, so five coefficients pass as 1 x
  // 5 or as 5 x 1. Plain element text has no shape to check.
  if (data != nullptr) {
    int rows = 0, cols = 0;
    const tinyxml2::XMLElement* r = e->FirstChildElement("rows");
    const tinyxml2::XMLElement* c = e->FirstChildElement("cols");
    if (r == nullptr || c == nullptr || r->QueryIntText(&rows) != 0 ||
        c->QueryIntText(&cols) != 0 ||
        static_cast<size_t>(rows) * cols != out->size()) {
      std::printf("%s:%d: %s: rows and cols do not describe its %zu numbers\n",
                  path.c_str(), e->GetLineNum(), name, out->size());
      return false;
    }
  }
  // The caller lists the sizes it can use, for example {4, 5} for the distortion, which the
  // message prints as "4 or 5".
  if (std::find(expected.begin(), expected.end(), out->size()) ==
      expected.end()) {
    std::string want;
    for (size_t n : expected) {
      want += (want.empty() ? "" : " or ") + std::to_string(n);
    }
    std::printf("%s:%d: %s needs %s numbers, found %zu\n", path.c_str(),
                e->GetLineNum(), name, want.c_str(), out->size());
    return false;
  }
  return true;
}

// Returns the root element, or null after printing why. The element belongs to *doc, so the caller
// has to keep the document alive for as long as it reads from the element.
const tinyxml2::XMLElement* openStorage(const std::string& path,
                                        tinyxml2::XMLDocument* doc) {
  if (doc->LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
    std::printf("%s:%d: %s\n", path.c_str(), doc->ErrorLineNum(),
                doc->ErrorStr());
    return nullptr;
  }
  const tinyxml2::XMLElement* root = doc->FirstChildElement("opencv_storage");
  if (root == nullptr) {
    std::printf("%s: the root element is not opencv_storage\n", path.c_str());
  }
  // A missing root falls through to here, so null is returned after the message in that case as
  // well.
  return root;
}

// Fills only the K and distortion of *cam; readExtrinsic fills the rest of the same camera. The
// first test stops at the first failure, so a null root never reaches readNumbers.
bool readIntrinsic(const std::string& path, lens::Camera* cam) {
  tinyxml2::XMLDocument doc;
  const tinyxml2::XMLElement* root = openStorage(path, &doc);
  std::vector<double> k, d;
  if (root == nullptr || !readNumbers(path, root, "camera_matrix", {9}, &k) ||
      !readNumbers(path, root, "distortion_coefficients", {4, 5}, &d)) {
    return false;
  }
  // The file lists the matrix row by row while Eigen stores by column unless told otherwise.
  // Without RowMajor, K would come out transposed, with the principal point in the bottom row.
  cam->K =
      Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(k.data());
  // pixelToGround multiplies by the inverse of K for every box, so a singular matrix is refused
  // once here instead of spreading infinities into the positions.
  if (std::fabs(cam->K.determinant()) < 1e-12) {
    std::printf("%s: camera_matrix cannot be inverted\n", path.c_str());
    return false;
  }
  // With four coefficients k3 becomes 0, which drops the sixth-power radial term. The assignments
  // below follow the order k1 k2 p1 p2 k3, where the tangential terms come before k3.
  d.resize(5, 0.0);
  cam->distortion.k1 = d[0];
  cam->distortion.k2 = d[1];
  cam->distortion.p1 = d[2];
  cam->distortion.p2 = d[3];
  cam->distortion.k3 = d[4];
  return true;
}

// A rotation read from a file may carry rounding; anything further from
// orthonormal than this is not a rotation.
const double kRotationTolerance = 1e-4;

// Fills R and t of *cam. When a file has both R and rvec, R is used and rvec is not looked at.
bool readExtrinsic(const std::string& path, lens::Camera* cam) {
  tinyxml2::XMLDocument doc;
  const tinyxml2::XMLElement* root = openStorage(path, &doc);
  if (root == nullptr) return false;
  std::vector<double> r, t;
  if (root->FirstChildElement("R") != nullptr) {
    if (!readNumbers(path, root, "R", {9}, &r)) return false;
    cam->R = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(
        r.data());
    // For orthonormal rows R times its transpose is the identity. A matrix too large by one part
    // in a thousand is off by about 0.002 on each diagonal entry, a norm near 0.0035, and is
    // refused. This matters because lens.h uses the transpose as the inverse.
    const double off =
        (cam->R * cam->R.transpose() - Eigen::Matrix3d::Identity()).norm();
    // A mirror image also passes the orthonormal test, and only its determinant of -1 gives it
    // away.
    if (off > kRotationTolerance || cam->R.determinant() < 0) {
      std::printf("%s:%d: R is not a rotation\n", path.c_str(),
                  root->FirstChildElement("R")->GetLineNum());
      return false;
    }
  } else {
    if (!readNumbers(path, root, "rvec", {3}, &r)) return false;
    // No such test is needed here, because a matrix built from an axis and an angle is a rotation
    // by construction.
    cam->R = lens::rotationFromVector({r[0], r[1], r[2]});
  }
  if (!readNumbers(path, root, "tvec", {3}, &t)) return false;
  cam->t = Eigen::Vector3d(t[0], t[1], t[2]);
  return true;
}

// The regular files of a directory with the given extension, by name.
bool listFiles(const std::string& dir, const std::string& ext,
               std::vector<std::string>* out) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    std::printf("%s: cannot read the directory: %s\n", dir.c_str(),
                ec.message().c_str());
    return false;
  }
  for (const fs::directory_entry& e : it) {
    // The extension must match exactly, case included, so a .XML file is passed over, as are
    // subdirectories.
    if (e.is_regular_file() && e.path().extension() == ext) {
      out->push_back(e.path().string());
    }
  }
  // Directory iteration has no defined order, so sorting is what fixes the view numbers. It
  // compares text, which puts 10.xml before 2.xml; names with numbers need leading zeros to sort
  // by value.
  std::sort(out->begin(), out->end());
  // An empty directory is an error rather than an empty result, so callers that succeed have at
  // least one file.
  if (out->empty()) {
    std::printf("%s: no %s files\n", dir.c_str(), ext.c_str());
    return false;
  }
  return true;
}

// Appends one camera per view, pairing the two directories by position in their sorted lists. The
// file names themselves are not compared.
bool readCameras(const Options& o, std::vector<lens::Camera>* cams) {
  std::vector<std::string> intr, extr;
  const std::string idir = (fs::path(o.dataset) / o.intrinsic).string();
  const std::string edir = (fs::path(o.dataset) / o.extrinsic).string();
  if (!listFiles(idir, ".xml", &intr) || !listFiles(edir, ".xml", &extr)) {
    return false;
  }
  // Pairing by position needs lists of equal length. The printed line per view below shows which
  // files were paired, which is the way to notice a mismatch that equal counts hide.
  if (intr.size() != extr.size()) {
    std::printf("%s: %zu calibration files, but %s has %zu\n", idir.c_str(),
                intr.size(), edir.c_str(), extr.size());
    return false;
  }
  for (size_t v = 0; v < intr.size(); v++) {
    lens::Camera cam;
    if (!readIntrinsic(intr[v], &cam) || !readExtrinsic(extr[v], &cam)) {
      return false;
    }
    std::printf("view %zu (file %zu): %s, %s\n", v, v + 1,
                fs::path(intr[v]).filename().c_str(),
                fs::path(extr[v]).filename().c_str());
    cams->push_back(cam);
  }
  return true;
}

// ---- annotations ----

// Frame number of an annotation file name; false unless the stem is digits.
bool frameNumber(const std::string& path, long* number) {
  const std::string stem = fs::path(path).stem().string();
  // Nine digits are at most 999999999, which fits a long even where that is 32 bits wide, and
  // leaves room for the 1 that fileFrame adds.
  if (stem.empty() || stem.size() > 9 ||
      stem.find_first_not_of("0123456789") != std::string::npos) {
    std::printf("%s: the file name is not a frame number\n", path.c_str());
    return false;
  }
  *number = std::strtol(stem.c_str(), nullptr, 10);
  return true;
}

// This order is that of box[0] to box[3] and of the corner fields of Detection; readViewBox
// compares entries 0 with 2 and 1 with 3.
const char* const kBoxKeys[] = {"xmin", "ymin", "xmax", "ymax"};

// An integer of the JSON that fits an int; a larger one would otherwise
// wrap round (2147483648 read as -2147483648).
bool intValue(const nlohmann::json& j, int* out) {
  // The unsigned case has to come first, because is_number_integer is true for unsigned values
  // too, and one above the int64 range would wrap when read as signed.
  if (j.is_number_unsigned()) {
    if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)) {
      return false;
    }
  } else if (!j.is_number_integer()) {
    // A number written with a fraction or exponent, even 3.0, is stored as a float and refused
    // here.
    return false;
  } else {
    const std::int64_t v = j.get<std::int64_t>();
    if (v < INT_MIN || v > INT_MAX) return false;
  }
  *out = j.get<int>();
  return true;
}

// One view entry of one person; *seen is false for an all -1 box.
bool readViewBox(const std::string& where, const nlohmann::json& v, int views,
                 int* view, double box[4], bool* seen) {
  if (!v.is_object() || !v.contains("viewNum") ||
      !v["viewNum"].is_number_integer()) {
    std::printf("%s: no integer viewNum\n", where.c_str());
    return false;
  }
  if (!intValue(v["viewNum"], view)) {
    std::printf("%s: viewNum %s is out of range\n", where.c_str(),
                v["viewNum"].dump().c_str());
    return false;
  }
  // The range is checked before the box values, so a view number outside the calibration fails
  // even when the view does not see the person. readPerson then indexes with it directly.
  if (*view < 0 || *view >= views) {
    std::printf("%s: viewNum %d, but there are %d views\n", where.c_str(),
                *view, views);
    return false;
  }
  bool all_unset = true;
  for (int i = 0; i < 4; i++) {
    if (!v.contains(kBoxKeys[i]) || !v[kBoxKeys[i]].is_number()) {
      std::printf("%s: no number %s\n", where.c_str(), kBoxKeys[i]);
      return false;
    }
    box[i] = v[kBoxKeys[i]].get<double>();
    // A single -1 is an ordinary coordinate: (-1, -1, 30, 50) is a box reaching over the image
    // edge. Only four of them together mean not seen.
    all_unset = all_unset && box[i] == -1;
  }
  *seen = !all_unset;
  // An unseen view skips this test, which its four equal values could not pass. Equal edges,
  // giving zero width or height, are refused.
  if (*seen && !(box[0] < box[2] && box[1] < box[3])) {
    std::printf("%s: empty box (%g, %g) to (%g, %g)\n", where.c_str(), box[0],
                box[1], box[2], box[3]);
    return false;
  }
  return true;
}

// Sets d->ground from the corners already in *d. The foot is the middle of the bottom edge, and
// ymax is the bottom because image rows count downwards: (10, 20) to (50, 150) gives (30, 150).
bool groundOf(const std::string& where, const lens::Camera& cam,
              double unit_scale, Detection* d) {
  const Eigen::Vector2d foot((d->xmin + d->xmax) / 2, d->ymax);
  Eigen::Vector3d g;
  if (!lens::pixelToGround(cam, foot, &g)) {
    std::printf(
        "%s: the foot point (%g, %g) does not back-project onto the ground "
        "in front of the camera\n",
        where.c_str(), foot.x(), foot.y());
    return false;
  }
  // Calibration units become metres here and nowhere else for boxes: a coordinate of 250 with
  // scale 0.01 is stored as 2.5.
  d->ground = g * unit_scale;
  return true;
}

// Adds one person's boxes to the views that see them. The first bad entry returns false and fails
// the whole import, and boxes already added stay in *frame, which the caller then discards.
bool readPerson(const std::string& where, const nlohmann::json& p,
                const std::vector<lens::Camera>& cams, double unit_scale,
                Frame* frame) {
  if (!p.is_object() || !p.contains("personID") ||
      !p["personID"].is_number_integer() || !p.contains("views") ||
      !p["views"].is_array()) {
    std::printf(
        "%s: expected an object with an integer personID and an "
        "array views\n",
        where.c_str());
    return false;
  }
  int id = 0;
  if (!intValue(p["personID"], &id)) {
    std::printf("%s: personID %s is out of range\n", where.c_str(),
                p["personID"].dump().c_str());
    return false;
  }
  for (size_t i = 0; i < p["views"].size(); i++) {
    // The label is built before the view is checked so that any message can name the file, the
    // entry, the person and the view entry.
    const std::string vwhere = where + " (personID " + std::to_string(id) +
                               "), views[" + std::to_string(i) + "]";
    int view;
    double box[4];
    bool seen;
    if (!readViewBox(vwhere, p["views"][i], static_cast<int>(cams.size()),
                     &view, box, &seen)) {
      return false;
    }
    if (!seen) continue;
    // The list holds boxes from earlier persons of the frame as well, so this catches an id
    // repeated across two entries as well as a view listed twice within one. The gt file relies on
    // one box per id and frame.
    for (const Detection& other : frame->views[view]) {
      if (other.person_id == id) {
        std::printf("%s: personID %d has a second box in view %d\n",
                    vwhere.c_str(), id, view);
        return false;
      }
    }
    Detection d{id, box[0], box[1], box[2], box[3], Eigen::Vector3d::Zero()};
    if (!groundOf(vwhere, cams[view], unit_scale, &d)) return false;
    frame->views[view].push_back(d);
  }
  return true;
}

// Reads an annotation file one entry of its top-level array at a time:
// each entry is built as a document of its own and handed to take, so a
// file of any size needs the memory of one person, not of the whole file
// (a document of the file took eleven times its size).
class EntrySax : public nlohmann::json_sax<nlohmann::json> {
 public:
  using json = nlohmann::json;
  // take receives each finished entry with its index from 0, and returns false to stop parsing
  // after printing its own message.
  EntrySax(const std::string& path,
           std::function<bool(const json&, size_t)> take)
      : path_(path), take_(std::move(take)) {}
  // Tells readFrame that a message has already been printed, so that it does not add a second one.
  bool failed() const { return failed_; }

  // Scalars all go through value, which decides whether they belong inside a container or are a
  // whole entry by themselves.
  bool null() override { return value(nullptr); }
  bool boolean(bool v) override { return value(v); }
  bool number_integer(number_integer_t v) override { return value(v); }
  bool number_unsigned(number_unsigned_t v) override { return value(v); }
  bool number_float(number_float_t v, const string_t&) override {
    return value(v);
  }
  bool string(string_t& v) override { return value(v); }
  bool binary(binary_t& v) override { return value(json::binary(v)); }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool key(string_t& k) override {
    // One string is enough at any depth: the next event stores its value or opens its container
    // under this key before a nested key can overwrite it.
    key_ = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    // The first array is the top level and is not built as JSON; only its entries are. Arrays met
    // while in_top_ is set are part of an entry.
    if (!in_top_) {
      if (done_) return notAnArray();
      in_top_ = true;
      return true;
    }
    return open(json::array());
  }
  bool end_array() override {
    // With no container open, this bracket can only close the top-level array.
    if (open_.empty()) {
      in_top_ = false;
      done_ = true;
      return true;
    }
    return close();
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& e) override {
    std::printf("%s: %s\n", path_.c_str(), e.what());
    failed_ = true;
    return false;
  }

 private:
  bool notAnArray() {
    std::printf("%s: expected an array of persons\n", path_.c_str());
    failed_ = true;
    return false;
  }
  // Into the container being built, or as a whole entry.
  json* place(json v) {
    // Returns the address of the stored value, which open pushes so that later events fill it in
    // place. In an object a repeated key overwrites the earlier value.
    json* top = open_.back();
    if (top->is_object()) return &((*top)[key_] = std::move(v));
    top->push_back(std::move(v));
    return &top->back();
  }
  bool value(json v) {
    if (!in_top_) return notAnArray();
    // A bare number or string in the top-level array is handed on as an entry too, and readPerson
    // refuses it because it is not an object.
    if (open_.empty()) return hand(v);
    place(std::move(v));
    return true;
  }
  bool open(json container) {
    if (!in_top_) return notAnArray();
    // The outermost container of an entry lives in entry_, and deeper ones live inside their
    // parents, so only pointers are kept for them.
    if (open_.empty()) {
      entry_ = std::move(container);
      open_.push_back(&entry_);
    } else {
      open_.push_back(place(std::move(container)));
    }
    return true;
  }
  bool close() {
    open_.pop_back();
    // An inner container is already stored in its parent, so there is nothing more to do. Emptying
    // the stack means the entry is complete.
    if (!open_.empty()) return true;
    const bool ok = hand(entry_);
    // Resetting releases the entry's memory before the next one is built, which keeps use at one
    // person at a time.
    entry_ = json();
    return ok;
  }
  bool hand(const json& v) {
    if (take_(v, count_++)) return true;
    failed_ = true;
    return false;
  }

  std::string path_;
  std::function<bool(const json&, size_t)> take_;
  bool in_top_ = false;  // inside the top-level array
  bool done_ = false;    // after it
  bool failed_ = false;  // a message was printed
  json entry_;
  // The pointers stay valid because only the innermost container grows. Adding to an array may
  // move its elements, but none of those is open while the array itself is the last one here.
  std::vector<json*> open_;  // containers of entry_ being built
  std::string key_;
  size_t count_ = 0;
};

// Reads one annotation file into *frame, everything except number, which readFrames sets. The
// persons arrive one by one through the callback while the parser is still running.
bool readFrame(const std::string& path, const std::vector<lens::Camera>& cams,
               double unit_scale, Frame* frame) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the annotation file\n", path.c_str());
    return false;
  }
  frame->file = fs::path(path).filename().string();
  // One empty list per camera has to exist before parsing, since readPerson indexes views without
  // growing it.
  frame->views.assign(cams.size(), {});
  EntrySax sax(path, [&](const nlohmann::json& entry, size_t i) {
    const std::string where = path + ": entry " + std::to_string(i);
    return readPerson(where, entry, cams, unit_scale, frame);
  });
  const bool parsed = nlohmann::json::sax_parse(in, &sax);
  if (!parsed && !sax.failed()) {
    std::printf("%s: the annotation file could not be read\n", path.c_str());
  }
  // parsed is also false when the callback refuses a person, because a handler returning false
  // stops the parser.
  return parsed && !sax.failed();
}

bool readFrames(const Options& o, const std::vector<lens::Camera>& cams,
                std::vector<Frame>* frames) {
  std::vector<std::string> files;
  if (!listFiles((fs::path(o.dataset) / o.annotations).string(), ".json",
                 &files)) {
    return false;
  }
  // Keyed by value rather than by name, so files come out in numeric order even without leading
  // zeros: 2.json before 10.json.
  std::map<long, std::string> by_number;
  for (const std::string& f : files) {
    long n;
    if (!frameNumber(f, &n)) return false;
    // Different names can mean the same frame: 5.json and 00000005.json are both 5, and the second
    // is refused.
    if (by_number.count(n)) {
      std::printf("%s: frame %ld again (also %s)\n", f.c_str(), n,
                  by_number[n].c_str());
      return false;
    }
    by_number[n] = f;
  }
  for (const auto& nf : by_number) {
    Frame frame;
    frame.number = nf.first;
    if (!readFrame(nf.second, cams, o.unit_scale, &frame)) return false;
    frames->push_back(frame);
  }
  return true;
}

// ---- detector boxes ----

// The file of view v (0-based) that the pattern names.
std::string viewFile(const Options& o, size_t v) {
  std::string path = o.mot_detections;
  const std::string n = std::to_string(v + 1);
  // The search goes on behind the inserted number, so only the pattern's own text is scanned. For
  // v = 1, cam{n}/det/det.txt becomes cam2/det/det.txt.
  for (size_t at = path.find("{n}"); at != std::string::npos;
       at = path.find("{n}", at + n.size())) {
    path.replace(at, 3, n);
  }
  return fs::path(path).is_absolute() ? path
                                      : (fs::path(o.dataset) / path).string();
}

// frameRate of a seqinfo.ini beside the file or one directory up; 0 when
// there is none.
double sequenceFrameRate(const std::string& file) {
  const fs::path dir = fs::path(file).parent_path();
  // The file's own directory is tried first. For cam1/det/det.txt that is cam1/det, then cam1.
  for (const fs::path& ini :
       {dir / "seqinfo.ini", dir.parent_path() / "seqinfo.ini"}) {
    std::ifstream in(ini);
    std::string line;
    while (std::getline(in, line)) {
      // The key must start the line and have no blank before the equals sign.
      if (line.rfind("frameRate=", 0) != 0) continue;
      double rate = 0;
      // The offset 10 is the length of "frameRate=". A value that does not parse as positive is
      // passed over, and the search goes on to later lines and then the next directory.
      if (parsePositive(line.c_str() + 10, &rate)) return rate;
    }
  }
  return 0;
}

// One box line: at least seven numbers separated by commas or blanks.
bool readBoxLine(const std::string& where, const std::string& line, long* frame,
                 double box[4], double* conf) {
  // Numbers are collected first and checked by position afterwards. A run of separators counts as
  // one, so an empty field is not read as zero but makes the line one number shorter.
  std::vector<double> v;
  const char* p = line.c_str();
  while (*p != '\0') {
    while (*p == ',' || *p == ' ' || *p == '\t' || *p == '\r') p++;
    if (*p == '\0') break;
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    // A number must be followed by a separator or the end of the line, so "12px" is refused as a
    // whole instead of being read as 12.
    if (end == p || !std::isfinite(x) ||
        (*end != '\0' && std::strchr(", \t\r", *end) == nullptr)) {
      std::printf("%s: '%s' is not a finite number\n", where.c_str(),
                  std::string(p, std::strcspn(p, ", \t\r")).c_str());
      return false;
    }
    v.push_back(x);
    p = end;
  }
  if (v.size() < 7) {
    std::printf(
        "%s: %zu numbers; a box line holds frame,id,bb_left,bb_top,"
        "bb_width,bb_height,conf and optionally x,y,z\n",
        where.c_str(), v.size());
    return false;
  }
  // The upper limit matters because readDetectorFrames makes a block for every frame up to the
  // largest, so one stray huge number would create that many.
  if (v[0] < 1 || v[0] > 1e7 || v[0] != std::floor(v[0])) {
    std::printf("%s: frame %g is not a whole number from 1 to 10000000\n",
                where.c_str(), v[0]);
    return false;
  }
  if (!(v[4] > 0) || !(v[5] > 0)) {
    std::printf("%s: box of width %g and height %g\n", where.c_str(), v[4],
                v[5]);
    return false;
  }
  *frame = static_cast<long>(v[0]);
  // Left, top, width and height become corners, the form groundOf expects: 10, 20, 40, 130 turns
  // into (10, 20) to (50, 150).
  box[0] = v[2];
  box[1] = v[3];
  box[2] = v[2] + v[4];
  box[3] = v[3] + v[5];
  *conf = v[6];
  return true;
}

// Adds one view's boxes to the shared map, which is keyed by the file's frame number from 1. It is
// called once per view, so an entry may already hold boxes of earlier views.
bool readDetectorView(const Options& o, const std::vector<lens::Camera>& cams,
                      size_t v, std::map<long, Frame>* frames) {
  const std::string path = viewFile(o, v);
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the detections of view %zu\n", path.c_str(),
                v);
    return false;
  }
  std::string line;
  for (long number = 1; std::getline(in, line); number++) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const std::string where = path + ":" + std::to_string(number);
    long frame;
    double box[4], conf;
    if (!readBoxLine(where, line, &frame, box, &conf)) return false;
    // Dropping weak boxes comes before the back-projection, so a low-scoring box above the horizon
    // is left out quietly instead of ending the import.
    if (conf != -1 && conf < o.min_confidence) continue;
    Detection d{-1, box[0], box[1], box[2], box[3], Eigen::Vector3d::Zero()};
    if (!groundOf(where, cams[v], o.unit_scale, &d)) return false;
    Frame& f = (*frames)[frame];
    // A frame met for the first time has no views yet; for a known one this changes nothing.
    f.views.resize(cams.size());
    f.views[v].push_back(d);
  }
  return true;
}

// Every frame from 1 to the largest of any view, time stamps from the
// frame rate.
bool readDetectorFrames(Options* o, const std::vector<lens::Camera>& cams,
                        std::vector<Frame>* frames) {
  std::map<long, Frame> by_number;
  for (size_t v = 0; v < cams.size(); v++) {
    if (!readDetectorView(*o, cams, v, &by_number)) return false;
  }
  // The lookup uses the file of view 0 alone, and that rate serves all views. When no rate is
  // found, the default in Options stays.
  if (!o->fps_given) {
    const double rate = sequenceFrameRate(viewFile(*o, 0));
    if (rate > 0) o->fps = rate;
  }
  // The map is ordered, so its last key is the largest frame with a kept box. With no boxes at all
  // this is 0 and no frames are produced.
  const long last = by_number.empty() ? 0 : by_number.rbegin()->first;
  for (long k = 1; k <= last; k++) {
    // Frames missing from the map still get an empty block, because the tracker needs consecutive
    // blocks. With boxes only in frames 1 and 4, blocks #F0 to #F3 are written and the middle two
    // are empty.
    Frame f;
    auto found = by_number.find(k);
    if (found != by_number.end()) f = std::move(found->second);
    f.views.resize(cams.size());
    f.file = "frame " + std::to_string(k);
    // Shifted to count from 0, so that frame 1 gets time stamp 0 and fileFrame gives k back.
    f.number = k - 1;
    frames->push_back(std::move(f));
  }
  return true;
}

// ---- output ----

class OutputFile {
 public:
  explicit OutputFile(const std::string& p) : path(p) {
    // Opening for writing empties an existing file at once. A constructor cannot return a failure,
    // so callers test f for null before they print to it.
    f = std::fopen(p.c_str(), "w");
    if (f == nullptr) {
      std::printf("%s: cannot write: %s\n", p.c_str(), std::strerror(errno));
    }
  }
  // Covers early returns between opening and close(); after close() the pointer is null and
  // nothing is closed twice.
  ~OutputFile() {
    if (f != nullptr) std::fclose(f);
  }
  // A copy would hold the same FILE pointer, and both destructors would close it.
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Writers have to end with this call, since the destructor reports nothing. Output is buffered,
  // so a full disk may show up only when fclose writes the rest.
  bool close() {
    const bool ok = f != nullptr && !std::ferror(f) && std::fclose(f) == 0;
    f = nullptr;
    if (!ok) std::printf("%s: writing failed\n", path.c_str());
    return ok;
  }
  std::string path;
  FILE* f;
};

double centreX(const Detection& d) { return (d.xmin + d.xmax) / 2; }
double centreY(const Detection& d) { return (d.ymin + d.ymax) / 2; }

// The frame number of a frame in the comma-separated files: those count
// from 1 where annotation file names count from 0, and a detector frame k
// (number k - 1) keeps its k.
long fileFrame(const Frame& fr) { return fr.number + 1; }

// The detection file of view v, and with truth its gt file.
bool writeView(const Options& o, const std::vector<Frame>& frames, size_t v,
               bool truth) {
  const std::string n = std::to_string(v + 1);
  OutputFile det((fs::path(o.out_dir) / (o.name + "_" + n + ".txt")).string());
  if (det.f == nullptr) return false;
  std::unique_ptr<OutputFile> gt;
  if (truth) {
    gt = std::make_unique<OutputFile>(
        (fs::path(o.out_dir) / (o.name + "_gt_" + n + ".txt")).string());
    // Returning here still closes the detection file, through its destructor.
    if (gt->f == nullptr) return false;
  }
  std::fprintf(det.f, "/ multiview_import of %s, view %zu (file %zu)\n",
               o.dataset.c_str(), v, v + 1);
  for (size_t k = 0; k < frames.size(); k++) {
    const Frame& fr = frames[k];
    std::fprintf(det.f, "/ %s\n#F%zu\n", fr.file.c_str(), k);
    // For number 5 at 10 frames per second this is 0.5. The annotated number is used rather than
    // the block index k, so gaps between annotated frames keep their real length in time.
    const double t = fr.number / o.fps;
    for (const Detection& d : fr.views[v]) {
      const double w = d.xmax - d.xmin, h = d.ymax - d.ymin;
      // The detection file gets the box centre in pixels, while the gt line below gets the left
      // and top corner, each followed by width and height.
      std::fprintf(det.f, "-1 %.2f %.2f %.3f %.3f 0 0 0 0 %.2f %.2f 0 %.3f\n",
                   centreX(d), centreY(d), d.ground.x(), d.ground.y(), w, h, t);
      if (gt) {
        std::fprintf(gt->f, "%ld,%d,%.2f,%.2f,%.2f,%.2f,1,%.3f,%.3f,0\n",
                     fileFrame(fr), d.person_id, d.xmin, d.ymin, w, h,
                     d.ground.x(), d.ground.y());
      }
    }
  }
  return det.close() && (!gt || gt->close());
}

// Per block its frame number, and the annotation file or detector frame it
// was read from.
bool writeFrameNumbers(const Options& o, const std::vector<Frame>& frames) {
  OutputFile out((fs::path(o.out_dir) / (o.name + "_frames.txt")).string());
  if (out.f == nullptr) return false;
  std::fprintf(out.f,
               "# multiview_import of %s: the frame number of every block "
               "#F<block> of %s_<n>.txt\n# block frame source\n",
               o.dataset.c_str(), o.name.c_str());
  for (size_t k = 0; k < frames.size(); k++) {
    // For the second file of a set annotated every fifth frame, 00000005.json, this writes "1 6
    // 00000005.json".
    std::fprintf(out.f, "%zu %ld %s\n", k, fileFrame(frames[k]),
                 frames[k].file.c_str());
  }
  return out.close();
}

// Each view's centre, where x_camera = R x_world + t is 0, in the units of
// the ground positions.
bool writeCameraPositions(const Options& o,
                          const std::vector<lens::Camera>& cams) {
  OutputFile out((fs::path(o.out_dir) / (o.name + "_cameras.txt")).string());
  if (out.f == nullptr) return false;
  std::fprintf(out.f,
               "# multiview_import of %s: camera centres, calibration "
               "units times %g as the ground positions\n# camera x y z\n",
               o.dataset.c_str(), o.unit_scale);
  for (size_t v = 0; v < cams.size(); v++) {
    // Solving R x + t = 0 gives x = -R^T t, as R's inverse is its transpose. With R the identity,
    // t = (0, 0, 250) and scale 0.01, the line reads 0.000 0.000 -2.500.
    Eigen::Vector3d c = -(cams[v].R.transpose() * cams[v].t) * o.unit_scale;
    // A coordinate that rounds to zero is written 0.000, not -0.000.
    for (int i = 0; i < 3; i++) c[i] = std::fabs(c[i]) < 5e-4 ? 0.0 : c[i];
    std::fprintf(out.f, "%zu %.3f %.3f %.3f\n", v + 1, c.x(), c.y(), c.z());
  }
  return out.close();
}

bool writeTruth(const Options& o, const std::vector<Frame>& frames,
                size_t views) {
  // Ids are collected first, with 0 as a placeholder, because the header line needs the number of
  // people before any line is written.
  std::map<int, int> person_of;
  for (const Frame& fr : frames) {
    for (const auto& list : fr.views) {
      for (const Detection& d : list) person_of[d.person_id] = 0;
    }
  }
  OutputFile out((fs::path(o.out_dir) / (o.name + "_truth.txt")).string());
  if (out.f == nullptr) return false;
  std::fprintf(out.f, "# cameras %zu frames %zu people %zu\n", views,
               frames.size(), person_of.size());
  std::fprintf(out.f,
               "# multiview_import of %s; lines: frame camera index "
               "person x y\n",
               o.dataset.c_str());
  int next = 0;
  // The map runs in ascending id order, so personIDs 3, 7 and 12 become persons 0, 1 and 2,
  // whatever frame they first appear in.
  for (auto& pi : person_of) {
    pi.second = next++;
    std::fprintf(out.f, "# person %d is personID %d\n", pi.second, pi.first);
  }
  for (size_t k = 0; k < frames.size(); k++) {
    for (size_t v = 0; v < views; v++) {
      const std::vector<Detection>& list = frames[k].views[v];
      for (size_t i = 0; i < list.size(); i++) {
        // i is the box's place in its view's list. writeView prints the same list in the same
        // order, so i also finds the detection line within that block of camera v + 1.
        std::fprintf(out.f, "%zu %zu %zu %d %.2f %.2f\n", k, v + 1, i,
                     person_of[list[i].person_id], centreX(list[i]),
                     centreY(list[i]));
      }
    }
  }
  return out.close();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int stop = toolargs::exitStatus("multiview_import",
                                        parseCommandLine(argc, argv, &o));
  // A negative status means go on; anything else ends the program with that status.
  if (stop >= 0) return stop;
  std::vector<lens::Camera> cams;
  std::vector<Frame> frames;
  // This has to run before readCameras, which uses the intrinsic directory, and before any box is
  // scaled by unit_scale.
  recogniseLayout(&o);
  const bool detector = !o.mot_detections.empty();
  if (!readCameras(o, &cams)) return 1;
  // All input is read before the first output file is opened, so a bad dataset leaves existing
  // output untouched. The detector reader takes a pointer to the options because it may set fps,
  // which writeView needs.
  if (detector ? !readDetectorFrames(&o, cams, &frames)
               : !readFrames(o, cams, &frames)) {
    return 1;
  }
  for (size_t v = 0; v < cams.size(); v++) {
    // Detector boxes carry no identity, so the gt and truth files are left out. A failure here
    // stops the run, and files already written stay in place.
    if (!writeView(o, frames, v, !detector)) return 1;
  }
  if (!detector && !writeTruth(o, frames, cams.size())) return 1;
  if (!writeFrameNumbers(o, frames) || !writeCameraPositions(o, cams)) {
    return 1;
  }
  size_t boxes = 0;
  for (const Frame& fr : frames) {
    for (const auto& list : fr.views) boxes += list.size();
  }
  std::printf(
      "multiview_import: %zu views, %zu frames, %zu boxes written to "
      "%s as %s_<n>.txt\n",
      cams.size(), frames.size(), boxes, o.out_dir.c_str(), o.name.c_str());
  return 0;
}
