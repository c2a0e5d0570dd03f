#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "Unit_velmora.h"
#include "event_guard.h"

namespace velmora {

/// The real main window, shown on the offscreen platform, with the error box
/// replaced by a recorder.
class FormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "velmora_form_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  }

  void SetUp() override {
    RecordErrors();
    ShowForm(nullptr);
  }

  void RecordErrors() {
    SetErrorDisplay([this](const std::string& message) { errors.push_back(message); });
  }

  /// Shows a new form, on the given screen unless it is null, its first
  /// pictures drawn.
  void ShowForm(QScreen* screen) {
    form = std::make_unique<TForm_Velmora>();
    if (screen != nullptr) {
      form->setScreen(screen);
      form->move(screen->geometry().topLeft() + QPoint(40, 40));
    }
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
  }

  void TearDown() override {
    form.reset();
    SetErrorDisplay(nullptr);
  }

  /// Replaces the field's text by typing and presses Return in it.
  static void Type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  std::unique_ptr<TForm_Velmora> form;
  std::vector<std::string> errors;
};

}  // namespace velmora
