// Pointer gestures on both drawing areas, driven by real mouse events.
//
// Qt Test delivers a move with a button held straight to the widget; a move
// with no button held goes through the cursor, which the offscreen platform
// also turns into a move on the widget under it (the idle test checks that it
// arrived, so it cannot pass without one).

#include <QComboBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <cmath>
#include <vector>

#include "form_fixture.h"
#include "image.h"
#include "number_text.h"
#include "state_layout.h"
#include "tab_model.h"

namespace velmora {

namespace {

constexpr double kScreenTolerance = 1e-9;  // pixels, after an unmap and a map back

/// One tab's model, view and controls, so a check can run on both tabs.
template <class Model>
struct Tab {
  const char* name;
  Model& model;
  ViewState& viewState;
  ViewTransform& view;
  TabControls controls;

  int Count() const { return BodyCount(model); }
  Point2D Position(int body) const { return {model.State[PositionIndex(body)], model.State[PositionIndex(body) + 1]}; }
  Point2D Velocity(int body) const {
    const int v = VelocityIndex(body, Count());
    return {model.State[v], model.State[v + 1]};
  }
  std::vector<double> State() const { return {model.State, model.State + StateSize(Count())}; }
  std::vector<double> Snapshot() const { return {model.InitialState, model.InitialState + StateSize(Count())}; }
  std::vector<Point2D> BodiesOnScreen() const { return viewState.BodyScreen; }
  /// The world point under a pixel, through the view of the last drawing.
  Point2D World(QPoint p) const {
    Point2D w(p.x(), p.y());
    view.UnmapPoint(w);
    return w;
  }
};

Tab<ThreeBodyModel> ThreeBodyTab(TForm_Velmora& f) {
  return {"three-body", f.ThreeBodyModel, f.ThreeBodyViewState, f.ThreeBodyView, f.Controls(FormTab::ThreeBody)};
}

/// Brings the multi-body tab to the front; its first drawing comes with the
/// first sizing of its panel.
Tab<MultiBodyModel> MultiBodyTab(TForm_Velmora& f) {
  f.PageControl_Velmora->setCurrentIndex(1);
  const bool drawn = QTest::qWaitFor([&] { return f.MultiBodyViewState.BodyScreen[1].x != 0.0; }, 5000);
  EXPECT_TRUE(drawn) << "the multi-body tab was never drawn";
  return {"multi-body", f.MultiBodyModel, f.MultiBodyViewState, f.MultiBodyView, f.Controls(FormTab::MultiBody)};
}

QPoint Pixel(const Point2D& p) { return {static_cast<int>(std::trunc(p.x)), static_cast<int>(std::trunc(p.y))}; }

void Press(Image* image, QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(image, button, {}, p); }
void MoveTo(Image* image, QPoint p) { QTest::mouseMove(image, p); }
void Release(Image* image, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseRelease(image, button, {}, p);
}

void ExpectAt(const Point2D& actual, QPoint pixel, const char* what) {
  EXPECT_NEAR(actual.x, pixel.x(), kScreenTolerance) << what;
  EXPECT_NEAR(actual.y, pixel.y(), kScreenTolerance) << what;
}

/// Ten pixels from the body's centre, on the side away from its handle.
QPoint BesideBody(const Point2D& body, const Point2D& handle) {
  const int dy = handle.y > body.y ? -10 : 10;
  return Pixel(body) + QPoint(10, dy);
}

}  // namespace

/// Gesture checks that run the same on both tabs; they type and click like a
/// user, so they live in the fixture.
class PointerFormTest : public FormTest {
 protected:
  template <class Model>
  static void ExpectPanFollowsThePointer(const Tab<Model>& tab) {
    SCOPED_TRACE(tab.name);
    const QPoint from(3, 3);
    const Point2D topLeft = tab.viewState.ViewTopLeft, bottomRight = tab.viewState.ViewBottomRight;
    const std::vector<Point2D> before = tab.BodiesOnScreen();
    const double width = bottomRight.x - topLeft.x;
    Point2D shift(-10, 0);
    tab.view.UnmapVector(shift);

    Press(tab.controls.image, from);
    ASSERT_EQ(tab.viewState.DragTarget, 0) << "the corner must be empty";
    MoveTo(tab.controls.image, from + QPoint(10, 0));
    EXPECT_DOUBLE_EQ(tab.viewState.ViewTopLeft.x, topLeft.x + shift.x);
    EXPECT_DOUBLE_EQ(tab.viewState.ViewBottomRight.x, bottomRight.x + shift.x);
    EXPECT_EQ(tab.viewState.ViewTopLeft.y, topLeft.y);
    EXPECT_NEAR(tab.viewState.ViewBottomRight.x - tab.viewState.ViewTopLeft.x, width, 1e-12 * std::abs(width));
    for (int i = 0; i < tab.Count(); ++i) {
      EXPECT_NEAR(tab.viewState.BodyScreen[i].x, before[i].x + 10, kScreenTolerance) << "body " << i;
      EXPECT_NEAR(tab.viewState.BodyScreen[i].y, before[i].y, kScreenTolerance) << "body " << i;
    }
    MoveTo(tab.controls.image, from + QPoint(10, 10));  // from the new anchor: the scene goes down
    for (int i = 0; i < tab.Count(); ++i) {
      EXPECT_NEAR(tab.viewState.BodyScreen[i].x, before[i].x + 10, kScreenTolerance) << "body " << i;
      EXPECT_NEAR(tab.viewState.BodyScreen[i].y, before[i].y + 10, kScreenTolerance) << "body " << i;
    }
    Release(tab.controls.image, from + QPoint(10, 10));

    const Point2D panned = tab.viewState.ViewTopLeft;
    Click(tab.controls.reset);
    EXPECT_EQ(tab.viewState.ViewTopLeft.x, panned.x) << "Reset does not undo a pan";
    EXPECT_EQ(tab.viewState.ViewTopLeft.y, panned.y);
  }

