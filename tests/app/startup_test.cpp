#include "form_fixture.h"

namespace velmora {

namespace {

struct FieldText {
  const char* name;
  QLineEdit* field;
  const char* text;
  bool enabled;
};

}  // namespace

TEST_F(FormTest, StartupFieldsShowTheDefaults) {
  TForm_Velmora& f = *form;
  const FieldText fields[] = {
      {"mass 1", f.Edit_TBPMass1, "0.5", true},     {"mass 2", f.Edit_TBPMass2, "0.5", true},
      {"mass 3", f.Edit_TBPMass3, "0.5", true},     {"pos 1x", f.Edit_TBPPos1x, "-0.5", true},
      {"pos 1y", f.Edit_TBPPos1y, "0", true},       {"vel 1x", f.Edit_TBPVel1x, "0", true},
      {"vel 1y", f.Edit_TBPVel1y, "-0.3", true},    {"pos 2x", f.Edit_TBPPos2x, "0.5", true},
      {"pos 2y", f.Edit_TBPPos2y, "0", true},       {"vel 2x", f.Edit_TBPVel2x, "0", true},
      {"vel 2y", f.Edit_TBPVel2y, "0.3", true},     {"pos 3x", f.Edit_TBPPos3x, "-0.1", true},
      {"pos 3y", f.Edit_TBPPos3y, "0.75", true},    {"vel 3x", f.Edit_TBPVel3x, "0", true},
      {"vel 3y", f.Edit_TBPVel3y, "-0.3", true},    {"step", f.Edit_TBPStep, "0.0025", true},
      {"coef", f.Edit_TBPStepCoef, "0.025", false}, {"wait", f.Edit_TBPWait, "10", true},
      {"number", f.Edit_MBPNumber, "3", true},      {"mass i", f.Edit_MBPMassi, "0.5", true},
      {"pos ix", f.Edit_MBPPosix, "0", true},       {"pos iy", f.Edit_MBPPosiy, "0", true},
      {"vel ix", f.Edit_MBPVelix, "0", true},       {"vel iy", f.Edit_MBPVeliy, "0", true},
      {"MBP step", f.Edit_MBPStep, "0.0025", true}, {"MBP coef", f.Edit_MBPStepCoef, "0.025", false},
      {"MBP wait", f.Edit_MBPWait, "10", true},
  };
  for (const FieldText& c : fields) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.field->text().toStdString(), c.text);
    EXPECT_EQ(c.field->isEnabled(), c.enabled);
  }
  // Numbers are shown from their first digit; integers leave the caret alone.
  EXPECT_EQ(f.Edit_TBPStep->cursorPosition(), 0);
  EXPECT_EQ(f.Edit_TBPPos1x->cursorPosition(), 0);
  EXPECT_EQ(f.Edit_TBPWait->cursorPosition(), 2);
  EXPECT_FALSE(f.CheckBox_TBPAutoStep->isChecked());
  EXPECT_FALSE(f.CheckBox_MBPAutoStep->isChecked());
}

TEST_F(FormTest, StartupLeavesBothClocksStoppedAndViewsFitted) {
  TForm_Velmora& f = *form;
  for (Timer* timer : {f.Timer_TBP, f.Timer_MBP}) {
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 10);
  }
  EXPECT_EQ(f.Button_TBPAnim->text(), "Active");
  EXPECT_EQ(f.Button_MBPAnim->text(), "Active");
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0);
  EXPECT_EQ(f.MultiBodyModel.Count, 3);
  EXPECT_EQ(f.ThreeBodyViewState.ViewTopLeft.x, -0.75);
  EXPECT_EQ(f.ThreeBodyViewState.ViewTopLeft.y, 1.125);
  EXPECT_EQ(f.MultiBodyViewState.ViewTopLeft.x, -0.5);
  EXPECT_EQ(f.MultiBodyViewState.ViewBottomRight.x, 2.5);
  EXPECT_EQ(f.MultiBodyViewState.ViewBottomRight.y, -1.5);
  QStringList items;
  for (int i = 0; i < f.ComboBox_MBPBodyi->count(); ++i) items << f.ComboBox_MBPBodyi->itemText(i);
  EXPECT_EQ(items, (QStringList{"body #1", "body #2", "body #3", "body #*"}));
  EXPECT_EQ(f.ComboBox_MBPBodyi->currentText(), "body #1");
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, FirstResizeDrawsEachTabOnABitmapOfItsPanel) {
  TForm_Velmora& f = *form;
  ASSERT_TRUE(f.ThreeBodyBitmap);
  EXPECT_EQ(f.ThreeBodyBitmap->size(), f.Panel_TBPAnim->size());
  // The three-body scene has been drawn: grey background, recorded positions.
  const QImage& picture = f.Image_TBP->Picture();
  EXPECT_EQ(picture.pixelColor(1, 1), QColor(128, 128, 128));
  EXPECT_NE(f.ThreeBodyViewState.BodyScreen[0].x, 0.0);
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0);
}

}  // namespace velmora
