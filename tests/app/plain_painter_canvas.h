#pragma once

// A canvas that hands every setting to a QPainter and draws every shape
// itself, and a picture to draw on through it or through the Qt canvas: what
// the Qt canvas's shortcuts are checked against (qt_canvas_picture_test.cpp)
// and measured against (bench/draw_bench.cpp).

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>
#include <type_traits>

#include "canvas.h"
#include "image.h"
#include "qt_canvas.h"

namespace velmora {

/// The canvas operations done literally on a painter: each setting handed
/// over at once, each shape drawn, in the conventions of the Qt canvas
/// (boxes exclude their right and bottom edges; a line lies on the logical
/// pixels its coordinates name at every pixel ratio).
class PlainPainterCanvas : public Canvas {
 public:
  explicit PlainPainterCanvas(QImage& picture) : painter_(&picture), ratio_(picture.devicePixelRatio()) {}

  void SetBrushStyle(BrushStyle style) override {
    brushStyle_ = style;
    ApplyBrush();
  }
  void SetBrushColour(Colour colour) override {
    brushColour_ = colour;
    ApplyBrush();
  }
  void SetPenStyle(PenStyle style) override {
    penStyle_ = style;
    ApplyPen();
  }
  void SetPenColour(Colour colour) override {
    penColour_ = colour;
    ApplyPen();
  }
  void FillRect(int x1, int y1, int x2, int y2) override {
    if (brushStyle_ == BrushStyle::bsSolid)
      painter_.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized(), ToQColor(brushColour_));
  }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    painter_.drawEllipse(QRect(x1, y1, x2 - x1, y2 - y1).normalized());
  }
  void MoveTo(int x, int y) override { position_ = QPoint(x, y); }
  void LineTo(int x, int y) override {
    const QPointF onPixels(0.5 - 0.5 / ratio_, 0.5 - 0.5 / ratio_);
    painter_.drawLine(QPointF(position_) + onPixels, QPointF(x, y) + onPixels);
    position_ = QPoint(x, y);
  }

 private:
  void ApplyBrush() {
    if (brushStyle_ == BrushStyle::bsSolid)
      painter_.setBrush(ToQColor(brushColour_));
    else
      painter_.setBrush(Qt::NoBrush);
  }
  void ApplyPen() {
    if (penStyle_ == PenStyle::psSolid)
      painter_.setPen(QPen(ToQColor(penColour_), 1));
    else
      painter_.setPen(Qt::NoPen);
  }

  QPainter painter_;
  qreal ratio_;
  BrushStyle brushStyle_ = BrushStyle::bsSolid;
  Colour brushColour_ = 0xFFFFFF;
  PenStyle penStyle_ = PenStyle::psSolid;
  Colour penColour_ = 0;
  QPoint position_;
};

/// A picture of a logical size at a pixel ratio, as the Image widget makes
/// it, drawn on through canvas type C, which is opened on the picture when a
/// drawing first asks for it.
template <class C>
class Picture : public DrawingSurface {
 public:
  Picture(int width, int height, qreal ratio)
      : width_(width),
        height_(height),
        image_(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil(height * ratio)),
               QImage::Format_RGB32) {
    image_.setDevicePixelRatio(ratio);
    image_.fill(QColor(0x12, 0x34, 0x56));
  }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  C& GetCanvas() override {
    if (!canvas_) canvas_.emplace(image_);
    return *canvas_;
  }
  /// The picture with the painting ended.
  const QImage& Painted() {
    if constexpr (std::is_same_v<C, QtCanvas>) {
      if (canvas_) canvas_->Finish();
    } else {
      canvas_.reset();
    }
    return image_;
  }

 private:
  int width_, height_;
  QImage image_;
  std::optional<C> canvas_;
};

}  // namespace velmora
