// The main window as described: every control's kind, parent, place, size and
// caption; the focus order; what screen readers say each control is for; the
// inert main menu; and how the window grows.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form_description.h"

namespace velmora {

namespace {

// The application ends before static destruction: ended from a static object,
// it would tear down its input devices after Qt's device registry is gone.
class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  std::string name_ = "velmora_window_description_tests";
  char* argv_[2] = {name_.data(), nullptr};
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const auto* const kQtApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

// The menu bar is kept at 22 pixels so that the page control gets the
// 640 x 458 client area below it.
constexpr int kMenuBarHeight = 22;
constexpr int kControlColumnWidth = 204;
constexpr int kControlPanelHeight = 428;
// The tab pages lie inside a frame 4 pixels thick at the sides and the bottom,
// below the row of tabs: 632 x 428 pages in the 640 x 458 page control.
constexpr int kPageFrameWidth = 8;
constexpr int kTabRowAndFrameHeight = 30;

struct ControlRow {
  std::string name;
  std::string qtClass;
  std::string parent;
  /// Absent where the tab's layout places the control; the layout test checks those.
  std::optional<QRect> geometry;
  std::string caption;
};

void AddBodyBox(std::vector<ControlRow>& rows, const std::string& tag, const std::string& k) {
  const std::string box = "GroupBox_" + tag + "Body" + k;
  rows.insert(rows.end(), {
                              {"Label_" + tag + "Mass" + k, "QLabel", box, QRect(8, 17, 27, 12), "mass"},
                              {"Edit_" + tag + "Mass" + k, "QLineEdit", box, QRect(52, 13, 141, 20), ""},
                              {"Label_" + tag + "Pos" + k, "QLabel", box, QRect(8, 41, 40, 12), "position"},
                              {"Edit_" + tag + "Pos" + k + "x", "QLineEdit", box, QRect(52, 37, 69, 20), ""},
                              {"Edit_" + tag + "Pos" + k + "y", "QLineEdit", box, QRect(124, 37, 69, 20), ""},
                              {"Label_" + tag + "Vel" + k, "QLabel", box, QRect(8, 65, 40, 12), "velocity"},
                              {"Edit_" + tag + "Vel" + k + "x", "QLineEdit", box, QRect(52, 61, 69, 20), ""},
                              {"Edit_" + tag + "Vel" + k + "y", "QLineEdit", box, QRect(124, 61, 69, 20), ""},
                          });
}

void AddMiscBox(std::vector<ControlRow>& rows, const std::string& tag) {
  const std::string box = "GroupBox_" + tag + "Misc";
  rows.insert(rows.end(), {
                              {"Edit_" + tag + "Step", "QLineEdit", box, QRect(52, 37, 69, 20), ""},
                              {"CheckBox_" + tag + "AutoStep", "QCheckBox", box, QRect(124, 13, 69, 20), "auto step"},
                              {"Edit_" + tag + "StepCoef", "QLineEdit", box, QRect(124, 37, 69, 20), ""},
                              {"Edit_" + tag + "Wait", "QLineEdit", box, QRect(52, 61, 69, 20), ""},
                              {"Label_" + tag + "Step", "QLabel", box, QRect(8, 41, 22, 12), "step"},
                              {"Label_" + tag + "Wait", "QLabel", box, QRect(8, 65, 21, 12), "wait"},
                          });
}

void AddRunButtons(std::vector<ControlRow>& rows, const std::string& tag, const std::string& panel) {
  rows.insert(rows.end(), {
                              {"Button_" + tag + "Anim", "QPushButton", panel, QRect(0, 0, 75, 25), "Active"},
                              {"Button_" + tag + "Reset", "QPushButton", panel, QRect(80, 0, 75, 25), "Reset"},
                              {"Button_" + tag + "Adjust", "QPushButton", panel, QRect(0, 32, 75, 25), "Adjust"},
                          });
}

std::vector<ControlRow> ControlTable() {
  std::vector<ControlRow> rows = {
      {"PageControl_Velmora", "QTabWidget", "Form_Velmora", QRect(0, kMenuBarHeight, 640, 458), ""},
      {"MainMenu_Velmora", "QMenuBar", "Form_Velmora", QRect(0, 0, 640, kMenuBarHeight), ""},
      {"TabSheet_TBP", "QWidget", "PageControl_Velmora", std::nullopt, "Three-Body Problem"},
      {"TabSheet1", "QWidget", "PageControl_Velmora", std::nullopt, "Multi-Body Problem"},
      {"ScrollBox_TBPControl", "QScrollArea", "TabSheet_TBP", std::nullopt, ""},
      {"Panel_TBPControl", "QFrame", "ScrollBox_TBPControl", QRect(0, 0, 204, 428), ""},
      {"Panel_TBPAnim", "QFrame", "TabSheet_TBP", std::nullopt, ""},
      {"Image_TBP", "Image", "Panel_TBPAnim", std::nullopt, ""},
      {"ScrollBox_MBPControl", "QScrollArea", "TabSheet1", std::nullopt, ""},
      {"Panel1_MBPControl", "QFrame", "ScrollBox_MBPControl", QRect(0, 0, 204, 428), ""},
      {"Panel_MBPAnim", "QFrame", "TabSheet1", std::nullopt, ""},
      {"Image_MBP", "Image", "Panel_MBPAnim", std::nullopt, ""},
  };

  AddRunButtons(rows, "TBP", "Panel_TBPControl");
  rows.insert(rows.end(), {
                              {"GroupBox_TBPBody1", "QGroupBox", "Panel_TBPControl", QRect(0, 64, 201, 89), "body #1"},
                              {"GroupBox_TBPBody2", "QGroupBox", "Panel_TBPControl", QRect(0, 156, 201, 89), "body #2"},
                              {"GroupBox_TBPBody3", "QGroupBox", "Panel_TBPControl", QRect(0, 248, 201, 89), "body #3"},
                              {"GroupBox_TBPMisc", "QGroupBox", "Panel_TBPControl", QRect(0, 340, 201, 89), "misc."},
                          });
  for (const char* k : {"1", "2", "3"}) AddBodyBox(rows, "TBP", k);
  AddMiscBox(rows, "TBP");

  AddRunButtons(rows, "MBP", "Panel1_MBPControl");
  rows.insert(rows.end(),
              {
                  {"Edit_MBPNumber", "QLineEdit", "Panel1_MBPControl", QRect(52, 76, 69, 20), "3"},
                  // Its "body #1" comes with the items the form adds; the description has none.
                  {"ComboBox_MBPBodyi", "QComboBox", "Panel1_MBPControl", QRect(52, 100, 140, 20), ""},
                  {"GroupBox_MBPBodyi", "QGroupBox", "Panel1_MBPControl", QRect(0, 156, 201, 89), "body #i"},
                  {"GroupBox_MBPMisc", "QGroupBox", "Panel1_MBPControl", QRect(0, 340, 201, 89), "misc."},
                  {"Label_MBPNumber", "QLabel", "Panel1_MBPControl", QRect(8, 80, 37, 12), "number"},
              });
  AddBodyBox(rows, "MBP", "i");
  AddMiscBox(rows, "MBP");
  return rows;
}

// Qt puts its own containers (a scroll area's viewport, a tab widget's page
// stack) between some controls and the parent the description gives them.
std::string DescribedParentName(const QWidget& widget) {
  const QWidget* parent = widget.parentWidget();
  while (parent && parent->objectName().startsWith("qt_")) parent = parent->parentWidget();
  return parent ? parent->objectName().toStdString() : "";
}

std::string CaptionOf(const QWidget& widget) {
  if (auto* box = qobject_cast<const QGroupBox*>(&widget)) return box->title().toStdString();
  if (auto* combo = qobject_cast<const QComboBox*>(&widget)) return combo->currentText().toStdString();
  const QWidget* stack = widget.parentWidget();
  if (auto* tabs = qobject_cast<const QTabWidget*>(stack ? stack->parentWidget() : nullptr))
    return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(&widget))).toStdString();
  return widget.property("text").toString().toStdString();
}

