#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmora {

/// A body count the model refuses: below 1, byte sizes that overflow, or more
/// memory than this machine can give.
class BodyCountRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  /// The refusal of a count whose arrays could not be allocated.
  static BodyCountRefused ForMemory(std::int64_t n) {
    return BodyCountRefused("The memory for " + std::to_string(n) + " bodies could not be allocated.");
  }
};

/// Throws BodyCountRefused, with the count and the reason in its message, when
/// Resize(n) would be refused, or when bytesPerBodyAbove more per body, kept by
/// the layers above the model, would not fit either. Changes nothing.
void CheckBodyCount(std::int64_t n, std::uint64_t bytesPerBodyAbove = 0);

/// Bytes that n bodies claim: the model's arrays (the masses, the 2N recorded
/// positions, three 4N state vectors), the five 4N work vectors of one
/// Runge-Kutta step, the 4N work values of one derivative, the adaptive rule's
/// record of its segments (at most one per body, multi_body/rule_sum.h), and
/// bytesPerBodyAbove for each body, kept by the layers above the model. No
/// array grows as N^2: the adaptive rule computes its pair distances as it
/// needs them. nullopt when the figure does not fit 64 bits.
std::optional<std::uint64_t> MultiBodyBytes(std::int64_t n, std::uint64_t bytesPerBodyAbove = 0);

/// The most memory the model may claim on this machine: half of the physical
/// memory, or of the control group's limit when that is lower.
std::uint64_t MultiBodyMemoryBound();

}  // namespace velmora
