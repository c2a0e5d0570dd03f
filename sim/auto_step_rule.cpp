#include "auto_step_rule.h"

#include "auto_step_sum.h"
#include "floating_point_error.h"
#include "pair_table.h"

namespace velmora {

void SetStepFromSum(MultiBodyModel& model, double sum) {
  const double step = model.StepCoef / sum;
  ThrowOnFloatingPointError("the adaptive step rule", kNoPairForTheAdaptiveStep);
  model.Step = step;
}

void SetStepFromDistances(MultiBodyModel& model, bool split) {
  SetStepFromSum(model, SumOfInverseSquares(model.Distance, PairCount(model.Count), split));
}

}  // namespace velmora
