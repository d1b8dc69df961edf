// mvtracker: loads one detection file per camera, then slides overlapping
// windows of frames over the sequence. Each window is written as a
// decomposed LP, handed to the solver, and the result files are rewritten.
//
// Standard output carries the run step by step (the lines every window
// prints, the writer's and the reader's messages); standard error carries
// one progress line per window and the closing summary, so that a user who
// sends the first to a file still sees how far the run is and how it ended.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "File.h"
#include "Set.h"
#include "VU4RU.h"

// Unused; kept as part of the driver's global state.
int MAX_RECOVER;

int ParseInputs(char** argv, CSet& SET);

namespace {

// The LP of a window grows with the square of its detections; beyond this
// many the solver takes too long, so windows are cut back from their end.
// --max-window-detections sets another cap, up to a largest one beyond
// which a window's LP would not fit in memory.
constexpr int kDefaultWindowDetections = 100;
constexpr int kLargestWindowDetections = 1000;
const char kWindowOption[] = "--max-window-detections";
const char kShowSolverOption[] = "--show-solver-output";
const char kTimeLimitOption[] = "--solver-time-limit";
const char kStrictCapOption[] = "--strict-window-cap";
const char kKeepFloorOption[] = "--keep-floor-columns";
const char kAnchorOnceOption[] = "--anchor-hypotheses-once";
const char kImageOnlyLinksOption[] = "--image-only-links";
const char kLabelsPerCameraOption[] = "--labels-per-camera";
const char kGradedGroundLinksOption[] = "--graded-ground-links";
const char kCarryByPositionOption[] = "--carry-by-position";
const char kCarryBySharedFramesOption[] = "--carry-by-shared-frames";
const char kKeepSolvedBlocksOption[] = "--keep-solved-blocks";
const char kKeepOneFrameSwapsOption[] = "--keep-one-frame-swaps";
const char kStrictEndedLabelsOption[] = "--strict-ended-labels";
const char kRecentEndedLabelsOption[] = "--recent-ended-labels-only";
const char kNoBlockJoinsOption[] = "--no-block-joins";
const char kAgreementBySpreadOption[] = "--agreement-by-spread";
const char kLinks3dByCameraOption[] = "--3d-links-by-camera";
const char kGroundErrorOption[] = "--ground-error";
const char kHypothesisErrorOption[] = "--hypothesis-error";
const char kWorkDirOption[] = "--work-dir";
// tarnwell's status for an answer within its time limit that it could not
// prove optimal: the answer is feasible and is used like any other.
const int kSolverTimeLimitStatus = 3;
// --windows-at-once: how many windows' solvers may run at the same time.
// Without the option, as many as the run has CPUs, up to a few: each
// solver holds its own window, and a 7-camera window takes gigabytes.
constexpr int kMostWindowsAtOnce = 16;
constexpr int kDefaultMostWindowsAtOnce = 4;
const char kAtOnceOption[] = "--windows-at-once";
// Persons are named by the 96 letter codes of the LP columns.
constexpr int kMaxPersons = 96;
// Every file name is assembled in one of the set's 256-byte buffers.
constexpr size_t kMaxName = sizeof(CSet::filename) - 1;
// Where the solver's own output goes unless it is shown live.
const char kSolverLog[] = "solver_output.log";

// Exit statuses of a run; --help and the README list them.
constexpr int kExitDone = 0;        // some window solved, or nothing to label
constexpr int kExitBadInput = 1;    // command line, input or result files
constexpr int kExitNoneSolved = 2;  // windows to solve, none solved
constexpr int kExitNoFrames = 3;    // fewer than two frames: no window
constexpr int kExitSignalBase = 128;

const char kUsage[] =
    "usage: mvtracker [-h] [--keep-floor-columns] "
    "[--anchor-hypotheses-once] [--max-window-detections N] "
    "[--strict-window-cap] [--show-solver-output] [--solver-time-limit S] "
    "[--image-only-links] [--labels-per-camera] [--ground-error M] "
    "[--graded-ground-links] [--carry-by-position] [--carry-by-shared-frames] "
    "[--keep-solved-blocks] [--keep-one-frame-swaps] [--strict-ended-labels] "
    "[--recent-ended-labels-only] [--no-block-joins] [--agreement-by-spread] "
    "[--3d-links-by-camera] [--hypothesis-error M] "
    "[--work-dir DIR] [--windows-at-once N] "
    "MAIN_DIR FILE TARNWELL_DIR nCam nObj RecoverFrames maxspeed maxspeed3D "
    "Nframes";

const char kHelp[] =
    "\n"
    "Tracks the people that nCam cameras detect. The frames are taken in\n"
    "overlapping windows; each window is written as a linear program with one\n"
    "block per person, solved by TARNWELL_DIR, and its answer becomes the\n"
    "identity labels of the result files.\n"
    "\n"
    "Arguments, all nine required, in this order:\n"
    "  MAIN_DIR       directory of the detection files; every file of the run\n"
    "                 is written there and the solver runs there, unless\n"
    "                 --work-dir says otherwise. A directory named without a\n"
    "                 trailing / gets one; text that names no directory is a\n"
    "                 prefix of every file name (the solver can then run\n"
    "                 only with --work-dir).\n"
    "  FILE           base name: the detection files are MAIN_DIR/FILE_1.txt\n"
    "                 to MAIN_DIR/FILE_<nCam>.txt\n"
    "  TARNWELL_DIR   the solver executable. A relative path counts from\n"
    "                 MAIN_DIR, not from the working directory, also with\n"
    "                 --work-dir; a bare name is looked up on PATH.\n"
    "  nCam           cameras (detection files), 1 or more\n"
    "  nObj           persons tracked per window, 1 to 96; one LP block each\n"
    "  RecoverFrames  frames: the largest gap a track may bridge, and the\n"
    "                 overlap of consecutive windows; 0 or more\n"
    "  maxspeed       pixels per second: image speed at which a link between\n"
    "                 two detections of one camera becomes implausible\n"
    "  maxspeed3D     world units (metres) per second: the same for links\n"
    "                 between ground positions\n"
    "  Nframes        frames: a window spans at most Nframes + 1 frames;\n"
    "                 1 or more\n"
    "\n"
    "Windows. The first window is frames 0 to Nframes. Each next one starts\n"
    "RecoverFrames frames before the one before ended, so it advances by\n"
    "Nframes - RecoverFrames frames. When RecoverFrames >= Nframes that would\n"
    "not move it; it then advances by RecoverFrames / 2 (at least 1), but\n"
    "never starts after the last frame of the window before, that is by at\n"
    "most Nframes. A window holds at most 100 detections (or N, see\n"
    "--max-window-detections) and is cut back from its end to fit, but never\n"
    "below RecoverFrames + 1 frames (the longest gap a track may bridge):\n"
    "where that many frames hold more, the window holds more than the cap.\n"
    "After a window the cap cut, the next one still advances by the step\n"
    "above, starting at the latest at the last frame of the window before.\n"
    "With --strict-window-cap the cap is never passed: a window is cut down\n"
    "to as few frames as fit, the next one starts RecoverFrames before that\n"
    "end (so windows may advance one frame at a time), and a frame that\n"
    "alone holds more is in no window and stays unlabelled. The first frame\n"
    "of each window keeps the labels the window before gave it, and carries\n"
    "them on.\n"
    "\n"
    "Choosing the parameters:\n"
    "  nObj        the most people in view at once in any window. A person\n"
    "              beyond nObj stays unlabelled in that window; every extra\n"
    "              one makes each window slower to solve.\n"
    "  maxspeed    a link's plausibility falls from nearly 1 below maxspeed/4\n"
    "              to one half at maxspeed/2 and nearly 0 at maxspeed: take\n"
    "              about three times the fastest image speed of a person (400\n"
    "              for people crossing at most 120 pixels per second).\n"
    "  maxspeed3D  the same for ground positions (of the links between two\n"
    "              cameras' hypotheses, and of the ground term of the links\n"
    "              above): take two to three times the walking speed plus\n"
    "              the scatter of the ground positions between frames (5\n"
    "              for 1.5 m/s, 0.15 m scatter, 5 frames per second; 3.5 at\n"
    "              2 frames per second).\n"
    "  RecoverFrames  the largest frame gap a link may bridge: a person\n"
    "              missed in a camera for up to RecoverFrames - 1 frames\n"
    "              keeps one track there. 2 or 3 at 5 frames per second,\n"
    "              more at higher frame rates; each one more adds links.\n"
    "  Nframes     the window length; at least RecoverFrames + 1, about\n"
    "              twice RecoverFrames. Longer windows see more of each\n"
    "              track (fewer identity switches in crowds) but take\n"
    "              longer to solve; the detection cap shortens them where\n"
    "              frames are crowded.\n"
    "\n"
    "Options, before the nine arguments:\n"
    "  -h, --help                 this text\n"
    "  --keep-floor-columns       write a column for every agreement of two\n"
    "                             hypotheses and every 3D link of finite\n"
    "                             cost, also those whose reward is the floor\n"
    "                             (1e-7: the hypotheses are too far apart to\n"
    "                             be one person). By default those are left\n"
    "                             out, and a row lets no person own both\n"
    "                             hypotheses where no other row already\n"
    "                             does; the LP is then much smaller.\n"
    "  --anchor-hypotheses-once   make the 3D hypotheses of a window's\n"
    "                             first frame anew, each once. By default\n"
    "                             that frame keeps those the window before\n"
    "                             made there and gets the window's own\n"
    "                             behind them, so that each is a column\n"
    "                             twice and the frame's evidence weighs\n"
    "                             twice. The LP is smaller with this option\n"
    "                             (faster, less memory), but identities hold\n"
    "                             less well on some crowded scenes.\n"
    "  --max-window-detections N  the most detections of a window, 1 to\n"
    "                             1000 (default 100)\n"
    "  --strict-window-cap        never pass the cap, even if windows become\n"
    "                             shorter than RecoverFrames + 1 frames\n"
    "  --show-solver-output       let the solver write to the terminal\n"
    "                             instead of MAIN_DIR/solver_output.log\n"
    "  --solver-time-limit S      give the solver S seconds per window; an\n"
    "                             answer it could not prove optimal in that\n"
    "                             time is used, and its gap is reported\n"
    "  --image-only-links         price a link between two detections of\n"
    "                             one camera by their image speed against\n"
    "                             maxspeed alone. By default the speed of\n"
    "                             their ground positions against maxspeed3D\n"
    "                             counts as well, which keeps apart people\n"
    "                             who are close in the image only.\n"
    "  --graded-ground-links      price the ground speed v of a link by\n"
    "                             0.5 (4 v / maxspeed3D)^2, which grows with\n"
    "                             the distance however slow the link, instead\n"
    "                             of the S-curve, which is flat below about a\n"
    "                             third of maxspeed3D: of two close persons\n"
    "                             the nearer detection is the cheaper link.\n"
    "                             The links written are the same.\n"
    "  --agreement-by-spread      price the agreement of two hypotheses of a\n"
    "                             frame by how far apart the farthest two\n"
    "                             of their detections lie on the ground,\n"
    "                             not by the distance of the hypotheses: a\n"
    "                             detection paired with a neighbour's counts\n"
    "                             at the neighbour's full distance, not half\n"
    "                             of it.\n"
    "  --3d-links-by-camera       price a 3D link by the farther of the\n"
    "                             ground steps its two cameras' detections\n"
    "                             take, instead of by the step of the two\n"
    "                             hypotheses: a camera that changes person\n"
    "                             counts at the neighbour's full distance.\n"
    "  --ground-error M           world units (metres): the farthest apart\n"
    "                             two cameras may place one person on the\n"
    "                             ground (default 1.5). Pairs closer than\n"
    "                             M / 2 are rewarded as one person, farther\n"
    "                             ones penalised, and pairs beyond M may not\n"
    "                             be one person. Take about 1.5 times the\n"
    "                             largest such distance seen in the scene:\n"
    "                             in a crowd, a smaller M keeps neighbours\n"
    "                             apart.\n"
    "  --hypothesis-error M       world units (metres): the scale 3D\n"
    "                             hypotheses are priced on (default: that\n"
    "                             of --ground-error): pairs closer than\n"
    "                             M / 2 are rewarded as one person, farther\n"
    "                             ones penalised. About four times the\n"
    "                             median distance of two cameras' positions\n"
    "                             of one person keeps neighbours in a crowd\n"
    "                             apart (1.1 for 0.15 m of scatter), but\n"
    "                             some synthetic scenes lost up to 0.07\n"
    "                             IDF1 with it.\n"
    "  --work-dir DIR             write every window's LP files, the solver's\n"
    "                             answers, side files and log in DIR, and run\n"
    "                             the solver there, instead of in MAIN_DIR,\n"
    "                             which keeps the detection files, costs.txt,\n"
    "                             the result files and the lock. DIR is made\n"
    "                             when missing (with its parents) and locked\n"
    "                             like MAIN_DIR; a run is refused when it\n"
    "                             cannot be made or written, or when another\n"
    "                             run holds it.\n"
    "  --windows-at-once N        solve up to N windows at the same time, 1\n"
    "                             to 16 (default: one per CPU the run may\n"
    "                             use, at most 4). A window that shares\n"
    "                             only its first frame with the windows being\n"
    "                             solved (as where the cap cuts windows to\n"
    "                             RecoverFrames + 1 frames) is written and\n"
    "                             its solver started before their answers\n"
    "                             are taken; one that shares more waits for\n"
    "                             them. Answers are taken in order: the\n"
    "                             result files are those of one window at a\n"
    "                             time (N = 1). A window begun beside others\n"
    "                             has its files in the first free one of\n"
    "                             window_1/ to window_N/ in MAIN_DIR (in DIR\n"
    "                             with --work-dir), and its solver's output\n"
    "                             joins solver_output.log when its answer is\n"
    "                             taken. Each solver holds its own window in\n"
    "                             memory: a window is begun beside others\n"
    "                             only while the largest solver of the run\n"
    "                             so far fits, with a quarter to spare, in\n"
    "                             the memory the system has available. With\n"
    "                             --show-solver-output, one window at a\n"
    "                             time.\n"
    "  --labels-per-camera        choose each person's label camera by\n"
    "                             camera, from the label its track enters\n"
    "                             with there. By default a person gets one\n"
    "                             label on every camera: the label the\n"
    "                             window before gave to most of its\n"
    "                             detections in the frames both windows\n"
    "                             share, else one that ended close by on\n"
    "                             the ground in the last RecoverFrames\n"
    "                             frames, else a new one; two persons who\n"
    "                             met may then exchange labels (see\n"
    "                             --carry-by-shared-frames), and two whose\n"
    "                             paths crossed what follows the crossing\n"
    "                             (see --keep-solved-blocks).\n"
    "  --carry-by-position        with one label per person, a block that\n"
    "                             starts in the window's first frame takes\n"
    "                             first the label nearest to it on the\n"
    "                             ground in the frame before the window (the\n"
    "                             last one no window relabels), when it is\n"
    "                             within reach at half maxspeed3D and at\n"
    "                             most half as far as the next label and the\n"
    "                             next block; the shared detections decide\n"
    "                             the rest. Two persons the window before\n"
    "                             swapped in the frames both windows share\n"
    "                             keep their own labels then.\n"
    "  --carry-by-shared-frames   with one label per person, take the\n"
    "                             labels the frames both windows share\n"
    "                             carry as they are. By default, two blocks\n"
    "                             whose labels came within half the ground\n"
    "                             error of each other in the frames before\n"
    "                             exchange labels when, carried on at the\n"
    "                             speed each label had where it was last\n"
    "                             clear of the other, the labels meet the\n"
    "                             blocks the other way round 1.2 times\n"
    "                             better: two persons who met keep their\n"
    "                             own labels however the window before\n"
    "                             paired them while they were together.\n"
    "  --keep-solved-blocks       with one label per person, keep the blocks\n"
    "                             as the solver chose them. By default, two\n"
    "                             blocks that came within half the ground\n"
    "                             error of each other exchange everything\n"
    "                             from a frame on (their labels at the\n"
    "                             window's first frame, their detections\n"
    "                             later) when, carried on at the speed each\n"
    "                             had up to that frame, their motion meets\n"
    "                             the other's positions in the next 0.45 s\n"
    "                             1.2 times better: two persons whose paths\n"
    "                             cross keep their own detections however\n"
    "                             the solver paired them at the crossing.\n"
    "  --keep-one-frame-swaps     with one label per person, every detection\n"
    "                             keeps its block's label. By default, where\n"
    "                             two labels of a camera took each other's\n"
    "                             detection in one frame (or one took that\n"
    "                             of a label that skips the frame), the\n"
    "                             detections go to the labels they fit 1.5\n"
    "                             times better, halfway in the image between\n"
    "                             each label's detections of the frames\n"
    "                             before and after, unless that takes them\n"
    "                             further on the ground from the labels'\n"
    "                             other cameras by more than half the ground\n"
    "                             error: two persons side by side whom one\n"
    "                             camera sees pass each other keep their own\n"
    "                             labels there.\n"
    "  --strict-ended-labels      with one label per person, a block that\n"
    "                             carries no label continues one that ended\n"
    "                             in the last RecoverFrames frames only if\n"
    "                             that label could have walked the whole\n"
    "                             distance to it at half maxspeed3D. By\n"
    "                             default a quarter of the ground error is\n"
    "                             taken off the distance first: the label's\n"
    "                             last position and the block's first may\n"
    "                             come from single detections of two\n"
    "                             cameras, each off by its ground error.\n"
    "  --recent-ended-labels-only with one label per person, a block that\n"
    "                             carries no label continues only a label\n"
    "                             that ended in the last RecoverFrames\n"
    "                             frames. By default also one that ended up\n"
    "                             to twice as many frames and 1.2 s before,\n"
    "                             if every other label within reach would\n"
    "                             have to walk at least twice as fast: a\n"
    "                             person whom no camera sees for a second\n"
    "                             comes back under the same label.\n"
    "  --no-block-joins           with one label per person, a block that\n"
    "                             carries no label continues only a label\n"
    "                             that ended before the window. By default\n"
    "                             also that of a block of the same window\n"
    "                             that ended before it began, by the same\n"
    "                             rule: the solver may end one person's\n"
    "                             block and begin another for the same\n"
    "                             person a frame later.\n"
    "\n"
    "Files, all in MAIN_DIR (the window's files in DIR with --work-dir):\n"
    "  reads    FILE_<n>.txt, n = 1 to nCam\n"
    "  writes   result_MV_FILE_<n>.txt, rewritten after every window;\n"
    "           costs.txt (empty); per window master.cplex, subP_<s>.cplex\n"
    "           and guide_file, and the solver's relaxed_solution,\n"
    "           integerized_zeros and side files (in window_<i>/ with\n"
    "           --windows-at-once)\n"
    "  appends  solver_output.log: the solver's output, after a header line\n"
    "           per window\n"
    "  removes  result_MV_FILE_<n>.txt.XXXXXX, a result file left half-made\n"
    "           by a run that was killed\n"
    "\n"
    "Standard output follows the run step by step; standard error has one\n"
    "progress line per window and a closing summary. When standard error is\n"
    "a terminal and standard output is not, the line of the window being\n"
    "solved is shown and then rewritten with its result.\n"
    "\n"
    "Exit status:\n"
    "  0         at least one window was solved (the summary lists any that\n"
    "            failed), or no frame holds a detection\n"
    "  1         bad command line or input file, a result file could not be\n"
    "            written, or another run holds MAIN_DIR (each run keeps a\n"
    "            lock on MAIN_DIR/mvtracker.lock while it lasts). The message\n"
    "            that stops the run is on standard error as well\n"
    "  2         no window could be solved\n"
    "  3         nothing to track: fewer than two frames were read\n"
    "  130, 143  ended by SIGINT or SIGTERM (128 + signal): the solver is\n"
    "            stopped too, and the result files are as the last finished\n"
    "            window left them\n";

class RunOptions {
 public:
  int cap = kDefaultWindowDetections;
  std::string work_dir;     // as given; empty: the window's files in MAIN_DIR
  bool strict_cap = false;  // the cap may cut a window below the overlap
  bool show_solver_output = false;
  bool keep_floor_columns = false;
  bool anchor_hypotheses_once = false;
  bool image_only_links = false;
  bool labels_per_camera = false;
  bool graded_ground_links = false;
  bool carry_by_position = false;
  bool carry_by_shared_frames = false;
  bool keep_solved_blocks = false;
  bool keep_one_frame_swaps = false;
  bool strict_ended_labels = false;
  bool recent_ended_labels_only = false;
  bool no_block_joins = false;
  bool agreement_by_spread = false;
  bool links3d_by_camera = false;
  double ground_error = LIM3DERROR;
  double hypothesis_error = 0;    // 0: the ground error's scale
  std::string solver_time_limit;  // seconds as given; empty for none
  int at_once = 0;  // windows whose solvers run at once; 0: by the CPUs
  bool at_once_given = false;  // at_once is the user's choice
};

// The options that take no value: each sets one flag of the run.
bool* flagOption(const char* arg, RunOptions* options) {
  const std::pair<const char*, bool RunOptions::*> flags[] = {
      {kShowSolverOption, &RunOptions::show_solver_output},
      {kStrictCapOption, &RunOptions::strict_cap},
      {kKeepFloorOption, &RunOptions::keep_floor_columns},
      {kAnchorOnceOption, &RunOptions::anchor_hypotheses_once},
      {kImageOnlyLinksOption, &RunOptions::image_only_links},
      {kLabelsPerCameraOption, &RunOptions::labels_per_camera},
      {kGradedGroundLinksOption, &RunOptions::graded_ground_links},
      {kCarryByPositionOption, &RunOptions::carry_by_position},
      {kCarryBySharedFramesOption, &RunOptions::carry_by_shared_frames},
      {kKeepSolvedBlocksOption, &RunOptions::keep_solved_blocks},
      {kKeepOneFrameSwapsOption, &RunOptions::keep_one_frame_swaps},
      {kStrictEndedLabelsOption, &RunOptions::strict_ended_labels},
      {kRecentEndedLabelsOption, &RunOptions::recent_ended_labels_only},
      {kNoBlockJoinsOption, &RunOptions::no_block_joins},
      {kAgreementBySpreadOption, &RunOptions::agreement_by_spread},
      {kLinks3dByCameraOption, &RunOptions::links3d_by_camera},
  };
  for (const auto& [name, member] : flags) {
    if (std::strcmp(arg, name) == 0) return &(options->*member);
  }
  return nullptr;
}

// The solver's time limit per window, as the text passed on to it; set once
// from the options before the first window.
std::string g_solver_time_limit;

// atoi, but with out-of-range values clamped instead of undefined.
int toInt(const char* text) {
  const long v = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// A whole number in decimal and nothing else: no blank, no trailing text.
bool parseWhole(const char* text, long* v) {
  const char* digits = text + (text[0] == '-' || text[0] == '+');
  if (!std::isdigit(static_cast<unsigned char>(digits[0]))) return false;
  char* end = nullptr;
  errno = 0;
  *v = std::strtol(text, &end, 10);
  return *end == '\0' && errno != ERANGE;
}

// A count: a whole number of at least least. Text that is no number in
// full (as "abc", "12x" or "") is refused like a number out of range.
bool checkAtLeast(const char* name, const char* text, int least) {
  long v = 0;
  if (parseWhole(text, &v) && v >= least) return true;
  std::cout << name << " is " << text << "; it must be at least " << least
            << std::endl;
  return false;
}

// A speed threshold: a finite number in full, positive, and within single
// precision like the detections it is compared with: a threshold of 0
// makes every link implausible, and one far beyond the speeds the
// detections can give makes every link plausible.
bool checkSpeed(const char* name, const char* text, const char* unit) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  const bool blank = std::isspace(static_cast<unsigned char>(text[0]));
  if (end == text || *end != '\0' || blank || !std::isfinite(v)) {
    std::cout << name << " is " << text << "; it must be a number" << std::endl;
    return false;
  }
  if (v >= FLT_MIN && v <= FLT_MAX) return true;
  std::cout << name << " is " << text << "; it must be a positive number of "
            << unit << ", from " << FLT_MIN << " to " << FLT_MAX << std::endl;
  return false;
}

// Exactly nine arguments, and counts that make sense. Every bad argument
// is named, not only the first.
bool checkArguments(int argc, char** argv) {
  if (argc != 10) {
    std::cout << kUsage << std::endl;
    return false;
  }
  bool ok = checkAtLeast("nCam", argv[4], 1);
  long nObj = 0;
  if (!parseWhole(argv[5], &nObj) || nObj < 1 || nObj > kMaxPersons) {
    std::cout << "nObj is " << argv[5] << "; it must be between 1 and "
              << kMaxPersons << std::endl;
    ok = false;
  }
  ok = checkAtLeast("RecoverFrames", argv[6], 0) && ok;
  ok = checkSpeed("maxspeed", argv[7], "pixels per second") && ok;
  ok = checkSpeed("maxspeed3D", argv[8], "world units per second") && ok;
  ok = checkAtLeast("Nframes", argv[9], 1) && ok;
  return ok;
}

bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; i++) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
      return true;
  }
  return false;
}

