// The push buttons from the keyboard: Return and Enter press a focused button
// as Space does, on both tabs.

#include <QPushButton>
#include <QSignalSpy>
#include <string>

#include "form_fixture.h"

namespace velmora {

namespace {

TEST_F(FormTest, ReturnEnterAndSpacePressTheFocusedButton) {
  TForm_Velmora& f = *form;
  struct Button {
    const char* name;
    QPushButton* button;
    QWidget* sheet;
  } const buttons[] = {
      {"Button_TBPAnim", f.Button_TBPAnim, f.TabSheet_TBP},     {"Button_TBPReset", f.Button_TBPReset, f.TabSheet_TBP},
      {"Button_TBPAdjust", f.Button_TBPAdjust, f.TabSheet_TBP}, {"Button_MBPAnim", f.Button_MBPAnim, f.TabSheet1},
      {"Button_MBPReset", f.Button_MBPReset, f.TabSheet1},      {"Button_MBPAdjust", f.Button_MBPAdjust, f.TabSheet1},
  };
  struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } const keys[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier},
      {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
      {"Space", Qt::Key_Space, Qt::NoModifier},
  };
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.name);
    f.PageControl_Velmora->setCurrentWidget(b.sheet);
    for (const Key& k : keys) {
      SCOPED_TRACE(k.name);
      b.button->setFocus(Qt::TabFocusReason);
      const std::string caption = b.button->text().toStdString();
      QSignalSpy clicked(b.button, &QPushButton::clicked);
      QTest::keyClick(b.button, k.key, k.modifiers);
      EXPECT_EQ(clicked.count(), 1);
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(QApplication::focusWidget(), b.button) << "the focus stays where it was";
      // The run button's handler answers with its other caption.
      if (caption == "Active" || caption == "Disable") {
        EXPECT_NE(b.button->text().toStdString(), caption);
      }
    }
  }
}

}  // namespace

}  // namespace velmora
