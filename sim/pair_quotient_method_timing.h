#pragma once

#include "multi_body_pair_kernel.h"
#include "pair_quotient_method.h"

namespace velmora {

/// The pair kernel of one instruction set over every pair of the work, in one
/// triangle, with one division per pair or with four.
using PairTriangle = void (*)(MultiBodyPairWork& work, bool oneDivision);

/// Which way of dividing runs the pairs faster here: triangle runs the pairs
/// of 192 scattered bodies both ways, alternately, and the faster best time
/// wins. It takes some 0.3 ms (2-core AMD EPYC, family 26 model 2) and leaves
/// the floating-point flags as they were.
PairQuotientMethod FasterPairQuotientMethod(PairTriangle triangle);

}  // namespace velmora
