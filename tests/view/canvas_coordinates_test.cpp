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
      // The exact ends of these follow from the line's equation in rationals.
      {"both ends far, 5.6e16 and 2.8e71 off: passes 430 pixels from the centre",
       {{463107658475529.5, -5.646671967059324e16}, {-2.2890673095335067e69, 2.7910599125032033e71}},
       {{2201123.272285806, -kPixelLimit}, {-2201984.122841562, kPixelLimit}}},
      {"both ends beyond 10^18: passes 545 pixels from the centre",
       {{-1.343706015535715e19, -3.508561508219586e18}, {1.5719600434867772e27, 4.104557423476311e26}},
       {{-kPixelLimit, -70090832.76532184}, {kPixelLimit, 70091959.82082023}}},
      {"the diagonal of the double range", {{-kLargest, -kLargest}, {kLargest, kLargest}},
       {{-kPixelLimit, -kPixelLimit}, {kPixelLimit, kPixelLimit}}},
      // Their difference is beyond the double range; the line is all but vertical.
      {"ends 1.7e308 off on either side", {{813.85, -1.7e308}, {453.38, 1.7e308}},
       {{633.615, -kPixelLimit}, {633.615, kPixelLimit}}},
      {"an end at (-inf, +inf): along the diagonal from the finite one", {{50, 50}, {-kInfinity, kInfinity}},
       {{50, 50}, {100 - kPixelLimit, kPixelLimit}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Segment> clipped = ClipToPixelLimit(c.line);
    if (!clipped) {
      ADD_FAILURE() << "nothing drawn";
      continue;
    }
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
      // No two ends beyond one side: the line crosses the left side's line above the square.
      {"slanted, outside a corner", {{-6e8, 0}, {0, 6e8}}},
      {"a NaN end", {{50, 50}, {nan, 50}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ClipToPixelLimit(c.line).has_value());
  }
}

}  // namespace

}  // namespace velmora
