// Picture tool: draws one tracker run as PNG and SVG: the ground plane from
// above with every label's track, the true tracks beside it when a truth
// file is given, and per camera a strip that shows over time which label
// each detection got.
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame_numbers.h"
#include "plot_style.h"
#include "run_files.h"
#include "tool_args.h"

namespace {

const char kUsage[] =
    "Usage: trackplot [--truth FILE] [--detections DET_DIR] [--out BASE]\n"
    "                 [--consecutive-frames] DIR NAME\n"
    "Draws the run whose result files are DIR/result_MV_NAME_<n>.txt (n = 1,\n"
    "2, ... as many as exist in a row) into BASE.png and BASE.svg; BASE is\n"
    "DIR/NAME_tracks unless given. The detection files that went in,\n"
    "DET_DIR/NAME_<n>.txt (DET_DIR is DIR unless given), tell which result\n"
    "lines the tracker interpolated.\n"
    "\n"
    "The picture:\n"
    "  labels    the ground plane from above (world x to the right, y up,\n"
    "            metres): one polyline per label through the mean ground\n"
    "            position of the label's detections over all cameras, frame\n"
    "            by frame, in the label's colour, its number at the start.\n"
    "            Every label of the run has a colour of its own.\n"
    "  truth     with --truth FILE (the truth file scenegen or\n"
    "            multiview_import writes): the same for every true person,\n"
    "            on the same scale, beside it, in a colour per person that\n"
    "            is no label's, with a dot per frame in the colour of the\n"
    "            label most of the person's detections got in that frame\n"
    "            (grey: none), so that a change of dot colour along a line\n"
    "            is an identity switch.\n"
    "  strips    per camera, frames from left to right: one row per true\n"
    "            person (with --truth; then also a row for false detections\n"
    "            and one for interpolated lines, which the truth does not\n"
    "            know) or per label (without; then a row for unlabelled\n"
    "            detections). Each detection is a mark in its row and frame,\n"
    "            in the colour of the label it got (grey: none); hollow\n"
    "            marks are interpolated. A person's row changing colour is\n"
    "            an identity switch. Ticks below a strip mark the frames:\n"
    "            the blocks #F0, #F1, ... of the result files, or when\n"
    "            DET_DIR/NAME_frames.txt is there (multiview_import writes\n"
    "            it) round frame numbers of the dataset's numbering, between\n"
    "            the blocks they fall between (--consecutive-frames: the\n"
    "            blocks);\n"
    "            with more than three cameras the strips stand in two\n"
    "            columns.\n"
    "  cameras   when DET_DIR/NAME_cameras.txt is there (multiview_import\n"
    "            writes it from the calibration: lines 'camera x y z', the\n"
    "            camera's centre in the ground positions' units), each\n"
    "            camera's centre on the ground panels as a black square\n"
    "            with its number; the panels then take in the cameras.\n"
    "\n"
    "Exit status: 0 when both files are written, 1 when a file cannot be\n"
    "read, does not match the run or cannot be written, 2 for a bad command\n"
    "line.\n";

class Options {
 public:
  std::string dir, name, det_dir, truth, out_base;
  bool consecutive_frames = false;
};

// ---- camera positions ----

class CameraPosition {
 public:
  int camera;  // from 1
  double x, y;
};

std::string camerasPath(const Options& o) {
  return runfiles::joinPath(o.det_dir, o.name + "_cameras.txt");
}

// Lines "camera x y z" ('#' lines and empty ones are comments), camera a
// camera of the run. No file: no cameras.
bool readCameras(const std::string& path, size_t cameras,
                 std::vector<CameraPosition>* out) {
  if (!runfiles::fileExists(path)) return true;
  std::ifstream in(path);
  std::string line;
  for (int lineno = 1; std::getline(in, line); lineno++) {
    if (line.empty() || line == "\r" || line[0] == '#') continue;
    CameraPosition c;
    double z = 0;
    const char* p = line.c_str();
    const bool parsed = runfiles::scanWhole(&p, &c.camera).empty() &&
                        runfiles::scanFinite(&p, &c.x).empty() &&
                        runfiles::scanFinite(&p, &c.y).empty() &&
                        runfiles::scanFinite(&p, &z).empty() &&
                        runfiles::atLineEnd(p);
    if (!parsed || c.camera < 1 || c.camera > static_cast<int>(cameras)) {
      std::printf(
          "%s:%d: expected 'camera x y z' with camera 1 to %zu, found '%s'\n",
          path.c_str(), lineno, cameras, line.c_str());
      return false;
    }
    out->push_back(c);
  }
  return true;
}

// ---- truth ----

class TruthLine {
 public:
  int frame, camera, index, person;
};

// The truth file scenegen writes: '# cameras C frames F people P', then
// "frame camera index person x y" lines whose centre must be the one of
// the result line they name.
bool readTruth(const std::string& path, const runfiles::Run& run,
               std::vector<TruthLine>* out, int* people) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the truth file\n", path.c_str());
    return false;
  }
  std::string line;
  int cameras = 0, frames = 0;
  if (!std::getline(in, line) ||
      !runfiles::parseTruthHeader(line, &cameras, &frames, people)) {
    std::printf("%s:1: expected '# cameras C frames F people P'\n",
                path.c_str());
    return false;
  }
  for (int lineno = 2; std::getline(in, line); lineno++) {
    if (line.empty() || line[0] == '#') continue;
    runfiles::TruthEntry e;
    const bool parsed = runfiles::parseTruthLine(line, &e).empty();
    TruthLine t{e.frame, e.camera, e.index, e.person};
    const double x = e.x, y = e.y;
    const bool in_run =
        parsed && t.camera >= 1 &&
        t.camera <= static_cast<int>(run.cameras.size()) && t.frame >= 0 &&
        t.frame < static_cast<int>(run.cameras[t.camera - 1].size()) &&
        t.index >= 0 &&
        t.index < static_cast<int>(run.cameras[t.camera - 1][t.frame].size()) &&
        t.person >= -1 && t.person < *people;
    if (!in_run) {
      std::printf("%s:%d: '%s' names no detection of the run\n", path.c_str(),
                  lineno, line.c_str());
      return false;
    }
    const runfiles::ResultLine& r = run.cameras[t.camera - 1][t.frame][t.index];
    if (!runfiles::sameCentre(r.x, r.y, x, y)) {
      std::printf("%s:%d: centre (%g, %g), but %s:%d has (%g, %g)\n",
                  path.c_str(), lineno, x, y,
                  run.result_paths[t.camera - 1].c_str(), r.lineno, r.x, r.y);
      return false;
    }
    out->push_back(t);
  }
  return true;
}

