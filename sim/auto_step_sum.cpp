#include "auto_step_sum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "auto_step_inverse_squares.h"
#include "floating_point_error.h"
#include "pair_order.h"

namespace velmora {

namespace {

constexpr std::size_t kChunk = 2048;  // terms per chunk: 16 KiB, within the first-level cache
constexpr std::size_t kSlots = 4;     // chunk c lives in slot c % kSlots
constexpr std::size_t kAhead = 3;     // the vector pass runs this many chunks ahead of the sum
static_assert(kChunk <= kMaxVectorPass);

double AddInOrder(double sum, const double* terms, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) sum = sum + terms[k];
  return sum;
}

// One chunk's distances (in its own buffer, or where they were given), the
// terms the vector pass decided, the list of those it left to pow, and pow's
// values for them.
struct Slot {
  std::array<double, kChunk> buffer;
  const double* distances;
  std::array<double, kChunk> terms;
  std::array<std::uint16_t, UndecidedRoom(kChunk)> indices;  // of the terms left to pow
  std::size_t count;                                        // how many
  std::array<double, kChunk> values;                        // pow's, in the order of indices
};

// The values chunk by chunk through a ring of slots: the vector pass over
// chunk c + kAhead runs in the same loop as the additions of chunk c, where
// beside the additions' latency it costs little, and the pow pass for the
// terms it left undecided follows at once. prepare(slot, n, addends, sum)
// sets a slot's distances and fills its terms, indices and count for the next
// n values, and returns sum + addends[0] + ... + addends[n - 1] added in
// order (sum itself when addends is null).
template <class Prepare>
double ChunkedSum(std::size_t n, Prepare prepare) {
  const std::size_t chunks = (n + kChunk - 1) / kChunk;
  const auto length = [&](std::size_t chunk) { return std::min(kChunk, n - chunk * kChunk); };
  // On the stack: from the heap, its pages would be returned to the system
  // and faulted in again on every call. Slot reuse needs no further check:
  // chunk c + kAhead takes the slot of chunk c + kAhead - kSlots, added up
  // before chunk c.
  static_assert(kSlots > kAhead);
  std::array<Slot, kSlots> slots;
  const auto slotOf = [&](std::size_t chunk) -> Slot& { return slots[chunk % kSlots]; };
  const auto powPass = [](Slot& slot) {
    InverseSquaresAt(slot.distances, slot.indices.data(), slot.count, slot.values.data());
  };
  for (std::size_t chunk = 0; chunk < std::min(kAhead, chunks); ++chunk) {
    prepare(slotOf(chunk), length(chunk), nullptr, 0.0);
    powPass(slotOf(chunk));
  }
  double sum = 0.0;
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    Slot& slot = slotOf(chunk);
    PlaceAt(slot.terms.data(), slot.indices.data(), slot.count, slot.values.data());
    std::size_t added = 0;
    if (const std::size_t next = chunk + kAhead; next < chunks) {
      // Only the last chunk is shorter than the others.
      added = length(next);
      sum = prepare(slotOf(next), added, slot.terms.data(), sum);
      powPass(slotOf(next));
    }
    sum = AddInOrder(sum, slot.terms.data() + added, length(chunk) - added);
  }
  return sum;
}

// Every coordinate finite and below 2^510 in magnitude: no difference,
// square or sum of squares of the distances can overflow or be invalid
// (underflow is quiet), so computing them raises no error flag.
bool DistancesRaiseNoError(const double* x, const double* y, int n) {
  const auto small = [](double v) { return std::fabs(v) < 0x1p510; };  // false for a NaN too
  return std::all_of(x, x + n, small) && std::all_of(y, y + n, small);
}

// The vector pass over distances at hand.
double DecideAt(Slot& slot, const double* distances, std::size_t count, const double* addends, double sum) {
  slot.distances = distances;
  if (addends == nullptr) {
    slot.count = DecideInverseSquares(distances, slot.terms.data(), count, slot.indices.data());
    return sum;
  }
  return DecideInverseSquaresAddingInOrder(distances, slot.terms.data(), count, slot.indices.data(), slot.count,
                                           addends, sum);
}

}  // namespace

double SumOfInverseSquaresOf(const double* d, std::size_t n) {
  std::size_t first = 0;
  return ChunkedSum(n, [&](Slot& slot, std::size_t count, const double* addends, double sum) {
    sum = DecideAt(slot, d + first, count, addends, sum);
    first += count;
    return sum;
  });
}

double SumOfInverseSquaredPairDistances(const double* x, const double* y, int n) {
  const PairPositions positions{x, y, n};
  int a = 0, b = 1;  // the next pair
  const std::size_t pairs = PairCount(static_cast<std::size_t>(n));
  const auto decide = [&](Slot& slot, std::size_t count, const double* addends, double sum) {
    slot.distances = slot.buffer.data();
    return DecidePairDistances(positions, a, b, slot.buffer.data(), slot.terms.data(), count, slot.indices.data(),
                               slot.count, addends, sum);
  };
  if (DistancesRaiseNoError(x, y, n)) return ChunkedSum(pairs, decide);
  // The distances' own flags are dropped chunk by chunk, and the sum's
  // added apart from them.
  return ChunkedSum(pairs, [&](Slot& slot, std::size_t count, const double* addends, double sum) {
    const int sumFlags = TakeFloatingPointFlags();
    decide(slot, count, nullptr, 0.0);
    ClearFloatingPointFlags();
    RaiseFloatingPointFlags(sumFlags);
    return addends == nullptr ? sum : AddInOrder(sum, addends, count);
  });
}

}  // namespace velmora
