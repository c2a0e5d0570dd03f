#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "form_fixture.h"
#include "number_text.h"
#include "scene_drawing.h"

namespace velmora {

namespace {

bool WaitForSteps(const std::int32_t& stepCount, int steps) {
  return QTest::qWaitFor([&] { return stepCount >= steps; }, 5000);
}

Point2D Mapped(const ViewTransform& view, double x, double y) {
  Point2D p(x, y);
  view.MapPoint(p);
  return p;
}

}  // namespace

TEST_F(FormTest, RunningTicksDrawThenStepAndStoppingShowsTheState) {
  TForm_Velmora& f = *form;
  Click(f.Button_TBPAnim);
  EXPECT_EQ(f.Button_TBPAnim->text(), "Disable");
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0) << "the first step comes one wait later";
  ASSERT_TRUE(WaitForSteps(f.ThreeBodyModel.StepCount, 3));
  Click(f.Button_TBPAnim);
  EXPECT_EQ(f.Button_TBPAnim->text(), "Active");
  EXPECT_FALSE(f.Timer_TBP->Enabled());
  const int steps = f.ThreeBodyModel.StepCount;
  QTest::qWait(50);
  EXPECT_EQ(f.ThreeBodyModel.StepCount, steps);

  // The fields show the state after the last step ...
  EXPECT_EQ(f.Edit_TBPPos1x->text().toStdString(), FloatToText(f.ThreeBodyModel.State[0]));
  EXPECT_EQ(f.Edit_TBPVel3y->text().toStdString(), FloatToText(f.ThreeBodyModel.State[11]));
  // ... while the picture still shows the state before it.
  ThreeBodyModel replay;
  std::copy(std::begin(replay.InitialState), std::end(replay.InitialState), replay.State);
  for (int i = 0; i < steps - 1; ++i) Advance(replay);
  const Point2D drawn = Mapped(f.ThreeBodyView, replay.State[0], replay.State[1]);
  EXPECT_EQ(f.ThreeBodyViewState.BodyScreen[0].x, drawn.x);
  EXPECT_EQ(f.ThreeBodyViewState.BodyScreen[0].y, drawn.y);
}

TEST_F(FormTest, TwoPressesWithoutATickTakeNoStepButRefreshTheFields) {
  TForm_Velmora& f = *form;
  f.Edit_TBPPos2x->setText("typed, not committed");
  Click(f.Button_TBPAnim);
  Click(f.Button_TBPAnim);
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0);
  EXPECT_EQ(f.Edit_TBPPos2x->text(), "0.5");
  EXPECT_EQ(f.Edit_TBPPos2x->cursorPosition(), 0);
}

TEST_F(FormTest, BothClocksRunAtOnceAndTheHiddenTabKeepsStepping) {
  TForm_Velmora& f = *form;
  Click(f.Button_TBPAnim);
  f.Button_MBPAnim->click();  // the multi-body tab is hidden
  ASSERT_TRUE(WaitForSteps(f.ThreeBodyModel.StepCount, 3));
  ASSERT_TRUE(WaitForSteps(f.MultiBodyModel.StepCount, 3));
  EXPECT_EQ(f.Button_MBPAnim->text(), "Disable");
}

TEST_F(FormTest, ResetWhileRunningJumpsToTheSnapshotAndRedrawsAtOnce) {
  TForm_Velmora& f = *form;
  Click(f.Button_TBPAnim);
  ASSERT_TRUE(WaitForSteps(f.ThreeBodyModel.StepCount, 3));
  f.Timer_TBP->blockSignals(true);  // hold the next tick while we look
  Click(f.Button_TBPReset);
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0);
  EXPECT_EQ(f.ThreeBodyModel.Time, 0.0);
  EXPECT_TRUE(std::equal(std::begin(f.ThreeBodyModel.State), std::end(f.ThreeBodyModel.State),
                         std::begin(f.ThreeBodyModel.InitialState)));
  const Point2D snapshot = Mapped(f.ThreeBodyView, -0.5, 0.0);
  EXPECT_EQ(f.ThreeBodyViewState.BodyScreen[0].x, snapshot.x);
  EXPECT_EQ(f.Edit_TBPPos1x->text(), "-0.5");
  EXPECT_TRUE(f.Timer_TBP->Enabled()) << "Reset neither starts nor stops the clock";
  f.Timer_TBP->blockSignals(false);
}