std::string ToString(const QRect& r) {
  return std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + " x " +
         std::to_string(r.height());
}

class WindowDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildFormDescription(window_, ui_);
    describedPosition_ = window_.pos();
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  void Settle() { QCoreApplication::processEvents(); }

  void ShowTab(QWidget* sheet) {
    ui_.PageControl_Velmora->setCurrentWidget(sheet);
    Settle();
  }

  std::string FocusName() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return "(none)";
    if (focus == ui_.PageControl_Velmora->focusProxy()) return "PageControl_Velmora";
    return focus->objectName().isEmpty() ? focus->metaObject()->className() : focus->objectName().toStdString();
  }

  /// Every named control with what a menu item could have changed about it.
  std::vector<std::string> VisibleState() const {
    std::vector<std::string> state = {FocusName(), ToString(window_.geometry()),
                                      window_.isVisible() ? "shown" : "hidden",
                                      std::to_string(ui_.PageControl_Velmora->currentIndex())};
    for (const QWidget* w : window_.findChildren<QWidget*>()) {
      if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
      const auto* box = qobject_cast<const QCheckBox*>(w);
      state.push_back(w->objectName().toStdString() + " " + ToString(w->geometry()) + " " +
                      (w->isVisible() ? "shown" : "hidden") + " " + (w->isEnabled() ? "on" : "off") + " '" +
                      CaptionOf(*w) + "'" + (box && box->isChecked() ? " checked" : ""));
    }
    return state;
  }

  QMainWindow window_;
  Ui::TForm_Velmora ui_;
  QPoint describedPosition_;
};

