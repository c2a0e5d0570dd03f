// pow(d, -2.0) without calling pow for most d.
//
// Why the bits are pow's: the C library documents pow's worst-case error as
// 0.54 ulp (round to nearest). Let x = 1/d^2 exactly and R the double nearest
// to x. If x lies more than 0.04 ulp away from the midpoint between two
// doubles, every other double is more than 0.54 ulp away from x, so pow must
// return R. This code computes x to about 2^-45 ulp, takes R where x is at
// least 1/16 ulp away from a midpoint, and calls pow for everything else:
// values near a midpoint (about one in eight), near a power of two (where the
// ulp changes), and outside [2^-480, 2^480] (zero, subnormal, huge, infinite
// or NaN), whose flags and special results are pow's own.
//
// The computation: p + e = d^2 exactly (Dekker's product with Veltkamp's
// split, no fused operations); q = 1/p rounded; rho = 1 - q (p + e), with q p
// formed exactly as another Dekker product, so rho is exact up to about
// 2^-104. Then x = q / (1 - rho) = q (1 + rho + rho^2 ...), and
// u = q rho / ulp(q) is x - q in ulps of q, to within 2^-45. q is within two
// ulps of x, so R = q + round(u) ulps, and x is near a midpoint when the
// fraction of u is near 1/2.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "inverse_square.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "inverse_square.h"

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Within [2^-480, 2^480] no intermediate below overflows, and the low part of
// d^2 is exact to far below what the rounding decision needs.
constexpr int64_t kSmallestBits = std::bit_cast<int64_t>(0x1p-480);
constexpr int64_t kLargestBits = std::bit_cast<int64_t>(0x1p480);
// Fraction of an ulp around each midpoint where pow decides.
constexpr double kMidpointMargin = 1.0 / 16.0;

// a b - product exactly, for product = a b rounded (Dekker, Veltkamp split).
template <class D, class V>
HWY_INLINE V ProductError(D d, V a, V b, V product) {
  const V splitter = hn::Set(d, 134217729.0);  // 2^27 + 1
  const V ca = hn::Mul(splitter, a);
  const V aHigh = hn::Sub(ca, hn::Sub(ca, a));
  const V aLow = hn::Sub(a, aHigh);
  const V cb = hn::Mul(splitter, b);
  const V bHigh = hn::Sub(cb, hn::Sub(cb, b));
  const V bLow = hn::Sub(b, bHigh);
  const V error = hn::Add(hn::Add(hn::Sub(hn::Mul(aHigh, bHigh), product), hn::Mul(aHigh, bLow)),
                          hn::Mul(aLow, bHigh));
  return hn::Add(error, hn::Mul(aLow, bLow));
}

void InverseSquaresOnTarget(const double* in, double* out, std::size_t n) {
  const hn::ScalableTag<double> d;
  const hn::RebindToSigned<decltype(d)> di;
  const std::size_t lanes = hn::Lanes(d);
  uint8_t fallbackBits[(hn::MaxLanes(d) + 7) / 8];
  HWY_ALIGN double inputs[hn::MaxLanes(d)];
  HWY_ALIGN double results[hn::MaxLanes(d)];
  const auto one = hn::Set(d, 1.0);
  const auto mantissaMask = hn::Set(di, (int64_t{1} << 52) - 1);
  std::size_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    const auto raw = hn::LoadU(d, in + k);
    // Compared as integers: positive doubles order like their bits, negative
    // ones and NaNs fall outside, and no comparison can raise "invalid".
    const auto rawBits = hn::BitCast(di, raw);
    const auto inRange = hn::RebindMask(d, hn::And(hn::Gt(rawBits, hn::Set(di, kSmallestBits - 1)),
                                                   hn::Lt(rawBits, hn::Set(di, kLargestBits + 1))));
    // Out-of-range lanes compute on 1 so that they raise no flag; pow redoes them.
    const auto dist = hn::IfThenElse(inRange, raw, one);
    const auto p = hn::Mul(dist, dist);
    const auto e = ProductError(d, dist, dist, p);
    const auto q = hn::Div(one, p);
    const auto qp = hn::Mul(q, p);
    const auto rho = hn::Sub(hn::Sub(hn::Sub(one, qp), ProductError(d, q, p, qp)), hn::Mul(q, e));
    const auto qBits = hn::BitCast(di, q);
    // 2^(52 - exponent of q): multiplying by it is exact.
    const auto perUlp = hn::BitCast(d, hn::ShiftLeft<52>(hn::Sub(hn::Set(di, 2098), hn::ShiftRight<52>(qBits))));
    const auto u = hn::Mul(hn::Mul(q, rho), perUlp);
    const auto ulps = hn::Round(u);
    const auto nearMidpoint = hn::Gt(hn::Abs(hn::Sub(u, ulps)), hn::Set(d, 0.5 - kMidpointMargin));
    const auto mantissa = hn::And(qBits, mantissaMask);
    const auto nearPowerOfTwo = hn::RebindMask(
        d, hn::Or(hn::Lt(mantissa, hn::Set(di, 4)), hn::Gt(mantissa, hn::Set(di, (int64_t{1} << 52) - 5))));
    const auto fallback = hn::Or(hn::Not(inRange), hn::Or(nearMidpoint, nearPowerOfTwo));
    const auto rounded = hn::BitCast(d, hn::Add(qBits, hn::ConvertTo(di, ulps)));
    if (hn::AllFalse(d, fallback)) {
      hn::StoreU(rounded, d, out + k);
      continue;
    }
    hn::Store(raw, d, inputs);
    hn::Store(rounded, d, results);
    hn::StoreMaskBits(d, fallback, fallbackBits);
    for (std::size_t lane = 0; lane < lanes; ++lane)
      if (fallbackBits[lane / 8] & (1u << (lane % 8))) results[lane] = std::pow(inputs[lane], -2.0);
    hn::StoreU(hn::Load(d, results), d, out + k);
  }
  for (; k < n; ++k) out[k] = std::pow(in[k], -2.0);
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velmora {
HWY_EXPORT(InverseSquaresOnTarget);
}  // namespace velmora

void InverseSquares(const double* d, double* out, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(velmora::InverseSquaresOnTarget)(d, out, n);
}
#endif
