#include <QAbstractItemView>
#include <QComboBox>
#include <algorithm>
#include <iterator>

#include "form_fixture.h"
#include "state_layout.h"

namespace velmora {

namespace {

struct StateField {
  const char* name;
  QLineEdit* TForm_Velmora::*field;
  int component;
};

const StateField kThreeBodyStateFields[] = {
    {"pos 1x", &TForm_Velmora::Edit_TBPPos1x, 0},  {"pos 1y", &TForm_Velmora::Edit_TBPPos1y, 1},
    {"pos 2x", &TForm_Velmora::Edit_TBPPos2x, 2},  {"pos 2y", &TForm_Velmora::Edit_TBPPos2y, 3},
    {"pos 3x", &TForm_Velmora::Edit_TBPPos3x, 4},  {"pos 3y", &TForm_Velmora::Edit_TBPPos3y, 5},
    {"vel 1x", &TForm_Velmora::Edit_TBPVel1x, 6},  {"vel 1y", &TForm_Velmora::Edit_TBPVel1y, 7},
    {"vel 2x", &TForm_Velmora::Edit_TBPVel2x, 8},  {"vel 2y", &TForm_Velmora::Edit_TBPVel2y, 9},
    {"vel 3x", &TForm_Velmora::Edit_TBPVel3x, 10}, {"vel 3y", &TForm_Velmora::Edit_TBPVel3y, 11},
};

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

}  // namespace

TEST_F(FormTest, ThreeBodyStateFieldsWriteTheirComponentAndTheSnapshotWhileStopped) {
  TForm_Velmora& f = *form;
  for (const StateField& c : kThreeBodyStateFields) {
    SCOPED_TRACE(c.name);
    double snapshot[12];
    std::copy(std::begin(f.ThreeBodyModel.InitialState), std::end(f.ThreeBodyModel.InitialState), snapshot);
    Type(f.*c.field, "1.25");
    snapshot[c.component] = 1.25;
    EXPECT_EQ(f.ThreeBodyModel.State[c.component], 1.25);
    EXPECT_TRUE(std::equal(std::begin(snapshot), std::end(snapshot), std::begin(f.ThreeBodyModel.InitialState)))
        << "only this component enters the snapshot";
  }
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0);
}

TEST_F(FormTest, EditsWhileRunningAreLostOnResetButMassesStay) {
  TForm_Velmora& f = *form;
  Click(f.Button_TBPAnim);
  f.Timer_TBP->blockSignals(true);
  Type(f.Edit_TBPPos2x, "0.9");
  Type(f.Edit_TBPMass3, "2");
  EXPECT_EQ(f.ThreeBodyModel.State[2], 0.9);
  EXPECT_EQ(f.ThreeBodyModel.InitialState[2], 0.5);
  EXPECT_EQ(f.ThreeBodyModel.StepCount, 0) << "an edit redraws without a step";
  f.Timer_TBP->blockSignals(false);
  Click(f.Button_TBPAnim);
  Click(f.Button_TBPReset);
  EXPECT_EQ(f.ThreeBodyModel.State[2], 0.5);
  EXPECT_EQ(f.ThreeBodyModel.Mass[2], 2.0);
  EXPECT_EQ(f.Edit_TBPMass3->text(), "2");
}

TEST_F(FormTest, ReturnWithoutChangingTheTextAfterARunMixesTheSnapshot) {
  TForm_Velmora& f = *form;
  Click(f.Button_TBPAnim);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.ThreeBodyModel.StepCount >= 3; }, 5000));
  Click(f.Button_TBPAnim);
  const double x1 = f.ThreeBodyModel.State[0];
  f.Edit_TBPPos1x->setFocus();
  QTest::keyClick(f.Edit_TBPPos1x, Qt::Key_Return);
  Click(f.Button_TBPReset);
  // Fifteen digits of x1 entered the snapshot; the other components did not move.
  EXPECT_NEAR(f.ThreeBodyModel.State[0], x1, 1e-14);
  EXPECT_NE(f.ThreeBodyModel.State[0], -0.5);
  EXPECT_EQ(f.ThreeBodyModel.State[1], 0.0);
  EXPECT_EQ(f.ThreeBodyModel.State[7], -0.3);
}

