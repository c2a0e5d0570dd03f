// Scenes and shapes as the Qt canvas paints them, pixel for pixel against a
// plain painter that is handed every setting and draws every shape itself:
// the canvas's shortcuts (settings the painter already has, shapes copied
// from its tables, shapes that cover no pixel) must not change a pixel.

#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <type_traits>

#include "fit_view.h"
#include "image.h"
#include "plain_painter_canvas.h"
#include "qt_canvas.h"
#include "scene_drawing.h"
#include "state_layout.h"

namespace velmora {

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "velmora_scene_picture_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

/// Empty when the two pictures agree in size, ratio and every byte of every
/// pixel; otherwise where they first differ.
std::string Difference(const QImage& got, const QImage& plain) {
  if (got.size() != plain.size() || got.devicePixelRatio() != plain.devicePixelRatio() ||
      got.format() != plain.format())
    return "pictures of different sizes, ratios or formats";
  for (int y = 0; y < got.height(); ++y) {
    const auto* gotRow = reinterpret_cast<const QRgb*>(got.constScanLine(y));
    const auto* plainRow = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
    if (std::equal(gotRow, gotRow + got.width(), plainRow)) continue;
    for (int x = 0; x < got.width(); ++x)
      if (gotRow[x] != plainRow[x])
        return "device pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(gotRow[x]) +
               " instead of " + std::to_string(plainRow[x]);
  }
  return "";
}

constexpr qreal kRatios[] = {1, 2, 1.5};  // whole ratios take the shortcuts, 1.5 none

/// The scene drawn by both canvases; the Qt canvas draws it twice, as a
/// running tab does, so that nothing left from one frame shows in the next.
void ExpectSamePictures(const MultiBodyModel& model, ViewState& state, int width, int height) {
  for (qreal ratio : kRatios) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    Picture<QtCanvas> canvas(width, height, ratio);
    Picture<PlainPainterCanvas> plain(width, height, ratio);
    ViewTransform view;
    view.Image = &plain;
    DrawMultiBodyScene(model, state, view);
    view.Image = &canvas;
    for (int frame = 0; frame < 2; ++frame) {
      DrawMultiBodyScene(model, state, view);
      canvas.Painted();
    }
    EXPECT_EQ(Difference(canvas.Painted(), plain.Painted()), "");
  }
}

void Scatter(MultiBodyModel& model, unsigned seed, double positions, double velocities) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> position(-positions, positions), velocity(-velocities, velocities);
  for (int k = 0; k < PositionComponents(model.Count); ++k) model.State[k] = position(random);
  for (int k = PositionComponents(model.Count); k < StateSize(model.Count); ++k) model.State[k] = velocity(random);
}

/// One unit of the world per logical pixel, y up from the bottom edge, over a
/// width x height image whose width is the larger side.
void WorldIsThePicture(ViewState& state, int width, int height) {
  state.ViewTopLeft.Set((width - height) / 2.0, height);
  state.ViewBottomRight.Set((width + height) / 2.0, 0);
}

/// Body i at pixel (x, y) with its handle dx, dy pixels away.
void PlaceInPixels(MultiBodyModel& model, int i, double x, double y, double dx, double dy, int height) {
  const int n = model.Count;
  model.State[PositionIndex(i)] = x;
  model.State[PositionIndex(i) + 1] = height - y;
  model.State[VelocityIndex(i, n)] = -7 * dx;
  model.State[VelocityIndex(i, n) + 1] = 7 * dy;
}

}  // namespace

TEST(ScenePicture, ThreeBodyDefaultsAsThePlainPainterDrawsThem) {
  EnsureApplication();
  ThreeBodyModel model;
  ViewState state(ThreeBodyModel::kBodies);
  std::copy(model.InitialState, model.InitialState + ThreeBodyModel::kStateSize, model.State);
  FitView(model.State, ThreeBodyModel::kBodies, state.ViewTopLeft, state.ViewBottomRight);
  for (qreal ratio : kRatios) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    Picture<QtCanvas> canvas(500, 300, ratio);
    Picture<PlainPainterCanvas> plain(500, 300, ratio);
    ViewTransform view;
    view.Image = &canvas;
    DrawThreeBodyScene(model, state, view);
    view.Image = &plain;
    DrawThreeBodyScene(model, state, view);
    EXPECT_EQ(Difference(canvas.Painted(), plain.Painted()), "");
  }
}

