// Long multi-body steps as the user meets them: the progress dialog after the
// delay, Cancel, closing the window meanwhile, clicks made during a step, and
// one error box at a time on both tabs. Steps are slowed on purpose
// (SlowWatchedStepsForTests), so that a few bodies take as long as millions.

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "buffers.h"
#include "form_fixture.h"
#include "multi_body_model.h"
#include "state_layout.h"
#include "step_progress.h"

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// The progress dialog on the screen, or null.
QDialog* ShownProgressDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(w);
        dialog != nullptr && dialog->isVisible() && dialog->findChild<QProgressBar*>() != nullptr)
      return dialog;
  return nullptr;
}

/// Every text the dialog's labels show, a line each.
QString LabelTexts(const QDialog* dialog) {
  QStringList texts;
  for (const QLabel* label : dialog->findChildren<QLabel*>()) texts.append(label->text());
  return texts.join('\n');
}

std::vector<std::uint64_t> Bits(const double* values, int n) {
  std::vector<std::uint64_t> bits(static_cast<std::size_t>(n));
  std::transform(values, values + n, bits.begin(), [](double v) { return std::bit_cast<std::uint64_t>(v); });
  return bits;
}

/// Everything of the multi-body model a step or a cancel could change, and
/// the reset snapshot, bit for bit.
struct MultiBodyBits {
  explicit MultiBodyBits(const MultiBodyModel& m)
      : state(Bits(m.State, StateSize(m.Count))),
        initialState(Bits(m.InitialState, StateSize(m.Count))),
        mass(Bits(m.Mass, m.Count)),
        step(std::bit_cast<std::uint64_t>(m.Step)),
        time(std::bit_cast<std::uint64_t>(m.Time)),
        stepCount(m.StepCount) {}
  bool operator==(const MultiBodyBits&) const = default;

  std::vector<std::uint64_t> state, initialState, mass;
  std::uint64_t step, time;
  std::int32_t stepCount;
};

/// Slows every watched step so that one of three bodies lasts about `length`:
/// the delay per poll from the polls such a step makes.
void SlowStepsTo(milliseconds length) {
  constexpr auto kProbe = milliseconds(5);
  MultiBodyModel model;
  Resize(model, 3);
  CopyVector(StateSize(3), model.InitialState, model.State);
  SlowWatchedStepsForTests(kProbe);
  StepProgress progress;
  const Clock::time_point began = Clock::now();
  Advance(model, &progress);
  const auto polls = std::max<std::int64_t>(1, (Clock::now() - began) / kProbe);
  SlowWatchedStepsForTests(std::chrono::duration_cast<std::chrono::microseconds>(length) / polls);
}

class LongStepTest : public FormTest {
 protected:
  void TearDown() override {
    user_.reset();
    SlowWatchedStepsForTests(std::chrono::microseconds(0));
    FormTest::TearDown();
  }

  /// Calls act every 10 ms from the event loop, a step's own included, until
  /// it returns true or user_ is reset: the user's hand while the test waits
  /// for the window.
  void Meanwhile(std::function<bool()> act) {
    user_ = std::make_unique<QTimer>();
    QObject::connect(user_.get(), &QTimer::timeout, [this, act = std::move(act)] {
      if (act()) user_->stop();
    });
    user_->start(10);
  }

  /// Runs the multi-body clock at full speed until it has taken a few steps,
  /// then stops it: the counters and the state are a run's.
  void RunAFewSteps() {
    TForm_Velmora& f = *form;
    Type(f.Edit_MBPWait, "0");
    Click(f.Button_MBPAnim);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.MultiBodyModel.StepCount >= 5; }, 5000));
    Click(f.Button_MBPAnim);
  }

  std::unique_ptr<QTimer> user_;
};