TEST_F(FormTest, AFieldThatDoesNotParseChangesNoBody) {
  TForm_Velmora& f = *form;
  f.ComboBox_MBPBodyi->setCurrentIndex(3);  // "body #*"
  for (QLineEdit* field : {f.Edit_TBPPos1x, f.Edit_TBPMass2, f.Edit_MBPPosix, f.Edit_MBPMassi}) {
    errors.clear();
    Type(field, "nan");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "'nan' は浮動小数点数ではありません");
    EXPECT_EQ(field->text(), "nan");
  }
  EXPECT_EQ(f.ThreeBodyModel.State[0], -0.5);
  EXPECT_EQ(f.ThreeBodyModel.Mass[1], 0.5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.MultiBodyModel.State[PositionIndex(i)], i);
  EXPECT_EQ(f.MultiBodyModel.Mass[0], 0.5);
}

TEST_F(FormTest, BodyCountsBelowOneAreRefusedQuietly) {
  TForm_Velmora& f = *form;
  for (const char* count : {"0", "-2"}) {
    Type(f.Edit_MBPNumber, count);
    EXPECT_EQ(f.Edit_MBPNumber->text(), "3");
  }
  Type(f.Edit_MBPNumber, "abc");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "'abc' は整数ではありません");
  EXPECT_EQ(f.MultiBodyModel.Count, 3);
  EXPECT_EQ(f.ComboBox_MBPBodyi->count(), 4);
}

TEST_F(FormTest, ACountRebuildsTheSelectorAndTheDefaultSystem) {
  TForm_Velmora& f = *form;
  Type(f.Edit_MBPMassi, "9");
  Type(f.Edit_MBPNumber, "1");
  EXPECT_EQ(Items(f.ComboBox_MBPBodyi), (QStringList{"body #1", "body #*"}));
  EXPECT_EQ(f.MultiBodyModel.Count, 1);
  EXPECT_EQ(f.Edit_MBPMassi->text(), "0.5");

  Type(f.Edit_MBPNumber, "5");
  f.ComboBox_MBPBodyi->setCurrentIndex(4);
  f.ComboBox_MBPBodyiChange(nullptr);
  EXPECT_EQ(f.Edit_MBPMassi->text(), "0.1");
  EXPECT_EQ(f.Edit_MBPPosix->text(), "4");
  EXPECT_EQ(f.Edit_MBPVeliy->text(), "1");

  // The same count again: defaults, selector on body #1, counters restarted.
  Type(f.Edit_MBPPosix, "7");
  f.MultiBodyModel.StepCount = 12;
  Type(f.Edit_MBPNumber, "5");
  EXPECT_EQ(f.ComboBox_MBPBodyi->currentIndex(), 0);
  EXPECT_EQ(f.MultiBodyModel.State[8], 4.0);
  EXPECT_EQ(f.MultiBodyModel.StepCount, 0);
  EXPECT_EQ(f.MultiBodyViewState.ViewTopLeft.x, -1.0);  // bodies x 0..4: side 6, centre 2
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, AHugeCountIsRefusedWithNothingChanged) {
  TForm_Velmora& f = *form;
  Type(f.Edit_MBPMassi, "0.3");
  const QImage pictureBefore = f.Image_MBP->Picture();
  for (const char* count : {"2147483647", "1000000000"}) {
    SCOPED_TRACE(count);
    errors.clear();
    Type(f.Edit_MBPNumber, count);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(count), std::string::npos) << errors[0];
    EXPECT_EQ(f.MultiBodyModel.Count, 3);
    EXPECT_EQ(f.Edit_MBPNumber->text(), "3") << "the field shows the count the model keeps";
    EXPECT_EQ(f.ComboBox_MBPBodyi->count(), 4);
    EXPECT_EQ(f.MultiBodyModel.Mass[0], 0.3);
    EXPECT_EQ(f.Edit_MBPMassi->text(), "0.3");
    EXPECT_EQ(f.Image_MBP->Picture(), pictureBefore);
  }
}

