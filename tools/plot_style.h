// Colours and ticks of the picture tool. Every key drawn (a label, or a true
// person) gets a colour of its own, so that no two labels of a run, and so
// none of one camera's strip, share one however many there are. Header-only,
// like the tools' other headers.
#ifndef TOOLS_PLOT_STYLE_H
#define TOOLS_PLOT_STYLE_H

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace plotstyle {

/// A colour in bytes, as the PNG holds it.
class Rgb {
 public:
  int r, g, b;
  bool operator==(const Rgb& o) const {
    return r == o.r && g == o.g && b == o.b;
  }
  bool operator<(const Rgb& o) const {
    return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b;
  }
};

/// The byte cairo draws for a channel of d (0 to 1): it keeps 16 bits,
/// rounded, and a PNG the high 8 of them.
inline int cairoByte(double d) {
  return static_cast<int>(d * 65535.0 + 0.5) >> 8;
}

/// Twelve colours that stay apart on white; key k < 12 keeps entry k
/// wherever it is drawn, in the bytes the tool has always drawn it in.
inline const std::vector<Rgb>& basePalette() {
  static const std::vector<Rgb> palette = [] {
    const double entries[][3] = {
        {0.12, 0.47, 0.71}, {1.00, 0.50, 0.05}, {0.17, 0.63, 0.17},
        {0.84, 0.15, 0.16}, {0.58, 0.40, 0.74}, {0.55, 0.34, 0.29},
        {0.89, 0.47, 0.76}, {0.50, 0.50, 0.00}, {0.09, 0.75, 0.81},
        {0.00, 0.00, 0.50}, {0.60, 0.00, 0.30}, {0.30, 0.30, 0.30}};
    std::vector<Rgb> bytes;
    for (const auto& e : entries) {
      bytes.push_back({cairoByte(e[0]), cairoByte(e[1]), cairoByte(e[2])});
    }
    return bytes;
  }();
  return palette;
}

/// Marks without a key (unlabelled lines, false detections).
inline Rgb grey() { return {cairoByte(0.7), cairoByte(0.7), cairoByte(0.7)}; }

/// CIE L*a*b* of an sRGB colour (D65 white): distances there follow how far
/// apart colours look better than distances in RGB.
inline void toLab(const Rgb& c, double lab[3]) {
  auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
  const double xyz[3] = {(0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.9505,
                         0.2126 * r + 0.7152 * g + 0.0722 * b,
                         (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.089};
  double f[3];
  for (int i = 0; i < 3; i++) {
    f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116;
  }
  lab[0] = 116 * f[1] - 16;
  lab[1] = 500 * (f[0] - f[1]);
  lab[2] = 200 * (f[1] - f[2]);
}

inline double labDistance(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) +
                   (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

/// The colours beyond the palette, chosen one at a time as the candidate
/// farthest (in L*a*b*) from every colour taken so far, the palette, grey
/// and the white ground included. Candidates are a grid of 16 levels per
/// channel without the lightest colours, which vanish on white.
class ColourSource {
 public:
  explicit ColourSource(const std::vector<Rgb>& taken) {
    constexpr double kTooLight = 80;  // L* above this is hard to see on white
    for (int r = 0; r < 256; r += 17) {
      for (int g = 0; g < 256; g += 17) {
        for (int b = 0; b < 256; b += 17) {
          Candidate c;
          c.rgb = {r, g, b};
          toLab(c.rgb, c.lab);
          if (c.lab[0] > kTooLight) continue;
          candidates_.push_back(c);
        }
      }
    }
    for (const Rgb& t : taken) take(t);
    take(grey());
    take({255, 255, 255});  // the ground
    take({0, 0, 0});        // axes and text
  }

  /// The next colour: never one taken before, as long as there are colours.
  Rgb next() {
    // A taken candidate is at distance 0 from itself; any other is farther.
    size_t best = 0;
    for (size_t i = 1; i < candidates_.size(); i++) {
      if (candidates_[i].nearest > candidates_[best].nearest) best = i;
    }
    if (candidates_.empty() || candidates_[best].nearest == 0) {
      candidates_.clear();  // used up: the loops above and in take() end
      return nextUnused();
    }
    const Rgb chosen = candidates_[best].rgb;
    take(chosen);
    return chosen;
  }

 private:
  class Candidate {
   public:
    Rgb rgb;
    double lab[3];
    double nearest = std::numeric_limits<double>::infinity();
  };

  void take(const Rgb& c) {
    used_.insert(c);
    double lab[3];
    toLab(c, lab);
    for (Candidate& k : candidates_) {
      k.nearest = std::min(k.nearest, labDistance(k.lab, lab));
    }
  }

  // Once the grid is used up: every other byte triple in turn, so that
  // colours stay distinct up to 2^24 keys.
  Rgb nextUnused() {
    while (counter_ < (1u << 24)) {
      const uint32_t v = counter_++;
      const Rgb c = {static_cast<int>(v >> 16), static_cast<int>(v >> 8 & 255),
                     static_cast<int>(v & 255)};
      if (used_.insert(c).second) return c;
    }
    return grey();
  }

  std::vector<Candidate> candidates_;
  std::set<Rgb> used_;
  uint32_t counter_ = 0;
};

/// A colour for every key (each 0 or more), none of them one of avoid:
/// key k below 12 gets palette entry k unless avoid holds it; the other
/// keys, in ascending order, get the entries no key took and avoid does not
/// hold, then colours from ColourSource. No two keys get the same colour,
/// and none gets grey(). The persons of the truth panel avoid the labels'
/// colours, so that a colour in the picture names one label or one person.
inline std::map<int, Rgb> distinctColours(const std::set<int>& keys,
                                          const std::vector<Rgb>& avoid = {}) {
  const std::vector<Rgb>& palette = basePalette();
  const std::set<Rgb> avoided(avoid.begin(), avoid.end());
  std::map<int, Rgb> colours;
  std::vector<bool> free(palette.size(), true);
  for (size_t i = 0; i < palette.size(); i++) {
    free[i] = avoided.count(palette[i]) == 0;
  }
  for (int k : keys) {
    assert(k >= 0);
    if (k < static_cast<int>(palette.size()) && free[k]) {
      colours[k] = palette[k];
      free[k] = false;
    }
  }
  std::vector<Rgb> spare;
  for (size_t i = 0; i < palette.size(); i++) {
    if (free[i]) spare.push_back(palette[i]);
  }
  size_t next_spare = 0;
  std::vector<Rgb> taken = palette;
  taken.insert(taken.end(), avoid.begin(), avoid.end());
  ColourSource source(taken);
  for (int k : keys) {
    if (colours.count(k)) continue;
    colours[k] =
        next_spare < spare.size() ? spare[next_spare++] : source.next();
  }
  return colours;
}

/// A round step of about a fifth of span: 1, 2 or 5 times a power of 10.
inline double tickStep(double span) {
  const double raw = span / 5;
  const double p10 = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * p10 >= raw) return m * p10;
  }
  return 10 * p10;
}

/// The frames 0 .. frames - 1 that get a tick below a strip: every
/// multiple of a whole round step, about five in all.
inline std::vector<size_t> frameTicks(size_t frames) {
  std::vector<size_t> ticks;
  if (frames == 0) return ticks;
  const size_t step = std::max<size_t>(
      1,
      static_cast<size_t>(std::lround(tickStep(static_cast<double>(frames)))));
  for (size_t f = 0; f < frames; f += step) ticks.push_back(f);
  return ticks;
}

}  // namespace plotstyle

#endif  // TOOLS_PLOT_STYLE_H
