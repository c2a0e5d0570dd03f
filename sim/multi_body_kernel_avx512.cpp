// Eight bodies per AVX-512 vector. Built with -mavx512f (no FMA); run only
// where the processor reports AVX-512F.

#include <immintrin.h>

#include "multi_body_lane_kernel.h"

namespace {

struct Avx512Lanes {
  using V = __m512d;
  static constexpr int kWidth = 8;
  static V Zero() { return _mm512_setzero_pd(); }
  static V Broadcast(double value) { return _mm512_set1_pd(value); }
  static V Load(const double* p) { return _mm512_load_pd(p); }
  static void Store(double* p, V v) { _mm512_store_pd(p, v); }
  static void StoreUnaligned(double* p, V v) { _mm512_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm512_div_pd(a, b); }
  // The all-lanes masked form is the same instruction; the plain intrinsic
  // draws a false "uninitialised" warning from GCC 12.
  static V Sqrt(V a) { return _mm512_mask_sqrt_pd(a, 0xFF, a); }
};

}  // namespace

void MultiBodyAccelerationsAvx512(const MultiBodyKernelArgs& args, int begin, int end) {
  multi_body_lanes::BlockKernel<Avx512Lanes>{args}.Run(begin, end);
}
