#include "distance_ring.h"

#include <algorithm>
#include <bit>

#include "spin_wait.h"

namespace velmora {

std::size_t DistanceRing::Capacity(std::size_t n) {
  constexpr std::size_t kLeast = 32768;
  const std::size_t largestRun = kMaxRowsAtOnce * (n > 0 ? n - 1 : 0);
  // Room for a run whenever the reader has taken every whole chunk written
  // before it (it keeps less than a chunk), and for a second run to be
  // written while it reads the first.
  return std::bit_ceil(std::max(kLeast, 2 * largestRun + kChunk));
}

void DistanceRing::AwaitRoomFor(std::size_t end) {
  const auto hasRoom = [&] { return end <= released_.load(std::memory_order_acquire) + Size(); };
  if (hasRoom()) return;
  if (reader_ != nullptr) {
    reader_(readerContext_, written_.load(std::memory_order_relaxed));
    return;
  }
  SpinUntil(hasRoom);
}

std::size_t DistanceRing::AwaitWrittenBeyond(std::size_t seen) const {
  std::size_t written = seen;
  SpinUntil([&] { return (written = written_.load(std::memory_order_acquire)) > seen; });
  return written;
}

}  // namespace velmora