// The options before the positional arguments, in any order. Sets *shift to
// the number of arguments they take. False after a message when an option
// that takes a value has none or a bad one; the positional
// arguments are checked in any case, so that every fault is named at once.
bool takeOptions(int argc, char** argv, RunOptions* options, int* shift) {
  int i = 1;
  bool ok = true;
  while (i < argc) {
    // "--" ends the options, so that a MAIN_DIR may start with "-".
    if (std::strcmp(argv[i], "--") == 0) {
      i++;
      break;
    }
    if (bool* flag = flagOption(argv[i], options)) {
      *flag = true;
      i++;
      continue;
    }
    if (std::strcmp(argv[i], kGroundErrorOption) == 0 ||
        std::strcmp(argv[i], kHypothesisErrorOption) == 0 ||
        std::strcmp(argv[i], kTimeLimitOption) == 0) {
      if (i + 1 >= argc) {
        std::cout << kUsage << std::endl;
        return false;
      }
      const bool ground = std::strcmp(argv[i], kTimeLimitOption) != 0;
      const char* text = argv[i + 1];
      char* end = nullptr;
      const double v = std::strtod(text, &end);
      if (end == text || *end != '\0' || !(v > 0) || !std::isfinite(v)) {
        std::cout << argv[i] << " is " << text << "; it must be a positive "
                  << (ground ? "number of world units (metres)"
                             : "number of seconds")
                  << std::endl;
        ok = false;
      } else if (std::strcmp(argv[i], kHypothesisErrorOption) == 0) {
        options->hypothesis_error = v;
      } else if (ground) {
        options->ground_error = v;
      } else {
        options->solver_time_limit = text;
      }
      i += 2;
      continue;
    }
    if (std::strcmp(argv[i], kWorkDirOption) == 0) {
      if (i + 1 >= argc) {
        std::cout << kUsage << std::endl;
        return false;
      }
      options->work_dir = argv[i + 1];
      if (options->work_dir.empty()) {
        std::cout << kWorkDirOption << " is empty; it must name a directory"
                  << std::endl;
        ok = false;
      }
      i += 2;
      continue;
    }
    const bool cap = std::strcmp(argv[i], kWindowOption) == 0;
    if (!cap && std::strcmp(argv[i], kAtOnceOption) != 0) break;
    if (i + 1 >= argc) {
      std::cout << kUsage << std::endl;
      return false;
    }
    const char* text = argv[i + 1];
    const int most = cap ? kLargestWindowDetections : kMostWindowsAtOnce;
    long v = 0;
    if (parseWhole(text, &v) && v >= 1 && v <= most) {
      (cap ? options->cap : options->at_once) = static_cast<int>(v);
      options->at_once_given |= !cap;
    } else {
      std::cout << argv[i] << " is " << text
                << "; it must be a whole number from 1 to " << most
                << std::endl;
      ok = false;
    }
    i += 2;
  }
  *shift = i - 1;
  if (!ok) checkArguments(argc - *shift, argv + *shift);
  return ok;
}

