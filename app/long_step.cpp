#include "long_step.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "window_busy.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pause the user does not notice: the window waits without handling events.
constexpr auto kUnnoticedWait = std::chrono::milliseconds(100);
// A step that starts this soon after a step of the same system that showed
// the dialog shows it at once: on a running clock the dialog blinks between
// the steps instead of going for half a second at every step.
constexpr auto kFollowingStep = std::chrono::milliseconds(250);

/// The last step that showed the dialog and was not cancelled: its system and
/// when it ended.
struct DialogShown {
  const QWidget* tabControl = nullptr;
  std::int64_t bodies = 0;
  Clock::time_point ended;
};
DialogShown lastDialog;
constexpr int kDialogRefreshMilliseconds = 100;
constexpr int kBarSteps = 1000;

/// The caption of the tab that holds control.
QString TabTitleOf(const QWidget* control) {
  for (const QWidget* w = control; w != nullptr; w = w->parentWidget())
    if (const auto* tabs = qobject_cast<const QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(control)) return tabs->tabText(i);
  return {};
}

/// 1234567 as "1 234 567".
QString GroupedDigits(std::int64_t n) {
  QString digits = QString::number(n);
  for (qsizetype at = digits.size() - 3; at > (digits.startsWith('-') ? 1 : 0); at -= 3) digits.insert(at, ' ');
  return digits;
}

/// A duration as the dialog states it: "about 40 s", "about 3 min 10 s", ...
QString About(double seconds) {
  const auto s = static_cast<std::int64_t>(std::ceil(seconds));
  if (s < 60) return QStringLiteral("about %1 s").arg(std::max<std::int64_t>(s, 1));
  if (s < 3600) return QStringLiteral("about %1 min %2 s").arg(s / 60).arg(s % 60);
  if (s < 86400) return QStringLiteral("about %1 h %2 min").arg(s / 3600).arg(s / 60 % 60);
  return QStringLiteral("about %1 days").arg(GroupedDigits(s / 86400));
}

/// The window's input while the step runs, held as the header says; a close
/// of the window is let through and reported.
class HeldInput : public QObject {
 public:
  HeldInput(QWidget* window, std::function<void()> closing) : window_(window), closing_(std::move(closing)) {
    qApp->installEventFilter(this);
  }
  ~HeldInput() override { qApp->removeEventFilter(this); }

  /// Input that comes from here on is dropped; what was held stays held.
  void DropFromNowOn() { dropping_ = true; }

  /// Hands on what was held, after the events already waiting.
  void HandOn() {
    for (const std::function<void()>& later : handOn_) later();
    handOn_.clear();
  }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(receiver);
    // A popup open over the window (the selector's list) is held with it: a
    // choice made there would read the model the step is working on.
    if (widget == nullptr || (widget->window() != window_ && widget->window()->windowType() != Qt::Popup)) return false;
    switch (event->type()) {
      case QEvent::Close:
        if (widget == window_) closing_();
        return false;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (!dropping_) {
          std::shared_ptr<QEvent> held(static_cast<QKeyEvent*>(event)->clone());
          handOn_.push_back([to = QPointer<QWidget>(widget), held] {
            if (to) QCoreApplication::postEvent(to, held->clone());
          });
        }
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ? qobject_cast<QAbstractButton*>(widget)
                                                                                : nullptr;
        return true;
      case QEvent::MouseButtonRelease:
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && button == pressed_)
          HoldClick(button);
        pressed_ = nullptr;
        return true;
      case QEvent::ShortcutOverride:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return false;
    }
  }

 private:
  /// A click handed on is a press and a release posted to the button, which a
  /// step under way by then holds in its turn.
  void HoldClick(QAbstractButton* button) {
    if (dropping_ || !button->isEnabled()) return;
    if (std::find(clicked_.begin(), clicked_.end(), button) != clicked_.end()) return;
    clicked_.push_back(button);
    handOn_.push_back([to = QPointer<QAbstractButton>(button)] {
      if (!to) return;
      const QPointF centre = QRectF(to->rect()).center();
      const QPointF global = to->mapToGlobal(centre);
      for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                          std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}})
        QCoreApplication::postEvent(to, new QMouseEvent(type, centre, global, Qt::LeftButton, buttons, Qt::NoModifier));
    });
  }

  QWidget* window_;
  std::function<void()> closing_;
  bool dropping_ = false;
  QPointer<QAbstractButton> pressed_;
  std::vector<QPointer<QAbstractButton>> clicked_;
  std::vector<std::function<void()>> handOn_;
};