TEST_F(LongStepTest, ASlowStepShowsItsProgressAndCancelChangesNothing) {
  struct Case {
    const char* name;
    bool autoStep;
    std::function<void(QDialog*)> cancel;
  } const cases[] = {
      {"fixed step, Cancel clicked", false,
       [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton); }},
      {"auto step, Escape pressed", true, [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlowWatchedStepsForTests(std::chrono::microseconds(0));
    ShowForm(nullptr);
    TForm_Velmora& f = *form;
    f.PageControl_Velmora->setCurrentWidget(f.TabSheet1);
    if (c.autoStep) Click(f.CheckBox_MBPAutoStep);
    RunAFewSteps();
    const MultiBodyBits before(f.MultiBodyModel);
    const QString fieldBefore = f.Edit_MBPPosix->text();
    SlowStepsTo(milliseconds(3000));

    QString label, cancelText, cancelName;
    Clock::time_point started, shown;
    int paintsWhileShown = 0;
    bool barMoved = false, cancelled = false;
    struct PaintCounter : QObject {
      int* count = nullptr;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++*count;
        return false;
      }
    } paints;
    paints.count = &paintsWhileShown;
    bool clickedEarly = false;
    Meanwhile([&] {
      QDialog* dialog = ShownProgressDialog();
      if (dialog == nullptr) {
        // A click before the dialog opens, which Cancel makes void.
        if (!clickedEarly && Clock::now() - started >= milliseconds(200)) {
          Click(f.Button_MBPAnim);
          clickedEarly = true;
        }
        return false;
      }
      if (label.isEmpty()) {
        shown = Clock::now();
        label = LabelTexts(dialog);
        cancelText = dialog->findChild<QPushButton*>()->text();
        cancelName = dialog->findChild<QPushButton*>()->accessibleName();
        f.Image_MBP->installEventFilter(&paints);
        f.Image_MBP->update();
      }
      const QProgressBar* bar = dialog->findChild<QProgressBar*>();
      barMoved = bar->maximum() > 0 && bar->value() > 0;
      if (!barMoved || paintsWhileShown == 0) return Clock::now() - shown > std::chrono::seconds(10);
      f.Image_MBP->removeEventFilter(&paints);
      c.cancel(dialog);
      cancelled = true;
      return true;
    });
    started = Clock::now();
    Click(f.Button_MBPAnim);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled && f.Button_MBPAnim->text() == "Active"; }, 30000));

    ASSERT_FALSE(label.isEmpty()) << "no progress dialog";
    EXPECT_GE(shown - started, milliseconds(450)) << "the dialog opens half a second into the step";
    EXPECT_TRUE(label.contains("Multi-Body Problem")) << label.toStdString();
    EXPECT_TRUE(label.contains("3 bodies")) << label.toStdString();
    EXPECT_EQ(cancelText, "Cancel");
    EXPECT_EQ(cancelName, "Cancel the step");
    EXPECT_TRUE(barMoved) << "the bar showed no work done";
    EXPECT_GT(paintsWhileShown, 0) << "the window did not repaint while the dialog was up";

    EXPECT_TRUE(MultiBodyBits(f.MultiBodyModel) == before) << "a cancelled step changed the model";
    EXPECT_FALSE(f.Timer_MBP->Enabled());
    EXPECT_EQ(f.Edit_MBPPosix->text(), fieldBefore);
    EXPECT_EQ(ShownProgressDialog(), nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
    QTest::qWait(100);
    EXPECT_TRUE(clickedEarly);
    EXPECT_EQ(f.MultiBodyModel.StepCount, before.stepCount) << "the clock went on after Cancel";
    EXPECT_EQ(f.Button_MBPAnim->text(), "Active");

    // Reset still restores the set-up.
    Click(f.Button_MBPReset);
    EXPECT_EQ(Bits(f.MultiBodyModel.State, StateSize(3)), before.initialState);
    user_.reset();
  }
}

TEST_F(LongStepTest, AShortStepShowsNoDialog) {
  TForm_Velmora& f = *form;
  bool dialogSeen = false;
  Meanwhile([&] {
    dialogSeen = dialogSeen || ShownProgressDialog() != nullptr;
    return false;
  });
  Type(f.Edit_MBPWait, "0");
  Click(f.Button_MBPAnim);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.MultiBodyModel.StepCount >= 200; }, 5000));
  Click(f.Button_MBPAnim);
  EXPECT_FALSE(dialogSeen);
  EXPECT_TRUE(errors.empty());
}

