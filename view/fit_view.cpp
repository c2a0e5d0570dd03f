#include "fit_view.h"

#include "floating_point_error.h"
#include "state_layout.h"

namespace velmora {

namespace {

constexpr double kMargin = 1.5;  // bodies stay within the middle two thirds

}  // namespace

void FitView(const double* state, int count, Point2D& viewTopLeft, Point2D& viewBottomRight) {
  if (count < 1) return;
  ClearFloatingPointFlags();
  double minX = state[0], maxX = state[0];
  double minY = state[1], maxY = state[1];
  for (int i = 1; i < count; ++i) {
    const double x = state[PositionIndex(i)], y = state[PositionIndex(i) + 1];
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  const double centreX = (minX + maxX) * 0.5;
  const double centreY = (maxY + minY) * 0.5;
  const double width = maxX - minX;
  const double height = maxY - minY;
  const double larger = height >= width ? height : width;
  const double side = larger * kMargin;
  Point2D topLeft(centreX - side * 0.5, centreY + side * 0.5);
  Point2D bottomRight(centreX + side * 0.5, centreY - side * 0.5);
  ComputeBeforeFlagTest(topLeft, bottomRight);
  // Bodies near the ends of the double range give a square that overflows;
  // like every other overflow it is an error, and the view stays as it was.
  ThrowOnFloatingPointError("fitting the view around the bodies");
  viewTopLeft = topLeft;
  viewBottomRight = bottomRight;
}

}  // namespace velmora
