#pragma once

#include "multi_body_model.h"

namespace velmora {

// The multi-body adaptive step rule, Step = StepCoef / (sum over pairs of
// Distance^-2, in pair order). Its pieces: the sum (auto_step_sum.h) over the
// exact inverse squares (auto_step_inverse_squares.h), and, within a step
// whose work is split, the sum taken beside the last evaluation
// (auto_step_fused_evaluation.h). Whether the sum is split over two threads
// is the model's decision (multi_body_model.cpp), passed in.

/// Step from the sum of the inverse squared distances. Step is written only
/// when the rule succeeds: a failed rule (no pair, or an overflow) leaves the
/// step the failed step was taken with, so that it can still be used.
void SetStepFromSum(MultiBodyModel& model, double sum);

/// Step from the distances the model recorded; with split, the sum calls pow
/// on the helper thread for the terms it leaves to pow.
void SetStepFromDistances(MultiBodyModel& model, bool split);

}  // namespace velmora
