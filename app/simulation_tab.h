#pragma once

#include <QObject>
#include <functional>

#include "body_value.h"
#include "tab_controls.h"
#include "timer.h"
#include "view_state.h"
#include "view_transform.h"

/// The behaviour both tabs share: the tick protocol, the run controls, Reset,
/// Adjust and a body's values as its fields show and commit them. The
/// window's named handlers are thin entry points into it. The model and beside
/// it the tab's view record and transform, the clock and the controls belong
/// to the window.
///
/// A step that takes long runs on a thread of its own (TakeStep, tab_model.h;
/// long_step.h); while it does, nothing on the window's thread touches the
/// model: a redraw asked for meanwhile is made once the step has ended.
template <class Model>
class SimulationTab {
 public:
  /// refreshBodyFields shows the body fields from State (the run button on
  /// stopping, Reset).
  SimulationTab(Model& model, velmora::ViewState& viewState, velmora::ViewTransform& view, Timer& timer,
                TabControls controls, std::function<void(QObject* sender)> refreshBodyFields);

  Model& model() { return model_; }
  velmora::ViewState& viewState() { return viewState_; }
  velmora::ViewTransform& view() { return view_; }
  /// The clock runs exactly when its timer is enabled.
  bool Running() const { return timer_.Enabled(); }

  /// Draws the scene and, when the sender is this tab's timer, takes one step.
  /// A failed step stops the clock and shows State in the fields before the
  /// error goes on to the error box. A step the user cancels (or asks to stop
  /// while it ends) stops the clock too, and the scene is drawn again.
  void Tick(QObject* sender);
  /// Whether a step of this many bodies may take long enough for the progress
  /// dialog: the last step's time grown as the square of the count, or, before
  /// any step, any count above the present one.
  bool StepMayTakeLong(int bodies) const;
  /// Stops the clock as the run button does, if it runs.
  void Stop();
  void RunClick();
  void ResetClick(QObject* sender);
  void AdjustClick(QObject* sender);
  void StepReturnPressed();
  void StepCoefReturnPressed();
  void WaitReturnPressed();
  void AutoStepClick();
  /// Auto-step box, step, coefficient, their enabled states and the wait, as
  /// the window shows them at start.
  void ShowSettings();

  double ValueOf(int body, BodyValue value) const;
  /// Writes a body's value; a position or velocity also goes into the reset
  /// snapshot while the clock is stopped (WriteState).
  void WriteValue(int body, BodyValue value, double typed);
  /// Writes State[index], and the reset snapshot's too while the clock is
  /// stopped: what is typed or dragged then is what Reset returns to.
  void WriteState(int index, double value);

 private:
  /// The run button and fields of a stopped clock: "Active", State, and the
  /// adapted step when auto step is on.
  void ShowClockStopped();
  void EnableStepFields();

  Model& model_;
  velmora::ViewState& viewState_;
  velmora::ViewTransform& view_;
  Timer& timer_;
  TabControls controls_;
  std::function<void(QObject* sender)> refreshBodyFields_;
  bool stepping_ = false;
  bool redrawAfterStep_ = false;
  // The last step that ran to its end: how long it took, for how many bodies.
  double lastStepSeconds_ = 0.0;
  int lastStepBodies_ = 0;
};
