// Texts under the fonts the program gets from the system: the family the
// control columns ask for is the one in use and every label's and check box's
// text fits the box the window gives it; the error box's font has every
// character of the conversion messages.

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <memory>
#include <string>
#include <vector>

#include "form_fixture.h"

namespace velmora {

namespace {

// The family the control columns ask for, whose advance widths are Helvetica's.
constexpr const char* kColumnFamily = "Liberation Sans";
constexpr int kColumnPixelSize = 11;

struct Text {
  std::string name;
  QWidget* widget;
};

std::vector<Text> LabelsAndCheckBoxes(TForm_Velmora& f) {
  return {
      {"Label_TBPMass1", f.Label_TBPMass1},
      {"Label_TBPPos1", f.Label_TBPPos1},
      {"Label_TBPVel1", f.Label_TBPVel1},
      {"Label_TBPMass2", f.Label_TBPMass2},
      {"Label_TBPPos2", f.Label_TBPPos2},
      {"Label_TBPVel2", f.Label_TBPVel2},
      {"Label_TBPMass3", f.Label_TBPMass3},
      {"Label_TBPPos3", f.Label_TBPPos3},
      {"Label_TBPVel3", f.Label_TBPVel3},
      {"Label_TBPStep", f.Label_TBPStep},
      {"Label_TBPWait", f.Label_TBPWait},
      {"CheckBox_TBPAutoStep", f.CheckBox_TBPAutoStep},
      {"Label_MBPNumber", f.Label_MBPNumber},
      {"Label_MBPMassi", f.Label_MBPMassi},
      {"Label_MBPPosi", f.Label_MBPPosi},
      {"Label_MBPVeli", f.Label_MBPVeli},
      {"Label_MBPStep", f.Label_MBPStep},
      {"Label_MBPWait", f.Label_MBPWait},
      {"CheckBox_MBPAutoStep", f.CheckBox_MBPAutoStep},
  };
}

// Where the control draws its text: a label within its contents, a check box
// beside its indicator.
QRect TextRoom(QWidget* widget) {
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
  }
  return widget->contentsRect();
}

// The family in use, without the " [foundry]" Qt adds when several foundries
// provide it (an older and a newer release of the same fonts, say).
std::string FamilyInUse(const QFont& font) {
  const QString family = QFontInfo(font).family();
  return family.left(family.indexOf(" [")).toStdString();
}

QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  return qobject_cast<QCheckBox*>(widget)->text();
}

TEST_F(FormTest, EveryLabelAndCheckBoxTextFitsItsBoxInTheFamilyAskedFor) {
  for (const Text& t : LabelsAndCheckBoxes(*form)) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(FamilyInUse(t.widget->font()), kColumnFamily) << "the family asked for is not the one in use";
    EXPECT_EQ(QFontInfo(t.widget->font()).pixelSize(), kColumnPixelSize);
    const int textWidth = QFontMetrics(t.widget->font()).horizontalAdvance(TextOf(t.widget));
    const QRect room = TextRoom(t.widget);
    EXPECT_LE(textWidth, room.width()) << "'" << TextOf(t.widget).toStdString() << "' is cut";
  }
}

// The messages come from the window itself: text that does not parse, typed
// into a real and an integer field.
TEST_F(FormTest, TheErrorBoxFontHasEveryCharacterOfTheConversionMessages) {
  TForm_Velmora& f = *form;
  struct Field {
    const char* name;
    QLineEdit* field;
    const char* message;
  } const fields[] = {
      {"real", f.Edit_TBPStep, "'abc' は浮動小数点数ではありません"},
      {"integer", f.Edit_TBPWait, "'abc' は整数ではありません"},
  };
  for (const Field& c : fields) {
    SCOPED_TRACE(c.name);
    errors.clear();
    Type(c.field, "abc");
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_EQ(errors[0], c.message);

    const std::unique_ptr<QMessageBox> box = MakeErrorBox(form.get(), errors[0]);
    box->show();
    const auto* text = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(), c.message);
    // The Latin text keeps the family a message box has by default.
    EXPECT_EQ(FamilyInUse(text->font()), FamilyInUse(QApplication::font("QMessageBox")));
    const QFontMetrics metrics(text->font());
    for (const char32_t character : text->text().toUcs4()) {
      EXPECT_TRUE(metrics.inFontUcs4(character))
          << "U+" << std::hex << static_cast<unsigned>(character) << " is missing from "
          << text->font().families().join(", ").toStdString();
    }
  }
}

}  // namespace

}  // namespace velmora
