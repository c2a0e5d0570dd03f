// The process entry: create the application and the main window, run the
// event loop, and always end with exit code 0. Arguments are ignored.

#include <QApplication>
#include <exception>

#include "Unit_velmora.h"
#include "event_guard.h"
#include "prepare_simulation_core.h"

int main(int argc, char* argv[]) {
  // Qt reads its own options from the command line; the program's behaviour
  // does not depend on any argument, so an empty one is handed over.
  (void)argc;
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication application(qtArgc, qtArgv);
  SetErrorDisplay(ShowErrorBox);
  velmora::PrepareSimulationCore();
  try {
    TForm_Velmora form;
    Form_Velmora = &form;
    form.show();
    QApplication::exec();
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (...) {
    ShowErrorBox("");
  }
  Form_Velmora = nullptr;
  return 0;
}
