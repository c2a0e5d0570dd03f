#include "pointer_gestures.h"

#include <algorithm>
#include <cmath>

#include "scene_drawing.h"
#include "state_layout.h"
#include "tab_model.h"

namespace {

constexpr double kPickRadius = 25.0;  // half-side of the pick square, pixels

constexpr int kIdle = -1;
constexpr int kPanning = 0;

bool IsFinite(const velmora::Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

double SquareDistance(const velmora::Point2D& a, const velmora::Point2D& b) {
  return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

}  // namespace

template <class Model>
void PointerGestures<Model>::Press(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  velmora::ViewState& state = tab_.viewState();
  const int n = BodyCount(tab_.model());
  const velmora::Point2D pointer(x, y);
  state.DragTarget = kIdle;
  double best = kPickRadius;
  // The reverse of the painting order: what is drawn on top wins a tie.
  auto consider = [&](const velmora::Point2D& candidate, int target) {
    const double distance = SquareDistance(candidate, pointer);
    if (distance < best) {
      state.DragTarget = target;
      best = distance;
    }
  };
  for (int i = n - 1; i >= 0; --i) consider(state.HandleScreen[i], n + i + 1);
  for (int i = n - 1; i >= 0; --i) consider(state.BodyScreen[i], i + 1);
  if (state.DragTarget == kIdle) {
    state.DragTarget = kPanning;
    state.DragAnchor = pointer;
  }
}

template <class Model>
void PointerGestures<Model>::Move(QObject* sender, int x, int y) {
  Model& model = tab_.model();
  velmora::ViewState& state = tab_.viewState();
  const int n = BodyCount(model);
  const int target = state.DragTarget;
  if (target < kPanning || target > 2 * n) {
    state.DragTarget = kIdle;  // nothing, or a target the body count no longer has
    return;
  }
  const velmora::Point2D pointer(x, y);
  const velmora::ViewTransform& view = tab_.view();
  // A view whose determinant rounds to zero (a zero-sized drawing area, or a
  // world square of astronomic size) has no usable inverse: such a move is
  // ignored rather than writing infinities or NaN into the model.
  if (target == kPanning) {
    velmora::Point2D shift = state.DragAnchor;
    shift.Subtract(pointer);
    view.UnmapVector(shift);
    velmora::Point2D topLeft = state.ViewTopLeft;
    velmora::Point2D bottomRight = state.ViewBottomRight;
    topLeft.Add(shift);
    bottomRight.Add(shift);
    if (!IsFinite(topLeft) || !IsFinite(bottomRight)) return;
    state.ViewTopLeft = topLeft;
    state.ViewBottomRight = bottomRight;
    state.DragAnchor = pointer;
  } else {
    const bool velocity = target > n;
    const int body = velocity ? target - n - 1 : target - 1;
    velmora::Point2D value = pointer;
    if (velocity) {
      value.Subtract(state.BodyScreen[body]);
      view.UnmapVector(value);
      value.Set(-velmora::kHandleFactor * value.x, -velmora::kHandleFactor * value.y);
    } else {
      view.UnmapPoint(value);
    }
    if (!IsFinite(value)) return;
    const int index = velocity ? velmora::VelocityIndex(body, n) : velmora::PositionIndex(body);
    tab_.WriteState(index, value.x);
    tab_.WriteState(index + 1, value.y);
    showDraggedBody_(body, velocity);
  }
  if (!tab_.Running()) tab_.Tick(sender);
}

template <class Model>
void PointerGestures<Model>::EndGesture() {
  tab_.viewState().DragTarget = kIdle;
}

template class PointerGestures<velmora::ThreeBodyModel>;
template class PointerGestures<velmora::MultiBodyModel>;
