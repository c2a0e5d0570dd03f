#include "canvas_coordinates.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

TEST(ClipToPixelLimit, ExtremeEndsGiveTheVisiblePartOnTheSameLine) {
  const struct {
    const char* name;
    Segment line;
    Segment clipped;
  } cases[] = {
      {"inside: both ends kept to the bit", {{1.5, -2.25}, {3.75, 4.5}}, {{1.5, -2.25}, {3.75, 4.5}}},
      {"one end far off: the other kept", {{50, 50}, {50 - 1e9, 50 + 1e8}},
       {{50, 50}, {-kPixelLimit, 50 + (kPixelLimit + 50) / 10}}},
      {"an infinite end: straight on from the finite one", {{50, 50}, {50, kInfinity}}, {{50, 50}, {50, kPixelLimit}}},
      // Their difference is beyond the double range.
      {"ends at both extremes of the double range", {{-kLargest, 50}, {kLargest, 50}},
       {{-kPixelLimit, 50}, {kPixelLimit, 50}}},
      {"a far end 1e300 away", {{50, 50}, {1e300, -1e299}}, {{50, 50}, {kPixelLimit, 50 - (kPixelLimit - 50) / 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Segment> clipped = ClipToPixelLimit(c.line);
    ASSERT_TRUE(clipped.has_value());
    // A few ulps of the bound, far below a pixel.
    constexpr double kTolerance = 1e-6;
    EXPECT_NEAR(clipped->from.x, c.clipped.from.x, kTolerance);
    EXPECT_NEAR(clipped->from.y, c.clipped.from.y, kTolerance);
    EXPECT_NEAR(clipped->to.x, c.clipped.to.x, kTolerance);
    EXPECT_NEAR(clipped->to.y, c.clipped.to.y, kTolerance);
  }
}

TEST(ClipToPixelLimit, NothingForALineBesideTheSquareOrWithANaNEnd) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    Segment line;
  } cases[] = {
      {"slanted, above the square", {{-3e8, 3e8}, {3e8, 6e8}}},
      {"level, below the square", {{-1e9, -3e8}, {1e9, -3e8}}},
      {"a NaN end", {{50, 50}, {nan, 50}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ClipToPixelLimit(c.line).has_value());
  }
}

}  // namespace

}  // namespace velmora
