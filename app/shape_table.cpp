#include "shape_table.h"

#include <algorithm>
#include <cstdlib>

ShapeTable::ShapeTable(int lowest, int highest, Paint paint) : lowest_(lowest), highest_(highest), paint_(paint) {}

const std::vector<ShapeTable::Run>* ShapeTable::Runs(int a, int b) {
  const auto side = static_cast<std::size_t>(highest_ - lowest_) + 1;
  if (shapes_.empty()) shapes_.resize(side * side);
  Shape& shape = shapes_[static_cast<std::size_t>(a - lowest_) * side + static_cast<std::size_t>(b - lowest_)];
  if (!shape.captured) Capture(a, b, shape);
  return shape.whole ? &shape.runs : nullptr;
}

void ShapeTable::Capture(int a, int b, Shape& shape) {
  // Room for the largest shape on every side of the origin, and a margin: a
  // flat ellipse spills a few pixels beyond its box.
  const int reach = std::max(std::abs(lowest_), std::abs(highest_)) + 16;
  if (scratch_.isNull()) {
    scratch_ = QImage(2 * reach + 1, 2 * reach + 1, QImage::Format_RGB32);
    scratch_.fill(Qt::black);
  }
  const QPoint origin(reach, reach);
  {
    QPainter painter(&scratch_);
    paint_(painter, origin, a, b);
  }
  // Read and blackened again for the next shape.
  const int last = 2 * reach;
  shape.captured = true;
  shape.whole = true;
  for (int y = 0; y <= last; ++y) {
    auto* row = reinterpret_cast<QRgb*>(scratch_.scanLine(y));
    // Most rows are black; a plain reduction passes them quickly.
    QRgb any = 0;
    for (int x = 0; x <= last; ++x) any |= row[x];
    if ((any & 0xFFFFFF) == 0) continue;
    for (int x = 0; x <= last;) {
      if ((row[x] & 0xFFFFFF) == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x <= last && (row[x] & 0xFFFFFF) != 0) row[x++] = 0xFF000000u;
      shape.runs.push_back({start - origin.x(), y - origin.y(), x - start});
      if (y == 0 || y == last || start == 0 || x > last) shape.whole = false;
    }
  }
  if (!shape.whole) shape.runs.clear();
}