TEST_F(WindowDescriptionTest, WindowHasItsPlaceSizeTitleMenuAndNoStatusBar) {
  EXPECT_EQ(window_.objectName(), "Form_Velmora");
  EXPECT_EQ(describedPosition_, QPoint(192, 113));
  EXPECT_EQ(window_.size(), QSize(640, 480));
  EXPECT_EQ(window_.windowTitle(), "Velmora");
  EXPECT_EQ(window_.menuBar(), ui_.MainMenu_Velmora);
  EXPECT_EQ(window_.centralWidget(), ui_.PageControl_Velmora);
  EXPECT_EQ(window_.findChild<QStatusBar*>(), nullptr);

  ASSERT_EQ(ui_.PageControl_Velmora->count(), 2);
  EXPECT_EQ(ui_.PageControl_Velmora->widget(0), ui_.TabSheet_TBP);
  EXPECT_EQ(ui_.PageControl_Velmora->widget(1), ui_.TabSheet1);
  EXPECT_EQ(ui_.PageControl_Velmora->currentWidget(), ui_.TabSheet_TBP);
}

TEST_F(WindowDescriptionTest, EveryControlHasItsKindParentPlaceSizeAndCaption) {
  for (const ControlRow& row : ControlTable()) {
    SCOPED_TRACE(row.name);
    const auto* widget = window_.findChild<QWidget*>(QString::fromStdString(row.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->metaObject()->className(), row.qtClass);
    EXPECT_EQ(DescribedParentName(*widget), row.parent);
    if (row.geometry) {
      EXPECT_EQ(ToString(widget->geometry()), ToString(*row.geometry));
    }
    EXPECT_EQ(CaptionOf(*widget), row.caption);
  }
}

TEST_F(WindowDescriptionTest, CheckBoxesStartClearAndTheSelectorStartsEmptyAndFixed) {
  EXPECT_FALSE(ui_.CheckBox_TBPAutoStep->isChecked());
  EXPECT_FALSE(ui_.CheckBox_MBPAutoStep->isChecked());
  EXPECT_EQ(ui_.ComboBox_MBPBodyi->count(), 0);
  EXPECT_FALSE(ui_.ComboBox_MBPBodyi->isEditable());
}

TEST_F(WindowDescriptionTest, PanelsAreFlat) {
  for (const QFrame* frame :
       std::initializer_list<const QFrame*>{ui_.ScrollBox_TBPControl, ui_.Panel_TBPControl, ui_.Panel_TBPAnim,
                                            ui_.ScrollBox_MBPControl, ui_.Panel1_MBPControl, ui_.Panel_MBPAnim}) {
    SCOPED_TRACE(frame->objectName().toStdString());
    EXPECT_EQ(frame->frameShape(), QFrame::NoFrame);
  }
}

TEST_F(WindowDescriptionTest, GrowthGoesToTheDrawingAreasAndALowTabScrollsItsControls) {
  struct Tab {
    const char* name;
    QWidget* sheet;
    QScrollArea* column;
    QWidget* panel;
    QWidget* anim;
    QWidget* image;
  };
  const Tab tabs[] = {
      {"three-body", ui_.TabSheet_TBP, ui_.ScrollBox_TBPControl, ui_.Panel_TBPControl, ui_.Panel_TBPAnim,
       ui_.Image_TBP},
      {"multi-body", ui_.TabSheet1, ui_.ScrollBox_MBPControl, ui_.Panel1_MBPControl, ui_.Panel_MBPAnim, ui_.Image_MBP},
  };
  struct WindowSize {
    const char* name;
    QSize size;
    bool columnScrolls;
  };
  const WindowSize sizes[] = {
      {"as designed", QSize(640, 480), false},
      {"larger", QSize(1000, 800), false},
      {"lower than the control panel", QSize(640, 300), true},
      {"narrower and lower", QSize(400, 250), true},
  };

  for (const WindowSize& size : sizes) {
    SCOPED_TRACE(size.name);
    window_.resize(size.size);
    for (const Tab& tab : tabs) {
      SCOPED_TRACE(tab.name);
      ShowTab(tab.sheet);
      const QSize sheet = tab.sheet->size();

      EXPECT_EQ(ToString(ui_.PageControl_Velmora->geometry()),
                ToString(QRect(0, kMenuBarHeight, size.size.width(), size.size.height() - kMenuBarHeight)));
      EXPECT_EQ(sheet, QSize(size.size.width() - kPageFrameWidth,
                             size.size.height() - kMenuBarHeight - kTabRowAndFrameHeight));
      EXPECT_EQ(ToString(tab.column->geometry()), ToString(QRect(0, 0, kControlColumnWidth, sheet.height())));
      EXPECT_EQ(ToString(tab.anim->geometry()),
                ToString(QRect(kControlColumnWidth, 0, sheet.width() - kControlColumnWidth, sheet.height())));
      EXPECT_EQ(tab.image->geometry(), tab.anim->rect());
      EXPECT_EQ(tab.panel->size(), QSize(kControlColumnWidth, kControlPanelHeight));

      // The vertical bar takes room from the column's width, so a column that
      // scrolls down also scrolls sideways: every pixel of it can be reached.
      const QScrollBar* vertical = tab.column->verticalScrollBar();
      const QScrollBar* horizontal = tab.column->horizontalScrollBar();
      const QSize viewport = tab.column->viewport()->size();
      EXPECT_EQ(sheet.height() < kControlPanelHeight, size.columnScrolls) << "sheet height " << sheet.height();
      EXPECT_EQ(vertical->isVisible(), size.columnScrolls);
      EXPECT_EQ(horizontal->isVisible(), size.columnScrolls);
      EXPECT_EQ(vertical->maximum(), std::max(0, kControlPanelHeight - viewport.height()));
      EXPECT_EQ(horizontal->maximum(), std::max(0, kControlColumnWidth - viewport.width()));
    }
  }
}

TEST_F(WindowDescriptionTest, AtTheDesignedSizeTheDrawingAreasAreSquare) {
  window_.resize(640, 480);
  for (QWidget* sheet : {ui_.TabSheet_TBP, ui_.TabSheet1}) {
    ShowTab(sheet);
    EXPECT_EQ(sheet->size(), QSize(632, 428)) << sheet->objectName().toStdString();
  }
  EXPECT_EQ(ui_.Image_TBP->size(), QSize(428, 428));
  EXPECT_EQ(ui_.Image_MBP->size(), QSize(428, 428));
}

// In a short window the column's right-hand edge (field ends, group box
// borders) and its bottom row scroll into view.
TEST_F(WindowDescriptionTest, AShortWindowScrollsTheWholeControlColumnIntoView) {
  window_.resize(640, 250);
  ShowTab(ui_.TabSheet_TBP);
  QScrollArea* column = ui_.ScrollBox_TBPControl;
  column->horizontalScrollBar()->setValue(column->horizontalScrollBar()->maximum());
  column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
  QApplication::processEvents();
  const QRect visible(-ui_.Panel_TBPControl->pos(), column->viewport()->size());
  const QRect lastField(ui_.Edit_TBPStepCoef->mapTo(ui_.Panel_TBPControl, QPoint(0, 0)), ui_.Edit_TBPStepCoef->size());
  EXPECT_TRUE(visible.contains(lastField)) << "visible " << ToString(visible) << ", field " << ToString(lastField);
  EXPECT_EQ(visible.right(), kControlColumnWidth - 1);
  EXPECT_EQ(visible.bottom(), kControlPanelHeight - 1);
}

TEST_F(WindowDescriptionTest, FocusStartsOnThePageControlAndTabWalksEachPanelInOrder) {
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  EXPECT_TRUE(ui_.PageControl_Velmora->hasFocus()) << FocusName();

  const auto bodyFields = [](const std::string& tag, const std::string& k) {
    return std::vector<std::string>{"Edit_" + tag + "Mass" + k, "Edit_" + tag + "Pos" + k + "x",
                                    "Edit_" + tag + "Pos" + k + "y", "Edit_" + tag + "Vel" + k + "x",
                                    "Edit_" + tag + "Vel" + k + "y"};
  };
  const auto miscFields = [](const std::string& tag) {
    return std::vector<std::string>{"Edit_" + tag + "Step", "CheckBox_" + tag + "AutoStep", "Edit_" + tag + "StepCoef",
                                    "Edit_" + tag + "Wait"};
  };
  const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };

  struct Walk {
    const char* name;
    QWidget* sheet;
    std::vector<std::string> order;  // after the page control, back to it
  };
  const Walk walks[] = {
      {"three-body", ui_.TabSheet_TBP,
       join({{"Button_TBPAnim", "Button_TBPReset", "Button_TBPAdjust"},
             bodyFields("TBP", "1"),
             bodyFields("TBP", "2"),
             bodyFields("TBP", "3"),
             miscFields("TBP"),
             {"PageControl_Velmora"}})},
      {"multi-body", ui_.TabSheet1,
       join({{"Button_MBPAnim", "Button_MBPReset", "Button_MBPAdjust", "Edit_MBPNumber", "ComboBox_MBPBodyi"},
             bodyFields("MBP", "i"),
             miscFields("MBP"),
             {"PageControl_Velmora"}})},
  };

  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    ShowTab(walk.sheet);
    ui_.PageControl_Velmora->setFocus(Qt::OtherFocusReason);
    std::vector<std::string> visited;
    for (std::size_t i = 0; i < walk.order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited.push_back(FocusName());
    }
    EXPECT_EQ(visited, walk.order);
  }
}

