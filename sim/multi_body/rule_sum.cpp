// The adaptive rule's in-order sum on several threads, with the bits of the
// loop `s = 0; for each term t in order: s = s + t`.
//
// Why integer arithmetic gives the loop's bits. Every term t = pow(d, -2) is
// +0, positive, +inf or NaN, so the running sum s never decreases. Take a
// binade [2^e, 2^(e+1)) with e >= -1022: every double in it, and 2^(e+1)
// itself, is an integer multiple of u = 2^(e-52), s = S u with S an integer in
// [2^52, 2^53]. For a finite t >= 0, t / u is exact (a power-of-two scale; if
// it underflows, t / u < 2^-1000 and nothing below rounds differently), and
// s + t = (S + t/u) u. If S + t/u < 2^53 + 1/2, the doubles nearest to it are
// the multiples of u around it (above 2^(e+1) the next double is 2^(e+1) + 2u,
// which is farther), so fl(s + t) = (S + rho) u with rho = t/u rounded to the
// nearest integer, unless t/u ends in exactly one half: only then does the
// result depend on S (the tie goes to the even one of S + floor(t/u) and
// S + floor(t/u) + 1). Over a stretch of terms t_1 .. t_m without such a tie
// and with S + rho_1 + ... + rho_m <= 2^53, every partial sum is at most 2^53
// (all rho >= 0), so every addition in the stretch is of this kind and
//   the loop's s after the stretch = (S + rho_1 + ... + rho_m) u,
// whatever order the rho were computed and added in. The rho are integers
// below 2^53 and their sum is checked to be at most 2^53 - S, so adding them
// in doubles, lane by lane and then across lanes, is exact (a partial sum
// that reached 2^53 would leave the total at 2^53 or above, and the stretch is
// refused). rho = 0 for t < u/2, also where t is subnormal or zero.
//
// The bookkeeping. The terms are split into fixed segments (kSegmentTerms or
// more, so that there are never more segments than bodies; the split does not
// depend on the thread count). The work runs in three passes:
//   1. in parallel, a rough sum of each segment's terms, 1/(dx^2 + dy^2) in
//      any order: its prefix sums predict the binade the running sum starts
//      each segment in;
//   2. in parallel, each segment's exact terms (inverse_squares.h) and their
//      rho in units of the predicted binade, the sum of the rho, and whether
//      every term was finite and fit: no tie, t/u below 2^53;
//   3. on the calling thread, the segments in order with the exact s: a
//      segment whose prediction holds (s lies in the predicted binade), whose
//      terms all fit and whose sum keeps S at most 2^53 is taken as
//      (S + sum of rho) u; any other is added again term by term with plain
//      additions, which also raise the loop's own flags. Where s is +inf or
//      NaN, a segment of finite terms leaves it as it is, as the loop's
//      additions would, without a flag.
// On one thread passes 1 and 2 are left out and every segment is added term by
// term. A wrong prediction (the rough sum beside a power of two, a crossing into the
// next binade inside a segment, the first segment, which starts at zero)
// costs the time of one segment's plain additions, never bits. Binades below
// 2^-970 are not predicted (their scale 2^(52-e) would overflow): such sums
// are added term by term.
//
// The flags. A finite term t = pow(d, -2) raises no error flag; pow's flags
// for +inf (division by zero, overflow) and the additions' overflow arise
// only in segments that are added term by term, on the calling thread, where
// they are collected. Passes 1 and 2 raise what they raise on their threads
// (computing the distances again, scaling huge terms), and it is dropped.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multi_body/rule_sum.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "floating_point_error.h"
#include "inverse_squares.h"
#include "pair_order.h"
#include "preconditions.h"
#include "rule_sum.h"
#include "worker_pool.h"

