#pragma once

#include <atomic>
#include <cstddef>

namespace velmora {

/// The pair distances of one evaluation on their way, in pair order
/// (pair_order.h), from the code that computes them to the adaptive rule's
/// sum, which reads each once, moments after it is written: a ring of
/// values sized for the caches instead of a table of N (N - 1) / 2. Value k
/// of the sequence lives at Values()[k & Mask()]. The writer publishes how
/// many values it has written, in order; the reader releases the values it no
/// longer needs. On two threads the writer waits for room and the reader for
/// values; on one, the writer makes room by calling the reader in its place.
class DistanceRing {
 public:
  /// Values the reader takes at a time; the capacity is a multiple of it, so
  /// that none of its chunks wraps around.
  static constexpr std::size_t kChunk = 2048;
  /// The most rows the writer publishes at once: the pair kernel's row groups.
  static constexpr std::size_t kMaxRowsAtOnce = 4;

  /// The capacity for n bodies: a power of two, at least 32 768 values
  /// (256 KiB, within a second-level cache), and room for two of the largest
  /// runs of rows published at once besides a chunk the reader keeps.
  static std::size_t Capacity(std::size_t n);

  /// Reads values the writer wrote so far, releasing those it no longer needs.
  using Reader = void (*)(void* reader, std::size_t written);

  /// A ring over capacity values, a power of two.
  DistanceRing(double* values, std::size_t capacity) : values_(values), mask_(capacity - 1) {}

  DistanceRing(const DistanceRing&) = delete;
  DistanceRing& operator=(const DistanceRing&) = delete;

  double* Values() const { return values_; }
  std::size_t Mask() const { return mask_; }
  std::size_t Size() const { return mask_ + 1; }

  // The writer's side.
  /// Value k of the sequence.
  void Put(std::size_t k, double value) { values_[k & mask_] = value; }
  /// Returns once the values before end may be written: the reader has
  /// released all but the last Size() of them.
  void AwaitRoomFor(std::size_t end);
  /// The values before end are written.
  void Publish(std::size_t end) { written_.store(end, std::memory_order_release); }

  /// One thread: the writer calls reader(context, written) whenever it needs
  /// room, instead of waiting.
  void ReadInPlace(Reader reader, void* context) {
    reader_ = reader;
    readerContext_ = context;
  }

  // The reader's side.
  /// Waits until more than `seen` values are written; returns how many are.
  std::size_t AwaitWrittenBeyond(std::size_t seen) const;
  /// The values before end are no longer needed.
  void Release(std::size_t end) { released_.store(end, std::memory_order_release); }
  /// Where value k of the sequence is: the start of a chunk never wraps.
  const double* At(std::size_t k) const { return values_ + (k & mask_); }

 private:
  double* values_;
  std::size_t mask_;
  Reader reader_ = nullptr;
  void* readerContext_ = nullptr;
  // Apart, so that each side's polling does not take the other's line away.
  alignas(64) std::atomic<std::size_t> written_{0};
  alignas(64) std::atomic<std::size_t> released_{0};
};

}  // namespace velmora
