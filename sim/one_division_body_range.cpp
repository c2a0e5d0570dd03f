#include "one_division_body_range.h"

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace velmora {

bool BodiesSuitOneDivision(const double* x, const double* y, const double* mass, int n) {
  constexpr std::uint64_t kLow = std::bit_cast<std::uint64_t>(0x1p-128);
  constexpr std::uint64_t kHigh = std::bit_cast<std::uint64_t>(0x1p128);
  // As integers, so that NaNs compare without a flag; everything is read,
  // without a branch per value.
  bool suit = true;
  for (const double* values : {x, y, mass}) {
    for (int i = 0; i < n; ++i) {
      const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(values[i]) & ~(std::uint64_t{1} << 63);
      suit &= magnitude == 0 || magnitude - kLow < kHigh - kLow;
    }
  }
  return suit;
}

}  // namespace velmora
