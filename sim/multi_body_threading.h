#pragma once

namespace velmora {

/// Whether multi-body work (the pairs of a derivative; in an adaptive step's
/// last evaluation, the pairs and the rule's sum) is split between the calling
/// thread and the helper thread: kAuto splits from kMultiBodySplitThreshold
/// bodies on.
enum class MultiBodyThreading { kAuto, kSingle, kSplit };

/// Below this count the helper thread's hand-over costs more than it saves on
/// two cores. (Within a step a hand-over takes under a microsecond, the helper
/// spinning; the first of a step wakes it from sleep, some 40 to 60 us: both
/// measured on a 2-core AMD EPYC, family 26 model 2.)
inline constexpr int kMultiBodySplitThreshold = 384;

/// For tests and benchmarks, which force it through ScopedKernelChoice
/// (reference/scoped_kernel_choice.h): force the threading. Process-wide.
void ForceMultiBodyThreading(MultiBodyThreading threading);

/// Whether work over count bodies is split over two threads. The multi-body
/// model alone asks, once per derivative or step, and passes the answer
/// down, so that one step never mixes the two.
bool SplitMultiBodyWork(int count);

}  // namespace velmora