#ifndef VELMORA_RULE_SUM_SEGMENT_UNITS
#define VELMORA_RULE_SUM_SEGMENT_UNITS
namespace velmora {
// What pass 2 finds in a run of exact terms.
struct TermUnits {
  double units = 0.0;   // the sum of their rho; meaningful only if `fit`
  bool fit = false;     // every t / u finite, below 2^53 and not ending in one half
  bool finite = false;  // every term finite
};
}  // namespace velmora
#endif

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Pass 1 over n pair terms from pair (a, b) on: the sum of 1/(dx^2 + dy^2),
// lanes first. Only a prediction: its rounding and its flags do not matter.
double RoughPairSumOnTarget(const PairPositions& p, int a, int b, std::uint64_t n) {
  const hn::ScalableTag<double> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const auto one = hn::Set(d, 1.0);
  auto sums = hn::Zero(d);
  double tail = 0.0;
  while (n > 0) {
    const int end = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(p.n), b + n));
    n -= static_cast<std::uint64_t>(end - b);
    const auto xa = hn::Set(d, p.x[a]), ya = hn::Set(d, p.y[a]);
    for (; b + lanes <= end; b += lanes) {
      const auto dx = hn::Sub(hn::LoadU(d, p.x + b), xa), dy = hn::Sub(hn::LoadU(d, p.y + b), ya);
      sums = hn::Add(sums, hn::Div(one, hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy))));
    }
    for (; b < end; ++b) {
      const double dx = p.x[b] - p.x[a], dy = p.y[b] - p.y[a];
      tail += 1.0 / (dx * dx + dy * dy);
    }
    ++a;
    b = a + 1;
  }
  return hn::GetLane(hn::SumOfLanes(d, sums)) + tail;
}

// Pass 1 over given distances.
double RoughSumOnTarget(const double* distances, std::uint64_t n) {
  double sum = 0.0;
  for (std::uint64_t k = 0; k < n; ++k) sum += 1.0 / (distances[k] * distances[k]);
  return sum;
}

// Pass 2 over n exact terms, in units u = 1 / scale.
template <class D>
HWY_INLINE void AddUnits(D d, hn::Vec<D> t, hn::Vec<D> scale, hn::Vec<D>& units, hn::Mask<D>& fit,
                         hn::Mask<D>& finite) {
  const hn::RebindToUnsigned<D> du;
  const auto q = hn::Mul(t, scale);
  // As unsigned integers, so that no comparison can raise "invalid": a
  // negative value, +inf and NaN all lie at or above the bits of 2^53.
  const auto inRange = hn::RebindMask(d, hn::Lt(hn::BitCast(du, q), hn::Set(du, std::bit_cast<std::uint64_t>(0x1p53))));
  const auto tFinite =
      hn::RebindMask(d, hn::Lt(hn::BitCast(du, t), hn::Set(du, std::bit_cast<std::uint64_t>(HUGE_VAL))));
  const auto safeQ = hn::IfThenElseZero(inRange, q);
  const auto tie = hn::Eq(hn::Sub(safeQ, hn::Floor(safeQ)), hn::Set(d, 0.5));
  fit = hn::And(fit, hn::AndNot(tie, inRange));
  finite = hn::And(finite, tFinite);
  units = hn::Add(units, hn::Round(safeQ));
}

