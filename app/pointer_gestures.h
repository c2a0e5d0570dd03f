#pragma once

#include <Qt>
#include <functional>
#include <utility>

#include "simulation_tab.h"

class QObject;

/// Picking and dragging on a tab's drawing area: a left press picks a velocity
/// handle or a body within the pick square (handles first, higher bodies
/// first) or starts a pan; moves act on the pick; any release ends it.
template <class Model>
class PointerGestures {
 public:
  /// showDraggedBody shows the dragged body's new values where the tab's
  /// fields show them.
  PointerGestures(SimulationTab<Model>& tab, std::function<void(int body, bool velocity)> showDraggedBody)
      : tab_(tab), showDraggedBody_(std::move(showDraggedBody)) {}

  void Press(Qt::MouseButton button, int x, int y);
  void Move(QObject* sender, int x, int y);
  /// Back to idle: on any release, and when the bodies a target could name
  /// are replaced.
  void EndGesture();

 private:
  SimulationTab<Model>& tab_;
  std::function<void(int body, bool velocity)> showDraggedBody_;
};
