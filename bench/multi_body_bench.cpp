// Multi-body derivative and step, each run reporting ordered pairs per second
// (N (N - 1) per iteration), so that sizes and variants compare directly.
// Run them in Release; compare the fast and the literal derivative from the
// same run.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "literal_multi_body_derivative.h"
#include "multi_body_dispatch.h"
#include "multi_body_model.h"
#include "runge_kutta.h"

namespace {

void CountPairs(benchmark::State& state, int n) {
  state.counters["pairs"] =
      benchmark::Counter(static_cast<double>(n) * (n - 1), benchmark::Counter::kIsIterationInvariantRate);
}

// The default masses and velocities, with the bodies scattered over a square
// instead of lined up: on the line every y difference is 0, and a zero
// dividend makes the division cheaper than in a real run.
void ScatteredBodies(MultiBodyModel& model, int n) {
  Resize(model, n);
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
  for (int k = 0; k < 2 * n; ++k) model.InitialState[k] = coordinate(random);
  CopyVector(4 * n, model.InitialState, model.State);
}

void BenchDerivative(benchmark::State& state, DerivativeFunc derivative) {
  const int n = static_cast<int>(state.range(0));
  MultiBodyModel model;
  ScatteredBodies(model, n);
  std::vector<double> dydt(4 * n);
  // The first call touches the pages of Distance for the first time.
  derivative(&model, 0.0, model.State, dydt.data());
  for (auto _ : state) {
    derivative(&model, 0.0, model.State, dydt.data());
    benchmark::DoNotOptimize(dydt.data());
    benchmark::ClobberMemory();
  }
  CountPairs(state, n);
}

void MultiBodyDerivative_Literal(benchmark::State& state) { BenchDerivative(state, LiteralMultiBodyDerivative); }
void MultiBodyDerivative(benchmark::State& state) { BenchDerivative(state, ::MultiBodyDerivative); }

// The fast derivative held to one thread, or split from any count: what the
// helper thread gains, and where it starts to pay (kMultiBodySplitThreshold).
void BenchDerivativeWith(benchmark::State& state, MultiBodyThreading threading) {
  ForceMultiBodyThreading(threading);
  BenchDerivative(state, ::MultiBodyDerivative);
  ForceMultiBodyThreading(MultiBodyThreading::kAuto);
}
void MultiBodyDerivative_OneThread(benchmark::State& state) {
  BenchDerivativeWith(state, MultiBodyThreading::kSingle);
}
void MultiBodyDerivative_TwoThreads(benchmark::State& state) {
  BenchDerivativeWith(state, MultiBodyThreading::kSplit);
}

// Every step starts again from the same state and step length, so that the
// bodies never close in on each other however many steps the run takes.
void BenchAdvance(benchmark::State& state, int autoStep) {
  const int n = static_cast<int>(state.range(0));
  MultiBodyModel model;
  ScatteredBodies(model, n);
  model.AutoStep = autoStep;
  for (auto _ : state) {
    CopyVector(4 * n, model.InitialState, model.State);
    model.Step = 0.0025;
    Advance(model);
    benchmark::DoNotOptimize(model.State);
    benchmark::ClobberMemory();
  }
  CountPairs(state, n);
}

void MultiBodyAdvance_Fixed(benchmark::State& state) { BenchAdvance(state, 0); }
void MultiBodyAdvance_Adaptive(benchmark::State& state) { BenchAdvance(state, 1); }

}  // namespace

BENCHMARK(MultiBodyDerivative_Literal)->Arg(3)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MultiBodyDerivative)->Arg(3)->Arg(100)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MultiBodyDerivative_OneThread)->Arg(256)->Arg(512)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MultiBodyDerivative_TwoThreads)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MultiBodyAdvance_Fixed)->Arg(3)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MultiBodyAdvance_Adaptive)->Arg(3)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();
