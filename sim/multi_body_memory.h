#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velmora {

/// A body count the model refuses: below 1, byte sizes that overflow, or more
/// memory than this machine can give.
class BodyCountRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Throws BodyCountRefused, with the count and the reason in its message, when
/// Resize(n) would be refused. Changes nothing.
void CheckBodyCount(std::int64_t n);

/// Bytes that n bodies claim: the model's arrays (the N (N - 1) / 2 pair
/// distances, the masses, three 4N state vectors, two N-point screen arrays)
/// plus the five 4N work vectors of one Runge-Kutta step and the 4N work
/// values of one derivative.
/// nullopt when the figure does not fit 64 bits.
std::optional<std::uint64_t> MultiBodyBytes(std::int64_t n);

/// The most memory the model may claim on this machine: half of the physical
/// memory, or of the control group's limit when that is lower.
std::uint64_t MultiBodyMemoryBound();

}  // namespace velmora
