// Scene generator: people walking on a square ground plane (metres), seen by
// pinhole cameras placed around it, written as one detection file per camera
// in the tracker's input layout plus a truth file that says which person
// each detection belongs to. The same options and seed give the same files.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Printed through fputs, not as a format string, so percent signs would need no escaping. The
// defaults, ranges and world figures quoted here are plain text: a change to SceneParams,
// applyOption or the constants below has to be repeated in it by hand.
const char kUsage[] =
    "Usage: scenegen [options]\n"
    "Writes a synthetic multi-camera scene: DIR/NAME_<n>.txt for every\n"
    "camera n = 1, 2, ... (the tracker's detection-file layout, every id -1)\n"
    "DIR/NAME_truth.txt (which person each detection belongs to) and\n"
    "DIR/NAME_cameras.txt (a line 'camera x y z' per camera, its centre on\n"
    "the ground's axes, which trackplot marks on its ground panels).\n"
    "\n"
    "Options (default in brackets):\n"
    "  --out DIR         output directory, made when missing [.]\n"
    "  --name NAME       base name of the files [scene]\n"
    "  --seed N          seed of the generator; same seed, same files [1]\n"
    "  --cameras N       cameras, 1 to 16 [3]\n"
    "  --people N        persons over the whole sequence, 0 to 500 [5]\n"
    "  --frames N        frames, 1 to 100000 [200]\n"
    "  --fps X           frames per second [5]\n"
    "  --area X          side of the square ground area, metres [10]\n"
    "  --noise X         standard deviation of the reported ground\n"
    "                    position per axis, metres [0.15]\n"
    "  --pixel-noise X   standard deviation of the rectangle centre per\n"
    "                    image axis, pixels [2]\n"
    "  --miss X          probability that a visible person is missed [0.05]\n"
    "  --false-rate X    probability of one false detection per camera\n"
    "                    and frame [0.02]\n"
    "  --true-ground     also write DIR/NAME_true_ground.txt, the true\n"
    "                    ground positions (see below)\n"
    "  --help            this text\n"
    "\n"
    "The world: a square of side --area on the plane z = 0, corner at the\n"
    "origin. Half the persons (rounded up) are there from frame 0; the others\n"
    "step in from the edge later. Some leave before the last frame. Persons\n"
    "walk at 0.8 to 1.5 m/s with a wandering heading and turn back at the\n"
    "edge. Cameras stand on a circle around the area, 4 m high, looking at "
    "its\n"
    "centre: pinhole, 640x480 pixels, focal length 500 pixels. A person is a\n"
    "1.75 m upright segment; its rectangle spans the projected feet and head,\n"
    "width 0.4 of the height. A person is visible in a camera when the whole\n"
    "rectangle lies inside the image and is at least 30 pixels high.\n"
    "\n"
    "Detection line: id (-1), rectangle centre x y (pixels), reported ground\n"
    "position x y z (metres, z = 0), image velocity vx vy (pixels per\n"
    "second) and 0, width, height (pixels), group 0, time stamp (seconds,\n"
    "frame / fps). Frame headers are #F0, #F1, ...\n"
    "\n"
    "Truth file: comment lines start with '#'; the first one reads\n"
    "'# cameras C frames F people P'. Then one line per detection, in the\n"
    "order of the detection files: frame camera index person x y, where frame\n"
    "is the 0-based frame, camera the file number (1-based), index the\n"
    "0-based position of the detection in its frame, person the 0-based\n"
    "person number or -1 for a false detection, and x y the rectangle centre\n"
    "as written in the detection file.\n"
    "\n"
    "True ground positions (--true-ground): a line frame,id,x,y per frame\n"
    "and person whose rectangle is visible in at least one camera, detected\n"
    "or missed: frame 1-based (frame 1 is #F0), id the person number of the\n"
    "truth file, x y the position before noise in metres, six decimals. The\n"
    "layout of ground-track files: trackscore --ground-truth reads it.\n";

