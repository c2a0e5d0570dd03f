// The far-line clip: the part of a segment within the square |x|, |y| <= L (L = kPixelLimit), right to a small
// fraction of a pixel for any pair of finite ends.
//
// Which part. A segment with both ends beyond one side misses the square (exact comparisons). Otherwise an end
// inside is kept, and an end beyond a side moves to where the segment crosses that side's line, provided the
// crossing lies on the square's edge: the segment's part beyond the line lies outside the square, so the edge
// point it reaches first is where it enters. An end beyond one side enters through that side's edge or the
// segment misses; an end beyond two sides (by a corner) enters through one of their two edges or misses.
//
// The crossing. The ends may lie as far as 2^1024 apart and away while the crossing must be right to a pixel:
// a form like end + t (other - end) overflows and cancels away every digit. With v the coordinate across the
// side's line v = s, w the other one, and u = v - s (the end beyond the line, the other end not: the two u have
// opposite signs, or the other u is 0), the crossing is
//   w* = (w_end u_other - w_other u_end) / (u_other - u_end),
// computed with these errors:
// - each u is exact as a pair of doubles (two-sum);
// - the w and the u are scaled, each group by its own power of two (the numerator is bilinear), to a largest
//   magnitude in [2^500, 2^501): exact but for values 2^1022 below their group's largest, whose loss is far
//   below anything that follows; products stay below 2^1003, so nothing overflows;
// - each product is exact as a pair of doubles (Dekker's product) unless it is below 2^-900, where its low part
//   may underflow;
// - the eight terms are summed with relative error at most 2^-52 however much they cancel (doubly compensated
//   summation of the terms in decreasing magnitude);
// - the denominator adds two magnitudes of the same sign, each rounded once: relative error below 2^-51.9;
// - the quotient rounds once more.
// So w* is off by less than 2^-50 of itself, plus an underflow term below 2^-800 pixels: below 2^-21 pixels for
// a crossing on the edge (|w*| <= 2^28). A crossing counts as on the edge within kEdgeSlack of it, a margin over
// that error, and is then put on the edge, so that a segment through a corner is not lost.
//
// The error-free steps need doubles rounded to nearest on every operation: no excess precision, and no
// contraction into fused multiply-adds (this library is built with -ffp-contract=off).

#include "canvas_coordinates.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <utility>

