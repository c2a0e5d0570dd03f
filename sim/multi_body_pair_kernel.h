#pragma once

#include "pair_quotient_method.h"

namespace velmora {

// The pairwise gravity kernel behind MultiBodyDerivative, one source compiled
// for every instruction set and chosen at run time.
//
// It walks the pairs row by row: for body a = 0 .. N-1, the bodies b > a in
// vector lanes. Each pair's distance and cube are computed once and serve both
// bodies: body b takes the term (m[a] (xb - xa)) / cube by subtraction, and
// body a the term (m[b] (xb - xa)) / cube by addition, exactly as the stated
// sums of each body form them. Because rows are taken in increasing a, body b
// receives its subtracted terms in increasing a before its own row adds its
// terms in increasing b: every running sum sees its terms in the stated order,
// so the results are the same bits on every instruction set. Split over two
// threads, each owns half of the bodies (see PairPart). A pair's four terms
// share their divisor, the cube: they take four divisions, or one and the
// reciprocal method with the same bits (pair_quotient_method.h).

/// One derivative's pair work, shared by the parts that run it.
struct MultiBodyPairWork {
  int count;          // N
  const double* x;    // N positions, x components
  const double* y;    // N positions, y components
  const double* mass; // N masses
  double* ax;         // N accelerations, x: 0 on entry
  double* ay;         // N accelerations, y: 0 on entry
  int split;          // part 0 owns the bodies below it, part 1 the others
  // nullptr, or where the whole work (split = N) writes every pair distance
  // in pair order (pair_order.h), for a sum on the same thread to read.
  double* distances;
};

/// Runs part 0 or 1 of the work with the widest instruction set this
/// processor supports (or the one forced for tests). With split = N, part 0
/// is the whole work.
void RunMultiBodyPairPart(MultiBodyPairWork& work, int part);

/// The method the pair kernel takes on the current instruction set (timing
/// both first if nothing is forced and they have not been timed yet): never
/// kAuto.
PairQuotientMethod PairKernelQuotientMethod();

}  // namespace velmora
