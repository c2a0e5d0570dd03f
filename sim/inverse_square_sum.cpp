#include "inverse_square_sum.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "inverse_square.h"
#include "multi_body_helper_thread.h"
#include "spin_wait.h"

namespace {

constexpr std::size_t kChunk = 2048;  // terms per chunk: 16 KiB, within the first-level cache
constexpr std::size_t kSlots = 8;     // chunks computed ahead of the sum at most

double AddInOrder(double sum, const double* terms, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) sum = sum + terms[k];
  return sum;
}

// Chunks of terms pass through a ring of slots from whichever thread computed
// them to the summing thread. Chunk c lives in slot c % kSlots; it may be
// written once chunk c - kSlots has been added up.
class TermPipeline {
 public:
  TermPipeline(const double* d, std::size_t n) : d_(d), n_(n), chunks_((n + kChunk - 1) / kChunk) {
    for (auto& r : ready_) r.store(0, std::memory_order_relaxed);
  }

  static void Run(void* self, int part) {
    auto& pipeline = *static_cast<TermPipeline*>(self);
    if (part == 0)
      pipeline.Sum();
    else
      pipeline.ComputeAhead();
  }

  double Result() const { return sum_; }

 private:
  std::size_t Length(std::size_t chunk) const { return std::min(kChunk, n_ - chunk * kChunk); }

  void Publish(std::size_t chunk) { ready_[chunk % kSlots].store(chunk + 1, std::memory_order_release); }

  void Compute(std::size_t chunk) {
    InverseSquares(d_ + chunk * kChunk, slots_[chunk % kSlots].data(), Length(chunk));
    Publish(chunk);
  }

  // The helper takes the next chunk, waits for its slot and computes it.
  void ComputeAhead() {
    for (;;) {
      const std::size_t chunk = nextToClaim_.fetch_add(1, std::memory_order_relaxed);
      if (chunk >= chunks_) return;
      SpinUntil([&] { return chunk < summed_.load(std::memory_order_acquire) + kSlots; });
      Compute(chunk);
    }
  }

  // A chunk not yet claimed and less than `ahead` chunks after `chunk`, the
  // one being added up, taken for the caller; chunks_ if there is none. With
  // ahead <= kSlots its slot is free.
  std::size_t TryClaimAfter(std::size_t chunk, std::size_t ahead) {
    std::size_t unclaimed = nextToClaim_.load(std::memory_order_relaxed);
    if (unclaimed < chunks_ && unclaimed < chunk + ahead &&
        nextToClaim_.compare_exchange_weak(unclaimed, unclaimed + 1, std::memory_order_relaxed))
      return unclaimed;
    return chunks_;
  }

  // The caller adds the chunks up in order. While the next one is not ready
  // it computes a free chunk. While adding one up it computes, in the same
  // loop, where the additions cost next to nothing, a free chunk in the first
  // half of the ring: when the ring is fuller than that the helper is ahead,
  // and the caller only adds up, so that neither waits for the other.
  void Sum() {
    double sum = 0.0;
    for (std::size_t chunk = 0; chunk < chunks_; ++chunk) {
      SpinUntil([&] {
        if (ready_[chunk % kSlots].load(std::memory_order_acquire) == chunk + 1) return true;
        if (const std::size_t free = TryClaimAfter(chunk, kSlots); free < chunks_) Compute(free);
        return false;
      });
      const double* terms = slots_[chunk % kSlots].data();
      std::size_t added = 0;
      if (const std::size_t free = TryClaimAfter(chunk, kSlots / 2); free < chunks_) {
        // Only the last chunk is shorter than the others, and free > chunk.
        added = Length(free);
        sum = InverseSquaresAddingInOrder(d_ + free * kChunk, slots_[free % kSlots].data(), added, terms, sum);
        Publish(free);
      }
      sum = AddInOrder(sum, terms + added, Length(chunk) - added);
      summed_.store(chunk + 1, std::memory_order_release);
    }
    sum_ = sum;
  }

  const double* d_;
  std::size_t n_;
  std::size_t chunks_;
  std::array<std::array<double, kChunk>, kSlots> slots_;
  std::array<std::atomic<std::size_t>, kSlots> ready_;  // chunk + 1 held by each slot
  std::atomic<std::size_t> nextToClaim_{0};
  std::atomic<std::size_t> summed_{0};
  double sum_ = 0.0;
};

}  // namespace

double SumOfInverseSquares(const double* d, std::size_t n, bool split) {
  if (split) {
    auto pipeline = std::make_unique<TermPipeline>(d, n);
    RunOnTwoThreads(TermPipeline::Run, pipeline.get());
    return pipeline->Result();
  }
  // One thread: each chunk is computed while the one before it is added up.
  std::array<std::array<double, kChunk>, 2> buffers;
  double sum = 0.0;
  const double* pending = buffers[1].data();  // terms computed, not yet added up
  std::size_t pendingLength = 0;
  for (std::size_t start = 0, chunk = 0; start < n; start += kChunk, ++chunk) {
    const std::size_t length = std::min(kChunk, n - start);
    double* terms = buffers[chunk % 2].data();
    // Only the last chunk is shorter, so the pending one has at least as many
    // terms, but for the first chunk, where none are pending.
    const std::size_t fused = std::min(length, pendingLength);
    sum = InverseSquaresAddingInOrder(d + start, terms, fused, pending, sum);
    sum = AddInOrder(sum, pending + fused, pendingLength - fused);
    InverseSquares(d + start + fused, terms + fused, length - fused);
    pending = terms;
    pendingLength = length;
  }
  return AddInOrder(sum, pending, pendingLength);
}