// MAIN_DIR is a prefix of every file name. Named without its trailing
// separator, an existing directory would have every file written beside it
// ("dircosts.txt"); it gets the separator instead. Text that names no
// directory keeps its prefix meaning.
std::string mainDirectory(const char* text) {
  std::string dir = text;
  struct stat st;
  if (!dir.empty() && dir.back() != '/' && stat(text, &st) == 0 &&
      S_ISDIR(st.st_mode)) {
    dir += '/';
  }
  return dir;
}

// The directory of the windows in flight in slot i (from 0) of a run that
// solves several at once: window_<i + 1>/ in the window directory dir.
std::string slotDirectory(const std::string& dir, int i) {
  return dir + "window_" + std::to_string(i + 1) + "/";
}

// The longest file name of a run with at_once windows solved at the same
// time and the work directory work_dir (empty for none).
std::string longestName(char** argv, const std::string& work_dir, int at_once) {
  const std::string dir = argv[1];
  const std::string file = argv[2];
  const std::string last_cam = std::to_string(toInt(argv[4]));
  // The windows in flight have their files one directory further down.
  const std::string work =
      at_once > 1
          ? slotDirectory(work_dir.empty() ? dir : work_dir, at_once - 1)
      : work_dir.empty() ? dir
                         : work_dir;
  const std::string names[] = {
      dir + file + "_" + last_cam + ".txt",
      dir + "result_MV_" + file + "_" + last_cam + ".txt",
      work + "subP_" + std::to_string(toInt(argv[5]) - 1) + ".cplex",
      dir + "costs.txt",
      work + "master.cplex",
      work + "guide_file",
      work + "integerized_zeros",
      work + "relaxed_solution",
      work + kSolverLog,
  };
  return *std::max_element(std::begin(names), std::end(names),
                           [](const std::string& a, const std::string& b) {
                             return a.size() < b.size();
                           });
}

// Refuses, before anything is written, a MAIN_DIR, FILE or work directory
// (empty for none) that would make some file name of the run overflow the
// name buffers, with at_once windows solved at the same time.
bool checkNameLengths(char** argv, const std::string& work_dir, int at_once) {
  const std::string longest = longestName(argv, work_dir, at_once);
  if (longest.size() > kMaxName) {
    std::cout << longest << ": name of " << longest.size()
              << " characters; the limit is " << kMaxName << std::endl;
    return false;
  }
  return true;
}

// Copies what std::cout is given while it lives, so that a message that
// ends the run can be shown on standard error too: with standard output
// redirected, as scripts do, the user would see nothing but the status.
class CoutCopy : public std::streambuf {
 public:
  CoutCopy() : out_(std::cout.rdbuf(this)) {}
  ~CoutCopy() override { std::cout.rdbuf(out_); }
  CoutCopy(const CoutCopy&) = delete;
  CoutCopy& operator=(const CoutCopy&) = delete;
  void toStderr() const { std::cerr << text_ << std::flush; }

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    text_ += static_cast<char>(c);
    return out_->sputc(static_cast<char>(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<size_t>(n));
    return out_->sputn(s, n);
  }
  int sync() override { return out_->pubsync(); }

 private:
  std::streambuf* out_;
  std::string text_;
};

// Two runs in one MAIN_DIR overwrite each other's LP and answer files.
// The lock is a POSIX record lock: the kernel drops it when the process
// ends, however it ends, so a killed run never blocks the next one; a
// forked child does not inherit it, and the descriptor is close-on-exec,
// so the solver never holds the file. Nothing else in the process may open
// this file: closing any descriptor of it would drop the lock.
const char kLockFile[] = "mvtracker.lock";

// role names the directory in the refusal: MAIN_DIR, or the work directory,
// whose window files two runs would overwrite just the same.
bool lockMainDir(const std::string& main_dir, const char* role = "MAIN_DIR") {
  const std::string path = main_dir + kLockFile;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::cout << path << ": cannot open the lock file of the run: "
              << std::strerror(errno) << std::endl;
    return false;
  }
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &lock) == 0) {
    // The pid is for people looking; the lock itself is what counts.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
      ssize_t ignored = pwrite(fd, pid.data(), pid.size(), 0);
      (void)ignored;
    }
    return true;  // fd stays open until the process ends
  }
  const int error = errno;
  std::string holder;
  struct flock held = lock;
  if ((error == EACCES || error == EAGAIN) && fcntl(fd, F_GETLK, &held) == 0 &&
      held.l_type != F_UNLCK) {
    holder = " (process " + std::to_string(held.l_pid) + ")";
  }
  close(fd);
  if (error == EACCES || error == EAGAIN) {
    std::cout << (main_dir.empty() ? "." : main_dir)
              << ": another mvtracker run" << holder << " holds " << path
              << "; two runs in one " << role
              << " would overwrite each other's files" << std::endl;
  } else {
    std::cout << path << ": cannot lock the file: " << std::strerror(error)
              << std::endl;
  }
  return false;
}

// --work-dir's directory, with its separator; empty without the option.
std::string workDirectory(const std::string& text) {
  if (text.empty() || text.back() == '/') return text;
  return text + "/";
}

