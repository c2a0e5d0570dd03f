#pragma once

#include <QObject>
#include <QTimer>

/// A clock with the Enabled/Interval behaviour the tick protocol relies on:
/// enabling restarts the countdown from the full interval, setting a value it
/// already has does nothing, and a new interval restarts a running countdown.
/// A wait of 0 or below ticks as soon as the event loop has handled the input
/// that is waiting, so the window stays responsive at full speed.
///
/// A tick that comes due while the window is busy (window_busy.h: a step under
/// way, an error box open) is not raised: the countdown stops and starts anew
/// from the full interval once the window is free, the clock still enabled.
class Timer : public QObject {
  Q_OBJECT

 public:
  explicit Timer(QObject* parent = nullptr);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);

 signals:
  /// Fired on every tick; the handler receives this timer as its sender.
  void Tick(Timer* sender);

 private:
  void Restart();

  QTimer clock_;
  bool enabled_ = false;
  int interval_ = 10;
};
