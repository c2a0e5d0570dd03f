#include "auto_step_rule.h"

#include <vector>

#include "auto_step_sum.h"
#include "floating_point_error.h"
#include "state_layout.h"

namespace velmora {

void SetStepFromSum(MultiBodyModel& model, double sum) {
  double step = model.StepCoef / sum;
  ComputeBeforeFlagTest(step);
  ThrowOnFloatingPointError("the adaptive step rule", kNoPairForTheAdaptiveStep);
  model.Step = step;
}

void SetStepFromPositions(MultiBodyModel& model) {
  // By component, so that lanes load them directly.
  const int n = model.Count;
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = model.EvaluatedPositions[PositionIndex(i)];
    y[i] = model.EvaluatedPositions[PositionIndex(i) + 1];
  }
  SetStepFromSum(model, SumOfInverseSquaredPairDistances(x.data(), y.data(), n));
}

}  // namespace velmora
