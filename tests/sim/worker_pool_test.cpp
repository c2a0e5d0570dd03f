// The worker pool and the multi-body work it runs: flags raised on workers
// reach the caller as if one thread had done all the work, a failing caller
// waits for its workers, and the results are the same bits on every thread
// count, also with models destroyed, resized or stepped on two threads at
// once. Under ThreadSanitizer these check that nothing of one hand-over is
// touched outside it.

#include "multi_body/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

#include "buffers.h"
#include "floating_point_error.h"
#include "multi_body/pair_order.h"
#include "multi_body/threads.h"
#include "multi_body_model.h"
#include "scoped_kernel_choice.h"
#include "state_layout.h"
#include "step_progress.h"
#include "vector_target.h"

namespace velmora {

namespace {

volatile double gZero = 0.0;
volatile double gLarge = 1e300;

// A job of `pieces` pieces, each taken once by whichever thread asks next;
// piece `raising` raises `flag` by real arithmetic, piece `slow` sleeps.
struct Pieces {
  int pieces;
  int flag = 0;
  int raising = -1;
  int slow = -1;
  std::atomic<int> next{0};
  std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(static_cast<std::size_t>(pieces));
  std::vector<double> written = std::vector<double>(static_cast<std::size_t>(pieces), 0.0);

  static void Share(void* context) {
    auto& job = *static_cast<Pieces*>(context);
    for (int piece = job.next.fetch_add(1); piece < job.pieces; piece = job.next.fetch_add(1)) {
      job.runs[static_cast<std::size_t>(piece)].fetch_add(1);
      if (piece == job.slow) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      if (piece == job.raising) {
        switch (job.flag) {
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
      job.written[static_cast<std::size_t>(piece)] = piece + 0.5;
    }
  }
};

// Whoever raises a flag, the caller learns of it: its own pieces' flags stay
// on its thread, the workers' come back from RunShared; flags the caller had
// before stay too.
TEST(WorkerPool, FlagsRaisedOnAnyThreadReachTheCallerAndTheCallersStay) {
  for (int threads : {2, 3, 16}) {
    for (int flag : {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, flag " + std::to_string(flag));
      gZero = 0.0;
      gLarge = 1e300;
      Pieces job{.pieces = 64, .flag = flag, .raising = 37, .slow = 5};
      ClearFloatingPointFlags();
      std::feraiseexcept(FE_INEXACT);
      const int returned = RunShared(Pieces::Share, &job, threads);
      EXPECT_EQ((returned | ErrorFlagsRaised()) & flag, flag);
      EXPECT_NE(std::fetestexcept(FE_INEXACT), 0);
    }
  }
}

// Every piece runs exactly once, and its writes, the slow piece's included,
// are seen when RunShared returns, on any thread count and from one call to
// the next.
TEST(WorkerPool, EveryPieceRunsOnceAndIsSeenAfterTheJob) {
  for (int threads : {1, 2, 5, 16, 3}) {
    for (int round = 0; round < 3; ++round) {
      Pieces job{.pieces = 40, .slow = round * 7};
      RunShared(Pieces::Share, &job, threads);
      for (int piece = 0; piece < job.pieces; ++piece) {
        EXPECT_EQ(job.runs[static_cast<std::size_t>(piece)].load(), 1) << threads << " threads, piece " << piece;
        EXPECT_EQ(job.written[static_cast<std::size_t>(piece)], piece + 0.5);
      }
    }
  }
}

TEST(WorkerPool, TheCpusAvailableAreAtLeastOne) { EXPECT_GE(AvailableCpus(), 1); }

// The caller's share fails while a worker still works on the same context:
// the context must outlive the worker's share.
TEST(WorkerPool, AFailingCallersShareWaitsForTheWorkersInTheJob) {
  struct Context {
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> workerStarted{false};
    std::atomic<bool> workerDone{false};
  };
  auto work = [](void* context) {
    auto& c = *static_cast<Context*>(context);
    if (std::this_thread::get_id() == c.caller) {
      // The job stays open while the caller's share runs: a worker joins.
      while (!c.workerStarted.load()) std::this_thread::yield();
      throw std::runtime_error("caller's share failed");
    }
    c.workerStarted = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.workerDone = true;
  };
  for (int round = 0; round < 3; ++round) {
    auto context = std::make_unique<Context>();
    EXPECT_THROW(RunShared(work, context.get(), 2), std::runtime_error);
    EXPECT_TRUE(context->workerDone);
  }  // context freed here, right after the worker's write
}

// The automatic choice: one part below two parts' worth of pairs, never more
// than the CPUs; blocks that cover every body once, in order.
TEST(MultiBodyThreads, PartsFollowTheWorkAndBlocksCoverTheBodies) {
  EXPECT_EQ(MultiBodyParts(1), 1);
  EXPECT_EQ(MultiBodyParts(383), 1);
  EXPECT_EQ(MultiBodyParts(384), std::min(2, AvailableCpus()));
  EXPECT_EQ(MultiBodyParts(100000), AvailableCpus());
  for (int n : {0, 1, 7, 100, 4001}) {
    for (int parts : {1, 2, 3, 15}) {
      EXPECT_EQ(MultiBodyBlockStart(n, parts, 0), 0);
      EXPECT_EQ(MultiBodyBlockStart(n, parts, parts), n);
      for (int k = 0; k < parts; ++k) EXPECT_LE(MultiBodyBlockStart(n, parts, k), MultiBodyBlockStart(n, parts, k + 1));
    }
  }
}

// Two coincident bodies whose pair falls in a worker's part: the derivative
// must still fail.
TEST(MultiBodyOnTheWorkers, CoincidentBodiesInTheHelpersHalfFailTheDerivative) {
  const ScopedKernelChoice split(std::nullopt, 2);
  MultiBodyModel model;
  Resize(model, 64);
  std::vector<double> state(model.InitialState, model.InitialState + 256), dydt(256);
  state[2 * 50] = state[2 * 40];
  state[2 * 50 + 1] = state[2 * 40 + 1];
  ClearFloatingPointFlags();
  EXPECT_THROW(MultiBodyDerivative(&model, 0.0, state.data(), dydt.data()), FloatingPointError);
  EXPECT_EQ(ErrorFlagsRaised(), FE_INVALID);
}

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
  const ScopedKernelChoice single(std::nullopt, 1);
  MultiBodyModel model;
  Resize(model, n);
  return Derivative(model, y);
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(MultiBodyOnTheWorkers, BothSidesOfTheSplitThresholdGiveTheOneThreadResult) {
  const int sizes[] = {3, 17, 383, 384, 393};
  for (int n : sizes) {
    const std::vector<double> y = ScatteredState(n);
    const std::vector<double> expected = OneThreadDerivative(n, y);
    for (int threads : {kAutomaticThreads, 2, 3, 15}) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", " + std::to_string(threads) + " threads (0: automatic)");
      const ScopedKernelChoice chosen(std::nullopt, threads);
      MultiBodyModel model;
      Resize(model, n);
      // Several evaluations in a row: each hand-over must see only its own call.
      for (int call = 0; call < 3; ++call) EXPECT_TRUE(SameBits(Derivative(model, y), expected));
    }
  }
}

TEST(MultiBodyOnTheWorkers, ModelsDestroyedOrResizedBetweenEvaluations) {
  const int sizes[] = {400, 700, 390, 1000, 64};
  // The one-thread results come first: forcing one thread ends in the
  // automatic choice, which must not replace the forced split below.
  std::vector<std::vector<double>> states, expected;
  for (int n : sizes) {
    states.push_back(ScatteredState(n));
    expected.push_back(OneThreadDerivative(n, states.back()));
  }
  const ScopedKernelChoice split(std::nullopt, 3);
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

TEST(MultiBodyOnTheWorkers, CallsFromTwoThreadsAreServedOneAfterTheOther) {
  const int sizes[] = {512, 600};
  std::vector<double> states[2], expected[2];
  for (int k = 0; k < 2; ++k) {
    states[k] = ScatteredState(sizes[k]);
    expected[k] = OneThreadDerivative(sizes[k], states[k]);
  }
  const ScopedKernelChoice split(std::nullopt, 2);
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
// thread and on several: a small count and one above two parts' worth, and a
// step whose last evaluation fails in the last worker's block.
struct AdaptiveOutcome {
  std::vector<double> state;
  double step;
  double ruleStep;
  std::string error;
  std::string ruleError;
};

AdaptiveOutcome AdaptiveStepAndRule(int n, bool coincidentInTheLastBlock) {
  MultiBodyModel model;
  Resize(model, n);
  const std::vector<double> y = ScatteredState(n);
  std::copy(y.begin(), y.end(), model.State);
  if (coincidentInTheLastBlock) {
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

TEST(MultiBodyOnTheWorkers, AdaptiveStepsOnEveryTargetGiveTheOneThreadResult) {
  for (std::int64_t target : VectorTargets()) {
    for (int n : {5, 400}) {
      for (bool coincident : {false, true}) {
        SCOPED_TRACE(std::string(VectorTargetName(target)) + ", n = " + std::to_string(n) +
                     (coincident ? ", coincident bodies" : ""));
        AdaptiveOutcome single, split;
        {
          const ScopedKernelChoice chosen(target, 1);
          single = AdaptiveStepAndRule(n, coincident);
        }
        {
          const ScopedKernelChoice chosen(target, 3);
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

// Two models stepped at once on two threads, three consecutive adaptive
// steps each on three parts, against the same steps on one thread: whatever
// one step keeps on its thread or in the pool must not leak into the other's
// (the rule's record of segments is per thread, the pool serves one job at a
// time).
TEST(MultiBodyOnTheWorkers, TwoModelsSteppedAtOnceOnTwoThreadsGiveTheirOwnResults) {
  const int sizes[2] = {700, 450};
  const auto stepped = [&](int k, int steps) {
    MultiBodyModel model;
    Resize(model, sizes[k]);
    const std::vector<double> y = ScatteredState(sizes[k]);
    std::copy(y.begin(), y.end(), model.State);
    model.AutoStep = 1;
    for (int step = 0; step < steps; ++step) Advance(model);
    return std::vector<double>(model.State, model.State + y.size());
  };
  std::vector<double> expected[2];
  {
    const ScopedKernelChoice oneThread(std::nullopt, 1);
    expected[0] = stepped(0, 3);
    expected[1] = stepped(1, 3);
  }
  const ScopedKernelChoice threads(std::nullopt, 3);
  std::vector<double> actual[2];
  std::thread first([&] { actual[0] = stepped(0, 3); }), second([&] { actual[1] = stepped(1, 3); });
  first.join();
  second.join();
  EXPECT_TRUE(SameBits(actual[0], expected[0]));
  EXPECT_TRUE(SameBits(actual[1], expected[1]));
}

// A NaN coordinate raises no "invalid" in the rule, on any thread count, as
// the literal loop's pow and additions raise none for a quiet NaN; the step
// is the NaN that StepCoef / NaN gives.
TEST(MultiBodyOnTheWorkers, ANaNCoordinateRaisesNothingInTheRule) {
  for (int threads : {1, 2, 15}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const ScopedKernelChoice chosen(std::nullopt, threads);
    MultiBodyModel model;
    Resize(model, 3000);
    std::vector<double> y = ScatteredState(3000);
    y[2 * 1234] = std::nan("");
    std::copy(y.begin(), y.begin() + 2 * 3000, model.EvaluatedPositions);
    ClearFloatingPointFlags();
    EXPECT_NO_THROW(MultiBodyAutoStep(model));
    EXPECT_EQ(ErrorFlagsRaised(), 0);
    EXPECT_TRUE(std::isnan(model.Step));
  }
}

// A watched step cancelled from another thread stops within a poll and
// leaves the model as it was; an unwatched one beside it is not disturbed.
TEST(MultiBodyOnTheWorkers, ACancelledStepLeavesTheModelAsItWas) {
  for (int autoStep : {0, 1}) {
    SCOPED_TRACE(autoStep != 0 ? "auto step" : "fixed step");
    const ScopedKernelChoice chosen(std::nullopt, 3);
    MultiBodyModel model;
    Resize(model, 2000);
    CopyVector(StateSize(2000), model.InitialState, model.State);
    model.AutoStep = autoStep;
    model.StepCount = 7;
    model.Time = 1.5;
    const std::vector<double> state(model.State, model.State + StateSize(2000));
    const double step = model.Step;
    StepProgress progress;
    SlowWatchedStepsForTests(std::chrono::microseconds(200));
    std::thread canceller([&] {
      while (progress.Fraction() == 0.0) std::this_thread::yield();
      progress.Cancel();
    });
    EXPECT_THROW(Advance(model, &progress), StepCancelled);
    canceller.join();
    SlowWatchedStepsForTests(std::chrono::microseconds(0));
    EXPECT_LT(progress.Fraction(), 1.0);
    EXPECT_TRUE(SameBits(std::vector<double>(model.State, model.State + StateSize(2000)), state));
    EXPECT_EQ(model.Step, step);
    EXPECT_EQ(model.StepCount, 7);
    EXPECT_EQ(model.Time, 1.5);
    // The same model steps on afterwards, watched to the end.
    StepProgress whole;
    EXPECT_NO_THROW(Advance(model, &whole));
    EXPECT_EQ(whole.Fraction(), 1.0);
    EXPECT_EQ(model.StepCount, 8);
  }
}

}  // namespace

}  // namespace velmora