// ---- what is drawn ----

class Point {
 public:
  double x, y;
};

class Track {
 public:
  int key;
  std::vector<Point> points;  // one per frame in which the key is present
  // Per point, the label most of the key's lines of that frame got (-1
  // none); filled for the persons' tracks only.
  std::vector<int> labels;
};

// Key of every result line: its label, or with a truth file its person
// (-1 false, kInterpolatedRow for lines the truth does not list).
const int kInterpolatedRow = -2;
using Keys = std::vector<std::vector<std::vector<int>>>;  // [cam][frame][line]

Keys labelKeys(const runfiles::Run& run) {
  Keys k(run.cameras.size());
  for (size_t c = 0; c < run.cameras.size(); c++) {
    for (const auto& frame : run.cameras[c]) {
      k[c].emplace_back();
      for (const runfiles::ResultLine& r : frame) {
        k[c].back().push_back(r.label < 0 ? -1 : r.label);
      }
    }
  }
  return k;
}

Keys personKeys(const runfiles::Run& run, const std::vector<TruthLine>& t) {
  Keys k = labelKeys(run);
  for (auto& cam : k) {
    for (auto& frame : cam) std::fill(frame.begin(), frame.end(), -3);
  }
  for (const TruthLine& l : t) k[l.camera - 1][l.frame][l.index] = l.person;
  for (auto& cam : k) {
    for (auto& frame : cam) {
      for (int& key : frame) key = key == -3 ? kInterpolatedRow : key;
    }
  }
  return k;
}

size_t frameCount(const runfiles::Run& run) {
  size_t n = 0;
  for (const auto& cam : run.cameras) n = std::max(n, cam.size());
  return n;
}