// What a screen reader says each control is for.
struct AccessibleNameRow {
  std::string control;
  std::string name;
};

std::vector<AccessibleNameRow> AccessibleNameTable() {
  std::vector<AccessibleNameRow> rows;
  for (const std::string tag : {"TBP", "MBP"}) {
    rows.insert(rows.end(), {
                                {"Button_" + tag + "Anim", "run or stop the simulation"},
                                {"Button_" + tag + "Reset", "reset positions and velocities"},
                                {"Button_" + tag + "Adjust", "fit the view around the bodies"},
                                {"Edit_" + tag + "Step", "step"},
                                {"CheckBox_" + tag + "AutoStep", "auto step"},
                                {"Edit_" + tag + "StepCoef", "auto step coefficient"},
                                {"Edit_" + tag + "Wait", "wait"},
                            });
  }
  for (const std::string k : {"1", "2", "3"}) {
    rows.insert(rows.end(), {
                                {"Edit_TBPMass" + k, "mass of body " + k},
                                {"Edit_TBPPos" + k + "x", "position x of body " + k},
                                {"Edit_TBPPos" + k + "y", "position y of body " + k},
                                {"Edit_TBPVel" + k + "x", "velocity x of body " + k},
                                {"Edit_TBPVel" + k + "y", "velocity y of body " + k},
                            });
  }
  rows.insert(rows.end(), {
                              {"Edit_MBPNumber", "body count"},
                              {"ComboBox_MBPBodyi", "body to show and edit"},
                              {"Edit_MBPMassi", "mass of the chosen body"},
                              {"Edit_MBPPosix", "position x of the chosen body"},
                              {"Edit_MBPPosiy", "position y of the chosen body"},
                              {"Edit_MBPVelix", "velocity x of the chosen body"},
                              {"Edit_MBPVeliy", "velocity y of the chosen body"},
                          });
  return rows;
}

