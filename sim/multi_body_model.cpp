#include "multi_body_model.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "advance.h"
#include "auto_step_fused_evaluation.h"
#include "auto_step_rule.h"
#include "floating_point_error.h"
#include "multi_body_accelerations.h"
#include "multi_body_threading.h"
#include "pair_order.h"
#include "state_layout.h"

namespace velmora {

namespace {

// Every array of the model, owned together. Resize fills a new set completely
// before it swaps it in, so that a failed allocation leaves the model as it was;
// after the swap the set holds the old arrays and releases them.
struct MultiBodyArrays {
  Vector mass = nullptr;
  Vector evaluatedPositions = nullptr;
  Vector initialState = nullptr;
  Vector state = nullptr;
  Vector nextState = nullptr;

  MultiBodyArrays() = default;
  explicit MultiBodyArrays(int n) {
    try {
      mass = AllocVector(n);
      evaluatedPositions = AllocVector(PositionComponents(n));
      initialState = AllocVector(StateSize(n));
      state = AllocVector(StateSize(n));
      nextState = AllocVector(StateSize(n));
    } catch (...) {
      Release();
      throw;
    }
  }
  ~MultiBodyArrays() { Release(); }
  MultiBodyArrays(const MultiBodyArrays&) = delete;
  MultiBodyArrays& operator=(const MultiBodyArrays&) = delete;

  void SwapWith(MultiBodyModel& model) {
    std::swap(mass, model.Mass);
    std::swap(evaluatedPositions, model.EvaluatedPositions);
    std::swap(initialState, model.InitialState);
    std::swap(state, model.State);
    std::swap(nextState, model.NextState);
  }

  void Release() {
    FreeVector(mass);
    FreeVector(evaluatedPositions);
    FreeVector(initialState);
    FreeVector(state);
    FreeVector(nextState);
  }
};

// The default body i: mass 0.5 / (i + 1) at (i, 0) moving with (0, 0.25 i).
void FillDefaults(MultiBodyArrays& arrays, int n) {
  for (int i = 0; i < n; ++i) {
    arrays.mass[i] = 0.5 / (i + 1);
    arrays.initialState[PositionIndex(i)] = i;
    arrays.initialState[PositionIndex(i) + 1] = 0.0;
    arrays.initialState[VelocityIndex(i, n)] = 0.0;
    arrays.initialState[VelocityIndex(i, n) + 1] = 0.25 * i;
  }
}

}  // namespace

MultiBodyModel::~MultiBodyModel() {
  MultiBodyArrays owned;
  owned.SwapWith(*this);
}

void Resize(MultiBodyModel& model, int n) {
  CheckBodyCount(n);
  std::optional<MultiBodyArrays> arrays;
  try {
    arrays.emplace(n);
  } catch (const std::bad_alloc&) {
    throw BodyCountRefused::ForMemory(n);
  }
  FillDefaults(*arrays, n);
  model.Count = n;
  arrays->SwapWith(model);
}

namespace {

// dydt from y: the velocities, then the accelerations, which
// accelerations(n) computes. The positions are recorded first, so that a
// failed evaluation leaves its own for the rule, as it would its distances.
template <class Accelerations>
void Derivative(const MultiBodyModel& model, const double* y, double* dydt, Accelerations accelerations) {
  const int n = model.Count;
  std::copy(y, y + PositionComponents(n), model.EvaluatedPositions);
  for (int i = 0; i < PositionComponents(n); ++i) dydt[i] = y[VelocityIndex(0, n) + i];
  if (n > 0) accelerations(n);
  ThrowOnFloatingPointError("the multi-body derivative");
}

// The record Advance passes through the Runge-Kutta step: the derivative
// counts its calls and, in the fourth when asked to, takes the rule's sum
// over its distances beside the pairs; the sum and its flags wait here for
// the rule, which applies them only if the step gets that far.
struct StepEvaluations {
  MultiBodyModel& model;
  int summingCall;  // 4 with auto step on, 0 (never) otherwise
  bool split;       // decided once for the whole step
  StepProgress* progress;
  int calls = 0;
  RuleSum ruleSum{};
};

void StepDerivative(void* record, double /*t*/, const double* y, double* dydt) {
  auto& evaluations = *static_cast<StepEvaluations*>(record);
  const MultiBodyModel& model = evaluations.model;
  const bool summing = ++evaluations.calls == evaluations.summingCall;
  if (StepShouldStop(evaluations.progress)) throw StepCancelled();
  Derivative(model, y, dydt, [&](int n) {
    if (summing)
      evaluations.ruleSum =
          ComputeMultiBodyAccelerationsSummingInverseSquares(n, model.Mass, y, dydt, evaluations.split);
    else
      ComputeMultiBodyAccelerations(n, model.Mass, y, dydt, evaluations.split);
  });
  if (evaluations.progress != nullptr)
    evaluations.progress->AddDone(PairCount(static_cast<std::size_t>(model.Count)) * (summing ? 2 : 1));
}

}  // namespace

// Whether the work is split over two threads is decided here alone, once per
// derivative or step, and passed down to the code that splits it.

void MultiBodyDerivative(void* record, double /*t*/, const double* y, double* dydt) {
  const auto& model = *static_cast<MultiBodyModel*>(record);
  const bool split = SplitMultiBodyWork(model.Count);
  Derivative(model, y, dydt, [&](int n) { ComputeMultiBodyAccelerations(n, model.Mass, y, dydt, split); });
}

void MultiBodyAutoStep(MultiBodyModel& model) { SetStepFromPositions(model); }

void Advance(MultiBodyModel& model, StepProgress* progress) {
  StepEvaluations evaluations{model, model.AutoStep != 0 ? 4 : 0, SplitMultiBodyWork(model.Count), progress};
  if (progress != nullptr)
    progress->Start(PairCount(static_cast<std::size_t>(model.Count)) * (model.AutoStep != 0 ? 5 : 4));
  const double time = model.Time;
  const std::int32_t stepCount = model.StepCount;
  try {
    AdvanceModel(model, StateSize(model.Count), &evaluations, StepDerivative, [&evaluations](MultiBodyModel& stepped) {
      RaiseFloatingPointFlags(evaluations.ruleSum.flags);
      SetStepFromSum(stepped, evaluations.ruleSum.sum);
    });
  } catch (const StepCancelled&) {
    // Only the derivative is cancelled, before the rule could write Step.
    model.Time = time;
    model.StepCount = stepCount;
    throw;
  }
}

}  // namespace velmora