// The label most of counts' lines got (the smaller among equals), -1 when
// none got one.
int commonestLabel(const std::map<int, int>& counts) {
  int best = -1, most = 0;
  for (const auto& lc : counts) {
    if (lc.first >= 0 && lc.second > most) best = lc.first, most = lc.second;
  }
  return best;
}

// Mean ground position per key and frame over all cameras; keys below 0
// make no track. With labels, each point also gets its frame's commonest
// label of the key's lines.
std::vector<Track> tracksOf(const runfiles::Run& run, const Keys& keys,
                            const Keys* labels = nullptr) {
  std::map<int, Track> tracks;
  for (size_t f = 0; f < frameCount(run); f++) {
    std::map<int, Point> sum;
    std::map<int, int> count;
    std::map<int, std::map<int, int>> label_count;  // key -> label -> lines
    for (size_t c = 0; c < run.cameras.size(); c++) {
      if (f >= run.cameras[c].size()) continue;
      for (size_t i = 0; i < run.cameras[c][f].size(); i++) {
        const int key = keys[c][f][i];
        if (key < 0) continue;
        const runfiles::ResultLine& r = run.cameras[c][f][i];
        sum[key].x += r.gx;
        sum[key].y += r.gy;
        count[key]++;
        if (labels != nullptr) label_count[key][(*labels)[c][f][i]]++;
      }
    }
    for (const auto& ks : sum) {
      Track& t = tracks[ks.first];
      t.key = ks.first;
      t.points.push_back(
          {ks.second.x / count[ks.first], ks.second.y / count[ks.first]});
      if (labels != nullptr) {
        t.labels.push_back(commonestLabel(label_count[ks.first]));
      }
    }
  }
  std::vector<Track> out;
  for (const auto& kt : tracks) out.push_back(kt.second);
  return out;
}

// ---- drawing ----

using plotstyle::Rgb;
using Colours = std::map<int, Rgb>;  // key -> colour; absent keys are grey

Rgb colourIn(const Colours& colours, int key) {
  const auto it = colours.find(key);
  return it == colours.end() ? plotstyle::grey() : it->second;
}

// Every key 0 or more that occurs in keys.
std::set<int> keysIn(const Keys& keys) {
  std::set<int> present;
  for (const auto& cam : keys) {
    for (const auto& frame : cam) {
      for (int k : frame) {
        if (k >= 0) present.insert(k);
      }
    }
  }
  return present;
}

// Picture geometry, pixels.
const double kPanel = 480;  // side of a ground panel
const double kMargin = 60;  // around panels
const double kRowHeight = 14;
const double kDenseRowHeight = 9;  // when a strip has more than kDenseRows
const size_t kDenseRows = 40;
const double kStripGap = 34;  // above each strip, room for its title
const double kTickRow = 22;   // below each strip: frame ticks and numbers
const double kRowTitle = 80;  // left of the strips
// Beyond three cameras the strips stand in two columns, each as wide as a
// ground panel with its margin, so that a 7-camera picture is four strips
// high rather than seven.
const size_t kOneColumnCameras = 3;
const double kTwoColumnWidth = 2 * kPanel + 3 * kMargin;

class Layout {
 public:
  double width, height;
  double min_x, min_y, scale;  // world to panel: (x - min_x) * scale
  double strips_top;
  size_t strip_columns;
  double strip_width;  // one column, its row titles included
  double strip_height;
  double row_height;
};

class Picture {
 public:
  std::string title;
  std::vector<Track> label_tracks, person_tracks;
  std::vector<CameraPosition> cameras;
  framenumbers::FrameNumbers frames;  // of the blocks
  bool has_truth = false;
  const runfiles::Run* run;
  Keys row_keys;          // strip row of every line
  Keys label_keys;        // colour of every line
  std::vector<int> rows;  // row keys top to bottom
  Colours label_colours, person_colours;
  Layout layout;
};

void setColour(cairo_t* cr, const Rgb& c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void text(cairo_t* cr, double x, double y, const std::string& s,
          double size = 12) {
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, s.c_str());
}

