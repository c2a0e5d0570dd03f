#include "canvas_coordinates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// When end lies beyond the square on one axis, moves it along the line from
// other onto that side of the square; false when other lies beyond the same
// side, so that the line misses the square. The point is found from other,
// so that a near other keeps its precision however far off end lies, and from
// halves of the coordinates, so that no difference of two ends overflows.
bool MoveOntoSide(Point2D& end, const Point2D& other, double Point2D::*axis, double Point2D::*across) {
  const double beyond = end.*axis;
  const double side = std::clamp(beyond, -kPixelLimit, kPixelLimit);
  if (side == beyond) return true;
  const double start = other.*axis;
  if (side > 0 ? start > side : start < side) return false;
  const double fraction = (side / 2 - start / 2) / (beyond / 2 - start / 2);  // from other, 0 to 1
  end.*across = 2 * (other.*across / 2 + fraction * (end.*across / 2 - other.*across / 2));
  end.*axis = side;
  return true;
}

// Moves end along the line from other into the square. Once end is on a side
// of x and then of y, it lies beyond x again only if the line misses the
// square, which the third move finds.
bool MoveInside(Point2D& end, const Point2D& other) {
  return MoveOntoSide(end, other, &Point2D::x, &Point2D::y) && MoveOntoSide(end, other, &Point2D::y, &Point2D::x) &&
         MoveOntoSide(end, other, &Point2D::x, &Point2D::y);
}

}  // namespace

std::optional<Segment> ClipToPixelLimit(Segment line) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  for (double* c : {&line.from.x, &line.from.y, &line.to.x, &line.to.y}) {
    if (std::isnan(*c)) return std::nullopt;
    *c = std::clamp(*c, -kLargest, kLargest);
  }
  const Segment whole = line;
  if (!MoveInside(line.from, whole.to) || !MoveInside(line.to, whole.from)) return std::nullopt;
  return line;
}

}  // namespace velmora
