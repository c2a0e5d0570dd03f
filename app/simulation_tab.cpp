#include "simulation_tab.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <utility>

#include "field_text.h"
#include "state_layout.h"
#include "step_progress.h"
#include "tab_model.h"

template <class Model>
SimulationTab<Model>::SimulationTab(Model& model, velmora::ViewState& viewState, velmora::ViewTransform& view,
                                    Timer& timer, TabControls controls,
                                    std::function<void(QObject* sender)> refreshBodyFields)
    : model_(model),
      viewState_(viewState),
      view_(view),
      timer_(timer),
      controls_(controls),
      refreshBodyFields_(std::move(refreshBodyFields)) {}

namespace {

/// Holds a flag for its lifetime.
class Raised {
 public:
  explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
  ~Raised() { flag_ = false; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  bool& flag_;
};

}  // namespace

template <class Model>
void SimulationTab<Model>::Tick(QObject* sender) {
  if (stepping_) {
    redrawAfterStep_ = true;
    return;
  }
  const bool wasEnabled = timer_.Enabled();
  timer_.SetEnabled(false);
  if (sender != &timer_) DrawScene(model_, viewState_, view_);
  if (sender == &timer_) {
    bool stopAsked = false;
    try {
      const Raised stepping(stepping_);
      const auto began = std::chrono::steady_clock::now();
      // A step no user notices the window wait for: a hundredth of what a
      // frame at the default wait may take.
      constexpr double kShortStepSeconds = 0.002;
      const bool knownShort = lastStepBodies_ == BodyCount(model_) && lastStepSeconds_ < kShortStepSeconds &&
                              !velmora::WatchedStepsSlowedForTests();
      stopAsked = TakeStep(model_, controls_.run, knownShort,
                           [this](const double* state) { DrawSceneOf(model_, state, viewState_, view_); });
      lastStepSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      lastStepBodies_ = BodyCount(model_);
    } catch (const velmora::StepCancelled&) {
      stopAsked = true;
    } catch (...) {
      // The clock stays stopped; the button and the fields must not claim
      // otherwise, and no further tick repeats the failure.
      if (std::exchange(redrawAfterStep_, false)) DrawScene(model_, viewState_, view_);
      ShowClockStopped();
      throw;
    }
    if (std::exchange(redrawAfterStep_, false) || stopAsked) DrawScene(model_, viewState_, view_);
    if (stopAsked) {
      ShowClockStopped();
      return;
    }
  }
  timer_.SetEnabled(wasEnabled);
}

template <class Model>
bool SimulationTab<Model>::StepMayTakeLong(int bodies) const {
  if (lastStepBodies_ == 0) return bodies > BodyCount(model_);
  const double growth = static_cast<double>(bodies) / lastStepBodies_;
  return lastStepSeconds_ * growth * growth > std::chrono::duration<double>(kProgressDialogDelay).count();
}

template <class Model>
void SimulationTab<Model>::Stop() {
  if (Running()) RunClick();
}

template <class Model>
void SimulationTab<Model>::RunClick() {
  timer_.SetEnabled(!timer_.Enabled());
  if (timer_.Enabled()) {
    controls_.run->setText("Disable");
    return;
  }
  ShowClockStopped();
}

template <class Model>
void SimulationTab<Model>::ShowClockStopped() {
  controls_.run->setText("Active");
  refreshBodyFields_(controls_.run);
  if (model_.AutoStep != 0) ShowNumber(controls_.step, model_.Step);
}

template <class Model>
void SimulationTab<Model>::ResetClick(QObject* sender) {
  velmora::CopyVector(velmora::StateSize(BodyCount(model_)), model_.InitialState, model_.State);
  refreshBodyFields_(sender);
  model_.StepCount = 0;
  model_.Time = 0.0;
  if (sender != nullptr) Tick(sender);
}

template <class Model>
void SimulationTab<Model>::AdjustClick(QObject* sender) {
  velmora::FitView(model_.State, BodyCount(model_), viewState_.ViewTopLeft, viewState_.ViewBottomRight);
  if (sender != nullptr && !Running()) Tick(sender);
}

template <class Model>
void SimulationTab<Model>::StepReturnPressed() {
  model_.Step = ReadNumber(controls_.step);
}

template <class Model>
void SimulationTab<Model>::StepCoefReturnPressed() {
  model_.StepCoef = ReadNumber(controls_.stepCoef);
}

template <class Model>
void SimulationTab<Model>::WaitReturnPressed() {
  timer_.SetInterval(ReadInteger(controls_.wait));
}

template <class Model>
void SimulationTab<Model>::AutoStepClick() {
  if (model_.AutoStep != 0) ShowNumber(controls_.step, model_.Step);
  model_.AutoStep = controls_.autoStep->isChecked() ? 1 : 0;
  EnableStepFields();
}

template <class Model>
void SimulationTab<Model>::EnableStepFields() {
  controls_.step->setEnabled(model_.AutoStep == 0);
  controls_.stepCoef->setEnabled(model_.AutoStep != 0);
}

template <class Model>
void SimulationTab<Model>::ShowSettings() {
  controls_.autoStep->setChecked(model_.AutoStep != 0);
  ShowNumber(controls_.step, model_.Step);
  ShowNumber(controls_.stepCoef, model_.StepCoef);
  EnableStepFields();
  ShowInteger(controls_.wait, timer_.Interval());
}

template <class Model>
double SimulationTab<Model>::ValueOf(int body, BodyValue value) const {
  if (value == BodyValue::Mass) return model_.Mass[body];
  return model_.State[StateIndex(value, body, BodyCount(model_))];
}

template <class Model>
void SimulationTab<Model>::WriteValue(int body, BodyValue value, double typed) {
  if (value == BodyValue::Mass) {
    model_.Mass[body] = typed;
    return;
  }
  WriteState(StateIndex(value, body, BodyCount(model_)), typed);
}

template <class Model>
void SimulationTab<Model>::WriteState(int index, double value) {
  model_.State[index] = value;
  if (!Running()) model_.InitialState[index] = value;
}

template class SimulationTab<velmora::ThreeBodyModel>;
template class SimulationTab<velmora::MultiBodyModel>;
