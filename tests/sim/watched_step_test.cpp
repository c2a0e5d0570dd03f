// A watched multi-body step run on a thread of its own, as the window runs it,
// its progress read and its cancel asked for from this thread: on one
// thread's work and on work split over two, with a fixed and an adaptive step.
// ThreadSanitizer runs these with the other thread tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "buffers.h"
#include "multi_body_model.h"
#include "state_layout.h"
#include "step_progress.h"

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* name;
  int bodies;
  bool autoStep;
};
// 400 bodies: past the count from which a step's work is split over threads.
const Case kCases[] = {{"3 bodies, fixed step", 3, false},
                       {"3 bodies, auto step", 3, true},
                       {"400 bodies, fixed step", 400, false},
                       {"400 bodies, auto step", 400, true}};

/// A model one step into its run, so that Step, StepCount and Time are a run's.
void StartRun(MultiBodyModel& model, const Case& c) {
  Resize(model, c.bodies);
  CopyVector(StateSize(c.bodies), model.InitialState, model.State);
  model.AutoStep = c.autoStep ? 1 : 0;
  Advance(model);
}

std::vector<std::uint64_t> Bits(const double* values, int n) {
  std::vector<std::uint64_t> bits(static_cast<std::size_t>(n));
  std::transform(values, values + n, bits.begin(), [](double v) { return std::bit_cast<std::uint64_t>(v); });
  return bits;
}

/// What a step changes, and the reset snapshot, bit for bit.
std::vector<std::uint64_t> Record(const MultiBodyModel& m) {
  std::vector<std::uint64_t> bits = Bits(m.State, StateSize(m.Count));
  const std::vector<std::uint64_t> initial = Bits(m.InitialState, StateSize(m.Count));
  bits.insert(bits.end(), initial.begin(), initial.end());
  bits.push_back(std::bit_cast<std::uint64_t>(m.Step));
  bits.push_back(std::bit_cast<std::uint64_t>(m.Time));
  bits.push_back(static_cast<std::uint32_t>(m.StepCount));
  return bits;
}

class WatchedStep : public ::testing::Test {
 protected:
  void TearDown() override { SlowWatchedStepsForTests(std::chrono::microseconds(0)); }
};

TEST_F(WatchedStep, CancelledFromAnotherThreadLeavesTheModelAsItWas) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MultiBodyModel model;
    StartRun(model, c);
    const std::vector<std::uint64_t> before = Record(model);
    SlowWatchedStepsForTests(std::chrono::milliseconds(20));

    StepProgress progress;
    bool cancelled = false;
    std::string otherError;
    std::thread stepping([&] {
      try {
        Advance(model, &progress);
      } catch (const StepCancelled&) {
        cancelled = true;
      } catch (const std::exception& e) {
        otherError = e.what();
      }
    });
    // Cancelled once some work is done, in the middle of the step.
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
    while (progress.Fraction() == 0.0 && Clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double fraction = progress.Fraction();
    progress.Cancel();
    stepping.join();
    SlowWatchedStepsForTests(std::chrono::microseconds(0));

    EXPECT_GT(fraction, 0.0);
    EXPECT_LT(fraction, 1.0);
    EXPECT_TRUE(cancelled) << otherError;
    EXPECT_EQ(Record(model), before);
    // The model steps on as if nothing had happened.
    MultiBodyModel untouched;
    StartRun(untouched, c);
    Advance(model);
    Advance(untouched);
    EXPECT_EQ(Record(model), Record(untouched));
  }
}

TEST_F(WatchedStep, WatchedFromAnotherThreadGivesTheBitsOfAnUnwatchedStep) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MultiBodyModel watched, unwatched;
    StartRun(watched, c);
    StartRun(unwatched, c);
    StepProgress progress;
    std::thread stepping([&] { Advance(watched, &progress); });
    double seen = 0.0;
    bool backwards = false;
    for (int i = 0; i < 1000 && seen < 1.0; ++i) {
      const double now = progress.Fraction();
      backwards = backwards || now < seen;
      seen = now;
    }
    stepping.join();
    Advance(unwatched);
    EXPECT_FALSE(backwards) << "the share of work done went down";
    EXPECT_EQ(progress.Fraction(), 1.0);
    EXPECT_EQ(Record(watched), Record(unwatched));
  }
}

}  // namespace

}  // namespace velmora
