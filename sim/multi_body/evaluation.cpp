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

// The columns an evaluation works on, kept from one evaluation to the next on
// the calling thread (a step makes four: a fresh array would be allocated,
// and its pages faulted in, every time), and given back when a much smaller
// count follows a large one.
std::vector<double>& ColumnsFor(int n) {
  thread_local std::vector<double> columns;
  const std::size_t size = 4 * static_cast<std::size_t>(n);
  if (columns.capacity() > 2 * size + 1024) std::vector<double>().swap(columns);
  columns.assign(size, 0.0);
  return columns;
}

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
  std::uint64_t work = 0;
  for (int k = 0; k < parts; ++k)
    work += PairsOfBlock(static_cast<std::uint64_t>(n),
                         static_cast<std::uint64_t>(MultiBodyBlockStart(n, parts, k + 1) - MultiBodyBlockStart(n, parts, k)));
  return work;
}

void EvaluateMultiBody(int n, const double* mass, const double* state, double* dydt, int parts,
                       StepProgress* progress, RuleSum* rule) {
  VELMORA_EXPECTS(n >= 0 && parts >= 1);
  std::vector<double>& columns = ColumnsFor(n);
  double* x = columns.data();
  double* y = x + n;
  double* ax = y + n;
  double* ay = ax + n;
  for (int i = 0; i < n; ++i) {
    x[i] = state[PositionIndex(i)];
    y[i] = state[PositionIndex(i) + 1];
  }
  std::atomic<bool> stopped{false};
  const MultiBodyPairWork work{
      .count = n, .x = x, .y = y, .mass = mass, .ax = ax, .ay = ay, .progress = progress, .stopped = &stopped};
  PairBlocks job{work, parts};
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
