// The pair kernel's quotients against the division itself: the same bits for
// every generated numerator and divisor, the same error flags for the special
// ones, and the range test that decides which lanes may skip the division.
//
// The kernel's per-target quotient code is compiled here for every
// instruction set, as in the kernel, and reached through Highway's dispatch,
// which follows the instruction set a test forces.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "shared_divisor_quotients_test.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "floating_point_error.h"
#include "literal_multi_body.h"
#include "multi_body/pair_quotients.h"
#include "multi_body/shared_divisor_quotients-inl.h"
#include "multi_body/threads.h"
#include "multi_body_model.h"
#include "random_batches.h"
#include "runge_kutta.h"
#include "scoped_kernel_choice.h"
#include "state_layout.h"
#include "vector_target.h"

HWY_BEFORE_NAMESPACE();
namespace velmora::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

std::size_t DivideOnTarget(const double* numerators, const double* divisors, double* out, std::size_t n) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t divided = 0;
  std::size_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    const auto c = hn::LoadU(d, divisors + k);
    auto q = hn::LoadU(d, numerators + k);
    const auto suits = hn::And(DivisorInRange(d, c), NumeratorInRange(d, q));
    if (!kHasOneDivision || !hn::AllTrue(d, suits)) divided += lanes;
    DivideBySharedDivisor<true>(d, suits, c, q);
    hn::StoreU(q, d, out + k);
  }
  for (; k < n; ++k, ++divided) out[k] = numerators[k] / divisors[k];
  return divided;
}

void RangeTestOnTarget(const double* numerators, const double* divisors, std::uint8_t* inRange, std::size_t n) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto one = hn::Set(d, 1.0), zero = hn::Zero(d);
  // Whole vectors go through memory, so that the last one may be partly filled.
  HWY_ALIGN double numeratorLanes[hn::MaxLanes(d)];
  HWY_ALIGN double divisorLanes[hn::MaxLanes(d)];
  HWY_ALIGN double marks[hn::MaxLanes(d)];
  for (std::size_t k = 0; k < n; k += lanes) {
    const std::size_t count = n - k < lanes ? n - k : lanes;
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      numeratorLanes[lane] = lane < count ? numerators[k + lane] : 1.0;
      divisorLanes[lane] = lane < count ? divisors[k + lane] : 1.0;
    }
    const auto inRangeLanes =
        hn::And(DivisorInRange(d, hn::Load(d, divisorLanes)), NumeratorInRange(d, hn::Load(d, numeratorLanes)));
    hn::Store(hn::IfThenElse(inRangeLanes, one, zero), d, marks);
    for (std::size_t lane = 0; lane < count; ++lane) inRange[k + lane] = marks[lane] != 0.0;
  }
}

}  // namespace velmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velmora {

HWY_EXPORT(DivideOnTarget);
HWY_EXPORT(RangeTestOnTarget);

namespace {

// out[k] = numerators[k] / divisors[k] for k < n, each vector of lanes by the
// one-division method where the instruction set has it and all its lanes'
// operands lie in the method's operand range, by division otherwise (and the
// lanes after the last whole vector by scalar division). Returns how many
// quotients were divided.
std::size_t DivideLikeThePairKernel(const double* numerators, const double* divisors, double* out, std::size_t n) {
  return HWY_DYNAMIC_DISPATCH(DivideOnTarget)(numerators, divisors, out, n);
}

// inRange[k] = 1 where (numerators[k], divisors[k]) lie in the one-division
// method's operand range (numerator +-0 or of magnitude in [2^-400, 2^400),
// divisor in [2^-600, 2^400)), else 0, for k < n. Raises no flag.
void PairQuotientRangeTest(const double* numerators, const double* divisors, std::uint8_t* inRange, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(RangeTestOnTarget)(numerators, divisors, inRange, n);
}

struct Operands {
  double numerator, divisor;
};
using Generator = Operands (*)(std::mt19937_64&);

double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// A random significand in [1, 2) times 2^exponent, either sign.
double Signed(std::mt19937_64& random, int exponent) {
  const double magnitude = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, exponent);
  return random() % 2 ? -magnitude : magnitude;
}
double Positive(std::mt19937_64& random, int exponent) { return std::abs(Signed(random, exponent)); }
int Exponent(std::mt19937_64& random, int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); }

