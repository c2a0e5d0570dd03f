#include "auto_step_fused_evaluation.h"

#include "multi_body_accelerations.h"

namespace velmora {

namespace {

// Every pair of the work on the calling thread, its distances into the ring.
void PairsIntoRing(void* work, DistanceRing& ring) {
  auto& pairs = *static_cast<MultiBodyPairWork*>(work);
  pairs.ring = &ring;
  RunMultiBodyPairPart(pairs, 0);
  pairs.ring = nullptr;
}

}  // namespace

RuleSum ComputeMultiBodyAccelerationsSummingInverseSquares(int n, const double* mass, const double* state,
                                                           double* dydt, bool split) {
  RuleSum rule;
  AccelerationsByComponent(n, mass, state, dydt, [&](MultiBodyPairWork& work) {
    rule = SumOfInverseSquaresAsWritten(static_cast<std::size_t>(n), split, PairsIntoRing, &work);
  });
  return rule;
}

}  // namespace velmora
