#pragma once

#include <cstddef>

#include "multi_body_threading.h"
#include "pair_order.h"

namespace velmora {

/// Up to this many pairs, all the pairs of bodies below the split threshold,
/// an evaluation on one thread records its distances for the sum that follows
/// it on the same thread, at most 588 KB; beyond, the sum computes them again.
inline constexpr std::size_t kPairsRecordedOnOneThread = PairCount(kMultiBodySplitThreshold);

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
/// as it needs them. On one thread, the sum follows the pairs over the
/// distances they recorded, or, for more than kPairsRecordedOnOneThread
/// pairs, comes first. Returns the sum and its flags, which are kept apart;
/// those of the accelerations are raised on the calling thread.
RuleSum ComputeMultiBodyAccelerationsSummingInverseSquares(int n, const double* mass, const double* state,
                                                           double* dydt, bool split);

}  // namespace velmora
