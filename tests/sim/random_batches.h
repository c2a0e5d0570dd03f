#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "multi_body/threads.h"
#include "scoped_kernel_choice.h"
#include "slow_run.h"
#include "vector_target.h"

namespace velmora {

/// How many inputs one call of a random check's batch takes.
inline constexpr std::size_t kRandomBatch = std::size_t{1} << 16;

/// A vector shortcut against the exact operation on random inputs: on every
/// instruction set (one thread), checkBatch(family, random) is called for each
/// family in turn until the family has had its share of RandomInputsPerTarget
/// inputs, kRandomBatch a call. The seed is fixed, so a failure repeats; the
/// first fatal failure ends the check.
template <class Families, class CheckBatch>
void CheckRandomBatchesOnEveryTarget(const Families& families, CheckBatch checkBatch) {
  const std::vector<std::int64_t> targets = VectorTargets();
  for (std::int64_t target : targets) {
    SCOPED_TRACE(VectorTargetName(target));
    const ScopedKernelChoice choice(target, 1);
    const std::size_t inputs = RandomInputsPerTarget(target == targets.front());
    const std::size_t perFamily = inputs / std::size(families) + 1;
    std::mt19937_64 random(20261216);
    std::size_t checked = 0;
    for (const auto& family : families) {
      for (std::size_t done = 0; done < perFamily; done += kRandomBatch) {
        checkBatch(family, random);
        if (testing::Test::HasFatalFailure()) return;
        checked += kRandomBatch;
      }
    }
    EXPECT_GE(checked, inputs);
  }
}

}  // namespace velmora