// A running clock whose steps take long: from its second step on, the dialog
// opens as the step starts, not half a second into it.
TEST_F(LongStepTest, ARunningClocksLongStepsKeepTheDialogUp) {
  TForm_Velmora& f = *form;
  SlowStepsTo(milliseconds(1200));
  Clock::time_point lastShown{};
  Clock::duration longestAbsence{};
  bool everShown = false, cancelled = false;
  int ticksDone = 0;  // counted as each tick returns: the model is the step's while it runs
  QObject::connect(f.Timer_MBP, &Timer::Tick, f.Timer_MBP, [&ticksDone](Timer*) { ++ticksDone; });
  Meanwhile([&] {
    QDialog* dialog = ShownProgressDialog();
    const Clock::time_point now = Clock::now();
    if (dialog == nullptr) {
      if (everShown) longestAbsence = std::max(longestAbsence, now - lastShown);
      return false;
    }
    everShown = true;
    lastShown = now;
    if (ticksDone < 2) return false;
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    cancelled = true;
    return true;
  });
  Click(f.Button_MBPAnim);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled && f.Button_MBPAnim->text() == "Active"; }, 30000));
  EXPECT_LT(longestAbsence, milliseconds(300)) << "the dialog went between two steps of the running clock";
  EXPECT_EQ(f.MultiBodyModel.StepCount, 2) << "two steps, and the third cancelled";
  EXPECT_TRUE(errors.empty());
}

// Two clicks on the run button early in a step, before the dialog would open:
// the first stops the clock when the step has ended, whether the dialog opened
// meanwhile or not; the second does not start it again.
TEST_F(LongStepTest, ClicksDuringAStepDoNotToggleTheClock) {
  for (const bool longStep : {false, true}) {
    SCOPED_TRACE(longStep ? "a step that shows the dialog" : "a step shorter than the delay");
    ShowForm(nullptr);
    TForm_Velmora& f = *form;
    SlowStepsTo(milliseconds(longStep ? 1500 : 300));
    bool clicked = false, dialogSeen = false;
    Clock::time_point started;
    Meanwhile([&] {
      dialogSeen = dialogSeen || ShownProgressDialog() != nullptr;
      if (!clicked && Clock::now() - started >= milliseconds(180)) {
        Click(f.Button_MBPAnim);
        Click(f.Button_MBPAnim);
        clicked = true;
      }
      return false;
    });
    started = Clock::now();
    Click(f.Button_MBPAnim);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked && f.Button_MBPAnim->text() == "Active"; }, 10000));
    QTest::qWait(400);
    EXPECT_EQ(f.Button_MBPAnim->text(), "Active");
    EXPECT_FALSE(f.Timer_MBP->Enabled());
    EXPECT_EQ(f.MultiBodyModel.StepCount, 1) << "the step under way ends, and no other starts";
    EXPECT_EQ(dialogSeen, longStep);
    EXPECT_TRUE(errors.empty());
    user_.reset();
  }
}

// The step's thread has the model: a redraw asked for meanwhile (the drawing
// area resized) waits for the step's end, and is made then.
TEST_F(LongStepTest, AResizeDuringAStepRedrawsOnceTheStepHasEnded) {
  TForm_Velmora& f = *form;
  f.PageControl_Velmora->setCurrentWidget(f.TabSheet1);
  QApplication::processEvents();
  const Point2D drawnBefore = f.MultiBodyViewState.BodyScreen[2];
  SlowStepsTo(milliseconds(1000));
  bool resized = false;
  Point2D drawnDuring;
  Meanwhile([&] {
    if (ShownProgressDialog() == nullptr) return false;
    f.resize(f.width() + 200, f.height() + 100);
    drawnDuring = f.MultiBodyViewState.BodyScreen[2];
    resized = true;
    return true;
  });
  Click(f.Button_MBPAnim);
  ASSERT_TRUE(QTest::qWaitFor([&] { return resized && f.MultiBodyModel.StepCount == 1; }, 10000));
  Click(f.Button_MBPAnim);
  EXPECT_EQ(drawnDuring.x, drawnBefore.x) << "drawn during the step";
  EXPECT_NE(f.MultiBodyViewState.BodyScreen[2].x, drawnBefore.x) << "not drawn again in the larger area";
  EXPECT_EQ(f.Image_MBP->Picture().deviceIndependentSize().toSize(), f.Panel_MBPAnim->size());
}

