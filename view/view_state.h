#pragma once

#include <cstdint>
#include <vector>

#include "multi_body_model.h"
#include "point2d.h"

namespace velmora {

/// What a tab's drawing area keeps beside the tab's model: the world rectangle
/// on view, where the last frame put every body and velocity handle, and the
/// pointer gesture in progress. One per tab, with as many screen positions as
/// the model has bodies.
struct ViewState {
  /// What the record holds per body: its two screen positions.
  static constexpr std::uint64_t kBytesPerBody = 2 * sizeof(Point2D);

  Point2D ViewTopLeft;      // world point at the top-left corner of the view square
  Point2D ViewBottomRight;  // world point at its bottom-right corner
  Point2D DragAnchor;       // pixels: the pointer at the previous pan step
  // Pixels, unrounded, from the last frame: where picking looks.
  std::vector<Point2D> BodyScreen;
  std::vector<Point2D> HandleScreen;
  std::int32_t DragTarget = -1;  // -1 idle, 0 pan, 1..N body, N+1..2N handle

  ViewState() = default;
  /// Screen positions for the given number of bodies, each (0, 0).
  explicit ViewState(int bodies) : BodyScreen(bodies), HandleScreen(bodies) {}
};

/// Gives the model n bodies (Resize) and the record n screen positions at
/// (0, 0): both, or, when the count is refused or its memory cannot be had,
/// neither. The world rectangle and the gesture stay as they are.
void Resize(MultiBodyModel& model, ViewState& state, int n);

}  // namespace velmora
