#pragma once

#include <optional>

#include "multi_body_dispatch.h"

/// Forces the kernel path and the threading of the multi-body derivative for
/// the life of a scope, then restores the automatic choice.
class ScopedKernelChoice {
 public:
  ScopedKernelChoice(std::optional<MultiBodyKernelPath> path, MultiBodyThreading threading) {
    ForceMultiBodyKernelPath(path);
    ForceMultiBodyThreading(threading);
  }
  ~ScopedKernelChoice() {
    ForceMultiBodyKernelPath(std::nullopt);
    ForceMultiBodyThreading(MultiBodyThreading::kAuto);
  }
  ScopedKernelChoice(const ScopedKernelChoice&) = delete;
  ScopedKernelChoice& operator=(const ScopedKernelChoice&) = delete;
};
