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
/// the window's thread; a multi-body step may take long, and is taken on a
/// thread of its own unless `known short` (the last one of this count took
/// less than kShortStep), where starting a thread would cost more than the
/// step.
inline bool TakeStep(velmora::ThreeBodyModel& model, QWidget* /*tabControl*/, bool /*knownShort*/) {
  velmora::Advance(model);
  return false;
}
inline bool TakeStep(velmora::MultiBodyModel& model, QWidget* tabControl, bool knownShort) {
  if (knownShort) {
    velmora::Advance(model);
    return false;
  }
  return RunLongStep(tabControl, model.Count, [&model](velmora::StepProgress& progress) {
    velmora::Advance(model, &progress);
  });
}
