#include "event_guard.h"

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QTimer>
#include <deque>

#include "window_busy.h"

namespace {

ErrorDisplay& CurrentDisplay() {
  static ErrorDisplay display;
  return display;
}

// The conversion messages are Japanese, which the usual sans-serif families
// do not cover. Asked for by name after the box's own family, a Japanese font
// draws them with Japanese glyph forms, whichever fallback (perhaps a Chinese
// font) the system would pick for those characters itself.
const QStringList kJapaneseFamilies = {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")};

/// The messages raised while the window was busy, oldest first.
std::deque<std::string>& Waiting() {
  static std::deque<std::string> waiting;
  return waiting;
}

void ShowWaitingErrors() {
  while (!Waiting().empty() && !WindowBusy::Busy() && CurrentDisplay()) {
    const std::string message = std::move(Waiting().front());
    Waiting().pop_front();
    const WindowBusy::Scope boxOpen;
    CurrentDisplay()(message);
  }
}

}  // namespace

void SetErrorDisplay(ErrorDisplay display) {
  CurrentDisplay() = std::move(display);
  Waiting().clear();
  // Shown from the event loop, not from inside the step or box that freed the
  // window, whose own error comes first.
  static const QMetaObject::Connection whenFreed =
      QObject::connect(&WindowBusy::Instance(), &WindowBusy::Freed, &WindowBusy::Instance(), [] {
        if (!Waiting().empty()) QTimer::singleShot(0, &WindowBusy::Instance(), ShowWaitingErrors);
      });
}

void ShowError(const std::string& message) {
  if (!CurrentDisplay()) return;
  if (Waiting().empty() || Waiting().back() != message) Waiting().push_back(message);
  ShowWaitingErrors();
}

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const std::string& message) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Velmora"),
                                           QString::fromStdString(message), QMessageBox::Ok, parent);
  QFont font = box->font();
  // The box's own family may be an alias ("Sans Serif"), which a list of
  // families would pass over for the next name: the list starts with the
  // family the alias stands for.
  font.setFamilies(QStringList{QFontInfo(font).family()} + kJapaneseFamilies);
  box->setFont(font);
  return box;
}

void ShowErrorBox(const std::string& message) { MakeErrorBox(QApplication::activeWindow(), message)->exec(); }
