#pragma once

#include <QImage>
#include <QPainter>
#include <optional>

#include "canvas.h"

/// Canvas over a QImage. The painter is opened on the first operation of a
/// frame and stays open until Finish(), so a frame of many bodies does not pay
/// for one painter per disc.
class QtCanvas final : public Canvas {
 public:
  /// picture must outlive the canvas.
  explicit QtCanvas(QImage& picture) : picture_(picture) {}
  ~QtCanvas() override { Finish(); }

  void SetBrushStyle(BrushStyle style) override;
  void SetBrushColour(Colour colour) override;
  void SetPenStyle(PenStyle style) override;
  void SetPenColour(Colour colour) override;
  void FillRect(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

  /// Ends the frame's painting so that the picture may be shown or replaced.
  void Finish();
  bool Painting() const { return painter_.has_value(); }

 private:
  QPainter& Painter();
  void ApplyBrush();
  void ApplyPen();

  QImage& picture_;
  std::optional<QPainter> painter_;
  BrushStyle brushStyle_ = BrushStyle::bsSolid;
  Colour brushColour_ = 0xFFFFFF;
  PenStyle penStyle_ = PenStyle::psSolid;
  Colour penColour_ = 0;
  QPoint penPosition_;
};

/// The QColor of a colour value (red in the low byte).
QColor ToQColor(Colour colour);
