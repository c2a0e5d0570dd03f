#pragma once

namespace velmora {

/// The adaptive rule's sum and the floating-point flags that adding it up
/// raised: they are the rule's, raised only when the rule runs.
struct RuleSum {
  double sum = 0.0;
  int flags = 0;
};

/// The last derivative evaluation of an adaptive step and the adaptive rule's
/// sum over its pair distances: the accelerations as
/// ComputeMultiBodyAccelerations gives them, every pair on the calling thread;
/// the sum (SumOfInverseSquaredPairDistances) beside them on the helper
/// thread with split, which computes the distances again from the positions
/// as it needs them, or after them on the calling thread. Returns the sum and
/// its flags, which are kept apart; those of the accelerations are raised on
/// the calling thread.
RuleSum ComputeMultiBodyAccelerationsSummingInverseSquares(int n, const double* mass, const double* state,
                                                           double* dydt, bool split);

}  // namespace velmora
