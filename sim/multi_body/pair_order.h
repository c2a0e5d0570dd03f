#pragma once

#include <cstdint>

namespace velmora {

// The order in which the adaptive step rule adds up the pairs of N bodies:
// pair (i, j), i < j, for i = 0 .. N-1 and, within i, j = i+1 .. N-1. Row i
// is the run of pairs (i, i+1) .. (i, N-1), N - 1 - i pairs long. Counts are
// 64-bit on every platform: 2^31 bodies have some 2^61 pairs.

/// N (N - 1) / 2: the number of pairs.
constexpr std::uint64_t PairCount(std::uint64_t n) { return n < 2 ? 0 : n * (n - 1) / 2; }

/// Where row i <= n starts: the number of pairs in the rows before it.
constexpr std::uint64_t RowStart(std::uint64_t n, std::uint64_t i) { return i * (2 * n - i - 1) / 2; }

/// The place of pair (i, j), i < j < n, in that order.
constexpr std::uint64_t PairIndex(std::uint64_t n, std::uint64_t i, std::uint64_t j) {
  return RowStart(n, i) + (j - i - 1);
}

/// The pair at place k < PairCount(n): its row i and its partner j.
struct PairPlace {
  int i;
  int j;
};
constexpr PairPlace PairAt(std::uint64_t n, std::uint64_t k) {
  // The last row starting at or before k.
  std::uint64_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    (RowStart(n, mid) <= k ? lo : hi) = mid;
  }
  const std::uint64_t i = RowStart(n, hi) <= k ? hi : lo;
  return {static_cast<int>(i), static_cast<int>(k - RowStart(n, i) + i + 1)};
}

}  // namespace velmora