// What the kernel divides: masses times coordinate differences over cubes of
// distances from 1e-4 to 1e4.
Operands Typical(std::mt19937_64& random) {
  std::uniform_real_distribution<double> mass(0.01, 1.0), difference(-20.0, 20.0);
  const double distance = std::exp(std::uniform_real_distribution<double>(std::log(1e-4), std::log(1e4))(random));
  return {mass(random) * difference(random), distance * distance * distance};
}
// Anywhere in the operand range of the one-division method: |n| in
// [2^-400, 2^400), c in [2^-600, 2^400).
Operands AnyInRange(std::mt19937_64& random) {
  return {Signed(random, Exponent(random, -400, 399)), Positive(random, Exponent(random, -600, 399))};
}
// Anywhere at all among finite doubles, subnormals included, by their bits;
// the divisor positive, as a cube is.
Operands AnyFinite(std::mt19937_64& random) {
  return {FromBits(random() % 0x7ff0000000000000ULL) * (random() % 2 ? -1.0 : 1.0),
          FromBits(random() % 0x7ff0000000000000ULL)};
}
// Within a few binades of an end of the operand range, inside and outside it.
Operands NearRangeEnds(std::mt19937_64& random) {
  const auto near = [&random](int end) { return Exponent(random, end - 4, end + 4); };
  switch (random() % 4) {
    case 0:
      return {Signed(random, near(-400)), Positive(random, Exponent(random, -600, 399))};
    case 1:
      return {Signed(random, near(400)), Positive(random, Exponent(random, -600, 399))};
    case 2:
      return {Signed(random, Exponent(random, -400, 399)), Positive(random, near(-600))};
    default:
      return {Signed(random, Exponent(random, -400, 399)), Positive(random, near(400))};
  }
}

// 2^-k mod an odd m < 2^63: 1 halved k times modulo m.
std::uint64_t InversePowerOfTwo(std::uint64_t m, int k) {
  std::uint64_t result = 1;
  for (int i = 0; i < k; ++i) result = result % 2 == 0 ? result / 2 : (result + m) / 2;
  return result;
}

// Quotients as close to a midpoint between two doubles as quotients of
// doubles come: with n = A 2^-52 and c = B 2^-52 (A, B in [2^52, 2^53), B
// odd), the quotient is j / (2B) spacings from a midpoint when 2^53 A (if
// A >= B) or 2^54 A (if A < B) is j more than an odd multiple of B, j odd in
// -7 .. 7; such A are j times the inverse of that power of two modulo B. Then
// scaled by powers of two across the range, either sign.
Operands NearMidpoint(std::mt19937_64& random) {
  for (;;) {
    const std::uint64_t b = ((std::uint64_t{1} << 52) + random() % (std::uint64_t{1} << 52)) | 1;
    const bool quotientBelowOne = random() % 2 != 0;
    const std::uint64_t inverse = InversePowerOfTwo(b, quotientBelowOne ? 54 : 53);
    const std::int64_t j = static_cast<std::int64_t>(2 * (random() % 4) + 1) * (random() % 2 ? 1 : -1);
    const std::uint64_t residue = inverse * static_cast<std::uint64_t>(j < 0 ? -j : j) % b;  // below 2^56
    const std::uint64_t a = j < 0 ? b - residue : residue;
    // A must lie in [2^52, 2^53) and on the intended side of B; A + B may.
    for (std::uint64_t candidate : {a, a + b}) {
      if (candidate < (std::uint64_t{1} << 52) || candidate >= (std::uint64_t{1} << 53)) continue;
      if ((candidate < b) != quotientBelowOne) continue;
      const int scale = Exponent(random, -390, 390);
      const int divisorScale = Exponent(random, -590, 390);
      const double n = std::ldexp(static_cast<double>(candidate), scale - 52);
      return {random() % 2 ? -n : n, std::ldexp(static_cast<double>(b), divisorScale - 52)};
    }
  }
}

