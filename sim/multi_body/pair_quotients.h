#pragma once

namespace velmora {

// How the pair kernel divides a pair's four terms by their shared cube: four
// divisions, or one division and the reciprocal method
// (shared_divisor_quotients-inl.h), which needs fused multiply-add. Both give
// the same bits. Which is faster depends on the divider: where a vector
// division takes a few cycles, four of them may cost less than the
// multiply-adds that replace them. The kernel times both once per instruction
// set, on first use (FasterPairQuotientMethod), and keeps the faster; the
// program has that done at start-up (PrepareSimulationCore), so that the first
// tick does not pay for the timing.

struct MultiBodyPairWork;

enum class PairQuotientMethod { kAuto, kFourDivisions, kOneDivision };

/// For tests and benchmarks: force the method (kAuto restores the timed
/// choice). Instruction sets without fused multiply-add always divide.
/// Process-wide.
void ForcePairQuotientMethod(PairQuotientMethod method);

/// The forced method, or kAuto.
PairQuotientMethod ForcedPairQuotientMethod();

/// The pair kernel of one instruction set over every pair of the work, in one
/// triangle, with one division per pair or with four.
using PairTriangle = void (*)(const MultiBodyPairWork& work, bool oneDivision);

/// Which way of dividing runs the pairs faster here: triangle runs the pairs
/// of 192 scattered bodies both ways, alternately, and the faster best time
/// wins (its cost: docs/performance.md). Leaves the floating-point flags as
/// they were.
PairQuotientMethod FasterPairQuotientMethod(PairTriangle triangle);

/// Whether the pair kernel may take one division per pair for these n bodies:
/// every position component and every mass is +-0 or of magnitude in
/// [2^-128, 2^128). Then every term's operands lie in the method's operand
/// range unless its pair's distance is zero (the last part of the proof in
/// shared_divisor_quotients-inl.h).
bool BodiesSuitOneDivision(const double* x, const double* y, const double* mass, int n);

}  // namespace velmora
