// One timer tick of the multi-body tab on the real window, offscreen: draw the
// scene into the picture, take one step, paint the picture. The clock itself
// stays stopped; the tick handler is called with the tab's timer as sender,
// exactly as the timer calls it.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "Unit_velmora.h"
#include "scattered_bodies.h"

namespace velmora {

namespace {

void BenchTick(benchmark::State& state, bool autoStep) {
  const int n = static_cast<int>(state.range(0));
  TForm_Velmora form;
  form.show();
  form.PageControl_Velmora->setCurrentWidget(form.TabSheet1);
  form.Edit_MBPNumber->setText(QString::number(n));
  form.Edit_MBPNumberReturnPressed(form.Edit_MBPNumber);
  if (autoStep) form.CheckBox_MBPAutoStep->click();
  MultiBodyModel& model = form.MultiBodyModel;
  ScatterBodies(model);
  form.Button_MBPAdjustClick(form.Button_MBPAdjust);
  // Every tick starts again from the scattered bodies with the default step,
  // so that no run closes them in on each other; the first one is not timed.
  auto tick = [&] {
    CopyVector(4 * n, model.InitialState, model.State);
    model.Step = 0.0025;
    form.Timer_MBPTimer(form.Timer_MBP);
    form.Image_MBP->repaint();
  };
  tick();
  QApplication::processEvents();
  for (auto _ : state) tick();
}

void MultiBodyTick(benchmark::State& state) { BenchTick(state, false); }

// The counts a tick is measured at, fixed step and auto step alike: small
// ones, and around where a tick's work reaches the default 10 ms wait.
void TickSizes(benchmark::internal::Benchmark* benchmark) {
  for (int n : {3, 100, 383, 1000}) benchmark->Arg(n);
  benchmark->DenseRange(1600, 3000, 200);
  for (int n : {4000, 6000, 7500}) benchmark->Arg(n);
  benchmark->Unit(benchmark::kMicrosecond)->UseRealTime();
}
void MultiBodyTick_Auto(benchmark::State& state) { BenchTick(state, true); }

}  // namespace

BENCHMARK(MultiBodyTick)->Apply(TickSizes);
BENCHMARK(MultiBodyTick_Auto)->Apply(TickSizes);

}  // namespace velmora