TEST(ScenePicture, MultiBodyScenesAsThePlainPainterDrawsThem) {
  EnsureApplication();
  struct Case {
    const char* name;
    int count, width, height;
    std::function<void(MultiBodyModel&, ViewState&)> setup;
  } const cases[] = {
      {"1000 moving bodies", 1000, 428, 428,
       [](MultiBodyModel& m, ViewState& v) {
         Scatter(m, 1, 10, 2);
         FitView(m.State, m.Count, v.ViewTopLeft, v.ViewBottomRight);
       }},
      {"at rest: every handle on its body", 500, 428, 428,
       [](MultiBodyModel& m, ViewState& v) {
         Scatter(m, 2, 10, 0);
         FitView(m.State, m.Count, v.ViewTopLeft, v.ViewBottomRight);
       }},
      {"partly off the picture, long handles", 1500, 500, 400,
       [](MultiBodyModel& m, ViewState& v) {
         Scatter(m, 3, 30, 40);
         for (int i = 0; i < m.Count; ++i) m.Mass[i] = 0.001 * (i % 1500);
         v.ViewTopLeft.Set(-10, 10);
         v.ViewBottomRight.Set(10, -10);
       }},
      {"tiny, huge, empty and inverted discs", 240, 600, 600,
       [](MultiBodyModel& m, ViewState& v) {
         Scatter(m, 4, 10, 3);
         const double masses[] = {0,   -0.5, 1e-6, 1e-3, 0.02, 0.0357, 0.036, 0.04,  0.07,   0.1,
                                  0.5, 1,    2.29, 2.3,  4.5,  5,      20,    1e300, -1e300, 0.25};
         for (int i = 0; i < m.Count; ++i) m.Mass[i] = masses[i % 20];
         FitView(m.State, m.Count, v.ViewTopLeft, v.ViewBottomRight);
       }},
      {"on and just beyond every edge", 14 * 14 * 9, 200, 150,
       [](MultiBodyModel& m, ViewState& v) {
         // Centres on, inside and outside each edge, handles of 0 to 70
         // pixels in eight directions.
         const double xs[] = {-3, -2, -1, -0.5, 0, 0.5, 1, 100, 198, 199, 199.5, 200, 201, 202};
         const double ys[] = {-3, -2, -1, -0.5, 0, 0.5, 1, 75, 148, 149, 149.5, 150, 151, 152};
         int i = 0;
         for (double x : xs)
           for (double y : ys)
             for (int d = 0; d < 9; ++d, ++i) {
               const int length = (i * 7) % 71;
               const int dx = d == 8 ? 0 : d % 3 - 1, dy = d == 8 ? 0 : d / 3 % 3 - 1;
               PlaceInPixels(m, i, x, y, dx * length, dy * length, 150);
               m.Mass[i] = 0.1 * (i % 5);
             }
         WorldIsThePicture(v, 200, 150);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiBodyModel model;
    ViewState state;
    Resize(model, state, c.count);
    std::copy(model.InitialState, model.InitialState + StateSize(c.count), model.State);
    c.setup(model, state);
    ExpectSamePictures(model, state, c.width, c.height);
  }
}

// Every line and every disc box up to a little beyond the canvas's tables,
// alone on a small picture, started inside, on and just beyond its edges.
TEST(ScenePicture, EachLineAndDiscAsThePlainPainterDrawsIt) {
  EnsureApplication();
  constexpr int kSide = 40;
  const QPoint starts[] = {{20, 17}, {0, 0}, {-1, -1}, {kSide - 1, kSide}, {kSide + 1, -1}, {-2, 20}, {5, kSide + 2}};
  for (qreal ratio : {1.0, 2.0}) {
    Picture<QtCanvas> canvas(kSide, kSide, ratio);
    Picture<PlainPainterCanvas> plain(kSide, kSide, ratio);
    QtCanvas& fast = canvas.GetCanvas();
    const auto clear = [](Canvas& c) {
      c.SetBrushStyle(BrushStyle::bsSolid);
      c.SetBrushColour(clGray);
      c.FillRect(0, 0, kSide, kSide);
    };
    const auto difference = [&] { return Difference(canvas.Painted(), plain.Painted()); };
    for (const QPoint start : starts)
      for (int dx = -67; dx <= 67; ++dx)
        for (int dy = -67; dy <= 67; ++dy) {
          for (Canvas* c : {static_cast<Canvas*>(&fast), static_cast<Canvas*>(&plain.GetCanvas())}) {
            clear(*c);
            c->SetPenStyle(PenStyle::psSolid);
            c->SetPenColour(0x00FF00 + static_cast<Colour>(dx & 0xFF));
            c->MoveTo(start.x(), start.y());
            c->LineTo(start.x() + dx, start.y() + dy);
          }
          ASSERT_EQ(difference(), "") << "line from (" << start.x() << ", " << start.y() << ") by (" << dx << ", " << dy
                                      << ") at ratio " << ratio;
        }
    for (const QPoint start : starts)
      for (int width = -2; width <= 66; ++width)
        for (int height = -2; height <= 66; ++height) {
          for (Canvas* c : {static_cast<Canvas*>(&fast), static_cast<Canvas*>(&plain.GetCanvas())}) {
            clear(*c);
            c->SetPenStyle(PenStyle::psClear);
            c->SetBrushColour(0xFF0000 + static_cast<Colour>(width & 0xFF));
            c->Ellipse(start.x(), start.y(), start.x() + width, start.y() + height);
          }
          ASSERT_EQ(difference(), "") << "disc at (" << start.x() << ", " << start.y() << ") of " << width << " x "
                                      << height << " at ratio " << ratio;
        }
  }
}

TEST(ShapeTable, KeepsTheRunsOfAShapeSeenWholeOnly) {
  EnsureApplication();
  // Shape (a, 0): a row of a pixels rightward from the origin; (a, 1) and
  // (a, 2): a row and a column reaching a thousand pixels away, beyond any
  // scratch picture.
  ShapeTable table(0, 50, [](QPainter& painter, QPoint origin, int a, int b) {
    if (b == 2)
      painter.fillRect(QRect(origin.x(), origin.y() - 1000, 1, 1000), Qt::white);
    else
      painter.fillRect(QRect(origin.x(), origin.y(), a + 1000 * b, 1), Qt::white);
  });
  for (int pass = 0; pass < 2; ++pass) {  // worked out, then from the table
    SCOPED_TRACE(pass);
    const std::vector<ShapeTable::Run>* runs = table.Runs(7, 0);
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ((*runs)[0].dx, 0);
    EXPECT_EQ((*runs)[0].dy, 0);
    EXPECT_EQ((*runs)[0].length, 7);
    ASSERT_NE(table.Runs(0, 0), nullptr);
    EXPECT_TRUE(table.Runs(0, 0)->empty());
    // Cut off at the scratch picture's edge: not to be copied.
    EXPECT_EQ(table.Runs(7, 1), nullptr);
    EXPECT_EQ(table.Runs(7, 2), nullptr);
  }
  // The scratch picture is clean again after a shape cut off.
  EXPECT_EQ(table.Runs(3, 0)->size(), 1u);
}

// The widget shows its picture and paints the window colour only where the
// picture does not reach.
TEST(ImagePainting, WindowColourOnlyBesideThePicture) {
  EnsureApplication();
  Image image;
  image.resize(200, 150);
  QImage bitmap(200, 150, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  image.SetPicture(bitmap);
  image.resize(260, 190);  // as for a moment during a resize
  const QImage shown = image.grab().toImage();
  const QColor window = image.palette().window().color();
  ASSERT_NE(window, QColor(Qt::red));
  for (const QPoint p : {QPoint(0, 0), QPoint(199, 149), QPoint(100, 75)})
    EXPECT_EQ(shown.pixelColor(p * shown.devicePixelRatio()), QColor(Qt::red)) << p.x() << ", " << p.y();
  for (const QPoint p : {QPoint(200, 0), QPoint(0, 150), QPoint(259, 189), QPoint(230, 100)})
    EXPECT_EQ(shown.pixelColor(p * shown.devicePixelRatio()), window) << p.x() << ", " << p.y();
}

}  // namespace velmora
