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

// Rows a and a + 1 over the bodies b in [begin, end), begin > a + 1: each
// body b takes a's term, then a + 1's; the two rows' sums continue from ax, ay
// in increasing b. Two rows at once give two independent chains of additions
// per component, which keeps the dividers busy while the sums go in order.
void TwoRows(const MultiBodyPairWork& w, int a, int begin, int end) {
  const hn::ScalableTag<double> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  // Terms of two consecutive blocks: one block's are added while the next
  // block's are computed, so that the additions read settled memory.
  HWY_ALIGN double terms[2][4][hn::MaxLanes(d)];
  const int c = a + 1;
  const auto xa = hn::Set(d, w.x[a]), ya = hn::Set(d, w.y[a]), ma = hn::Set(d, w.mass[a]);
  const auto xc = hn::Set(d, w.x[c]), yc = hn::Set(d, w.y[c]), mc = hn::Set(d, w.mass[c]);
  double sumAX = w.ax[a], sumAY = w.ay[a], sumCX = w.ax[c], sumCY = w.ay[c];
  auto addTerms = [&](const double (*t)[hn::MaxLanes(d)]) {
    for (int k = 0; k < lanes; ++k) {
      sumAX = t[0][k] + sumAX;
      sumAY = t[1][k] + sumAY;
      sumCX = t[2][k] + sumCX;
      sumCY = t[3][k] + sumCY;
    }
  };
  int b = begin;
  int block = 0;
  for (; b + lanes <= end; b += lanes, ++block) {
    auto* t = terms[block & 1];
    const auto xb = hn::LoadU(d, w.x + b), yb = hn::LoadU(d, w.y + b), mb = hn::LoadU(d, w.mass + b);
    const auto dxA = hn::Sub(xb, xa), dyA = hn::Sub(yb, ya);
    const auto dxC = hn::Sub(xb, xc), dyC = hn::Sub(yb, yc);
    const auto rA = hn::Sqrt(hn::Add(hn::Mul(dxA, dxA), hn::Mul(dyA, dyA)));
    const auto rC = hn::Sqrt(hn::Add(hn::Mul(dxC, dxC), hn::Mul(dyC, dyC)));
    if (w.distances != nullptr) {
      hn::StoreU(rA, d, w.distances + PairIndex(w.count, a, b));
      hn::StoreU(rC, d, w.distances + PairIndex(w.count, c, b));
    }
    const auto cubeA = hn::Mul(hn::Mul(rA, rA), rA);
    const auto cubeC = hn::Mul(hn::Mul(rC, rC), rC);
    const auto axB = hn::Sub(hn::LoadU(d, w.ax + b), hn::Div(hn::Mul(ma, dxA), cubeA));
    const auto ayB = hn::Sub(hn::LoadU(d, w.ay + b), hn::Div(hn::Mul(ma, dyA), cubeA));
    hn::StoreU(hn::Sub(axB, hn::Div(hn::Mul(mc, dxC), cubeC)), d, w.ax + b);
    hn::StoreU(hn::Sub(ayB, hn::Div(hn::Mul(mc, dyC), cubeC)), d, w.ay + b);
    hn::Store(hn::Div(hn::Mul(mb, dxA), cubeA), d, t[0]);
    hn::Store(hn::Div(hn::Mul(mb, dyA), cubeA), d, t[1]);
    hn::Store(hn::Div(hn::Mul(mb, dxC), cubeC), d, t[2]);
    hn::Store(hn::Div(hn::Mul(mb, dyC), cubeC), d, t[3]);
    if (block > 0) addTerms(terms[(block - 1) & 1]);
  }
  if (block > 0) addTerms(terms[(block - 1) & 1]);
  for (; b < end; ++b) {
    ScalarPair(w, a, b, sumAX, sumAY);
    ScalarPair(w, c, b, sumCX, sumCY);
  }
  w.ax[a] = sumAX, w.ay[a] = sumAY, w.ax[c] = sumCX, w.ay[c] = sumCY;
}

// Row a alone over the bodies b in [begin, end).
void OneRow(const MultiBodyPairWork& w, int a, int begin, int end) {
  for (int b = begin; b < end; ++b) ScalarPair(w, a, b, w.ax[a], w.ay[a]);
}

// Rows a and a + 1 of a part whose row a starts at begin: the pair (a, a + 1),
// when it is in the part, comes first, so that body a + 1 holds a's term
// before its own row goes on.
void RowPair(const MultiBodyPairWork& w, int a, int begin, int end) {
  if (begin == a + 1) {
    ScalarPair(w, a, a + 1, w.ax[a], w.ay[a]);
    begin = a + 2;
  }
  TwoRows(w, a, begin, end);
}

void PairPart(MultiBodyPairWork& w, int part) {
  const int n = w.count;
  const int split = w.split;
  if (part == 0) {
    int a = 0;
    for (; a + 2 < split; a += 2) {
      RowPair(w, a, a + 1, split);
      w.rowsHandedOver.store(a + 2, std::memory_order_release);
    }
    if (a + 1 < split) OneRow(w, a, a + 1, split);
    w.rowsHandedOver.store(split, std::memory_order_release);
    return;
  }
  int a = 0;
  for (; a + 2 < n; a += 2) {
    // The sums of bodies below the split go on from where part 0 left them.
    const int needed = a + 2 < split ? a + 2 : split;
    if (a < split) SpinUntil([&] { return w.rowsHandedOver.load(std::memory_order_acquire) >= needed; });
    RowPair(w, a, a + 1 > split ? a + 1 : split, n);
  }
  if (a + 1 < n) {
    if (a < split) SpinUntil([&] { return w.rowsHandedOver.load(std::memory_order_acquire) >= split; });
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
