#include "hue_colour.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace velmora {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

struct Rgb {
  double r, g, b;
};

Rgb ToRgb(double h, double s, double v) {
  Rgb c{-1, -1, -1};
  HueToRgb(h, s, v, c.r, c.g, c.b);
  return c;
}

Colour Shown(int red, int green, int blue) {
  return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 | static_cast<Colour>(blue) << 16;
}

}  // namespace

TEST(HueColour, HueToRgbAtTheNamedHues) {
  struct Case {
    const char* name;
    double h;
    Rgb expected;
  } const cases[] = {
      {"red", 0.0, {1, 0, 0}},
      {"three quarters", 0.75, {0.5, 0, 1}},
      {"one quarter", 0.25, {0.5, 1, 0}},
      {"nearest to 1/3", 1.0 / 3.0, {0, 1, 0}},
      {"nearest to 2/3", 2.0 / 3.0, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rgb got = ToRgb(c.h, 1, 1);
    EXPECT_NEAR(got.r, c.expected.r, 1e-15);
    EXPECT_NEAR(got.g, c.expected.g, 1e-15);
    EXPECT_NEAR(got.b, c.expected.b, 1e-15);
    EXPECT_EQ(ChannelToByte(got.r), ChannelToByte(c.expected.r));
    EXPECT_EQ(ChannelToByte(got.g), ChannelToByte(c.expected.g));
    EXPECT_EQ(ChannelToByte(got.b), ChannelToByte(c.expected.b));
  }
}

TEST(HueColour, EachSectorPlacesValueAndIntermediates) {
  // A quarter into each sector at s = 0.5, v = 1: p = 0.5, q = 0.875, t = 0.625.
  const Rgb expected[6] = {{1, 0.625, 0.5}, {0.875, 1, 0.5}, {0.5, 1, 0.625},
                           {0.5, 0.875, 1}, {0.625, 0.5, 1}, {1, 0.5, 0.875}};
  for (int sector = 0; sector < 6; ++sector) {
    SCOPED_TRACE("sector " + std::to_string(sector));
    const Rgb got = ToRgb((sector + 0.25) / 6.0, 0.5, 1);
    EXPECT_NEAR(got.r, expected[sector].r, 1e-14);
    EXPECT_NEAR(got.g, expected[sector].g, 1e-14);
    EXPECT_NEAR(got.b, expected[sector].b, 1e-14);
  }
}

TEST(HueColour, NoSaturationGivesGreyInEverySector) {
  for (double h : {0.0, 0.1, 0.3, 0.45, 0.6, 0.7, 0.95}) {
    SCOPED_TRACE(h);
    const Rgb got = ToRgb(h, 0, 0.6);
    EXPECT_EQ(got.r, 0.6);
    EXPECT_EQ(got.g, 0.6);
    EXPECT_EQ(got.b, 0.6);
  }
}

TEST(HueColour, HueOutsideTheSectorsWritesNothing) {
  for (double h : {1.0, 1.5, -0.5, 1e300, -1e300, kLargest, kNaN, kInfinity}) {
    SCOPED_TRACE(h);
    const Rgb got = ToRgb(h, 1, 1);
    EXPECT_EQ(got.r, -1);
    EXPECT_EQ(got.g, -1);
    EXPECT_EQ(got.b, -1);
  }
}

TEST(HueColour, ChannelToByte) {
  struct Case {
    double c;
    int byte;
  } const cases[] = {
      {0.0, 0},    {0.5, 128},  {0.8, 204}, {1.0, 255}, {255.0 / 256.0, 255}, {254.9 / 256.0, 254},
      {-0.001, 0}, {-1e300, 0}, {kNaN, 0},  {2.0, 255}, {1e300, 255},         {kInfinity, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(ChannelToByte(c.c), c.byte);
  }
}

TEST(HueColour, BodyColoursShownForOneToFiveBodies) {
  struct Case {
    int n, body;  // body counted from 1
    Colour shown;
  } const cases[] = {
      {1, 1, Shown(0, 0, 255)},   {2, 1, Shown(255, 255, 0)}, {2, 2, Shown(0, 0, 255)},   {3, 1, Shown(255, 0, 0)},
      {3, 2, Shown(0, 255, 0)},   {3, 3, Shown(0, 0, 255)},   {4, 1, Shown(255, 0, 128)}, {4, 2, Shown(255, 255, 0)},
      {4, 3, Shown(0, 255, 128)}, {4, 4, Shown(0, 0, 255)},   {5, 1, Shown(255, 0, 204)}, {5, 2, Shown(255, 102, 0)},
      {5, 3, Shown(102, 255, 0)}, {5, 4, Shown(0, 255, 204)}, {5, 5, Shown(0, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("N = " + std::to_string(c.n) + ", body #" + std::to_string(c.body));
    EXPECT_EQ(BodyColour(c.body - 1, c.n), c.shown);
  }
  EXPECT_EQ(BodyColour(0, 3), clRed);
  EXPECT_EQ(BodyColour(1, 3), clLime);
  EXPECT_EQ(BodyColour(2, 3), clBlue);
}

TEST(HueColour, LastBodyIsAlwaysBlue) {
  for (int n = 1; n <= 200; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(BodyColour(n - 1, n), clBlue);
  }
}

TEST(HueColour, ColourTableFollowsTheBodyCount) {
  BodyColourTable table;
  // Counts up, down and back, so that a table left over from another count
  // would show.
  for (int n : {3, 5, 1000, 4, 3, 0, 7}) {
    SCOPED_TRACE(n);
    const std::vector<Colour>& colours = table.For(n);
    ASSERT_EQ(colours.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) ASSERT_EQ(colours[static_cast<std::size_t>(i)], BodyColour(i, n)) << "body " << i;
  }
}

}  // namespace velmora
