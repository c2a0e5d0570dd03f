#pragma once

#include <cstdint>
#include <optional>

namespace velmora {

/// Bytes that n bodies claim: the model's arrays (the N (N - 1) / 2 pair
/// distances, the masses, three 4N state vectors), the five 4N work vectors of
/// one Runge-Kutta step and the 4N work values of one derivative, and
/// bytesPerBodyAbove for each body, kept by the layers above the model.
/// nullopt when the figure does not fit 64 bits.
std::optional<std::uint64_t> MultiBodyBytes(std::int64_t n, std::uint64_t bytesPerBodyAbove = 0);

/// The most memory the model may claim on this machine: half of the physical
/// memory, or of the control group's limit when that is lower.
std::uint64_t MultiBodyMemoryBound();

}  // namespace velmora
