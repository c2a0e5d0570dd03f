// A vector of consecutive pair distances into the ring: compiled once per
// target, included after foreach_target.h.

#if defined(VELMORA_SIM_DISTANCE_RING_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VELMORA_SIM_DISTANCE_RING_INL_H_
#undef VELMORA_SIM_DISTANCE_RING_INL_H_
#else
#define VELMORA_SIM_DISTANCE_RING_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>

#include "distance_ring.h"

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

/// Lanes of r as values k, k + 1, ... of the ring's sequence; a vector that
/// would run past the ring's end is stored lane by lane around it.
template <class D>
HWY_INLINE void StoreInRing(D d, hn::Vec<D> r, DistanceRing& ring, std::size_t k) {
  const std::size_t at = k & ring.Mask();
  if (at + hn::Lanes(d) <= ring.Size()) return hn::StoreU(r, d, ring.Values() + at);
  HWY_ALIGN double lanes[hn::MaxLanes(d)];
  hn::Store(r, d, lanes);
  for (std::size_t lane = 0; lane < hn::Lanes(d); ++lane) ring.Put(k + lane, lanes[lane]);
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
