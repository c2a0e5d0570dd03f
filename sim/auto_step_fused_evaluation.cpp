#include "auto_step_fused_evaluation.h"

#include <vector>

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
    // On one thread the sum's errors, rare, are taken off as soon as it
    // ends, so that none of them is mixed with the pairs'. An error raised
    // before it fails this evaluation whatever the sum gives: then the sum
    // is not taken.
    const auto sumAlone = [&](auto sum) {
      if (ErrorFlagsRaised() != 0) return;
      job.rule.sum = sum();
      job.rule.flags = ErrorFlagsRaised();
      if (job.rule.flags != 0) ClearErrorFlags(job.rule.flags);
    };
    const std::size_t pairs = PairCount(static_cast<std::size_t>(n));
    if (split) {
      RunOnTwoThreads(PairsBesideSum::Run, &job);
    } else if (pairs <= kPairsRecordedOnOneThread) {
      // Kept from one evaluation to the next, as the pairs' other work values.
      thread_local std::vector<double> distances;
      distances.resize(pairs);
      work.distances = distances.data();
      RunMultiBodyPairPart(work, 0);
      work.distances = nullptr;
      sumAlone([&] { return SumOfInverseSquaresOf(distances.data(), pairs); });
    } else {
      sumAlone([&] { return job.Sum(); });
      RunMultiBodyPairPart(work, 0);
    }
    rule = job.rule;
  });
  return rule;
}

}  // namespace velmora
