// The pair kernel, compiled once per instruction set by Highway. Only
// correctly rounded operations (add, subtract, multiply, divide, square root)
// are used, each where the literal derivative (reference/literal_multi_body.cpp)
// has it, and the build keeps them unfused, so every target gives the same
// bits. The one exception is the
// division of a pair's terms by their cube, which may take one division and
// fused multiply-adds whose result is the division's
// (shared_divisor_quotients-inl.h).

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multi_body/pair_kernel.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pair_kernel.h"
#include "pair_quotients.h"
#include "preconditions.h"
#include "shared_divisor_quotients-inl.h"

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Pair (a, b), a < b, in scalar code, for the pairs at the end of a run that
// do not fill a vector: its difference xb - xa, yb - ya, its distance and
// the distance's cube.
struct ScalarGeometry {
  double dx, dy, r, cube;
};

ScalarGeometry PairGeometry(const MultiBodyPairWork& w, int a, int b) {
  const double dx = w.x[b] - w.x[a];
  const double dy = w.y[b] - w.y[a];
  const double r = std::sqrt(dx * dx + dy * dy);
  return {dx, dy, r, r * r * r};
}

// Body b takes pair (a, b)'s term by subtraction.
void SubtractTerm(const MultiBodyPairWork& w, int a, int b, const ScalarGeometry& g) {
  w.ax[b] = w.ax[b] - w.mass[a] * g.dx / g.cube;
  w.ay[b] = w.ay[b] - w.mass[a] * g.dy / g.cube;
}

// Both bodies of pair (a, b) take its terms; a's sums are sumX, sumY.
void ScalarPair(const MultiBodyPairWork& w, int a, int b, double& sumX, double& sumY) {
  const ScalarGeometry g = PairGeometry(w, a, b);
  SubtractTerm(w, a, b, g);
  sumX = w.mass[b] * g.dx / g.cube + sumX;
  sumY = w.mass[b] * g.dy / g.cube + sumY;
}

// Rows taken together: their sums sit side by side in the lanes of one short
// vector, so that the terms of a block of bodies b, once transposed, are added
// to all of them by one vector addition per b, in increasing b.
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
constexpr int kRows = 4;
#elif HWY_TARGET == HWY_SCALAR
constexpr int kRows = 1;
#else
constexpr int kRows = 2;  // every other target has 128-bit vectors at least
#endif

// The terms of kRows rows of one block, each row's vector over b in memory,
// transposed into out: kRows values per b, rows in order. (Scalable vectors
// cannot be array elements, so the rows' vectors pass through memory; it is
// the first-level cache, and the loads are the stores just made.)
template <class D>
HWY_INLINE void StoreTransposed(D d, const double (*rows)[hn::MaxLanes(D())], double* out) {
  if constexpr (kRows == 4)
    hn::StoreInterleaved4(hn::Load(d, rows[0]), hn::Load(d, rows[1]), hn::Load(d, rows[2]), hn::Load(d, rows[3]), d,
                          out);
  else if constexpr (kRows == 2)
    hn::StoreInterleaved2(hn::Load(d, rows[0]), hn::Load(d, rows[1]), d, out);
  else
    hn::Store(hn::Load(d, rows[0]), d, out);
}

// Rows a .. a + kRows - 1 over the bodies b in [begin, end), begin beyond the
// last of them: each body b takes the rows' terms in row order, and each row's
// sums continue from ax, ay in increasing b.
template <bool kOneDivision>
void RowGroup(const MultiBodyPairWork& w, int a, int begin, int end) {
  const hn::ScalableTag<double> d;
  const hn::CappedTag<double, kRows> dRows;
  constexpr std::size_t kMaxLanes = hn::MaxLanes(d);
  const int lanes = static_cast<int>(hn::Lanes(d));
  HWY_ALIGN double rowTermsX[kRows][kMaxLanes];
  HWY_ALIGN double rowTermsY[kRows][kMaxLanes];
  HWY_ALIGN double transposed[2][kRows * kMaxLanes];
  auto sumX = hn::LoadU(dRows, w.ax + a);
  auto sumY = hn::LoadU(dRows, w.ay + a);
  int b = begin;
  for (; b + lanes <= end; b += lanes) {
    const auto xb = hn::LoadU(d, w.x + b), yb = hn::LoadU(d, w.y + b), mb = hn::LoadU(d, w.mass + b);
    auto sumBX = hn::LoadU(d, w.ax + b), sumBY = hn::LoadU(d, w.ay + b);
    for (int k = 0; k < kRows; ++k) {
      const auto dx = hn::Sub(xb, hn::Set(d, w.x[a + k])), dy = hn::Sub(yb, hn::Set(d, w.y[a + k]));
      const auto r = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
      const auto cube = hn::Mul(hn::Mul(r, r), r);
      const auto ma = hn::Set(d, w.mass[a + k]);
      // The terms bodies b take from row a + k, then those row a + k takes.
      auto forBX = hn::Mul(ma, dx), forBY = hn::Mul(ma, dy);
      auto forAX = hn::Mul(mb, dx), forAY = hn::Mul(mb, dy);
      DivideBySharedDivisor<kOneDivision>(d, DivisorNotZero(d, cube), cube, forBX, forBY, forAX, forAY);
      sumBX = hn::Sub(sumBX, forBX);
      sumBY = hn::Sub(sumBY, forBY);
      hn::Store(forAX, d, rowTermsX[k]);
      hn::Store(forAY, d, rowTermsY[k]);
    }
    hn::StoreU(sumBX, d, w.ax + b);
    hn::StoreU(sumBY, d, w.ay + b);
    StoreTransposed(d, rowTermsX, transposed[0]);
    StoreTransposed(d, rowTermsY, transposed[1]);
    for (std::size_t j = 0; j < static_cast<std::size_t>(lanes); ++j) {
      sumX = hn::Add(hn::Load(dRows, transposed[0] + j * kRows), sumX);
      sumY = hn::Add(hn::Load(dRows, transposed[1] + j * kRows), sumY);
    }
  }
  hn::StoreU(sumX, dRows, w.ax + a);
  hn::StoreU(sumY, dRows, w.ay + a);
  for (; b < end; ++b)
    for (int k = 0; k < kRows; ++k) ScalarPair(w, a + k, b, w.ax[a + k], w.ay[a + k]);
}

