#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

/// Calls a function after every resize of the widget it watches (installed as
/// an event filter; the widget's own handling runs first through its layout).
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QObject* watched, std::function<void()> onResize)
      : QObject(watched), onResize_(std::move(onResize)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Resize) onResize_();
    return false;
  }

 private:
  std::function<void()> onResize_;
};
