#pragma once

namespace velmora {

// How the pair kernel divides a pair's four terms by their shared cube: four
// divisions, or one division and the reciprocal method
// (shared_divisor_quotients-inl.h), which needs fused multiply-add. Both give
// the same bits. Which is faster depends on the divider: where a vector
// division takes a few cycles, four of them may cost less than the
// multiply-adds that replace them. The kernel times both once per instruction
// set, on first use (pair_quotient_method_timing.h), and keeps the faster; the
// program has that done at start-up (PrepareSimulationCore), so that the first
// tick does not pay for the timing.

enum class PairQuotientMethod { kAuto, kFourDivisions, kOneDivision };

/// For tests and benchmarks: force the method (kAuto restores the timed
/// choice). Instruction sets without fused multiply-add always divide.
/// Process-wide.
void ForcePairQuotientMethod(PairQuotientMethod method);

/// The forced method, or kAuto.
PairQuotientMethod ForcedPairQuotientMethod();

}  // namespace velmora