TEST_F(FormTest, ResetWithoutSenderRestoresButDrawsNothing) {
  TForm_Velmora& f = *form;
  f.ThreeBodyModel.State[0] = 0.25;
  f.Timer_TBPTimer(f.Button_TBPAdjust);
  const Point2D drawn = f.ThreeBodyViewState.BodyScreen[0];
  f.ThreeBodyModel.StepCount = 7;
  f.Button_TBPResetClick(nullptr);
  EXPECT_EQ(f.ThreeBodyModel.State[0], -0.5);
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0);
  EXPECT_EQ(f.ThreeBodyViewState.BodyScreen[0].x, drawn.x);
}

TEST_F(FormTest, StepCoefficientAndWaitFieldsTakeTheTypedValue) {
  TForm_Velmora& f = *form;
  Type(f.Edit_TBPStep, "-0.001");
  EXPECT_EQ(f.ThreeBodyModel.Step, -0.001);
  Type(f.Edit_MBPWait, "25");
  EXPECT_EQ(f.Timer_MBP->Interval(), 25);
  Click(f.CheckBox_MBPAutoStep);
  Type(f.Edit_MBPStepCoef, "0.5");
  EXPECT_EQ(f.MultiBodyModel.StepCoef, 0.5);
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, TextThatDoesNotParseChangesNothingAndShowsTheMessage) {
  TForm_Velmora& f = *form;
  const struct {
    QLineEdit* field;
    const char* text;
    const char* message;
  } cases[] = {
      {f.Edit_TBPStep, "1,5", "'1,5' は浮動小数点数ではありません"},
      {f.Edit_MBPStep, "", "'' は浮動小数点数ではありません"},
      {f.Edit_TBPWait, "10ms", "'10ms' は整数ではありません"},
      {f.Edit_MBPWait, "1.5", "'1.5' は整数ではありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    errors.clear();
    Type(c.field, c.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.message);
    EXPECT_EQ(c.field->text(), c.text);
  }
  EXPECT_EQ(f.ThreeBodyModel.Step, 0.0025);
  EXPECT_EQ(f.MultiBodyModel.Step, 0.0025);
  EXPECT_EQ(f.Timer_TBP->Interval(), 10);
  EXPECT_EQ(f.Timer_MBP->Interval(), 10);
}

TEST_F(FormTest, AutoStepSwapsTheEditableFieldAndShowsTheAdaptedStep) {
  TForm_Velmora& f = *form;
  Click(f.CheckBox_TBPAutoStep);
  EXPECT_EQ(f.ThreeBodyModel.AutoStep, 1);
  EXPECT_FALSE(f.Edit_TBPStep->isEnabled());
  EXPECT_TRUE(f.Edit_TBPStepCoef->isEnabled());
  EXPECT_EQ(f.Edit_TBPStep->text(), "0.0025") << "turning it on does not write the field";

  Click(f.Button_TBPAnim);
  ASSERT_TRUE(WaitForSteps(f.ThreeBodyModel.StepCount, 2));
  Click(f.Button_TBPAnim);
  const double adapted = f.ThreeBodyModel.Step;
  EXPECT_NE(adapted, 0.0025);
  EXPECT_EQ(f.Edit_TBPStep->text().toStdString(), FloatToText(adapted)) << "stopping shows the adapted step";

  const int steps = f.ThreeBodyModel.StepCount;
  const double time = f.ThreeBodyModel.Time;
  f.Edit_TBPStep->setText("stale");
  Click(f.CheckBox_TBPAutoStep);
  EXPECT_EQ(f.ThreeBodyModel.AutoStep, 0);
  EXPECT_EQ(f.Edit_TBPStep->text().toStdString(), FloatToText(adapted)) << "turning it off writes the step";
  EXPECT_TRUE(f.Edit_TBPStep->isEnabled());
  EXPECT_FALSE(f.Edit_TBPStepCoef->isEnabled());
  EXPECT_EQ(f.ThreeBodyModel.StepCount, steps);
  EXPECT_EQ(f.ThreeBodyModel.Time, time);
}

TEST_F(FormTest, AFailedStepShowsOneErrorStopsTheClockAndKeepsTheState) {
  TForm_Velmora& f = *form;
  Type(f.Edit_TBPPos2x, "-0.5");  // body 2 onto body 1
  double before[12];
  std::copy(std::begin(f.ThreeBodyModel.State), std::end(f.ThreeBodyModel.State), before);
  Click(f.Button_TBPAnim);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 5000));
  QTest::qWait(100);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(f.Timer_TBP->Enabled());
  EXPECT_EQ(f.Button_TBPAnim->text(), "Active");
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(f.ThreeBodyModel.State)));
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 1) << "the failed step was already counted";
  EXPECT_EQ(f.Edit_TBPPos2x->text(), "-0.5");
  Click(f.Button_TBPAnim);
  EXPECT_EQ(f.Button_TBPAnim->text(), "Disable") << "the next press starts the clock again";
}

