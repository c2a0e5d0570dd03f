#pragma once

#include <cstddef>

/// out[k] = pow(d[k], -2.0) for k < n, bit for bit what the C library's pow
/// returns on this machine, with the same floating-point error flags.
/// Vectorised: most values are computed exactly in double-double arithmetic
/// and rounded to nearest; pow itself is called where that rounding could
/// differ from pow's (see inverse_square.cpp). out may equal d.
void InverseSquares(const double* d, double* out, std::size_t n);

/// InverseSquares(d, out, n), and sum + addends[0] + ... + addends[n - 1]
/// added one after another in that order, returned. The two are interleaved
/// so that the additions' latency hides behind the inverse squares' work.
double InverseSquaresAddingInOrder(const double* d, double* out, std::size_t n, const double* addends, double sum);