// Makes dir (ending with a separator) and its missing parents, and checks
// that a file can be made in it, so that a run that could not write its
// first window is refused before it starts rather than failing every
// window. False after a message naming the directory (as named, which
// says what asked for it) and the reason.
bool makeWorkDir(const std::string& dir, const std::string& named) {
  for (size_t at = dir.find('/', 1); at != std::string::npos;
       at = dir.find('/', at + 1)) {
    const std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      std::cout << named << ": cannot make " << part << ": "
                << std::strerror(errno) << std::endl;
      return false;
    }
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::cout << named << ": exists and is not a directory" << std::endl;
    return false;
  }
  std::string probe = dir + ".mvtracker_probe_XXXXXX";
  const int fd = mkstemp(&probe[0]);
  if (fd < 0) {
    std::cout << named
              << ": cannot write in the directory: " << std::strerror(errno)
              << std::endl;
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool sameDirectory(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.empty() ? "." : a.c_str(), &sa) == 0 &&
         stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The work directory is made and locked after MAIN_DIR: two runs with
// MAIN_DIRs of their own but one work directory would overwrite each
// other's window files. A work directory that is MAIN_DIR itself is under
// the run's lock already.
bool prepareWorkDir(const std::string& main_dir, const std::string& work_dir) {
  if (work_dir.empty()) return true;
  if (!makeWorkDir(work_dir, std::string(kWorkDirOption) + " " + work_dir))
    return false;
  if (sameDirectory(main_dir, work_dir)) return true;
  return lockMainDir(work_dir, kWorkDirOption);
}

// The CPUs this process may run on (taskset and the like narrow them).
int usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// How many windows' solvers run at the same time: as asked, else one per
// usable CPU up to kDefaultMostWindowsAtOnce. One when the solver's output
// goes to the terminal (several would mix their lines there), and when
// MAIN_DIR, without a work directory, is no directory but a prefix of file
// names (the solver cannot run there, and no subdirectory is made from a
// prefix).
int windowsAtOnce(const RunOptions& options, const std::string& main_dir,
                  const std::string& work_dir) {
  const int asked = options.at_once_given
                        ? options.at_once
                        : std::min(usableCpus(), kDefaultMostWindowsAtOnce);
  if (options.show_solver_output || asked <= 1) return 1;
  struct stat st;
  if (work_dir.empty() && !main_dir.empty() &&
      (stat(main_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return 1;
  return asked;
}

// The directories of the windows in flight, made when missing; none for
// one window at a time. False after a message when one cannot be made.
bool makeWindowDirs(const std::string& dir, int at_once,
                    std::vector<std::string>* dirs) {
  if (at_once <= 1) return true;
  for (int i = 0; i < at_once; i++) {
    dirs->push_back(slotDirectory(dir, i));
    const std::string named = std::string(kAtOnceOption) + " " +
                              std::to_string(at_once) + ": " + dirs->back();
    if (!makeWorkDir(dirs->back(), named)) return false;
  }
  return true;
}

// "result_MV_<FILE>_<n>.txt" followed by "." and mkstemp's six characters.
bool isResultLeftover(const std::string& name, const std::string& stem,
                      int nCam) {
  if (name.compare(0, stem.size(), stem) != 0) return false;
  size_t at = stem.size();
  long n = 0;
  const size_t digits = at;
  while (at < name.size() &&
         std::isdigit(static_cast<unsigned char>(name[at])) && n <= nCam) {
    n = n * 10 + (name[at++] - '0');
  }
  if (at == digits || name[digits] == '0' || n < 1 || n > nCam) return false;
  const std::string tail = ".txt.";
  if (name.compare(at, tail.size(), tail) != 0) return false;
  at += tail.size();
  if (name.size() != at + 6) return false;
  for (; at < name.size(); at++) {
    if (!std::isalnum(static_cast<unsigned char>(name[at]))) return false;
  }
  return true;
}

// A run killed while it replaced a result file leaves the new file under
// its temporary name. Only under the lock is it sure that no other run is
// writing one.
void removeResultLeftovers(const std::string& main_dir, const char* file,
                           int nCam) {
  const size_t slash = main_dir.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : main_dir.substr(0, slash + 1);
  const std::string prefix =
      slash == std::string::npos ? main_dir : main_dir.substr(slash + 1);
  const std::string stem = prefix + "result_MV_" + file + "_";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (const struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (!isResultLeftover(name, stem, nCam)) continue;
    const std::string path = slash == std::string::npos ? name : dir + name;
    if (unlink(path.c_str()) == 0) {
      std::cout << path
                << ": removed, a result file left half-made by an "
                   "earlier run"
                << std::endl;
    }
  }
  closedir(d);
}

int frameDetections(const CSet& SET, int f) {
  int n = 0;
  for (const CCamera& camera : SET.frames[f].cam) {
    n += static_cast<int>(camera.objects2d.size());
  }
  return n;
}

int windowDetections(const CSet& SET, int fr_ini, int fr_end) {
  int n = 0;
  for (int f = fr_ini; f <= fr_end; f++) n += frameDetections(SET, f);
  return n;
}

// A frame over the cap is in no window at all under a strict cap, and in
// a window over the cap otherwise; say so once, up front. Returns how many
// frames are left out.
int reportCrowdedFrames(const CSet& SET, int cap, bool strict) {
  int crowded = 0;
  for (int f = 0; f < static_cast<int>(SET.frames.size()); f++) {
    const int n = frameDetections(SET, f);
    if (n <= cap) continue;
    if (!strict) {
      std::cout << "Frame " << f << " holds " << n
                << " detections, more than the cap (" << cap
                << "); the windows around it hold more" << std::endl;
      continue;
    }
    crowded++;
    std::cout << "Frame " << f << " holds " << n
              << " detections, more than a window can hold (" << cap
              << "); it is left unlabelled" << std::endl;
  }
  return crowded;
}

// The labels that resetting an overlap cleared, in frame, camera and list
// order. A window that fails puts them back, so that it changes no label.
// Only a window that succeeds appends (interpolated) records, so the
// positions still match when they are put back.
class ClearedLabels {
 public:
  int first = 0;  // frames first .. last
  int last = -1;
  std::vector<int> labels;
};

// The labels of the frames fr_ini .. fr_end that the new window shares with
// the one before, kept for the identity step before the reset clears them.
void saveCarriedLabels(CSet& SET, int fr_ini, int fr_end) {
  SET.carriedFirst = fr_ini;
  SET.carriedLabels.clear();
  for (int f = fr_ini; f <= fr_end; f++) {
    SET.carriedLabels.emplace_back();
    for (const CCamera& camera : SET.frames[f].cam) {
      SET.carriedLabels.back().emplace_back();
      for (const CData& d : camera.objects2d) {
        SET.carriedLabels.back().back().push_back(d.autoclass);
      }
    }
  }
}

// Frames fr_ini + 1 .. fr_end (the previous window's end) are solved again.
// Frame fr_ini keeps its identities, which anchor the window, and its
// hypotheses, to which the window's hypothesis builder appends its own (or
// which it replaces, with --anchor-hypotheses-once).
ClearedLabels resetOverlap(CSet& SET, int fr_ini, int fr_end) {
  ClearedLabels cleared;
  cleared.first = fr_ini + 1;
  cleared.last = fr_end;
  for (int f = fr_ini + 1; f <= fr_end; f++) {
    for (CCamera& camera : SET.frames[f].cam) {
      if (camera.objects2d.empty()) continue;
      for (CData& d : camera.objects2d) {
        cleared.labels.push_back(d.autoclass);
        d.autoclass = -1;
      }
      camera.cam2.clear();
    }
  }
  return cleared;
}

void restoreLabels(CSet& SET, const ClearedLabels& cleared) {
  size_t next = 0;
  for (int f = cleared.first; f <= cleared.last; f++) {
    for (CCamera& camera : SET.frames[f].cam) {
      if (camera.objects2d.empty()) continue;
      for (CData& d : camera.objects2d) {
        assert(next < cleared.labels.size());
        d.autoclass = cleared.labels[next++];
      }
    }
  }
  assert(next == cleared.labels.size());
}

int windowEnd(int fr_ini, int Nframes, int F) {
  return Nframes >= F - 1 - fr_ini ? F - 1 : fr_ini + Nframes;
}

// How far the window loop moves a window's end over the one before when
// the cap cuts nothing (see runWindows): the next start lies RecoverFrames
// before the last end; where that does not move it, it moves by half of
// RecoverFrames, but never beyond the last window's end.
int windowStep(int Nframes, int RecoverFrames) {
  if (Nframes > RecoverFrames) return Nframes - RecoverFrames;
  const int half = std::max(1, RecoverFrames / 2);
  return half - 1 <= Nframes ? half : Nframes;  // half <= Nframes + 1
}

// Lowers fr_end until the window holds at most the cap, but not below
// shortest (the frames a track must be able to bridge within one window);
// a shortest below fr_ini lets the end fall below fr_ini when frame fr_ini
// alone holds more.
int capWindow(const CSet& SET, int fr_ini, int fr_end, int cap, int shortest) {
  int total = windowDetections(SET, fr_ini, fr_end);
  while (total > cap && fr_end > shortest) {
    total -= frameDetections(SET, fr_end);
    fr_end--;
  }
  return fr_end;
}

void clearCreated(CSet& SET, int fr_ini, int fr_end) {
  for (int f = fr_ini; f <= fr_end; f++) {
    for (CCamera& camera : SET.frames[f].cam) {
      for (CData& d : camera.objects2d) d.created = false;
    }
  }
}

// ---------------------------------------------------------------------------
// Stopping on SIGTERM and SIGINT. The handler only records the signal and
// passes it on to a running solver, which would otherwise go on alone; the
// window loop looks at the record between its steps and ends the run there,
// so that no result file is left half-written and a stopped window's
// answer is never taken.
// ---------------------------------------------------------------------------

volatile sig_atomic_t g_stop_signal = 0;
// The solvers running, one entry per directory a window may be solved in
// (the window directory, then one per window solved beside others, see
// --windows-at-once); 0 where none runs.
volatile sig_atomic_t g_solver_pids[kMostWindowsAtOnce + 1] = {};
volatile sig_atomic_t g_solver_stopped = 0;  // a signal was passed on
// The largest peak resident size of a solver of this run so far, in kB.
long g_largest_solver_kb = 0;
const int kStopSignals[] = {SIGTERM, SIGINT};

extern "C" void stopRun(int signal_number) {
  const int saved_errno = errno;  // the interrupted code may be reading it
  g_stop_signal = signal_number;
  for (int i = 0; i <= kMostWindowsAtOnce; i++) {
    const pid_t solver = g_solver_pids[i];
    if (solver > 0) {
      kill(solver, signal_number);
      g_solver_stopped = 1;
    }
  }
  errno = saved_errno;
}

// A signal ignored when the run started (as a background job's SIGINT)
// stays ignored.
void catchStopSignals() {
  for (int s : kStopSignals) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = stopRun;
    sigemptyset(&act.sa_mask);
    sigaction(s, &act, nullptr);
  }
}

bool stopRequested() { return g_stop_signal != 0; }

const char* signalName(int s) {
  return s == SIGTERM ? "SIGTERM" : s == SIGINT ? "SIGINT" : "a signal";
}

// Blocks the stop signals while a solver is being started, so that one
// arriving in between finds its process id recorded.
void blockStopSignals(sigset_t* old) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, old);
}

// ---------------------------------------------------------------------------
// Finding the solver, as the start of every window does: after changing
// into MAIN_DIR, a path with a separator is taken as it is (so a relative
// one counts from MAIN_DIR), a bare name is searched on PATH.
// ---------------------------------------------------------------------------

// "" when path names a file that can be run, else what is wrong with it.
std::string notRunnable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "a directory, not an executable file";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (access(path.c_str(), X_OK) != 0) {
    return std::string("not executable (") + std::strerror(errno) + ")";
  }
  return "";
}

std::string searchPath() {
  const char* path = std::getenv("PATH");
  if (path != nullptr) return path;
  // What execvp searches when PATH is not set.
  char fallback[256];
  const size_t n = confstr(_CS_PATH, fallback, sizeof fallback);
  return n > 0 && n <= sizeof fallback ? fallback : "/bin:/usr/bin";
}

class SolverLocation {
 public:
  std::string found;    // the file that will run; empty when none
  std::string problem;  // why it cannot be started, with how it was looked up
};

// A bare name: the first directory of PATH that holds it as an executable
// file; relative directories of PATH count from MAIN_DIR, as for execvp.
SolverLocation lookOnPath(const std::string& dir, const std::string& name) {
  SolverLocation where;
  const std::string path = searchPath();
  for (size_t from = 0;;) {
    const size_t to = path.find(':', from);
    std::string entry = path.substr(from, to - from);
    if (entry.empty()) entry = ".";
    if (entry[0] != '/') entry = dir + entry;
    const std::string candidate = entry + "/" + name;
    if (notRunnable(candidate).empty()) {
      where.found = candidate;
      return where;
    }
    if (to == std::string::npos) break;
    from = to + 1;
  }
  where.problem = "TARNWELL_DIR " + name +
                  " is a bare name, looked up on PATH (" + path +
                  "), and no directory there holds an executable file of "
                  "that name";
  return where;
}

// A path: absolute, or counted from MAIN_DIR.
SolverLocation checkSolverPath(const std::string& dir,
                               const std::string& name) {
  SolverLocation where;
  const std::string resolved = name[0] == '/' ? name : dir + name;
  const std::string problem = notRunnable(resolved);
  if (problem.empty()) {
    where.found = resolved;
  } else if (name[0] == '/') {
    where.problem = "TARNWELL_DIR " + name + ": " + problem;
  } else if (dir.empty()) {
    where.problem = "TARNWELL_DIR " + name +
                    " is a relative path, counted from the working directory "
                    "(MAIN_DIR is empty): " +
                    problem;
  } else {
    where.problem = "TARNWELL_DIR " + name +
                    " is a relative path, counted from MAIN_DIR (not from the "
                    "working directory), that is " +
                    resolved + ": " + problem;
  }
  return where;
}

SolverLocation locateSolver(const CSet& SET) {
  const std::string dir = SET.MAIN_DIR;
  const std::string name = SET.TARNWELL_DIR;
  SolverLocation where;
  struct stat st;
  // With a work directory the solver runs there, and MAIN_DIR matters only
  // to a relative path.
  const bool from_main =
      SET.WORK_DIR == nullptr ||
      (!name.empty() && name[0] != '/' && name.find('/') != std::string::npos);
  if (from_main && !dir.empty() &&
      (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    where.problem =
        "MAIN_DIR " + dir +
        " is no directory (it is taken as a prefix of the file names), and " +
        (SET.WORK_DIR == nullptr ? "the solver runs in MAIN_DIR"
                                 : "a relative TARNWELL_DIR counts from it");
    return where;
  }
  if (name.empty()) {
    where.problem = "TARNWELL_DIR is empty";
    return where;
  }
  if (name.find('/') == std::string::npos) return lookOnPath(dir, name);
  return checkSolverPath(dir, name);
}

// ---------------------------------------------------------------------------
// One solver run.
// ---------------------------------------------------------------------------

const char* const kSolutionFiles[] = {"integerized_zeros", "relaxed_solution"};

// Where the window's files are and the solver runs.
const char* windowDir(const CSet& SET) {
  return SET.WORK_DIR != nullptr ? SET.WORK_DIR : SET.MAIN_DIR;
}

// With a work directory, the solver as found from MAIN_DIR before the first
// window, as an absolute path, since it runs elsewhere; empty otherwise, and
// then TARNWELL_DIR is started as given, from MAIN_DIR. Set once before
// the first window.
std::string g_solver_exec;

std::string absolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

// A solver that was not found is still given its path from MAIN_DIR, so
// that the start fails as it would there; a bare name is left to execvp.
// elsewhere: the solver runs in another directory than MAIN_DIR (a work
// directory, or the directories of windows solved at the same time).
std::string solverToExec(const CSet& SET, const SolverLocation& where,
                         bool elsewhere) {
  if (!elsewhere) return "";
  if (!where.found.empty()) return absolutePath(where.found);
  const std::string name = SET.TARNWELL_DIR;
  if (name.find('/') == std::string::npos) return "";
  return absolutePath(name[0] == '/' ? name : SET.MAIN_DIR + name);
}

// "cd DIR; SOLVER -g guide_file", as the run's output and log show it.
std::string solverCommand(const CSet& SET) {
  return std::string("cd ") + windowDir(SET) + "; " +
         (g_solver_exec.empty() ? std::string(SET.TARNWELL_DIR)
                                : g_solver_exec) +
         " -g guide_file";
}

// A solution file left by an earlier window must never pass for this one's.
bool removeStaleSolutions(const CSet& SET, std::string* reason) {
  for (const char* name : kSolutionFiles) {
    const std::string path = std::string(windowDir(SET)) + name;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      *reason = "cannot remove the old " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// What the child reports through its close-on-exec pipe when it cannot
// become the solver; a successful exec closes the pipe unwritten.
struct StartFailure {
  int in_chdir;  // 1: changing into the window's directory failed, 0: exec
  int error;
};

// In the child: the solver's output goes to log_fd unless that is -1, and
// the stop signals get their default action back before they are let in.
[[noreturn]] void becomeSolver(const CSet& SET, char* const* args, int fd,
                               int log_fd, const sigset_t& mask) {
  for (int s : kStopSignals) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      signal(s, SIG_DFL);
    }
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (log_fd >= 0) {
    dup2(log_fd, STDOUT_FILENO);
    dup2(log_fd, STDERR_FILENO);
  }
  StartFailure failure = {1, 0};
  // An empty MAIN_DIR means the files are in the current directory.
  const char* dir = windowDir(SET);
  if (dir[0] == '\0' || chdir(dir) == 0) {
    // execvp after chdir: a relative path is taken from MAIN_DIR and a bare
    // name is searched on PATH, just as a shell started there would do.
    // Elsewhere the path found from MAIN_DIR is started.
    if (g_solver_exec.empty()) {
      execvp(args[0], args);
    } else {
      execv(g_solver_exec.c_str(), args);
    }
    failure.in_chdir = 0;
  }
  failure.error = errno;
  ssize_t ignored = write(fd, &failure, sizeof failure);
  (void)ignored;
  _exit(127);
}

std::string describeFailure(const CSet& SET, const StartFailure& failure) {
  std::string what = failure.in_chdir
                         ? std::string("cannot change into ") + windowDir(SET)
                         : std::string(SET.TARNWELL_DIR);
  return "the solver could not be started: " + what + ": " +
         std::strerror(failure.error);
}

// The solver's exit statuses other than 0 say why it left no answer.
std::string describeStatus(int status) {
  if (!WIFEXITED(status)) {
    return "the solver was ended by signal " + std::to_string(WTERMSIG(status));
  }
  const int code = WEXITSTATUS(status);
  std::string text =
      "the solver ended with exit status " + std::to_string(code);
  if (code == 1) text += ": it refused its input or could not set up";
  if (code == 2) {
    text +=
        ": no answer (the window's problem is infeasible, or its master "
        "could not be solved)";
  }
  if (code == 255) text += ": it could not start a thread or write an answer";
  return text;
}

// Where the solver's output goes: appended to the log after a header line
// naming the window, or nowhere special (fd -1) when it is shown live. A
// window solved beside others writes a log of its own first (fresh), which
// is added to the run's log when its answer is taken, so that the run's log
// keeps one window after the other.
class SolverOutput {
 public:
  bool live = false;
  std::string log;     // the window's directory + kSolverLog
  std::string header;  // the window's header line, without its line end
  off_t from = 0;      // the log's size before this window's header
  bool fresh = false;  // log is the window's own, emptied when it starts
};

// Returns the log's descriptor after writing the header to it; -1 when the
// output is shown live; -2 after setting *reason.
int openSolverLog(const SolverOutput& output, std::string* reason) {
  if (output.live) return -1;
  const int fd =
      open(output.log.c_str(),
           O_WRONLY | O_CREAT | O_CLOEXEC | (output.fresh ? O_TRUNC : O_APPEND),
           0644);
  if (fd < 0) {
    *reason = "cannot open the solver log " + output.log + ": " +
              std::strerror(errno);
    return -2;
  }
  const std::string line = output.header + "\n";
  if (write(fd, line.data(), line.size()) !=
      static_cast<ssize_t>(line.size())) {
    *reason = "cannot write to the solver log " + output.log;
    close(fd);
    return -2;
  }
  return fd;
}

// Appends the whole of a window's own log to the run's log. False with a
// reason when either cannot be read or written.
bool appendLog(const std::string& from, const std::string& to,
               std::string* reason) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::app);
  if (in && out) out << in.rdbuf();
  out.flush();
  if (!in || !out) {
    *reason = "cannot add " + from + " to the solver log " + to;
    return false;
  }
  return true;
}

