#pragma once

#include "multi_body_model.h"

namespace velmora {

// The multi-body adaptive step rule, Step = StepCoef / (sum over pairs of
// distance^-2, in pair order). Its pieces: the sum (auto_step_sum.h) over the
// exact inverse squares (auto_step_inverse_squares.h) of pair distances it
// computes as it needs them, taken within a step beside its last evaluation
// (auto_step_fused_evaluation.h).

/// Step from the sum of the inverse squared distances. Step is written only
/// when the rule succeeds: a failed rule (no pair, or an overflow) leaves the
/// step the failed step was taken with, so that it can still be used.
void SetStepFromSum(MultiBodyModel& model, double sum);

/// Step from the pair distances of EvaluatedPositions, on the calling thread.
/// Only the rule's own flags are raised: those of computing the distances
/// again were the derivative's, which has reported them.
void SetStepFromPositions(MultiBodyModel& model);

}  // namespace velmora
