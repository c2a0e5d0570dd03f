#include "multi_body_model.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include <vector>

#include "advance.h"
#include "floating_point_error.h"
#include "multi_body/evaluation.h"
#include "multi_body/pair_order.h"
#include "multi_body/threads.h"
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
// failed evaluation leaves its own for the rule.
template <class Accelerations>
void Derivative(const MultiBodyModel& model, const double* y, double* dydt, Accelerations accelerations) {
  const int n = model.Count;
  std::copy(y, y + PositionComponents(n), model.EvaluatedPositions);
  for (int i = 0; i < PositionComponents(n); ++i) dydt[i] = y[VelocityIndex(0, n) + i];
  if (n > 0) accelerations(n);
  ThrowOnFloatingPointError("the multi-body derivative");
}

// Step = StepCoef / sum, written only when the rule succeeds: a failed rule
// (no pair, or an overflow) leaves the step the failed step was taken with,
// so that it can still be used.
void SetStepFromSum(MultiBodyModel& model, const RuleSum& rule) {
  RaiseFloatingPointFlags(rule.flags);
  double step = model.StepCoef / rule.sum;
  ComputeBeforeFlagTest(step);
  ThrowOnFloatingPointError("the adaptive step rule", kNoPairForTheAdaptiveStep);
  model.Step = step;
}

// The record Advance passes through the Runge-Kutta step: the derivative
// counts its calls and, in the fourth when asked to, takes the rule's sum
// over its positions after the pairs; the sum and its flags wait here for
// the rule, which applies them only if the step gets that far.
struct StepEvaluations {
  MultiBodyModel& model;
  int summingCall = 0;  // 4 with auto step on, 0 (never) otherwise
  int parts = 1;        // decided once for the whole step
  StepProgress* progress = nullptr;
  int calls = 0;
  RuleSum ruleSum{};
};

void StepDerivative(void* record, double /*t*/, const double* y, double* dydt) {
  auto& evaluations = *static_cast<StepEvaluations*>(record);
  const MultiBodyModel& model = evaluations.model;
  const bool summing = ++evaluations.calls == evaluations.summingCall;
  Derivative(model, y, dydt, [&](int n) {
    EvaluateMultiBody(n, model.Mass, y, dydt, evaluations.parts, evaluations.progress,
                      summing ? &evaluations.ruleSum : nullptr);
  });
}

}  // namespace

// How many parts the work is split into is decided here alone, once per
// derivative or step, and passed down to the code that splits it.

void MultiBodyDerivative(void* record, double /*t*/, const double* y, double* dydt) {
  const auto& model = *static_cast<MultiBodyModel*>(record);
  const int parts = MultiBodyParts(model.Count);
  Derivative(model, y, dydt, [&](int n) { EvaluateMultiBody(n, model.Mass, y, dydt, parts, nullptr, nullptr); });
}

void MultiBodyAutoStep(MultiBodyModel& model) {
  // By component, so that lanes load them directly.
  const int n = model.Count;
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = model.EvaluatedPositions[PositionIndex(i)];
    y[i] = model.EvaluatedPositions[PositionIndex(i) + 1];
  }
  SetStepFromSum(model, SumOfInverseSquaredPairDistances(x.data(), y.data(), n, MultiBodyParts(n)));
}

void Advance(MultiBodyModel& model, StepProgress* progress) {
  const int parts = MultiBodyParts(model.Count);
  StepEvaluations evaluations{
      .model = model, .summingCall = model.AutoStep != 0 ? 4 : 0, .parts = parts, .progress = progress};
  if (progress != nullptr) {
    const std::uint64_t ruleWork = model.AutoStep != 0 ? 2 * PairCount(static_cast<std::uint64_t>(model.Count)) : 0;
    progress->Start(4 * EvaluationWork(model.Count, parts) + ruleWork);
  }
  const double time = model.Time;
  const std::int32_t stepCount = model.StepCount;
  try {
    AdvanceModel(model, StateSize(model.Count), &evaluations, StepDerivative,
                 [&evaluations](MultiBodyModel& stepped) { SetStepFromSum(stepped, evaluations.ruleSum); });
  } catch (const StepCancelled&) {
    // Only the evaluations are cancelled, before the rule could write Step.
    model.Time = time;
    model.StepCount = stepCount;
    throw;
  }
}

}  // namespace velmora
