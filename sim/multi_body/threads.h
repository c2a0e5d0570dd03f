#pragma once

namespace velmora {

// How many parts multi-body work is split into, and which bodies each owns.
// The pair work of an evaluation is split into parts, blocks of bodies, and
// run by as many threads (worker_pool.h), each taking the next block left: as
// many parts as the CPUs the process may use, fewer for small counts, where a
// hand-over costs more than it saves. The passes of the adaptive rule's sum
// take the same number of threads. The results are the same bits for every
// count of parts.

/// The automatic choice; any other value of ForceMultiBodyThreads is a count.
inline constexpr int kAutomaticThreads = 0;

/// The fewest pairs a part is given by the automatic choice: with fewer, the
/// hand-over to a waiting worker costs about as much as the pairs it takes
/// over (docs/performance.md). Two parts start at 384 bodies.
inline constexpr unsigned long long kPairsPerPart = 384ULL * 383 / 4;

/// For tests and benchmarks, which force it through ScopedKernelChoice
/// (reference/scoped_kernel_choice.h): the count of parts, or
/// kAutomaticThreads. A forced count may exceed the CPUs. Process-wide.
void ForceMultiBodyThreads(int threads);

/// The parts multi-body work over `count` bodies is split into. The model
/// alone asks, once per derivative or step, and passes the answer down, so
/// that one step never mixes two splits.
int MultiBodyParts(int count);

/// The blocks the pair work of `count` bodies on `parts` threads is split
/// into: from eight threads on four a thread, so that a thread whose CPU is
/// shared with another (the window drawing its frame beside the step) holds up
/// no more than a small block, while the pairs across blocks, computed for
/// each side, add only a few hundredths to the work; one a thread below eight
/// threads, and never blocks of fewer than 8 bodies.
int MultiBodyBlocks(int count, int parts);

/// Where part k of `parts` starts among `count` bodies; part k owns the bodies
/// [MultiBodyBlockStart(count, parts, k), MultiBodyBlockStart(count, parts,
/// k + 1)). Blocks are of equal size, which gives every part the same pair
/// work, rounded to whole cache lines of each body array.
int MultiBodyBlockStart(int count, int parts, int k);

}  // namespace velmora