namespace velmora {

static_assert(std::numeric_limits<double>::is_iec559 && FLT_EVAL_METHOD == 0,
              "the clip's error-free arithmetic needs IEEE doubles without excess precision");

namespace {

// How far beyond the edge a computed crossing may lie and still count as on it, in pixels.
constexpr double kEdgeSlack = 0x1p-10;
// The exponent each group of factors is scaled to before the products.
constexpr int kScaledExponent = 500;

/// A sum or product as its rounded value and the exact remainder.
struct ExactPair {
  double rounded;
  double remainder;
};

ExactPair TwoSum(double a, double b) {
  const double sum = a + b;
  const double bPart = sum - a;
  const double aPart = sum - bPart;
  return {sum, (a - aPart) + (b - bPart)};
}

/// a as a high part of at most 26 significant bits and the rest; |a| < 2^995.
ExactPair Split(double a) {
  constexpr double kSplitter = 0x1p27 + 1;
  const double scaled = kSplitter * a;
  const double high = scaled - (scaled - a);
  return {high, a - high};
}

ExactPair TwoProduct(double a, double b) {
  const double product = a * b;
  const auto [aHigh, aLow] = Split(a);
  const auto [bHigh, bLow] = Split(b);
  return {product, ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow};
}

/// The sum of the terms, with relative error at most 2^-52: doubly compensated summation in decreasing magnitude.
template <std::size_t kCount>
double AccurateSum(std::array<double, kCount> terms) {
  std::ranges::sort(terms, std::greater{}, [](double term) { return std::fabs(term); });
  double sum = terms[0], correction = 0;
  for (std::size_t k = 1; k < kCount; ++k) {
    const double term = terms[k];
    const double withCorrection = correction + term;
    const double termLost = term - (withCorrection - correction);
    const double newSum = withCorrection + sum;
    const double withCorrectionLost = withCorrection - (newSum - sum);
    const double lost = termLost + withCorrectionLost;
    sum = newSum + lost;
    correction = lost - (sum - newSum);
  }
  return sum;
}

/// The power of two that brings the largest of the magnitudes to [2^kScaledExponent, 2^(kScaledExponent + 1)).
int ScaleExponent(double largestMagnitude) { return kScaledExponent - std::ilogb(largestMagnitude); }

/// Where the segment from end to other crosses the line axis = side, as its coordinate on the other axis; end
/// lies beyond the line, other does not.
double CrossingOnSide(const Point2D& end, const Point2D& other, double Point2D::*axis, double Point2D::*across,
                      double side) {
  const double largestAcross = std::max(std::fabs(end.*across), std::fabs(other.*across));
  if (largestAcross == 0) return 0;
  const int acrossShift = ScaleExponent(largestAcross);
  const double endAcross = std::scalbn(end.*across, acrossShift);
  const double otherAcross = std::scalbn(other.*across, acrossShift);

  ExactPair endDistance = TwoSum(end.*axis, -side), otherDistance = TwoSum(other.*axis, -side);
  const int distanceShift = ScaleExponent(std::max(std::fabs(endDistance.rounded), std::fabs(otherDistance.rounded)));
  for (ExactPair* distance : {&endDistance, &otherDistance}) {
    distance->rounded = std::scalbn(distance->rounded, distanceShift);
    distance->remainder = std::scalbn(distance->remainder, distanceShift);
  }

  const ExactPair products[] = {TwoProduct(endAcross, otherDistance.rounded),
                                TwoProduct(endAcross, otherDistance.remainder),
                                TwoProduct(-otherAcross, endDistance.rounded),
                                TwoProduct(-otherAcross, endDistance.remainder)};
  std::array<double, 8> terms;
  for (std::size_t i = 0; i < 4; ++i) {
    terms[2 * i] = products[i].rounded;
    terms[2 * i + 1] = products[i].remainder;
  }
  const double numerator = AccurateSum(terms);
  const double denominator = otherDistance.rounded - endDistance.rounded;
  return std::scalbn(numerator / denominator, -acrossShift);
}

/// Moves an end lying beyond a side onto the edge where the segment to other enters the square; false when the
/// segment misses the square. An end inside stays.
bool MoveOntoEdge(Point2D& end, const Point2D& other) {
  bool beyond = false;
  for (const auto& [axis, across] : {std::pair{&Point2D::x, &Point2D::y}, std::pair{&Point2D::y, &Point2D::x}}) {
    const double side = std::clamp(end.*axis, -kPixelLimit, kPixelLimit);
    if (side == end.*axis) continue;
    beyond = true;
    const double crossing = CrossingOnSide(end, other, axis, across, side);
    if (std::fabs(crossing) <= kPixelLimit + kEdgeSlack) {
      end.*axis = side;
      end.*across = std::clamp(crossing, -kPixelLimit, kPixelLimit);
      return true;
    }
  }
  return !beyond;
}

/// Whether both ends lie beyond the same side.
bool BeyondOneSide(const Segment& line) {
  return std::ranges::any_of(std::array{&Point2D::x, &Point2D::y}, [&line](double Point2D::*axis) {
    return std::min(line.from.*axis, line.to.*axis) > kPixelLimit ||
           std::max(line.from.*axis, line.to.*axis) < -kPixelLimit;
  });
}

}  // namespace

std::optional<Segment> ClipToPixelLimit(Segment line) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  for (double* c : {&line.from.x, &line.from.y, &line.to.x, &line.to.y}) {
    if (std::isnan(*c)) return std::nullopt;
    *c = std::clamp(*c, -kLargest, kLargest);
  }
  if (BeyondOneSide(line)) return std::nullopt;
  const Segment whole = line;
  if (!MoveOntoEdge(line.from, whole.to) || !MoveOntoEdge(line.to, whole.from)) return std::nullopt;
  return line;
}

}  // namespace velmora