TermUnits UnitsOnTarget(const double* terms, std::size_t n, double scale) {
  const hn::ScalableTag<double> d;
  const hn::CappedTag<double, 1> d1;
  const std::size_t lanes = hn::Lanes(d);
  auto units = hn::Zero(d);
  auto fit = hn::FirstN(d, lanes), finite = fit;
  auto units1 = hn::Zero(d1);
  auto fit1 = hn::FirstN(d1, 1), finite1 = fit1;
  std::size_t k = 0;
  for (; k + lanes <= n; k += lanes) AddUnits(d, hn::LoadU(d, terms + k), hn::Set(d, scale), units, fit, finite);
  for (; k < n; ++k) AddUnits(d1, hn::Set(d1, terms[k]), hn::Set(d1, scale), units1, fit1, finite1);
  return {hn::GetLane(hn::SumOfLanes(d, units)) + hn::GetLane(units1), hn::AllTrue(d, fit) && hn::AllTrue(d1, fit1),
          hn::AllTrue(d, finite) && hn::AllTrue(d1, finite1)};
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velmora {
HWY_EXPORT(RoughPairSumOnTarget);
HWY_EXPORT(RoughSumOnTarget);
HWY_EXPORT(UnitsOnTarget);

namespace {

constexpr int kNoBinade = INT32_MIN;
// The lowest binade whose scale 2^(52 - e) is a double.
constexpr int kLowestPredictedBinade = -970;

// e for s in [2^e, 2^(e+1)), or kNoBinade for zero, subnormals, binades too
// low to predict, +inf and NaN.
int BinadeOf(double s) {
  const auto bits = std::bit_cast<std::uint64_t>(s);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if ((bits >> 63) != 0 || biased == 0 || biased == 0x7ff) return kNoBinade;
  const int e = biased - 1023;
  return e < kLowestPredictedBinade ? kNoBinade : e;
}

// Where the terms come from.
struct TermSource {
  const double* given;      // distances given, or null
  PairPositions positions;  // otherwise the pair distances of these bodies
  std::uint64_t count;      // terms
  // No distance can raise an error flag, so that pow's flags need not be
  // told apart from the distances' (DistancesRaiseNoError).
  bool quietDistances;
};

// Every coordinate finite and below 2^510 in magnitude: no difference,
// square or sum of squares of the distances can overflow or be invalid
// (underflow is quiet), so computing them raises no error flag. Tested on
// the bits, so that a NaN raises no "invalid" here either.
bool DistancesRaiseNoError(const double* x, const double* y, int n) {
  const auto small = [](double v) {
    return (std::bit_cast<std::uint64_t>(v) & ~(std::uint64_t{1} << 63)) < std::bit_cast<std::uint64_t>(0x1p510);
  };
  return std::all_of(x, x + n, small) && std::all_of(y, y + n, small);
}

// Up to kSegmentTerms exact terms and what computing them needs.
struct Chunk {
  std::array<double, kSegmentTerms> distances;
  std::array<double, kSegmentTerms> terms;
  std::array<std::uint16_t, UndecidedRoom(kSegmentTerms)> undecided;
  std::array<double, kSegmentTerms> values;
};
static_assert(kSegmentTerms <= kMaxVectorPass);

// Walks a run of terms chunk by chunk: chunk(terms, n) for each chunk of the
// exact terms first .. first + count, computed here. With powFlagsApart,
// returns the flags pow raised for them and drops those of computing the
// distances; otherwise leaves every flag raised and returns 0.
template <class PerChunk>
int ForEachChunk(const TermSource& source, std::uint64_t first, std::uint64_t count, Chunk& chunk, bool powFlagsApart,
                 PerChunk perChunk) {
  VELMORA_EXPECTS(first <= source.count && count <= source.count - first);
  int powFlags = 0;
  PairPlace pair{0, 1};
  if (source.given == nullptr) pair = PairAt(static_cast<std::uint64_t>(source.positions.n), first);
  for (std::uint64_t done = 0; done < count;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kSegmentTerms, count - done));
    const double* distances = nullptr;
    std::size_t undecided = 0;
    if (source.given != nullptr) {
      distances = source.given + first + done;
      undecided = DecideInverseSquares(distances, chunk.terms.data(), n, chunk.undecided.data());
    } else {
      distances = chunk.distances.data();
      undecided = DecidePairDistances(source.positions, pair.i, pair.j, chunk.distances.data(), chunk.terms.data(), n,
                                      chunk.undecided.data());
    }
    if (powFlagsApart) {
      ClearFloatingPointFlags();
      InverseSquaresAt(distances, chunk.undecided.data(), undecided, chunk.values.data());
      powFlags |= TakeFloatingPointFlags();
    } else {
      InverseSquaresAt(distances, chunk.undecided.data(), undecided, chunk.values.data());
    }
    PlaceAt(chunk.terms.data(), chunk.undecided.data(), undecided, chunk.values.data());
    perChunk(static_cast<const double*>(chunk.terms.data()), n);
    done += n;
  }
  return powFlags;
}

// The terms first .. first + count added to s one after another, each
// chunk's additions taken along by the vector pass over the next
// (InOrderAddition), where the chain of their latencies costs little beside
// the vector work. For distances that raise no error flag: every flag raised
// here is then pow's or the additions', as in the loop. afterChunk(n) is
// called after each chunk of n terms is decided; when it returns false the
// additions stop there.
template <class AfterChunk>
double AddInOrderAlongThePasses(const TermSource& source, std::uint64_t first, std::uint64_t count,
                                std::array<Chunk, 2>& chunks, double s, AfterChunk afterChunk) {
  VELMORA_EXPECTS(source.quietDistances && first <= source.count && count <= source.count - first);
  PairPlace pair{0, 1};
  if (source.given == nullptr) pair = PairAt(static_cast<std::uint64_t>(source.positions.n), first);
  const Chunk* previous = nullptr;
  std::size_t previousCount = 0;
  for (std::uint64_t done = 0, index = 0; done < count; ++index) {
    Chunk& chunk = chunks[index % 2];
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kSegmentTerms, count - done));
    InOrderAddition addition{previous != nullptr ? previous->terms.data() : nullptr, previousCount, s};
    InOrderAddition* adding = previous != nullptr ? &addition : nullptr;
    const double* distances = nullptr;
    std::size_t undecided = 0;
    if (source.given != nullptr) {
      distances = source.given + first + done;
      undecided = DecideInverseSquares(distances, chunk.terms.data(), n, chunk.undecided.data(), adding);
    } else {
      distances = chunk.distances.data();
      undecided = DecidePairDistances(source.positions, pair.i, pair.j, chunk.distances.data(), chunk.terms.data(), n,
                                      chunk.undecided.data(), adding);
    }
    s = addition.sum;
    InverseSquaresAt(distances, chunk.undecided.data(), undecided, chunk.values.data());
    PlaceAt(chunk.terms.data(), chunk.undecided.data(), undecided, chunk.values.data());
    previous = &chunk;
    previousCount = n;
    done += n;
    if (!afterChunk(n)) return s;
  }
  for (std::size_t k = 0; k < previousCount; ++k) s = s + previous->terms[k];
  return s;
}

