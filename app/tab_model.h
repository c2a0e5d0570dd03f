#pragma once

#include "fit_view.h"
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
