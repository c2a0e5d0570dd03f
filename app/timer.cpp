#include "timer.h"

#include <algorithm>

Timer::Timer(QObject* parent) : QObject(parent) {
  clock_.setSingleShot(false);
  clock_.setTimerType(Qt::PreciseTimer);
  connect(&clock_, &QTimer::timeout, this, [this] { emit Tick(this); });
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
