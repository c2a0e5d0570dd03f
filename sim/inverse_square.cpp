// pow(d, -2.0) without calling pow for most d.
//
// Why the bits are pow's. The C library's pow documents its worst-case error
// in round-to-nearest as ulperr_exp + |y log x| relerr_log 2^53 ulp, with
// ulperr_exp = 0.511 ulp and relerr_log = 1.5 2^-68 (the figures without fused
// multiply-add, the larger ones), 0.54 ulp over the whole range. Let x = 1/d^2
// exactly, R the double nearest to x, and E(x) that bound minus one half. If
// x lies more than E(x) away from the midpoint between two doubles, every
// other double is more than the bound away from x, so pow must return R. This
// code computes x to about 2^-45 ulp, takes R where x is at least 2 E(x) away
// from a midpoint (twice the bound's excess, for safety: about 0.022 ulp plus
// 0.00013 ulp per power of two of x), and calls pow for everything else:
// values that close to a midpoint (about one in twenty), values near a power
// of two (where the ulp changes), and d outside [2^-480, 2^480] (zero,
// subnormal, huge, infinite, negative or NaN), whose flags and special
// results are pow's own.
//
// The computation: p + e = d^2 exactly (Dekker's product with Veltkamp's
// split, no fused operations); q = 1/p rounded; rho = 1 - q (p + e), with q p
// formed exactly as another Dekker product, so rho is exact up to about
// 2^-104. Then x = q / (1 - rho) = q (1 + rho + rho^2 ...), and
// u = q rho / ulp(q) is x - q in ulps of q, to within 2^-45. q is within two
// ulps of x, so R = q + round(u) ulps, and x lies near a midpoint when the
// fraction of u lies near 1/2.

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
// Twice pow's error bound beyond half an ulp, in ulps: a constant part, and a
// part per unit of |log x|, taken per power of two of x (ln 2 each, plus one
// for the fraction).
constexpr double kMarginBase = 2 * 0.011;
constexpr double kMarginPerBinade = 2 * 0.6931471805599453 * 1.5 * 0x1p-68 * 0x1p53;

// Values computed per call of the vector loop; pow's share is listed and
// done after it, so that no branch depends on single lanes.
constexpr std::size_t kBlock = 256;

// v = high + low with high holding the leading 26 bits (Veltkamp's split).
template <class D, class V>
HWY_INLINE void Split(D d, V v, V& high, V& low) {
  const V scaled = hn::Mul(hn::Set(d, 134217729.0), v);  // 2^27 + 1
  high = hn::Sub(scaled, hn::Sub(scaled, v));
  low = hn::Sub(v, high);
}

// a b - product exactly, for product = a b rounded (Dekker).
template <class D, class V>
HWY_INLINE V ProductError(D d, V a, V b, V product) {
  V aHigh, aLow, bHigh, bLow;
  Split(d, a, aHigh, aLow);
  Split(d, b, bHigh, bLow);
  const V error = hn::Add(hn::Add(hn::Sub(hn::Mul(aHigh, bHigh), product), hn::Mul(aHigh, bLow)),
                          hn::Mul(aLow, bHigh));
  return hn::Add(error, hn::Mul(aLow, bLow));
}

// a a - square exactly, for square = a a rounded: Dekker's product with one
// split, its two cross terms being equal (doubling is exact).
template <class D, class V>
HWY_INLINE V SquareError(D d, V a, V square) {
  V high, low;
  Split(d, a, high, low);
  const V cross = hn::Mul(high, low);
  return hn::Add(hn::Add(hn::Sub(hn::Mul(high, high), square), hn::Add(cross, cross)), hn::Mul(low, low));
}

// n <= kBlock values; the lanes pow must decide are listed with their inputs.
void InverseSquareBlock(const double* in, double* out, std::size_t n) {
  const hn::ScalableTag<double> d;
  const hn::RebindToSigned<decltype(d)> di;
  const std::size_t lanes = hn::Lanes(d);
  HWY_ALIGN int64_t listed[kBlock + hn::MaxLanes(d)];
  HWY_ALIGN double listedInputs[kBlock + hn::MaxLanes(d)];
  std::size_t count = 0;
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
    const auto e = SquareError(d, dist, p);
    const auto q = hn::Div(one, p);
    const auto qp = hn::Mul(q, p);
    const auto rho = hn::Sub(hn::Sub(hn::Sub(one, qp), ProductError(d, q, p, qp)), hn::Mul(q, e));
    const auto qBits = hn::BitCast(di, q);
    const auto biasedExponent = hn::ShiftRight<52>(qBits);
    // 2^(52 - exponent of q): multiplying by it is exact.
    const auto perUlp = hn::BitCast(d, hn::ShiftLeft<52>(hn::Sub(hn::Set(di, 2098), biasedExponent)));
    const auto u = hn::Mul(hn::Mul(q, rho), perUlp);
    const auto ulps = hn::Round(u);
    const auto binades = hn::ConvertTo(d, hn::Add(hn::Abs(hn::Sub(biasedExponent, hn::Set(di, 1023))), hn::Set(di, 1)));
    const auto margin = hn::Add(hn::Set(d, kMarginBase), hn::Mul(binades, hn::Set(d, kMarginPerBinade)));
    const auto nearMidpoint = hn::Gt(hn::Abs(hn::Sub(u, ulps)), hn::Sub(hn::Set(d, 0.5), margin));
    const auto mantissa = hn::And(qBits, mantissaMask);
    const auto nearPowerOfTwo = hn::RebindMask(
        d, hn::Or(hn::Lt(mantissa, hn::Set(di, 4)), hn::Gt(mantissa, hn::Set(di, (int64_t{1} << 52) - 5))));
    const auto fallback = hn::Or(hn::Not(inRange), hn::Or(nearMidpoint, nearPowerOfTwo));
    hn::StoreU(hn::BitCast(d, hn::Add(qBits, hn::ConvertTo(di, ulps))), d, out + k);
    if (hn::AllFalse(d, fallback)) continue;
    hn::CompressStore(raw, fallback, d, listedInputs + count);
    count += hn::CompressStore(hn::Iota(di, static_cast<int64_t>(k)), hn::RebindMask(di, fallback), di, listed + count);
  }
  for (std::size_t i = 0; i < count; ++i) out[listed[i]] = std::pow(listedInputs[i], -2.0);
  for (; k < n; ++k) out[k] = std::pow(in[k], -2.0);
}

void InverseSquaresOnTarget(const double* in, double* out, std::size_t n) {
  for (std::size_t start = 0; start < n; start += kBlock)
    InverseSquareBlock(in + start, out + start, n - start < kBlock ? n - start : kBlock);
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
