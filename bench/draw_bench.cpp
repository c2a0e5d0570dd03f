// Drawing the multi-body scene into the picture and painting the picture on
// the real window, offscreen, with moving bodies: every body has a handle line
// of a few pixels in its own direction. Beside it, the floor for the frame's
// background (one plain fill of as many pixels as the picture has), and the
// scene drawn alone into a picture of the tab's size through the Qt canvas,
// which copies small shapes from its tables, and through a plain painter that
// draws every shape (tests/app/plain_painter_canvas.h).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Unit_velmora.h"
#include "fit_view.h"
#include "plain_painter_canvas.h"
#include "scene_drawing.h"

namespace velmora {

namespace {

/// The default masses, the bodies scattered over a square of side 20 and
/// moving with velocities of up to 2 per component: handles of up to about
/// ten pixels once the view fits the bodies.
void ScatterMovingBodies(MultiBodyModel& model, ViewState& viewState) {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> coordinate(-10.0, 10.0), velocity(-2.0, 2.0);
  const int n = model.Count;
  for (int k = 0; k < 2 * n; ++k) model.State[k] = coordinate(random);
  for (int k = 2 * n; k < 4 * n; ++k) model.State[k] = velocity(random);
  FitView(model.State, n, viewState.ViewTopLeft, viewState.ViewBottomRight);
}

/// The multi-body tab shown with n moving bodies, its first frame drawn.
struct ShownMultiBodyTab {
  explicit ShownMultiBodyTab(int n) {
    form.show();
    form.PageControl_Velmora->setCurrentWidget(form.TabSheet1);
    form.Edit_MBPNumber->setText(QString::number(n));
    form.Edit_MBPNumberReturnPressed(form.Edit_MBPNumber);
    ScatterMovingBodies(form.MultiBodyModel, form.MultiBodyViewState);
    DrawAndPaint();
    QApplication::processEvents();
  }
  void DrawAndPaint() {
    DrawMultiBodyScene(form.MultiBodyModel, form.MultiBodyViewState, form.MultiBodyView);
    form.Image_MBP->repaint();
  }
  TForm_Velmora form;
};

/// The picture's device pixels.
std::size_t PicturePixels(ShownMultiBodyTab& tab) {
  const QImage& picture = tab.form.Image_MBP->Picture();
  return static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height());
}

void DrawAndPaint(benchmark::State& state) {
  ShownMultiBodyTab tab(static_cast<int>(state.range(0)));
  for (auto _ : state) tab.DrawAndPaint();
  state.counters["pixels"] = static_cast<double>(PicturePixels(tab));
}

/// Writing every pixel of a picture of the tab's size once, the least the
/// background can cost: a plain fill of 32-bit pixels, no painter.
void BackgroundFillFloor(benchmark::State& state) {
  ShownMultiBodyTab tab(1);
  const std::size_t pixels = PicturePixels(tab);
  std::vector<std::uint32_t> picture(pixels);
  for (auto _ : state) {
    std::fill(picture.begin(), picture.end(), 0xFF808080u);
    benchmark::DoNotOptimize(picture.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(pixels);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pixels * 4));
}

/// The scene alone, drawn again and again into a picture of the tab's size
/// at ratio 1 through canvas type C.
template <class C>
void DrawSceneThrough(benchmark::State& state) {
  ShownMultiBodyTab tab(static_cast<int>(state.range(0)));
  const QImage& shown = tab.form.Image_MBP->Picture();
  Picture<C> picture(shown.width(), shown.height(), 1.0);
  ViewTransform view;
  view.Image = &picture;
  for (auto _ : state) {
    DrawMultiBodyScene(tab.form.MultiBodyModel, tab.form.MultiBodyViewState, view);
    benchmark::DoNotOptimize(picture.Painted().constBits());
  }
}
void DrawScene_QtCanvas(benchmark::State& state) { DrawSceneThrough<QtCanvas>(state); }
void DrawScene_PlainPainter(benchmark::State& state) { DrawSceneThrough<PlainPainterCanvas>(state); }

}  // namespace

BENCHMARK(DrawAndPaint)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DrawScene_QtCanvas)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DrawScene_PlainPainter)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BackgroundFillFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace velmora
