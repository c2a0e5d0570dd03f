#pragma once

#include <atomic>
#include <cstddef>

namespace velmora {

/// 0 + pow(d[0], -2) + pow(d[1], -2) + ... + pow(d[n-1], -2), added one term
/// at a time from left to right, with the bits and the flags of exactly that
/// loop. The calling thread computes most terms in vector lanes in the same
/// loop as it adds up earlier ones; with split, the helper thread calls pow
/// for the few terms that need it, so that the additions, which must stay in
/// order, are nearly all the calling thread does.
double SumOfInverseSquares(const double* d, std::size_t n, bool split);

/// The same sum on the calling thread alone, over values another thread is
/// still writing in order. That thread stores the count of values written so
/// far into available (a release store); the sum waits until the count covers
/// a value before it reads it.
double SumOfInverseSquaresAsWritten(const double* d, std::size_t n, const std::atomic<std::size_t>& available);

}  // namespace velmora
