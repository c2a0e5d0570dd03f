#include "event_guard.h"

namespace {
ErrorDisplay& CurrentDisplay() {
  static ErrorDisplay display;
  return display;
}
}  // namespace

void SetErrorDisplay(ErrorDisplay display) { CurrentDisplay() = std::move(display); }

void ShowError(const std::string& message) {
  if (CurrentDisplay()) CurrentDisplay()(message);
}
