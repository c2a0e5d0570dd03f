// The benchmarks' entry point: with the window's benchmarks built in, an
// application object exists first, on the offscreen platform unless another
// one is asked for.

#include <benchmark/benchmark.h>

#include <cstdlib>

#ifdef VELMORA_BENCH_WINDOW
#include <QApplication>
#endif

int main(int argc, char** argv) {
#ifdef VELMORA_BENCH_WINDOW
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The offscreen platform warns about size hints on every window shown; the
  // tables stay readable without that.
  setenv("QT_LOGGING_RULES", "default.warning=false", 0);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
