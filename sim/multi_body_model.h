#pragma once

#include <cstdint>

#include "buffers.h"
#include "multi_body_memory.h"
#include "step_progress.h"

namespace velmora {

/// The multi-body tab's record: N bodies with heap arrays sized by Count.
/// State layout (4N doubles): x0 y0 ... x(N-1) y(N-1), then vx0 vy0 ... ; body
/// i has its position at 2i, 2i+1 and its velocity at 2(N+i), 2(N+i)+1.
/// The model owns its arrays; copies are refused.
struct MultiBodyModel {
  std::int32_t Count = 0;
  Vector Mass = nullptr;
  // The positions of the most recent derivative evaluation, laid out as in
  // the state (2N values): the adaptive rule sums the inverse squares of
  // their pair distances, which it computes again from them where it needs
  // them, so that nothing of N (N - 1) / 2 is kept.
  Vector EvaluatedPositions = nullptr;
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

// The program steps the model with Advance alone. MultiBodyDerivative and
// MultiBodyAutoStep on their own serve the reference tests and the
// benchmarks, which compare them with the literal derivative and rule.

/// Derivative of the 4N state (t is ignored); records the positions it was
/// evaluated at, whose pair distances the adaptive rule reads. Throws
/// FloatingPointError for coincident bodies or an overflow raised since the
/// flags were last cleared.
void MultiBodyDerivative(void* record, double t, const double* y, double* dydt);

/// Step = StepCoef / (sum over pairs of distance^-2, in pair order), the
/// distances those of EvaluatedPositions. On a floating-point error Step
/// keeps its value.
void MultiBodyAutoStep(MultiBodyModel& model);

/// One Runge-Kutta step from State with the fixed or adaptive bookkeeping, its
/// work split over the CPUs the process may use (multi_body/threads.h). With
/// auto step on, the rule's sum is taken after the step's last derivative
/// evaluation, over its positions. With progress, the step reports its work
/// there and polls it for a cancel: a cancelled step throws StepCancelled and
/// leaves State, Step, StepCount and Time as they were. May be called from
/// any thread; calls from several threads take the workers in turn.
void Advance(MultiBodyModel& model, StepProgress* progress);
inline void Advance(MultiBodyModel& model) { Advance(model, nullptr); }

}  // namespace velmora