Layout computeLayout(const Picture& p) {
  Layout l;
  double lo_x = 1e300, lo_y = 1e300, hi_x = -1e300, hi_y = -1e300;
  for (const auto* tracks : {&p.label_tracks, &p.person_tracks}) {
    for (const Track& t : *tracks) {
      for (const Point& q : t.points) {
        lo_x = std::min(lo_x, q.x);
        hi_x = std::max(hi_x, q.x);
        lo_y = std::min(lo_y, q.y);
        hi_y = std::max(hi_y, q.y);
      }
    }
  }
  for (const CameraPosition& c : p.cameras) {
    lo_x = std::min(lo_x, c.x);
    hi_x = std::max(hi_x, c.x);
    lo_y = std::min(lo_y, c.y);
    hi_y = std::max(hi_y, c.y);
  }
  if (lo_x > hi_x) lo_x = lo_y = 0, hi_x = hi_y = 1;  // nothing labelled
  const double span = std::max({hi_x - lo_x, hi_y - lo_y, 1e-6}) * 1.1;
  l.min_x = (lo_x + hi_x) / 2 - span / 2;
  l.min_y = (lo_y + hi_y) / 2 - span / 2;
  l.scale = kPanel / span;
  const int panels = p.has_truth ? 2 : 1;
  l.width = std::max(panels * kPanel + (panels + 1) * kMargin, 600.0);
  l.strips_top = kMargin + kPanel + kMargin;
  const size_t cams = p.run->cameras.size();
  l.strip_columns = cams > kOneColumnCameras ? 2 : 1;
  if (l.strip_columns > 1) l.width = std::max(l.width, kTwoColumnWidth);
  l.strip_width = l.width / l.strip_columns;
  l.row_height = p.rows.size() > kDenseRows ? kDenseRowHeight : kRowHeight;
  l.strip_height = kStripGap + p.rows.size() * l.row_height + kTickRow;
  const size_t strip_rows = (cams + l.strip_columns - 1) / l.strip_columns;
  l.height = l.strips_top + strip_rows * l.strip_height + kMargin;
  return l;
}

// Text centred on x.
void centredText(cairo_t* cr, double x, double y, const std::string& s,
                 double size) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y);
  cairo_show_text(cr, s.c_str());
}

void axisTitles(cairo_t* cr, double left, double top) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  centredText(cr, left + kPanel / 2, top + kPanel + 36, "x (m)", 11);
  cairo_save(cr);
  cairo_translate(cr, left - 40, top + kPanel / 2);
  cairo_rotate(cr, -M_PI / 2);
  centredText(cr, 0, 0, "y (m)", 11);
  cairo_restore(cr);
}

