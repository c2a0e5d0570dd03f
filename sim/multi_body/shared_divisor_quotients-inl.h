// Quotients that share their divisor, correctly rounded with one division:
// compiled once per instruction set, included after foreach_target.h.
//
// A pair's four terms n / c (n = mass * difference, c the cube of the
// distance) share c. With y = 1/c rounded, each quotient is
//   q0 = n y rounded,   e = q0 c - n (fused, exact),   q = q0 - e y (fused),
// and q is n / c rounded to nearest, the division's bits, whenever n is zero
// or |n| lies in [2^-400, 2^400) and c in [2^-600, 2^400) (the operand
// range). The pair kernel makes sure of that for a whole derivative from the
// bodies alone (BodiesSuitOneDivision), leaving only a zero cube (two bodies
// at one place) to be tested per vector.
//
// Why q = RN(n / c). For n = +-0: q0 = n, e = +0, q = -0 + n = n, the signed
// zero the division gives. Otherwise all steps are odd in n (e and q are the
// residual r = n - q0 c and q0 + r y, negated twice) and scale exactly by
// powers of two while every result stays normal (see the range below), so
// take c = b in [1, 2) and n in [1, 2). p = 53; b = B 2^(1-p), n = A 2^(1-p)
// with integers A, B in [2^(p-1), 2^p). y = Y 2^-p, Y = 2^(2p-1)/B + eta:
// since 2^(2p)/B is never an odd integer, |eta| <= 1/2 - 1/(2B). Let U be the
// spacing of the doubles in the binade of Q = n / b, X = Q / U, K = q0 / U and
// R = B (X - K), so that r = R U 2^(1-p). Then
//   q0 + r y = Q + r (y - 1/b),   i.e.  (q0 + r y) / U = X + R eta 2^(1-2p),
// and q rounds this once. X lies at least 1/(2B) from every midpoint (an odd
// multiple of 1/2): X - M is a nonzero integer over 2B, as 2^p A (case 1) or
// 2^(p+1) A (case 2) is never an odd multiple of B. q is RN(Q) unless the
// error E of the value q rounds reaches a midpoint M at h = |X - M| <= |E|.
// - Case 1, n >= b: Q in [1, 2), U = 2^(1-p), X = 2^(p-1) A / B. n y / U =
//   X + A eta 2^-p, off by less than 1/2, so |X - K| < 1, |R| < B: r is
//   exact, E = R eta 2^(1-2p), and only M = K +- 1/2 is near, so |R| <=
//   B (1/2 + h) and h <= |E| <= (1/2 + h)(B - 1) 2^-2p. That gives h < 1/(2B),
//   since B^2 < 2^(2p) + 1: no midpoint is reached. (Q = 1 exactly, where
//   q0 may fall just below 1, gives |E| < 2^-p, far from every midpoint.)
// - Case 2, n < b: Q in (1/2, 1), U = 2^-p, X = 2^p A / B. n y / U = X + w,
//   |w| = A |eta| 2^(1-p) <= A (B - 1) / (B 2^p) < 1: here q0 may be more
//   than one spacing from Q (the classical theorem does not apply), but n y
//   stays above 1/2, K is an integer and |X - K| <= 1/2 + |w| < 3/2.
//   (a) M = K +- 1/2: then |R| <= B (1/2 + h) < 2^p, r is exact, and case 1's
//   inequality rules it out.
//   (b) M = K +- 3/2: h = 3/2 - |X - K| >= 1 - |w| >= (B (2^p - B) + 2B - 1)
//   / (B 2^p) >= (1 - beta) + (2 - 1/B) 2^-p with beta = B / 2^p, A <= B - 1.
//   Here |R| < 3B/2 may need p + 1 bits: r rounds to R' with |R' - R| <= 1,
//   which adds (R' - R) Y 2^(1-2p) to E. So |E| < (3/2) beta 2^-p +
//   (1/beta) 2^-p + 2^(1-2p) < 4 2^-p. With B = 2^p - k: for k < 2^(p-2),
//   h - |E| > (k - 1/2 - k 2^-p - 2^(3-p)) 2^-p > 0; for larger k, h >= 1 -
//   beta >= 1/4 > |E|. No midpoint is reached.
// An exhaustive check of the same steps at 6 to 13 bits of precision, in
// exact arithmetic, finds no difference from RN(n / c) either.
//
// The operand range. With n = a 2^en and c = b 2^ec as above, en in [-400,
// 399] and ec in [-600, 399]: y, q0 and q lie within 2^-800 to 2^1000,
// normal and finite; r, a multiple of 2^(en - 105) below 2^(en - 50), is
// exact or (case 2b) rounded at full precision, since en - 105 > -1074 and
// en - 52 > -1022. So every step is as above and raises no flag but inexact.
// (Without the lower bounds, a tiny n loses the residual's last bits and a
// tiny c gives an infinite or subnormal 1/c; without the upper ones, q0 or
// y may overflow or underflow.)
//
// The bodies. If every |x|, |y| (positions) is zero or in [2^-128, 2^128) and
// every |m| zero or in [2^-128, 2^128), a difference d of two coordinates is
// zero or a multiple of 2^-180 below 2^129 (the spacing of the doubles at
// 2^-128 is 2^-180), so n = m d is zero or in [2^-308, 2^257]; a distance
// not zero is at least 2^-180 and below 2^130, so its cube lies in [2^-540,
// 2^390]: inside the operand range, unless the distance is zero.

