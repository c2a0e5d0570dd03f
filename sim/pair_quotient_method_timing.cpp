#include "pair_quotient_method_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "floating_point_error.h"

namespace velmora {

PairQuotientMethod FasterPairQuotientMethod(PairTriangle triangle) {
  constexpr int kBodies = 192;
  constexpr int kRounds = 5;
  std::vector<double> columns(5 * kBodies, 0.0);
  double* x = columns.data();
  double* y = x + kBodies;
  double* mass = y + kBodies;
  std::uint64_t state = 1;  // bodies scattered over [-10, 10)^2 by a fixed sequence
  const auto coordinate = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1p-53 * 20.0 - 10.0;
  };
  for (int i = 0; i < kBodies; ++i) {
    x[i] = coordinate();
    y[i] = coordinate();
    mass[i] = 0.5 / (i + 1);
  }
  MultiBodyPairWork work{kBodies, x, y, mass, mass + kBodies, mass + 2 * kBodies, kBodies, nullptr};
  const int flags = TakeFloatingPointFlags();
  using Clock = std::chrono::steady_clock;
  Clock::duration best[2] = {Clock::duration::max(), Clock::duration::max()};
  for (int round = 0; round < kRounds; ++round) {
    for (int oneDivision = 0; oneDivision < 2; ++oneDivision) {
      std::fill(work.ax, work.ax + 2 * kBodies, 0.0);
      const auto start = Clock::now();
      triangle(work, oneDivision != 0);
      best[oneDivision] = std::min(best[oneDivision], Clock::now() - start);
    }
  }
  ClearFloatingPointFlags();
  RaiseFloatingPointFlags(flags);
  return best[1] < best[0] ? PairQuotientMethod::kOneDivision : PairQuotientMethod::kFourDivisions;
}

}  // namespace velmora