std::string AccessibleText(QWidget* widget, QAccessible::Text kind) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible ? accessible->text(kind).toStdString() : "(no accessible interface)";
}

TEST_F(WindowDescriptionTest, EveryControlTellsScreenReadersWhatItIsFor) {
  const std::vector<AccessibleNameRow> rows = AccessibleNameTable();
  for (const AccessibleNameRow& row : rows) {
    SCOPED_TRACE(row.control);
    auto* widget = window_.findChild<QWidget*>(QString::fromStdString(row.control));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(AccessibleText(widget, QAccessible::Name), row.name);
  }
  // No field, button, check box or selector of the control columns is left out.
  std::vector<std::string> named;
  for (const AccessibleNameRow& row : rows) named.push_back(row.control);
  for (const QWidget* column : {ui_.Panel_TBPControl, ui_.Panel1_MBPControl}) {
    for (QWidget* control : column->findChildren<QWidget*>()) {
      if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QAbstractButton*>(control) &&
          !qobject_cast<QComboBox*>(control))
        continue;
      const std::string name = control->objectName().toStdString();
      EXPECT_TRUE(std::find(named.begin(), named.end(), name) != named.end()) << name << " is not in the table";
    }
  }
  for (QWidget* drawing : {static_cast<QWidget*>(ui_.Image_TBP), static_cast<QWidget*>(ui_.Image_MBP)}) {
    SCOPED_TRACE(drawing->objectName().toStdString());
    EXPECT_EQ(AccessibleText(drawing, QAccessible::Description),
              "drawing of the bodies; drag a body, its velocity handle or the view");
  }
}