#if defined(VELMORA_SIM_SHARED_DIVISOR_QUOTIENTS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VELMORA_SIM_SHARED_DIVISOR_QUOTIENTS_INL_H_
#undef VELMORA_SIM_SHARED_DIVISOR_QUOTIENTS_INL_H_
#else
#define VELMORA_SIM_SHARED_DIVISOR_QUOTIENTS_INL_H_
#endif

#include <hwy/highway.h>

#include <bit>
#include <cstdint>

#include "lane_division-inl.h"

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

/// Whether this instruction set has the one-division method: it needs fused
/// multiply-add in hardware (an emulated one is far slower than a division).
constexpr bool kHasOneDivision = HWY_NATIVE_FMA;

/// The operand range (see the top), as bits of positive doubles.
constexpr std::uint64_t kNumeratorLow = std::bit_cast<std::uint64_t>(0x1p-400);
constexpr std::uint64_t kNumeratorHigh = std::bit_cast<std::uint64_t>(0x1p400);
constexpr std::uint64_t kDivisorLow = std::bit_cast<std::uint64_t>(0x1p-600);
constexpr std::uint64_t kDivisorHigh = std::bit_cast<std::uint64_t>(0x1p400);

// The lanes whose bits, as unsigned integers, lie in [low, high): the
// subtraction wraps everything below low (and every negative double) far
// above the span.
template <class D, class VU>
HWY_INLINE auto BitsInRange(D d, VU bits, std::uint64_t low, std::uint64_t high) {
  const hn::RebindToUnsigned<D> du;
  return hn::RebindMask(d, hn::Lt(hn::Sub(bits, hn::Set(du, low)), hn::Set(du, high - low)));
}

/// Lanes whose divisor c lies in [2^-600, 2^400). Compares bits, so it
/// raises no flag.
template <class D>
HWY_INLINE auto DivisorInRange(D d, hn::Vec<D> c) {
  const hn::RebindToUnsigned<D> du;
  return BitsInRange(d, hn::BitCast(du, c), kDivisorLow, kDivisorHigh);
}

/// Lanes whose numerator n is +-0 or has |n| in [2^-400, 2^400).
template <class D>
HWY_INLINE auto NumeratorInRange(D d, hn::Vec<D> n) {
  const hn::RebindToUnsigned<D> du;
  const auto magnitude = hn::And(hn::BitCast(du, n), hn::Set(du, ~(std::uint64_t{1} << 63)));
  return hn::Or(BitsInRange(d, magnitude, kNumeratorLow, kNumeratorHigh),
                hn::RebindMask(d, hn::Eq(magnitude, hn::Zero(du))));
}

/// Lanes whose divisor is not +0: what is left to test per vector when the
/// bodies suit the method (a cube is +0, a positive normal or NaN).
template <class D>
HWY_INLINE auto DivisorNotZero(D d, hn::Vec<D> c) {
  const hn::RebindToUnsigned<D> du;
  return hn::RebindMask(d, hn::Ne(hn::BitCast(du, c), hn::Zero(du)));
}

/// n / c rounded to nearest, for n and c in the operand range, y = 1/c
/// rounded (see the top of this file).
template <class V>
HWY_INLINE V QuotientByReciprocal(V n, V c, V y) {
  const V q0 = hn::Mul(n, y);
  const V excess = hn::MulSub(q0, c, n);
  return hn::NegMulAdd(excess, y, q0);
}

/// Each numerator, in place, becomes numerator / c rounded to nearest, the
/// bits of the division. With kOneDivision, a vector whose lanes are all set
/// in `suits` (operands in the operand range) takes one division and the
/// reciprocal method; any other vector is divided lane by lane, raising
/// exactly the division's flags. The test comes before any division, so a
/// lane that fails it raises nothing of its own.
template <bool kOneDivision, class D, class M, class... V>
HWY_INLINE void DivideBySharedDivisor(D d, M suits, hn::Vec<D> c, V&... numerators) {
  if constexpr (kOneDivision && kHasOneDivision) {
    if (hn::AllTrue(d, suits)) {
      const auto y = Divide(d, hn::Set(d, 1.0), c);
      ((numerators = QuotientByReciprocal(numerators, c, y)), ...);
      return;
    }
  }
  ((numerators = Divide(d, numerators, c)), ...);
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // toggle guard