struct Segment {
  double rough = 0.0;      // pass 1
  int binade = kNoBinade;  // predicted from the rough sums before it
  TermUnits units;         // pass 2, in units of that binade
};

static_assert(sizeof(Segment) <= kRuleSumBytesPerSegment);

// The segments of a sum: kSegmentTerms terms or more each, so that bodies
// bodies have at most as many segments as bodies (a segment's record is
// counted in the model's memory per body).
std::uint64_t SegmentLength(std::uint64_t terms, std::uint64_t bodies) {
  if (bodies == 0) return kSegmentTerms;
  const std::uint64_t perBody = (terms + bodies - 1) / bodies;
  return std::max<std::uint64_t>(kSegmentTerms, (perBody + kSegmentTerms - 1) / kSegmentTerms * kSegmentTerms);
}

// Passes 1 and 2, the segments handed out a run at a time to whichever thread
// asks next: the results do not depend on who computes what. A run of
// several segments keeps the shared counter and the records' cache lines
// from passing between the parts at every segment.
struct ParallelPass {
  const TermSource& source;
  std::vector<Segment>& segments;
  std::uint64_t length;
  bool rough;  // pass 1, else pass 2
  StepProgress* progress;
  std::atomic<bool>* stopped;
  std::uint64_t run;  // segments handed out at a time
  std::atomic<std::uint64_t> next{0};

  std::uint64_t First(std::uint64_t segment) const { return segment * length; }
  std::uint64_t Length(std::uint64_t segment) const { return std::min(length, source.count - First(segment)); }

  void Run() {
    Chunk chunk;  // NOLINT(cppcoreguidelines-pro-type-member-init): scratch, written before it is read
    for (;;) {
      const std::uint64_t begin = next.fetch_add(run, std::memory_order_relaxed);
      if (begin >= segments.size()) return;
      const std::uint64_t end = std::min<std::uint64_t>(begin + run, segments.size());
      for (std::uint64_t segment = begin; segment < end; ++segment)
        if (!RunSegment(segment, chunk)) return;
    }
  }

  // Returns false when the step was cancelled.
  bool RunSegment(std::uint64_t segment, Chunk& chunk) {
    if (stopped != nullptr && stopped->load(std::memory_order_relaxed)) return false;
    Segment& record = segments[segment];
    const std::uint64_t first = First(segment), count = Length(segment);
    if (rough) {
      if (source.given != nullptr) {
        record.rough = HWY_DYNAMIC_DISPATCH(RoughSumOnTarget)(source.given + first, count);
      } else {
        const PairPlace pair = PairAt(static_cast<std::uint64_t>(source.positions.n), first);
        record.rough = HWY_DYNAMIC_DISPATCH(RoughPairSumOnTarget)(source.positions, pair.i, pair.j, count);
      }
    } else {
      const double scale = record.binade == kNoBinade ? 1.0 : std::ldexp(1.0, 52 - record.binade);
      TermUnits total{0.0, record.binade != kNoBinade, true};
      ForEachChunk(source, first, count, chunk, false, [&](const double* terms, std::size_t n) {
        const TermUnits units = HWY_DYNAMIC_DISPATCH(UnitsOnTarget)(terms, n, scale);
        total.units += units.units;
        total.fit = total.fit && units.fit;
        total.finite = total.finite && units.finite;
      });
      record.units = total;
    }
    if (progress != nullptr && stopped != nullptr) {
      progress->AddDone(count);
      if (StepShouldStop(progress)) stopped->store(true, std::memory_order_relaxed);
    }
    return true;
  }

  static void RunShare(void* pass) { static_cast<ParallelPass*>(pass)->Run(); }
};

