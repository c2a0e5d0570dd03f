// The pair kernel, compiled once per instruction set by Highway. Only
// correctly rounded operations (add, subtract, multiply, divide, square root)
// are used, each where the stated algorithm has it, and the build keeps them
// unfused, so every target gives the same bits.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multi_body_kernel.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cmath>
#include <cstddef>

#include "multi_body_kernel.h"
#include "pair_table.h"
#include "spin_wait.h"

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Pair (a, b), a < b, in scalar code: the pairs at the end of a run that do
// not fill a vector.
void ScalarPair(const MultiBodyPairWork& w, int a, int b, double& sumX, double& sumY) {
  const double dx = w.x[b] - w.x[a];
  const double dy = w.y[b] - w.y[a];
  const double r = std::sqrt(dx * dx + dy * dy);
  if (w.distances != nullptr) w.distances[PairIndex(w.count, a, b)] = r;
  const double cube = r * r * r;
  w.ax[b] = w.ax[b] - w.mass[a] * dx / cube;
  w.ay[b] = w.ay[b] - w.mass[a] * dy / cube;
  sumX = w.mass[b] * dx / cube + sumX;
  sumY = w.mass[b] * dy / cube + sumY;
}

// Rows taken together: their sums sit side by side in the lanes of one short
// vector, so that the terms of a block of bodies b, once transposed, are added
// to all of them by one vector addition per b, in increasing b.
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
constexpr int kRows = 4;
#elif HWY_TARGET == HWY_SCALAR
constexpr int kRows = 1;
#else
constexpr int kRows = 2;  // every other target has 128-bit vectors at least
#endif

// The terms of kRows rows, one vector over b each, transposed into memory:
// kRows values per b, rows in order.
template <class D, class V>
HWY_INLINE void StoreTransposed(D d, const V (&terms)[kRows], double* out) {
  if constexpr (kRows == 4)
    hn::StoreInterleaved4(terms[0], terms[1], terms[2], terms[3], d, out);
  else if constexpr (kRows == 2)
    hn::StoreInterleaved2(terms[0], terms[1], d, out);
  else
    hn::Store(terms[0], d, out);
}

// Rows a .. a + kRows - 1 over the bodies b in [begin, end), begin beyond the
// last of them: each body b takes the rows' terms in row order, and each row's
// sums continue from ax, ay in increasing b.
void RowGroup(const MultiBodyPairWork& w, int a, int begin, int end) {
  const hn::ScalableTag<double> d;
  const hn::CappedTag<double, kRows> dRows;
  using V = hn::Vec<decltype(d)>;
  const int lanes = static_cast<int>(hn::Lanes(d));
  HWY_ALIGN double transposed[2][kRows * hn::MaxLanes(d)];
  V xa[kRows], ya[kRows], ma[kRows];
  for (int k = 0; k < kRows; ++k) {
    xa[k] = hn::Set(d, w.x[a + k]);
    ya[k] = hn::Set(d, w.y[a + k]);
    ma[k] = hn::Set(d, w.mass[a + k]);
  }
  auto sumX = hn::LoadU(dRows, w.ax + a);
  auto sumY = hn::LoadU(dRows, w.ay + a);
  int b = begin;
  for (; b + lanes <= end; b += lanes) {
    const V xb = hn::LoadU(d, w.x + b), yb = hn::LoadU(d, w.y + b), mb = hn::LoadU(d, w.mass + b);
    V sumBX = hn::LoadU(d, w.ax + b), sumBY = hn::LoadU(d, w.ay + b);
    V termX[kRows], termY[kRows];
    for (int k = 0; k < kRows; ++k) {
      const V dx = hn::Sub(xb, xa[k]), dy = hn::Sub(yb, ya[k]);
      const V r = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
      if (w.distances != nullptr) hn::StoreU(r, d, w.distances + PairIndex(w.count, a + k, b));
      const V cube = hn::Mul(hn::Mul(r, r), r);
      sumBX = hn::Sub(sumBX, hn::Div(hn::Mul(ma[k], dx), cube));
      sumBY = hn::Sub(sumBY, hn::Div(hn::Mul(ma[k], dy), cube));
      termX[k] = hn::Div(hn::Mul(mb, dx), cube);
      termY[k] = hn::Div(hn::Mul(mb, dy), cube);
    }
    hn::StoreU(sumBX, d, w.ax + b);
    hn::StoreU(sumBY, d, w.ay + b);
    StoreTransposed(d, termX, transposed[0]);
    StoreTransposed(d, termY, transposed[1]);
    for (int j = 0; j < lanes; ++j) {
      sumX = hn::Add(hn::Load(dRows, transposed[0] + j * kRows), sumX);
      sumY = hn::Add(hn::Load(dRows, transposed[1] + j * kRows), sumY);
    }
  }
  hn::StoreU(sumX, dRows, w.ax + a);
  hn::StoreU(sumY, dRows, w.ay + a);
  for (; b < end; ++b)
    for (int k = 0; k < kRows; ++k) ScalarPair(w, a + k, b, w.ax[a + k], w.ay[a + k]);
}

// Row a alone over the bodies b in [begin, end).
void OneRow(const MultiBodyPairWork& w, int a, int begin, int end) {
  for (int b = begin; b < end; ++b) ScalarPair(w, a, b, w.ax[a], w.ay[a]);
}

// The rows [a, a + kRows) of a part that holds, of each row a', the pairs
// with bodies b in [max(a' + 1, cut), end). The pairs among the rows
// themselves, when the part holds them, come first in row order, so that each
// of these bodies holds the earlier rows' terms before its own row goes on.
void Rows(const MultiBodyPairWork& w, int a, int cut, int end) {
  if (cut > a + 1 && cut < a + kRows) {
    // The cut falls inside the group: row by row (once per derivative).
    for (int k = 0; k < kRows; ++k) OneRow(w, a + k, cut > a + k + 1 ? cut : a + k + 1, end);
    return;
  }
  if (cut <= a + 1)
    for (int k = 0; k < kRows; ++k)
      for (int l = k + 1; l < kRows; ++l) ScalarPair(w, a + k, a + l, w.ax[a + k], w.ay[a + k]);
  RowGroup(w, a, cut > a + kRows ? cut : a + kRows, end);
}

void PairPart(MultiBodyPairWork& w, int part) {
  const int n = w.count;
  const int split = w.split;
  if (part == 0) {
    int a = 0;
    for (; a + kRows < split; a += kRows) {
      Rows(w, a, 0, split);
      w.rowsHandedOver.store(a + kRows, std::memory_order_release);
    }
    for (; a + 1 < split; ++a) OneRow(w, a, a + 1, split);
    w.rowsHandedOver.store(split, std::memory_order_release);
    return;
  }
  // The sums of bodies below the split go on from where part 0 left them.
  auto waitForRows = [&](int rows) {
    const int needed = rows < split ? rows : split;
    SpinUntil([&] { return w.rowsHandedOver.load(std::memory_order_acquire) >= needed; });
  };
  int a = 0;
  for (; a + kRows < n; a += kRows) {
    if (a < split) waitForRows(a + kRows);
    Rows(w, a, split, n);
  }
  for (; a + 1 < n; ++a) {
    if (a < split) waitForRows(a + 1);
    OneRow(w, a, a + 1 > split ? a + 1 : split, n);
  }
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velmora {
HWY_EXPORT(PairPart);
}  // namespace velmora

void RunMultiBodyPairPart(MultiBodyPairWork& work, int part) {
  HWY_DYNAMIC_DISPATCH(velmora::PairPart)(work, part);
}
#endif