TEST_F(LongStepTest, ClosingTheWindowDuringAStepCancelsItAndEndsTheProgram) {
  TForm_Velmora& f = *form;
  const MultiBodyBits before(f.MultiBodyModel);
  SlowStepsTo(milliseconds(3000));
  bool closed = false;
  Meanwhile([&] {
    if (ShownProgressDialog() == nullptr) return false;
    closed = f.close();
    return true;
  });
  QTimer::singleShot(0, f.Button_MBPAnim, [&f] { Click(f.Button_MBPAnim); });
  QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });  // a window that would not close
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(MultiBodyBits(f.MultiBodyModel) == before);
  EXPECT_TRUE(errors.empty());
}

TEST_F(LongStepTest, ALargerCountWhoseStepMayTakeLongStopsARunningClock) {
  TForm_Velmora& f = *form;
  Click(f.Button_MBPAnim);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.MultiBodyModel.StepCount >= 3; }, 5000));
  Type(f.Edit_MBPNumber, "2");
  EXPECT_EQ(f.Button_MBPAnim->text(), "Disable") << "a smaller system keeps running";
  Type(f.Edit_MBPNumber, "200000");
  EXPECT_EQ(f.Button_MBPAnim->text(), "Active");
  EXPECT_FALSE(f.Timer_MBP->Enabled());
  QTest::qWait(50);
  EXPECT_EQ(f.MultiBodyModel.StepCount, 0);
  EXPECT_EQ(f.MultiBodyModel.Count, 200000);
  EXPECT_TRUE(errors.empty());
}

/// The error display of the program opens a modal box and waits in it; this
/// one waits as long, and counts the boxes open at once.
class OneBoxTest : public LongStepTest {
 protected:
  void SetUp() override {
    LongStepTest::SetUp();
    SetErrorDisplay([this](const std::string& message) {
      errors.push_back(message);
      mostOpen = std::max(mostOpen, ++open);
      QTest::qWait(600);
      --open;
    });
  }

  /// Every multi-body body at one place, the clock's wait as given.
  void CoincidentMultiBodies(const char* wait) {
    TForm_Velmora& f = *form;
    f.ComboBox_MBPBodyi->setCurrentIndex(3);  // "body #*"
    Type(f.Edit_MBPPosix, "0");
    Type(f.Edit_MBPPosiy, "0");
    Type(f.Edit_MBPWait, wait);
  }

  int open = 0, mostOpen = 0;
};

TEST_F(OneBoxTest, BothClocksFailingOpenOneBoxAfterTheOther) {
  TForm_Velmora& f = *form;
  CoincidentMultiBodies("300");
  for (QLineEdit* field : {f.Edit_TBPPos1x, f.Edit_TBPPos1y, f.Edit_TBPPos2x, f.Edit_TBPPos2y}) Type(field, "0");
  Click(f.Button_TBPAnim);
  Click(f.Button_MBPAnim);
  ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 2 && open == 0; }, 10000));
  EXPECT_EQ(mostOpen, 1);
  EXPECT_NE(errors[0].find("three-body"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("multi-body"), std::string::npos) << errors[1];
  EXPECT_EQ(f.Button_TBPAnim->text(), "Active");
  EXPECT_EQ(f.Button_MBPAnim->text(), "Active");
  QTest::qWait(100);
  EXPECT_EQ(errors.size(), 2u);
}

TEST_F(OneBoxTest, AFailureWaitsForTheConversionErrorBoxBeforeIt) {
  TForm_Velmora& f = *form;
  CoincidentMultiBodies("200");
  Click(f.Button_MBPAnim);
  Type(f.Edit_TBPMass1, "abc");  // its box is open for 600 ms, in which the multi-body clock comes due
  ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 2 && open == 0; }, 10000));
  EXPECT_EQ(mostOpen, 1);
  EXPECT_EQ(errors[0], "'abc' は浮動小数点数ではありません");
  EXPECT_NE(errors[1].find("multi-body"), std::string::npos) << errors[1];
  EXPECT_EQ(f.Button_MBPAnim->text(), "Active");
}

}  // namespace

}  // namespace velmora
