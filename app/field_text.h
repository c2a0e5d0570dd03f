#pragma once

#include <QLineEdit>
#include <cstdint>

#include "number_text.h"

/// Shows a real number with its first digits in view (caret at the start).
inline void ShowNumber(QLineEdit* field, double value) {
  field->setText(QString::fromStdString(FloatToText(value)));
  field->setCursorPosition(0);
}

/// Shows an integer; the caret is not moved.
inline void ShowInteger(QLineEdit* field, std::int32_t value) {
  field->setText(QString::fromStdString(IntToText(value)));
}

/// The field's text as a double; ConversionError when it is not one.
inline double ReadNumber(const QLineEdit* field) { return TextToFloat(field->text().toStdString()); }

/// The field's text as a 32-bit integer; ConversionError when it is not one.
inline std::int32_t ReadInteger(const QLineEdit* field) { return TextToInt(field->text().toStdString()); }
