#pragma once

#include "state_layout.h"

/// The five values a body's fields show, in the order the form shows them.
enum class BodyValue { Mass, PositionX, PositionY, VelocityX, VelocityY };

inline constexpr bool IsVelocity(BodyValue value) {
  return value == BodyValue::VelocityX || value == BodyValue::VelocityY;
}

/// The state component of body's position or velocity value (not its mass)
/// among count bodies.
inline constexpr int StateIndex(BodyValue value, int body, int count) {
  const int axis = value == BodyValue::PositionY || value == BodyValue::VelocityY ? 1 : 0;
  return (IsVelocity(value) ? velmora::VelocityIndex(body, count) : velmora::PositionIndex(body)) + axis;
}