// Divisors just below a power of two and numerators just below them: there
// n y can be more than one spacing from n / c, and the residual may need a
// bit more than a double has (the second case of the proof).
Operands DivisorBelowAPowerOfTwo(std::mt19937_64& random) {
  const std::uint64_t b = (std::uint64_t{1} << 53) - 1 - random() % (std::uint64_t{1} << 12);
  const std::uint64_t a = b - 1 - random() % (std::uint64_t{1} << 40);
  const int scale = Exponent(random, -390, 390);
  const double n = std::ldexp(static_cast<double>(a), scale - 52);
  return {random() % 2 ? -n : n, std::ldexp(static_cast<double>(b), Exponent(random, -590, 390) - 52)};
}

struct Family {
  const char* name;
  Generator make;
};

constexpr Family kFamilies[] = {
    {"typical", Typical},
    {"any in range", AnyInRange},
    {"any finite", AnyFinite},
    {"near the ends of the range", NearRangeEnds},
    {"near a midpoint", NearMidpoint},
    {"divisor below a power of two", DivisorBelowAPowerOfTwo},
};

// RandomInputsPerTarget: a million quotients in a slow run (emulation,
// sanitizers) are enough, as the arithmetic that decides a quotient is the same
// in every lane whatever the vector width, and the native runs check it in
// bulk; what depends on the width (which lanes share a vector, the tail) is met
// at every lane position by the special operands below and by the bit-identity
// checks at every lane edge, whose sizes stay.
TEST(PairQuotients, GiveTheDivisionsBitsOnEveryTarget) {
  std::vector<double> numerators(kRandomBatch), divisors(kRandomBatch), out(kRandomBatch);
  CheckRandomBatchesOnEveryTarget(kFamilies, [&](const Family& family, std::mt19937_64& random) {
    for (std::size_t k = 0; k < kRandomBatch; ++k) {
      const Operands operands = family.make(random);
      numerators[k] = operands.numerator;
      divisors[k] = operands.divisor;
    }
    DivideLikeThePairKernel(numerators.data(), divisors.data(), out.data(), kRandomBatch);
    for (std::size_t k = 0; k < kRandomBatch; ++k) {
      const double expected = numerators[k] / divisors[k];
      if (Bits(out[k]) != Bits(expected))
        FAIL() << family.name << ": " << std::hexfloat << numerators[k] << " / " << divisors[k] << " is " << expected
               << ", got " << out[k];
    }
  });
}

