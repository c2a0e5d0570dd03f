#pragma once

#include <cstddef>

namespace velmora {

// The order in which the adaptive step rule adds up the pairs of N bodies:
// pair (i, j), i < j, for i = 0 .. N-1 and, within i, j = i+1 .. N-1. Row i
// is the run of pairs (i, i+1) .. (i, N-1), N - 1 - i pairs long.

/// N (N - 1) / 2: the number of pairs.
constexpr std::size_t PairCount(std::size_t n) { return n < 2 ? 0 : n * (n - 1) / 2; }

/// Where row i <= n starts: the number of pairs in the rows before it.
constexpr std::size_t RowStart(std::size_t n, std::size_t i) { return i * (2 * n - i - 1) / 2; }

/// The place of pair (i, j), i < j < n, in that order.
constexpr std::size_t PairIndex(std::size_t n, std::size_t i, std::size_t j) { return RowStart(n, i) + (j - i - 1); }

}  // namespace velmora
