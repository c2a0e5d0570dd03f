#pragma once

#include <cstddef>

namespace velmora {

/// Writes the next count values of the sequence to be summed into out.
using DistanceSource = void (*)(void* context, std::size_t count, double* out);

/// 0 + pow(d[0], -2) + pow(d[1], -2) + ... + pow(d[n-1], -2) over the n values
/// next(context, ...) gives a chunk at a time, added one term at a time from
/// left to right, with the bits and the flags of exactly that loop, on the
/// calling thread. The terms are decided exactly in vector lanes, in the same
/// loop as earlier terms are added, with pow only for the few left undecided
/// (auto_step_inverse_squares.h); each chunk passes through the first-level
/// cache and nothing of n is stored.
double SumOfInverseSquares(std::size_t n, DistanceSource next, void* context);

/// The same sum over n values at hand.
double SumOfInverseSquaresOf(const double* d, std::size_t n);

/// The same sum over the pair distances of the n bodies at (x[i], y[i]), in
/// pair order (pair_order.h), computed here as they are needed. Only the
/// flags of the sum are raised: those of computing the distances are the
/// derivative's, which computed the same values and has reported them.
double SumOfInverseSquaredPairDistances(const double* x, const double* y, int n);

}  // namespace velmora
