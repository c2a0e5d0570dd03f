#pragma once

#include <chrono>

namespace velmora {

/// Tells the processor that this thread only waits, so that a thread sharing
/// its core runs at full speed meanwhile.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

/// Spins for at most `limit` until done() holds; returns whether it does.
/// For waits that are usually short but may last long enough to be worth
/// sleeping through: waking a sleeping thread takes tens of microseconds.
template <class Done>
bool SpinFor(std::chrono::microseconds limit, Done done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int spins = 0; spins < 64; ++spins) {
      if (done()) return true;
      CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

}  // namespace velmora
