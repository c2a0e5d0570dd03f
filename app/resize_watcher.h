#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

/// Calls a function after every resize of the widget it watches, and after it
/// comes to a screen of another device pixel ratio: both change the widget's
/// size in device pixels, which its picture follows. Installed as an event
/// filter; the widget's own handling runs first through its layout.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QWidget* watched, std::function<void()> onResize)
      : QObject(watched), watched_(watched), ratio_(watched->devicePixelRatioF()), onResize_(std::move(onResize)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Resize || (IsScreenChange(event) && RatioChanged())) {
      ratio_ = watched_->devicePixelRatioF();
      onResize_();
    }
    return false;
  }

 private:
  static bool IsScreenChange(const QEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (event->type() == QEvent::DevicePixelRatioChange) return true;  // same screen, new ratio
#endif
    return event->type() == QEvent::ScreenChangeInternal;
  }
  bool RatioChanged() const { return watched_->devicePixelRatioF() != ratio_; }

  QWidget* watched_;
  qreal ratio_;
  std::function<void()> onResize_;
};
