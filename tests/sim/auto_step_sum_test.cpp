// The rule's sum against the literal loop it stands for: pow(d, -2) added one
// term at a time from left to right, bit for bit, whatever the chunks, the
// ring the distances pass through, the vector target, the threads and which
// side waits for the other.

#include "auto_step_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "floating_point_error.h"
#include "multi_body_threading.h"
#include "pair_order.h"
#include "scoped_kernel_choice.h"
#include "vector_target.h"

namespace velmora {

namespace {

double LiteralSum(const std::vector<double>& d) {
  double sum = 0.0;
  for (double value : d) sum = sum + std::pow(value, -2.0);
  return sum;
}

// Writes given distances into the ring as the pair kernel does: in runs of at
// most four rows of n bodies, room awaited before each and each published,
// with a pause after every `pauseEvery` runs to make the writer the slow side.
struct ArrayWriter {
  const std::vector<double>& values;
  std::size_t run;
  std::size_t pauseEvery = 0;
  int extraFlags = 0;  // raised by the writer, which must keep them

  static void Write(void* self, DistanceRing& ring) {
    auto& writer = *static_cast<ArrayWriter*>(self);
    std::size_t runs = 0;
    for (std::size_t start = 0; start < writer.values.size(); start += writer.run) {
      const std::size_t end = std::min(start + writer.run, writer.values.size());
      ring.AwaitRoomFor(end);
      for (std::size_t k = start; k < end; ++k) ring.Put(k, writer.values[k]);
      ring.Publish(end);
      if (writer.pauseEvery != 0 && ++runs % writer.pauseEvery == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    RaiseFloatingPointFlags(writer.extraFlags);
  }
};

RuleSum SumAsWritten(int bodies, const std::vector<double>& d, bool split, ArrayWriter writer) {
  EXPECT_EQ(d.size(), PairCount(bodies));
  return SumOfInverseSquaresAsWritten(static_cast<std::size_t>(bodies), split, ArrayWriter::Write, &writer);
}

RuleSum SumAsWritten(int bodies, const std::vector<double>& d, bool split) {
  return SumAsWritten(bodies, d, split, {d, 4 * static_cast<std::size_t>(bodies - 1)});
}

// The sum goes strictly left to right: after a first term of 1, each term of
// 2^-54 is less than half an ulp and vanishes, so the sum stays 1; any
// regrouping (per chunk, per thread, pairwise) would add the small terms up
// first and end above 1.
TEST(SumOfInverseSquares, AddsInOrderOnOneAndTwoThreads) {
  constexpr int kBodies = 317;  // 50 086 pairs
  std::vector<double> d(PairCount(kBodies), 0x1p27);
  d[0] = 1.0;
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "two threads" : "one thread");
    EXPECT_EQ(SumAsWritten(kBodies, d, split).sum, 1.0);
  }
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
  constexpr double kSpacing = 0x1p-51;  // of the doubles in [2, 4)
  const double tieDistance = 0x1p26;                   // pow(d, -2) = u/2
  const double oddDistance = std::sqrt(0x1p51 / 3.0);  // pow(d, -2) about 3u
  constexpr int kBodies = 158;
  constexpr std::size_t kCount = PairCount(kBodies);  // 6 chunks of 2048 and 115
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
      const ScopedKernelChoice choice(target, MultiBodyThreading::kSingle);
      for (bool split : {false, true}) {
        const double sum = SumAsWritten(kBodies, d, split).sum;
        EXPECT_EQ(sum, literal) << (split ? "two threads" : "one thread") << ": " << std::hexfloat << sum
                                << " against " << literal;
      }
    }
  }
}

// Half a million distances through a ring of 32 768 go round it fifteen
// times; a writer that pauses makes the sum wait for values, one that only
// copies makes the writer wait for room. Either way, the literal bits.
TEST(SumOfInverseSquares, GivesTheLiteralBitsWhicheverSideWaits) {
  constexpr int kBodies = 1000;
  ASSERT_EQ(DistanceRing::Capacity(kBodies), 32768u);
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> distance(0.01, 30.0);
  std::vector<double> d(PairCount(kBodies));
  for (double& value : d) value = distance(random);
  const double literal = LiteralSum(d);
  const std::size_t longestRun = 4 * (kBodies - 1);
  const struct {
    const char* how;
    std::size_t run, pauseEvery;
  } writers[] = {
      {"slow writer, longest runs", longestRun, 4},
      {"slow writer, short runs", 7, 64},
      {"fast writer, longest runs", longestRun, 0},
      {"fast writer, one value a run", 1, 0},
  };
  for (const auto& w : writers) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(std::string(w.how) + (split ? ", two threads" : ", one thread"));
      EXPECT_EQ(SumAsWritten(kBodies, d, split, {d, w.run, w.pauseEvery}).sum, literal);
    }
  }
}

// The sum's flags are the rule's: returned, not raised, while the writer's
// stay raised on the calling thread, where the derivative tests them.
TEST(SumOfInverseSquares, KeepsItsFlagsApartFromTheWritersFlags) {
  constexpr int kBodies = 300;
  std::vector<double> d(PairCount(kBodies), 2.0);
  d[40'000] = 0.0;  // pow(0, -2): +inf and "division by zero"
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "two threads" : "one thread");
    ClearFloatingPointFlags();
    const RuleSum rule = SumAsWritten(kBodies, d, split, {d, 4 * (kBodies - 1), 0, FE_OVERFLOW});
    EXPECT_EQ(rule.sum, std::numeric_limits<double>::infinity());
    EXPECT_EQ(rule.flags & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), FE_DIVBYZERO);
    EXPECT_EQ(ErrorFlagsRaised(), FE_OVERFLOW);
  }
}

}  // namespace

}  // namespace velmora
