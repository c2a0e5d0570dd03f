#pragma once

#include <cstddef>

/// 0 + pow(d[0], -2) + pow(d[1], -2) + ... + pow(d[n-1], -2), added one term
/// at a time from left to right, with the bits and the flags of exactly that
/// loop. With split, the terms are computed ahead on both threads while the
/// calling thread adds them up, so that the additions, which must stay in
/// order, are the only work on the critical path.
double SumOfInverseSquares(const double* d, std::size_t n, bool split);
