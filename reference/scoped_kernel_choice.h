#pragma once

#include <cstdint>
#include <optional>

#include "multi_body/pair_quotients.h"
#include "multi_body/threads.h"
#include "vector_target.h"

namespace velmora {

/// Forces the kernels' choices for the life of a scope: the instruction set of
/// every vector kernel, the thread count of the multi-body work and the way the
/// pair kernel divides; then restores the automatic choices. Tests and
/// benchmarks force these through this switch alone.
class ScopedKernelChoice {
 public:
  /// threads: the count of parts multi-body work is split into, or
  /// kAutomaticThreads.
  ScopedKernelChoice(std::optional<std::int64_t> target, int threads,
                     PairQuotientMethod quotients = PairQuotientMethod::kAuto) {
    ForceVectorTarget(target);
    ForceMultiBodyThreads(threads);
    ForcePairQuotientMethod(quotients);
  }
  ~ScopedKernelChoice() {
    ForceVectorTarget(std::nullopt);
    ForceMultiBodyThreads(kAutomaticThreads);
    ForcePairQuotientMethod(PairQuotientMethod::kAuto);
  }
  ScopedKernelChoice(const ScopedKernelChoice&) = delete;
  ScopedKernelChoice& operator=(const ScopedKernelChoice&) = delete;
};

/// The method's name, for test names and benchmark labels.
inline const char* PairQuotientMethodName(PairQuotientMethod method) {
  switch (method) {
    case PairQuotientMethod::kFourDivisions:
      return "FourDivisions";
    case PairQuotientMethod::kOneDivision:
      return "OneDivision";
    case PairQuotientMethod::kAuto:
      break;
  }
  return "Automatic";
}

}  // namespace velmora