  /// With the clock running (and its first tick far off), drags change State
  /// only and draw nothing; stopping and Reset bring back the snapshot.
  template <class Model>
  static void ExpectDragsWhileRunningAreNotKept(const Tab<Model>& tab, int body) {
    SCOPED_TRACE(tab.name);
    Type(tab.controls.wait, "1000000");
    const std::vector<double> snapshot = tab.Snapshot();
    Click(tab.controls.run);
    ASSERT_EQ(tab.controls.run->text(), "Disable");
    const std::vector<Point2D> drawn = tab.BodiesOnScreen();
    const Point2D handle = tab.viewState.HandleScreen[body];

    const QPoint bodyTo = BesideBody(drawn[body], handle) + QPoint(5, 0);
    Press(tab.controls.image, Pixel(drawn[body]));
    MoveTo(tab.controls.image, bodyTo);
    Release(tab.controls.image, bodyTo);
    EXPECT_DOUBLE_EQ(tab.Position(body).x, tab.World(bodyTo).x);
    EXPECT_DOUBLE_EQ(tab.Position(body).y, tab.World(bodyTo).y);

    const QPoint handleTo = Pixel(handle) + QPoint(-20, 0);
    Press(tab.controls.image, Pixel(handle));
    ASSERT_EQ(tab.viewState.DragTarget, tab.Count() + body + 1);
    MoveTo(tab.controls.image, handleTo);
    Release(tab.controls.image, handleTo);
    EXPECT_NE(tab.Velocity(body).x, 0.0);

    const Point2D topLeft = tab.viewState.ViewTopLeft;
    Press(tab.controls.image, QPoint(3, 3));
    MoveTo(tab.controls.image, QPoint(13, 3));
    Release(tab.controls.image, QPoint(13, 3));
    EXPECT_NE(tab.viewState.ViewTopLeft.x, topLeft.x) << "a pan still moves the world rectangle";

    EXPECT_EQ(tab.model.StepCount, 0) << "no tick came in between";
    const std::vector<Point2D> after = tab.BodiesOnScreen();
    for (int i = 0; i < tab.Count(); ++i) {
      EXPECT_EQ(after[i].x, drawn[i].x) << "no redraw while running, body " << i;
      EXPECT_EQ(after[i].y, drawn[i].y) << "no redraw while running, body " << i;
    }
    EXPECT_EQ(tab.viewState.HandleScreen[body].x, handle.x);
    EXPECT_EQ(tab.Snapshot(), snapshot) << "the snapshot is left alone";

    Click(tab.controls.run);
    Click(tab.controls.reset);
    EXPECT_EQ(tab.State(), snapshot);
  }

