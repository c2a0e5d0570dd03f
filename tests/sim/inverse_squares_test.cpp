// InverseSquares against the C library's pow(d, -2.0) itself: the same bits
// for every generated input, and the same error flags for the special ones.

#include "multi_body/inverse_squares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "floating_point_error.h"
#include "multi_body/threads.h"
#include "random_batches.h"
#include "scoped_kernel_choice.h"
#include "vector_target.h"

namespace velmora {

namespace {

using Generator = double (*)(std::mt19937_64&);

// Both passes, block by block as the sum runs them: out[k] = pow(d[k], -2.0)
// for k < n.
void InverseSquares(const double* d, double* out, std::size_t n) {
  constexpr std::size_t kBlock = 256;
  std::uint16_t indices[UndecidedRoom(kBlock)];
  double values[kBlock];
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t length = std::min(kBlock, n - start);
    const std::size_t count = DecideInverseSquares(d + start, out + start, length, indices);
    InverseSquaresAt(d + start, indices, count, values);
    PlaceAt(out + start, indices, count, values);
  }
}

double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// Any positive finite double or infinity, subnormals included, by its bits.
double AnyPositive(std::mt19937_64& random) { return FromBits(random() % 0x7ff0000000000001ULL); }
// Distances bodies have: 1e-4 to 1e4, log-uniform.
double Typical(std::mt19937_64& random) {
  return std::exp(std::uniform_real_distribution<double>(std::log(1e-4), std::log(1e4))(random));
}
double Subnormal(std::mt19937_64& random) { return FromBits(1 + random() % 0x000fffffffffffffULL); }
// Far beyond the range the vector pass decides, up to the largest and
// smallest doubles.
double Huge(std::mt19937_64& random) { return std::ldexp(1.0 + (random() >> 12) * 0x1p-52, 400 + random() % 624); }
double Tiny(std::mt19937_64& random) { return std::ldexp(1.0 + (random() >> 12) * 0x1p-52, -400 - random() % 622); }
// Log-uniform over a few powers of two either side of each end of that range.
double NearRangeEnds(std::mt19937_64& random) {
  const double exponent = std::uniform_real_distribution<double>(28.0, 36.0)(random);
  return std::exp2(random() % 2 ? exponent : -exponent);
}
// Powers of two and their neighbours a few ulps away.
double NearPowerOfTwo(std::mt19937_64& random) {
  const double power = std::ldexp(1.0, static_cast<int>(random() % 1000) - 500);
  const auto offset = static_cast<std::int64_t>(random() % 9) - 4;
  return FromBits(std::bit_cast<std::uint64_t>(power) + offset);
}
// How far 1/d^2 lies from the nearest midpoint between two doubles, in
// spacings of the doubles around it (0 on a midpoint, 1/2 on a double),
// from a double-double inverse square good to far below that.
double SpacingsFromMidpoint(double d) {
  const double t = 1.0 / d;
  const double s = std::fma(-t, d, 1.0);  // exact
  const double x0 = t * t;
  const double correction = std::fma(x0, s + s, std::fma(t, t, -x0));
  const double r = x0 + correction;
  const double e = (x0 - r) + correction;
  const double spacing = e >= 0 ? std::nextafter(r, HUGE_VAL) - r : r - std::nextafter(r, 0.0);
  return 0.5 - std::abs(e) / spacing;
}

// d from 2^-34 to 2^34 whose exact inverse square lies within 0.05 spacings
// of a midpoint, where the range the vector pass decides ends at either side:
// the inputs whose rounding pow's error bound could change.
double NearMidpoint(std::mt19937_64& random) {
  for (;;) {
    const double d = std::exp2(std::uniform_real_distribution<double>(-34.0, 34.0)(random));
    if (SpacingsFromMidpoint(d) < 0.05) return d;
  }
}

struct Family {
  const char* name;
  Generator make;
};

constexpr Family kFamilies[] = {
    {"any positive", AnyPositive},
    {"typical", Typical},
    {"subnormal", Subnormal},
    {"huge", Huge},
    {"tiny", Tiny},
    {"near a power of two", NearPowerOfTwo},
    {"near a midpoint", NearMidpoint},
    {"near the ends of the range", NearRangeEnds},
};

// RandomInputsPerTarget: a million in a slow run (emulation, sanitizers) is
// enough, as what decides a value (the rounding test, the margin, the range) is
// the same arithmetic in every lane whatever the vector width, and the hundred
// million of a native run check it; what depends on the width (the tails, the
// mask bits and the lists they give) is met by the special inputs at every lane
// position below and by the adaptive rule's bit-identity check at every lane
// edge, whose sizes stay the same in a slow run.
TEST(InverseSquares, GivesPowsBitsOnEveryTarget) {
  std::vector<double> d(kRandomBatch), out(kRandomBatch);
  CheckRandomBatchesOnEveryTarget(kFamilies, [&](const Family& family, std::mt19937_64& random) {
    for (double& value : d) value = family.make(random);
    InverseSquares(d.data(), out.data(), kRandomBatch);
    for (std::size_t k = 0; k < kRandomBatch; ++k) {
      const double expected = std::pow(d[k], -2.0);
      if (std::bit_cast<std::uint64_t>(out[k]) != std::bit_cast<std::uint64_t>(expected))
        FAIL() << family.name << ": pow(" << std::hexfloat << d[k] << ", -2) is " << expected << ", got " << out[k];
    }
  });
}

// Special inputs at every lane position of a vector, so that each meets the
// vector path and the remainder: the results, and the error flags of exactly
// those pow calls.
TEST(InverseSquares, SpecialInputsRaiseWhatPowRaises) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double specials[] = {0.0,
                             -0.0,
                             0x1p-1074,
                             1e-160,
                             1e-300,
                             inf,
                             -inf,
                             nan,
                             -2.0,
                             0x1p-32,
                             0x1.fffffffffffffp-33,
                             0x1p32,
                             0x1.0000000000001p32,
                             1e300};
  for (std::int64_t target : VectorTargets()) {
    const ScopedKernelChoice choice(target, 1);
    for (double special : specials) {
      for (std::size_t position = 0; position < 19; ++position) {
        SCOPED_TRACE(std::string(VectorTargetName(target)) + ", " + std::to_string(special) + " at " +
                     std::to_string(position));
        std::vector<double> d(19, 1.5), out(19);
        d[position] = special;
        ClearFloatingPointFlags();
        std::vector<double> expected;
        for (double value : d) expected.push_back(std::pow(value, -2.0));
        const int expectedFlags = ErrorFlagsRaised();
        ClearFloatingPointFlags();
        InverseSquares(d.data(), out.data(), d.size());
        EXPECT_EQ(ErrorFlagsRaised(), expectedFlags);
        for (std::size_t k = 0; k < d.size(); ++k)
          EXPECT_EQ(std::bit_cast<std::uint64_t>(out[k]), std::bit_cast<std::uint64_t>(expected[k])) << k;
      }
    }
  }
}

