#pragma once

#include <cstdint>
#include <optional>

#include "multi_body_dispatch.h"

/// Forces the instruction set and the threading of the multi-body kernels for
/// the life of a scope, then restores the automatic choice.
class ScopedKernelChoice {
 public:
  ScopedKernelChoice(std::optional<std::int64_t> target, MultiBodyThreading threading) {
    ForceMultiBodyTarget(target);
    ForceMultiBodyThreading(threading);
  }
  ~ScopedKernelChoice() {
    ForceMultiBodyTarget(std::nullopt);
    ForceMultiBodyThreading(MultiBodyThreading::kAuto);
  }
  ScopedKernelChoice(const ScopedKernelChoice&) = delete;
  ScopedKernelChoice& operator=(const ScopedKernelChoice&) = delete;
};
