#pragma once

#include "multi_body_model.h"

namespace velmora {

// The multi-body adaptive step rule, Step = StepCoef / (sum over pairs of
// distance^-2, in pair order). Its pieces: the sum (auto_step_sum.h) over the
// exact inverse squares (auto_step_inverse_squares.h), fed through a ring
// (distance_ring.h) by the step's last evaluation (auto_step_fused_evaluation.h)
// or, for the rule on its own, by the pair distances of the positions the
// model recorded (pair_distances.h). Whether the sum runs beside its writer
// on the helper thread is the model's decision (multi_body_model.cpp),
// passed in.

/// Step from the sum of the inverse squared distances. Step is written only
/// when the rule succeeds: a failed rule (no pair, or an overflow) leaves the
/// step the failed step was taken with, so that it can still be used.
void SetStepFromSum(MultiBodyModel& model, double sum);

/// Step from the distances of EvaluatedPositions; with split, the sum is
/// added up on the helper thread while the calling thread computes them.
/// Only the rule's own flags are raised: those of computing the distances
/// again were the derivative's, which has reported them.
void SetStepFromPositions(MultiBodyModel& model, bool split);

}  // namespace velmora
