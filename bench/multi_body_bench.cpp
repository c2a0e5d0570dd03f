// Multi-body derivative, adaptive rule and step. Derivative and step runs
// report ordered pairs per second (N (N - 1) per iteration), so that sizes and
// variants compare directly; compare variants from the same run, in Release.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "literal_multi_body.h"
#include "multi_body/pair_kernel.h"
#include "multi_body/pair_order.h"
#include "multi_body/pair_quotients.h"
#include "multi_body/threads.h"
#include "multi_body_model.h"
#include "plain_multi_body_derivative.h"
#include "runge_kutta.h"
#include "scattered_bodies.h"
#include "scoped_kernel_choice.h"

namespace velmora {

namespace {

void CountPairs(benchmark::State& state, int n) {
  state.counters["pairs"] =
      benchmark::Counter(static_cast<double>(n) * (n - 1), benchmark::Counter::kIsIterationInvariantRate);
}

void MakeScattered(MultiBodyModel& model, int n) {
  Resize(model, n);
  ScatterBodies(model);
}

// Model is the derivative's record: the literal one keeps its distances.
template <class Model = MultiBodyModel>
void BenchDerivative(benchmark::State& state, DerivativeFunc derivative) {
  const int n = static_cast<int>(state.range(0));
  Model model;
  MakeScattered(model, n);
  std::vector<double> dydt(4 * n);
  // The first call touches the pages of every work array for the first time.
  derivative(&model, 0.0, model.State, dydt.data());
  for (auto _ : state) {
    derivative(&model, 0.0, model.State, dydt.data());
    benchmark::DoNotOptimize(dydt.data());
    benchmark::ClobberMemory();
  }
  CountPairs(state, n);
}

// The stated form with its four N x N matrices and its record of every
// distance, a competent scalar loop, and the fast derivative (which records
// the positions the distances come from).
void MultiBodyDerivative_Literal(benchmark::State& state) {
  BenchDerivative<LiteralMultiBodyModel>(state, LiteralMultiBodyDerivative);
}
void MultiBodyDerivative_PlainLoop(benchmark::State& state) { BenchDerivative(state, PlainMultiBodyDerivative); }
void MultiBodyDerivative(benchmark::State& state) { BenchDerivative(state, velmora::MultiBodyDerivative); }

// The fast derivative on a forced thread count (the second argument): how it
// scales with the parts it is split into, and where a part starts to pay.
void BenchDerivativeWith(benchmark::State& state, int threads,
                         PairQuotientMethod quotients = PairQuotientMethod::kAuto) {
  const ScopedKernelChoice choice(std::nullopt, threads, quotients);
  BenchDerivative(state, velmora::MultiBodyDerivative);
}
void MultiBodyDerivative_Threads(benchmark::State& state) {
  BenchDerivativeWith(state, static_cast<int>(state.range(1)));
}

// Each way of dividing a pair's terms by their cube, forced, on the automatic
// thread count: four divisions, or one and the reciprocal method. The label
// says which the automatic choice takes on this processor.
void BenchQuotients(benchmark::State& state, PairQuotientMethod method) {
  BenchDerivativeWith(state, kAutomaticThreads, method);
  state.SetLabel(std::string("automatic: ") + PairQuotientMethodName(PairKernelQuotientMethod()));
}
void MultiBodyDerivative_FourDivisions(benchmark::State& state) {
  BenchQuotients(state, PairQuotientMethod::kFourDivisions);
}
void MultiBodyDerivative_OneDivision(benchmark::State& state) {
  BenchQuotients(state, PairQuotientMethod::kOneDivision);
}

// Every step starts again from the same state and step length, so that the
// bodies never close in on each other however many steps the run takes. One
// step before the timing touches every table and work array once.
void BenchAdvance(benchmark::State& state, int autoStep) {
  const int n = static_cast<int>(state.range(0));
  MultiBodyModel model;
  MakeScattered(model, n);
  model.AutoStep = autoStep;
  auto step = [&] {
    CopyVector(4 * n, model.InitialState, model.State);
    model.Step = 0.0025;
    Advance(model);
    benchmark::DoNotOptimize(model.State);
    benchmark::ClobberMemory();
  };
  step();
  for (auto _ : state) step();
  CountPairs(state, n);
}

void MultiBodyAdvance_Fixed(benchmark::State& state) { BenchAdvance(state, 0); }
void MultiBodyAdvance_Adaptive(benchmark::State& state) { BenchAdvance(state, 1); }

// The adaptive rule over the distances of a real evaluation, beside the floor
// it cannot beat: the same number of additions, each depending on the one
// before, over a contiguous array. The fast rule computes the distances again
// from the positions the evaluation recorded; the literal one reads those the
// literal evaluation kept.
template <class Model>
void BenchRule(benchmark::State& state, DerivativeFunc derivative, void (*rule)(Model&)) {
  const int n = static_cast<int>(state.range(0));
  Model model;
  MakeScattered(model, n);
  std::vector<double> dydt(4 * n);
  derivative(&model, 0.0, model.State, dydt.data());
  for (auto _ : state) {
    rule(model);
    benchmark::DoNotOptimize(model.Step);
  }
  state.counters["terms"] =
      benchmark::Counter(static_cast<double>(PairCount(n)), benchmark::Counter::kIsIterationInvariantRate);
}

void MultiBodyAutoStepRule(benchmark::State& state) {
  BenchRule(state, velmora::MultiBodyDerivative, MultiBodyAutoStep);
}
void MultiBodyAutoStepRule_Literal(benchmark::State& state) {
  BenchRule(state, LiteralMultiBodyDerivative, LiteralMultiBodyAutoStep);
}

void InOrderSum(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const std::vector<double> terms(PairCount(n), 0.001);
  for (auto _ : state) {
    double sum = 0.0;
    for (double term : terms) sum = sum + term;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["terms"] =
      benchmark::Counter(static_cast<double>(terms.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The counts a whole step is measured at, fixed and adaptive alike.
void StepSizes(benchmark::internal::Benchmark* benchmark) {
  for (int n : {3, 100, 383, 1000, 2000, 4000, 10000}) benchmark->Arg(n);
  benchmark->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

BENCHMARK(MultiBodyDerivative_Literal)
    ->Arg(3)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(MultiBodyDerivative_PlainLoop)
    ->Arg(3)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(MultiBodyDerivative)
    ->Arg(3)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(MultiBodyDerivative_Threads)
    ->ArgsProduct({{128, 256, 384, 512, 768, 1000, 4000, 10000}, {1, 2, 4, 7, 8, 15}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(MultiBodyDerivative_FourDivisions)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(MultiBodyDerivative_OneDivision)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(MultiBodyAdvance_Fixed)->Apply(StepSizes);
BENCHMARK(MultiBodyAdvance_Adaptive)->Apply(StepSizes);
BENCHMARK(MultiBodyAutoStepRule_Literal)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MultiBodyAutoStepRule)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(InOrderSum)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace velmora
