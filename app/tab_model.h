#pragma once

#include "fit_view.h"
#include "multi_body_model.h"
#include "scene_drawing.h"
#include "three_body_model.h"

// What differs between the two tabs' models, as overloads, so that the shared
// tab code reads the same for both.

inline int BodyCount(const ThreeBodyModel&) { return ThreeBodyModel::kBodies; }
inline int BodyCount(const MultiBodyModel& model) { return model.Count; }

inline void DrawScene(ThreeBodyModel& model, ViewTransform& view) { DrawThreeBodyScene(model, view); }
inline void DrawScene(MultiBodyModel& model, ViewTransform& view) { DrawMultiBodyScene(model, view); }

/// State indices of body i of n: position x at 2i, velocity x at 2n + 2i.
inline int PositionIndex(int body) { return 2 * body; }
inline int VelocityIndex(int body, int count) { return 2 * count + 2 * body; }
