#include "scene_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fit_view.h"
#include "recording_canvas.h"
#include "state_layout.h"

namespace velmora {

namespace {

using Calls = std::vector<std::string>;

/// A three-body model and its view record.
struct ThreeBodyTab {
  ThreeBodyModel model;
  ViewState state{ThreeBodyModel::kBodies};
};

/// The three-body tab after Reset and Adjust: default bodies in State and the
/// world rectangle that fits them, (-0.75, 1.125)-(0.75, -0.375).
ThreeBodyTab FittedThreeBodies() {
  ThreeBodyTab tab;
  std::copy(tab.model.InitialState, tab.model.InitialState + ThreeBodyModel::kStateSize, tab.model.State);
  tab.state.ViewTopLeft.Set(-0.75, 1.125);
  tab.state.ViewBottomRight.Set(0.75, -0.375);
  return tab;
}

void ResetMultiBodies(MultiBodyModel& model, ViewState& state, int count) {
  Resize(model, state, count);
  std::copy(model.InitialState, model.InitialState + StateSize(count), model.State);
}

/// Draws the three-body scene on a recording image and returns its calls.
Calls DrawThree(const ThreeBodyModel& model, ViewState& state, int width, int height, ViewTransform& view) {
  RecordingSurface image(width, height);
  view.Image = &image;
  DrawThreeBodyScene(model, state, view);
  view.Image = nullptr;
  return image.canvas.calls;
}

Calls DrawThree(const ThreeBodyModel& model, ViewState& state, int width, int height) {
  ViewTransform view;
  return DrawThree(model, state, width, height, view);
}

struct Box {
  int x1, y1, x2, y2;
};

Box ParseBox(const std::string& call) {
  Box b{};
  EXPECT_EQ(std::sscanf(call.c_str(), "%*s %d %d %d %d", &b.x1, &b.y1, &b.x2, &b.y2), 4) << call;
  return b;
}

void ExpectPoint(Point2D p, double x, double y) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
}

}  // namespace

TEST(SceneDrawing, WorkedFrameOnAWideImage) {
  auto [model, state] = FittedThreeBodies();
  ViewTransform view;
  const Calls calls = DrawThree(model, state, 500, 300, view);

  const Calls expected = {
      "brush solid",
      "brush colour 808080",
      "fill 0 0 500 300",
      "pen clear",
      "brush solid",
      "brush colour 0000FF",
      "ellipse 143 218 157 232",
      "brush colour 00FF00",
      "ellipse 343 218 357 232",
      "brush colour FF0000",
      "ellipse 223 68 237 82",
      "pen solid",
      "pen colour 0000FF",
      "move 150 225",
      "line 150 216",
      "pen colour 00FF00",
      "move 350 225",
      "line 350 233",
      "pen colour FF0000",
      "move 230 75",
      "line 230 66",
  };
  EXPECT_EQ(calls, expected);

  ExpectPoint(view.ScreenTopLeft, 100, 0);
  ExpectPoint(view.ScreenBottomRight, 400, 300);
  ExpectPoint(state.BodyScreen[0], 150, 225);
  ExpectPoint(state.BodyScreen[1], 350, 225);
  ExpectPoint(state.BodyScreen[2], 230, 75);
  // Handles are kept unrounded for picking: 225 -+ 60/7.
  EXPECT_EQ(state.HandleScreen[0].x, 150);
  EXPECT_NEAR(state.HandleScreen[0].y, 216.43, 0.005);
  EXPECT_NEAR(state.HandleScreen[1].y, 233.57, 0.005);
  EXPECT_NEAR(state.HandleScreen[2].y, 66.43, 0.005);
}