struct MenuItem {
  std::string name;
  std::string text;  // "-" for a separator
  std::string shortcut;
};

struct Menu {
  std::string name;
  std::string title;
  std::vector<MenuItem> items;
};

std::vector<Menu> MenuTable() {
  return {
      {"File_Velmora",
       "&File",
       {{"New_Velmora", "&New", ""},
        {"Open_Velmora", "&Open...", ""},
        {"Save_Velmora", "&Save", ""},
        {"SaveAs_Velmora", "Save &As...", ""},
        {"N1_Velmora", "-", ""},
        {"Print_Velmora", "&Print...", ""},
        {"PrintSetup_Velmora", "P&rint Setup...", ""},
        {"N2_Velmora", "-", ""},
        {"Exit_Velmora", "E&xit", ""}}},
      {"Edit_Velmora",
       "E&dit",
       {{"Undo_Velmora", "&Undo", "Ctrl+Z"},
        {"Repeatcommand_Velmora", "&Repeat <command>", ""},
        {"N3_Velmora", "-", ""},
        {"Cut_Velmora", "Cu&t", "Ctrl+X"},
        {"Copy_Velmora", "&Copy", "Ctrl+C"},
        {"Paste_Velmora", "&Paste", "Ctrl+V"},
        {"PasteSpecial_Velmora", "Paste &Special...", ""},
        {"N4_Velmora", "-", ""},
        {"Find_Velmora", "&Find...", ""},
        {"Replace_Velmora", "R&eplace...", ""},
        {"GoTo_Velmora", "&Go To...", ""},
        {"N5_Velmora", "-", ""},
        {"Links_Velmora", "Lin&ks...", ""},
        {"Object_Velmora", "&Object", ""}}},
      {"Window_Velmora",
       "&Window",
       {{"NewWindow_Velmora", "&New Window", ""},
        {"Tile_Velmora", "&Tile", ""},
        {"Cascade_Velmora", "&Cascade", ""},
        {"ArrangeAll_Velmora", "&Arrange All", ""},
        {"N6_Velmora", "-", ""},
        {"Hide_Velmora", "&Hide", ""},
        {"Show_Velmora", "&Show...", ""}}},
      {"Help_Velmora",
       "Hel&p",
       {{"Contents_Velmora", "&Contents", ""},
        {"Index_Velmora", "&Index", ""},
        {"Commands_Velmora", "Co&mmands", ""},
        {"Procedures_Velmora", "&Procedures", ""},
        {"Keyboard_Velmora", "&Keyboard", ""},
        {"SearchforHelpOn_Velmora", "&Search for Help On", ""},
        {"Tutorial_Velmora", "&Tutorial", ""},
        {"HowtoUseHelp_Velmora", "&How to Use Help", ""},
        {"About_Velmora", "&About...", ""}}},
  };
}