TEST_F(FormTest, AWaitOfZeroOrBelowRunsFlatOutAndStaysResponsive) {
  TForm_Velmora& f = *form;
  for (const char* wait : {"0", "-5"}) {
    SCOPED_TRACE(wait);
    Type(f.Edit_TBPWait, wait);
    Click(f.Button_TBPReset);
    Click(f.Button_TBPAnim);
    ASSERT_TRUE(WaitForSteps(f.ThreeBodyModel.StepCount, 50));
    // Input still gets through between ticks.
    Type(f.Edit_TBPMass1, "0.75");
    EXPECT_EQ(f.ThreeBodyModel.Mass[0], 0.75);
    Click(f.Button_TBPAnim);
    EXPECT_FALSE(f.Timer_TBP->Enabled());
  }
}

TEST_F(FormTest, AdjustRedrawsOnlyWhileTheClockIsStopped) {
  TForm_Velmora& f = *form;
  f.ThreeBodyModel.State[0] = -3.0;  // bodies now span x -3 .. 0.5, y 0 .. 0.75
  Click(f.Button_TBPAdjust);
  EXPECT_EQ(f.ThreeBodyViewState.ViewTopLeft.x, -3.875);
  EXPECT_EQ(f.ThreeBodyViewState.ViewTopLeft.y, 3.0);
  EXPECT_EQ(f.ThreeBodyViewState.ViewBottomRight.x, 1.375);
  const Point2D redrawn = Mapped(f.ThreeBodyView, -3.0, 0.0);
  EXPECT_EQ(f.ThreeBodyViewState.BodyScreen[0].x, redrawn.x);
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0);

  Click(f.Button_TBPAnim);
  f.Timer_TBP->blockSignals(true);
  const Point2D before = f.ThreeBodyViewState.BodyScreen[0];
  f.ThreeBodyModel.State[0] = 3.0;
  Click(f.Button_TBPAdjust);
  EXPECT_EQ(f.ThreeBodyViewState.BodyScreen[0].x, before.x) << "the next tick draws the new view";
  EXPECT_NEAR(f.ThreeBodyViewState.ViewBottomRight.x, 3.775, 1e-3);  // x -0.1 .. 3: centre 1.45, side 4.65
  f.Timer_TBP->blockSignals(false);
}

TEST_F(FormTest, APanelResizeRedrawsWithoutAStep) {
  TForm_Velmora& f = *form;
  f.resize(900, 700);
  QApplication::processEvents();
  EXPECT_EQ(f.ThreeBodyBitmap->size(), f.Panel_TBPAnim->size());
  EXPECT_EQ(f.Image_TBP->Picture().size(), f.Panel_TBPAnim->size());
  const Point2D centre = Mapped(f.ThreeBodyView, -0.5, 0.0);
  EXPECT_EQ(f.ThreeBodyViewState.BodyScreen[0].x, centre.x);
  EXPECT_EQ(f.ThreeBodyView.ScreenBottomRight.y - f.ThreeBodyView.ScreenTopLeft.y,
            std::min(f.Image_TBP->width(), f.Image_TBP->height()));
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0);
}