TEST(SceneDrawing, PrepareViewCentresTheLargestSquare) {
  struct Case {
    const char* name;
    int width, height;
    Point2D topLeft, bottomRight;
  } const cases[] = {
      {"wide", 500, 300, {100, 0}, {400, 300}},
      {"tall with an odd side: half pixels", 301, 400, {-0.5, 49.5}, {300.5, 350.5}},
      {"square fills the image", 428, 428, {0, 0}, {428, 428}},
      {"zero size", 0, 0, {0, 0}, {0, 0}},
      {"zero width", 0, 100, {0, 50}, {0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform view;  // left over from an earlier frame: rebuilt from scratch
    view.m11 = 3;
    view.m21 = 0.5;
    view.dx = -9;
    PrepareView(view, c.width, c.height, Point2D(-1, 1), Point2D(1, -1));
    ExpectPoint(view.ScreenTopLeft, c.topLeft.x, c.topLeft.y);
    ExpectPoint(view.ScreenBottomRight, c.bottomRight.x, c.bottomRight.y);
    ExpectPoint(view.WorldTopLeft, -1, 1);
    ExpectPoint(view.WorldBottomRight, 1, -1);
    Point2D corner(-1, 1), opposite(1, -1);
    view.MapPoint(corner);
    view.MapPoint(opposite);
    ExpectPoint(corner, c.topLeft.x, c.topLeft.y);
    ExpectPoint(opposite, c.bottomRight.x, c.bottomRight.y);
  }
}

TEST(SceneDrawing, DiscBoxFromCentreAndMass) {
  struct Case {
    const char* name;
    int width, height;
    Point2D worldTopLeft, worldBottomRight;
    Point2D position;
    double mass;
    const char* ellipse;
  } const cases[] = {
      {"radius ignores zoom: 200 px per unit",
       500,
       300,
       {-0.75, 1.125},
       {0.75, -0.375},
       {-0.5, 0},
       0.5,
       "ellipse 143 218 157 232"},
      {"radius ignores zoom: 256 px per unit",
       500,
       300,
       {0, 0},
       {1.171875, -1.171875},
       {0.1953125, -0.87890625},
       0.5,
       "ellipse 143 218 157 232"},
      {"radius ignores zoom: 1/4 px per unit",
       500,
       300,
       {-1000, 500},
       {200, -700},
       {-800, -400},
       0.5,
       "ellipse 143 218 157 232"},
      {"radius ignores zoom: empty world, 1 px per unit",
       500,
       300,
       {0, 0},
       {0, 0},
       {50, 225},
       0.5,
       "ellipse 143 218 157 232"},
      {"in the grey margin beside the square",
       500,
       300,
       {-0.75, 1.125},
       {0.75, -0.375},
       {-1, 0},
       0.5,
       "ellipse 43 218 57 232"},
      {"truncation toward zero: X = -3.7", 100, 100, {0, 100}, {100, 0}, {-3.7, 50}, 0.5, "ellipse -10 43 3 57"},
      {"mass 0: empty box", 100, 100, {0, 100}, {100, 0}, {20.5, 30}, 0, "ellipse 20 70 20 70"},
      {"negative mass: inverted box", 100, 100, {0, 100}, {100, 0}, {50.5, 50}, -0.5, "ellipse 57 57 43 43"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [model, state] = FittedThreeBodies();
    state.ViewTopLeft = c.worldTopLeft;
    state.ViewBottomRight = c.worldBottomRight;
    model.State[0] = c.position.x;
    model.State[1] = c.position.y;
    model.Mass[0] = c.mass;
    const Calls ellipses = Starting(DrawThree(model, state, c.width, c.height), "ellipse");
    ASSERT_FALSE(ellipses.empty());
    EXPECT_EQ(ellipses[0], c.ellipse);
  }
}

TEST(SceneDrawing, MultiBodyDefaultsLookLikeTheThreeBodyTab) {
  MultiBodyModel model;
  ViewState state;
  ResetMultiBodies(model, state, 3);
  FitView(model.State, model.Count, state.ViewTopLeft, state.ViewBottomRight);
  RecordingSurface image(300, 300);
  ViewTransform view;
  view.Image = &image;
  DrawMultiBodyScene(model, state, view);

  const Calls& calls = image.canvas.calls;
  const Calls brushes = {"brush colour 808080", "brush colour 0000FF", "brush colour 00FF00", "brush colour FF0000"};
  EXPECT_EQ(Starting(calls, "brush colour"), brushes);
  const Calls pens = {"pen colour 0000FF", "pen colour 00FF00", "pen colour FF0000"};
  EXPECT_EQ(Starting(calls, "pen colour"), pens);
  // Body #1 is at rest: its line starts and ends on its centre.
  const Calls firstLine = {"move 50 150", "line 50 150"};
  const Calls moves = Starting(calls, "move"), lines = Starting(calls, "line");
  ASSERT_EQ(moves.size(), 3u);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ((Calls{moves[0], lines[0]}), firstLine);
  ExpectPoint(state.HandleScreen[0], 50, 150);
}

TEST(SceneDrawing, MultiBodyReadsVelocitiesAfterAllPositions) {
  MultiBodyModel model;
  ViewState state;
  ResetMultiBodies(model, state, 4);  // bodies at (i, 0) with velocity (0, i / 4)
  state.ViewTopLeft.Set(-0.5, 2);
  state.ViewBottomRight.Set(3.5, -2);
  RecordingSurface image(400, 400);
  ViewTransform view;
  view.Image = &image;
  DrawMultiBodyScene(model, state, view);

  const Calls expected = {
      "pen solid",         "pen colour 8000FF", "move 50 200",       "line 50 200",  "pen colour 00FFFF",
      "move 150 200",      "line 150 203",      "pen colour 80FF00", "move 250 200", "line 250 207",
      "pen colour FF0000", "move 350 200",      "line 350 210",
  };
  const Calls& calls = image.canvas.calls;
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(Calls(calls.end() - static_cast<long>(expected.size()), calls.end()), expected);
}

TEST(SceneDrawing, ZeroSizeImageMapsEverythingToItsCentre) {
  const struct { int width, height; } sizes[] = {{0, 0}, {0, 100}, {100, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    auto [model, state] = FittedThreeBodies();
    const Calls calls = DrawThree(model, state, size.width, size.height);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[2], "fill 0 0 " + std::to_string(size.width) + " " + std::to_string(size.height));
    for (int i = 0; i < ThreeBodyModel::kBodies; ++i) {
      ExpectPoint(state.BodyScreen[i], size.width / 2, size.height / 2);
      ExpectPoint(state.HandleScreen[i], size.width / 2, size.height / 2);
    }
  }
}

TEST(SceneDrawing, BodyFarOffTheImageIsNotPainted) {
  const struct {
    const char* name;
    double x, y;
  } places[] = {
      {"far right", 1e300, 0},
      {"far left", -1e300, 0},
      {"far up", 0, 1e300},
      {"far down", 0, -1e300},
      {"beyond double range on screen", 1e308, 0},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    auto [model, state] = FittedThreeBodies();
    model.State[0] = place.x;
    model.State[1] = place.y;
    const Calls calls = DrawThree(model, state, 500, 300);
    const Calls others = {"ellipse 343 218 357 232", "ellipse 223 68 237 82"};
    EXPECT_EQ(Starting(calls, "ellipse"), others);
    const Calls otherLines = {"move 350 225", "move 230 75"};
    EXPECT_EQ(Starting(calls, "move"), otherLines);
  }
}

TEST(SceneDrawing, ShapesReachingFarOffTheImageAreStillPainted) {
  auto [model, state] = FittedThreeBodies();
  model.Mass[0] = 1e300;   // a disc covering the whole image
  model.State[7] = 1e300;  // body 1's handle far below the image
  const Calls calls = DrawThree(model, state, 500, 300);

  const Calls ellipses = Starting(calls, "ellipse");
  ASSERT_EQ(ellipses.size(), 3u);
  const Box disc = ParseBox(ellipses[0]);
  EXPECT_LT(disc.x1, 0);
  EXPECT_LT(disc.y1, 0);
  EXPECT_GT(disc.x2, 500);
  EXPECT_GT(disc.y2, 300);

  const Calls moves = Starting(calls, "move"), lines = Starting(calls, "line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(moves[0], "move 150 225");
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "line %d %d", &x, &y), 2);
  EXPECT_EQ(x, 150);
  EXPECT_GT(y, 300);
}

// A handle line far off the picture is clipped on its own line: where it
// crosses the picture does not depend on how far beyond it its ends lie.
// One world unit per pixel, y up: body (x, y) lands on (x, 100 - y) and its
// handle v / 7 away, (-vx / 7, vy / 7) in pixels.
TEST(SceneDrawing, HandleLinesKeepTheirDirectionFarOffThePicture) {
  const struct {
    const char* name;
    Point2D position, velocity;
    Point2D through;  // a pixel of the picture the line passes through
  } cases[] = {
      // Pixels (50, 50) to (50 - 1e9, 50 + 1e8): the left edge at y = 55.
      {"the handle far off the left edge", {50, 50}, {7e9, 7e8}, {0, 55}},
      // Pixels (-1e9, 40) to (3e9, 80): the left edge at y = 50.
      {"both ends far off, on opposite sides", {-1e9, 60}, {-2.8e10, 280}, {0, 50}},
      // Pixels (30, -2e9) to (70, 6e9): the top edge at x = 40.
      {"steep, both ends far off", {30, 100 + 2e9}, {-280, 5.6e10}, {40, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [model, state] = FittedThreeBodies();
    state.ViewTopLeft.Set(0, 100);
    state.ViewBottomRight.Set(100, 0);
    model.State[0] = c.position.x;
    model.State[1] = c.position.y;
    model.State[6] = c.velocity.x;
    model.State[7] = c.velocity.y;
    const Calls calls = DrawThree(model, state, 100, 100);
    const Calls moves = Starting(calls, "move"), lines = Starting(calls, "line");
    ASSERT_FALSE(lines.empty());
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(moves[0].c_str(), "move %d %d", &x1, &y1), 2);
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "line %d %d", &x2, &y2), 2);
    // The distance of the pixel from the line drawn; the old per-coordinate
    // bound put it more than ten pixels away in every case.
    const double dx = x2 - x1, dy = y2 - y1;
    const double distance = std::abs(dx * (c.through.y - y1) - dy * (c.through.x - x1)) / std::hypot(dx, dy);
    EXPECT_LT(distance, 1.0) << moves[0] << ", " << lines[0];  // ends truncated to whole pixels
  }
}

}  // namespace velmora
