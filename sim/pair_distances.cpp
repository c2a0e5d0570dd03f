// The pair distances alone, compiled once per instruction set by Highway:
// sqrt((xb - xa)^2 + (yb - ya)^2) with each operation correctly rounded and
// unfused, in the pair kernel's own order, so the same bits on every target.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pair_distances.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cmath>
#include <cstddef>

#include "distance_ring-inl.h"
#include "pair_distances.h"
#include "pair_order.h"

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void DistancesOnTarget(const double* x, const double* y, int n, DistanceRing& ring) {
  const hn::ScalableTag<double> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const auto count = static_cast<std::size_t>(n);
  for (int a = 0; a + 1 < n; ++a) {
    ring.AwaitRoomFor(RowStart(count, a + 1));
    const auto xa = hn::Set(d, x[a]), ya = hn::Set(d, y[a]);
    int b = a + 1;
    for (; b + lanes <= n; b += lanes) {
      const auto dx = hn::Sub(hn::LoadU(d, x + b), xa), dy = hn::Sub(hn::LoadU(d, y + b), ya);
      StoreInRing(d, hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy))), ring, PairIndex(count, a, b));
    }
    for (; b < n; ++b) {
      const double dx = x[b] - x[a], dy = y[b] - y[a];
      ring.Put(PairIndex(count, a, b), std::sqrt(dx * dx + dy * dy));
    }
    ring.Publish(RowStart(count, a + 1));
  }
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velmora {
HWY_EXPORT(DistancesOnTarget);

void WritePairDistances(const double* x, const double* y, int n, DistanceRing& ring) {
  HWY_DYNAMIC_DISPATCH(DistancesOnTarget)(x, y, n, ring);
}
}  // namespace velmora
#endif
