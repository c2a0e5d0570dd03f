// pow(d, -2.0) without calling pow for most d.
//
// Why the bits are pow's. The C library's pow documents its worst-case error
// in round-to-nearest as ulperr_exp + |y log x| relerr_log 2^53 ulp, with
// ulperr_exp = 0.511 ulp and relerr_log = 1.5 2^-68 (the figures without fused
// multiply-add, the larger ones), 0.54 ulp over the whole range. Let x = 1/d^2
// exactly, R the double nearest to x, and E(x) that bound minus one half. If
// x lies more than E(x) away from the midpoint between two doubles, every
// other double is more than the bound away from x, so pow must return R. This
// code computes x to within 2^-14 ulp, takes R where x is more than E(x) plus
// 2^-12 ulp away from a midpoint (about 0.011 ulp plus 0.00003 ulp per power
// of two of x), and calls pow for everything else: values that close to a
// midpoint (about one in forty), values that round to a power of two (below
// which the doubles lie twice as close), and d outside [2^-480, 2^480] (zero, subnormal, huge, infinite,
// negative or NaN), whose flags and special results are pow's own.
//
// The computation, with no fused operations:
// - t = 1/d rounded, cut to its leading 26 bits: t d = 1 - s with |s| < 2^-24.
// - d = dh + dl with dh the leading 26 bits of d and dl the other 27, so
//   t dh and t dl are exact; 1 - t dh is exact (Sterbenz), and s = (1 - t dh) - t dl is off by
//   at most 2^-78.
// - x = t^2 / (1 - s)^2 = x0 (1 + 2 s + 3 s^2 + 4 s^3 ...) with x0 = t t exact
//   (52 bits). delta = x0 s (2 + 3 s) leaves out 4 s^3 and beyond (below
//   2^-69 x0) and rounds to within 2^-73 x0, so x = x0 + delta to 2^-68 x0.
// - r = x0 + delta rounded is R unless x is that close to a midpoint, and
//   u = ((x0 - r) + delta) / ulp(r) = (x - r) / ulp(r) to within 2^-14: x0 is
//   below 2^54 ulp(r), x0 - r is exact (Sterbenz), the sum, at most half an
//   ulp, rounds off 2^-54 ulp at most, and ulp(r) is a power of two. r is R
//   when |u| stays below one half by the margin.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "inverse_square.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "inverse_square.h"

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Within [2^-480, 2^480] no intermediate below overflows or underflows
// (delta may become subnormal, far below what the rounding decision needs).
constexpr int64_t kSmallestBits = std::bit_cast<int64_t>(0x1p-480);
constexpr int64_t kLargestBits = std::bit_cast<int64_t>(0x1p480);
// pow's error bound beyond half an ulp, in ulps, plus 2^-12 ulp for the error
// of u: a constant part, and a part per unit of |log x|, taken per power of
// two of x (ln 2 each, plus one for the fraction).
constexpr double kMarginBase = 0.011 + 0x1p-12;
constexpr double kMarginPerBinade = 0.6931471805599453 * 1.5 * 0x1p-68 * 0x1p53;
// |u| below this, less kMarginPerBinade per unit of |exponent of x|, is far
// enough from a midpoint.
constexpr double kFarFromMidpoint = 0.5 - kMarginBase - kMarginPerBinade;

// Values computed per call of the vector loop; pow's share is marked and
// done after it, so that no branch depends on single lanes.
constexpr std::size_t kBlock = 256;
constexpr std::uintptr_t kPrefetchAhead = 2048;  // bytes

