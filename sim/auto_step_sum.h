#pragma once

#include <cstddef>

#include "distance_ring.h"

namespace velmora {

/// The adaptive rule's sum and the floating-point flags that adding it up
/// raised: they are the rule's, raised only when the rule runs.
struct RuleSum {
  double sum = 0.0;
  int flags = 0;
};

/// Writes the N (N - 1) / 2 pair distances of N bodies into ring, in pair
/// order, each run of rows published once written.
using PairDistanceWriter = void (*)(void* context, DistanceRing& ring);

/// 0 + pow(d[0], -2) + pow(d[1], -2) + ... over the distances
/// write(context, ring) writes on the calling thread, added one term at a
/// time from left to right, with the bits and the flags of exactly that loop.
/// With split the helper thread adds them up as they are written; otherwise
/// the calling thread does, whenever the ring is full and once at the end.
/// The flags that write raises stay raised on the calling thread; the sum's
/// are returned, not raised. The terms are decided exactly in vector lanes
/// with pow only for the few left undecided (auto_step_inverse_squares.h).
RuleSum SumOfInverseSquaresAsWritten(std::size_t n, bool split, PairDistanceWriter write, void* context);

}  // namespace velmora
