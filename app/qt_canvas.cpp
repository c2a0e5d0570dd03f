#include "qt_canvas.h"

#include <algorithm>

namespace {

// Discs and lines up to this many device pixels across are copied from the
// shape tables; larger ones are rare and go through the painter.
constexpr int kLargestTabledShape = 64;

QPen LinePen(const QColor& colour) { return QPen(colour, 1); }  // one logical pixel wide

// At a device pixel ratio of 1 a one-pixel line covers the pixels whose
// top-left corners it passes through; a wider stroke is centred on its
// coordinates instead. Half a logical pixel less half a device pixel puts it
// on the same logical pixels at every ratio.
void StrokeLine(QPainter& painter, QPoint from, QPoint to, qreal ratio) {
  const QPointF onPixels(0.5 - 0.5 / ratio, 0.5 - 0.5 / ratio);
  painter.drawLine(QPointF(from) + onPixels, QPointF(to) + onPixels);
}

// The painter fills an ellipse of a whole-pixel box with no pen row by row
// from the box's size alone, so the same box anywhere gets the same pixels
// (at a whole device pixel ratio the box is scaled to whole device pixels
// first).
void PaintDisc(QPainter& painter, QPoint origin, int width, int height) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRect(origin, QSize(width, height)));
}

// A one-pixel line between whole pixels (device pixel ratio 1) is stepped in
// integers from its end points, so it moves with them pixel for pixel as long
// as the painter does not clip its ends (see QtCanvas::LineTo).
void PaintLine(QPainter& painter, QPoint origin, int dx, int dy) {
  painter.setPen(LinePen(Qt::white));
  StrokeLine(painter, origin, origin + QPoint(dx, dy), 1.0);
}

}  // namespace

QColor ToQColor(velmora::Colour colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

QtCanvas::QtCanvas(QImage& picture)
    : picture_(picture),
      discs_(1, kLargestTabledShape, PaintDisc),
      lines_(-kLargestTabledShape, kLargestTabledShape, PaintLine) {}

QtCanvas::Frame::Frame(QImage& picture)
    : painter(&picture),
      // Taken once the painter has the picture to itself.
      pixels(reinterpret_cast<QRgb*>(picture.bits())),
      pixelsPerLine(picture.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))),
      width(picture.width()),
      height(picture.height()),
      ratio(picture.devicePixelRatio()),
      // The painter writes an opaque colour into an RGB32 picture as it is.
      wholeRatio(picture.format() == QImage::Format_RGB32 && ratio >= 1 && ratio == static_cast<int>(ratio)
                     ? static_cast<int>(ratio)
                     : 0) {}

QtCanvas::Frame* QtCanvas::Begin() {
  if (!frame_ && !picture_.isNull()) frame_.emplace(picture_);
  return frame_ ? &*frame_ : nullptr;
}

void QtCanvas::Finish() { frame_.reset(); }

QPainter& QtCanvas::PainterWithBrush(Frame& frame) const {
  const bool solid = brushStyle_ == velmora::BrushStyle::bsSolid;
  const Style wanted{solid, solid ? brushColour_ : 0};
  if (frame.brush != wanted) {
    if (solid)
      frame.painter.setBrush(ToQColor(brushColour_));
    else
      frame.painter.setBrush(Qt::NoBrush);
    frame.brush = wanted;
  }
  return frame.painter;
}

QPainter& QtCanvas::PainterWithPen(Frame& frame) const {
  const bool solid = penStyle_ == velmora::PenStyle::psSolid;
  const Style wanted{solid, solid ? penColour_ : 0};
  if (frame.pen != wanted) {
    if (solid)
      frame.painter.setPen(LinePen(ToQColor(penColour_)));
    else
      frame.painter.setPen(Qt::NoPen);
    frame.pen = wanted;
  }
  return frame.painter;
}

void QtCanvas::CopyShape(const Frame& frame, const std::vector<ShapeTable::Run>& runs, QPoint origin,
                         velmora::Colour colour) {
  // The pixel the painter writes for the colour: opaque, red in bits 16-23.
  const QRgb pixel = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
  for (const ShapeTable::Run& run : runs) {
    const int y = origin.y() + run.dy;
    if (y < 0 || y >= frame.height) continue;
    const int left = std::max(origin.x() + run.dx, 0);
    const int right = std::min(origin.x() + run.dx + run.length, frame.width);
    if (left >= right) continue;
    QRgb* const row = frame.pixels + y * frame.pixelsPerLine;
    std::fill(row + left, row + right, pixel);
  }
}

// Boxes exclude their right and bottom edges, as rectangles given by two
// corners usually do on raster canvases. A picture of zero size has nothing
// to paint on.
void QtCanvas::FillRect(int x1, int y1, int x2, int y2) {
  Frame* frame = Begin();
  if (frame == nullptr || brushStyle_ != velmora::BrushStyle::bsSolid) return;
  frame->painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized(), ToQColor(brushColour_));
}

void QtCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Frame* frame = Begin();
  if (frame == nullptr) return;
  const QRect box = QRect(x1, y1, x2 - x1, y2 - y1).normalized();
  if (penStyle_ == velmora::PenStyle::psClear) {
    // Without a pen only the inside is painted, and an empty box or a clear
    // brush paints none.
    if (box.isEmpty() || brushStyle_ == velmora::BrushStyle::bsClear) return;
    const int ratio = frame->wholeRatio;
    if (ratio != 0 && box.width() <= kLargestTabledShape / ratio && box.height() <= kLargestTabledShape / ratio) {
      if (const auto* runs = discs_.Runs(box.width() * ratio, box.height() * ratio)) {
        CopyShape(*frame, *runs, box.topLeft() * ratio, brushColour_);
        return;
      }
    }
  }
  PainterWithBrush(*frame);
  PainterWithPen(*frame).drawEllipse(box);
}

void QtCanvas::LineTo(int x, int y) {
  const QPoint from = penPosition_, to(x, y);
  penPosition_ = to;
  Frame* frame = Begin();
  if (frame == nullptr || penStyle_ == velmora::PenStyle::psClear) return;
  // The painter moves an end point lying more than a pixel outside the
  // picture onto its edge before stepping the line, which changes the
  // pixels; within that margin it only leaves out the pixels off the picture.
  const auto unclipped = [&](QPoint p) {
    return p.x() >= -1 && p.x() <= frame->width + 1 && p.y() >= -1 && p.y() <= frame->height + 1;
  };
  if (frame->wholeRatio == 1 && unclipped(from) && unclipped(to) && lines_.Holds(x - from.x(), y - from.y())) {
    if (const auto* runs = lines_.Runs(x - from.x(), y - from.y())) {
      CopyShape(*frame, *runs, from, penColour_);
      return;
    }
  }
  StrokeLine(PainterWithPen(*frame), from, to, frame->ratio);
}