// n <= kBlock values; pow redoes the lanes it must decide.
// With kAdding, addends[0, n) are added to sum one by one in order, in the
// same loop: the additions form one long chain of dependent latencies, which
// the processor overlaps with the independent vector work around them.
template <bool kAdding>
void InverseSquareBlock(const double* in, double* out, std::size_t n, const double* addends, double& sum) {
  const hn::ScalableTag<double> d;
  const hn::RebindToSigned<decltype(d)> di;
  const hn::RebindToUnsigned<decltype(d)> du;
  const std::size_t lanes = hn::Lanes(d);
  // Mark bits for n terms; a vector of fewer than eight lanes takes a byte.
  const std::size_t termsPerByte = std::min<std::size_t>(lanes, 8);
  uint8_t marks[kBlock];
  const auto one = hn::Set(d, 1.0);
  const auto leading26Bits = hn::BitCast(d, hn::Set(di, ~((int64_t{1} << 27) - 1)));
  const auto mantissaMask = hn::Set(di, (int64_t{1} << 52) - 1);
  std::size_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    // The distances stream in from memory faster when asked for ahead of use.
    // A prefetch never faults, so the address may lie past the end.
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(in + k) + kPrefetchAhead));
    const auto raw = hn::LoadU(d, in + k);
    // Compared as unsigned integers from the smallest in range: positive
    // doubles order like their bits, negative ones and NaNs fall outside, and
    // no comparison can raise "invalid".
    const auto fromSmallest = hn::BitCast(du, hn::Sub(hn::BitCast(di, raw), hn::Set(di, kSmallestBits)));
    const auto inRange = hn::RebindMask(d, hn::Lt(fromSmallest, hn::Set(du, kLargestBits - kSmallestBits + 1)));
    // Out-of-range lanes compute on 1 so that they raise no flag; 1/1^2 is a
    // power of two, so pow redoes them.
    const auto dist = hn::IfThenElse(inRange, raw, one);
    const auto t = hn::And(hn::Div(one, dist), leading26Bits);
    const auto dHigh = hn::And(dist, leading26Bits);
    const auto dLow = hn::Sub(dist, dHigh);
    const auto s = hn::Sub(hn::Sub(one, hn::Mul(t, dHigh)), hn::Mul(t, dLow));
    const auto x0 = hn::Mul(t, t);
    const auto delta = hn::Mul(x0, hn::Mul(s, hn::Add(hn::Set(d, 2.0), hn::Mul(hn::Set(d, 3.0), s))));
    const auto r = hn::Add(x0, delta);
    const auto rBits = hn::BitCast(di, r);
    const auto biasedExponent = hn::ShiftRight<52>(rBits);
    // 2^(52 - exponent of r): multiplying by it is exact.
    const auto perUlp = hn::BitCast(d, hn::ShiftLeft<52>(hn::Sub(hn::Set(di, 2098), biasedExponent)));
    const auto u = hn::Mul(hn::Add(hn::Sub(x0, r), delta), perUlp);
    const auto exponent = hn::ConvertTo(d, hn::Abs(hn::Sub(biasedExponent, hn::Set(di, 1023))));
    const auto farEnough = hn::Sub(hn::Set(d, kFarFromMidpoint), hn::Mul(exponent, hn::Set(d, kMarginPerBinade)));
    const auto nearMidpoint = hn::Gt(hn::Abs(u), farEnough);
    // Below a power of two the doubles lie twice as close, which u does not
    // account for.
    const auto powerOfTwo = hn::RebindMask(d, hn::Eq(hn::And(rBits, mantissaMask), hn::Zero(di)));
    const auto fallback = hn::Or(nearMidpoint, powerOfTwo);
    hn::StoreU(r, d, out + k);
    if constexpr (kAdding)
      for (std::size_t lane = 0; lane < lanes; ++lane) sum = sum + addends[k + lane];
    // The lanes pow must redo are marked, one bit per lane, without a branch:
    // a branch here would be mispredicted in about one vector in six.
    hn::StoreMaskBits(d, fallback, marks + k / termsPerByte);
  }
  for (std::size_t byte = 0; byte < k / termsPerByte; ++byte)
    for (unsigned bits = marks[byte]; bits != 0; bits &= bits - 1) {
      const std::size_t term = byte * termsPerByte + static_cast<std::size_t>(std::countr_zero(bits));
      out[term] = std::pow(in[term], -2.0);
    }
  for (; k < n; ++k) {
    out[k] = std::pow(in[k], -2.0);
    if constexpr (kAdding) sum = sum + addends[k];
  }
}

void InverseSquaresOnTarget(const double* in, double* out, std::size_t n) {
  double unused = 0.0;
  for (std::size_t start = 0; start < n; start += kBlock)
    InverseSquareBlock<false>(in + start, out + start, std::min(n - start, kBlock), nullptr, unused);
}

double InverseSquaresAddingOnTarget(const double* in, double* out, std::size_t n, const double* addends, double sum) {
  for (std::size_t start = 0; start < n; start += kBlock)
    InverseSquareBlock<true>(in + start, out + start, std::min(n - start, kBlock), addends + start, sum);
  return sum;
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velmora {
HWY_EXPORT(InverseSquaresOnTarget);
HWY_EXPORT(InverseSquaresAddingOnTarget);
}  // namespace velmora

void InverseSquares(const double* d, double* out, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(velmora::InverseSquaresOnTarget)(d, out, n);
}

double InverseSquaresAddingInOrder(const double* d, double* out, std::size_t n, const double* addends, double sum) {
  return HWY_DYNAMIC_DISPATCH(velmora::InverseSquaresAddingOnTarget)(d, out, n, addends, sum);
}
#endif
