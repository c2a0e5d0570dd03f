#pragma once

namespace velmora {

/// A pair of doubles used both for world positions (y grows upward) and for
/// screen positions in pixels (y grows downward, kept as doubles, not rounded).
struct Point2D {
  double x = 0.0;
  double y = 0.0;

  Point2D() = default;
  Point2D(double px, double py) : x(px), y(py) {}

  void Set(double px, double py) {
    x = px;
    y = py;
  }
  void Add(const Point2D& q) {
    x = x + q.x;
    y = y + q.y;
  }
  void Subtract(const Point2D& q) {
    x = x - q.x;
    y = y - q.y;
  }
};

}  // namespace velmora
