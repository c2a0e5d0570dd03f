#include "scene_drawing.h"

#include <algorithm>
#include <optional>

#include "canvas.h"
#include "canvas_coordinates.h"
#include "hue_colour.h"
#include "preconditions.h"
#include "state_layout.h"

namespace velmora {

namespace {

constexpr double kDiscRadiusPerMass = 14.0;  // pixels, whatever the zoom

/// What differs between the two tabs' frames.
struct SceneBodies {
  int count;
  const double* mass;
  const double* state;  // laid out as state_layout.h says
  Point2D* bodyScreen;
  Point2D* handleScreen;
  const Colour* colour;  // of body i at i, for the disc's brush and the line's pen
};

/// Whether the span [a, b] (in either order) misses [0, size].
bool MissesRange(int a, int b, int size) { return std::max(a, b) < 0 || std::min(a, b) > size; }

void DrawDiscs(Canvas& canvas, const SceneBodies& bodies, int width, int height) {
  canvas.SetPenStyle(PenStyle::psClear);
  canvas.SetBrushStyle(BrushStyle::bsSolid);
  for (int i = 0; i < bodies.count; ++i) {
    const Point2D centre = bodies.bodyScreen[i];
    const double radius = kDiscRadiusPerMass * bodies.mass[i];
    // A negative mass gives an inverted box; it is handed over as it is.
    const int x1 = ToPixel(centre.x - radius), y1 = ToPixel(centre.y - radius);
    const int x2 = ToPixel(centre.x + radius), y2 = ToPixel(centre.y + radius);
    if (MissesRange(x1, x2, width) || MissesRange(y1, y2, height)) continue;
    canvas.SetBrushColour(bodies.colour[i]);
    canvas.Ellipse(x1, y1, x2, y2);
  }
}

void DrawHandleLines(Canvas& canvas, const SceneBodies& bodies, int width, int height) {
  canvas.SetPenStyle(PenStyle::psSolid);
  for (int i = 0; i < bodies.count; ++i) {
    const std::optional<Segment> line = ClipToPixelLimit({bodies.bodyScreen[i], bodies.handleScreen[i]});
    if (!line) continue;
    // Within the bound but for rounding, which ToPixel takes care of.
    const int x1 = ToPixel(line->from.x), y1 = ToPixel(line->from.y);
    const int x2 = ToPixel(line->to.x), y2 = ToPixel(line->to.y);
    if (MissesRange(x1, x2, width) || MissesRange(y1, y2, height)) continue;
    canvas.SetPenColour(bodies.colour[i]);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  }
}

void DrawScene(const SceneBodies& bodies, ViewTransform& view, Point2D worldTopLeft, Point2D worldBottomRight) {
  DrawingSurface& image = *view.Image;
  const int width = image.Width(), height = image.Height();
  PrepareView(view, width, height, worldTopLeft, worldBottomRight);
  Canvas& canvas = image.GetCanvas();

  canvas.SetBrushStyle(BrushStyle::bsSolid);
  canvas.SetBrushColour(clGray);
  canvas.FillRect(0, 0, width, height);

  for (int i = 0; i < bodies.count; ++i) {
    bodies.bodyScreen[i].Set(bodies.state[PositionIndex(i)], bodies.state[PositionIndex(i) + 1]);
    view.MapPoint(bodies.bodyScreen[i]);
  }
  DrawDiscs(canvas, bodies, width, height);

  for (int i = 0; i < bodies.count; ++i) {
    const int v = VelocityIndex(i, bodies.count);
    Point2D handle(-bodies.state[v] / kHandleFactor, -bodies.state[v + 1] / kHandleFactor);
    view.MapVector(handle);
    handle.Add(bodies.bodyScreen[i]);
    bodies.handleScreen[i] = handle;
  }
  DrawHandleLines(canvas, bodies, width, height);
}

}  // namespace

void PrepareView(ViewTransform& view, int width, int height, Point2D worldTopLeft, Point2D worldBottomRight) {
  const int side = width < height ? width : height;
  const double halfSide = side / 2.0;  // exact: an odd side puts corners on half pixels
  // The centre at the integer halves: an odd width puts it half a pixel left.
  // NOLINTBEGIN(bugprone-integer-division)
  const auto centreX = static_cast<double>(width / 2), centreY = static_cast<double>(height / 2);
  // NOLINTEND(bugprone-integer-division)
  view.SetIdentity();
  view.SetScreenRect(Point2D(centreX - halfSide, centreY - halfSide), Point2D(centreX + halfSide, centreY + halfSide));
  view.SetWorldRect(worldTopLeft, worldBottomRight);
}

void DrawThreeBodyScene(const ThreeBodyModel& model, ViewState& state, ViewTransform& view) {
  static constexpr Colour kColours[ThreeBodyModel::kBodies] = {clRed, clLime, clBlue};
  VELMORA_EXPECTS(state.BodyScreen.size() == ThreeBodyModel::kBodies &&
                  state.HandleScreen.size() == ThreeBodyModel::kBodies);
  const SceneBodies bodies{ThreeBodyModel::kBodies,   model.Mass, model.State, state.BodyScreen.data(),
                           state.HandleScreen.data(), kColours};
  DrawScene(bodies, view, state.ViewTopLeft, state.ViewBottomRight);
}

void DrawMultiBodyScene(const MultiBodyModel& model, ViewState& state, ViewTransform& view) {
  DrawMultiBodyScene(model.Count, model.Mass, model.State, state, view);
}

void DrawMultiBodyScene(int count, const double* mass, const double* bodiesState, ViewState& state,
                        ViewTransform& view) {
  // Frames are drawn on the user-interface thread; one table per thread keeps
  // any other drawing thread from sharing it.
  thread_local BodyColourTable colours;
  VELMORA_EXPECTS(state.BodyScreen.size() == static_cast<std::size_t>(count) &&
                  state.HandleScreen.size() == static_cast<std::size_t>(count));
  const SceneBodies bodies{
      count, mass, bodiesState, state.BodyScreen.data(), state.HandleScreen.data(), colours.For(count).data()};
  DrawScene(bodies, view, state.ViewTopLeft, state.ViewBottomRight);
}

}  // namespace velmora
