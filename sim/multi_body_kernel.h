#pragma once

// The pairwise gravity kernel behind MultiBodyDerivative, compiled once per
// instruction set. Every kernel gives bit-identical results: each body i sums
// its terms in increasing j, each term formed exactly as the model states it.

struct MultiBodyKernelArgs {
  int count;                    // N
  const double* mass;           // N masses
  const double* state;          // 4N state; only the 2N positions are read
  double* derivative;           // 4N output; the kernel writes the accelerations
  double* const* distanceRows;  // Distance; row j, column i written for i < j
};

/// Writes the accelerations of bodies [begin, end) and the distances
/// Distance[j][i] for i in [begin, end), i < j. begin is a multiple of 8 and
/// end is N or a multiple of 8, so that only the last block of all the bodies
/// is partial. Ranges given to concurrent calls must not overlap.
using MultiBodyKernel = void (*)(const MultiBodyKernelArgs& args, int begin, int end);

void MultiBodyAccelerationsSse2(const MultiBodyKernelArgs& args, int begin, int end);
void MultiBodyAccelerationsAvx2(const MultiBodyKernelArgs& args, int begin, int end);
void MultiBodyAccelerationsAvx512(const MultiBodyKernelArgs& args, int begin, int end);