// A solver that has been started: its process and the entry of
// g_solver_pids that names it.
class StartedSolver {
 public:
  pid_t pid = -1;
  int slot = 0;
};

// Waits for the started solver to end. True when it ended with 0, or on
// its time limit with an answer (then *on_limit is set).
bool awaitSolver(const StartedSolver& solver, bool* on_limit,
                 std::string* reason) {
  int status = 0;
  struct rusage usage = {};
  while (wait4(solver.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  g_solver_pids[solver.slot] = 0;
  g_largest_solver_kb = std::max<long>(g_largest_solver_kb, usage.ru_maxrss);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kSolverTimeLimitStatus &&
      !g_solver_time_limit.empty()) {
    *on_limit = true;
    return true;
  }
  *reason = describeStatus(status);
  return false;
}

// Whether another solver fits in memory beside those running: the largest
// one so far (its peak resident size, 0 before any ended) must fit in what
// the system says is available, with a quarter to spare. Without the
// system's figure, it is taken to fit.
bool roomForAnotherSolver() {
  if (g_largest_solver_kb <= 0) return true;
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long kb = 0;
  while (meminfo >> key >> kb) {
    if (key == "MemAvailable:") return g_largest_solver_kb / 4 * 5 <= kb;
    meminfo.ignore(256, '\n');
  }
  return true;
}

// Starts TARNWELL_DIR -g guide_file in the window's directory without a
// shell, so that no character of either name is interpreted, and returns
// once it runs (or could not be started). A stop signal that arrives
// meanwhile is passed on to it.
bool startSolver(const CSet& SET, const SolverOutput& output, int slot,
                 StartedSolver* started, std::string* reason) {
  const int log_fd = openSolverLog(output, reason);
  if (log_fd == -2) return false;
  char dash_g[] = "-g";
  char guide[] = "guide_file";
  char limit_option[] = "--time-limit";
  std::string limit = g_solver_time_limit;
  char* args[] = {SET.TARNWELL_DIR, dash_g, guide, nullptr, nullptr, nullptr};
  if (!limit.empty()) {
    args[3] = limit_option;
    args[4] = &limit[0];
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *reason = std::string("the solver could not be started: pipe: ") +
              std::strerror(errno);
    if (log_fd >= 0) close(log_fd);
    return false;
  }
  std::cout.flush();
  std::fflush(stdout);
  sigset_t mask;
  blockStopSignals(&mask);
  if (stopRequested()) {
    // Stopped before the solver started: nothing to pass the signal on to.
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    close(fds[0]);
    close(fds[1]);
    if (log_fd >= 0) close(log_fd);
    *reason = "stopped";
    return false;
  }
  // vfork, not fork: the child shares this process's memory until it
  // execs, so a start does not copy the page tables of the whole set (with
  // a million frames, fork took a good part of every window, and each
  // later write to the set faulted in a page of its own). The child only
  // sets its own signal actions and descriptors, writes to the pipe, and
  // execs or _exits.
  const pid_t pid = vfork();
  if (pid == 0) becomeSolver(SET, args, fds[1], log_fd, mask);
  const int fork_error = errno;
  if (pid > 0) g_solver_pids[slot] = pid;
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  close(fds[1]);
  if (log_fd >= 0) close(log_fd);
  if (pid < 0) {
    close(fds[0]);
    *reason = std::string("the solver could not be started: fork: ") +
              std::strerror(fork_error);
    return false;
  }
  // The child reports a failed exec on the close-on-exec pipe; a
  // successful exec closes it unwritten.
  StartFailure failure;
  ssize_t got;
  do {
    got = read(fds[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(fds[0]);
  started->pid = pid;
  started->slot = slot;
  if (got == static_cast<ssize_t>(sizeof failure)) {
    bool ignored = false;
    std::string status;
    awaitSolver(*started, &ignored, &status);
    *reason = describeFailure(SET, failure);
    return false;
  }
  return true;
}

// The integer answer is preferred; the relaxed one is what is left when the
// solver did not get as far as rounding.
bool chooseSolutionFile(CSet& SET, std::string* reason) {
  for (const char* name : kSolutionFiles) {
    const std::string path = std::string(windowDir(SET)) + name;
    if (access(path.c_str(), F_OK) == 0) {
      std::snprintf(SET.ofilename, sizeof SET.ofilename, "%s", path.c_str());
      return true;
    }
  }
  *reason = "the solver left neither integerized_zeros nor relaxed_solution";
  return false;
}

void reportSolverFailure(int fr_ini, int fr_end, const std::string& reason) {
  if (stopRequested()) return;
  std::cout << "Frames " << fr_ini << " to " << fr_end << ": " << reason
            << "; their identities stay unchanged" << std::endl;
}

// Starts the window's solver in the window's directory; false after a
// message (none when the run is being stopped).
bool beginSolver(const CSet& SET, int fr_ini, int fr_end,
                 const SolverOutput& output, int slot, StartedSolver* started,
                 std::string* reason) {
  bool ok = !stopRequested() && removeStaleSolutions(SET, reason);
  if (ok) {
    std::cout << solverCommand(SET) << std::endl;
    ok = startSolver(SET, output, slot, started, reason);
  }
  if (!ok) reportSolverFailure(fr_ini, fr_end, *reason);
  return ok;
}

// Waits for the window's solver; true when SET.ofilename names this
// window's solution file.
bool endSolver(CSet& SET, int fr_ini, int fr_end, const StartedSolver& started,
               bool* on_limit, std::string* reason) {
  const bool ok = awaitSolver(started, on_limit, reason) && !stopRequested() &&
                  chooseSolutionFile(SET, reason);
  if (!ok) reportSolverFailure(fr_ini, fr_end, *reason);
  return ok;
}

// ---------------------------------------------------------------------------
// One window.
// ---------------------------------------------------------------------------

enum class WindowOutcome { kSolved, kFailed, kEmpty };

class WindowResult {
 public:
  WindowOutcome outcome;
  std::string reason;  // why it was not solved; empty when it was
  // Whether a solved window's answer labelled none of the window's
  // detections that were unlabelled before it (the first frame's labels
  // are kept from the window before), while there were some.
  bool labels_nothing = false;
};

long unlabelledIn(const CSet& SET, int fr_ini, int fr_end) {
  long n = 0;
  for (int f = fr_ini; f <= fr_end; f++)
    for (const CCamera& camera : SET.frames[f].cam)
      for (const CData& d : camera.objects2d) n += d.autoclass < 0;
  return n;
}

// The solver's own tolerance for a proven optimum.
constexpr double kProvenGap = 1e-6;

// ---------------------------------------------------------------------------
// Progress and the closing summary, on standard error.
// ---------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string duration(double s) {
  char text[64];
  const long whole = std::lround(s);
  if (s < 60) {
    std::snprintf(text, sizeof text, "%.1f s", s);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600,
                  whole / 60 % 60);
  }
  return text;
}

// "1 frame", "2 frames".
std::string counted(long n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string frames(int first, int last) {
  return std::to_string(first) + "-" + std::to_string(last);
}

class WindowRecord {
 public:
  int first = 0;  // frames first .. last
  int last = 0;
  int detections = 0;
  int about = 0;  // the estimated number of windows when it started
  WindowOutcome outcome = WindowOutcome::kFailed;
  std::string reason;
  double seconds = 0;
  bool on_limit = false;  // the solver stopped on its time limit
  double gap = NAN;       // its answer's gap, when the log tells it
  bool doubtful = false;  // a label on two far-apart places in one frame

  // A solved window whose answer the solver did not prove optimal.
  bool unproven() const {
    return outcome == WindowOutcome::kSolved && (on_limit || gap > kProvenGap);
  }
};

class RunReport {
 public:
  int F = 0;
  int step = 1;  // windowStep of the run's parameters
  Clock::time_point start = Clock::now();
  std::vector<WindowRecord> windows;  // in run order
  int crowded_frames = 0;
  int cap = kDefaultWindowDetections;  // the detections a window may hold
  bool results_written = false;
  bool in_place = false;  // a window's line is shown while it is solved
  SolverLocation solver;
  SolverOutput output;
  std::vector<std::vector<int>> read_counts;  // [frame][camera]: as read
  // Detections read in each frame and all later ones ([F] is 0), and
  // whether any came with a label: frames after `reached`, the last frame
  // of any window begun, are as read, so a summary counts them from these.
  std::vector<long> read_from;
  bool read_labelled = false;
  int reached = -1;
  int first_last = -1;  // the last frame of the first window begun
  // When the latest window's answer was taken: a window solved beside the
  // one before counts the time from then on as its own.
  Clock::time_point last_taken = start;

  // How many windows the run will have, window k (1-based) ending at
  // last: from how far the ends have moved on so far, or the step before
  // two windows are known. The cap makes this an estimate.
  int aboutWindows(int k, int last) const {
    if (last >= F - 1) return k;
    double advance = step;
    if (k > 1) advance = double(last - first_last) / (k - 1);
    advance = std::max(1.0, advance);
    return k + static_cast<int>(std::ceil((F - 1 - last) / advance));
  }
};

std::string timeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  char text[32];
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// "window k of about N, frames a-b, d detections, ": how every progress
// line of window k begins.
std::string windowTitle(int k, const WindowRecord& w) {
  return "window " + std::to_string(k) + " of about " +
         std::to_string(w.about) + ", frames " + frames(w.first, w.last) +
         ", " + std::to_string(w.detections) + " detections, ";
}

// On a terminal of its own, standard error shows a window while it is being
// solved, and the line is then rewritten with the result.
const char kRewriteLine[] = "\r\033[K";

void printProgress(const RunReport& report, const WindowRecord& w) {
  const int k = static_cast<int>(report.windows.size());
  std::string line = (report.in_place ? kRewriteLine : "") + windowTitle(k, w);
  if (w.outcome == WindowOutcome::kSolved) {
    line += "solved in " + duration(w.seconds);
    if (w.unproven()) {
      char gap[64] = "not known";
      if (!std::isnan(w.gap)) std::snprintf(gap, sizeof gap, "%.3g", w.gap);
      line += std::string(w.on_limit ? " on the time limit," : ",") +
              " not proven optimal (gap " + gap + ")";
    }
  } else if (w.outcome == WindowOutcome::kEmpty) {
    line += "not solved: " + w.reason;
  } else {
    line += "failed after " + duration(w.seconds) + ": " + w.reason;
  }
  const double elapsed = secondsSince(report.start);
  const int left = std::max(0, w.about - k);
  line += " (" + duration(elapsed) + " elapsed, about " +
          duration(elapsed / k * left) + " remaining)";
  std::cerr << line << std::endl;
}

class LabelCounts {
 public:
  long lines = 0;  // every detection of the result files
  long labelled = 0;
  long interpolated = 0;
  long labels = 0;  // distinct labels
  long read = 0;    // detections read from the detection files
};

// The distinct labels of a run, counted as they come. Labels are handed out
// from 0 upwards, so a table indexed by label counts them in one step each;
// the summary of a stopped run over millions of detections must be quick.
// A label beyond the table's reach (none the tracker gives) goes to a set.
class LabelSet {
 public:
  void insert(int label) {
    if (label >= 0 && label < kTableLimit) {
      const size_t at = static_cast<size_t>(label);
      if (at >= seen_.size()) seen_.resize(std::max(at + 1, 2 * seen_.size()));
      count_ += !seen_[at];
      seen_[at] = 1;
    } else {
      count_ += far_.insert(label).second;
    }
  }
  long size() const { return count_; }

 private:
  static constexpr int kTableLimit = 1 << 26;
  std::vector<char> seen_;
  std::set<int> far_;
  long count_ = 0;
};

LabelCounts countLabels(const CSet& SET, const RunReport& report) {
  LabelCounts counts;
  LabelSet labels;
  // A run stopped early on a long sequence ends quickly: only the frames
  // that windows reached are gone over, unless the files came labelled.
  size_t frames = SET.frames.size();
  if (!report.read_labelled && report.reached + 1 < static_cast<int>(frames)) {
    frames = static_cast<size_t>(report.reached + 1);
    counts.read = counts.lines = report.read_from[frames];
  }
  for (size_t f = 0; f < frames; f++) {
    for (size_t c = 0; c < SET.frames[f].cam.size(); c++) {
      const std::vector<CData>& list = SET.frames[f].cam[c].objects2d;
      const size_t read = static_cast<size_t>(report.read_counts[f][c]);
      counts.read += static_cast<long>(read);
      for (size_t i = 0; i < list.size(); i++) {
        counts.lines++;
        counts.interpolated += i >= read;
        if (list[i].autoclass < 0) continue;
        counts.labelled++;
        labels.insert(list[i].autoclass);
      }
    }
  }
  counts.labels = labels.size();
  return counts;
}

// The failed windows, grouped by reason, each group with its frames.
void printFailures(const RunReport& report) {
  std::map<std::string, std::vector<std::string>> by_reason;
  for (const WindowRecord& w : report.windows) {
    if (w.outcome != WindowOutcome::kFailed) continue;
    by_reason[w.reason].push_back(frames(w.first, w.last));
  }
  constexpr size_t kListed = 10;
  for (const auto& group : by_reason) {
    std::string list;
    for (size_t i = 0; i < group.second.size() && i < kListed; i++) {
      list += (i == 0 ? "" : ", ") + group.second[i];
    }
    if (group.second.size() > kListed) {
      list += " and " + std::to_string(group.second.size() - kListed) + " more";
    }
    std::cerr << "    " << group.second.size() << " x " << group.first
              << " (frames " << list << ")" << std::endl;
  }
}

void printTimes(const RunReport& report) {
  double total = 0;
  double longest = 0;
  int timed = 0;
  for (const WindowRecord& w : report.windows) {
    if (w.outcome == WindowOutcome::kEmpty) continue;
    total += w.seconds;
    longest = std::max(longest, w.seconds);
    timed++;
  }
  std::cerr << "  time:                " << duration(secondsSince(report.start))
            << " in all";
  if (timed > 0) {
    std::cerr << "; per window " << duration(total / timed) << " on average, "
              << duration(longest) << " at most";
  }
  std::cerr << std::endl;
}

void printWindowCounts(const RunReport& report) {
  int solved = 0, failed = 0, empty = 0;
  for (const WindowRecord& w : report.windows) {
    solved += w.outcome == WindowOutcome::kSolved;
    failed += w.outcome == WindowOutcome::kFailed;
    empty += w.outcome == WindowOutcome::kEmpty;
  }
  std::cerr << "  windows solved:      " << solved << " of " << solved + failed
            << std::endl;
  std::cerr << "  windows failed:      " << failed << std::endl;
  printFailures(report);
  int on_limit = 0, unproven = 0, over_cap = 0;
  double worst = NAN;
  for (const WindowRecord& w : report.windows) {
    over_cap += w.detections > report.cap;
    if (!w.unproven()) continue;
    unproven++;
    on_limit += w.on_limit;
    if (!std::isnan(w.gap) && !(w.gap <= worst)) worst = w.gap;
  }
  if (unproven > 0) {
    std::cerr << "  windows not proven optimal: " << unproven;
    if (on_limit > 0)
      std::cerr << " (" << on_limit << " ended on the solver's time limit)";
    std::cerr << ", worst gap ";
    if (std::isnan(worst))
      std::cerr << "not known (the solver's output was not logged)";
    else
      std::cerr << worst;
    std::cerr << std::endl;
  }
  const long doubtful =
      std::count_if(report.windows.begin(), report.windows.end(),
                    [](const WindowRecord& w) { return w.doubtful; });
  if (doubtful > 0) {
    std::cerr << "  windows with doubtful identities (a label on two "
                 "detections of one frame more than "
              << LIM3DERROR << " apart on the ground): " << doubtful
              << std::endl;
  }
  if (over_cap > 0) {
    std::cerr << "  windows over the cap of " << report.cap
              << " detections (RecoverFrames + 1 frames hold more): "
              << over_cap << std::endl;
  }
  if (empty > 0) {
    std::cerr << "  windows without detections (not solved): " << empty
              << std::endl;
  }
  if (report.crowded_frames > 0) {
    std::cerr << "  frames in no window (more detections than a window may "
                 "hold): "
              << report.crowded_frames << std::endl;
  }
}

void printFiles(const CSet& SET, const RunReport& report) {
  std::cerr << "  result files:        ";
  if (!report.results_written) {
    std::cerr << "none written" << std::endl;
  } else if (SET.nCam == 1) {
    std::cerr << SET.MAIN_DIR << "result_MV_" << SET.FILE
              << "_<camera>.txt for camera 1" << std::endl;
  } else {
    std::cerr << SET.MAIN_DIR << "result_MV_" << SET.FILE
              << "_<camera>.txt for cameras 1 to " << SET.nCam << std::endl;
  }
  if (SET.WORK_DIR != nullptr) {
    std::cerr << "  window files:        " << SET.WORK_DIR << std::endl;
  }
  std::cerr << "  solver output:       "
            << (report.output.live ? std::string("shown as it came")
                                   : report.output.log)
            << std::endl;
}

void printSummary(const CSet& SET, const RunReport& report) {
  std::cerr << "Summary" << std::endl;
  printWindowCounts(report);
  const LabelCounts counts = countLabels(SET, report);
  std::cerr << "  detections labelled: " << counts.labelled << " of "
            << counts.lines << " (" << counts.read << " read, "
            << counts.interpolated << " interpolated by the tracker)"
            << std::endl;
  std::cerr << "  labels in use:       " << counts.labels << std::endl;
  printFiles(SET, report);
  printTimes(report);
  // The scorer's figure is the one users compare with; say why it differs.
  std::cerr
      << "  \"Detections labelled\" counts the labelled lines of the result "
         "files:\n  the detections read, false detections among them, and "
         "those the tracker\n  interpolated in frames a track skips. "
         "trackscore counts only the detections\n  of true persons among "
         "those read, so its \"labelled\" leaves out both\n  the "
         "interpolated lines and the false detections."
      << std::endl;
}

// ---------------------------------------------------------------------------
// The window loop.
// ---------------------------------------------------------------------------

// A start that would leave the frames after last_end in no window (with
// RecoverFrames / 2 beyond a window's length, or after a window the cap cut
// short) moves back to the window before's last frame, which then anchors
// the identities as any overlap does; to the frame after it when that
// window was a single frame, so that the start still moves on. Said once.
int keepFramesCovered(int fr_ini, int fr_ini_old, int last_end, int F,
                      bool* told) {
  const int start = last_end > fr_ini_old ? last_end : last_end + 1;
  if (!*told) {
    std::cout << "Window start " << fr_ini << " would leave frames "
              << last_end + 1 << " to " << std::min(fr_ini - 1, F - 1)
              << " in no window; a window starts at the latest at the last "
                 "frame of the window before (here "
              << start << ")" << std::endl;
    *told = true;
  }
  return start;
}

enum class RunEnd { kFinished, kResultsUnwritable, kStopped };

// The gap of the solver's closing "result" line in the log of this window
// (the last one after output.from, so that a window reads its own output
// only, however long the log); NaN when the output was shown live or the
// line is not there.
double lastGapIn(const SolverOutput& output) {
  if (output.live) return NAN;
  std::ifstream in(output.log);
  in.seekg(output.from);
  std::string line, last;
  while (std::getline(in, line))
    if (line.rfind("result objective ", 0) == 0) last = line;
  const size_t at = last.find(" gap ");
  if (at == std::string::npos) return NAN;
  return std::strtod(last.c_str() + at + 5, nullptr);
}

// A window begun: its LP written and its solver started, or its outcome
// known without one (no detection, the LP not written, the solver not
// started). Its answer is taken later, in the order the windows began.
class BegunWindow {
 public:
  WindowRecord record;  // its frames, detections and the run's estimate
  int k = 0;            // its number in the run, from 1
  // The last frame of the window before (-1 for the first): frames
  // first + 1 .. reset_end are solved again, so their labels are cleared.
  int reset_end = -1;
  // The first frame of the window before (-1 for none): its frames before
  // this window's first lose their hypotheses once that window is taken.
  int erase_from = -1;
  bool prepared = false;  // its carried labels saved and its overlap reset
  ClearedLabels cleared;
  // As written: the window after adds hypotheses to the frame both share,
  // and this window's answer must be read on the columns it was given.
  CWindowLayout layout;
  // Where it is solved: 0 for the window directory, i for window_<i>/.
  int slot = 0;
  SolverOutput output;
  StartedSolver solver;  // pid -1 when no solver was started
  WindowResult early{WindowOutcome::kFailed, ""};  // the outcome without one
  Clock::time_point start;
};

// The windows whose solvers run at the same time, oldest first. A window
// begun while none is in flight is solved in the run's window directory,
// as with one window at a time; every solver reads and writes the same
// names, so a window begun beside others takes the first free directory
// of dirs (window_1/, window_2/, ...) instead.
class WindowsInFlight {
 public:
  WindowsInFlight(CSet& SET, std::vector<std::string> dirs)
      : SET_(SET), base_(SET.WORK_DIR), dirs_(std::move(dirs)) {}
  ~WindowsInFlight() { SET_.WORK_DIR = base_; }
  WindowsInFlight(const WindowsInFlight&) = delete;
  WindowsInFlight& operator=(const WindowsInFlight&) = delete;

  int atOnce() const {
    return dirs_.empty() ? 1 : static_cast<int>(dirs_.size());
  }
  bool full() const { return static_cast<int>(windows.size()) >= atOnce(); }
  // Where the next window begun is solved.
  int freeSlot() const {
    if (windows.empty()) return 0;
    for (int slot = 1;; slot++) {
      const bool taken =
          std::any_of(windows.begin(), windows.end(),
                      [slot](const BegunWindow& b) { return b.slot == slot; });
      if (!taken) return slot;
    }
  }
  // The window files of the windows in slot go there from now on.
  void use(int slot) {
    SET_.WORK_DIR =
        slot == 0 ? base_ : &dirs_[static_cast<size_t>(slot - 1)][0];
  }

  std::deque<BegunWindow> windows;

 private:
  CSet& SET_;
  char* base_;
  std::vector<std::string> dirs_;
};

// Writes the window's LP and starts its solver; what goes wrong on the way
// becomes its outcome, taken with the others in order.
void beginWindow(CSet& SET, BegunWindow* b, WindowsInFlight* flight,
                 RunReport* report) {
  WindowRecord& w = b->record;
  const int fr_ini = w.first, fr_end = w.last;
  report->reached = std::max(report->reached, fr_end);
  if (report->first_last < 0) report->first_last = fr_end;
  w.detections = windowDetections(SET, fr_ini, fr_end);
  b->k = static_cast<int>(report->windows.size() + flight->windows.size()) + 1;
  w.about = report->aboutWindows(b->k, fr_end);
  b->slot = flight->freeSlot();
  flight->use(b->slot);
  b->output = report->output;
  // Beside other windows, the solver's output goes to a log of its own
  // until the window's turn comes, so that the run's log stays in order.
  if (b->slot > 0 && !b->output.live) {
    b->output.log = std::string(windowDir(SET)) + kSolverLog;
    b->output.fresh = true;
  }
  struct stat log_stat;
  if (!b->output.live && !b->output.fresh &&
      stat(b->output.log.c_str(), &log_stat) == 0)
    b->output.from = log_stat.st_size;
  b->output.header = "=== mvtracker window " + std::to_string(b->k) +
                     " of about " + std::to_string(w.about) + ", frames " +
                     std::to_string(fr_ini) + " to " + std::to_string(fr_end) +
                     ", " + timeOfDay() + ": " + solverCommand(SET);
  if (report->in_place && flight->windows.empty())
    std::cerr << windowTitle(b->k, w) << "solving..." << std::flush;
  b->start = Clock::now();
  // A window without detections would give the solver rows without terms.
  if (w.detections == 0) {
    std::cout << "No detection from FR " << fr_ini << " to FR " << fr_end
              << ": the window is neither written nor solved" << std::endl;
    b->early = {WindowOutcome::kEmpty, "no detection in these frames"};
    return;
  }
  std::cout << "Create the input file of the LP problem... with NObj = "
            << SET.nObj << " from FR " << fr_ini << " to FR " << fr_end
            << std::endl;
  const std::vector<int> Ncols =
      CreateDWproblem(SET, fr_ini, fr_end, 0, &b->layout);
  if (Ncols.empty()) {
    // The writer has named the file it could not write; running the solver
    // now would solve stale or partial files.
    std::cout << "Frames " << fr_ini << " to " << fr_end
              << ": the LP files could not be written; their identities stay"
                 " unchanged"
              << std::endl;
    b->early = {WindowOutcome::kFailed, "the LP files could not be written"};
    return;
  }
  std::cout << Ncols.back() << std::endl;
  std::cout << "Solve LP problem... " << std::endl;
  std::string reason;
  if (!beginSolver(SET, fr_ini, fr_end, b->output, b->slot, &b->solver,
                   &reason)) {
    b->solver.pid = -1;
    b->early = {WindowOutcome::kFailed, reason};
  }
}

// Waits for the window's solver and reads its answer into the labels.
WindowResult takeAnswer(CSet& SET, const BegunWindow& b, bool* on_limit) {
  const int fr_ini = b.record.first, fr_end = b.record.last;
  std::string reason;
  if (!endSolver(SET, fr_ini, fr_end, b.solver, on_limit, &reason)) {
    return {WindowOutcome::kFailed, reason};
  }
  std::cout << "Read the output CPLEX file and copy results to SET... "
            << std::endl;
  const long unlabelled = unlabelledIn(SET, fr_ini, fr_end);
  // A refused answer has been reported by the reader, which assigned
  // nothing.
  if (ReadCPLEXSolution(SET, b.layout) != 0) {
    std::cout << "Frames " << fr_ini << " to " << fr_end
              << ": the solver's answer was refused; their identities stay "
                 "unchanged"
              << std::endl;
    return {WindowOutcome::kFailed, "the solver's answer was refused"};
  }
  const bool nothing =
      unlabelled > 0 && unlabelledIn(SET, fr_ini, fr_end) == unlabelled;
  return {WindowOutcome::kSolved, "", nothing};
}

// Takes window b's answer and records it in the report; a window stopped
// by a signal before its answer was taken is not recorded.
WindowOutcome endWindow(CSet& SET, const BegunWindow& b,
                        WindowsInFlight* flight, RunReport* report) {
  flight->use(b.slot);
  WindowRecord w = b.record;
  const int fr_ini = w.first, fr_end = w.last;
  bool on_limit = false;
  const WindowResult result =
      b.solver.pid > 0 ? takeAnswer(SET, b, &on_limit) : b.early;
  if (b.output.fresh && b.solver.pid > 0) {
    std::string reason;
    if (!appendLog(b.output.log, report->output.log, &reason))
      std::cout << reason << std::endl;
  }
  // Of a window solved beside the one before, the time after that one's
  // answer was taken: the windows' times add up to the run's.
  const Clock::time_point now = Clock::now();
  w.seconds =
      std::chrono::duration<double>(now - std::max(b.start, report->last_taken))
          .count();
  report->last_taken = now;
  w.outcome = result.outcome;
  w.reason = result.reason;
  if (w.outcome == WindowOutcome::kSolved) {
    w.on_limit = on_limit;
    w.gap = lastGapIn(b.output);
  }
  // An answer that labels nothing is what a solver leaves when it found no
  // column at all; only a proof of optimality makes it an answer. Without
  // the solver's closing line (its output shown live) it is taken as given.
  if (result.labels_nothing && !std::isnan(w.gap) && !(w.gap <= kProvenGap)) {
    char gap[64];
    std::snprintf(gap, sizeof gap, "%.3g", w.gap);
    w.outcome = WindowOutcome::kFailed;
    w.reason = std::string(
                   "the answer labels no detection and is not proven "
                   "optimal (gap ") +
               gap + ")";
    std::cout << "Frames " << fr_ini << " to " << fr_end << ": " << w.reason
              << "; their identities stay unchanged" << std::endl;
  }
  if (w.outcome == WindowOutcome::kSolved) {
    w.doubtful = LabelsFarApart(SET, fr_ini, fr_end);
  }
  if (stopRequested() && result.outcome != WindowOutcome::kSolved) {
    std::cerr << (report->in_place ? kRewriteLine : "") << windowTitle(b.k, w)
              << "stopped by " << signalName(g_stop_signal) << std::endl;
    return WindowOutcome::kFailed;
  }
  report->windows.push_back(w);
  return w.outcome;
}

// Readies the frames of window b once the window before has been taken:
// the hypotheses that only the window before used go, the labels it gave
// the frames both share are kept for the identity step, and those frames
// after b's first are cleared to be solved again. Frame b's first keeps
// its labels: they anchor the window.
void prepareWindow(CSet& SET, BegunWindow* b) {
  const int fr_ini = b->record.first;
  if (b->erase_from >= 0) SET.Erase3DPossibilities(b->erase_from, fr_ini);
  saveCarriedLabels(SET, fr_ini, fr_ini > 0 ? b->reset_end : fr_ini - 1);
  if (fr_ini > 0) b->cleared = resetOverlap(SET, fr_ini, b->reset_end);
  b->prepared = true;
}

// The labels of frames first..last as they are, and how many detections
// each camera's list holds: a window's answer relabels them and appends the
// detections it interpolates.
struct SavedLabels {
  int first = 0;
  std::vector<std::vector<std::vector<int>>> labels;  // [frame][camera][det]
};

SavedLabels saveLabels(const CSet& SET, int first, int last) {
  SavedLabels saved;
  saved.first = first;
  for (int f = first; f <= last; f++) {
    saved.labels.emplace_back();
    for (const CCamera& camera : SET.frames[f].cam) {
      saved.labels.back().emplace_back();
      for (const CData& d : camera.objects2d)
        saved.labels.back().back().push_back(d.autoclass);
    }
  }
  return saved;
}

void putBackLabels(CSet& SET, const SavedLabels& saved) {
  for (size_t i = 0; i < saved.labels.size(); i++) {
    std::vector<CCamera>& cams = SET.frames[saved.first + i].cam;
    for (size_t c = 0; c < cams.size(); c++) {
      const std::vector<int>& labels = saved.labels[i][c];
      if (cams[c].objects2d.size() > labels.size())
        cams[c].objects2d.resize(labels.size());
      if (cams[c].objects3d.size() > labels.size())
        cams[c].objects3d.resize(labels.size());
      for (size_t d = 0; d < labels.size(); d++)
        cams[c].objects2d[d].autoclass = labels[d];
    }
  }
}

// Takes the answer of the oldest window in flight: its labels, the result
// files, and the frames of the window after it readied.
RunEnd takeOldest(CSet& SET, WindowsInFlight* flight, ResultFiles* results,
                  RunReport* report) {
  const BegunWindow b = std::move(flight->windows.front());
  flight->windows.pop_front();
  const size_t finished = report->windows.size();
  const int fr_ini = b.record.first, fr_end = b.record.last;
  const int changed_end = std::max(fr_end, b.reset_end);
  // A stop that comes while the result files are written gives the
  // writing up; the frames then go back to what the files hold.
  const SavedLabels before = saveLabels(SET, fr_ini, fr_end);
  if (endWindow(SET, b, flight, report) != WindowOutcome::kSolved) {
    restoreLabels(SET, b.cleared);
  }
  // A window stopped before its answer was taken is no finished window:
  // the result files stay as the one before left them.
  if (report->windows.size() == finished) return RunEnd::kStopped;
  clearCreated(SET, fr_ini, fr_end);
  bool written = false;
  {
    CoutCopy refusal;
    written = results->write(SET, fr_ini, changed_end, stopRequested);
    if (!written && !results->stopped()) {
      printProgress(*report, report->windows.back());
      std::cout << "The run stops after frames " << fr_ini << " to " << fr_end
                << ": the result files cannot be written" << std::endl;
      refusal.toStderr();
    }
  }
  if (!written && results->stopped()) {
    std::cerr << (report->in_place ? kRewriteLine : "")
              << windowTitle(b.k, report->windows.back()) << "stopped by "
              << signalName(g_stop_signal)
              << " while its result files were written; they stay as the "
                 "window before left them"
              << std::endl;
    report->windows.pop_back();
    putBackLabels(SET, before);
    restoreLabels(SET, b.cleared);
    return RunEnd::kStopped;
  }
  if (!written) return RunEnd::kResultsUnwritable;
  printProgress(*report, report->windows.back());
  report->results_written = true;
  if (!flight->windows.empty()) {
    BegunWindow& next = flight->windows.front();
    if (!next.prepared) prepareWindow(SET, &next);
    if (report->in_place)
      std::cerr << windowTitle(next.k, next.record) << "solving..."
                << std::flush;
  }
  return RunEnd::kFinished;
}

// Ends the solvers of the windows whose answers will not be taken (the run
// is stopped, or cannot write its result files), so that none goes on
// alone after the run.
void abandon(WindowsInFlight* flight) {
  for (const BegunWindow& b : flight->windows) {
    if (b.solver.pid <= 0) continue;
    kill(b.solver.pid, stopRequested() ? g_stop_signal : SIGTERM);
    bool on_limit = false;
    std::string reason;
    awaitSolver(b.solver, &on_limit, &reason);
  }
  flight->windows.clear();
}

// Returns how the loop ended: with the last frame, at a result file that
// could not be written (the writer has named it, and every later window
// would fail the same way), or at a stop signal. window_dirs holds one
// directory per window solved at the same time, or none for one at a time.
RunEnd runWindows(CSet& SET, int Nframes, const RunOptions& options,
                  std::vector<std::string> window_dirs, RunReport* report) {
  const int F = static_cast<int>(SET.frames.size());
  WindowsInFlight flight(SET, std::move(window_dirs));
  int fr_ini = 0;
  int fr_end = 0;
  int fr_ini_old = -1;
  int last_end = -1;  // last frame of the window before, -1 before the first
  bool told = false;
  ResultFiles results;
  RunEnd end = RunEnd::kFinished;
  while (end == RunEnd::kFinished && fr_end < F - 1) {
    if (stopRequested()) {
      end = RunEnd::kStopped;
      break;
    }
    // Frames after fr_ini up to here are reset below, so the result files
    // change from fr_ini to the later of this end and the new one.
    const int reset_end = fr_end;
    // Every window starts after the previous one, even with RecoverFrames
    // below 2 or a window cut down to a single frame.
    if (fr_ini_old >= fr_ini) {
      fr_ini = fr_ini_old + std::max(1, SET.RecoverFrames / 2);
    }
    if (last_end >= 0 && fr_ini > last_end + 1) {
      fr_ini = keepFramesCovered(fr_ini, fr_ini_old, last_end, F, &told);
    }
    // The answer of a window adds interpolated detections to the frames
    // its chosen links skip, and the next window solves the frames both
    // share again from those labels: a window that shares more than its
    // first frame with one in flight waits for that one's answer. One that
    // starts at the last frame of the windows in flight, or later, is
    // written and solved beside them; its first frame's labels are taken
    // up when its turn comes.
    while (end == RunEnd::kFinished && !flight.windows.empty() &&
           fr_ini < flight.windows.back().record.last) {
      end = takeOldest(SET, &flight, &results, report);
    }
    // A window solved beside others must fit in memory beside them too.
    while (end == RunEnd::kFinished && !flight.windows.empty() &&
           !roomForAnotherSolver()) {
      end = takeOldest(SET, &flight, &results, report);
    }
    if (end != RunEnd::kFinished) break;
    BegunWindow b;
    b.record.first = fr_ini;
    b.reset_end = reset_end;
    b.erase_from = fr_ini_old;
    if (flight.windows.empty()) prepareWindow(SET, &b);
    fr_end = windowEnd(fr_ini, Nframes, F);
    // Only after a window the cap cut to its first frame can the start
    // reach the last frame before any window holds it; it is then a window
    // of its own, unless the cap is strict.
    if (fr_ini >= fr_end && (options.strict_cap || last_end >= fr_end)) {
      restoreLabels(SET, b.cleared);
      break;
    }
    const int full_end = fr_end;
    // A track must be able to bridge RecoverFrames frames within a window;
    // only a strict cap cuts below that.
    const int shortest =
        options.strict_cap
            ? fr_ini - 1
            : static_cast<int>(std::min<long>(
                  fr_end, static_cast<long>(fr_ini) + SET.RecoverFrames));
    fr_end = capWindow(SET, fr_ini, fr_end, options.cap, shortest);
    if (fr_end < fr_ini) {
      // Frame fr_ini alone is over the cap (reported at start): step past.
      restoreLabels(SET, b.cleared);
      fr_ini_old = fr_ini;
      last_end = fr_ini;
      fr_ini++;
      continue;
    }
    b.record.last = fr_end;
    beginWindow(SET, &b, &flight, report);
    flight.windows.push_back(std::move(b));
    fr_ini_old = fr_ini;
    last_end = fr_end;
    if (flight.full()) end = takeOldest(SET, &flight, &results, report);
    fr_ini = fr_end - SET.RecoverFrames;
    // A window the cap cut short still moves the next one on by the step,
    // up to its own last frame, rather than by a frame or two: otherwise
    // every frame of a crowded stretch is solved about Nframes times.
    if (!options.strict_cap && fr_end < full_end) {
      fr_ini = std::max(
          fr_ini, static_cast<int>(std::min<long>(
                      static_cast<long>(fr_ini_old) + report->step, fr_end)));
    }
  }
  while (end == RunEnd::kFinished && !flight.windows.empty()) {
    end = takeOldest(SET, &flight, &results, report);
  }
  abandon(&flight);
  if (end == RunEnd::kFinished && stopRequested()) end = RunEnd::kStopped;
  return end;
}

long totalDetections(const CSet& SET) {
  long n = 0;
  for (int f = 0; f < static_cast<int>(SET.frames.size()); f++) {
    n += frameDetections(SET, f);
  }
  return n;
}

std::vector<std::vector<int>> readCounts(const CSet& SET) {
  std::vector<std::vector<int>> counts;
  for (const CFrame& frame : SET.frames) {
    counts.emplace_back();
    for (const CCamera& camera : frame.cam) {
      counts.back().push_back(static_cast<int>(camera.objects2d.size()));
    }
  }
  return counts;
}

// The line that closes the summary, and the run's exit status.
int finishRun(const CSet& SET, const RunReport& report, RunEnd end) {
  int solved = 0, failed = 0;
  for (const WindowRecord& w : report.windows) {
    solved += w.outcome == WindowOutcome::kSolved;
    failed += w.outcome == WindowOutcome::kFailed;
  }
  std::string outcome;
  int status = kExitDone;
  if (end == RunEnd::kResultsUnwritable) {
    status = kExitBadInput;
    outcome =
        "the result files cannot be written (standard output names the "
        "file)";
  } else if (end == RunEnd::kStopped) {
    status = kExitSignalBase + g_stop_signal;
    outcome = std::string("stopped by ") + signalName(g_stop_signal) +
              (g_solver_stopped ? ", the solver with it; " : "; ");
    const WindowRecord* last = nullptr;
    for (const WindowRecord& w : report.windows) last = &w;
    outcome += last == nullptr
                   ? "this run wrote no result file"
                   : "the result files are as window " +
                         std::to_string(report.windows.size()) + " (frames " +
                         frames(last->first, last->last) + ") left them";
  } else if (solved > 0 && failed == 0) {
    outcome = "every window with detections was solved";
  } else if (solved > 0) {
    outcome = std::to_string(failed) + " of " +
              std::to_string(solved + failed) +
              " windows failed; their frames keep the labels of the windows "
              "before";
  } else if (totalDetections(SET) == 0) {
    outcome = "no frame holds a detection, so there was nothing to label";
  } else {
    status = kExitNoneSolved;
    outcome = failed > 0 ? "no window could be solved, nothing was labelled"
                         : "no window could be solved: every frame with "
                           "detections holds more than a window may";
    if (!report.solver.problem.empty()) {
      outcome += " (" + report.solver.problem + ")";
    }
  }
  printSummary(SET, report);
  std::cerr << "Outcome: " << outcome << "; exit status " << status
            << std::endl;
  return status;
}

// The line that opens the run on standard error: what it will do and where
// the solver is.
void printStart(const CSet& SET, const RunReport& report, int Nframes) {
  std::cerr << "mvtracker: " << counted(report.F, "frame") << " from "
            << counted(SET.nCam, "camera") << ", "
            << counted(SET.nObj, "person") << " per window; windows of up to "
            << counted(static_cast<long>(Nframes) + 1, "frame")
            << ", advancing by " << report.step << " (about "
            << counted(report.aboutWindows(1, std::min(Nframes, report.F - 1)),
                       "window")
            << "); solver ";
  if (report.solver.problem.empty()) {
    std::cerr << report.solver.found;
  } else {
    std::cerr << "cannot be started";
  }
  if (!report.output.live) std::cerr << ", its output in " << report.output.log;
  std::cerr << std::endl;
}

// What the report needs before the first window; says once what is known
// to go wrong (frames over the cap, a solver that cannot be started) and
// opens the run on standard error.
RunReport prepareReport(const CSet& SET, const RunOptions& options,
                        int Nframes) {
  RunReport report;
  report.F = static_cast<int>(SET.frames.size());
  report.step = windowStep(Nframes, SET.RecoverFrames);
  report.read_counts = readCounts(SET);
  report.read_from.assign(SET.frames.size() + 1, 0);
  for (size_t f = SET.frames.size(); f-- > 0;) {
    report.read_from[f] = report.read_from[f + 1];
    for (const CCamera& camera : SET.frames[f].cam) {
      report.read_from[f] += static_cast<long>(camera.objects2d.size());
      for (const CData& d : camera.objects2d)
        report.read_labelled |= d.autoclass >= 0;
    }
  }
  report.output.live = options.show_solver_output;
  report.output.log = std::string(windowDir(SET)) + kSolverLog;
  // Only where nothing else writes to the same terminal meanwhile.
  report.in_place = isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO) &&
                    !options.show_solver_output;
  report.cap = options.cap;
  report.crowded_frames =
      reportCrowdedFrames(SET, options.cap, options.strict_cap);
  report.solver = locateSolver(SET);
  g_solver_exec = solverToExec(SET, report.solver,
                               SET.WORK_DIR != nullptr || options.at_once > 1);
  if (!report.solver.problem.empty()) {
    std::cout << "The solver cannot be started: " << report.solver.problem
              << std::endl;
  }
  printStart(SET, report, Nframes);
  return report;
}

}  // namespace

// Fills the set from the command line and reads every camera's detection
// file. Returns Nframes, or -1 when a detection file is refused (the reader
// has said why).
int ParseInputs(char** argv, CSet& SET) {
  SET.filename[0] = '\0';
  SET.ofilename[0] = '\0';
  SET.costfile[0] = '\0';
  SET.MAIN_DIR = argv[1];
  SET.FILE = argv[2];
  SET.TARNWELL_DIR = argv[3];
  SET.nObj = toInt(argv[5]);
  std::snprintf(SET.costfile, sizeof SET.costfile, "%scosts.txt", SET.MAIN_DIR);
  SET.costs.open(SET.costfile, std::ios::out | std::ios::trunc);
  SET.RecoverFrames = toInt(argv[6]);
  SET.maxspeed = std::atof(argv[7]);
  SET.maxspeed3D = std::atof(argv[8]);
  SET.base_jump = 0.3;
  std::cout << "Base jump " << SET.base_jump << std::endl;
  for (int ncam = 0; ncam < SET.nCam; ncam++) {
    std::snprintf(SET.filename, sizeof SET.filename, "%s%s_%d.txt",
                  SET.MAIN_DIR, SET.FILE, ncam + 1);
    std::cout << SET.filename << std::endl;
    CoutCopy refusal;
    if (!readFileWithRectangle(SET, ncam)) {
      refusal.toStderr();
      return -1;
    }
  }
  return toInt(argv[9]);
}

int main(int argc, char** argv) {
  if (asksForHelp(argc, argv)) {
    std::cout << kUsage << "\n" << kHelp;
    return kExitDone;
  }
  RunOptions options;
  int shift = 0;
  std::string main_dir;
  std::string work_dir;
  std::vector<std::string> window_dirs;  // one per window in flight
  {
    CoutCopy refusal;
    bool ok = takeOptions(argc, argv, &options, &shift);
    g_solver_time_limit = options.solver_time_limit;
    // From here on argv[1] .. argv[9] are the nine positional arguments.
    argc -= shift;
    argv += shift;
    ok = ok && checkArguments(argc, argv);
    if (ok) {
      main_dir = mainDirectory(argv[1]);
      argv[1] = &main_dir[0];
    }
    work_dir = workDirectory(options.work_dir);
    if (ok) options.at_once = windowsAtOnce(options, main_dir, work_dir);
    // Names that fit one window at a time but not in the directories of
    // windows solved beside others are no reason to refuse a run that did
    // not ask for those.
    if (ok && !options.at_once_given &&
        longestName(argv, work_dir, options.at_once).size() > kMaxName)
      options.at_once = 1;
    ok = ok && checkNameLengths(argv, work_dir, options.at_once) &&
         lockMainDir(main_dir) && prepareWorkDir(main_dir, work_dir) &&
         makeWindowDirs(work_dir.empty() ? main_dir : work_dir, options.at_once,
                        &window_dirs);
    if (!ok) {
      refusal.toStderr();
      return kExitBadInput;
    }
  }
  removeResultLeftovers(main_dir, argv[2], toInt(argv[4]));
  CSet SET(toInt(argv[4]));
  if (!work_dir.empty()) SET.WORK_DIR = &work_dir[0];
  SET.keepFloorColumns = options.keep_floor_columns;
  SET.anchorHypothesesOnce = options.anchor_hypotheses_once;
  SET.imageOnlyLinks = options.image_only_links;
  SET.labelsPerCamera = options.labels_per_camera;
  SET.gradedGroundLinks = options.graded_ground_links;
  SET.carryByPosition = options.carry_by_position;
  SET.carryByMotion = !options.carry_by_shared_frames;
  SET.tailsByMotion = !options.keep_solved_blocks;
  SET.mendOneFrameSwaps = !options.keep_one_frame_swaps;
  SET.endedScatter = !options.strict_ended_labels;
  SET.lateEndedLabels = !options.recent_ended_labels_only;
  SET.joinBlocks = !options.no_block_joins;
  SET.agreementBySpread = options.agreement_by_spread;
  SET.links3dByCamera = options.links3d_by_camera;
  LIM3DERROR = options.ground_error;
  SET.hypothesisError = options.hypothesis_error;
  const int Nframes = ParseInputs(argv, SET);
  if (Nframes < 0) return kExitBadInput;
  std::cout << "Maximum recovery frames:  " << SET.RecoverFrames << std::endl;
  std::cout << "Number of total objects:  " << SET.nObj << std::endl;
  std::cout << "Number of frames:  " << SET.frames.size() << std::endl;
  const int F = static_cast<int>(SET.frames.size());
  if (F < 2) {
    std::cerr << "Outcome: "
              << (F == 0 ? "no frame was read (the detection files hold no "
                           "frame header)"
                         : "only 1 frame was read")
              << ", and a window spans at least two frames: nothing to track; "
                 "exit status "
              << kExitNoFrames << std::endl;
    SET.costs.close();
    return kExitNoFrames;
  }
  RunReport report = prepareReport(SET, options, Nframes);
  catchStopSignals();
  const RunEnd end =
      runWindows(SET, Nframes, options, std::move(window_dirs), &report);
  const int status = finishRun(SET, report, end);
  SET.costs.close();
  if (end == RunEnd::kStopped) {
    // A stopped run ends at once: freeing every detection of a long
    // sequence one by one took seconds, and the kernel takes the memory
    // back in one go. std::exit flushes the streams.
    std::exit(status);
  }
  SET.eraseSet();
  return status;
}
