#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class QMessageBox;
class QWidget;

/// Where an error that escapes an event handler is shown: a message box in the
/// program, a recorder in tests.
using ErrorDisplay = std::function<void(const std::string& message)>;

void SetErrorDisplay(ErrorDisplay display);
/// Shows the message with the error display, the window busy meanwhile
/// (window_busy.h). One box at a time: a message raised while the window is
/// busy waits, and is shown once the box before it is closed or the step under
/// way has ended; a message already waiting is not added again.
void ShowError(const std::string& message);

/// The program's error box for a message, not yet shown.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const std::string& message);
/// The program's error display: the error box, modal over the active window.
void ShowErrorBox(const std::string& message);

/// Wraps an event handler so that an exception escaping it is shown by the
/// error display and the event loop goes on; Qt lets no exception cross it.
template <class Handler>
auto Guarded(Handler handler) {
  return [handler = std::move(handler)](auto&&... args) {
    try {
      handler(std::forward<decltype(args)>(args)...);
    } catch (const std::exception& e) {
      ShowError(e.what());
    } catch (...) {
      ShowError("");
    }
  };
}
