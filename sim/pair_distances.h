#pragma once

#include "distance_ring.h"

namespace velmora {

/// Every pair distance of the n bodies at (x[i], y[i]) into ring, in pair
/// order (pair_order.h), row by row, each row published once written: the
/// distances the pair kernel computes, bit for bit, without its terms.
void WritePairDistances(const double* x, const double* y, int n, DistanceRing& ring);

}  // namespace velmora
