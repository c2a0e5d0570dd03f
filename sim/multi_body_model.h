#pragma once

#include <cstdint>

#include "buffers.h"
#include "multi_body_memory.h"

namespace velmora {

/// The multi-body tab's record: N bodies with heap arrays sized by Count.
/// State layout (4N doubles): x0 y0 ... x(N-1) y(N-1), then vx0 vy0 ... ; body
/// i has its position at 2i, 2i+1 and its velocity at 2(N+i), 2(N+i)+1.
/// The model owns its arrays; copies are refused.
struct MultiBodyModel {
  std::int32_t Count = 0;
  Vector Mass = nullptr;
  // Pair distances in the order the adaptive rule reads them (pair_table.h),
  // N (N - 1) / 2 values, from the last evaluation that recorded them.
  Vector Distance = nullptr;
  double Step = 0.0025;
  double StepCoef = 0.025;
  Vector InitialState = nullptr;
  Vector State = nullptr;
  Vector NextState = nullptr;
  std::int32_t AutoStep = 0;
  std::int32_t StepCount = 0;
  double Time = 0.0;

  MultiBodyModel() = default;
  ~MultiBodyModel();
  MultiBodyModel(const MultiBodyModel&) = delete;
  MultiBodyModel& operator=(const MultiBodyModel&) = delete;
};

/// Gives the model n bodies, each with its default mass, position and velocity
/// in InitialState. State and NextState hold no defined values until Reset. A
/// refused count (BodyCountRefused, multi_body_memory.h) leaves the model
/// exactly as it was.
void Resize(MultiBodyModel& model, int n);

/// Derivative of the 4N state (t is ignored); records the pair distances.
/// Throws FloatingPointError for coincident bodies or an overflow raised since
/// the flags were last cleared.
void MultiBodyDerivative(void* model, double t, const double* y, double* dydt);

/// Step = StepCoef / (sum over pairs of Distance^-2, in pair order). On a
/// floating-point error Step keeps its value.
void MultiBodyAutoStep(MultiBodyModel& model);

/// One Runge-Kutta step from State with the fixed or adaptive bookkeeping.
/// Distances are recorded only where the adaptive rule reads them: in the
/// step's last derivative evaluation, and only with auto step on.
void Advance(MultiBodyModel& model);

}  // namespace velmora
