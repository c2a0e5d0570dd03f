#include "step_progress.h"

#include <thread>

namespace velmora {

namespace {
std::atomic<std::int64_t> delayPerPollMicroseconds{0};
}  // namespace

void SlowWatchedStepsForTests(std::chrono::microseconds perPoll) {
  delayPerPollMicroseconds.store(perPoll.count(), std::memory_order_relaxed);
}

bool WatchedStepsSlowedForTests() { return delayPerPollMicroseconds.load(std::memory_order_relaxed) > 0; }

bool StepShouldStop(const StepProgress* progress) {
  if (progress == nullptr) return false;
  if (const std::int64_t delay = delayPerPollMicroseconds.load(std::memory_order_relaxed); delay > 0)
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
  return progress->Cancelled();
}

}  // namespace velmora
