// The picture tool's colours and frame ticks (tools/plot_style.h): every
// key of a picture gets a colour of its own, far from the others while
// there are few, and the strips get round frame ticks.
#include "plot_style.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using plotstyle::Rgb;

std::set<int> keyRange(int first, int count) {
  std::set<int> keys;
  for (int k = first; k < first + count; k++) keys.insert(k);
  return keys;
}

double labDistance(const Rgb& a, const Rgb& b) {
  double la[3], lb[3];
  plotstyle::toLab(a, la);
  plotstyle::toLab(b, lb);
  return plotstyle::labDistance(la, lb);
}

std::string describe(const Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," +
         std::to_string(c.b);
}

TEST(DistinctColours, GivesEveryKeyAColourOfItsOwn) {
  const struct {
    const char* name;
    std::set<int> keys;
    double apart;  // smallest L*a*b* distance between two keys' colours
  } kCases[] = {
      {"the palette's twelve", keyRange(0, 12), 25},
      {"two labels", {4, 7}, 25},
      // Labels 0 and 12, 1 and 13 shared a colour when the palette repeated.
      {"one past the palette", keyRange(0, 14), 25},
      {"a long run's later labels", keyRange(100, 40), 25},
      {"sixty", keyRange(0, 60), 20},
      {"a hundred", keyRange(0, 100), 15},
      // More than the grid of candidates holds: distinct all the same.
      {"five thousand", keyRange(0, 5000), 0},
      {"scattered numbers", {3, 12, 999, 123456, 2147483647}, 25},
  };
  const Rgb kReserved[] = {plotstyle::grey(), {255, 255, 255}, {0, 0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::map<int, Rgb> colours = plotstyle::distinctColours(c.keys);
    ASSERT_EQ(c.keys.size(), colours.size());
    std::set<Rgb> seen;
    for (const auto& kc : colours) {
      EXPECT_TRUE(c.keys.count(kc.first)) << kc.first;
      EXPECT_TRUE(seen.insert(kc.second).second)
          << "key " << kc.first << " repeats " << describe(kc.second);
      for (const Rgb& reserved : kReserved) {
        EXPECT_FALSE(kc.second == reserved) << "key " << kc.first;
      }
    }
    if (c.apart > 0) {
      for (auto a = colours.begin(); a != colours.end(); ++a) {
        for (auto b = std::next(a); b != colours.end(); ++b) {
          EXPECT_GE(labDistance(a->second, b->second), c.apart)
              << a->first << " " << describe(a->second) << " and " << b->first
              << " " << describe(b->second);
        }
      }
    }
  }
}

// Keys below 12 keep the colour the tool has always drawn them in; the
// entries their absence leaves go to the other keys first.
TEST(DistinctColours, KeepsThePaletteForItsKeys) {
  const std::vector<Rgb>& palette = plotstyle::basePalette();
  ASSERT_EQ(12u, palette.size());
  // As the tool's earlier pictures drew labels 0, 4, 7 and 11.
  EXPECT_EQ(describe({30, 120, 181}), describe(palette[0]));
  EXPECT_EQ(describe({148, 102, 189}), describe(palette[4]));
  EXPECT_EQ(describe({128, 128, 0}), describe(palette[7]));
  EXPECT_EQ(describe({76, 76, 76}), describe(palette[11]));

  std::map<int, Rgb> colours = plotstyle::distinctColours({4, 7, 20, 21});
  EXPECT_EQ(describe(palette[4]), describe(colours[4]));
  EXPECT_EQ(describe(palette[7]), describe(colours[7]));
  EXPECT_EQ(describe(palette[0]), describe(colours[20]));
  EXPECT_EQ(describe(palette[1]), describe(colours[21]));

  colours = plotstyle::distinctColours(keyRange(100, 13));
  for (int k = 0; k < 12; k++) {
    EXPECT_EQ(describe(palette[k]), describe(colours[100 + k])) << k;
  }
}

// The truth panel's persons avoid the labels' colours: persons 0 to 2 of
// a run labelled 0 to 2 take the next palette entries, and beyond the
// palette no person's colour is a label's.
TEST(DistinctColours, AvoidsTheColoursGiven) {
  const std::vector<Rgb>& palette = plotstyle::basePalette();
  const struct {
    const char* name;
    std::set<int> labels, persons;
  } kCases[] = {
      {"the sample", keyRange(0, 3), keyRange(0, 3)},
      {"labels past the palette", keyRange(0, 30), keyRange(0, 20)},
      {"persons past the palette", {5}, keyRange(0, 40)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::map<int, Rgb> labels = plotstyle::distinctColours(c.labels);
    std::vector<Rgb> avoid;
    for (const auto& kc : labels) avoid.push_back(kc.second);
    const std::map<int, Rgb> persons =
        plotstyle::distinctColours(c.persons, avoid);
    ASSERT_EQ(c.persons.size(), persons.size());
    std::set<Rgb> seen(avoid.begin(), avoid.end());
    for (const auto& kc : persons) {
      EXPECT_TRUE(seen.insert(kc.second).second)
          << "person " << kc.first << " has " << describe(kc.second);
    }
  }
  std::map<int, Rgb> persons = plotstyle::distinctColours(
      keyRange(0, 3), {palette[0], palette[1], palette[2]});
  for (int p = 0; p < 3; p++) {
    EXPECT_EQ(describe(palette[3 + p]), describe(persons[p])) << p;
  }
}

TEST(FrameTicks, FallOnRoundFrames) {
  const struct {
    size_t frames;
    std::vector<size_t> ticks;
  } kCases[] = {
      {0, {}},
      {1, {0}},
      {2, {0, 1}},
      {7, {0, 2, 4, 6}},
      {13, {0, 5, 10}},
      {100, {0, 20, 40, 60, 80}},
      {1000, {0, 200, 400, 600, 800}},
      {1001, {0, 500, 1000}},  // a fifth is just past 200
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.frames);
    EXPECT_EQ(c.ticks, plotstyle::frameTicks(c.frames));
  }
}

}  // namespace
