#include "multi_body_dispatch.h"

#include <hwy/targets.h>

#include <atomic>
#include <thread>

#include "multi_body_helper_thread.h"
#include "multi_body_kernel.h"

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

void ComputeMultiBodyAccelerations(int n, const double* mass, const double* state, double* dydt,
                                   double* distances) {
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
  const bool split = SplitMultiBodyWork(n);
  // Each part computes its own triangle of pairs and the pairs across the
  // split: equal work at the middle.
  MultiBodyPairWork work{n, x, y, mass, ax, ay, distances, split ? n / 2 : n};
  if (split)
    RunOnTwoThreads(RunPairPart, &work);
  else
    RunMultiBodyPairPart(work, 0);
  double* acceleration = dydt + 2 * n;
  for (int i = 0; i < n; ++i) {
    acceleration[2 * i] = ax[i];
    acceleration[2 * i + 1] = ay[i];
  }
}
