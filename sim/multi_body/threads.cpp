#include "threads.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "pair_order.h"
#include "preconditions.h"
#include "worker_pool.h"

namespace velmora {

namespace {
std::atomic<int> forcedThreads{kAutomaticThreads};
}  // namespace

void ForceMultiBodyThreads(int threads) { forcedThreads = threads; }

int MultiBodyParts(int count) {
  if (const int forced = forcedThreads.load(); forced != kAutomaticThreads) return std::max(1, forced);
  const std::uint64_t byWork = PairCount(static_cast<std::uint64_t>(std::max(count, 0))) / kPairsPerPart;
  return static_cast<int>(std::clamp<std::uint64_t>(byWork, 1, static_cast<std::uint64_t>(AvailableCpus())));
}

int MultiBodyBlocks(int count, int parts) {
  // From eight threads on, where the pairs across blocks are most of the work
  // anyway: four blocks a thread add a few hundredths to it. With fewer, each
  // further block adds more (a tenth, at eight blocks on two threads).
  constexpr int kSplitFrom = 8;
  constexpr int kBlocksPerThread = 4;
  if (parts < kSplitFrom) return parts;
  return std::clamp(count / 8, parts, kBlocksPerThread * parts);
}

int MultiBodyBlockStart(int count, int parts, int k) {
  VELMORA_EXPECTS(count >= 0 && parts >= 1 && k >= 0);
  if (k >= parts) return count;
  constexpr std::int64_t kBodiesPerCacheLine = 8;
  const std::int64_t start = static_cast<std::int64_t>(count) * k / parts;
  return static_cast<int>(start / kBodiesPerCacheLine * kBodiesPerCacheLine);
}

}  // namespace velmora
