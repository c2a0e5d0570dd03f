#pragma once

#include <atomic>
#include <cstddef>

#include "step_progress.h"

namespace velmora {

// The adaptive rule's sum, 0 + pow(d[0], -2) + pow(d[1], -2) + ..., added one
// term at a time from left to right, every addition rounded: computed on
// several threads with exactly the bits and the error flags of that loop
// (the proof is in rule_sum.cpp). The terms come from the pair distances of
// bodies in pair order (pair_order.h), computed again from the positions
// where they are needed, or from distances given.

/// The sum and the floating-point flags the loop would raise (pow's and the
/// additions'); the caller's flags are left as they were.
struct RuleSum {
  double sum = 0.0;
  int flags = 0;
};

/// The fewest terms in one segment of the sum; segments grow with the body
/// count so that there are never more of them than bodies.
inline constexpr std::size_t kSegmentTerms = 2048;

/// The bytes the sum keeps per segment, on the thread that takes it.
inline constexpr std::size_t kRuleSumBytesPerSegment = 32;

/// Over the pair distances of the n bodies at (x[i], y[i]), in `parts`
/// parts. Only the sum's flags are returned: those of computing the distances
/// are the derivative's, which computed the same values and has reported
/// them. A watched step's progress takes the work done; when it is cancelled
/// the sum stops early, sets *stopped and returns nothing of meaning.
RuleSum SumOfInverseSquaredPairDistances(const double* x, const double* y, int n, int parts,
                                         StepProgress* progress = nullptr, std::atomic<bool>* stopped = nullptr);

/// The same sum over given values d[0 .. count), in `parts` parts.
RuleSum SumOfInverseSquaresOf(const double* d, std::size_t count, int parts);

}  // namespace velmora
