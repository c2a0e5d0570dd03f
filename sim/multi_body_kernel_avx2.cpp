// Four bodies per AVX vector. Built with -mavx2 (no FMA); run only where the
// processor reports AVX2.

#include <immintrin.h>

#include "multi_body_lane_kernel.h"

namespace {

// Supplies the four-lane operations with which BlockKernel computes accelerations and distances;
// internal linkage keeps that instantiation in this source.
struct Avx2Lanes {
  using V = __m256d;
  static constexpr int kWidth = 4;
  static V Zero() { return _mm256_setzero_pd(); }
  static V Broadcast(double value) { return _mm256_set1_pd(value); }
  static V Load(const double* p) { return _mm256_load_pd(p); }
  static void Store(double* p, V v) { _mm256_store_pd(p, v); }
  // For distance rows, whose column first need not lie on the 32-byte boundary Store requires.
  static void StoreUnaligned(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm256_div_pd(a, b); }
  static V Sqrt(V a) { return _mm256_sqrt_pd(a); }
};

}  // namespace

void MultiBodyAccelerationsAvx2(const MultiBodyKernelArgs& args, int begin, int end) {
  // With N = 10, the range [8, 10) is one block: lanes 2 and 3 repeat body 9.
  multi_body_lanes::BlockKernel<Avx2Lanes>{args}.Run(begin, end);
}