// A dot per point of a person's track in the colour of the label it got
// there.
void labelDots(cairo_t* cr, const Picture& p, const Track& t,
               const std::function<double(double)>& px,
               const std::function<double(double)>& py) {
  for (size_t i = 0; i < t.labels.size(); i++) {
    setColour(cr, colourIn(p.label_colours, t.labels[i]));
    cairo_arc(cr, px(t.points[i].x), py(t.points[i].y), 2.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// Side of a camera's square, pixels.
const double kCameraMark = 9;

// Black, which no track has (the palette keeps it for text), so that a
// camera stands out from every track.
void drawCameras(cairo_t* cr, const Picture& p,
                 const std::function<double(double)>& px,
                 const std::function<double(double)>& py) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  std::vector<Point> names;  // where the numbers went
  for (const CameraPosition& c : p.cameras) {
    const double x = px(c.x), y = py(c.y);
    cairo_rectangle(cr, x - kCameraMark / 2, y - kCameraMark / 2, kCameraMark,
                    kCameraMark);
    cairo_fill(cr);
    // Two cameras on one mast would write their numbers over each other;
    // a later one goes below.
    Point at{x + kCameraMark, y + 4};
    for (size_t i = 0; i < names.size(); i++) {
      if (std::fabs(names[i].x - at.x) < 40 &&
          std::fabs(names[i].y - at.y) < 12) {
        at.y = names[i].y + 12;
        i = static_cast<size_t>(-1);  // look at all of them again
      }
    }
    names.push_back(at);
    text(cr, at.x, at.y, "cam " + std::to_string(c.camera), 11);
  }
}

void drawPanel(cairo_t* cr, const Picture& p, double left, const char* name,
               const std::vector<Track>& tracks, const Colours& colours,
               const char* prefix) {
  const Layout& l = p.layout;
  const double top = kMargin;
  auto px = [&](double x) { return left + (x - l.min_x) * l.scale; };
  auto py = [&](double y) { return top + kPanel - (y - l.min_y) * l.scale; };
  cairo_set_line_width(cr, 1);
  const double span = kPanel / l.scale, step = plotstyle::tickStep(span);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
  for (double v = std::ceil(l.min_x / step) * step; v <= l.min_x + span;
       v += step) {
    cairo_move_to(cr, px(v), top);
    cairo_line_to(cr, px(v), top + kPanel);
  }
  for (double v = std::ceil(l.min_y / step) * step; v <= l.min_y + span;
       v += step) {
    cairo_move_to(cr, left, py(v));
    cairo_line_to(cr, left + kPanel, py(v));
  }
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  for (double v = std::ceil(l.min_x / step) * step; v <= l.min_x + span;
       v += step) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
    text(cr, px(v) - 8, top + kPanel + 16, buf, 10);
  }
  for (double v = std::ceil(l.min_y / step) * step; v <= l.min_y + span;
       v += step) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
    text(cr, left - 30, py(v) + 4, buf, 10);
  }
  cairo_rectangle(cr, left, top, kPanel, kPanel);
  cairo_stroke(cr);
  text(cr, left, top - 10, name, 14);
  axisTitles(cr, left, top);
  cairo_set_line_width(cr, 2);
  for (const Track& t : tracks) {
    setColour(cr, colourIn(colours, t.key));
    for (size_t i = 0; i < t.points.size(); i++) {
      const double x = px(t.points[i].x), y = py(t.points[i].y);
      if (i == 0) {
        cairo_move_to(cr, x, y);
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    cairo_stroke(cr);
    // The start mark, then the label dots over it: a track of one frame
    // still shows its label.
    const double x0 = px(t.points[0].x), y0 = py(t.points[0].y);
    cairo_arc(cr, x0, y0, 4, 0, 2 * M_PI);
    cairo_fill(cr);
    text(cr, x0 + 6, y0 - 6, prefix + std::to_string(t.key), 12);
    labelDots(cr, p, t, px, py);
  }
  drawCameras(cr, p, px, py);
}

std::string rowName(const Picture& p, int key) {
  if (p.has_truth) {
    if (key == -1) return "false";
    if (key == kInterpolatedRow) return "interp.";
    return "person " + std::to_string(key);
  }
  return key < 0 ? "none" : "label " + std::to_string(key);
}

class Tick {
 public:
  double block;  // position: 0 is the first block, 0.5 halfway to the next
  long frame;    // the number written
};

// Round block numbers, or with frame numbers the round ones among them,
// each placed between the blocks whose numbers it lies between.
std::vector<Tick> frameTicks(const framenumbers::FrameNumbers& numbers,
                             size_t blocks) {
  std::vector<Tick> ticks;
  if (!numbers.given()) {
    for (size_t f : plotstyle::frameTicks(blocks)) {
      ticks.push_back({static_cast<double>(f), static_cast<long>(f)});
    }
    return ticks;
  }
  const std::vector<int>& n = numbers.frame;
  if (n.empty() || blocks == 0) return ticks;
  size_t k = 0;
  for (size_t v : plotstyle::frameTicks(n.back() + 1)) {
    if (v < static_cast<size_t>(n[0])) continue;
    while (k + 1 < n.size() && static_cast<size_t>(n[k + 1]) <= v) k++;
    const double part = k + 1 < n.size()
                            ? (v - n[k]) / static_cast<double>(n[k + 1] - n[k])
                            : 0.0;
    ticks.push_back({k + part, static_cast<long>(v)});
  }
  return ticks;
}

// Ticks and numbers below a strip at round frame numbers, with the axis
// title in the row-title column.
void drawFrameTicks(cairo_t* cr, const Picture& p, double x0, double left,
                    double cell, double y, size_t frames) {
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  text(cr, x0 + 10, y + 15, "frame", 10);
  cairo_set_line_width(cr, 1);
  for (const Tick& t : frameTicks(p.frames, frames)) {
    const double x = left + (t.block + 0.5) * cell;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y + 4);
    cairo_stroke(cr);
    centredText(cr, x, y + 15, std::to_string(t.frame), 9);
  }
}

// One camera's strip with its top-left corner at (x0, top).
void drawStrip(cairo_t* cr, const Picture& p, size_t c, double x0, double top) {
  const Layout& l = p.layout;
  const size_t frames = frameCount(*p.run);
  const double left = x0 + kRowTitle, width = l.strip_width - kRowTitle - 20;
  const double cell = frames > 0 ? width / frames : width;
  const double rh = l.row_height;
  cairo_set_source_rgb(cr, 0, 0, 0);
  const std::string span =
      frames == 0
          ? "no frames"
          : "frames " +
                std::to_string(p.frames.given() ? p.frames.frame[0] : 0) +
                " to " +
                std::to_string(p.frames.given() ? p.frames.frame.back()
                                                : frames - 1);
  text(cr, x0 + 10, top + 18,
       "camera " + std::to_string(c + 1) +
           ": colour = label, hollow = interpolated, " + span,
       12);
  top += kStripGap;
  for (size_t r = 0; r < p.rows.size(); r++) {
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    text(cr, x0 + 10, top + r * rh + rh - 3, rowName(p, p.rows[r]),
         rh < kRowHeight ? 8 : 10);
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
    if (r % 2 == 0) {
      cairo_rectangle(cr, left, top + r * rh, width, rh);
      cairo_fill(cr);
    }
  }
  const auto& cam = p.run->cameras[c];
  for (size_t f = 0; f < cam.size(); f++) {
    for (size_t i = 0; i < cam[f].size(); i++) {
      const size_t r =
          std::find(p.rows.begin(), p.rows.end(), p.row_keys[c][f][i]) -
          p.rows.begin();
      setColour(cr, colourIn(p.label_colours, p.label_keys[c][f][i]));
      const double w = std::max(cell - 1, 1.0);
      cairo_rectangle(cr, left + f * cell + 0.5, top + r * rh + 2, w - 1,
                      rh - 4);
      if (cam[f][i].interpolated) {
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
    }
  }
  drawFrameTicks(cr, p, x0, left, cell, top + p.rows.size() * rh, frames);
}

void drawStrips(cairo_t* cr, const Picture& p) {
  const Layout& l = p.layout;
  for (size_t c = 0; c < p.run->cameras.size(); c++) {
    const size_t column = c % l.strip_columns, row = c / l.strip_columns;
    drawStrip(cr, p, c, column * l.strip_width,
              l.strips_top + row * l.strip_height);
  }
}

void draw(cairo_t* cr, const Picture& p) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, 10, 20, p.title, 13);
  drawPanel(cr, p, kMargin, "labels (ground plane, metres)", p.label_tracks,
            p.label_colours, "");
  if (p.has_truth) {
    drawPanel(cr, p, 2 * kMargin + kPanel,
              "truth (colour = person, dots = its label)", p.person_tracks,
              p.person_colours, "P");
  }
  drawStrips(cr, p);
}