// Special operands at every lane position of a run that holds whole vectors
// and a tail: the quotients, and exactly the error flags of the divisions.
TEST(PairQuotients, SpecialOperandsRaiseWhatTheDivisionRaises) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double low = 0x1p-400, high = 0x1p400, lowDivisor = 0x1p-600;
  const Operands specials[] = {
      {0.0, 2.5},
      {-0.0, 2.5},
      {1.5, 0.0},
      {0.0, 0.0},
      {-0.0, 0.0},
      {1.5, -0.0},
      {inf, 2.5},
      {-inf, 2.5},
      {1.5, inf},
      {inf, inf},
      {nan, 2.5},
      {1.5, nan},
      {0x1p-1074, 2.5},
      {1.5, 0x1p-1074},
      {1e300, 1e-300},
      {1e-300, 1e300},
      {-0.0, lowDivisor},
      {0.0, std::nextafter(high, 0.0)},
      {high, lowDivisor},
      {std::nextafter(high, 0.0), lowDivisor},
      {low, std::nextafter(high, 0.0)},
      {-std::nextafter(low, 0.0), 2.5},
      {1.5, std::nextafter(lowDivisor, 0.0)},
      {1.5, high},
      {-high, 2.5},
      {1.5, -2.5},
  };
  for (std::int64_t target : VectorTargets()) {
    const ScopedKernelChoice choice(target, 1);
    for (const auto& [numerator, divisor] : specials) {
      for (std::size_t position = 0; position < 19; ++position) {
        SCOPED_TRACE(std::string(VectorTargetName(target)) + ", " + std::to_string(numerator) + " / " +
                     std::to_string(divisor) + " at " + std::to_string(position));
        std::vector<double> numerators(19, 1.5), divisors(19, 2.5), out(19);
        numerators[position] = numerator;
        divisors[position] = divisor;
        ClearFloatingPointFlags();
        std::vector<double> expected;
        for (std::size_t k = 0; k < 19; ++k) expected.push_back(numerators[k] / divisors[k]);
        const int expectedFlags = ErrorFlagsRaised();
        ClearFloatingPointFlags();
        DivideLikeThePairKernel(numerators.data(), divisors.data(), out.data(), 19);
        EXPECT_EQ(ErrorFlagsRaised(), expectedFlags);
        for (std::size_t k = 0; k < 19; ++k) EXPECT_EQ(Bits(out[k]), Bits(expected[k])) << k;
      }
    }
  }
}

// The range test takes exactly the operand range: numerators +-0 or of
// magnitude in [2^-400, 2^400), divisors in [2^-600, 2^400). The ends go in;
// the doubles just beyond them, and everything subnormal, infinite, NaN or
// negative (divisor) or zero (divisor) stays out.
TEST(PairQuotients, RangeTestTakesExactlyTheOperandRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double low = 0x1p-400, lowDivisor = 0x1p-600, high = 0x1p400;
  const double belowLow = std::nextafter(low, 0.0), belowLowDivisor = std::nextafter(lowDivisor, 0.0);
  const double belowHigh = std::nextafter(high, 0.0);
  const struct {
    double numerator, divisor;
    bool inRange;
  } cases[] = {
      {low, 1.0, true},
      {-low, 1.0, true},
      {belowHigh, 1.0, true},
      {-belowHigh, 1.0, true},
      {0.0, 1.0, true},
      {-0.0, 1.0, true},
      {1.0, lowDivisor, true},
      {1.0, belowHigh, true},
      {belowHigh, lowDivisor, true},
      {-0.0, belowHigh, true},
      {low, belowHigh, true},
      {belowLow, 1.0, false},
      {-belowLow, 1.0, false},
      {high, 1.0, false},
      {-high, 1.0, false},
      {1.0, belowLowDivisor, false},
      {1.0, high, false},
      {1.0, low / 2, true},
      {1.0, 0.0, false},
      {1.0, -0.0, false},
      {1.0, -1.0, false},
      {1.0, -lowDivisor, false},
      {inf, 1.0, false},
      {-inf, 1.0, false},
      {1.0, inf, false},
      {nan, 1.0, false},
      {-nan, 1.0, false},
      {1.0, nan, false},
      {1.0, -nan, false},
      {0x1p-1074, 1.0, false},
      {1.0, 0x1p-1074, false},
      {0.0, 0.0, false},
  };
  std::vector<double> numerators, divisors;
  for (const auto& c : cases) {
    numerators.push_back(c.numerator);
    divisors.push_back(c.divisor);
  }
  for (std::int64_t target : VectorTargets()) {
    const ScopedKernelChoice choice(target, 1);
    std::vector<std::uint8_t> inRange(numerators.size());
    ClearFloatingPointFlags();
    PairQuotientRangeTest(numerators.data(), divisors.data(), inRange.data(), numerators.size());
    EXPECT_EQ(ErrorFlagsRaised(), 0) << VectorTargetName(target);
    for (std::size_t k = 0; k < std::size(cases); ++k)
      EXPECT_EQ(inRange[k] != 0, cases[k].inRange)
          << VectorTargetName(target) << ": " << std::hexfloat << cases[k].numerator << " / " << cases[k].divisor;
  }
}