TEST_F(FormTest, FarAwayBodiesHugeDiscsAndZeroSizedAreasDrawWithoutError) {
  TForm_Velmora& f = *form;
  Type(f.Edit_TBPPos3x, "1e300");
  Type(f.Edit_TBPVel1x, "-1e300");
  Type(f.Edit_TBPMass2, "1e8");
  Type(f.Edit_TBPMass1, "-1e300");
  EXPECT_TRUE(errors.empty());
  // Body 2's disc covers the whole picture in its colour.
  EXPECT_EQ(f.Image_TBP->Picture().pixelColor(5, 5), QColor(0, 255, 0));

  f.resize(1, 1);  // the smallest the window allows leaves the drawing areas no room
  QApplication::processEvents();
  ASSERT_EQ(f.Image_TBP->width() * f.Image_TBP->height(), 0) << f.Image_TBP->width() << "x" << f.Image_TBP->height();
  f.Timer_TBPTimer(f.Button_TBPAdjust);
  Click(f.Button_TBPAdjust);
  EXPECT_TRUE(errors.empty());
  f.resize(640, 480);
  QApplication::processEvents();
  EXPECT_EQ(f.ThreeBodyBitmap->size(), f.Panel_TBPAnim->size());
}

// Body 2 moving with (1e7, 1e6) has its handle some 3e8 pixels off to the
// left: its line still leaves the picture's left edge where its direction
// points, a tenth of the body's distance from that edge below the body (near
// y = 357 at the start size).
TEST_F(FormTest, AFarHandleLineLeavesThePictureWhereItsDirectionPoints) {
  TForm_Velmora& f = *form;
  Type(f.Edit_TBPVel2x, "1e7");
  Type(f.Edit_TBPVel2y, "1e6");
  const Point2D body = f.ThreeBodyViewState.BodyScreen[1];
  const double leaves = body.y + body.x / 10;
  const QImage& picture = f.Image_TBP->Picture();
  const double ratio = picture.devicePixelRatio();
  std::vector<int> rows;  // of the left column in body 2's colour
  for (int y = 0; y < picture.height(); ++y)
    if (picture.pixelColor(0, y) == QColor(0, 255, 0)) rows.push_back(y);
  ASSERT_FALSE(rows.empty()) << "the line must reach the left edge";
  for (int y : rows) EXPECT_NEAR(y / ratio, leaves, 1.5);
}

TEST_F(FormTest, AdjustOnBodiesTooFarApartShowsOneErrorAndKeepsTheView) {
  TForm_Velmora& f = *form;
  const Point2D topLeft = f.ThreeBodyViewState.ViewTopLeft, bottomRight = f.ThreeBodyViewState.ViewBottomRight;
  const Point2D drawn = f.ThreeBodyViewState.BodyScreen[2];
  Type(f.Edit_TBPPos1x, "-1e308");
  Type(f.Edit_TBPPos2x, "1e308");
  ASSERT_TRUE(errors.empty());
  Click(f.Button_TBPAdjust);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(
      errors[0],
      "A value grew too large for a floating point number (floating point overflow in fitting the view around the "
      "bodies).");
  EXPECT_EQ(f.ThreeBodyViewState.ViewTopLeft.x, topLeft.x);
  EXPECT_EQ(f.ThreeBodyViewState.ViewTopLeft.y, topLeft.y);
  EXPECT_EQ(f.ThreeBodyViewState.ViewBottomRight.x, bottomRight.x);
  EXPECT_EQ(f.ThreeBodyViewState.ViewBottomRight.y, bottomRight.y);
  EXPECT_EQ(f.ThreeBodyViewState.BodyScreen[2].x, drawn.x) << "body 3 is still drawn where the old view puts it";
}

// The error box says what went wrong in the step.
TEST_F(FormTest, AFailedStepNamesWhatHappened) {
  TForm_Velmora& f = *form;
  struct Case {
    const char* name;
    QLineEdit* field;
    const char* text;
    bool multiBody;
    const char* message;
    const char* restore;  // typed into the field afterwards
  } const cases[] = {
      {"body 2 typed onto body 1", f.Edit_TBPPos2x, "-0.5", false,
       "Two bodies are at the same place (invalid floating point operation in the three-body derivative).", "0.5"},
      {"a huge typed velocity", f.Edit_TBPVel1x, "5.84e212", false,
       "A value grew too large for a floating point number (floating point overflow in the three-body derivative).",
       "0"},
      {"one body with auto step", f.Edit_MBPNumber, "1", true,
       "No pair of bodies is near enough to set the adaptive step: one body alone, or all too far apart (floating "
       "point division by zero in the adaptive step rule).",
       "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(c.field, c.text);
    if (c.multiBody) Click(f.CheckBox_MBPAutoStep);
    errors.clear();
    Click(c.multiBody ? f.Button_MBPAnim : f.Button_TBPAnim);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 5000));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.message);
    Type(c.field, c.restore);
  }
}

