#include "auto_step_fused_evaluation.h"

#include "auto_step_sum.h"
#include "floating_point_error.h"
#include "multi_body_accelerations.h"
#include "two_thread_runner.h"

namespace velmora {

namespace {

// The pairs on the calling thread, the sum on the helper. Each reads only the
// positions, which neither writes: nothing passes between them.
struct PairsBesideSum {
  MultiBodyPairWork& work;
  RuleSum rule{};

  double Sum() const { return SumOfInverseSquaredPairDistances(work.x, work.y, work.count); }

  static void Run(void* self, int part) {
    auto& job = *static_cast<PairsBesideSum*>(self);
    if (part == 0) return RunMultiBodyPairPart(job.work, 0);
    job.rule.sum = job.Sum();
    // The helper did nothing else: its flags are all the sum's.
    job.rule.flags = TakeFloatingPointFlags();
  }
};

}  // namespace

RuleSum ComputeMultiBodyAccelerationsSummingInverseSquares(int n, const double* mass, const double* state,
                                                           double* dydt, bool split) {
  RuleSum rule;
  AccelerationsByComponent(n, mass, state, dydt, [&](MultiBodyPairWork& work) {
    PairsBesideSum job{work};
    if (split) {
      RunOnTwoThreads(PairsBesideSum::Run, &job);
    } else {
      RunMultiBodyPairPart(work, 0);
      const int pairFlags = TakeFloatingPointFlags();
      job.rule.sum = job.Sum();
      job.rule.flags = TakeFloatingPointFlags();
      RaiseFloatingPointFlags(pairFlags);
    }
    rule = job.rule;
  });
  return rule;
}

}  // namespace velmora