// The near-midpoint family must reach what it is named for: about a quarter
// of it (the margin of about 0.013 spacings against 0.05) is too close to a
// midpoint for the vector pass, against about one in forty of typical inputs.
TEST(InverseSquares, NearMidpointInputsAreLeftToPow) {
  std::mt19937_64 random(20261216);
  constexpr std::size_t kCount = 16 * 2048;
  std::vector<double> d(kCount), out(kCount);
  for (double& value : d) value = NearMidpoint(random);
  std::vector<std::uint16_t> undecided(UndecidedRoom(2048));
  std::size_t left = 0;
  for (std::size_t start = 0; start < kCount; start += 2048)
    left += DecideInverseSquares(d.data() + start, out.data() + start, 2048, undecided.data());
  EXPECT_GT(left, kCount / 6);
  EXPECT_LT(left, kCount / 2);
}

// Where 1/d^2 lies among the doubles, exactly, in integers rather than in the
// double-double arithmetic under test. With d = D 2^k, D a 53-bit integer,
// 1/d^2 is 2^P / D^2 times a power of two, P chosen so that this quotient's
// whole part q has 53 bits: the doubles next to 1/d^2 lie at q and q + 1 in
// units of their spacing, the midpoint at q + 1/2, and the remainder of the
// long division tells where in between. Scaling d by 2^k leaves all of that
// as it is. For positive normal d whose inverse square is normal.
struct InverseSquarePlace {
  double fromMidpoint;  // (1/d^2 - midpoint) in spacings, in [-1/2, 1/2)
  bool nearestIsPowerOfTwo;
};

