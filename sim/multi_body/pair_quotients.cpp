/*
 * Holds the process-wide forced method, times a given kernel both ways on a fixed set of bodies,
 * and tests whether bodies permit one division per pair. The timing does not consult the forced
 * method, so a caller that honours it has to check it separately.
 */
#include "pair_quotients.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "floating_point_error.h"
#include "pair_kernel.h"

namespace velmora {

namespace {
std::atomic<PairQuotientMethod> forcedMethod{PairQuotientMethod::kAuto};
}  // namespace

void ForcePairQuotientMethod(PairQuotientMethod method) { forcedMethod = method; }

PairQuotientMethod ForcedPairQuotientMethod() { return forcedMethod.load(); }

PairQuotientMethod FasterPairQuotientMethod(PairTriangle triangle) {
  constexpr std::size_t kBodies = 192;
  constexpr int kRounds = 5;
  // One allocation holds five columns of 192 values, in the order x, y, mass, ax, ay.
  std::vector<double> columns(5 * kBodies, 0.0);
  double* x = columns.data();
  double* y = x + kBodies;
  double* mass = y + kBodies;
  std::uint64_t state = 1;  // bodies scattered over [-10, 10)^2 by a fixed sequence
  const auto coordinate = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1p-53 * 20.0 - 10.0;
  };
  for (std::size_t i = 0; i < kBodies; ++i) {
    x[i] = coordinate();
    y[i] = coordinate();
    mass[i] = 0.5 / (i + 1);
  }
  const MultiBodyPairWork work{
      .count = static_cast<int>(kBodies), .x = x, .y = y, .mass = mass, .ax = mass + kBodies, .ay = mass + 2 * kBodies};
  const SavedFloatingPointFlags saved;
  using Clock = std::chrono::steady_clock;
  Clock::duration best[2] = {Clock::duration::max(), Clock::duration::max()};
  for (int round = 0; round < kRounds; ++round) {
    for (int oneDivision = 0; oneDivision < 2; ++oneDivision) {
      // The kernel accumulates into ax and ay, which must be 0 on entry; they are adjacent, so one
      // fill clears both.
      std::fill(work.ax, work.ax + 2 * kBodies, 0.0);
      const auto start = Clock::now();
      triangle(work, oneDivision != 0);
      best[oneDivision] = std::min(best[oneDivision], Clock::now() - start);
    }
  }
  // Index 1 is the one-division time; a tie goes to four divisions.
  return best[1] < best[0] ? PairQuotientMethod::kOneDivision : PairQuotientMethod::kFourDivisions;
}

bool BodiesSuitOneDivision(const double* x, const double* y, const double* mass, int n) {
  constexpr std::uint64_t kLow = std::bit_cast<std::uint64_t>(0x1p-128);
  constexpr std::uint64_t kHigh = std::bit_cast<std::uint64_t>(0x1p128);
  // As integers, so that NaNs compare without a flag; everything is read,
  // without a branch per value.
  bool suit = true;
  for (const double* values : {x, y, mass}) {
    for (int i = 0; i < n; ++i) {
      const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(values[i]) & ~(std::uint64_t{1} << 63);
      // One unsigned comparison checks both bounds: a magnitude below 2^-128 wraps round to a huge
      // difference and fails, as do 2^128 itself, infinity and NaN. Zero would wrap too, hence its
      // own test.
      suit &= magnitude == 0 || magnitude - kLow < kHigh - kLow;
    }
  }
  return suit;
}

}  // namespace velmora
