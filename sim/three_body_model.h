#pragma once

#include <cstdint>

namespace velmora {

/// The three-body tab's record. State layout: x1 y1 x2 y2 x3 y3 vx1 vy1 vx2 vy2
/// vx3 vy3 (positions first, then velocities, each x then y).
struct ThreeBodyModel {
  static constexpr int kBodies = 3;
  static constexpr int kStateSize = 12;

  double Mass[kBodies] = {0.5, 0.5, 0.5};
  double Distance[kBodies] = {0.0, 0.0, 0.0};  // r12, r13, r23 of the last evaluation
  double Step = 0.0025;
  double StepCoef = 0.025;
  double InitialState[kStateSize] = {-0.5, 0.0, 0.5, 0.0, -0.1, 0.75, 0.0, -0.3, 0.0, 0.3, 0.0, -0.3};
  double State[kStateSize] = {};
  double NextState[kStateSize] = {};
  std::int32_t AutoStep = 0;
  std::int32_t StepCount = 0;
  double Time = 0.0;
};

/// Derivative of the three-body state (t is ignored); records r12, r13, r23 in
/// Distance. Throws FloatingPointError for coincident bodies or an overflow
/// raised since the flags were last cleared.
void ThreeBodyDerivative(void* record, double t, const double* y, double* dydt);

/// Step = StepCoef / (r12^-2 + r13^-2 + r23^-2) from the recorded distances.
/// On a floating-point error Step keeps its value.
void ThreeBodyAutoStep(ThreeBodyModel& model);

/// One Runge-Kutta step from State with the fixed or adaptive bookkeeping.
void Advance(ThreeBodyModel& model);

}  // namespace velmora
