#pragma once

// One thing at a time: while a step is under way on its own thread (the window
// waiting for it, long_step.h) or an error box is open, the window is busy. No
// clock ticks then (timer.h): a clock that comes due waits and ticks one wait
// after the window is free again, so that the other tab neither starts a step
// of its own nor opens a second box. An error raised meanwhile waits for the
// box before it (event_guard.h).

#include <QObject>

class WindowBusy : public QObject {
  Q_OBJECT

 public:
  static WindowBusy& Instance();
  static bool Busy() { return Instance().holds_ > 0; }

  /// Keeps the window busy for its lifetime; scopes nest.
  class Scope {
   public:
    Scope() { ++Instance().holds_; }
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

 signals:
  /// The last scope has ended.
  void Freed();

 private:
  WindowBusy() = default;
  int holds_ = 0;
};
