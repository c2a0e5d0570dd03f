// The rule's sum against the literal loop it stands for: pow(d, -2) added one
// term at a time from left to right, bit for bit and with its flags, whatever
// the segments, the thread count and the vector target, over distances given
// or computed as it goes.

#include "multi_body/rule_sum.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "floating_point_error.h"
#include "multi_body/threads.h"
#include "scoped_kernel_choice.h"
#include "vector_target.h"

namespace velmora {

namespace {

double LiteralSum(const std::vector<double>& d) {
  double sum = 0.0;
  for (double value : d) sum = sum + std::pow(value, -2.0);
  return sum;
}

// The literal loop's flags: what pow and the additions raise.
RuleSum LiteralRuleSum(const std::vector<double>& d) {
  const SavedFloatingPointFlags saved;
  ClearFloatingPointFlags();
  const double sum = LiteralSum(d);
  return {sum, ErrorFlagsRaised()};
}

// The thread counts every sum is checked on: forced counts above the CPUs
// included, the parts then taking turns.
constexpr int kPartCounts[] = {1, 2, 3, 7, 15};

double Sum(const std::vector<double>& d, int parts = 1) { return SumOfInverseSquaresOf(d.data(), d.size(), parts).sum; }

// The sum goes strictly left to right: after a first term of 1, each term of
// 2^-54 is less than half an ulp and vanishes, so the sum stays 1; any
// regrouping (per chunk, per thread, pairwise) would add the small terms up
// first and end above 1.
TEST(SumOfInverseSquares, AddsInOrder) {
  std::vector<double> d(50'000, 0x1p27);
  d[0] = 1.0;
  EXPECT_EQ(Sum(d), 1.0);
}

// Regrouping is not all: two neighbouring terms swapped must show too. Two
// terms of 1 make the sum 2, where the doubles lie u = 2^-51 apart; then come
// pairs of a tie t = u/2 (exact) and c, about 3u. From an even multiple of u,
// t then c adds 3u: t rounds to even and vanishes, c makes the sum odd; c then
// t adds 4u: t meets an odd sum and rounds up. From an odd multiple it is the
// other way round. So the pairs alternate (t, c), (c, t), ..., each raising
// the literal sum by 3u, and a pair added the other way round raises it by 4u
// and puts every later pair out of step, each then also adding 4u until
// another swapped pair puts them back: a swap always leaves the sum higher.
// Between the pairs lie zeros (d = +inf); they and the ties are left to pow,
// c is decided in vector lanes. The pairs start at every third position from
// 2 + phase, so that over the three phases one starts at every position from
// 2 on (at 0 and 1 the sum is 0 and order cannot show): at every chunk start
// and every lane. Seven chunks reuse the four slots of terms; the last is short.
TEST(SumOfInverseSquares, AddsNeighboursInOrderAcrossChunksAndLanes) {
  constexpr double kSpacing = 0x1p-51;                 // of the doubles in [2, 4)
  const double tieDistance = 0x1p26;                   // pow(d, -2) = u/2
  const double oddDistance = std::sqrt(0x1p51 / 3.0);  // pow(d, -2) about 3u
  constexpr std::size_t kCount = 6 * 2048 + 19;
  for (std::size_t phase = 0; phase < 3; ++phase) {
    std::vector<double> d(kCount, std::numeric_limits<double>::infinity());
    d[0] = d[1] = 1.0;
    std::size_t pairs = 0;
    for (std::size_t first = 2 + phase; first + 1 < kCount; first += 3, ++pairs) {
      d[first] = pairs % 2 == 0 ? tieDistance : oddDistance;
      d[first + 1] = pairs % 2 == 0 ? oddDistance : tieDistance;
    }
    const double literal = LiteralSum(d);
    ASSERT_EQ(literal, 2.0 + static_cast<double>(3 * pairs) * kSpacing) << "phase " << phase;
    for (std::int64_t target : VectorTargets()) {
      SCOPED_TRACE(std::string(VectorTargetName(target)) + ", phase " + std::to_string(phase));
      const ScopedKernelChoice choice(target, 1);
      const double sum = Sum(d);
      EXPECT_EQ(sum, literal) << std::hexfloat << sum << " against " << literal;
    }
  }
}

// The pair distances, computed as the sum needs them, are the literal ones:
// scattered bodies over many chunks and rows, every lane edge of a row's end
// among a few bodies, and a lone pair; and the same sum over the literal
// distances given.
TEST(SumOfInverseSquaredPairDistances, SumsTheLiteralDistancesInPairOrder) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
  for (int n : {2, 3, 9, 17, 33, 1000}) {
    std::vector<double> x(n), y(n), d;
    for (int i = 0; i < n; ++i) x[i] = coordinate(random), y[i] = coordinate(random);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        d.push_back(std::sqrt((x[j] - x[i]) * (x[j] - x[i]) + (y[j] - y[i]) * (y[j] - y[i])));
    const double literal = LiteralSum(d);
    for (std::int64_t target : VectorTargets()) {
      SCOPED_TRACE(std::string(VectorTargetName(target)) + ", N = " + std::to_string(n));
      const ScopedKernelChoice choice(target, 1);
      for (int parts : kPartCounts)
        EXPECT_EQ(SumOfInverseSquaredPairDistances(x.data(), y.data(), n, parts).sum, literal) << parts << " parts";
    }
    EXPECT_EQ(Sum(d), literal) << "over the literal distances";
  }
}

// The distances' own flags belong to the derivative, which computed them
// first: only the sum's are returned, and the caller's stay as they were. Positions 2^600 apart overflow the
// squares (+inf distances, whose terms are 0); a pair at one place gives the
// sum's own pole, pow(0, -2).
TEST(SumOfInverseSquaredPairDistances, RaisesTheSumsFlagsAlone) {
  const struct {
    const char* what;
    std::vector<double> x, y;
    int flags;
    double sum;
  } cases[] = {
      {"squares overflow", {0.0, 0x1p600, 1.0}, {0.0, 0.0, 0.0}, 0, 1.0},
      {"two at one place", {0.0, 0.0, 2.0}, {0.0, 0.0, 0.0}, FE_DIVBYZERO, std::numeric_limits<double>::infinity()},
      {"both", {0.0, 0.0, 0x1p600}, {0.0, 0.0, 0.0}, FE_DIVBYZERO, std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFloatingPointFlags();
    std::feraiseexcept(FE_INVALID);
    const RuleSum rule = SumOfInverseSquaredPairDistances(c.x.data(), c.y.data(), 3, 1);
    EXPECT_EQ(rule.sum, c.sum);
    EXPECT_EQ(rule.flags & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), c.flags);
    EXPECT_EQ(ErrorFlagsRaised(), FE_INVALID);
  }
}

// Sums that stress the integer bookkeeping, each over many segments on every
// thread count, against the literal loop's bits and flags: ties at every
// scale (power-of-two terms), crossings of a binade at a segment's edge and
// inside one, terms that dwarf the sum, a zero distance (+inf), NaN, a sum
// that overflows, a sum starting in the subnormals, and terms that vanish.
TEST(SumOfInverseSquares, MatchesTheLiteralLoopOnHardSums) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr std::size_t kLong = 9 * kSegmentTerms + 5;
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> unit(0.5, 2.0);
  const auto fill = [&](auto distance) {
    std::vector<double> d(kLong);
    for (std::size_t k = 0; k < kLong; ++k) d[k] = distance(k);
    return d;
  };
  const struct {
    const char* what;
    std::vector<double> d;
  } cases[] = {
      {"powers of two (ties)", fill([](std::size_t k) { return std::ldexp(1.0, static_cast<int>(k % 40) - 20); })},
      {"integers", fill([](std::size_t k) { return static_cast<double>(k % 997 + 1); })},
      {"spread over 2^-30 .. 2^30",
       fill([&](std::size_t) { return std::ldexp(unit(random), static_cast<int>(random() % 61) - 30); })},
      // 1.0 as every term until just before the second segment: the sum
      // reaches 2048 = 2^11 at the segment edge.
      {"a crossing at a segment edge", fill([](std::size_t k) { return k < kSegmentTerms ? 1.0 : 8.0; })},
      {"a large term inside", fill([](std::size_t k) { return k == 5 * kSegmentTerms + 7 ? 1e-100 : 1.0; })},
      {"a zero distance", fill([&](std::size_t k) { return k == 4 * kSegmentTerms + 3 ? 0.0 : unit(random); })},
      {"a NaN distance", fill([&](std::size_t k) { return k == 3 * kSegmentTerms ? std::nan("") : unit(random); })},
      {"an infinite distance", fill([&](std::size_t k) { return k % 5 == 0 ? kInf : unit(random); })},
      {"overflow", fill([](std::size_t k) { return k < 100 ? 1.0 : 1e-154; })},
      {"from the subnormals", fill([](std::size_t k) { return std::ldexp(1.0, 530 - static_cast<int>(k % 3)); })},
      {"vanishing terms", fill([](std::size_t k) { return k == 0 ? 1.0 : 0x1p40; })},
  };
  for (const auto& c : cases) {
    const RuleSum literal = LiteralRuleSum(c.d);
    for (int parts : kPartCounts) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(parts) + " parts");
      const SavedFloatingPointFlags saved;
      ClearFloatingPointFlags();
      const RuleSum sum = SumOfInverseSquaresOf(c.d.data(), c.d.size(), parts);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(sum.sum), std::bit_cast<std::uint64_t>(literal.sum))
          << std::hexfloat << sum.sum << " against " << literal.sum;
      EXPECT_EQ(sum.flags & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), literal.flags);
      EXPECT_EQ(ErrorFlagsRaised(), 0) << "the caller's flags changed";
    }
  }
}

}  // namespace

}  // namespace velmora
