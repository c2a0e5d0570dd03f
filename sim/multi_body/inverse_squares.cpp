// pow(d, -2.0) without calling pow for most d.
//
// Why the bits are pow's. The C library's pow documents its worst-case error
// in round-to-nearest as ulperr_exp + |y log x| relerr_log 2^53 ulp, with
// ulperr_exp = 0.511 ulp and relerr_log = 1.5 2^-68 (the figures without fused
// multiply-add, the larger ones). For d in [2^-32, 2^32], |y log d| is at most
// 64 ln 2, so pow is off by at most 1/2 + E ulp, E = 0.011 + 0.00203. Let x =
// 1/d^2 exactly, r a double next to x, and sp the spacing of the doubles on
// x's side of r (ulp(r), or half of it below a power of two). Unless r is a
// power of two, if x lies within (1/2 - E) sp of r, every other double is more
// than (1/2 + E) ulp(x) away from x, so pow must return r. (At r = 2^p with x
// just above it, the double below lies only half an ulp(x) further than r, so
// pow's bound could reach it; those values go to pow.) This code computes r
// and e, x - r to within 2^-13 sp, and takes r when r + e c rounds back to r,
// with c = 1 / (1 - 2 M) and M = E + 2^-12: that rounding tests
// |e| <= (1/2 - M) sp on e's own side, and the 2^-12 covers the error of e and
// of the test's own rounding. pow is called for the rest: x that close to a
// midpoint (about one in forty), r a power of two, and d outside
// [2^-32, 2^32] (zero, subnormal, tiny, huge, infinite, negative or NaN),
// whose flags and special results are pow's own.
//
// Computing r and e. With fused multiply-add (no other rounding inside it):
// - t = 1/d rounded. s = 1 - t d is exact: scaled to d in [1, 2), t d is an
//   integer times 2^-105 within 2^-53 of 1. |s| <= 2^-53.
// - x = t^2 / (1 - s)^2 = t^2 (1 + 2 s + 3 s^2 ...). x0 = t t rounded and its
//   error x0Low = t t - x0 (exact) hold t^2; correction = x0 2 s + x0Low,
//   rounded once, is x - x0 to within 2^-102 x0.
// Without it, every product exact by construction:
// - t = 1/d rounded, cut to its leading 26 bits: t d = 1 - s with |s| < 2^-24.
// - d = dh + dl with dh the leading 26 bits of d and dl the other 27, so
//   t dh and t dl are exact; 1 - t dh is exact (Sterbenz), and s = (1 - t dh)
//   - t dl is off by at most 2^-78.
// - x0 = t t is exact (52 bits). correction = x0 s (2 + 3 s) leaves out 4 s^3
//   and beyond (below 2^-69 x0) and rounds to within 2^-73 x0, so x = x0 +
//   correction to 2^-68 x0.
// Then r = x0 + correction rounded, and e = (x0 - r) + correction: x0 - r is
// exact (Sterbenz) and the sum, at most half an ulp, rounds off 2^-54 ulp(r)
// at most, so e is x - r to within 2^-14 ulp(r), 2^-13 sp.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multi_body/inverse_squares.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "inverse_squares.h"
#include "lane_division-inl.h"
#include "set_bit_list.h"

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// d in [2^-32, 2^32]: no intermediate below overflows or underflows, and
// pow's error bound is E at most (see above).
constexpr int64_t kSmallestBits = std::bit_cast<int64_t>(0x1p-32);
constexpr int64_t kLargestBits = std::bit_cast<int64_t>(0x1p32);
constexpr double kLn2 = 0.6931471805599453;
constexpr double kMargin = 0.011 + 64 * kLn2 * 1.5 * 0x1p-68 * 0x1p53 + 0x1p-12;
// c: r + e c rounds to r only if |e| <= (1/2 - kMargin) sp.
constexpr double kStretch = 1.0 / (1.0 - 2.0 * kMargin);