// The unsigned 128-bit integers the long division needs, in two 64-bit
// halves: 32-bit x86 has no wider integer type.
struct Wide {
  std::uint64_t high = 0, low = 0;

  static Wide Product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const std::uint64_t middle = (a0 * b0 >> 32) + (a1 * b0 & 0xffffffffu) + a0 * b1;
    return {a1 * b1 + (a1 * b0 >> 32) + (middle >> 32), (middle << 32) | (a0 * b0 & 0xffffffffu)};
  }
  static Wide PowerOfTwo(int k) {
    return k < 64 ? Wide{0, std::uint64_t{1} << k} : Wide{std::uint64_t{1} << (k - 64), 0};
  }
  Wide Doubled() const { return {high << 1 | low >> 63, low << 1}; }
  Wide Minus(const Wide& b) const { return {high - b.high - (low < b.low), low - b.low}; }
  bool operator>=(const Wide& b) const { return high != b.high ? high > b.high : low >= b.low; }
  double ToDouble() const { return std::ldexp(static_cast<double>(high), 64) + static_cast<double>(low); }
};

InverseSquarePlace PlaceOfInverseSquare(double d) {
  int exponent = 0;
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(d, &exponent), 53));
  const Wide square = Wide::Product(mantissa, mantissa);  // in [2^104, 2^106)
  const int power = (square >= Wide::PowerOfTwo(105) ? 106 : 105) + 52;
  // 2^power / square, bit by bit from 2^104, which square is not below.
  Wide remainder = Wide::PowerOfTwo(104);
  std::uint64_t quotient = 0;
  for (int bit = 104; bit <= power; ++bit) {
    if (bit > 104) remainder = remainder.Doubled();
    quotient <<= 1;
    if (remainder >= square) {
      remainder = remainder.Minus(square);
      quotient += 1;
    }
  }
  // 2 remainder - square, of either sign, below 2^106 in magnitude.
  const Wide twice = remainder.Doubled();
  const double fromTwice = twice >= square ? twice.Minus(square).ToDouble() : -square.Minus(twice).ToDouble();
  const double fromMidpoint = fromTwice / (2.0 * square.ToDouble());
  return {fromMidpoint, std::has_single_bit(fromMidpoint < 0 ? quotient : quotient + 1)};
}

// The first d, ulp by ulp upwards from the start below, whose inverse square
// lies within 2^-16 spacings of fromMidpoint and whose nearest double is no
// power of two. From one d in [1, 2^1/2) to the next, 1/d^2 moves by 4 / d^3
// spacings, which is the golden ratio where d starts: the places, taken
// within their spacing, then spread as evenly as a fixed step can spread
// them, and about one candidate in 2^15 lands in the window.
double FirstAt(double fromMidpoint) {
  const double goldenRatio = (1.0 + std::sqrt(5.0)) / 2.0;
  for (double d = std::cbrt(4.0 / goldenRatio);; d = std::nextafter(d, HUGE_VAL)) {
    const InverseSquarePlace place = PlaceOfInverseSquare(d);
    if (std::abs(place.fromMidpoint - fromMidpoint) <= 0x1p-16 && !place.nearestIsPowerOfTwo) return d;
  }
}

