#pragma once

// A long multi-body step watched from another thread. The thread that runs
// the step (Advance) and the thread that shows its progress share one
// StepProgress: the step adds the pair work it has done as it goes and polls
// for a cancel between short stretches of work (a few thousand pairs on one
// thread), so that a cancel takes effect within milliseconds whatever the body
// count. A cancelled step throws StepCancelled out of Advance, which leaves
// the model exactly as it was before the step.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>

namespace velmora {

class StepProgress {
 public:
  /// Called by the step as it starts: the pair work it will do in all (the
  /// pairs of its four evaluations, and those of the adaptive rule's sum).
  void Start(std::uint64_t totalWork) {
    done_.store(0, std::memory_order_relaxed);
    total_.store(totalWork, std::memory_order_relaxed);
  }
  /// Called by the step's threads as they finish a stretch of work.
  void AddDone(std::uint64_t work) { done_.fetch_add(work, std::memory_order_relaxed); }
  /// 0 before the step starts, 1 when all its work is done.
  double Fraction() const {
    const std::uint64_t total = total_.load(std::memory_order_relaxed);
    if (total == 0) return 0.0;
    const std::uint64_t done = done_.load(std::memory_order_relaxed);
    return done >= total ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  }

  /// Asks the step to stop; it does at its next poll.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> total_{0};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> cancelled_{false};
};

/// What Advance throws when its StepProgress was cancelled.
class StepCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "The step was cancelled"; }
};

/// For tests: every poll of a watched step sleeps this long, so that a step
/// of a few bodies runs as long as a step of many. Zero (the default) turns it
/// off. Process-wide.
void SlowWatchedStepsForTests(std::chrono::microseconds perPoll);
/// Whether SlowWatchedStepsForTests slows steps now: a caller that takes
/// steps it knows to be short unwatched must watch them then.
bool WatchedStepsSlowedForTests();

/// The step's poll: sleeps as SlowWatchedStepsForTests asks, and says whether
/// the step should stop. progress may be null (an unwatched step: never).
bool StepShouldStop(const StepProgress* progress);

}  // namespace velmora