// The instruction sets with fused multiply-add in hardware, which have the
// one-division method; the others divide every quotient.
bool HasOneDivision(std::int64_t target) {
  for (const char* name : {"SSE2", "SSSE3", "SSE4", "EMU128", "SCALAR"})
    if (std::string(VectorTargetName(target)) == name) return false;
  return true;
}

// Whole vectors just inside the range take one division, and the quotients
// are right; one lane just outside sends its whole vector, and only that, to
// the division.
TEST(PairQuotients, VectorsJustInsideTheRangeSkipTheDivision) {
  const double low = 0x1p-400, lowDivisor = 0x1p-600, belowHigh = std::nextafter(0x1p400, 0.0);
  for (std::int64_t target : VectorTargets()) {
    SCOPED_TRACE(VectorTargetName(target));
    const ScopedKernelChoice choice(target, 1);
    constexpr std::size_t kCount = 64;  // whole vectors of every width
    for (const auto& [numerator, divisor] :
         {Operands{low, belowHigh}, Operands{-belowHigh, lowDivisor}, Operands{-low, lowDivisor},
          Operands{belowHigh, belowHigh}, Operands{-0.0, lowDivisor}, Operands{0.0, belowHigh}}) {
      std::vector<double> numerators(kCount, numerator), divisors(kCount, divisor), out(kCount);
      const std::size_t divided = DivideLikeThePairKernel(numerators.data(), divisors.data(), out.data(), kCount);
      EXPECT_EQ(divided, HasOneDivision(target) ? 0 : kCount);
      for (std::size_t k = 0; k < kCount; ++k) EXPECT_EQ(Bits(out[k]), Bits(numerator / divisor));
      numerators[kCount - 1] = std::nextafter(low, 0.0);
      const std::size_t dividedWithOneOutside =
          DivideLikeThePairKernel(numerators.data(), divisors.data(), out.data(), kCount);
      if (HasOneDivision(target)) {
        EXPECT_GT(dividedWithOneOutside, 0u);
        EXPECT_LE(dividedWithOneOutside, kCount / 2);
      } else {
        EXPECT_EQ(dividedWithOneOutside, kCount);
      }
      for (std::size_t k = 0; k < kCount; ++k) EXPECT_EQ(Bits(out[k]), Bits(numerators[k] / divisor));
    }
  }
}

// The families must reach what they are named for: near a midpoint, n y is
// off by a sizeable part of a spacing for the correction to mend; below a
// power of two, n y is sometimes more than one spacing from n / c.
TEST(PairQuotients, FamiliesReachWhatTheyAreNamedFor) {
  std::mt19937_64 random(20261216);
  std::size_t nearMidpoint = 0, beyondOneSpacing = 0;
  constexpr std::size_t kCount = 100'000;
  for (std::size_t k = 0; k < kCount; ++k) {
    const auto [n, c] = NearMidpoint(random);
    const double q = n / c;
    // n / c - q exactly, in spacings of q: how far from a midpoint it lies.
    const double offset = std::fma(-q, c, n) / c / (std::nextafter(std::abs(q), HUGE_VAL) - std::abs(q));
    if (std::abs(std::abs(offset) - 0.5) < 1e-12) ++nearMidpoint;
    const auto [a, b] = DivisorBelowAPowerOfTwo(random);
    const double q0 = a * (1.0 / b);
    const double spacing = std::nextafter(std::abs(q0), HUGE_VAL) - std::abs(q0);
    if (std::abs(std::fma(-q0, b, a) / b) > spacing) ++beyondOneSpacing;
  }
  EXPECT_EQ(nearMidpoint, kCount);
  EXPECT_GT(beyondOneSpacing, 0u);
}

