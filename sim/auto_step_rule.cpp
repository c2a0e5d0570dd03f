#include "auto_step_rule.h"

#include "auto_step_sum.h"
#include "floating_point_error.h"
#include "multi_body_threading.h"
#include "pair_table.h"

namespace velmora {

void SetStepFromSum(MultiBodyModel& model, double sum) {
  const double step = model.StepCoef / sum;
  ThrowOnFloatingPointError("the adaptive step rule", kNoPairForTheAdaptiveStep);
  model.Step = step;
}

void MultiBodyAutoStep(MultiBodyModel& model) {
  SetStepFromSum(model, SumOfInverseSquares(model.Distance, PairCount(model.Count), SplitMultiBodyWork(model.Count)));
}

}  // namespace velmora
