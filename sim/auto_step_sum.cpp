#include "auto_step_sum.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "auto_step_inverse_squares.h"
#include "floating_point_error.h"
#include "pair_order.h"
#include "two_thread_runner.h"

namespace velmora {

namespace {

constexpr std::size_t kChunk = DistanceRing::kChunk;  // terms per chunk: 16 KiB, within the first-level cache
constexpr std::size_t kSlots = 4;                     // chunk c's terms live in slot c % kSlots
constexpr std::size_t kAhead = 3;                     // the vector pass runs this many chunks ahead of the sum
static_assert(kChunk <= kMaxVectorPass);

double AddInOrder(double sum, const double* terms, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) sum = sum + terms[k];
  return sum;
}

// The sum over the distances as they arrive in the ring, chunk by chunk: the
// vector pass over chunk c + kAhead runs in the same loop as the additions of
// chunk c, where beside the additions' latency it costs next to nothing, and
// the pow pass for the terms it leaves undecided follows at once. A chunk's
// distances are released once both passes have read them; its terms wait in
// a slot until their turn.
class StreamedSum {
 public:
  StreamedSum(DistanceRing& ring, std::size_t n) : ring_(ring), n_(n), chunks_((n + kChunk - 1) / kChunk) {}

  bool Done() const { return added_ == chunks_; }
  double Result() const { return sum_; }

  // Goes as far as the first `written` distances allow.
  void Take(std::size_t written) {
    while (!Done()) {
      const std::size_t next = added_ + kAhead;
      if (decided_ < std::min(next, chunks_)) {
        // The first chunks are decided before any is added.
        if (!Complete(decided_, written)) return;
        slot(decided_).count = DecideInverseSquares(Distances(decided_), slot(decided_).terms.data(),
                                                    Length(decided_), slot(decided_).indices.data());
        PowPass(decided_++);
        continue;
      }
      Slot& current = slot(added_);
      if (next < chunks_ && !Complete(next, written)) return;
      PlaceAt(current.terms.data(), current.indices.data(), current.count, current.values.data());
      std::size_t interleaved = 0;
      if (next < chunks_) {
        // Only the last chunk is shorter than the others.
        interleaved = Length(next);
        Slot& ahead = slot(next);
        sum_ = DecideInverseSquaresAddingInOrder(Distances(next), ahead.terms.data(), interleaved,
                                                 ahead.indices.data(), ahead.count, current.terms.data(), sum_);
        PowPass(decided_++);
      }
      sum_ = AddInOrder(sum_, current.terms.data() + interleaved, Length(added_) - interleaved);
      ++added_;
    }
  }

 private:
  // The vector pass writes terms, indices and count; the pow pass values.
  struct Slot {
    std::array<double, kChunk> terms;
    std::array<std::uint16_t, UndecidedRoom(kChunk)> indices;  // of the terms left to pow
    std::size_t count;                                        // how many
    alignas(64) std::array<double, kChunk> values;            // pow's, in the order of indices
  };

  std::size_t Length(std::size_t chunk) const { return std::min(kChunk, n_ - chunk * kChunk); }
  bool Complete(std::size_t chunk, std::size_t written) const { return written >= chunk * kChunk + Length(chunk); }
  const double* Distances(std::size_t chunk) const { return ring_.At(chunk * kChunk); }
  Slot& slot(std::size_t chunk) { return slots_[chunk % kSlots]; }

  // The terms the vector pass left undecided; then the chunk's distances are
  // no longer needed.
  void PowPass(std::size_t chunk) {
    Slot& s = slot(chunk);
    InverseSquaresAt(Distances(chunk), s.indices.data(), s.count, s.values.data());
    ring_.Release(chunk * kChunk + Length(chunk));
  }

  DistanceRing& ring_;
  std::size_t n_;
  std::size_t chunks_;
  std::size_t decided_ = 0;  // chunks through both passes
  std::size_t added_ = 0;    // chunks added to the sum
  double sum_ = 0.0;
  // Slot reuse needs no further check: chunk c + kAhead takes the slot of
  // chunk c + kAhead - kSlots, added up before chunk c.
  static_assert(kSlots > kAhead);
  std::array<Slot, kSlots> slots_;
};

// The sum and the writer of its distances on one thread or two.
struct SumBesideWriter {
  StreamedSum& sum;
  DistanceRing& ring;
  PairDistanceWriter write;
  void* context;
  int sumFlags = 0;

  // Two threads: the calling thread writes, the helper adds up.
  static void RunPart(void* self, int part) {
    auto& job = *static_cast<SumBesideWriter*>(self);
    if (part == 0) return job.write(job.context, job.ring);
    for (std::size_t written = 0; !job.sum.Done();) {
      written = job.ring.AwaitWrittenBeyond(written);
      job.sum.Take(written);
    }
    // The helper did nothing else: its flags are all the sum's.
    job.sumFlags = TakeFloatingPointFlags();
  }

  // One thread: the sum runs in the writer's place, its flags kept apart from
  // the writer's, which are raised again afterwards.
  static void TakeInPlace(void* self, std::size_t written) {
    auto& job = *static_cast<SumBesideWriter*>(self);
    const int writerFlags = TakeFloatingPointFlags();
    job.sum.Take(written);
    job.sumFlags |= TakeFloatingPointFlags();
    RaiseFloatingPointFlags(writerFlags);
  }
};

// The ring's values, kept on each thread from one evaluation to the next: a
// fresh array would have its pages faulted in every time.
double* RingValues(std::size_t capacity) {
  thread_local std::vector<double> values;
  if (values.size() < capacity) values.assign(capacity, 0.0);
  return values.data();
}

}  // namespace

RuleSum SumOfInverseSquaresAsWritten(std::size_t n, bool split, PairDistanceWriter write, void* context) {
  const std::size_t capacity = DistanceRing::Capacity(n);
  DistanceRing ring(RingValues(capacity), capacity);
  // On the stack: from the heap, its pages would be returned to the system
  // and faulted in again on every call.
  StreamedSum sum(ring, PairCount(n));
  SumBesideWriter job{sum, ring, write, context};
  if (split) {
    RunOnTwoThreads(SumBesideWriter::RunPart, &job);
  } else {
    ring.ReadInPlace(SumBesideWriter::TakeInPlace, &job);
    write(context, ring);
    SumBesideWriter::TakeInPlace(&job, PairCount(n));
  }
  return {sum.Result(), job.sumFlags};
}

}  // namespace velmora