// The kernel takes one division per pair only for bodies whose coordinates
// and masses are all +-0 or of magnitude in [2^-128, 2^128): the ends go in,
// the doubles just beyond them stay out, wherever they stand.
TEST(PairQuotients, BodiesSuitOneDivisionExactlyInsideTheBodyRange) {
  const double low = 0x1p-128, high = 0x1p128;
  const struct {
    double value;
    bool suits;
  } cases[] = {
      {0.0, true},
      {-0.0, true},
      {low, true},
      {-low, true},
      {std::nextafter(high, 0.0), true},
      {-std::nextafter(high, 0.0), true},
      {std::nextafter(low, 0.0), false},
      {-std::nextafter(low, 0.0), false},
      {high, false},
      {-high, false},
      {0x1p-1074, false},
      {std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {-std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    for (int where = 0; where < 3; ++where) {
      std::vector<double> x = {1.0, -2.0, 3.5}, y = {0.5, 0.0, -1.0}, mass = {1.0, 0.25, 2.0};
      (where == 0 ? x : where == 1 ? y : mass)[1] = c.value;
      ClearFloatingPointFlags();
      EXPECT_EQ(BodiesSuitOneDivision(x.data(), y.data(), mass.data(), 3), c.suits)
          << std::hexfloat << c.value << " in "
          << (where == 0   ? "x"
              : where == 1 ? "y"
                           : "mass");
      EXPECT_EQ(ErrorFlagsRaised(), 0);
    }
  }
}

// Bodies spread over the whole body range, zeros among them, and two bodies
// at one place: the derivative by one division per pair is the literal one,
// bit for bit and flag for flag, on every target and threading.
TEST(PairQuotients, BodiesAcrossTheBodyRangeGiveTheLiteralDerivative) {
  constexpr int kBodies = 67;
  std::mt19937_64 random(20261216);
  std::vector<double> state(StateSize(kBodies)), mass(kBodies);
  for (int i = 0; i < kBodies; ++i) {
    for (int k : {PositionIndex(i), PositionIndex(i) + 1})
      state[k] = i % 7 == 3 ? 0.0 : Signed(random, Exponent(random, -128, 127));
    mass[i] = i % 5 == 2 ? -0.0 : Signed(random, Exponent(random, -128, 127));
    state[VelocityIndex(i, kBodies)] = static_cast<double>(i);
  }
  for (bool coincident : {false, true}) {
    if (coincident) std::copy(state.begin() + 20, state.begin() + 22, state.begin() + 40);
    std::vector<double> x, y;
    for (int i = 0; i < kBodies; ++i) {
      x.push_back(state[PositionIndex(i)]);
      y.push_back(state[PositionIndex(i) + 1]);
    }
    ASSERT_TRUE(BodiesSuitOneDivision(x.data(), y.data(), mass.data(), kBodies));
    // The model is the derivative's record: the literal one keeps its distances.
    const auto evaluate = [&](DerivativeFunc derivative, auto&& model) {
      Resize(model, kBodies);
      std::copy(mass.begin(), mass.end(), model.Mass);
      std::vector<double> dydt(StateSize(kBodies));
      ClearFloatingPointFlags();
      try {
        derivative(&model, 0.0, state.data(), dydt.data());
      } catch (const FloatingPointError&) {
      }
      std::vector<std::uint64_t> bits;
      for (double value : dydt) bits.push_back(Bits(value));
      bits.push_back(static_cast<std::uint64_t>(ErrorFlagsRaised()));
      return bits;
    };
    const std::vector<std::uint64_t> expected = evaluate(LiteralMultiBodyDerivative, LiteralMultiBodyModel{});
    for (std::int64_t target : VectorTargets()) {
      for (int threads : {1, 3}) {
        const ScopedKernelChoice choice(target, threads, PairQuotientMethod::kOneDivision);
        EXPECT_EQ(evaluate(MultiBodyDerivative, MultiBodyModel{}), expected)
            << VectorTargetName(target) << ", " << threads << " threads"
            << (coincident ? ", two bodies at one place" : "");
      }
    }
  }
}

}  // namespace

}  // namespace velmora
#endif  // HWY_ONCE
