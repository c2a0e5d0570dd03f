#pragma once

#include <cstdint>
#include <optional>
#include <vector>

/// Whether the pairs are split between the calling thread and the helper
/// thread: kAuto splits from kMultiBodySplitThreshold bodies on.
enum class MultiBodyThreading { kAuto, kSingle, kSplit };

/// Below this count the helper thread's hand-over costs more than it saves on
/// two cores. (Within a step a hand-over takes under a microsecond, the helper
/// spinning; the first of a step wakes it from sleep, some 40 to 60 us.)
inline constexpr int kMultiBodySplitThreshold = 384;

/// The instruction sets (Highway targets) the vector kernels are compiled for
/// and this processor runs, widest first.
std::vector<std::int64_t> MultiBodyTargets();
const char* MultiBodyTargetName(std::int64_t target);

/// For tests and benchmarks: run target instead of the widest supported one
/// (nullopt restores that), and force the threading. Both are process-wide
/// and apply to every vector kernel.
void ForceMultiBodyTarget(std::optional<std::int64_t> target);
void ForceMultiBodyThreading(MultiBodyThreading threading);

/// Whether work over count bodies is split over two threads.
bool SplitMultiBodyWork(int count);

/// The accelerations of the n bodies of state (4n values; the positions are
/// read) into dydt[2n .. 4n), and, unless distances is null, every pair
/// distance into the pair table. Flags raised on any thread end up on the
/// calling thread.
void ComputeMultiBodyAccelerations(int n, const double* mass, const double* state, double* dydt,
                                   double* distances);

/// ComputeMultiBodyAccelerations recording every pair distance, on one thread,
/// while the helper thread adds up SumOfInverseSquares over the distances as
/// they are written; returns that sum. The flags the sum raised are put in
/// sumFlags instead of being raised; those of the accelerations are raised on
/// the calling thread. Worth it only where the work is split.
double ComputeMultiBodyAccelerationsSummingInverseSquares(int n, const double* mass, const double* state,
                                                          double* dydt, double* distances, int& sumFlags);
