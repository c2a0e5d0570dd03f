#include "window_busy.h"

WindowBusy& WindowBusy::Instance() {
  static WindowBusy instance;
  return instance;
}

WindowBusy::Scope::~Scope() {
  if (--Instance().holds_ == 0) emit Instance().Freed();
}
