#pragma once

#include "fit_view.h"
#include "long_step.h"
#include "multi_body_model.h"
#include "scene_drawing.h"
#include "three_body_model.h"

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

/// One step of the tab's model; whether the user asked to stop during it
/// (RunLongStep). A three-body step is over in microseconds and is taken on
/// the window's thread; a multi-body step may take long.
inline bool TakeStep(velmora::ThreeBodyModel& model, QWidget* /*tabControl*/) {
  velmora::Advance(model);
  return false;
}
inline bool TakeStep(velmora::MultiBodyModel& model, QWidget* tabControl) {
  return RunLongStep(tabControl, model.Count, [&model](velmora::StepProgress& progress) {
    velmora::Advance(model, &progress);
  });
}
