// The IEEE division of every lane, on every instruction set: compiled once
// per target, included after foreach_target.h.
//
// Highway's emulated 128-bit target (EMU128, the portable fallback that
// Highway 1.1 and later compile beside the native targets) returns 0 for a
// zero divisor and raises nothing, to keep its own loop free of undefined
// behaviour. The kernels need the division's own results and flags there:
// +-inf or NaN and "division by zero" or "invalid", as every hardware target
// gives. So on that target the lanes are divided one by one in plain C++,
// where the division of doubles is IEEE's (Annex F), and everywhere else by
// the target's vector division.

#if defined(VELMORA_SIM_LANE_DIVISION_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VELMORA_SIM_LANE_DIVISION_INL_H_
#undef VELMORA_SIM_LANE_DIVISION_INL_H_
#else
#define VELMORA_SIM_LANE_DIVISION_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

/// numerator / divisor in every lane, correctly rounded, with the division's
/// special results and floating-point flags.
template <class D>
HWY_INLINE hn::Vec<D> Divide([[maybe_unused]] D d, hn::Vec<D> numerator, hn::Vec<D> divisor) {
#if HWY_TARGET == HWY_EMU128
  HWY_ALIGN hn::TFromD<D> quotients[hn::MaxLanes(d)];
  HWY_ALIGN hn::TFromD<D> divisors[hn::MaxLanes(d)];
  hn::Store(numerator, d, quotients);
  hn::Store(divisor, d, divisors);
  for (std::size_t lane = 0; lane < hn::Lanes(d); ++lane) quotients[lane] /= divisors[lane];
  return hn::Load(d, quotients);
#else
  return hn::Div(numerator, divisor);
#endif
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // toggle guard
