#include "multi_body_accelerations.h"

#include "two_thread_runner.h"

namespace velmora {

namespace {
void RunPairPart(void* work, int part) { RunMultiBodyPairPart(*static_cast<MultiBodyPairWork*>(work), part); }
}  // namespace

void ComputeMultiBodyAccelerations(int n, const double* mass, const double* state, double* dydt, bool split) {
  AccelerationsByComponent(n, mass, state, dydt, [n, split](MultiBodyPairWork& work) {
    if (!split) return RunMultiBodyPairPart(work, 0);
    // Each part computes its own triangle of pairs and the pairs across the
    // split: equal work at the middle.
    work.split = n / 2;
    RunOnTwoThreads(RunPairPart, &work);
  });
}

}  // namespace velmora