// Camera and person geometry; see the help text.
const int kImageWidth = 640;
const int kImageHeight = 480;
const double kFocalPixels = 500.0;
const double kCameraHeight = 4.0;
const double kCameraMargin = 2.0;  // metres beyond the area's corner circle
const double kPersonHeight = 1.75;
const double kWidthPerHeight = 0.4;
const double kMinVisibleHeight = 30.0;  // pixels; smaller people go unseen
// Applied in project() before the division by depth, so the divisor is never near zero or
// negative.
const double kMinDepth = 0.5;           // metres in front of the lens
const double kMinSpeed = 0.8;           // walking speed, m/s
const double kMaxSpeed = 1.5;
// Spread of the heading after one second; walk() scales it to the length of a frame.
const double kHeadingWanderPerSecond = 0.6;  // radians, standard deviation
// Added to the velocity of a person's detection; for a false detection it is the whole velocity.
const double kImageVelocityNoise = 5.0;      // pixels per second
const double kPi = 3.14159265358979323846;

// A late person enters within this share of the sequence; an early leaver
// stays at least kMinStayShare of it.
const double kLateEntryShare = 0.6;
const double kMinStayShare = 0.3;
const int kFalseDetectionTries = 20;

// splitmix64: the same sequence on every platform and library version,
// unlike the standard distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state(seed) {}
  uint64_t next() {
    // Unsigned 64-bit arithmetic wraps by definition, so the overflow in the addition and the
    // multiplications is intended.
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // In [0, 1), 53 random bits.
  double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // In [0, n) for n >= 1.
  int below(int n) { return static_cast<int>(uniform() * n); }
  // Box-Muller; the second value of each pair is not kept, so that every
  // call consumes exactly two draws.
  double gaussian(double sigma) {
    const double u1 = 1.0 - uniform();  // (0, 1]: log stays finite
    const double u2 = uniform();
    // A sigma of 0 gives zero noise but still uses up two draws, so switching a noise off leaves
    // the later random decisions as they were.
    return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
  }
  uint64_t state;
};

// The defaults are not range-checked, since applyOption tests just the values given on the command
// line; a new default has to lie within its option's range.
class SceneParams {
 public:
  std::string out_dir = ".";
  std::string name = "scene";
  uint64_t seed = 1;
  int cameras = 3;
  int people = 5;
  int frames = 200;
  double fps = 5.0;
  double area = 10.0;
  double noise = 0.15;
  double pixel_noise = 2.0;
  double miss = 0.05;
  double false_rate = 0.02;
  bool true_ground = false;
};

class Vec3 {
 public:
  double x, y, z;
};

