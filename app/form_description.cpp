#include "form_description.h"

namespace {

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

  // The window opens with the keyboard on the tabs, not on the first button.
  ui.PageControl_Velmora->setFocus();
}
