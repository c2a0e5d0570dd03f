#pragma once

#include "fit_view.h"
#include "long_step.h"
#include "multi_body_model.h"
#include "scene_drawing.h"
#include "three_body_model.h"

#include <functional>
#include <vector>

// What differs between the two tabs' models, as overloads, so that the shared
// tab code reads the same for both.

inline int BodyCount(const velmora::ThreeBodyModel&) { return velmora::ThreeBodyModel::kBodies; }
inline int BodyCount(const velmora::MultiBodyModel& model) { return model.Count; }

inline void DrawScene(const velmora::ThreeBodyModel& model, velmora::ViewState& state, velmora::ViewTransform& view) {
  velmora::DrawThreeBodyScene(model, state, view);
}
inline void DrawScene(const velmora::MultiBodyModel& model, velmora::ViewState& state, velmora::ViewTransform& view) {
  velmora::DrawMultiBodyScene(model, state, view);
}

/// One step of the tab's model, draw(state) drawing the frame of the state
/// before it; whether the user asked to stop during it (RunLongStep). A
/// three-body step is over in microseconds and is taken on the window's
/// thread after the frame; a multi-body step may take long, and is taken on a
/// thread of its own while the frame is drawn from a copy of the state (the
/// step writes State only as it ends), unless `knownShort` (the last one of
/// this count took under 2 ms), where starting a thread would cost more than
/// the step.
inline bool TakeStep(velmora::ThreeBodyModel& model, QWidget* /*tabControl*/, bool /*knownShort*/,
                     const std::function<void(const double* state)>& draw) {
  draw(model.State);
  velmora::Advance(model);
  return false;
}
inline bool TakeStep(velmora::MultiBodyModel& model, QWidget* tabControl, bool knownShort,
                     const std::function<void(const double* state)>& draw) {
  if (knownShort) {
    draw(model.State);
    velmora::Advance(model);
    return false;
  }
  const std::vector<double> before(model.State, model.State + velmora::StateSize(model.Count));
  return RunLongStep(
      tabControl, model.Count, [&model](velmora::StepProgress& progress) { velmora::Advance(model, &progress); },
      [&] { draw(before.data()); });
}

/// The frame of the tab's bodies in `state`, a state vector of its model (the
/// three-body tab's is always its State).
inline void DrawSceneOf(const velmora::ThreeBodyModel& model, const double* /*state*/, velmora::ViewState& viewState,
                        velmora::ViewTransform& view) {
  velmora::DrawThreeBodyScene(model, viewState, view);
}
inline void DrawSceneOf(const velmora::MultiBodyModel& model, const double* state, velmora::ViewState& viewState,
                        velmora::ViewTransform& view) {
  velmora::DrawMultiBodyScene(model.Count, model.Mass, state, viewState, view);
}
