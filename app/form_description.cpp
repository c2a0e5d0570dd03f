#include "form_description.h"

#include <QProxyStyle>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// The window was laid out for a page frame 4 pixels thick at the sides and the
// bottom and pages 26 pixels below the page control's top edge (the row of
// tabs and the frame above the pages): with it the pages are 632 x 428 at
// 640 x 480 and the drawing areas 428 x 428. The platform's frame is thinner
// and its row of tabs may be lower (Windows' is); the pages keep the place
// below the tabs where the platform's row is higher.
class PageFrameStyle : public QProxyStyle {
 public:
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    if (element != SE_TabWidgetTabContents) return rect;
    const QRect pane = QProxyStyle::subElementRect(SE_TabWidgetTabPane, option, widget);
    rect.setLeft(pane.left() + kFrame);
    rect.setRight(pane.right() - kFrame);
    rect.setBottom(pane.bottom() - kFrame);
    rect.setTop(std::max(rect.top(), option->rect.top() + kPagesTop));
    return rect;
  }

 private:
  static constexpr int kFrame = 4;
  static constexpr int kPagesTop = 26;
};

// Return and Enter press a focused button, as Space does. Outside a dialog Qt
// gives a button that only when it is marked auto default, which also draws
// the focused button with the default button's frame: the mark of the button
// that Return presses.
void ReturnPressesFocusedButtons(QMainWindow& window) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) button->setAutoDefault(true);
}

// What each control is for, as a screen reader says it; the visible texts
// ("mass", "Active", ...) name a row or a state rather than the control.
void NameControlsForScreenReaders(Ui::TForm_Velmora& ui) {
  for (const FormTab tab : kFormTabs) {
    const TabControls controls = ControlsOf(ui, tab);
    controls.run->setAccessibleName(QStringLiteral("run or stop the simulation"));
    controls.reset->setAccessibleName(QStringLiteral("reset positions and velocities"));
    controls.adjust->setAccessibleName(QStringLiteral("fit the view around the bodies"));
    controls.step->setAccessibleName(QStringLiteral("step"));
    controls.autoStep->setAccessibleName(QStringLiteral("auto step"));
    controls.stepCoef->setAccessibleName(QStringLiteral("auto step coefficient"));
    controls.wait->setAccessibleName(QStringLiteral("wait"));
    controls.image->setAccessibleDescription(
        QStringLiteral("drawing of the bodies; drag a body, its velocity handle or the view"));
  }

  // A body's fields: the three of the first tab, the chosen one of the second.
  using BodyFields = std::array<QWidget*, 5>;
  const auto nameBodyFields = [](const BodyFields& fields, const QString& body) {
    static constexpr const char* kQuantities[] = {"mass", "position x", "position y", "velocity x", "velocity y"};
    for (std::size_t k = 0; k < fields.size(); ++k)
      fields[k]->setAccessibleName(QString::fromLatin1(kQuantities[k]) + QStringLiteral(" of ") + body);
  };
  nameBodyFields({ui.Edit_TBPMass1, ui.Edit_TBPPos1x, ui.Edit_TBPPos1y, ui.Edit_TBPVel1x, ui.Edit_TBPVel1y},
                 QStringLiteral("body 1"));
  nameBodyFields({ui.Edit_TBPMass2, ui.Edit_TBPPos2x, ui.Edit_TBPPos2y, ui.Edit_TBPVel2x, ui.Edit_TBPVel2y},
                 QStringLiteral("body 2"));
  nameBodyFields({ui.Edit_TBPMass3, ui.Edit_TBPPos3x, ui.Edit_TBPPos3y, ui.Edit_TBPVel3x, ui.Edit_TBPVel3y},
                 QStringLiteral("body 3"));
  nameBodyFields({ui.Edit_MBPMassi, ui.Edit_MBPPosix, ui.Edit_MBPPosiy, ui.Edit_MBPVelix, ui.Edit_MBPVeliy},
                 QStringLiteral("the chosen body"));
  ui.Edit_MBPNumber->setAccessibleName(QStringLiteral("body count"));
  ui.ComboBox_MBPBodyi->setAccessibleName(QStringLiteral("body to show and edit"));
}

// A .ui separator is anonymous; the form's menu names each of its separators.
void InsertNamedSeparator(QMenu& menu, QAction& before, const char* name) {
  menu.insertSeparator(&before)->setObjectName(QString::fromLatin1(name));
}

}  // namespace

TabControls ControlsOf(const Ui::TForm_Velmora& ui, FormTab tab) {
  if (tab == FormTab::ThreeBody)
    return {ui.Button_TBPAnim, ui.Button_TBPReset,  ui.Button_TBPAdjust, ui.CheckBox_TBPAutoStep,
            ui.Edit_TBPStep,   ui.Edit_TBPStepCoef, ui.Edit_TBPWait,     ui.Image_TBP};
  return {ui.Button_MBPAnim, ui.Button_MBPReset,  ui.Button_MBPAdjust, ui.CheckBox_MBPAutoStep,
          ui.Edit_MBPStep,   ui.Edit_MBPStepCoef, ui.Edit_MBPWait,     ui.Image_MBP};
}

void BuildFormDescription(QMainWindow& window, Ui::TForm_Velmora& ui) {
  ui.setupUi(&window);
  // uic applies only the size of the top-level geometry, not its place.
  window.move(192, 113);

  InsertNamedSeparator(*ui.File_Velmora, *ui.Print_Velmora, "N1_Velmora");
  InsertNamedSeparator(*ui.File_Velmora, *ui.Exit_Velmora, "N2_Velmora");
  InsertNamedSeparator(*ui.Edit_Velmora, *ui.Cut_Velmora, "N3_Velmora");
  InsertNamedSeparator(*ui.Edit_Velmora, *ui.Find_Velmora, "N4_Velmora");
  InsertNamedSeparator(*ui.Edit_Velmora, *ui.Links_Velmora, "N5_Velmora");
  InsertNamedSeparator(*ui.Window_Velmora, *ui.Hide_Velmora, "N6_Velmora");

  auto* pageFrame = new PageFrameStyle;
  pageFrame->setParent(ui.PageControl_Velmora);  // the page control owns it
  ui.PageControl_Velmora->setStyle(pageFrame);

  ReturnPressesFocusedButtons(window);
  NameControlsForScreenReaders(ui);

  // The window opens with the keyboard on the tabs, not on the first button.
  ui.PageControl_Velmora->setFocus();
}