// Draws p on s and closes the drawing.
void drawOn(cairo_surface_t* s, const Picture& p) {
  cairo_t* cr = cairo_create(s);
  draw(cr, p);
  cairo_destroy(cr);
}

// true when st says the picture at path was written; else says why.
bool written(cairo_status_t st, const std::string& path) {
  if (st == CAIRO_STATUS_SUCCESS) return true;
  std::printf("%s: cannot write the picture: %s\n", path.c_str(),
              cairo_status_to_string(st));
  return false;
}

bool writePng(const Picture& p, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(p.layout.width)),
      static_cast<int>(std::ceil(p.layout.height)));
  drawOn(s, p);
  const cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  return written(st, path);
}

bool writeSvg(const Picture& p, const std::string& path) {
  cairo_surface_t* s =
      cairo_svg_surface_create(path.c_str(), p.layout.width, p.layout.height);
  drawOn(s, p);
  cairo_surface_finish(s);
  const cairo_status_t st = cairo_surface_status(s);
  cairo_surface_destroy(s);
  return written(st, path);
}

// ---- command line ----

// 0 to go on, 1 after --help, 2 for a bad command line.
int parseCommandLine(int argc, char** argv, Options* o) {
  toolargs::Options opts;
  opts.with_value = {"--truth", "--detections", "--out"};
  opts.flags = {"--consecutive-frames"};
  opts.set = [o](const std::string&) { o->consecutive_frames = true; };
  opts.take = [o](const std::string& a, const char* v) {
    if (a == "--truth") o->truth = v;
    if (a == "--detections") o->det_dir = v;
    if (a == "--out") o->out_base = v;
    return true;
  };
  std::vector<std::string> pos;
  const int parsed = toolargs::parse("trackplot", kUsage, argc, argv, opts, 2,
                                     "DIR and NAME", &pos);
  if (parsed != 0) return parsed;
  o->dir = pos[0];
  o->name = pos[1];
  if (o->det_dir.empty()) o->det_dir = o->dir;
  if (o->out_base.empty()) {
    o->out_base = runfiles::joinPath(o->dir, o->name + "_tracks");
  }
  return 0;
}

