// The far-line clip: the part of a segment within the square |x|, |y| <= L (L = kPixelLimit), right to a small
// fraction of a pixel for any pair of finite ends.
//
// Which part. A segment with both ends beyond one side misses the square (exact comparisons). Otherwise an end
// inside is kept, and an end beyond a side moves to where the segment crosses that side's line, provided the
// crossing lies on the square's edge: the segment's part beyond the line lies outside the square, so an edge
// point it reaches there is where it enters. An end beyond one side enters through that side's edge or the
// segment misses; an end beyond two sides (by a corner) enters through one of their two edges or misses, and
// only at the corner can both crossings lie on their edges.
//
// The crossing. The ends may lie as far as 2^1024 apart and away while the crossing must be right to a pixel:
// a form like end + t (other - end) overflows and cancels away every digit. With v the coordinate across the
// side's line v = s, w the other one, u = v - s (the end beyond the line, the other end not: the two u have
// opposite signs, or the other u is 0) and c a corner's w (+-L), the crossing's offset from the corner is
//   z = w* - c = (w'_end u_other - w'_other u_end) / (u_other - u_end),   w' = w - c,
// computed with these errors:
// - each u and w' is exact as a pair of doubles (two-sum);
// - the u and the w' are scaled, each group by its own power of two (the numerator is bilinear), to a largest
//   magnitude in [2^500, 2^501): exact but for values pushed below 2^-1022; products stay below 2^1003, and the
//   sixteen terms sum below 2^1008, so nothing overflows;
// - each product is exact as a pair of doubles (Dekker's product) but where it underflows;
// - the sixteen terms are summed with relative error at most 2^-52 however much they cancel (doubly compensated
//   summation of the terms in decreasing magnitude);
// - the denominator adds two magnitudes of the same sign, each rounded once: relative error below 2^-51.9;
// - the quotient rounds once more.
// What underflows is off by at most 2^-1075 in a factor below 2^502, or a few 2^-1074 in a product: in z, whose
// numerator is divided by at least the u group's largest, below 2^-540 pixels. So z is off by less than 2^-50
// of itself plus 2^-540 pixels, and its sign is exact unless the crossing lies within 2^-540 pixels of the
// corner. The crossing is on the edge when its offsets from both corners have the right signs; it is placed
// from the nearer corner (|z| <= L), within 2^-50 L + 2^-53 L < 2^-21 pixels.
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

static_assert(std::numeric_limits<double>::is_iec559, "the clip's error-free arithmetic needs IEEE doubles");
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "the clip's error-free arithmetic needs doubles without excess precision (on x86, SSE2 arithmetic)"
#endif

namespace {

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

/// first - point and second - point, each exact as a pair of doubles, both scaled by the power of two 2^shift
/// that brings the larger to [2^kScaledExponent, 2^(kScaledExponent + 1)); none when both are zero.
struct ScaledDifferences {
  ExactPair first, second;
  int shift;
};

std::optional<ScaledDifferences> Differences(double first, double second, double point) {
  ScaledDifferences differences{TwoSum(first, -point), TwoSum(second, -point), 0};
  const double largest = std::max(std::fabs(differences.first.rounded), std::fabs(differences.second.rounded));
  if (largest == 0) return std::nullopt;
  differences.shift = ScaleExponent(largest);
  for (ExactPair* difference : {&differences.first, &differences.second}) {
    difference->rounded = std::scalbn(difference->rounded, differences.shift);
    difference->remainder = std::scalbn(difference->remainder, differences.shift);
  }
  return differences;
}

/// Where the segment from end to other crosses the line axis = side, as the offset of its other coordinate from
/// origin; end lies beyond the line, other does not.
double CrossingOffset(const Point2D& end, const Point2D& other, double Point2D::*axis, double Point2D::*across,
                      double side, double origin) {
  const std::optional<ScaledDifferences> w = Differences(end.*across, other.*across, origin);
  if (!w) return 0;
  const ScaledDifferences u = *Differences(end.*axis, other.*axis, side);  // end.*axis is not side
  // The numerator w_end u_other - w_other u_end, as sixteen exact terms.
  const ExactPair negatedOtherW{-w->second.rounded, -w->second.remainder};
  const std::pair<ExactPair, ExactPair> factors[] = {{w->first, u.second}, {negatedOtherW, u.first}};
  std::array<double, 16> terms{};
  std::size_t next = 0;
  for (const auto& [wFactor, uFactor] : factors) {
    for (const double wPart : {wFactor.rounded, wFactor.remainder}) {
      for (const double uPart : {uFactor.rounded, uFactor.remainder}) {
        const ExactPair product = TwoProduct(wPart, uPart);
        terms[next++] = product.rounded;
        terms[next++] = product.remainder;
      }
    }
  }
  const double denominator = u.second.rounded - u.first.rounded;
  return std::scalbn(AccurateSum(terms) / denominator, -w->shift);
}

/// Moves an end lying beyond a side onto the edge where the segment to other enters the square; false when the
/// segment misses the square. An end inside stays.
bool MoveOntoEdge(Point2D& end, const Point2D& other) {
  bool beyond = false;
  for (const auto& [axis, across] : {std::pair{&Point2D::x, &Point2D::y}, std::pair{&Point2D::y, &Point2D::x}}) {
    const double side = std::clamp(end.*axis, -kPixelLimit, kPixelLimit);
    if (side == end.*axis) continue;
    beyond = true;
    // The crossing's offsets from the edge's two corners: their signs tell whether it lies on the edge, and the
    // smaller one places it.
    const double fromHigh = CrossingOffset(end, other, axis, across, side, kPixelLimit);
    if (fromHigh > 0) continue;
    const double fromLow = CrossingOffset(end, other, axis, across, side, -kPixelLimit);
    if (fromLow < 0) continue;
    end.*axis = side;
    end.*across = -fromHigh <= fromLow ? kPixelLimit + fromHigh : -kPixelLimit + fromLow;
    return true;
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
