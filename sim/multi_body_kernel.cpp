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

// The pairs (a, b) for b in [begin, end): body a's sums continue from ax[a],
// ay[a] in increasing b; each body b takes a's term.
void PairRun(const MultiBodyPairWork& w, int a, int begin, int end) {
  const hn::ScalableTag<double> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  HWY_ALIGN double termX[hn::MaxLanes(d)];
  HWY_ALIGN double termY[hn::MaxLanes(d)];
  const auto xa = hn::Set(d, w.x[a]);
  const auto ya = hn::Set(d, w.y[a]);
  const auto ma = hn::Set(d, w.mass[a]);
  double sumX = w.ax[a], sumY = w.ay[a];
  int b = begin;
  for (; b + lanes <= end; b += lanes) {
    const auto dx = hn::Sub(hn::LoadU(d, w.x + b), xa);
    const auto dy = hn::Sub(hn::LoadU(d, w.y + b), ya);
    const auto r = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
    if (w.distances != nullptr) hn::StoreU(r, d, w.distances + PairIndex(w.count, a, b));
    const auto cube = hn::Mul(hn::Mul(r, r), r);
    hn::StoreU(hn::Sub(hn::LoadU(d, w.ax + b), hn::Div(hn::Mul(ma, dx), cube)), d, w.ax + b);
    hn::StoreU(hn::Sub(hn::LoadU(d, w.ay + b), hn::Div(hn::Mul(ma, dy), cube)), d, w.ay + b);
    const auto mb = hn::LoadU(d, w.mass + b);
    hn::Store(hn::Div(hn::Mul(mb, dx), cube), d, termX);
    hn::Store(hn::Div(hn::Mul(mb, dy), cube), d, termY);
    for (int k = 0; k < lanes; ++k) {
      sumX = termX[k] + sumX;
      sumY = termY[k] + sumY;
    }
  }
  for (; b < end; ++b) ScalarPair(w, a, b, sumX, sumY);
  w.ax[a] = sumX;
  w.ay[a] = sumY;
}

void PairPart(MultiBodyPairWork& w, int part) {
  const int n = w.count;
  if (part == 0) {
    for (int a = 0; a + 1 < w.split; ++a) {
      PairRun(w, a, a + 1, w.split);
      w.rowsHandedOver.store(a + 1, std::memory_order_release);
    }
    w.rowsHandedOver.store(w.split, std::memory_order_release);
    return;
  }
  for (int a = 0; a + 1 < n; ++a) {
    if (a < w.split) {
      // Body a's sums go on from where part 0 left them.
      SpinUntil([&] { return w.rowsHandedOver.load(std::memory_order_acquire) > a; });
    }
    PairRun(w, a, a + 1 > w.split ? a + 1 : w.split, n);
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