  /// After a run and a stop, only the dragged position enters the snapshot.
  template <class Model>
  static void ExpectDragAfterARunEntersTheSnapshotAlone(const Tab<Model>& tab, int body) {
    SCOPED_TRACE(tab.name);
    const std::vector<double> snapshot = tab.Snapshot();
    Click(tab.controls.run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.model.StepCount >= 5; }, 5000));
    Click(tab.controls.run);
    ASSERT_NE(tab.State(), snapshot);

    const QPoint from = Pixel(tab.viewState.BodyScreen[body]);
    const QPoint to = BesideBody(tab.viewState.BodyScreen[body], tab.viewState.HandleScreen[body]);
    Press(tab.controls.image, from);
    ASSERT_EQ(tab.viewState.DragTarget, body + 1);
    MoveTo(tab.controls.image, to);
    Release(tab.controls.image, to);
    const Point2D dragged = tab.Position(body);
    Click(tab.controls.reset);

    std::vector<double> expected = snapshot;
    expected[PositionIndex(body)] = dragged.x;
    expected[PositionIndex(body) + 1] = dragged.y;
    EXPECT_EQ(tab.State(), expected) << "the dragged body where it was left, every other value from the snapshot";
  }
};

TEST_F(PointerFormTest, PickSquareIsOpenAtTwentyFivePixels) {
  TForm_Velmora& f = *form;

  // Multi-body: with the world square (-1, 1)-(1, -1) the resting body #1 and
  // its handle land exactly on the image's centre pixel.
  auto multi = MultiBodyTab(f);
  multi.viewState.ViewTopLeft = Point2D(-1, 1);
  multi.viewState.ViewBottomRight = Point2D(1, -1);
  f.Timer_MBPTimer(f.Image_MBP);
  const QPoint centre(f.Image_MBP->width() / 2, f.Image_MBP->height() / 2);
  ASSERT_EQ(multi.viewState.BodyScreen[0].x, centre.x());
  ASSERT_EQ(multi.viewState.BodyScreen[0].y, centre.y());
  ASSERT_GT(multi.viewState.BodyScreen[1].x - centre.x(), 60.0) << "body #2 must be out of reach";
  const std::vector<double> state = multi.State();
  const struct {
    int dx, dy;
    int target;
  } offsets[] = {
      {25, 0, 0},  {-25, 0, 0}, {0, 25, 0},   {0, -25, 0}, {25, -25, 0},
      {-25, 3, 0}, {24, 0, 4},  {-24, 24, 4}, {3, -24, 4},  // body #1 rests, so its handle (target N + 1) wins
  };
  for (const auto& o : offsets) {
    SCOPED_TRACE(testing::Message() << "offset " << o.dx << ", " << o.dy);
    const QPoint p = centre + QPoint(o.dx, o.dy);
    Press(f.Image_MBP, p);
    EXPECT_EQ(multi.viewState.DragTarget, o.target);
    if (o.target == 0) {
      EXPECT_EQ(multi.viewState.DragAnchor.x, p.x());
      EXPECT_EQ(multi.viewState.DragAnchor.y, p.y());
    }
    Release(f.Image_MBP, p);
    EXPECT_EQ(multi.viewState.DragTarget, -1);
  }
  EXPECT_EQ(multi.State(), state) << "presses and releases without a move change nothing";

  // Three-body: body 3, moved to y = 0.7, sits on fractional pixels, so a press
  // 25 whole pixels past the pixel it lies in is 24.x away; one pixel further
  // is 25.x away. Its handle is above it, so the presses go below.
  auto three = ThreeBodyTab(f);
  f.PageControl_Velmora->setCurrentIndex(0);
  Type(f.Edit_TBPPos3y, "0.7");
  const Point2D body3 = three.viewState.BodyScreen[2];
  ASSERT_LT(three.viewState.HandleScreen[2].y, body3.y);
  ASSERT_NE(body3.x, std::floor(body3.x));
  ASSERT_NE(body3.y, std::floor(body3.y));
  const QPoint cell = Pixel(body3);
  const struct {
    QPoint press;
    int target;
  } presses[] = {
      {cell + QPoint(25, 25), 3},   // 24.x right and below: about 35 px in a straight line
      {cell + QPoint(-24, 25), 3},  // 24.x left
      {cell + QPoint(26, 0), 0},
      {cell + QPoint(0, 26), 0},
  };
  for (const auto& c : presses) {
    SCOPED_TRACE(testing::Message() << "press " << c.press.x() << ", " << c.press.y());
    Press(f.Image_TBP, c.press);
    EXPECT_EQ(three.viewState.DragTarget, c.target);
    Release(f.Image_TBP, c.press);
  }
}