// Every body's velocity x at 1e308 with a step of 1 and auto step on: the
// step's evaluations succeed and its result overflows. The step fails there,
// so the step field keeps the step the user typed and the box names the step,
// not the adaptive rule that never ran.
TEST_F(FormTest, AnOverflowInTheStepsResultKeepsTheStepAndIsNamedAsTheIntegrationStep) {
  TForm_Velmora& f = *form;
  struct Tab {
    const char* name;
    std::vector<QLineEdit*> velocityX;  // typed into in order
    TabControls controls;
  } const tabs[] = {
      {"three-body", {f.Edit_TBPVel1x, f.Edit_TBPVel2x, f.Edit_TBPVel3x}, f.Controls(FormTab::ThreeBody)},
      {"multi-body, every body through \"body #*\"", {f.Edit_MBPVelix}, f.Controls(FormTab::MultiBody)},
  };
  f.ComboBox_MBPBodyi->setCurrentIndex(3);  // "body #*"
  for (const Tab& tab : tabs) {
    SCOPED_TRACE(tab.name);
    for (QLineEdit* field : tab.velocityX) Type(field, "1e308");
    Type(tab.controls.step, "1");
    Click(tab.controls.autoStep);
    errors.clear();
    Click(tab.controls.run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 5000));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "A value grew too large for a floating point number (floating point overflow in the "
              "integration step).");
    EXPECT_EQ(tab.controls.step->text().toStdString(), "1");
    EXPECT_EQ(tab.controls.run->text().toStdString(), "Active");
  }
}

// A failed adaptive rule leaves the step the failed step was taken with: the
// step field and the model keep 0.0025, and with auto step off the bodies
// move on with it.
TEST_F(FormTest, AFailedAdaptiveRuleKeepsTheStep) {
  TForm_Velmora& f = *form;
  struct Tab {
    const double& modelStep;
    TabControls controls;
  };
  const Tab three{f.ThreeBodyModel.Step, f.Controls(FormTab::ThreeBody)};
  const Tab multi{f.MultiBodyModel.Step, f.Controls(FormTab::MultiBody)};
  const char* const overflow =
      "A value grew too large for a floating point number (floating point overflow in the adaptive step rule).";
  struct Case {
    const char* name;
    const Tab& tab;
    std::function<void()> place;         // the bodies, with auto step still off
    const char* stepCoef;                // typed once auto step is on
    std::function<double()> coordinate;  // of a body that moves
    const char* message;
  } const cases[] = {
      {"multi-body, one body: no pair", multi,
       [&f] {
         Type(f.Edit_MBPNumber, "1");
         Type(f.Edit_MBPVeliy, "1");
       },
       "0.025", [&f] { return f.MultiBodyModel.State[1]; },
       "No pair of bodies is near enough to set the adaptive step: one body alone, or all too far apart (floating "
       "point division by zero in the adaptive step rule)."},
      {"multi-body, two bodies 100 apart", multi,
       [&f] {
         Type(f.Edit_MBPNumber, "2");
         f.ComboBox_MBPBodyi->setCurrentIndex(1);  // "body #2"
         Type(f.Edit_MBPPosix, "100");
       },
       "1e308", [&f] { return f.MultiBodyModel.State[3]; }, overflow},
      {"three-body, bodies some 100 apart", three,
       [&f] {
         Type(f.Edit_TBPPos1x, "-50");
         Type(f.Edit_TBPPos2x, "50");
         Type(f.Edit_TBPPos3y, "75");
       },
       "1e308", [&f] { return f.ThreeBodyModel.State[1]; }, overflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.place();
    Click(c.tab.controls.autoStep);
    Type(c.tab.controls.stepCoef, c.stepCoef);
    errors.clear();
    Click(c.tab.controls.run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 5000));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.message);
    EXPECT_EQ(c.tab.controls.step->text().toStdString(), "0.0025");
    EXPECT_EQ(c.tab.modelStep, 0.0025);

    Click(c.tab.controls.autoStep);
    const double before = c.coordinate();
    Click(c.tab.controls.run);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.coordinate() != before; }, 5000)) << "the body never moves";
    Click(c.tab.controls.run);
    EXPECT_EQ(errors.size(), 1u);
  }
}

}  // namespace velmora