RuleSum Sum(const TermSource& source, std::uint64_t bodies, int parts, StepProgress* progress,
            std::atomic<bool>* stopped) {
  // The passes' flags are dropped, the loop's are returned: the caller's
  // come back as they were.
  const SavedFloatingPointFlags saved;
  const std::uint64_t length = SegmentLength(source.count, bodies);
  std::vector<Segment> segments((source.count + length - 1) / length);
  // A single segment starts at zero and is added term by term anyway; on one
  // thread the plain additions, a chunk at a time, cost less than the passes.
  const bool sequential = segments.size() <= 1 || parts <= 1;
  if (!sequential) {
    // About eight runs a part: enough to even out parts that start late.
    const std::uint64_t run = std::max<std::uint64_t>(1, segments.size() / (8 * static_cast<std::uint64_t>(parts)));
    ParallelPass roughPass{source, segments, length, true, progress, stopped, run};
    RunShared(ParallelPass::RunShare, &roughPass, parts);
    double before = 0.0;
    for (Segment& segment : segments) {
      segment.binade = BinadeOf(before);
      before += segment.rough;
    }
    ParallelPass unitsPass{source, segments, length, false, progress, stopped, run};
    RunShared(ParallelPass::RunShare, &unitsPass, parts);
    if (stopped != nullptr && stopped->load(std::memory_order_relaxed)) return {};
  }
  ClearFloatingPointFlags();
  double s = 0.0;
  int flags = 0;
  std::array<Chunk, 2> chunks;  // NOLINT(cppcoreguidelines-pro-type-member-init): scratch, written before it is read
  const bool watched = progress != nullptr && stopped != nullptr;
  // Without the passes every term is added one after another: a watched step
  // is told of the work and polled at each chunk.
  if (sequential && source.quietDistances) {
    s = AddInOrderAlongThePasses(source, 0, source.count, chunks, s, [&](std::size_t n) {
      if (!watched) return true;
      progress->AddDone(2 * n);
      if (!StepShouldStop(progress)) return true;
      stopped->store(true, std::memory_order_relaxed);
      return false;
    });
    if (watched && stopped->load(std::memory_order_relaxed)) return {};
    ComputeBeforeFlagTest(s);
    return {s, TakeFloatingPointFlags()};
  }
  for (std::uint64_t index = 0; index < segments.size(); ++index) {
    const std::uint64_t first = index * length, count = std::min(length, source.count - first);
    if (sequential && watched) {
      if (StepShouldStop(progress)) {
        stopped->store(true, std::memory_order_relaxed);
        return {};
      }
      progress->AddDone(2 * count);
    }
    const Segment& segment = segments[index];
    const int binade = BinadeOf(s);
    if (segment.units.fit && binade != kNoBinade && binade == segment.binade) {
      const auto start = static_cast<std::uint64_t>(s * std::ldexp(1.0, 52 - binade));
      const auto units = static_cast<std::uint64_t>(segment.units.units);
      if (segment.units.units < 0x1p53 && start + units <= (std::uint64_t{1} << 53)) {
        s = static_cast<double>(start + units) * std::ldexp(1.0, binade - 52);
        continue;
      }
    } else if (!std::isfinite(s) && segment.units.finite) {
      continue;
    }
    if (source.quietDistances) {
      s = AddInOrderAlongThePasses(source, first, count, chunks, s, [](std::size_t) { return true; });
      continue;
    }
    // pow's flags taken apart from the distances', the additions' around them.
    flags |= ForEachChunk(source, first, count, chunks[0], true, [&](const double* terms, std::size_t n) {
      ClearFloatingPointFlags();
      // In a local, so that it stays in a register.
      double sum = s;
      for (std::size_t k = 0; k < n; ++k) sum = sum + terms[k];
      ComputeBeforeFlagTest(sum);
      s = sum;
      flags |= TakeFloatingPointFlags();
    });
  }
  ComputeBeforeFlagTest(s);
  return {s, flags | TakeFloatingPointFlags()};
}

}  // namespace

RuleSum SumOfInverseSquaredPairDistances(const double* x, const double* y, int n, int parts, StepProgress* progress,
                                         std::atomic<bool>* stopped) {
  const TermSource source{
      nullptr, {x, y, n}, PairCount(static_cast<std::uint64_t>(std::max(n, 0))), DistancesRaiseNoError(x, y, n)};
  return Sum(source, static_cast<std::uint64_t>(std::max(n, 0)), parts, progress, stopped);
}

RuleSum SumOfInverseSquaresOf(const double* d, std::size_t count, int parts) {
  return Sum(TermSource{d, {}, count, true}, 0, parts, nullptr, nullptr);
}

}  // namespace velmora
#endif
