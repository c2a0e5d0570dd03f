#pragma once

#include <optional>

#include "multi_body_kernel.h"

/// The instruction sets the kernel is compiled for.
enum class MultiBodyKernelPath { kSse2, kAvx2, kAvx512 };

/// Whether bodies are split between the calling thread and the helper thread:
/// kAuto splits from kMultiBodySplitThreshold bodies on.
enum class MultiBodyThreading { kAuto, kSingle, kSplit };

/// Below this count the helper thread's hand-over (some 20 to 30 us) costs
/// more than it saves: measured even near 300 bodies on two cores.
inline constexpr int kMultiBodySplitThreshold = 384;

/// Whether this processor (and its operating system) runs path.
bool MultiBodyKernelPathSupported(MultiBodyKernelPath path);

/// For tests and benchmarks: run path instead of the widest supported one
/// (nullopt restores that), and force the threading. Both are process-wide.
void ForceMultiBodyKernelPath(std::optional<MultiBodyKernelPath> path);
void ForceMultiBodyThreading(MultiBodyThreading threading);

/// Computes every body's acceleration and every pair distance with the chosen
/// path and threads; flags raised on any thread end up on the calling thread.
void RunMultiBodyKernel(const MultiBodyKernelArgs& args);
