#pragma once

#include <thread>

/// Waits until done() holds. The other thread usually gets there within
/// microseconds, so a short spin comes first; after that the waiting thread
/// yields, because on a busy machine the thread it waits for may need its core.
template <class Done>
void SpinUntil(Done done) {
  for (int spins = 0; !done(); ++spins)
    if (spins >= 1000) std::this_thread::yield();
}