// 100 000 bodies have 5 x 10^9 pairs, more than a 32-bit length counts:
// nothing is kept per pair, and the count takes 73 MB.
TEST_F(FormTest, ALargeCountThatFitsWorks) {
  TForm_Velmora& f = *form;
  for (int n : {20000, 100000}) {
    SCOPED_TRACE(n);
    Type(f.Edit_MBPNumber, QString::number(n));
    EXPECT_EQ(f.MultiBodyModel.Count, n);
    EXPECT_EQ(f.ComboBox_MBPBodyi->count(), n + 1);
    EXPECT_EQ(f.ComboBox_MBPBodyi->itemText(n), "body #*");
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(FormTest, AllBodiesTakeACommitForBodyStar) {
  TForm_Velmora& f = *form;
  f.ComboBox_MBPBodyi->setCurrentIndex(3);
  f.ComboBox_MBPBodyiChange(nullptr);
  EXPECT_EQ(f.Edit_MBPMassi->text(), "0.5") << "the fields keep showing the last body";
  Type(f.Edit_MBPPosix, "0");
  Type(f.Edit_MBPMassi, "0.2");
  Click(f.Button_MBPReset);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.MultiBodyModel.State[PositionIndex(i)], 0.0);
    EXPECT_EQ(f.MultiBodyModel.InitialState[PositionIndex(i)], 0.0);
    EXPECT_EQ(f.MultiBodyModel.Mass[i], 0.2);
  }
}

TEST_F(FormTest, MultiBodyVelocityCommittedWhileRunningIsLostOnReset) {
  TForm_Velmora& f = *form;
  f.ComboBox_MBPBodyi->setCurrentIndex(1);
  f.ComboBox_MBPBodyiChange(nullptr);
  f.Button_MBPAnim->click();
  Type(f.Edit_MBPVelix, "3");
  EXPECT_EQ(f.MultiBodyModel.State[8], 3.0);
  f.Button_MBPAnim->click();
  f.Button_MBPReset->click();
  EXPECT_EQ(f.MultiBodyModel.State[8], 0.0);
  EXPECT_EQ(f.MultiBodyModel.State[9], 0.25);
  EXPECT_EQ(f.Edit_MBPVelix->text(), "0");
}

TEST_F(FormTest, OnlyAUsersChoiceOfTheSelectorShowsItsBody) {
  TForm_Velmora& f = *form;
  f.ComboBox_MBPBodyi->setCurrentIndex(2);
  EXPECT_EQ(f.Edit_MBPPosix->text(), "0") << "a programmatic change raises nothing";
  f.ComboBox_MBPBodyi->setCurrentIndex(0);
  f.ComboBox_MBPBodyi->setFocus();
  QTest::keyClick(f.ComboBox_MBPBodyi, Qt::Key_Down);
  EXPECT_EQ(f.ComboBox_MBPBodyi->currentIndex(), 1);
  EXPECT_EQ(f.Edit_MBPPosix->text(), "1");
  EXPECT_EQ(f.Edit_MBPVeliy->text(), "0.25");
  EXPECT_EQ(f.Edit_MBPPosix->cursorPosition(), 0);
}

// Chooses entry through the selector's list, as a user does with the pointer.
void ChooseInTheList(QComboBox* selector, int entry) {
  selector->showPopup();
  QAbstractItemView* list = selector->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  const QRect item = list->visualRect(list->model()->index(entry, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
}

TEST_F(FormTest, ChoosingTheEntryAlreadyChosenKeepsTextTypedButNotCommitted) {
  TForm_Velmora& f = *form;
  f.Edit_MBPPosix->setFocus();
  f.Edit_MBPPosix->selectAll();
  QTest::keyClicks(f.Edit_MBPPosix, "12.5");  // no Return
  for (int entry : {0, 0}) {
    ChooseInTheList(f.ComboBox_MBPBodyi, entry);
    EXPECT_EQ(f.ComboBox_MBPBodyi->currentIndex(), entry);
    EXPECT_EQ(f.Edit_MBPPosix->text(), "12.5");
  }
  EXPECT_EQ(f.MultiBodyModel.State[0], 0.0);
  ChooseInTheList(f.ComboBox_MBPBodyi, 1);
  EXPECT_EQ(f.Edit_MBPPosix->text(), "1") << "a change of the chosen entry shows that body";
  f.Edit_MBPVeliy->setText("typed");
  ChooseInTheList(f.ComboBox_MBPBodyi, 1);
  EXPECT_EQ(f.Edit_MBPVeliy->text(), "typed");
  ChooseInTheList(f.ComboBox_MBPBodyi, 0);
  EXPECT_EQ(f.Edit_MBPVeliy->text(), "0");
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, ASelectorWithoutACurrentEntryReachesNoBody) {
  TForm_Velmora& f = *form;
  f.ComboBox_MBPBodyi->setCurrentIndex(-1);
  f.ComboBox_MBPBodyiChange(nullptr);
  Type(f.Edit_MBPPosix, "5");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.MultiBodyModel.State[PositionIndex(i)], i);
  EXPECT_TRUE(errors.empty());
}

}  // namespace velmora
