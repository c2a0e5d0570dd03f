#include "evaluation.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include "floating_point_error.h"
#include "pair_kernel.h"
#include "pair_order.h"
#include "preconditions.h"
#include "state_layout.h"
#include "threads.h"
#include "worker_pool.h"

namespace velmora {

namespace {

// The blocks of one evaluation, taken one at a time by whichever thread of
// the job asks next: a block's results do not depend on who computes it.
struct PairBlocks {
  const MultiBodyPairWork& work;
  int blocks;
  std::atomic<int> next{0};

  static void Run(void* self) {
    auto& job = *static_cast<PairBlocks*>(self);
    const int n = job.work.count;
    for (int block = job.next.fetch_add(1); block < job.blocks; block = job.next.fetch_add(1))
      RunPairBlock(job.work, MultiBodyBlockStart(n, job.blocks, block), MultiBodyBlockStart(n, job.blocks, block + 1));
  }
};

}  // namespace

unsigned long long EvaluationWork(int n, int parts) {
  const int blocks = MultiBodyBlocks(n, parts);
  std::uint64_t work = 0;
  for (int k = 0; k < blocks; ++k)
    work += PairsOfBlock(
        static_cast<std::uint64_t>(n),
        static_cast<std::uint64_t>(MultiBodyBlockStart(n, blocks, k + 1) - MultiBodyBlockStart(n, blocks, k)));
  return work;
}

void EvaluateMultiBody(int n, const double* mass, const double* state, double* dydt, int parts, StepProgress* progress,
                       RuleSum* rule) {
  VELMORA_EXPECTS(n >= 0 && parts >= 1);
  // Allocated per evaluation: the allocator keeps the block at hand from one
  // evaluation to the next, and nothing outlives the step on the thread that
  // took it (the window takes each long step on a thread of its own). Each
  // column starts on a cache line, so that blocks of whole cache lines
  // (MultiBodyBlockStart) share none of their sums' lines.
  constexpr std::size_t kLine = 64 / sizeof(double);
  const std::size_t stride = (static_cast<std::size_t>(n) + kLine - 1) / kLine * kLine;
  std::vector<double> columns(4 * stride + kLine, 0.0);
  double* x =
      columns.data() + (kLine - reinterpret_cast<std::uintptr_t>(columns.data()) / sizeof(double) % kLine) % kLine;
  double* y = x + stride;
  double* ax = y + stride;
  double* ay = ax + stride;
  for (int i = 0; i < n; ++i) {
    x[i] = state[PositionIndex(i)];
    y[i] = state[PositionIndex(i) + 1];
  }
  std::atomic<bool> stopped{false};
  const MultiBodyPairWork work{
      .count = n, .x = x, .y = y, .mass = mass, .ax = ax, .ay = ay, .progress = progress, .stopped = &stopped};
  PairBlocks job{work, MultiBodyBlocks(n, parts)};
  RaiseFloatingPointFlags(RunShared(PairBlocks::Run, &job, parts));
  if (stopped.load()) throw StepCancelled();
  for (int i = 0; i < n; ++i) {
    dydt[VelocityIndex(i, n)] = ax[i];
    dydt[VelocityIndex(i, n) + 1] = ay[i];
  }
  if (rule == nullptr || ErrorFlagsRaised() != 0) return;
  *rule = SumOfInverseSquaredPairDistances(x, y, n, parts, progress, &stopped);
  if (stopped.load()) throw StepCancelled();
}

}  // namespace velmora
