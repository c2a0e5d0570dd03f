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
template <class Model>
class SimulationTab {
 public:
  SimulationTab(Model& model, velmora::ViewState& viewState, velmora::ViewTransform& view, Timer& timer,
                TabControls controls);

  /// Shows the body fields from State (run button on stopping, Reset).
  std::function<void(QObject* sender)> refreshBodyFields;

  Model& model() { return model_; }
  velmora::ViewState& viewState() { return viewState_; }
  velmora::ViewTransform& view() { return view_; }
  /// The clock runs exactly when its timer is enabled.
  bool Running() const { return timer_.Enabled(); }

  /// Draws the scene and, when the sender is this tab's timer, takes one step.
  /// A failed step stops the clock and shows State in the fields before the
  /// error goes on to the error box.
  void Tick(QObject* sender);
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
  /// snapshot while the clock is stopped.
  void WriteValue(int body, BodyValue value, double typed);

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
};
