#pragma once

#include "multi_body_model.h"
#include "point2d.h"
#include "three_body_model.h"
#include "view_state.h"
#include "view_transform.h"

namespace velmora {

/// A body's velocity handle lies at -v / kHandleFactor from it, in world
/// units; dragging the handle sets v back to -kHandleFactor times the offset.
inline constexpr double kHandleFactor = 7.0;

/// Rebuilds the view from scratch: the world rectangle goes onto the largest
/// square centred in a width x height image, y flipped by the negative scale.
void PrepareView(ViewTransform& view, int width, int height, Point2D worldTopLeft, Point2D worldBottomRight);

/// One frame of a tab on view.Image, of the world rectangle in state: grey
/// background, a disc of radius 14 px per unit of mass for every body, then a
/// line from every body to its velocity handle at -v/7 (world units). Records
/// where each body and handle landed in state.BodyScreen and
/// state.HandleScreen, unrounded, for picking; state holds a position for
/// every body of the model. view.Image must refer to the tab's image. A disc
/// or line lying wholly off the image is not handed to the canvas.
void DrawThreeBodyScene(const ThreeBodyModel& model, ViewState& state, ViewTransform& view);
void DrawMultiBodyScene(const MultiBodyModel& model, ViewState& state, ViewTransform& view);
/// The same of count bodies with these masses and this state vector (4 count
/// values, laid out as the model's): a frame of a copy of the model's state,
/// drawn while a step works on the model itself.
void DrawMultiBodyScene(int count, const double* mass, const double* bodiesState, ViewState& state,
                        ViewTransform& view);

}  // namespace velmora