Vec3 sub(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Divides by the length, so the vector must not be zero. Both uses in placeCameras meet this: the
// cameras stand off the target, and their view direction is never vertical.
Vec3 normalized(const Vec3& a) {
  const double n = std::sqrt(dot(a, a));
  return {a.x / n, a.y / n, a.z / n};
}

// Camera frame: right, up and forward unit vectors at a centre.
class PinholeCamera {
 public:
  Vec3 centre, right, up, forward;
};

// A person's rectangle in one image, before noise.
class ImageBox {
 public:
  double cx, cy, width, height;
  bool visible;
};

// walk() fills gx and gy with leave - enter entries, so the position in frame f is at index f -
// enter. chooseLifespans gives each walker at least one frame.
class Walker {
 public:
  int enter, leave;            // present in frames enter .. leave - 1
  std::vector<double> gx, gy;  // true ground position per present frame
};

// The person number travels with the measurements, so the truth line still names the right person
// after shuffle().
class Detection {
 public:
  int person;  // -1 for a false detection
  double cx, cy, width, height, gx, gy, vx, vy;
};

// ---- command line ----

bool parseInt(const char* text, long lo, long hi, long* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  *value = v;
  return true;
}

bool parseReal(const char* text, double lo, double hi, double* value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The range test is written as a negated "inside" check so that NaN, which strtod accepts as
  // text and which compares false with everything, is rejected too.
  if (end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
  *value = v;
  return true;
}

// Applies one "--option value" pair; false with a message when it is bad.
bool applyOption(const std::string& opt, const char* value, SceneParams* p) {
  long n = 0;
  bool ok = true;
  if (opt == "--out") {
    p->out_dir = value;
  } else if (opt == "--name") {
    p->name = value;
    // A slash is refused because the name is joined to the output directory as a plain file name
    // prefix.
    ok = !p->name.empty() && p->name.find('/') == std::string::npos;
  } else if (opt == "--seed") {
    char* end = nullptr;
    p->seed = std::strtoull(value, &end, 10);
    // strtoull accepts a minus sign and wraps the value, turning -1 into 2^64 - 1, hence the
    // separate check for a leading minus.
    ok = end != value && *end == '\0' && value[0] != '-';
  } else if (opt == "--cameras") {
    ok = parseInt(value, 1, 16, &n);
    // Stored even when parsing failed, in which case n is still 0. That does no harm because the
    // false result makes parseCommandLine stop.
    p->cameras = static_cast<int>(n);
  } else if (opt == "--people") {
    ok = parseInt(value, 0, 500, &n);
    p->people = static_cast<int>(n);
  } else if (opt == "--frames") {
    ok = parseInt(value, 1, 100000, &n);
    p->frames = static_cast<int>(n);
  } else if (opt == "--fps") {
    ok = parseReal(value, 0.1, 1000.0, &p->fps);
  } else if (opt == "--area") {
    ok = parseReal(value, 1.0, 1000.0, &p->area);
  } else if (opt == "--noise") {
    ok = parseReal(value, 0.0, 10.0, &p->noise);
  } else if (opt == "--pixel-noise") {
    ok = parseReal(value, 0.0, 100.0, &p->pixel_noise);
  } else if (opt == "--miss") {
    ok = parseReal(value, 0.0, 1.0, &p->miss);
  } else if (opt == "--false-rate") {
    ok = parseReal(value, 0.0, 1.0, &p->false_rate);
  } else {
    std::printf("scenegen: unknown option %s\n", opt.c_str());
    return false;
  }
  if (!ok) std::printf("scenegen: bad value '%s' for %s\n", value, opt.c_str());
  return ok;
}

// 0: parameters filled; 1: help printed; 2: bad command line.
int parseCommandLine(int argc, char** argv, SceneParams* p) {
  for (int i = 1; i < argc; i++) {
    const std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    }
    // Handled here and not in applyOption because it takes no value; the code below would swallow
    // the next argument.
    if (opt == "--true-ground") {
      p->true_ground = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::printf("scenegen: %s needs a value\n", opt.c_str());
      return 2;
    }
    // The next argument is taken as the value whatever it looks like, so "--name --seed" sets the
    // name to "--seed".
    if (!applyOption(opt, argv[++i], p)) return 2;
  }
  return 0;
}

// ---- geometry ----

std::vector<PinholeCamera> placeCameras(const SceneParams& p) {
  const Vec3 target = {p.area / 2, p.area / 2, 0.0};
  // Half the diagonal of the square plus the margin, so each camera stands outside the area, even
  // opposite a corner. For --area 10 this is 7.071 + 2 = 9.071 m.
  const double radius = p.area / std::sqrt(2.0) + kCameraMargin;
  const Vec3 world_up = {0.0, 0.0, 1.0};
  std::vector<PinholeCamera> cams;
  for (int k = 0; k < p.cameras; k++) {
    // Cameras are spread evenly, the first one at 45 degrees, beyond the corner farthest from the
    // origin. With --area 10 it stands at 5 + 9.071 * 0.7071 = 11.414 on both ground axes.
    const double angle = 2.0 * kPi * k / p.cameras + kPi / 4;
    PinholeCamera c;
    c.centre = {target.x + radius * std::cos(angle),
                target.y + radius * std::sin(angle), kCameraHeight};
    c.forward = normalized(sub(target, c.centre));
    // The order of the operands matters: forward x world up points to the right in the image, and
    // swapping them would mirror it. The cross product is shorter than 1 because the view is
    // tilted downwards, so it has to be normalized.
    c.right = normalized(cross(c.forward, world_up));
    // Right and forward are perpendicular unit vectors, so this product already has length 1.
    c.up = cross(c.right, c.forward);
    cams.push_back(c);
  }
  return cams;
}

// Image coordinates of a world point; false when it lies behind the camera.
bool project(const PinholeCamera& c, const Vec3& w, double* u, double* v) {
  const Vec3 d = sub(w, c.centre);
  const double depth = dot(d, c.forward);
  if (depth < kMinDepth) return false;
  *u = kImageWidth / 2.0 + kFocalPixels * dot(d, c.right) / depth;
  *v = kImageHeight / 2.0 - kFocalPixels * dot(d, c.up) / depth;
  return true;
}

// Projects the feet (z = 0) and the head and spans the box between them; if either is too close or
// behind the lens, the result is all zero and not visible. Example: with --area 10, a person at
// the centre has the feet at (320, 240) and the head at about v = 153, giving a box about 87
// pixels high and 35 wide.
ImageBox boxOf(const PinholeCamera& c, double gx, double gy) {
  ImageBox b = {0, 0, 0, 0, false};
  double uf, vf, uh, vh;
  if (!project(c, {gx, gy, 0.0}, &uf, &vf)) return b;
  if (!project(c, {gx, gy, kPersonHeight}, &uh, &vh)) return b;
  b.height = vf - vh;
  b.width = kWidthPerHeight * b.height;
  b.cx = (uf + uh) / 2;
  b.cy = (vf + vh) / 2;
  // Feet and head serve as the bottom and top edges, as v grows downwards. Visibility is decided
  // on this exact box, before any noise is added.
  b.visible = b.height >= kMinVisibleHeight && b.cx - b.width / 2 >= 0 &&
              b.cx + b.width / 2 <= kImageWidth && vh >= 0 &&
              vf <= kImageHeight;
  return b;
}

// ---- people ----

// Lifespans: the first half (rounded up) is there from frame 0, the rest
// enters later; each person stays to the end or leaves after a fair while.
void chooseLifespans(const SceneParams& p, Random& rng,
                     std::vector<Walker>* walkers) {
  const int at_start = (p.people + 1) / 2;
  // With 200 frames late persons enter in frames 1 to 120 and stay at least 60. The lower bounds
  // of 1 keep below() valid and every stay non-empty when the sequence is very short.
  const int late_limit =
      std::max(1, static_cast<int>(kLateEntryShare * p.frames));
  const int min_stay = std::max(1, static_cast<int>(kMinStayShare * p.frames));
  for (int i = 0; i < p.people; i++) {
    Walker w;
    w.enter = i < at_start ? 0 : 1 + rng.below(late_limit);
    // Needed for very short sequences: with a single frame the draw gives 1, which becomes 0, and
    // walk() then treats the person as present from the start.
    if (w.enter >= p.frames) w.enter = p.frames - 1;
    w.leave = p.frames;
    const int earliest_leave = w.enter + min_stay;
    // The random draw comes first, so it is consumed whether or not there is room to leave early.
    // Entering at frame 120 of 200 puts the earliest leave at 180, and an early leaver then gets
    // 180 to 199.
    if (rng.uniform() < 0.5 && earliest_leave < p.frames) {
      w.leave = earliest_leave + rng.below(p.frames - earliest_leave);
    }
    walkers->push_back(w);
  }
}

// Folds a coordinate back into [0, side], reversing the heading component.
void reflect(double side, double* pos, double* dir) {
  if (*pos < 0) {
    *pos = -*pos;
    *dir = -*dir;
  } else if (*pos > side) {
    *pos = 2 * side - *pos;
    *dir = -*dir;
  }
}

// Needs enter and leave from chooseLifespans and empty gx and gy. The speed is drawn once and
// kept; the heading changes in each frame.
void walk(const SceneParams& p, Random& rng, Walker* w) {
  double x, y, heading;
  if (w->enter == 0) {
    x = rng.uniform(0, p.area);
    y = rng.uniform(0, p.area);
    heading = rng.uniform(0, 2 * kPi);
  } else {  // from a point of the edge, towards the inside
    const int edge = rng.below(4);
    const double along = rng.uniform(0, p.area);
    // Edges 0 and 1 fix x and let y run along the side; edges 2 and 3 do the opposite.
    x = edge == 0 ? 0 : edge == 1 ? p.area : along;
    y = edge == 2 ? 0 : edge == 3 ? p.area : along;
    // The direction to the centre of the area, turned by up to 45 degrees either way.
    heading = std::atan2(p.area / 2 - y, p.area / 2 - x) +
              rng.uniform(-kPi / 4, kPi / 4);
  }
  const double speed = rng.uniform(kMinSpeed, kMaxSpeed);
  const double dt = 1.0 / p.fps;
  // Independent steps add up in variance, so the deviation per frame goes with the square root of
  // its duration. At 5 fps it is 0.6 * sqrt(0.2) = 0.268 radians, and five such steps spread by
  // 0.6 again, whatever the frame rate.
  const double wander = kHeadingWanderPerSecond * std::sqrt(dt);
  for (int f = w->enter; f < w->leave; f++) {
    // Stored before the step, so the first entry is the starting point itself.
    w->gx.push_back(x);
    w->gy.push_back(y);
    heading += rng.gaussian(wander);
    double dx = std::cos(heading), dy = std::sin(heading);
    x += speed * dt * dx;
    y += speed * dt * dy;
    reflect(p.area, &x, &dx);
    reflect(p.area, &y, &dy);
    // reflect() may have turned a component round, so the heading is rebuilt from both; otherwise
    // the walker would head for the edge again in the next frame.
    heading = std::atan2(dy, dx);
  }
}

// ---- detections ----

// Image velocity from the true motion to the next frame (or from the
// previous one in the person's last frame), in pixels per second.
void imageVelocity(const SceneParams& p, const PinholeCamera& c,
                   const Walker& w, int k, const ImageBox& here, double* vx,
                   double* vy) {
  const int n = static_cast<int>(w.gx.size());
  // The last frame has no successor, so it looks back one frame; the sign below turns that
  // difference round. At 5 fps, moving from 296 to 300 gives -1 * (296 - 300) * 5 = 20 pixels per
  // second, the same as a forward difference of 4.
  const int other = k + 1 < n ? k + 1 : k - 1;
  *vx = 0;
  *vy = 0;
  // A person present for a single frame has no neighbour to compare with and keeps velocity 0.
  if (other < 0) return;
  const ImageBox there = boxOf(c, w.gx[other], w.gy[other]);
  const double sign = other > k ? 1.0 : -1.0;
  *vx = sign * (there.cx - here.cx) * p.fps;
  *vy = sign * (there.cy - here.cy) * p.fps;
}

void addPersonDetections(const SceneParams& p, const PinholeCamera& c,
                         const std::vector<Walker>& walkers, int f, Random& rng,
                         std::vector<Detection>* out) {
  for (int i = 0; i < static_cast<int>(walkers.size()); i++) {
    const Walker& w = walkers[i];
    if (f < w.enter || f >= w.leave) continue;
    const int k = f - w.enter;
    const ImageBox b = boxOf(c, w.gx[k], w.gy[k]);
    // The miss draw is made just for visible persons, because || stops early. As uniform() lies in
    // [0, 1), a rate of 0 drops nobody and a rate of 1 drops everybody.
    if (!b.visible || rng.uniform() < p.miss) continue;
    Detection d;
    // The index in walkers is the person number in the truth file and the id in the true ground
    // file, so the vector must keep its order.
    d.person = i;
    d.cx = b.cx + rng.gaussian(p.pixel_noise);
    d.cy = b.cy + rng.gaussian(p.pixel_noise);
    d.width = b.width;
    d.height = b.height;
    d.gx = w.gx[k] + rng.gaussian(p.noise);
    d.gy = w.gy[k] + rng.gaussian(p.noise);
    // Uses the box before noise, so the centre jitter is not multiplied by the frame rate into the
    // velocity.
    imageVelocity(p, c, w, k, b, &d.vx, &d.vy);
    d.vx += rng.gaussian(kImageVelocityNoise);
    d.vy += rng.gaussian(kImageVelocityNoise);
    out->push_back(d);
  }
}

// A false detection looks like a person standing somewhere in the area
// where nobody is; it is placed only where the camera would see it.
void addFalseDetection(const SceneParams& p, const PinholeCamera& c,
                       Random& rng, std::vector<Detection>* out) {
  // This draw is made for every camera and frame, whatever the rate.
  if (!(rng.uniform() < p.false_rate)) return;
  // Parts of the area may lie outside the camera's view, so places are drawn until one is visible.
  // After the last try the function gives up and the frame gets no false detection.
  for (int t = 0; t < kFalseDetectionTries; t++) {
    const double gx = rng.uniform(0, p.area), gy = rng.uniform(0, p.area);
    const ImageBox b = boxOf(c, gx, gy);
    if (!b.visible) continue;
    Detection d = {-1, b.cx, b.cy, b.width, b.height, gx, gy, 0, 0};
    d.vx = rng.gaussian(kImageVelocityNoise);
    d.vy = rng.gaussian(kImageVelocityNoise);
    out->push_back(d);
    return;
  }
}

// Detectors report in no particular order; so does the generator.
void shuffle(Random& rng, std::vector<Detection>* v) {
  // Fisher-Yates: each entry swaps with a random one at or before it. The size is converted to a
  // signed int first, so an empty list starts at -1 and skips the loop instead of wrapping round.
  for (int i = static_cast<int>(v->size()) - 1; i > 0; i--) {
    std::swap((*v)[i], (*v)[rng.below(i + 1)]);
  }
}

// ---- output ----

class SceneFiles {
 public:
  std::vector<FILE*> cams;
  FILE* truth = nullptr;
};

std::string joinPath(const std::string& dir, const std::string& file) {
  if (dir.empty() || dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

// On failure the files opened so far stay in *files, and the caller has to pass them to
// closeFiles.
bool openFiles(const SceneParams& p, SceneFiles* files) {
  std::vector<std::string> names;
  for (int n = 1; n <= p.cameras; n++) {
    names.push_back(
        joinPath(p.out_dir, p.name + "_" + std::to_string(n) + ".txt"));
  }
  names.push_back(joinPath(p.out_dir, p.name + "_truth.txt"));
  for (const std::string& name : names) {
    FILE* f = std::fopen(name.c_str(), "w");
    if (f == nullptr) {
      std::printf("scenegen: cannot write %s: %s\n", name.c_str(),
                  std::strerror(errno));
      return false;
    }
    // The camera names come first in the list and the truth name last, so the first p.cameras
    // files go to cams and the remaining one is the truth file.
    if (files->cams.size() < static_cast<size_t>(p.cameras)) {
      files->cams.push_back(f);
    } else {
      files->truth = f;
    }
  }
  return true;
}

// Closes every file; false with a message when a write was lost.
bool closeFiles(SceneFiles* files) {
  bool ok = true;
  std::vector<FILE*> all = files->cams;
  // The truth file is opened last, so it is still null when an earlier open failed.
  if (files->truth != nullptr) all.push_back(files->truth);
  for (FILE* f : all) {
    if (std::ferror(f) || std::fclose(f) != 0) ok = false;
  }
  if (!ok) std::printf("scenegen: writing the scene files failed\n");
  return ok;
}

void writeHeaders(const SceneParams& p, const SceneFiles& files) {
  for (int n = 1; n <= p.cameras; n++) {
    std::fprintf(files.cams[n - 1],
                 "/ scenegen seed %llu, camera %d of %d, %d frames at %g fps\n",
                 static_cast<unsigned long long>(p.seed), n, p.cameras,
                 p.frames, p.fps);
  }
  // This line has to stay first in the truth file, as the help text promises its position and
  // form.
  std::fprintf(files.truth, "# cameras %d frames %d people %d\n", p.cameras,
               p.frames, p.people);
  std::fprintf(files.truth,
               "# scenegen seed %llu; lines: frame camera index person x y\n",
               static_cast<unsigned long long>(p.seed));
}

// Expects the list after shuffle(), since the position i is written as the detection's index.
// Calls must come frame by frame, and camera by camera within a frame, to keep the truth lines in
// the documented order.
void writeFrame(int f, int n, double timet, const std::vector<Detection>& dets,
                const SceneFiles& files) {
  FILE* out = files.cams[n - 1];
  // Written even when there are no detections, so each camera file has a header for every frame.
  std::fprintf(out, "#F%d\n", f);
  for (size_t i = 0; i < dets.size(); i++) {
    const Detection& d = dets[i];
    std::fprintf(out, "-1 %.2f %.2f %.3f %.3f 0 %.2f %.2f 0 %.1f %.1f 0 %.3f\n",
                 d.cx, d.cy, d.gx, d.gy, d.vx, d.vy, d.width, d.height, timet);
    // The centre is printed with the same two decimals as in the detection file, so the two texts
    // agree.
    std::fprintf(files.truth, "%d %d %zu %d %.2f %.2f\n", f, n, i, d.person,
                 d.cx, d.cy);
  }
}

std::string trueGroundPath(const SceneParams& p) {
  return joinPath(p.out_dir, p.name + "_true_ground.txt");
}

// The true positions of frame f of the persons that some camera sees
// whole, whether or not they were detected.
bool writeTrueGround(FILE* out, const std::vector<PinholeCamera>& cams,
                     const std::vector<Walker>& walkers, int f) {
  for (size_t i = 0; i < walkers.size(); i++) {
    const Walker& w = walkers[i];
    if (f < w.enter || f >= w.leave) continue;
    const int k = f - w.enter;
    // Tests the same boxOf() visibility as the detections but draws no random numbers, so asking
    // for this file does not alter the others.
    bool seen = false;
    for (const PinholeCamera& c : cams)
      seen = seen || boxOf(c, w.gx[k], w.gy[k]).visible;
    if (seen)
      std::fprintf(out, "%d,%zu,%.6f,%.6f\n", f + 1, i, w.gx[k], w.gy[k]);
  }
  return !std::ferror(out);
}

bool writeTrueGroundFile(const SceneParams& p,
                         const std::vector<PinholeCamera>& cams,
                         const std::vector<Walker>& walkers) {
  const std::string path = trueGroundPath(p);
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::printf("scenegen: cannot write %s: %s\n", path.c_str(),
                std::strerror(errno));
    return false;
  }
  bool ok = true;
  for (int f = 0; f < p.frames && ok; f++)
    ok = writeTrueGround(out, cams, walkers, f);
  // fclose stands first in the condition so that the file is closed even after a failed write. Its
  // result counts too, because buffered data may not reach the disk until then.
  if (std::fclose(out) != 0 || !ok) {
    std::printf("scenegen: writing %s failed\n", path.c_str());
    return false;
  }
  return true;
}

std::string cameraPath(const SceneParams& p) {
  return joinPath(p.out_dir, p.name + "_cameras.txt");
}

// Each camera's centre in ground units, as multiview_import writes it from a
// calibration, so that trackplot marks the cameras of a generated scene too.
bool writeCameraFile(const SceneParams& p,
                     const std::vector<PinholeCamera>& cams) {
  const std::string path = cameraPath(p);
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::printf("scenegen: cannot write %s: %s\n", path.c_str(),
                std::strerror(errno));
    return false;
  }
  std::fprintf(out, "# scenegen seed %llu: camera centres\n# camera x y z\n",
               static_cast<unsigned long long>(p.seed));
  // Numbered from 1 to match the detection file names. The first camera of a scene with --area 10
  // gives "1 11.414 11.414 4.000".
  for (size_t c = 0; c < cams.size(); c++) {
    std::fprintf(out, "%zu %.3f %.3f %.3f\n", c + 1, cams[c].centre.x,
                 cams[c].centre.y, cams[c].centre.z);
  }
  if (std::ferror(out) || std::fclose(out) != 0) {
    std::printf("scenegen: writing %s failed\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Returns 0 on success or after the help text, 1 when a directory or file cannot be written, and 2
// for a bad command line.
int main(int argc, char** argv) {
  SceneParams p;
  const int parsed = parseCommandLine(argc, argv, &p);
  if (parsed == 1) return 0;
  if (parsed == 2) {
    std::printf("Try 'scenegen --help'.\n");
    return 2;
  }
  Random rng(p.seed);
  const std::vector<PinholeCamera> cams = placeCameras(p);
  std::vector<Walker> walkers;
  chooseLifespans(p, rng, &walkers);
  // All lifespans and paths are drawn before the first detection. With the same seed, people,
  // frames, fps and area, the persons therefore walk the same paths whatever the camera count,
  // noise, miss or false rate.
  for (Walker& w : walkers) walk(p, rng, &w);

  std::error_code made;
  // An existing directory is not an error, and missing parents are created as well.
  std::filesystem::create_directories(p.out_dir, made);
  if (made) {
    std::printf("scenegen: cannot make %s: %s\n", p.out_dir.c_str(),
                made.message().c_str());
    return 1;
  }
  SceneFiles files;
  if (!openFiles(p, &files)) {
    closeFiles(&files);
    return 1;
  }
  writeHeaders(p, files);
  // The most persons the cameras see in one frame: what nObj needs.
  size_t most = 0;
  std::set<int> seen;
  for (int f = 0; f < p.frames; f++) {
    // A set, so a person detected by several cameras in this frame counts once. It is filled from
    // the detections, so a person missed by every camera is not counted, and false detections are
    // left out by their -1.
    std::set<int> inFrame;
    for (int c = 0; c < p.cameras; c++) {
      std::vector<Detection> dets;
      addPersonDetections(p, cams[c], walkers, f, rng, &dets);
      addFalseDetection(p, cams[c], rng, &dets);
      shuffle(rng, &dets);
      writeFrame(f, c + 1, f / p.fps, dets, files);
      for (const Detection& d : dets) {
        if (d.person >= 0) inFrame.insert(d.person);
      }
    }
    most = std::max(most, inFrame.size());
    seen.insert(inFrame.begin(), inFrame.end());
  }
  // The detection and truth files are closed before success is reported, because a write error may
  // not show until then.
  if (!closeFiles(&files)) return 1;
  if (!writeCameraFile(p, cams)) return 1;
  if (p.true_ground && !writeTrueGroundFile(p, cams, walkers)) return 1;
  std::printf(
      "scenegen: %s_<n>.txt for cameras 1 to %d, %s_truth.txt and "
      "%s_cameras.txt in %s: %d frames at %g fps, %zu persons seen, at most "
      "%zu in view at once (nObj)\n",
      p.name.c_str(), p.cameras, p.name.c_str(), p.name.c_str(),
      p.out_dir.c_str(), p.frames, p.fps, seen.size(), most);
  if (p.true_ground) {
    std::printf("scenegen: true ground positions in %s\n",
                trueGroundPath(p).c_str());
  }
  return 0;
}