namespace {

/// Drags the handle of `body` by some pixels with the clock stopped.
template <class Model>
void ExpectHandleDragSetsTheVelocity(const Tab<Model>& tab, int body, QLineEdit* fieldX, QLineEdit* fieldY) {
  SCOPED_TRACE(tab.name);
  const Point2D position = tab.Position(body);
  const QPoint from = Pixel(tab.viewState.HandleScreen[body]);
  const QPoint to = from + QPoint(30, -17);
  Press(tab.controls.image, from);
  EXPECT_EQ(tab.viewState.DragTarget, tab.Count() + body + 1);
  MoveTo(tab.controls.image, to);
  Release(tab.controls.image, to);

  ExpectAt(tab.viewState.HandleScreen[body], to, "the redrawn handle lies under the pointer");
  EXPECT_EQ(tab.Position(body).x, position.x) << "the body stays in place";
  EXPECT_EQ(tab.Position(body).y, position.y);
  const Point2D pointer = tab.World(to);
  const double vx = -7 * (pointer.x - position.x), vy = -7 * (pointer.y - position.y);
  const double tolerance = 1e-12 * (1 + std::abs(vx) + std::abs(vy));
  EXPECT_NEAR(tab.Velocity(body).x, vx, tolerance);
  EXPECT_NEAR(tab.Velocity(body).y, vy, tolerance);
  EXPECT_NEAR(TextToFloat(fieldX->text().toStdString()), vx, tolerance);
  EXPECT_NEAR(TextToFloat(fieldY->text().toStdString()), vy, tolerance);
  EXPECT_EQ(fieldX->cursorPosition(), 0);

  const int v = VelocityIndex(body, tab.Count());
  EXPECT_EQ(tab.model.InitialState[v], tab.Velocity(body).x) << "stopped: the velocity enters the snapshot";
  EXPECT_EQ(tab.model.InitialState[v + 1], tab.Velocity(body).y);
}

}  // namespace

TEST_F(PointerFormTest, HandleDragPutsTheHandleUnderThePointer) {
  TForm_Velmora& f = *form;
  // Body 2's handle is 12 px from its centre; pressing on the handle takes it.
  ExpectHandleDragSetsTheVelocity(ThreeBodyTab(f), 1, f.Edit_TBPVel2x, f.Edit_TBPVel2y);
  // Body #1 rests: its handle is on its centre and is examined first, so a
  // press on the body pulls out a velocity.
  auto multi = MultiBodyTab(f);
  ASSERT_EQ(multi.Velocity(0).x, 0.0);
  ASSERT_EQ(multi.Velocity(0).y, 0.0);
  ExpectHandleDragSetsTheVelocity(multi, 0, f.Edit_MBPVelix, f.Edit_MBPVeliy);
  Click(f.Button_MBPReset);
  EXPECT_NE(multi.Velocity(0).x, 0.0) << "Reset keeps a velocity dragged while stopped";
  EXPECT_TRUE(errors.empty());
}

