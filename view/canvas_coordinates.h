#pragma once

#include <optional>

#include "point2d.h"

namespace velmora {

// Screen positions are doubles; the canvas takes ints. Pixel coordinates are
// bounded before they are truncated: a body far outside the view (or a
// degenerate view) can map beyond int, or to inf or NaN, and converting those
// is undefined. No canvas is 2^28 pixels wide, so anything beyond lies off the
// canvas; the bound also keeps the sum or difference of two coordinates within
// int for the canvas.
inline constexpr double kPixelLimit = 1 << 28;

/// A screen coordinate truncated toward zero; one beyond the bound goes to the
/// nearer bound, NaN to the upper one. Bounding each coordinate on its own
/// keeps a box a box, but would bend a slanted line: see ClipToPixelLimit.
inline int ToPixel(double coordinate) {
  // Comparisons rather than fmin and fmax, which are calls on this target.
  if (!(coordinate < kPixelLimit)) return static_cast<int>(kPixelLimit);
  if (coordinate < -kPixelLimit) return -static_cast<int>(kPixelLimit);
  return static_cast<int>(coordinate);  // truncation toward zero
}

/// A line from one screen point to another.
struct Segment {
  Point2D from, to;
};

/// The part of the segment within the square |x|, |y| <= kPixelLimit, on the
/// same line; nothing when it misses the square or has a NaN end. An end
/// inside the square is kept as it is; an end found on the square's edge is
/// within 2^-21 pixels of the exact one, however far off the ends lie, and
/// whether the segment meets the square is exact but for one passing within
/// 2^-540 pixels of a corner. An infinite coordinate counts as the largest
/// double of its sign.
std::optional<Segment> ClipToPixelLimit(Segment line);

}  // namespace velmora
