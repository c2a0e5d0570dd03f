#pragma once

#include "auto_step_sum.h"

namespace velmora {

/// The last derivative evaluation of an adaptive step with the adaptive
/// rule's sum taken over its pair distances as they are computed: the
/// accelerations as ComputeMultiBodyAccelerations gives them, every pair on
/// the calling thread, each distance passed through a ring to the sum (on the
/// helper thread with split, else in the same pass); returns the sum and its
/// flags, which are the rule's. The flags of the accelerations are raised on
/// the calling thread.
RuleSum ComputeMultiBodyAccelerationsSummingInverseSquares(int n, const double* mass, const double* state,
                                                           double* dydt, bool split);

}  // namespace velmora