namespace {

/// Presses 10 px from the body's centre, then moves 1 px.
template <class Model>
void ExpectBodyFollowsThePointer(const Tab<Model>& tab, int body) {
  SCOPED_TRACE(tab.name);
  const Point2D velocity = tab.Velocity(body);
  std::vector<double> others = tab.State();
  const QPoint from = BesideBody(tab.viewState.BodyScreen[body], tab.viewState.HandleScreen[body]);
  const QPoint to = from + QPoint(1, 0);
  Press(tab.controls.image, from);
  EXPECT_EQ(tab.viewState.DragTarget, body + 1);
  MoveTo(tab.controls.image, to);
  Release(tab.controls.image, to);

  ExpectAt(tab.viewState.BodyScreen[body], to, "the centre jumps to the pointer");
  const Point2D world = tab.World(to);
  EXPECT_DOUBLE_EQ(tab.Position(body).x, world.x);
  EXPECT_DOUBLE_EQ(tab.Position(body).y, world.y);
  EXPECT_EQ(tab.Velocity(body).x, velocity.x);
  EXPECT_EQ(tab.Velocity(body).y, velocity.y);
  EXPECT_EQ(tab.model.InitialState[PositionIndex(body)], tab.Position(body).x);
  EXPECT_EQ(tab.model.InitialState[PositionIndex(body) + 1], tab.Position(body).y);
  std::vector<double> now = tab.State();
  now[PositionIndex(body)] = others[PositionIndex(body)];
  now[PositionIndex(body) + 1] = others[PositionIndex(body) + 1];
  EXPECT_EQ(now, others) << "nothing else changes";
}

}  // namespace

