#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// pow(d, -2.0) for many d, bit for bit what the C library's pow returns on
// this machine, with the same floating-point error flags, in two passes: a
// vector pass computes most values exactly in double-double arithmetic and
// rounds them to nearest, and lists the others, whose rounding could differ
// from pow's (see inverse_squares.cpp), for a pass of pow itself. The passes
// may run on different threads.

/// The most values one vector pass takes, so that its list fits 16 bits.
inline constexpr std::size_t kMaxVectorPass = 65528;

/// Entries a vector pass over n values needs in its list.
constexpr std::size_t UndecidedRoom(std::size_t n) { return n + 8; }

/// Additions in order that a vector pass may take along: sum + addends[0] +
/// ... + addends[count - 1], one after another, the result left in sum. Their
/// chain of latencies then hides behind the pass's independent vector work.
struct InOrderAddition {
  const double* addends;
  std::size_t count;
  double sum;
};

/// The vector pass over n <= kMaxVectorPass values: out[k] = pow(d[k], -2.0)
/// for every k it decides, and the others, in increasing order, into
/// undecided (UndecidedRoom(n) entries); returns how many. Raises no error
/// flag, but for those of the additions it takes along (addition, if not
/// null).
std::size_t DecideInverseSquares(const double* d, double* out, std::size_t n, std::uint16_t* undecided,
                                 InOrderAddition* addition = nullptr);

/// n bodies at (x[i], y[i]), whose pair distances feed a vector pass.
struct PairPositions {
  const double* x;
  const double* y;
  int n;
};

/// The vector pass over the next n <= kMaxVectorPass pair distances of
/// positions in pair order (pair_order.h), from pair (a, b) on, which it
/// moves past them: each distance, sqrt((xb - xa)^2 + (yb - ya)^2) with the
/// pair kernel's operations and bits, into distances[k] (for the pow pass),
/// computed in the same loop as it is decided; returns how many it left to
/// pow, listed as DecideInverseSquares lists them, and takes the additions
/// along as it does. The distances may raise error flags (squares that
/// overflow, positions not finite), as the derivative over the same positions
/// does.
std::size_t DecidePairDistances(const PairPositions& positions, int& a, int& b, double* distances, double* out,
                                std::size_t n, std::uint16_t* undecided, InOrderAddition* addition = nullptr);

/// The pow pass: values[j] = pow(d[indices[j]], -2.0) for j < count.
void InverseSquaresAt(const double* d, const std::uint16_t* indices, std::size_t count, double* values);

/// out[indices[j]] = values[j] for j < count: the pow pass's values in place.
inline void PlaceAt(double* out, const std::uint16_t* indices, std::size_t count, const double* values) {
  for (std::size_t j = 0; j < count; ++j) out[indices[j]] = values[j];
}

}  // namespace velmora
