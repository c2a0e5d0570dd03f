#include "form_description.h"

#include <QProxyStyle>

namespace {

// The window was laid out for a page frame 4 pixels thick at the sides and the
// bottom: with it the pages are 632 x 428 at 640 x 480 and the drawing areas
// 428 x 428. The platform's frame is thinner; the pages keep its place below
// the tabs and are inset by the rest.
class PageFrameStyle : public QProxyStyle {
 public:
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    if (element != SE_TabWidgetTabContents) return rect;
    const QRect pane = QProxyStyle::subElementRect(SE_TabWidgetTabPane, option, widget);
    rect.setLeft(pane.left() + kFrame);
    rect.setRight(pane.right() - kFrame);
    rect.setBottom(pane.bottom() - kFrame);
    return rect;
  }

 private:
  static constexpr int kFrame = 4;
};

// A .ui separator is anonymous; the form's menu names each of its separators.
void InsertNamedSeparator(QMenu& menu, QAction& before, const char* name) {
  menu.insertSeparator(&before)->setObjectName(QString::fromLatin1(name));
}

}  // namespace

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

  // The window opens with the keyboard on the tabs, not on the first button.
  ui.PageControl_Velmora->setFocus();
}
