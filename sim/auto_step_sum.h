#pragma once

#include <cstddef>

namespace velmora {

/// 0 + pow(d[0], -2) + pow(d[1], -2) + ... + pow(d[n-1], -2), added one term
/// at a time from left to right, with the bits and the flags of exactly that
/// loop, on the calling thread. The terms are decided exactly in vector lanes,
/// a chunk at a time in the same loop as earlier terms are added, with pow
/// only for the few left undecided (auto_step_inverse_squares.h).
double SumOfInverseSquaresOf(const double* d, std::size_t n);

/// The same sum over the pair distances of the n bodies at (x[i], y[i]), in
/// pair order (pair_order.h), computed here as they are needed, each chunk
/// passing through the first-level cache, nothing of N^2 stored. Only the
/// flags of the sum are raised: those of computing the distances are the
/// derivative's, which computed the same values and has reported them.
double SumOfInverseSquaredPairDistances(const double* x, const double* y, int n);

}  // namespace velmora