// Strip rows: persons (then false, interpolated) or labels (then none), in
// the order of their keys, only those that occur.
std::vector<int> rowsOf(const Keys& keys, bool has_truth) {
  std::set<int> present;
  for (const auto& cam : keys) {
    for (const auto& frame : cam) present.insert(frame.begin(), frame.end());
  }
  std::vector<int> rows;
  for (int k : present) {
    if (k >= 0) rows.push_back(k);
  }
  for (int k : has_truth ? std::vector<int>{-1, kInterpolatedRow}
                         : std::vector<int>{-1}) {
    if (present.count(k)) rows.push_back(k);
  }
  return rows;
}

}  // namespace

namespace {

int drawRun(const Options& o) {
  runfiles::Run run;
  if (!runfiles::readRun(o.dir, o.det_dir, o.name, &run)) return 1;
  Picture p;
  p.run = &run;
  p.title = "run " + o.name + " in " + o.dir + ": " +
            std::to_string(run.cameras.size()) + " cameras, " +
            std::to_string(frameCount(run)) + " frames";
  if (!readCameras(camerasPath(o), run.cameras.size(), &p.cameras) ||
      !framenumbers::readRunFrames(o.det_dir, o.name, o.consecutive_frames,
                                   &p.frames)) {
    return 1;
  }
  for (size_t c = 0; c < run.cameras.size(); c++) {
    if (!framenumbers::fitsBlocks(p.frames, run.cameras[c].size(),
                                  run.result_paths[c])) {
      return 1;
    }
  }
  p.label_keys = labelKeys(run);
  p.label_colours = plotstyle::distinctColours(keysIn(p.label_keys));
  p.label_tracks = tracksOf(run, p.label_keys);
  p.row_keys = p.label_keys;
  if (!o.truth.empty()) {
    std::vector<TruthLine> truth;
    int people = 0;
    if (!readTruth(o.truth, run, &truth, &people)) return 1;
    p.has_truth = true;
    p.row_keys = personKeys(run, truth);
    p.person_tracks = tracksOf(run, p.row_keys, &p.label_keys);
    std::vector<Rgb> label_colours;
    for (const auto& kc : p.label_colours) label_colours.push_back(kc.second);
    p.person_colours =
        plotstyle::distinctColours(keysIn(p.row_keys), label_colours);
  }
  p.rows = rowsOf(p.row_keys, p.has_truth);
  p.layout = computeLayout(p);
  const std::string png = o.out_base + ".png", svg = o.out_base + ".svg";
  if (!writePng(p, png) || !writeSvg(p, svg)) return 1;
  std::printf("trackplot: wrote %s and %s\n", png.c_str(), svg.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int stop =
      toolargs::exitStatus("trackplot", parseCommandLine(argc, argv, &o));
  if (stop >= 0) return stop;
  const int status = drawRun(o);
  // Text drawing fills cairo's and fontconfig's process-wide caches; they
  // are released here so that leak checkers see only our own allocations.
  cairo_debug_reset_static_data();
  FcFini();
  return status;
}
