// Floating-point flags are per thread: what the helper thread raises must reach
// the caller as if one thread had done all the work.

#include "two_thread_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "auto_step_rule.h"
#include "floating_point_error.h"
#include "multi_body_threading.h"
#include "multi_body_model.h"
#include "scoped_kernel_choice.h"
#include "vector_target.h"

namespace velmora {

namespace {

volatile double gZero = 0.0;
volatile double gLarge = 1e300;
volatile int gFlagToRaise = 0;

// Raises gFlagToRaise by real arithmetic, but only in the helper's part.
void RaiseOnTheHelper(void* /*context*/, int part) {
  if (part == 0) return;
  switch (gFlagToRaise) {
    case FE_INVALID:
      gZero = gZero / gZero;
      break;
    case FE_DIVBYZERO:
      gLarge = 1.0 / gZero;
      break;
    case FE_OVERFLOW:
      gLarge = gLarge * gLarge;
      break;
  }
}

TEST(TwoThreadRunner, FlagsRaisedOnTheHelperReachTheCaller) {
  for (int flag : {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW}) {
    gZero = 0.0;
    gLarge = 1e300;
    gFlagToRaise = flag;
    ClearFloatingPointFlags();
    RunOnTwoThreads(RaiseOnTheHelper, nullptr);
    EXPECT_EQ(ErrorFlagsRaised(), flag);
  }
}

TEST(TwoThreadRunner, FlagsTheCallerRaisedBeforeStaySet) {
  gFlagToRaise = 0;
  ClearFloatingPointFlags();
  std::feraiseexcept(FE_OVERFLOW);
  RunOnTwoThreads(RaiseOnTheHelper, nullptr);
  EXPECT_EQ(ErrorFlagsRaised(), FE_OVERFLOW);
}

// The caller's part fails while the helper still works on the same context:
// the context must outlive the helper's part.
TEST(TwoThreadRunner, AFailingCallersPartWaitsForTheHelpersPart) {
  struct Context {
    bool helperDone = false;
  };
  auto work = [](void* context, int part) {
    if (part == 0) throw std::runtime_error("caller's part failed");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    static_cast<Context*>(context)->helperDone = true;
  };
  for (int round = 0; round < 3; ++round) {
    auto context = std::make_unique<Context>();
    EXPECT_THROW(RunOnTwoThreads(work, context.get()), std::runtime_error);
    EXPECT_TRUE(context->helperDone);
  }  // context freed here, right after the helper's write
}

// Two coincident bodies whose pair falls in the helper's part: the derivative
// must still fail.
TEST(TwoThreadRunner, CoincidentBodiesInTheHelpersHalfFailTheDerivative) {
  const ScopedKernelChoice split(std::nullopt, MultiBodyThreading::kSplit);
  MultiBodyModel model;
  Resize(model, 64);
  std::vector<double> state(model.InitialState, model.InitialState + 256), dydt(256);
  state[2 * 50] = state[2 * 40];
  state[2 * 50 + 1] = state[2 * 40 + 1];
  ClearFloatingPointFlags();
  EXPECT_THROW(MultiBodyDerivative(&model, 0.0, state.data(), dydt.data()), FloatingPointError);
  EXPECT_EQ(ErrorFlagsRaised(), FE_INVALID);
}

// The cases below hand work over to the helper many times, at sizes and from
// threads that differ from one call to the next; under ThreadSanitizer they
// check that nothing of one hand-over is touched outside its lock.


// A state with no symmetry to hide a body computed from the wrong inputs.
std::vector<double> ScatteredState(int n) {
  std::vector<double> y(4 * static_cast<std::size_t>(n));
  for (int i = 0; i < 4 * n; ++i) y[i] = std::sin(1.7 * i + 0.3) * (1.0 + i % 7);
  return y;
}

std::vector<double> Derivative(MultiBodyModel& model, const std::vector<double>& y) {
  std::vector<double> dydt(y.size());
  ClearFloatingPointFlags();
  MultiBodyDerivative(&model, 0.0, y.data(), dydt.data());
  return dydt;
}

// The one-thread derivative of a fresh model of n bodies.
std::vector<double> OneThreadDerivative(int n, const std::vector<double>& y) {
  const ScopedKernelChoice single(std::nullopt, MultiBodyThreading::kSingle);
  MultiBodyModel model;
  Resize(model, n);
  return Derivative(model, y);
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(TwoThreadRunner, BothSidesOfTheSplitThresholdGiveTheOneThreadResult) {
  const int sizes[] = {3, 17, kMultiBodySplitThreshold - 1, kMultiBodySplitThreshold,
                       kMultiBodySplitThreshold + 9};
  for (int n : sizes) {
    const std::vector<double> y = ScatteredState(n);
    const std::vector<double> expected = OneThreadDerivative(n, y);
    for (MultiBodyThreading threading : {MultiBodyThreading::kAuto, MultiBodyThreading::kSplit}) {
      SCOPED_TRACE("n = " + std::to_string(n) + (threading == MultiBodyThreading::kAuto ? ", automatic" : ", split"));
      const ScopedKernelChoice chosen(std::nullopt, threading);
      MultiBodyModel model;
      Resize(model, n);
      // Several evaluations in a row: each hand-over must see only its own call.
      for (int call = 0; call < 3; ++call) EXPECT_TRUE(SameBits(Derivative(model, y), expected));
    }
  }
}

TEST(TwoThreadRunner, ModelsDestroyedOrResizedBetweenEvaluations) {
  const int sizes[] = {400, 700, 390, 1000, 64};
  // The one-thread results come first: forcing one thread ends in the
  // automatic choice, which must not replace the forced split below.
  std::vector<std::vector<double>> states, expected;
  for (int n : sizes) {
    states.push_back(ScatteredState(n));
    expected.push_back(OneThreadDerivative(n, states.back()));
  }
  const ScopedKernelChoice split(std::nullopt, MultiBodyThreading::kSplit);
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    SCOPED_TRACE("fresh model of " + std::to_string(sizes[k]) + " bodies");
    MultiBodyModel model;  // destroyed at the end of each round, after its last hand-over
    Resize(model, sizes[k]);
    EXPECT_TRUE(SameBits(Derivative(model, states[k]), expected[k]));
  }
  MultiBodyModel model;
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    const int n = sizes[k];
    SCOPED_TRACE("one model resized to " + std::to_string(n) + " bodies");
    Resize(model, n);  // frees the arrays the previous hand-over read and wrote
    EXPECT_TRUE(SameBits(Derivative(model, states[k]), expected[k]));
    CopyVector(4 * n, model.InitialState, model.State);
    ClearFloatingPointFlags();
    Advance(model);  // four hand-overs through the integrator's work vectors
    for (int i = 0; i < 4 * n; ++i) ASSERT_TRUE(std::isfinite(model.State[i])) << "component " << i;
  }
}

TEST(TwoThreadRunner, CallsFromTwoThreadsAreServedOneAfterTheOther) {
  const int sizes[] = {512, 600};
  std::vector<double> states[2], expected[2];
  for (int k = 0; k < 2; ++k) {
    states[k] = ScatteredState(sizes[k]);
    expected[k] = OneThreadDerivative(sizes[k], states[k]);
  }
  const ScopedKernelChoice split(std::nullopt, MultiBodyThreading::kSplit);
  constexpr int kCalls = 20;
  int matches[2] = {0, 0};
  auto caller = [&](int k) {
    MultiBodyModel model;
    Resize(model, sizes[k]);
    for (int call = 0; call < kCalls; ++call) matches[k] += SameBits(Derivative(model, states[k]), expected[k]);
  };
  std::thread first(caller, 0), second(caller, 1);
  first.join();
  second.join();
  EXPECT_EQ(matches[0], kCalls);
  EXPECT_EQ(matches[1], kCalls);
}

// One adaptive step and the rule on its own, with every vector target on one
// thread and split: split, the step's last evaluation and the rule's
// distances are computed on the calling thread and summed on the helper.
// Both sides of the threshold, and a step whose last evaluation fails in the
// helper's half.
struct AdaptiveOutcome {
  std::vector<double> state;
  double step;
  double ruleStep;
  std::string error;
  std::string ruleError;
};

AdaptiveOutcome AdaptiveStepAndRule(int n, bool coincidentInTheHelpersHalf) {
  MultiBodyModel model;
  Resize(model, n);
  const std::vector<double> y = ScatteredState(n);
  std::copy(y.begin(), y.end(), model.State);
  if (coincidentInTheHelpersHalf) {
    model.State[2 * (n - 1)] = model.State[2 * (n - 2)];
    model.State[2 * (n - 1) + 1] = model.State[2 * (n - 2) + 1];
  }
  model.AutoStep = 1;
  AdaptiveOutcome outcome;
  try {
    Advance(model);
  } catch (const FloatingPointError& error) {
    outcome.error = error.what();
  }
  outcome.state.assign(model.State, model.State + 4 * n);
  outcome.step = model.Step;
  // The rule again on its own, over the positions the last evaluation
  // recorded: after the failed step, the coincident pair's zero distance.
  ClearFloatingPointFlags();
  try {
    MultiBodyAutoStep(model);
  } catch (const FloatingPointError& error) {
    outcome.ruleError = error.what();
  }
  outcome.ruleStep = model.Step;
  return outcome;
}

TEST(TwoThreadRunner, AdaptiveStepsOnEveryTargetGiveTheOneThreadResult) {
  for (std::int64_t target : VectorTargets()) {
    for (int n : {5, kMultiBodySplitThreshold + 16}) {
      for (bool coincident : {false, true}) {
        SCOPED_TRACE(std::string(VectorTargetName(target)) + ", n = " + std::to_string(n) +
                     (coincident ? ", coincident bodies" : ""));
        AdaptiveOutcome single, split;
        {
          const ScopedKernelChoice chosen(target, MultiBodyThreading::kSingle);
          single = AdaptiveStepAndRule(n, coincident);
        }
        {
          const ScopedKernelChoice chosen(target, MultiBodyThreading::kSplit);
          split = AdaptiveStepAndRule(n, coincident);
        }
        EXPECT_EQ(coincident, !single.error.empty());
        EXPECT_EQ(split.error, single.error);
        EXPECT_EQ(coincident, !single.ruleError.empty());
        EXPECT_EQ(split.ruleError, single.ruleError);
        EXPECT_TRUE(SameBits(split.state, single.state));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(split.step), std::bit_cast<std::uint64_t>(single.step));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(split.ruleStep), std::bit_cast<std::uint64_t>(single.ruleStep));
      }
    }
  }
}

}  // namespace

}  // namespace velmora
