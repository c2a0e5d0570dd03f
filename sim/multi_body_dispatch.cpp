#include "multi_body_dispatch.h"

#include <hwy/targets.h>

#include <atomic>
#include <thread>
#include <vector>

#include "floating_point_error.h"
#include "inverse_square_sum.h"
#include "multi_body_helper_thread.h"
#include "multi_body_kernel.h"
#include "pair_table.h"

namespace {

std::atomic<MultiBodyThreading> forcedThreading{MultiBodyThreading::kAuto};

void RunPairPart(void* work, int part) { RunMultiBodyPairPart(*static_cast<MultiBodyPairWork*>(work), part); }

}  // namespace

std::vector<std::int64_t> MultiBodyTargets() { return hwy::SupportedAndGeneratedTargets(); }

const char* MultiBodyTargetName(std::int64_t target) { return hwy::TargetName(target); }

void ForceMultiBodyTarget(std::optional<std::int64_t> target) { hwy::SetSupportedTargetsForTest(target.value_or(0)); }

void ForceMultiBodyThreading(MultiBodyThreading threading) { forcedThreading = threading; }

bool SplitMultiBodyWork(int count) {
  switch (forcedThreading.load()) {
    case MultiBodyThreading::kSingle:
      return false;
    case MultiBodyThreading::kSplit:
      return count >= 2;
    case MultiBodyThreading::kAuto:
      break;
  }
  static const bool twoCores = std::thread::hardware_concurrency() >= 2;
  return twoCores && count >= kMultiBodySplitThreshold;
}

namespace {

// The accelerations of the n bodies of state into dydt[2n .. 4n), the pair
// work done by runPairs(work).
template <class RunPairs>
void Accelerations(int n, const double* mass, const double* state, double* dydt, double* distances,
                   RunPairs runPairs) {
  // Positions by component, so that lanes load them directly; the sums start
  // at 0. Kept from one evaluation to the next (a step makes four): a fresh
  // array would be allocated, and its pages faulted in, every time.
  thread_local std::vector<double> columns;
  columns.assign(4 * static_cast<std::size_t>(n), 0.0);
  double* x = columns.data();
  double* y = x + n;
  double* ax = y + n;
  double* ay = ax + n;
  for (int i = 0; i < n; ++i) {
    x[i] = state[2 * i];
    y[i] = state[2 * i + 1];
  }
  MultiBodyPairWork work{n, x, y, mass, ax, ay, distances, n, nullptr};
  runPairs(work);
  double* acceleration = dydt + 2 * n;
  for (int i = 0; i < n; ++i) {
    acceleration[2 * i] = ax[i];
    acceleration[2 * i + 1] = ay[i];
  }
}

// The pairs on the calling thread, the sum of the inverse squares of their
// distances on the helper, following the rows as they are written.
struct PairsAndSum {
  MultiBodyPairWork& work;
  std::atomic<std::size_t> distancesDone{0};
  double sum = 0.0;
  int sumFlags = 0;

  static void Run(void* self, int part) {
    auto& job = *static_cast<PairsAndSum*>(self);
    if (part == 0) {
      RunMultiBodyPairPart(job.work, 0);
      return;
    }
    const std::size_t pairs = PairCount(static_cast<std::size_t>(job.work.count));
    job.sum = SumOfInverseSquaresAsWritten(job.work.distances, pairs, job.distancesDone);
    // The sum's flags are the rule's, not the derivative's: kept aside.
    job.sumFlags = TakeFloatingPointFlags();
  }
};

}  // namespace

void ComputeMultiBodyAccelerations(int n, const double* mass, const double* state, double* dydt,
                                   double* distances) {
  Accelerations(n, mass, state, dydt, distances, [n](MultiBodyPairWork& work) {
    if (!SplitMultiBodyWork(n)) return RunMultiBodyPairPart(work, 0);
    // Each part computes its own triangle of pairs and the pairs across the
    // split: equal work at the middle.
    work.split = n / 2;
    RunOnTwoThreads(RunPairPart, &work);
  });
}

double ComputeMultiBodyAccelerationsSummingInverseSquares(int n, const double* mass, const double* state,
                                                          double* dydt, double* distances, int& sumFlags) {
  double sum = 0.0;
  Accelerations(n, mass, state, dydt, distances, [&](MultiBodyPairWork& work) {
    PairsAndSum job{work};
    work.distancesDone = &job.distancesDone;
    RunOnTwoThreads(PairsAndSum::Run, &job);
    sum = job.sum;
    sumFlags = job.sumFlags;
  });
  return sum;
}
