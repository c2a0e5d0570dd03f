#include "pointer_gestures.h"

#include <algorithm>
#include <cmath>

#include "tab_model.h"

namespace {

constexpr double kPickRadius = 25.0;  // half-side of the pick square, pixels
constexpr double kVelocityFactor = 7.0;  // undoes the handle's -1/7 of the drawing

constexpr int kIdle = -1;
constexpr int kPanning = 0;

double SquareDistance(const Point2D& a, const Point2D& b) {
  return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

}  // namespace

template <class Model>
void PointerGestures<Model>::Press(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  Model& model = tab_.model();
  const int n = BodyCount(model);
  const Point2D pointer(x, y);
  model.DragTarget = kIdle;
  double best = kPickRadius;
  // The reverse of the painting order: what is drawn on top wins a tie.
  auto consider = [&](const Point2D& candidate, int target) {
    const double distance = SquareDistance(candidate, pointer);
    if (distance < best) {
      model.DragTarget = target;
      best = distance;
    }
  };
  for (int i = n - 1; i >= 0; --i) consider(model.HandleScreen[i], n + i + 1);
  for (int i = n - 1; i >= 0; --i) consider(model.BodyScreen[i], i + 1);
  if (model.DragTarget == kIdle) {
    model.DragTarget = kPanning;
    model.DragAnchor = pointer;
  }
}

template <class Model>
void PointerGestures<Model>::Move(QObject* sender, int x, int y) {
  Model& model = tab_.model();
  const int n = BodyCount(model);
  const int target = model.DragTarget;
  if (target < kPanning || target > 2 * n) {
    model.DragTarget = kIdle;  // nothing, or a target the body count no longer has
    return;
  }
  const Point2D pointer(x, y);
  const ViewTransform& view = tab_.view();
  if (target == kPanning) {
    Point2D shift = model.DragAnchor;
    shift.Subtract(pointer);
    view.UnmapVector(shift);
    model.ViewTopLeft.Add(shift);
    model.ViewBottomRight.Add(shift);
    model.DragAnchor = pointer;
  } else if (target <= n) {
    const int body = target - 1;
    Point2D position = pointer;
    view.UnmapPoint(position);
    model.State[PositionIndex(body)] = position.x;
    model.State[PositionIndex(body) + 1] = position.y;
    showDraggedBody(body, false);
    if (!tab_.Running()) {
      model.InitialState[PositionIndex(body)] = position.x;
      model.InitialState[PositionIndex(body) + 1] = position.y;
    }
  } else {
    const int body = target - n - 1;
    Point2D handle = pointer;
    handle.Subtract(model.BodyScreen[body]);
    view.UnmapVector(handle);
    const int v = VelocityIndex(body, n);
    model.State[v] = -kVelocityFactor * handle.x;
    model.State[v + 1] = -kVelocityFactor * handle.y;
    showDraggedBody(body, true);
    if (!tab_.Running()) {
      model.InitialState[v] = model.State[v];
      model.InitialState[v + 1] = model.State[v + 1];
    }
  }
  if (!tab_.Running()) tab_.Tick(sender);
}

template <class Model>
void PointerGestures<Model>::EndGesture() {
  tab_.model().DragTarget = kIdle;
}

template class PointerGestures<ThreeBodyModel>;
template class PointerGestures<MultiBodyModel>;