TEST_F(PointerFormTest, BodyDragPutsTheCentreUnderThePointer) {
  TForm_Velmora& f = *form;
  ExpectBodyFollowsThePointer(ThreeBodyTab(f), 0);
  ExpectBodyFollowsThePointer(MultiBodyTab(f), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PointerFormTest, BodiesOnOneSpotPickTheHigherNumber) {
  TForm_Velmora& f = *form;
  // Body 2 onto body 1, both fast enough that their handles are far off.
  Type(f.Edit_TBPPos2x, "-0.5");
  Type(f.Edit_TBPVel1y, "-3");
  Type(f.Edit_TBPVel2y, "3");
  const QPoint spot = Pixel(f.ThreeBodyViewState.BodyScreen[0]);
  ASSERT_GT(std::abs(f.ThreeBodyViewState.HandleScreen[1].y - spot.y()), 25.0);
  Press(f.Image_TBP, spot);
  EXPECT_EQ(f.ThreeBodyViewState.DragTarget, 2);
  Release(f.Image_TBP, spot);

  // All three multi-body bodies on one spot with one velocity: "body #*".
  auto multi = MultiBodyTab(f);
  f.ComboBox_MBPBodyi->setCurrentIndex(3);
  f.ComboBox_MBPBodyiChange(nullptr);
  Type(f.Edit_MBPPosix, "0.5");
  Type(f.Edit_MBPPosiy, "0");
  Type(f.Edit_MBPVeliy, "5");
  const QPoint all = Pixel(multi.viewState.BodyScreen[0]);
  ASSERT_GT(std::abs(multi.viewState.HandleScreen[0].y - all.y()), 25.0);
  Press(f.Image_MBP, all);
  EXPECT_EQ(multi.viewState.DragTarget, 3);
  Release(f.Image_MBP, all);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PointerFormTest, OnlyAReleaseEndsAGestureWhateverTheButton) {
  TForm_Velmora& f = *form;
  auto tab = ThreeBodyTab(f);
  const QPoint body2 = Pixel(tab.viewState.BodyScreen[1]);

  // A right press alone starts nothing; dragging with it moves nothing.
  const std::vector<double> state = tab.State();
  Press(f.Image_TBP, body2, Qt::RightButton);
  EXPECT_EQ(tab.viewState.DragTarget, -1);
  MoveTo(f.Image_TBP, body2 + QPoint(20, 0));
  Release(f.Image_TBP, body2 + QPoint(20, 0), Qt::RightButton);
  EXPECT_EQ(tab.State(), state);

  Press(f.Image_TBP, body2);
  MoveTo(f.Image_TBP, body2 + QPoint(5, 0));
  Press(f.Image_TBP, body2 + QPoint(5, 0), Qt::RightButton);
  EXPECT_EQ(tab.viewState.DragTarget, 2) << "a right press does not end the drag";
  MoveTo(f.Image_TBP, body2 + QPoint(15, 0));
  ExpectAt(tab.viewState.BodyScreen[1], body2 + QPoint(15, 0), "the drag goes on");
  Release(f.Image_TBP, body2 + QPoint(15, 0), Qt::RightButton);
  EXPECT_EQ(tab.viewState.DragTarget, -1) << "the right release ends it";
  const Point2D ended = tab.Position(1);
  MoveTo(f.Image_TBP, body2 + QPoint(40, 0));  // the left button is still down
  EXPECT_EQ(tab.Position(1).x, ended.x);
  EXPECT_EQ(tab.Position(1).y, ended.y);
  Release(f.Image_TBP, body2 + QPoint(40, 0));
}

TEST_F(PointerFormTest, PanningMovesTheSceneWithThePointer) {
  TForm_Velmora& f = *form;
  ExpectPanFollowsThePointer(ThreeBodyTab(f));
  ExpectPanFollowsThePointer(MultiBodyTab(f));
}

TEST_F(PointerFormTest, OneBodyHasTargetOneAndItsHandleTargetTwo) {
  TForm_Velmora& f = *form;
  auto tab = MultiBodyTab(f);
  Type(f.Edit_MBPNumber, "1");
  ASSERT_EQ(tab.Count(), 1);
  // One body fits into an empty world rectangle, drawn one pixel per unit
  // at the view square's top-left corner; a fast body's handle lies to the
  // right of it.
  Type(f.Edit_MBPVelix, "-300");
  const QPoint body = Pixel(tab.viewState.BodyScreen[0]);
  const QPoint handle = Pixel(tab.viewState.HandleScreen[0]);
  ASSERT_GT(handle.x() - body.x(), 26);
  // The body lies on pixel (0, 0), which QTest reads as "the widget's centre":
  // press one pixel inside the picture instead.
  const QPoint onBody = body + QPoint(1, 1);
  Press(f.Image_MBP, onBody);
  EXPECT_EQ(tab.viewState.DragTarget, 1);
  Release(f.Image_MBP, onBody);
  Press(f.Image_MBP, handle);
  EXPECT_EQ(tab.viewState.DragTarget, 2);
  MoveTo(f.Image_MBP, handle + QPoint(-20, 0));
  Release(f.Image_MBP, handle + QPoint(-20, 0));
  ExpectAt(tab.viewState.HandleScreen[0], handle + QPoint(-20, 0), "handle of the only body");
  EXPECT_EQ(tab.Position(0).x, 0.0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PointerFormTest, ThreeBodyDragRefreshesOnlyTheDraggedPair) {
  TForm_Velmora& f = *form;
  QLineEdit* const fields[] = {f.Edit_TBPPos1x, f.Edit_TBPPos1y, f.Edit_TBPPos2x, f.Edit_TBPPos2y,
                               f.Edit_TBPPos3x, f.Edit_TBPPos3y, f.Edit_TBPVel1x, f.Edit_TBPVel1y,
                               f.Edit_TBPVel2x, f.Edit_TBPVel2y, f.Edit_TBPVel3x, f.Edit_TBPVel3y};
  const struct {
    const char* name;
    Point2D* screen;  // where the press goes
    QLineEdit* x;
    QLineEdit* y;
    int component;
  } cases[] = {
      {"body 2", &f.ThreeBodyViewState.BodyScreen[1], f.Edit_TBPPos2x, f.Edit_TBPPos2y, 2},
      {"handle 2", &f.ThreeBodyViewState.HandleScreen[1], f.Edit_TBPVel2x, f.Edit_TBPVel2y, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (QLineEdit* field : fields) field->setText("marker");
    const QPoint from = Pixel(*c.screen);
    Press(f.Image_TBP, from);
    MoveTo(f.Image_TBP, from + QPoint(-13, 9));
    Release(f.Image_TBP, from + QPoint(-13, 9));
    EXPECT_EQ(c.x->text().toStdString(), FloatToText(f.ThreeBodyModel.State[c.component]));
    EXPECT_EQ(c.y->text().toStdString(), FloatToText(f.ThreeBodyModel.State[c.component + 1]));
    EXPECT_EQ(c.x->cursorPosition(), 0);
    EXPECT_EQ(c.y->cursorPosition(), 0);
    for (QLineEdit* field : fields) {
      if (field == c.x || field == c.y) continue;
      EXPECT_EQ(field->text(), "marker") << field->objectName().toStdString();
    }
  }
}

TEST_F(PointerFormTest, MultiBodyDragRefreshesTheFieldsOnlyWhenTheyShowTheDraggedBody) {
  TForm_Velmora& f = *form;
  auto tab = MultiBodyTab(f);
  QLineEdit* const fields[] = {f.Edit_MBPMassi, f.Edit_MBPPosix, f.Edit_MBPPosiy, f.Edit_MBPVelix, f.Edit_MBPVeliy};
  const struct {
    const char* name;
    int selected;
    bool handle;
    bool refreshed;
  } cases[] = {
      {"body #2 shown, body dragged", 1, false, true},
      {"body #2 shown, handle dragged", 1, true, true},
      {"body #1 shown", 0, false, false},
      {"body #* shown", 3, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.ComboBox_MBPBodyi->setCurrentIndex(c.selected);
    f.ComboBox_MBPBodyiChange(nullptr);
    for (QLineEdit* field : fields) field->setText("marker");
    const QPoint from = Pixel(c.handle ? tab.viewState.HandleScreen[1] : tab.viewState.BodyScreen[1]);
    Press(f.Image_MBP, from);
    ASSERT_EQ(tab.viewState.DragTarget, c.handle ? 5 : 2);
    MoveTo(f.Image_MBP, from + QPoint(7, -21));
    Release(f.Image_MBP, from + QPoint(7, -21));
    if (c.refreshed) {
      EXPECT_EQ(f.Edit_MBPMassi->text(), "0.25");
      EXPECT_EQ(f.Edit_MBPPosix->text().toStdString(), FloatToText(tab.Position(1).x));
      EXPECT_EQ(f.Edit_MBPPosiy->text().toStdString(), FloatToText(tab.Position(1).y));
      EXPECT_EQ(f.Edit_MBPVelix->text().toStdString(), FloatToText(tab.Velocity(1).x));
      EXPECT_EQ(f.Edit_MBPVeliy->text().toStdString(), FloatToText(tab.Velocity(1).y));
    } else {
      for (QLineEdit* field : fields) EXPECT_EQ(field->text(), "marker") << field->objectName().toStdString();
    }
  }
}

TEST_F(PointerFormTest, DragsWhileRunningAreDiscardedByReset) {
  TForm_Velmora& f = *form;
  ExpectDragsWhileRunningAreNotKept(ThreeBodyTab(f), 0);
  ExpectDragsWhileRunningAreNotKept(MultiBodyTab(f), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PointerFormTest, ADragAfterARunEntersTheSnapshotAlone) {
  TForm_Velmora& f = *form;
  ExpectDragAfterARunEntersTheSnapshotAlone(ThreeBodyTab(f), 0);
  ExpectDragAfterARunEntersTheSnapshotAlone(MultiBodyTab(f), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PointerFormTest, ABodyCountChangeEndsTheGestureInProgress) {
  TForm_Velmora& f = *form;
  auto tab = MultiBodyTab(f);
  const struct {
    const char* name;
    bool handle;  // of body #3, else the body itself
    int target;
    const char* count;
  } cases[] = {
      {"body #3, then two bodies", false, 3, "2"},
      {"handle of body #3, then two bodies", true, 6, "2"},
      {"body #3, then five bodies", false, 3, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Type(f.Edit_MBPNumber, "3");
    const QPoint from = Pixel(c.handle ? tab.viewState.HandleScreen[2] : tab.viewState.BodyScreen[2]);
    Press(f.Image_MBP, from);
    EXPECT_EQ(tab.viewState.DragTarget, c.target);
    Type(f.Edit_MBPNumber, c.count);
    EXPECT_EQ(tab.viewState.DragTarget, -1);
    const std::vector<double> state = tab.State();
    const Point2D topLeft = tab.viewState.ViewTopLeft;
    MoveTo(f.Image_MBP, from + QPoint(-30, 12));
    MoveTo(f.Image_MBP, from + QPoint(-40, 20));
    Release(f.Image_MBP, from + QPoint(-40, 20));
    EXPECT_EQ(tab.State(), state) << "the moves act on nothing";
    EXPECT_EQ(tab.viewState.ViewTopLeft.x, topLeft.x);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PointerFormTest, MovesWithNoButtonHeldChangeNothing) {
  TForm_Velmora& f = *form;
  auto tab = ThreeBodyTab(f);
  QSignalSpy moves(f.Image_TBP, &Image::MouseMove);
  const std::vector<double> state = tab.State();
  const Point2D topLeft = tab.viewState.ViewTopLeft;
  const QPoint body = Pixel(tab.viewState.BodyScreen[0]);
  const QPoint handle = Pixel(tab.viewState.HandleScreen[1]);

  MoveTo(f.Image_TBP, body);
  MoveTo(f.Image_TBP, handle);
  MoveTo(f.Image_TBP, QPoint(3, 3));
  // A press and release without a move in between ends a gesture just the same.
  Press(f.Image_TBP, body);
  Release(f.Image_TBP, body);
  MoveTo(f.Image_TBP, body + QPoint(30, 30));
  ASSERT_GE(moves.count(), 4) << "the moves must reach the image";

  EXPECT_EQ(tab.viewState.DragTarget, -1);
  EXPECT_EQ(tab.State(), state);
  EXPECT_EQ(tab.viewState.ViewTopLeft.x, topLeft.x);
  EXPECT_EQ(tab.viewState.ViewTopLeft.y, topLeft.y);
  EXPECT_EQ(f.Edit_TBPPos1x->text(), "-0.5");
}

TEST_F(PointerFormTest, AViewTooLargeToInvertIgnoresTheMoveInsteadOfCorruptingTheState) {
  TForm_Velmora& f = *form;
  auto tab = ThreeBodyTab(f);
  // Bodies 1e300 apart: the fitted square's scale squared rounds to zero.
  Type(f.Edit_TBPPos3x, "1e300");
  Click(f.Button_TBPAdjust);
  ASSERT_EQ(tab.view.m11 * tab.view.m22 - tab.view.m21 * tab.view.m12, 0.0);
  const std::vector<double> state = tab.State();
  const Point2D topLeft = tab.viewState.ViewTopLeft;
  for (QPoint start : {Pixel(tab.viewState.BodyScreen[0]), QPoint(5, 5)}) {  // a body (or its handle), then a pan
    Press(f.Image_TBP, start);
    MoveTo(f.Image_TBP, start + QPoint(7, 9));
    Release(f.Image_TBP, start + QPoint(7, 9));
  }
  EXPECT_EQ(tab.State(), state);
  EXPECT_EQ(tab.viewState.ViewTopLeft.x, topLeft.x);
  EXPECT_EQ(tab.viewState.ViewTopLeft.y, topLeft.y);
  EXPECT_TRUE(errors.empty());
}

}  // namespace velmora