/// The dialog over the window: what is stepped, how far, how long still, and
/// "Cancel", which Escape and the window's close button press as well. It stays
/// up, saying so, until the step has stopped.
class StepDialog : public QDialog {
 public:
  StepDialog(QWidget* window, const QString& subject, std::function<void()> cancel)
      : QDialog(window), cancel_(std::move(cancel)) {
    setWindowTitle(QStringLiteral("Velmora"));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(subject));
    bar_ = new QProgressBar;
    bar_->setRange(0, 0);  // a busy bar until the step reports work done
    bar_->setAccessibleName(QStringLiteral("share of the step done"));
    layout->addWidget(bar_);
    left_ = new QLabel(QStringLiteral("Estimating the time left…"));
    layout->addWidget(left_);
    auto* buttons = new QDialogButtonBox;
    button_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    button_->setAccessibleName(QStringLiteral("Cancel the step"));
    layout->addWidget(buttons);
    connect(button_, &QPushButton::clicked, this, &StepDialog::reject);
    show();
    button_->setFocus();
  }

  void Show(double fraction, double elapsedSeconds) {
    if (cancelled_ || fraction <= 0.0) return;
    if (bar_->maximum() == 0) bar_->setRange(0, kBarSteps);
    bar_->setValue(static_cast<int>(fraction * kBarSteps));
    left_->setText(About(elapsedSeconds * (1.0 - fraction) / fraction) + QStringLiteral(" left"));
  }

  void reject() override {
    if (std::exchange(cancelled_, true)) return;
    cancel_();
    button_->setEnabled(false);
    left_->setText(QStringLiteral("Stopping the step…"));
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    reject();
    event->ignore();
  }

 private:
  std::function<void()> cancel_;
  QProgressBar* bar_;
  QLabel* left_;
  QPushButton* button_;
  bool cancelled_ = false;
};

}  // namespace

bool RunLongStep(QWidget* tabControl, std::int64_t bodies, const std::function<void(velmora::StepProgress&)>& step,
                 const std::function<void()>& meanwhile) {
  const WindowBusy::Scope busy;
  velmora::StepProgress progress;
  const Clock::time_point start = Clock::now();
  QEventLoop waiting;
  std::promise<void> ended;
  std::future<void> result = ended.get_future();
  std::thread worker([&] {
    try {
      step(progress);
      ended.set_value();
    } catch (...) {
      ended.set_exception(std::current_exception());
    }
    QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // However this function ends, the step has stopped before what it uses goes.
  const auto stopped = qScopeGuard([&] {
    if (!worker.joinable()) return;
    progress.Cancel();
    worker.join();
  });

  const bool following =
      lastDialog.tabControl == tabControl && lastDialog.bodies == bodies && start - lastDialog.ended < kFollowingStep;
  meanwhile();
  if (result.wait_for(following ? std::chrono::milliseconds(0) : kUnnoticedWait) != std::future_status::ready) {
    bool cancelled = false;
    const auto cancel = [&] {
      cancelled = true;
      progress.Cancel();
    };
    QWidget* window = tabControl->window();
    HeldInput held(window, cancel);
    std::unique_ptr<StepDialog> dialog;
    QTimer opening;
    opening.setSingleShot(true);
    QObject::connect(&opening, &QTimer::timeout, &waiting, [&] {
      held.DropFromNowOn();
      dialog = std::make_unique<StepDialog>(
          window, TabTitleOf(tabControl) + QStringLiteral(": one step of ") + GroupedDigits(bodies) + " bodies",
          cancel);
    });
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, &waiting, [&] {
      if (dialog) dialog->Show(progress.Fraction(), std::chrono::duration<double>(Clock::now() - start).count());
    });
    const auto untilDialog = following ? Clock::duration::zero() : kProgressDialogDelay - (Clock::now() - start);
    opening.start(std::max(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(untilDialog).count())));
    refresh.start(kDialogRefreshMilliseconds);
    // Ends when the step has; or at once when the application is quitting,
    // which ends every event loop: the step is stopped then.
    waiting.exec();
    if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) cancel();
    worker.join();
    if (dialog && !cancelled) lastDialog = {tabControl, bodies, Clock::now()};
    if (!cancelled) held.HandOn();
    result.get();
    return cancelled;
  }
  worker.join();
  result.get();
  return false;
}