// Whether the vector pass decides d in every lane of whole vectors on the
// target in force; a value it decides must be pow's.
void ExpectDecided(double d, bool decided) {
  constexpr std::size_t kCount = 64;  // whole vectors of every width
  std::vector<double> in(kCount, d), out(kCount);
  std::vector<std::uint16_t> undecided(UndecidedRoom(kCount));
  const std::size_t left = DecideInverseSquares(in.data(), out.data(), kCount, undecided.data());
  EXPECT_EQ(left, decided ? 0 : kCount) << "lanes left to pow, of " << kCount << " holding " << std::hexfloat << d;
  if (!decided) return;
  const double expected = std::pow(d, -2.0);
  for (double value : out) EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected));
}

// The margin the proof allows around each midpoint, in spacings: pow's error
// beyond half an ulp for d in [2^-32, 2^32] (0.011, and 64 ln 2 relerr_log
// 2^53 with relerr_log = 1.5 2^-68), and 2^-12 for the errors of e and of the
// rounding test. The pass decides inputs farther from a midpoint and leaves
// nearer ones to pow. The cases lie 2^-13 inside and outside it (to within the
// 2^-16 of FirstAt), beyond e's own error (2^-14 spacings where r is no power
// of two), so the pass must tell them apart on every target, and a margin
// short of its 2^-12 would decide the inner ones. Both sides of the midpoint;
// d across the range.
TEST(InverseSquares, DecidesOnlyOutsideTheMarginAroundMidpoints) {
  constexpr double kMargin = 0.011 + 64 * 0.6931471805599453 * 1.5 * 0x1p-15 + 0x1p-12;
  struct Case {
    double fromMidpoint;
    bool decided;
  };
  constexpr Case kCases[] = {{-(kMargin - 0x1p-13), false},
                             {kMargin - 0x1p-13, false},
                             {-(kMargin + 0x1p-13), true},
                             {kMargin + 0x1p-13, true}};
  for (const Case& margin : kCases) {
    const double d = FirstAt(margin.fromMidpoint);
    for (double scale : {0x1p-32, 1.0, 0x1p31}) {
      for (std::int64_t target : VectorTargets()) {
        SCOPED_TRACE(std::string(VectorTargetName(target)) + ", " + std::to_string(margin.fromMidpoint) +
                     " spacings from a midpoint, d scaled by 2^" + std::to_string(std::ilogb(scale)));
        const ScopedKernelChoice choice(target, 1);
        ExpectDecided(d * scale, margin.decided);
      }
    }
  }
}

// The pass decides d in [2^-32, 2^32] only, where pow's error bound holds and
// nothing overflows: the doubles next to the ends, whose inverse squares lie
// near a double (not near a midpoint) that is no power of two, are decided
// inside and left to pow outside.
TEST(InverseSquares, DecidesOnlyWithinTheRange) {
  struct Case {
    double d;
    bool decided;
  };
  constexpr Case kCases[] = {{0x1.fffffffffffffp-33, false},
                             {0x1.0000000000001p-32, true},
                             {0x1.fffffffffffffp31, true},
                             {0x1.0000000000001p32, false}};
  for (const Case& end : kCases) {
    const InverseSquarePlace place = PlaceOfInverseSquare(end.d);
    ASSERT_GT(std::abs(place.fromMidpoint), 0.25) << std::hexfloat << end.d;
    ASSERT_FALSE(place.nearestIsPowerOfTwo) << std::hexfloat << end.d;
    for (std::int64_t target : VectorTargets()) {
      SCOPED_TRACE(VectorTargetName(target));
      const ScopedKernelChoice choice(target, 1);
      ExpectDecided(end.d, end.decided);
    }
  }
}

}  // namespace

}  // namespace velmora
