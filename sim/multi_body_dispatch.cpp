#include "multi_body_dispatch.h"

#include <atomic>
#include <thread>

#include "multi_body_helper_thread.h"

namespace {

constexpr int kNoForcedPath = -1;
std::atomic<int> forcedPath{kNoForcedPath};
std::atomic<MultiBodyThreading> forcedThreading{MultiBodyThreading::kAuto};

MultiBodyKernelPath WidestSupportedPath() {
  static const MultiBodyKernelPath widest = MultiBodyKernelPathSupported(MultiBodyKernelPath::kAvx512)
                                                ? MultiBodyKernelPath::kAvx512
                                            : MultiBodyKernelPathSupported(MultiBodyKernelPath::kAvx2)
                                                ? MultiBodyKernelPath::kAvx2
                                                : MultiBodyKernelPath::kSse2;
  return widest;
}

MultiBodyKernel KernelFor(MultiBodyKernelPath path) {
  switch (path) {
    case MultiBodyKernelPath::kAvx512:
      return MultiBodyAccelerationsAvx512;
    case MultiBodyKernelPath::kAvx2:
      return MultiBodyAccelerationsAvx2;
    case MultiBodyKernelPath::kSse2:
      break;
  }
  return MultiBodyAccelerationsSse2;
}

bool ShouldSplit(int count) {
  switch (forcedThreading.load()) {
    case MultiBodyThreading::kSingle:
      return false;
    case MultiBodyThreading::kSplit:
      return true;
    case MultiBodyThreading::kAuto:
      break;
  }
  static const bool twoCores = std::thread::hardware_concurrency() >= 2;
  return twoCores && count >= kMultiBodySplitThreshold;
}

}  // namespace

bool MultiBodyKernelPathSupported(MultiBodyKernelPath path) {
  switch (path) {
    case MultiBodyKernelPath::kAvx512:
      return __builtin_cpu_supports("avx512f");
    case MultiBodyKernelPath::kAvx2:
      return __builtin_cpu_supports("avx2");
    case MultiBodyKernelPath::kSse2:
      break;
  }
  return true;
}

void ForceMultiBodyKernelPath(std::optional<MultiBodyKernelPath> path) {
  forcedPath = path ? static_cast<int>(*path) : kNoForcedPath;
}

void ForceMultiBodyThreading(MultiBodyThreading threading) { forcedThreading = threading; }

void RunMultiBodyKernel(const MultiBodyKernelArgs& args) {
  const int forced = forcedPath.load();
  const MultiBodyKernel kernel =
      KernelFor(forced == kNoForcedPath ? WidestSupportedPath() : static_cast<MultiBodyKernelPath>(forced));
  if (!ShouldSplit(args.count)) {
    kernel(args, 0, args.count);
    return;
  }
  // Every body costs the same N - 1 pairs, so halving the bodies halves the
  // work; a multiple of 8 keeps every vector block whole.
  const int split = args.count / 2 / 8 * 8;
  RunKernelOnTwoThreads(kernel, args, split);
}
