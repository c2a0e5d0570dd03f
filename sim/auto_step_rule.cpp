#include "auto_step_rule.h"

#include <cstddef>
#include <vector>

#include "auto_step_sum.h"
#include "floating_point_error.h"
#include "pair_distances.h"
#include "state_layout.h"

namespace velmora {

namespace {

// The recorded positions by component, so that lanes load them directly.
struct PositionColumns {
  std::vector<double> x, y;

  static void WriteDistances(void* self, DistanceRing& ring) {
    const auto& columns = *static_cast<PositionColumns*>(self);
    WritePairDistances(columns.x.data(), columns.y.data(), static_cast<int>(columns.x.size()), ring);
  }
};

}  // namespace

void SetStepFromSum(MultiBodyModel& model, double sum) {
  const double step = model.StepCoef / sum;
  ThrowOnFloatingPointError("the adaptive step rule", kNoPairForTheAdaptiveStep);
  model.Step = step;
}

void SetStepFromPositions(MultiBodyModel& model, bool split) {
  const int n = model.Count;
  PositionColumns columns{std::vector<double>(n), std::vector<double>(n)};
  for (int i = 0; i < n; ++i) {
    columns.x[i] = model.EvaluatedPositions[PositionIndex(i)];
    columns.y[i] = model.EvaluatedPositions[PositionIndex(i) + 1];
  }
  const int raisedBefore = TakeFloatingPointFlags();
  const RuleSum rule =
      SumOfInverseSquaresAsWritten(static_cast<std::size_t>(n), split, PositionColumns::WriteDistances, &columns);
  ClearFloatingPointFlags();
  RaiseFloatingPointFlags(raisedBefore | rule.flags);
  SetStepFromSum(model, rule.sum);
}

}  // namespace velmora