// x0 and the correction that x0 + correction is 1/dist^2 (see above).
template <class D, class V>
HWY_INLINE void InverseSquareParts(D d, V dist, V& x0, V& correction) {
  const auto one = hn::Set(d, 1.0);
#if HWY_NATIVE_FMA
  const auto t = Divide(d, one, dist);
  const auto s = hn::NegMulAdd(t, dist, one);
  x0 = hn::Mul(t, t);
  const auto x0Low = hn::MulSub(t, t, x0);
  correction = hn::MulAdd(x0, hn::Add(s, s), x0Low);
#else
  const hn::RebindToSigned<D> di;
  const auto leading26Bits = hn::BitCast(d, hn::Set(di, ~((int64_t{1} << 27) - 1)));
  const auto t = hn::And(Divide(d, one, dist), leading26Bits);
  const auto dHigh = hn::And(dist, leading26Bits);
  const auto dLow = hn::Sub(dist, dHigh);
  const auto s = hn::Sub(hn::Sub(one, hn::Mul(t, dHigh)), hn::Mul(t, dLow));
  x0 = hn::Mul(t, t);
  correction = hn::Mul(x0, hn::Mul(s, hn::Add(hn::Set(d, 2.0), hn::Mul(hn::Set(d, 3.0), s))));
#endif
}

constexpr std::uintptr_t kPrefetchAhead = 2048;  // bytes

// Decides the lanes of raw, the values k, k + 1, ... of a pass: r into
// out + k, and the positions of the lanes left to pow appended to the list at
// count; returns the new count. k + 8 must fit 16 bits. Raises no error flag.
template <class D>
HWY_INLINE std::size_t DecideLanes(D d, hn::Vec<D> raw, std::size_t k, double* out, std::uint16_t* undecided,
                                   std::size_t count) {
  const hn::RebindToSigned<D> di;
  const hn::RebindToUnsigned<D> du;
  const std::size_t lanes = hn::Lanes(d);
  // The bits of a mask byte that stand for lanes: fewer than eight in a
  // vector of fewer than eight lanes.
  const unsigned laneBits = lanes < 8 ? (1u << lanes) - 1 : 0xffu;
  // Compared as unsigned integers from the smallest in range: positive
  // doubles order like their bits, negative ones and NaNs fall outside, and
  // no comparison can raise "invalid".
  const auto fromSmallest = hn::BitCast(du, hn::Sub(hn::BitCast(di, raw), hn::Set(di, kSmallestBits)));
  const auto inRange = hn::RebindMask(d, hn::Lt(fromSmallest, hn::Set(du, kLargestBits - kSmallestBits + 1)));
  // Out-of-range lanes compute on 1 so that they raise no flag.
  const auto dist = hn::IfThenElse(inRange, raw, hn::Set(d, 1.0));
  hn::Vec<D> x0, correction;
  InverseSquareParts(d, dist, x0, correction);
  const auto r = hn::Add(x0, correction);
  const auto e = hn::Add(hn::Sub(x0, r), correction);
  const auto mantissa = hn::Set(di, (int64_t{1} << 52) - 1);
  const auto powerOfTwo = hn::RebindMask(d, hn::Eq(hn::And(hn::BitCast(di, r), mantissa), hn::Zero(di)));
  const auto decided = hn::AndNot(powerOfTwo, hn::And(inRange, hn::Eq(hn::MulAdd(e, hn::Set(d, kStretch), r), r)));
  hn::StoreU(r, d, out + k);
  // The lanes left to pow are listed without a branch: a branch here would
  // be mispredicted in about one vector in six. StoreMaskBits may write up to
  // eight bytes whatever the lanes.
  std::uint8_t undecidedBits[std::max<std::size_t>(8, (hn::MaxLanes(d) + 7) / 8)];
  hn::StoreMaskBits(d, hn::Not(decided), undecidedBits);
  for (std::size_t byte = 0; 8 * byte < lanes; ++byte)
    count = AppendSetBits(static_cast<std::uint8_t>(undecidedBits[byte] & laneBits),
                          InEachPart(static_cast<std::uint16_t>(k + 8 * byte)), undecided, count);
  return count;
}

// Additions in order that ride along a vector pass: `lanes` of them in each
// of its vector steps, where the chain of their latencies costs little beside
// the pass's independent vector work, and the rest after it. The running sum
// is kept in a local, so that it stays in a register.
template <bool kAdding>
struct RidingAdditions {
  const double* addends = nullptr;
  std::size_t count = 0;
  std::size_t done = 0;
  double sum = 0.0;

  explicit RidingAdditions(InOrderAddition* addition) {
    if constexpr (kAdding) {
      addends = addition->addends;
      count = addition->count;
      sum = addition->sum;
    }
  }
  HWY_INLINE void Next(std::size_t lanes) {
    if constexpr (kAdding) {
      const std::size_t stop = std::min(count, done + lanes);
      for (; done < stop; ++done) sum = sum + addends[done];
    }
  }
  void Finish(InOrderAddition* addition) {
    if constexpr (kAdding) {
      for (; done < count; ++done) sum = sum + addends[done];
      addition->sum = sum;
    }
  }
};

