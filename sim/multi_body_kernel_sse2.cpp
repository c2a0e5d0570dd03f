// Baseline kernel: two bodies per SSE2 vector, available on every x86-64.

#include <emmintrin.h>

#include "multi_body_lane_kernel.h"

namespace {

// Runs the shared kernel two bodies at a time: the entry point passes its range to BlockKernel,
// whose vector arithmetic goes through these wrappers.
struct Sse2Lanes {
  using V = __m128d;
  static constexpr int kWidth = 2;
  static V Zero() { return _mm_setzero_pd(); }
  static V Broadcast(double value) { return _mm_set1_pd(value); }
  // Needs 16-byte alignment, which BlockKernel's alignas(64) stack arrays give.
  static V Load(const double* p) { return _mm_load_pd(p); }
  static void Store(double* p, V v) { _mm_store_pd(p, v); }
  static void StoreUnaligned(double* p, V v) { _mm_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm_div_pd(a, b); }
  static V Sqrt(V a) { return _mm_sqrt_pd(a); }
};

}  // namespace

void MultiBodyAccelerationsSse2(const MultiBodyKernelArgs& args, int begin, int end) {
  // With N = 11, the range [8, 11) makes blocks at 8 and 10; the second repeats body 10 in its
  // spare lane.
  multi_body_lanes::BlockKernel<Sse2Lanes>{args}.Run(begin, end);
}
