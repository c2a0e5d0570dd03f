#include "timer.h"

#include <algorithm>

#include "window_busy.h"

Timer::Timer(QObject* parent) : QObject(parent) {
  clock_.setSingleShot(false);
  clock_.setTimerType(Qt::PreciseTimer);
  connect(&clock_, &QTimer::timeout, this, [this] {
    if (WindowBusy::Busy()) {
      clock_.stop();  // a wait of 0 would otherwise spin while the window is busy
      return;
    }
    emit Tick(this);
  });
  connect(&WindowBusy::Instance(), &WindowBusy::Freed, this, [this] {
    if (enabled_ && !clock_.isActive()) Restart();
  });
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled_)
    Restart();
  else
    clock_.stop();
}

void Timer::SetInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  if (enabled_) Restart();
}

void Timer::Restart() { clock_.start(std::max(0, interval_)); }