// The vector pass over n values (DecideInverseSquares in inverse_squares.h).
template <bool kAdding>
std::size_t DecideBlock(const double* in, double* out, std::size_t n, std::uint16_t* undecided,
                        InOrderAddition* addition) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  RidingAdditions<kAdding> adding(addition);
  // Local, so that it stays in a register: the list's writes could alias it.
  std::size_t count = 0;
  std::size_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    // The distances stream in from memory faster when asked for ahead of use.
    // A prefetch never faults, so the address may lie past the end.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): an address past the array, which pointer arithmetic may not form
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(in + k) + kPrefetchAhead));
    count = DecideLanes(d, hn::LoadU(d, in + k), k, out, undecided, count);
    adding.Next(lanes);
  }
  for (; k < n; ++k) undecided[count++] = static_cast<std::uint16_t>(k);
  adding.Finish(addition);
  return count;
}

std::size_t DecideOnTarget(const double* in, double* out, std::size_t n, std::uint16_t* undecided,
                           InOrderAddition* addition) {
  if (addition != nullptr) return DecideBlock<true>(in, out, n, undecided, addition);
  return DecideBlock<false>(in, out, n, undecided, nullptr);
}

// The vector pass over the next n pair distances, computed in the same loop
// from the positions along the rows, from pair (a, b) on (DecidePairDistances
// in inverse_squares.h). Each distance is the pair kernel's sqrt((xb - xa)^2 +
// (yb - ya)^2); the lanes of a row's end that do not fill a vector are decided
// one at a time.
template <bool kAdding>
std::size_t PairDistancesBlock(const PairPositions& p, int& a, int& b, double* distances, double* out, std::size_t n,
                               std::uint16_t* undecided, InOrderAddition* addition) {
  const hn::ScalableTag<double> d;
  const hn::CappedTag<double, 1> d1;
  const int lanes = static_cast<int>(hn::Lanes(d));
  RidingAdditions<kAdding> adding(addition);
  std::size_t count = 0;
  std::size_t k = 0;
  while (k < n) {
    const int end = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(p.n), b + (n - k)));
    const auto xa = hn::Set(d, p.x[a]), ya = hn::Set(d, p.y[a]);
    for (; b + lanes <= end; b += lanes, k += lanes) {
      const auto dx = hn::Sub(hn::LoadU(d, p.x + b), xa), dy = hn::Sub(hn::LoadU(d, p.y + b), ya);
      const auto r = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
      hn::StoreU(r, d, distances + k);
      count = DecideLanes(d, r, k, out, undecided, count);
      adding.Next(static_cast<std::size_t>(lanes));
    }
    for (; b < end; ++b, ++k) {
      const double dx = p.x[b] - p.x[a], dy = p.y[b] - p.y[a];
      distances[k] = std::sqrt(dx * dx + dy * dy);
      count = DecideLanes(d1, hn::Set(d1, distances[k]), k, out, undecided, count);
      adding.Next(1);
    }
    if (b == p.n) {
      ++a;
      b = a + 1;
    }
  }
  adding.Finish(addition);
  return count;
}

std::size_t PairDistancesOnTarget(const PairPositions& p, int& a, int& b, double* distances, double* out, std::size_t n,
                                  std::uint16_t* undecided, InOrderAddition* addition) {
  if (addition != nullptr) return PairDistancesBlock<true>(p, a, b, distances, out, n, undecided, addition);
  return PairDistancesBlock<false>(p, a, b, distances, out, n, undecided, nullptr);
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velmora {
HWY_EXPORT(DecideOnTarget);
HWY_EXPORT(PairDistancesOnTarget);

std::size_t DecideInverseSquares(const double* d, double* out, std::size_t n, std::uint16_t* undecided,
                                 InOrderAddition* addition) {
  return HWY_DYNAMIC_DISPATCH(DecideOnTarget)(d, out, n, undecided, addition);
}

std::size_t DecidePairDistances(const PairPositions& positions, int& a, int& b, double* distances, double* out,
                                std::size_t n, std::uint16_t* undecided, InOrderAddition* addition) {
  return HWY_DYNAMIC_DISPATCH(PairDistancesOnTarget)(positions, a, b, distances, out, n, undecided, addition);
}

void InverseSquaresAt(const double* d, const std::uint16_t* indices, std::size_t count, double* values) {
  for (std::size_t j = 0; j < count; ++j) values[j] = std::pow(d[indices[j]], -2.0);
}
}  // namespace velmora
#endif
