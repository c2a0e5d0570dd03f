#include "canvas_coordinates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "big_integer.h"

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
      {"one end far off: the other kept",
       {{50, 50}, {50 - 1e9, 50 + 1e8}},
       {{50, 50}, {-kPixelLimit, 50 + (kPixelLimit + 50) / 10}}},
      {"an infinite end: straight on from the finite one", {{50, 50}, {50, kInfinity}}, {{50, 50}, {50, kPixelLimit}}},
      // Their difference is beyond the double range.
      {"ends at both extremes of the double range",
       {{-kLargest, 50}, {kLargest, 50}},
       {{-kPixelLimit, 50}, {kPixelLimit, 50}}},
      {"a far end 1e300 away", {{50, 50}, {1e300, -1e299}}, {{50, 50}, {kPixelLimit, 50 - (kPixelLimit - 50) / 10}}},
      // The exact ends of these follow from the line's equation in rationals.
      {"both ends far, 5.6e16 and 2.8e71 off: passes 430 pixels from the centre",
       {{463107658475529.5, -5.646671967059324e16}, {-2.2890673095335067e69, 2.7910599125032033e71}},
       {{2201123.272285806, -kPixelLimit}, {-2201984.122841562, kPixelLimit}}},
      {"both ends beyond 10^18: passes 545 pixels from the centre",
       {{-1.343706015535715e19, -3.508561508219586e18}, {1.5719600434867772e27, 4.104557423476311e26}},
       {{-kPixelLimit, -70090832.76532184}, {kPixelLimit, 70091959.82082023}}},
      // Its crossings' terms cancel so far that a plain sum, even in decreasing magnitude, is 1.5e-6 pixels off.
      {"ends 1.6e26 and 7.6e208 off, on either side",
       {{3.5306443215588644e24, 1.6033553252349867e26}, {-1.677104823155417e207, -7.6161592737165403e208}},
       {{kPixelLimit, -91060154.27442878}, {264529590.02029026, -kPixelLimit}}},
      {"the diagonal of the double range",
       {{-kLargest, -kLargest}, {kLargest, kLargest}},
       {{-kPixelLimit, -kPixelLimit}, {kPixelLimit, kPixelLimit}}},
      // Their difference is beyond the double range; the line is all but vertical.
      {"ends 1.7e308 off on either side",
       {{813.85, -1.7e308}, {453.38, 1.7e308}},
       {{633.615, -kPixelLimit}, {633.615, kPixelLimit}}},
      {"an end at (-inf, +inf): along the diagonal from the finite one",
       {{50, 50}, {-kInfinity, kInfinity}},
       {{50, 50}, {100 - kPixelLimit, kPixelLimit}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Segment> clipped = ClipToPixelLimit(c.line);
    if (!clipped) {
      ADD_FAILURE() << "nothing drawn";
      continue;
    }
    // The bound the clip keeps, far below a pixel.
    constexpr double kTolerance = 0x1p-21;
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

/// A rational of big integers with a positive denominator.
struct Rational {
  BigInteger numerator, denominator;
};

bool Less(const Rational& a, const Rational& b) { return a.numerator * b.denominator < b.numerator * a.denominator; }

/// A point with rational coordinates, scaled by 2^1074 like BigInteger::FromScaledDouble.
struct ExactPoint {
  Rational x, y;
};

/// The part of the segment (finite ends) within the square, in exact arithmetic: the parameters along the
/// segment where it enters and leaves each side's half-plane.
std::optional<std::array<ExactPoint, 2>> ExactClip(const Segment& line) {
  const std::array<double Point2D::*, 2> axes = {&Point2D::x, &Point2D::y};
  std::array<BigInteger, 2> start, step;
  for (std::size_t a = 0; a < 2; ++a) {
    start[a] = BigInteger::FromScaledDouble(line.from.*axes[a]);
    step[a] = BigInteger::FromScaledDouble(line.to.*axes[a]) - start[a];
  }
  const BigInteger one = BigInteger::FromScaledDouble(1);
  Rational enter{{}, one}, leave{one, one};
  for (std::size_t a = 0; a < 2; ++a) {
    for (const double side : {-kPixelLimit, kPixelLimit}) {
      const BigInteger toSide = BigInteger::FromScaledDouble(side) - start[a];
      if (step[a].Sign() == 0) {
        if (side < 0 ? toSide.Sign() > 0 : toSide.Sign() < 0) return std::nullopt;
        continue;
      }
      const Rational at = step[a].Sign() > 0 ? Rational{toSide, step[a]} : Rational{-toSide, -step[a]};
      const bool entering = (step[a].Sign() > 0) == (side < 0);
      if (entering && Less(enter, at)) enter = at;
      if (!entering && Less(at, leave)) leave = at;
    }
  }
  if (Less(leave, enter)) return std::nullopt;
  std::array<ExactPoint, 2> ends;
  for (std::size_t e = 0; e < 2; ++e) {
    const Rational& at = e == 0 ? enter : leave;
    Rational* coordinates[] = {&ends[e].x, &ends[e].y};
    for (std::size_t a = 0; a < 2; ++a) {
      *coordinates[a] = {start[a] * at.denominator + at.numerator * step[a], at.denominator};
    }
  }
  return ends;
}

/// Whether the double lies within tolerance of the rational.
bool Within(double value, const Rational& exact, double tolerance) {
  const BigInteger difference = BigInteger::FromScaledDouble(value) * exact.denominator - exact.numerator;
  const BigInteger bound = BigInteger::FromScaledDouble(tolerance) * exact.denominator;
  return -bound <= difference && difference <= bound;
}

/// Segments whose ends spread over the magnitudes 2^-30 to 2^1023 of both signs, in families that cross the
/// square with both ends far off as well as ones that miss it. The raw bits of a fixed generator make them the
/// same on every platform.
class FarSegments {
 public:
  enum class Family {
    kIndependentEnds,
    kThroughTheCentre,
    kAcrossFromANearerEnd,
    kNearlyAlongAnAxis,
    kByACorner,
    kJustBeyondASide,
    kWithSubnormalCoordinates,
  };
  static constexpr Family kFamilies[] = {
      Family::kIndependentEnds, Family::kThroughTheCentre, Family::kAcrossFromANearerEnd,    Family::kNearlyAlongAnAxis,
      Family::kByACorner,       Family::kJustBeyondASide,  Family::kWithSubnormalCoordinates};

  Segment Next(Family family) {
    Segment line;
    switch (family) {
      case Family::kIndependentEnds:
        line = {{Signed(-30, 1023), Signed(-30, 1023)}, {Signed(-30, 1023), Signed(-30, 1023)}};
        break;
      case Family::kThroughTheCentre: {
        const Point2D from{Signed(-30, 1023), Signed(-30, 1023)};
        line = {from, ScaledBack(from)};
        break;
      }
      case Family::kAcrossFromANearerEnd: {
        // The far end lies on the ray from the centre opposite a point near the nearer end.
        const Point2D from{Signed(-30, 80), Signed(-30, 80)};
        line = {from, ScaledBack({from.x + Signed(-30, 29), from.y + Signed(-30, 29)})};
        break;
      }
      case Family::kNearlyAlongAnAxis: {
        const double far = Signed(29, 1023);
        line = {{far, Signed(-30, 31)}, {-std::copysign(Magnitude(29, 1023), far), Signed(-30, 31)}};
        break;
      }
      case Family::kByACorner: {
        // Through a point near a corner, from ends on either side of it along the line.
        const Point2D near{RandomSign() * kPixelLimit + Signed(-40, 12), RandomSign() * kPixelLimit + Signed(-40, 12)};
        const Point2D from{near.x + Signed(-40, 1000), near.y + Signed(-40, 1000)};
        const Point2D back = ScaledBack({from.x - near.x, from.y - near.y});
        line = {from, {near.x + back.x, near.y + back.y}};
        break;
      }
      case Family::kJustBeyondASide:
        line = {{RandomSign() * kPixelLimit + Signed(-60, 3), Signed(-30, 29)}, {Signed(-30, 1023), Signed(-30, 1023)}};
        break;
      case Family::kWithSubnormalCoordinates: {
        const Point2D from{Signed(-1074, 1023), Signed(-1074, -900)};
        line = {from, ScaledBack({from.x, from.y + Signed(-1074, 28)})};
        break;
      }
    }
    if (bits_() & 1) {
      std::swap(line.from.x, line.from.y);
      std::swap(line.to.x, line.to.y);
    }
    if (bits_() & 1) std::swap(line.from, line.to);
    return line;
  }

 private:
  /// (1 + f) 2^e with e in [lowest, highest] and f in [0, 1).
  double Magnitude(int lowest, int highest) {
    const int exponent = lowest + static_cast<int>(bits_() % static_cast<std::uint64_t>(highest - lowest + 1));
    return std::ldexp(1 + std::ldexp(static_cast<double>(bits_() >> 12), -52), exponent);
  }
  double RandomSign() { return bits_() & 1 ? -1.0 : 1.0; }
  double Signed(int lowest, int highest) { return RandomSign() * Magnitude(lowest, highest); }
  /// -2^k point for a k >= 0 that keeps it finite: a point on the line through the centre and the given one.
  Point2D ScaledBack(Point2D point) {
    const double largest = std::max(std::fabs(point.x), std::fabs(point.y));
    const int room = largest == 0 ? 0 : 1022 - std::ilogb(largest);
    const int k = room <= 0 ? 0 : static_cast<int>(bits_() % static_cast<std::uint64_t>(room + 1));
    return {-std::ldexp(point.x, k), -std::ldexp(point.y, k)};
  }

  std::mt19937_64 bits_{20270103};
};

std::string Described(const Segment& line) {
  std::ostringstream text;
  text << std::setprecision(17) << "(" << line.from.x << ", " << line.from.y << ") -> (" << line.to.x << ", "
       << line.to.y << ")";
  return text.str();
}

bool Inside(const Point2D& p) { return std::fabs(p.x) <= kPixelLimit && std::fabs(p.y) <= kPixelLimit; }

TEST(ClipToPixelLimit, MatchesExactArithmeticForEndsOfEveryMagnitude) {
  // The bound the clip keeps; a pixel end is then at most one pixel from the exact end's.
  constexpr double kTolerance = 0x1p-21;
  constexpr int kSegmentsPerFamily = 1500;
  FarSegments segments;
  int drawnWithBothEndsOff = 0, failures = 0;
  for (const FarSegments::Family family : FarSegments::kFamilies) {
    for (int i = 0; i < kSegmentsPerFamily && failures < 10; ++i) {
      const Segment line = segments.Next(family);
      const std::optional<std::array<ExactPoint, 2>> exact = ExactClip(line);
      const std::optional<Segment> clipped = ClipToPixelLimit(line);
      if (exact.has_value() != clipped.has_value()) {
        ++failures;
        ADD_FAILURE() << Described(line) << (exact ? " crosses the square, not drawn" : " is drawn, misses");
        continue;
      }
      if (!clipped) continue;
      if (!Inside(line.from) && !Inside(line.to)) ++drawnWithBothEndsOff;
      const bool right =
          Inside(clipped->from) && Inside(clipped->to) && Within(clipped->from.x, (*exact)[0].x, kTolerance) &&
          Within(clipped->from.y, (*exact)[0].y, kTolerance) && Within(clipped->to.x, (*exact)[1].x, kTolerance) &&
          Within(clipped->to.y, (*exact)[1].y, kTolerance);
      if (!right) {
        ++failures;
        ADD_FAILURE() << Described(line) << " is drawn as " << Described(*clipped);
      }
    }
  }
  // The families cross the square with both ends off it often enough to try the clip.
  EXPECT_GT(drawnWithBothEndsOff, 3 * kSegmentsPerFamily);
}

}  // namespace

}  // namespace velmora
