#pragma once

#include <atomic>
#include <cstdint>

#include "pair_quotients.h"
#include "step_progress.h"

namespace velmora {

// The pairwise gravity kernel behind the multi-body derivative, one source
// compiled for every instruction set and chosen at run time.
//
// Body i's acceleration is its sum over the other bodies j in increasing j,
// each difference taken as the later body's coordinate minus the earlier's:
// for j < i the term m[j] (xi - xj) / cube is subtracted, for j > i the term
// m[j] (xj - xi) / cube is added (reference/literal_multi_body.cpp writes the
// sums out).
// The kernel keeps that order for every body whatever the work is split into,
// so the results are the same bits on every instruction set and every thread
// count.
//
// The bodies are split into blocks, one per part of the work; part k owns the
// bodies [lo, hi) of its block, writes only their sums, and computes, in this
// order:
//   1. the pairs with the bodies before its block: its bodies in vector lanes,
//      the earlier bodies a in increasing a, each lane subtracting its term;
//   2. its own triangle, row by row: for a = lo .. hi-1 the bodies b > a in
//      lanes. Each pair's distance and cube serve both bodies: b subtracts,
//      a adds. Rows are taken in increasing a, so b receives its subtracted
//      terms in increasing a before its own row adds its terms in increasing
//      b;
//   3. the pairs with the bodies after its block: its bodies in lanes, the
//      later bodies b in increasing b, each lane adding its term.
// Every body therefore sees first all its subtracted terms in increasing j,
// then all its added ones in increasing j: the literal derivative's order. The pairs across
// two blocks are computed twice, once for each side, which costs less than
// having one part wait for another; with one part (lo = 0, hi = N) only the
// triangle remains. A pair's four terms share their divisor, the cube: they
// take four divisions, or one and the reciprocal method with the same bits
// (pair_quotients.h).
//
// A watched step (step_progress.h) is polled between rows or lane groups, a
// few thousand pairs at most apart at moderate counts and a few million at
// the largest: a cancel is seen within milliseconds.

/// One derivative's pair work, shared by the parts that run it.
struct MultiBodyPairWork {
  int count = 0;                     // N
  const double* x = nullptr;         // N positions, x components
  const double* y = nullptr;         // N positions, y components
  const double* mass = nullptr;      // N masses
  double* ax = nullptr;              // N accelerations, x: 0 on entry
  double* ay = nullptr;              // N accelerations, y: 0 on entry
  StepProgress* progress = nullptr;  // a watched step's, or null
  // Set by the part that saw the cancel; the others stop at their next poll.
  std::atomic<bool>* stopped = nullptr;
};

/// The pairs of the bodies [lo, hi) as described above, with the widest
/// instruction set this processor supports (or the one forced for tests).
/// Returns false when the step was cancelled part way (the sums are then
/// incomplete).
bool RunPairBlock(const MultiBodyPairWork& work, int lo, int hi);

/// The pairs one part computes for a block of `size` of `count` bodies: its
/// triangle and its pairs with every other body.
constexpr std::uint64_t PairsOfBlock(std::uint64_t count, std::uint64_t size) {
  return size * (count - size) + (size < 2 ? 0 : size * (size - 1) / 2);
}

/// The method the pair kernel takes on the current instruction set (timing
/// both first if nothing is forced and they have not been timed yet): never
/// kAuto.
PairQuotientMethod PairKernelQuotientMethod();

}  // namespace velmora