TEST_F(WindowDescriptionTest, MainMenuHasItsMenusItemsSeparatorsAndShortcutsInOrder) {
  const std::vector<Menu> menus = MenuTable();
  const QList<QAction*> bar = ui_.MainMenu_Velmora->actions();
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(menus.size()));
  for (std::size_t m = 0; m < menus.size(); ++m) {
    const Menu& expected = menus[m];
    SCOPED_TRACE(expected.title);
    const QMenu* menu = bar[m]->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName().toStdString(), expected.name);
    EXPECT_EQ(menu->title().toStdString(), expected.title);

    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.items.size()));
    for (std::size_t i = 0; i < expected.items.size(); ++i) {
      const MenuItem& item = expected.items[i];
      SCOPED_TRACE(item.name);
      EXPECT_EQ(items[i]->objectName().toStdString(), item.name);
      EXPECT_EQ(items[i]->isSeparator(), item.text == "-");
      if (item.text != "-") {
        EXPECT_EQ(items[i]->text().toStdString(), item.text);
      }
      EXPECT_EQ(items[i]->shortcut(), QKeySequence(QString::fromStdString(item.shortcut)));
    }
  }
}

TEST_F(WindowDescriptionTest, ChoosingAnyMenuItemOrShortcutChangesNothing) {
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  const std::vector<std::string> before = VisibleState();

  for (const QMenu* menu : ui_.MainMenu_Velmora->findChildren<QMenu*>()) {
    for (QAction* item : menu->actions()) {
      if (item->isSeparator()) continue;
      SCOPED_TRACE(item->objectName().toStdString());
      item->trigger();
      Settle();
      EXPECT_EQ(VisibleState(), before);
    }
  }

  // With the page control focused no field takes these keys, so they reach the menu.
  for (QAction* item : {ui_.Undo_Velmora, ui_.Cut_Velmora, ui_.Copy_Velmora, ui_.Paste_Velmora}) {
    SCOPED_TRACE(item->shortcut().toString().toStdString());
    QSignalSpy triggered(item, &QAction::triggered);
    const QKeyCombination key = item->shortcut()[0];
    QTest::keyClick(&window_, key.key(), key.keyboardModifiers());
    Settle();
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(VisibleState(), before);
  }
}

}  // namespace

}  // namespace velmora