// Row a alone over the bodies b in [begin, end).
void OneRow(const MultiBodyPairWork& w, int a, int begin, int end) {
  for (int b = begin; b < end; ++b) ScalarPair(w, a, b, w.ax[a], w.ay[a]);
}

// The pairs this thread's block has reported so far (a block runs on one
// thread from start to end).
thread_local std::uint64_t reportedPairs = 0;

// Between stretches of work: adds the pairs just done to a watched step's
// progress and says whether to go on. Unwatched work always goes on.
bool KeepGoing(const MultiBodyPairWork& w, std::uint64_t pairsDone) {
  if (w.progress == nullptr) return true;
  w.progress->AddDone(pairsDone);
  reportedPairs += pairsDone;
  if (w.stopped->load(std::memory_order_relaxed) || StepShouldStop(w.progress)) {
    w.stopped->store(true, std::memory_order_relaxed);
    return false;
  }
  return true;
}

// Every pair among the bodies [lo, hi), each computed once for both bodies:
// rows in groups, each group's own pairs first in row order, then its run
// over the bodies after it.
template <bool kOneDivision>
bool Triangle(const MultiBodyPairWork& w, int lo, int hi) {
  int a = lo;
  for (; a + kRows < hi; a += kRows) {
    for (int i = 0; i < kRows; ++i)
      for (int j = i + 1; j < kRows; ++j) ScalarPair(w, a + i, a + j, w.ax[a + i], w.ay[a + i]);
    RowGroup<kOneDivision>(w, a, a + kRows, hi);
    if (!KeepGoing(w, static_cast<std::uint64_t>(kRows) * (hi - a))) return false;
  }
  for (; a + 1 < hi; ++a) OneRow(w, a, a + 1, hi);
  return true;
}

// The pairs (a, b) with a in [lo, hi) and b in [hi, N), as bodies a see them:
// a in vector lanes, b in increasing order, each lane adding m[b] (xb - xa) /
// cube to its sums.
template <bool kOneDivision>
bool PairsWithLaterBodies(const MultiBodyPairWork& w, int lo, int hi) {
  const hn::ScalableTag<double> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int n = w.count;
  int a = lo;
  for (; a + lanes <= hi; a += lanes) {
    const auto xa = hn::LoadU(d, w.x + a), ya = hn::LoadU(d, w.y + a);
    auto sumX = hn::LoadU(d, w.ax + a), sumY = hn::LoadU(d, w.ay + a);
    for (int b = hi; b < n; ++b) {
      const auto dx = hn::Sub(hn::Set(d, w.x[b]), xa), dy = hn::Sub(hn::Set(d, w.y[b]), ya);
      const auto r = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
      const auto cube = hn::Mul(hn::Mul(r, r), r);
      const auto mb = hn::Set(d, w.mass[b]);
      auto termX = hn::Mul(mb, dx), termY = hn::Mul(mb, dy);
      DivideBySharedDivisor<kOneDivision>(d, DivisorNotZero(d, cube), cube, termX, termY);
      sumX = hn::Add(termX, sumX);
      sumY = hn::Add(termY, sumY);
    }
    hn::StoreU(sumX, d, w.ax + a);
    hn::StoreU(sumY, d, w.ay + a);
    if (!KeepGoing(w, static_cast<std::uint64_t>(lanes) * (n - hi))) return false;
  }
  for (; a < hi; ++a) {
    for (int b = hi; b < n; ++b) {
      const ScalarGeometry g = PairGeometry(w, a, b);
      w.ax[a] = w.mass[b] * g.dx / g.cube + w.ax[a];
      w.ay[a] = w.mass[b] * g.dy / g.cube + w.ay[a];
    }
  }
  return true;
}

// The pairs (a, b) with a in [0, lo) and b in [lo, hi), as bodies b see them:
// b in vector lanes, a in increasing order, each lane subtracting m[a] (xb -
// xa) / cube from its sums.
template <bool kOneDivision>
bool PairsWithEarlierBodies(const MultiBodyPairWork& w, int lo, int hi) {
  const hn::ScalableTag<double> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  int b = lo;
  for (; b + lanes <= hi; b += lanes) {
    const auto xb = hn::LoadU(d, w.x + b), yb = hn::LoadU(d, w.y + b);
    auto sumX = hn::LoadU(d, w.ax + b), sumY = hn::LoadU(d, w.ay + b);
    for (int a = 0; a < lo; ++a) {
      const auto dx = hn::Sub(xb, hn::Set(d, w.x[a])), dy = hn::Sub(yb, hn::Set(d, w.y[a]));
      const auto r = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
      const auto cube = hn::Mul(hn::Mul(r, r), r);
      const auto ma = hn::Set(d, w.mass[a]);
      auto termX = hn::Mul(ma, dx), termY = hn::Mul(ma, dy);
      DivideBySharedDivisor<kOneDivision>(d, DivisorNotZero(d, cube), cube, termX, termY);
      sumX = hn::Sub(sumX, termX);
      sumY = hn::Sub(sumY, termY);
    }
    hn::StoreU(sumX, d, w.ax + b);
    hn::StoreU(sumY, d, w.ay + b);
    if (!KeepGoing(w, static_cast<std::uint64_t>(lanes) * lo)) return false;
  }
  for (; b < hi; ++b)
    for (int a = 0; a < lo; ++a) SubtractTerm(w, a, b, PairGeometry(w, a, b));
  return true;
}

// The three stretches of a block's work, in the order its bodies' sums take
// their terms (pair_kernel.h).
template <bool kOneDivision>
bool BlockWith(const MultiBodyPairWork& w, int lo, int hi) {
  return PairsWithEarlierBodies<kOneDivision>(w, lo, hi) && Triangle<kOneDivision>(w, lo, hi) &&
         PairsWithLaterBodies<kOneDivision>(w, lo, hi);
}

// Every pair of the work in one triangle, with one division per pair or four:
// what the start-up timing compares.
void WholeTriangle(const MultiBodyPairWork& w, bool oneDivision) {
  if (oneDivision)
    Triangle<true>(w, 0, w.count);
  else
    Triangle<false>(w, 0, w.count);
}

PairQuotientMethod MethodOnTarget() {
  if constexpr (!kHasOneDivision) {
    return PairQuotientMethod::kFourDivisions;
  } else {
    const PairQuotientMethod forced = ForcedPairQuotientMethod();
    if (forced != PairQuotientMethod::kAuto) return forced;
    static const PairQuotientMethod timed = FasterPairQuotientMethod(WholeTriangle);
    return timed;
  }
}

// One division per pair needs bodies whose terms fall in its operand range
// (shared_divisor_quotients-inl.h); then only a zero distance sends a vector
// to the divisions. Every part checks all bodies, and so all agree.
bool BlockOnTarget(const MultiBodyPairWork& w, int lo, int hi) {
  if constexpr (kHasOneDivision) {
    if (MethodOnTarget() == PairQuotientMethod::kOneDivision && BodiesSuitOneDivision(w.x, w.y, w.mass, w.count))
      return BlockWith<true>(w, lo, hi);
  }
  return BlockWith<false>(w, lo, hi);
}

// A watched block polls before it starts, and reports at its end what its
// polls along the way have not: every block's whole work, however few
// bodies it has.
bool Block(const MultiBodyPairWork& w, int lo, int hi) {
  if (w.progress == nullptr) return BlockOnTarget(w, lo, hi);
  if (!KeepGoing(w, 0)) return false;
  reportedPairs = 0;
  if (!BlockOnTarget(w, lo, hi)) return false;
  const std::uint64_t pairs = PairsOfBlock(static_cast<std::uint64_t>(w.count), static_cast<std::uint64_t>(hi - lo));
  if (pairs > reportedPairs) w.progress->AddDone(pairs - reportedPairs);
  return true;
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velmora {
HWY_EXPORT(Block);
HWY_EXPORT(MethodOnTarget);

bool RunPairBlock(const MultiBodyPairWork& work, int lo, int hi) {
  VELMORA_EXPECTS(0 <= lo && lo <= hi && hi <= work.count);
  VELMORA_EXPECTS(work.progress == nullptr || work.stopped != nullptr);
  return HWY_DYNAMIC_DISPATCH(Block)(work, lo, hi);
}

PairQuotientMethod PairKernelQuotientMethod() { return HWY_DYNAMIC_DISPATCH(MethodOnTarget)(); }
}  // namespace velmora
#endif
