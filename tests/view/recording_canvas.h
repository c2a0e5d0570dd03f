#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "canvas.h"

namespace velmora {

/// A canvas that writes every call down as one line of text, e.g.
/// "ellipse 143 218 157 232" or "pen colour 0000FF" (colours in hex).
class RecordingCanvas : public Canvas {
 public:
  std::vector<std::string> calls;

  void SetBrushStyle(BrushStyle style) override {
    calls.push_back(style == BrushStyle::bsSolid ? "brush solid" : "brush clear");
  }
  void SetBrushColour(Colour colour) override { calls.push_back("brush colour " + Hex(colour)); }
  void SetPenStyle(PenStyle style) override { calls.push_back(style == PenStyle::psSolid ? "pen solid" : "pen clear"); }
  void SetPenColour(Colour colour) override { calls.push_back("pen colour " + Hex(colour)); }
  void FillRect(int x1, int y1, int x2, int y2) override { calls.push_back(Box("fill", x1, y1, x2, y2)); }
  void Ellipse(int x1, int y1, int x2, int y2) override { calls.push_back(Box("ellipse", x1, y1, x2, y2)); }
  void MoveTo(int x, int y) override { calls.push_back(Point("move", x, y)); }
  void LineTo(int x, int y) override { calls.push_back(Point("line", x, y)); }

 private:
  static std::string Hex(Colour colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
    return text;
  }
  static std::string Point(const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
  }
  static std::string Box(const char* what, int x1, int y1, int x2, int y2) {
    return Point(what, x1, y1) + " " + std::to_string(x2) + " " + std::to_string(y2);
  }
};

/// An image of a fixed size whose canvas records.
class RecordingSurface : public DrawingSurface {
 public:
  RecordingSurface(int width, int height) : width_(width), height_(height) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Canvas& GetCanvas() override { return canvas; }

  RecordingCanvas canvas;

 private:
  int width_, height_;
};

/// The recorded calls whose text starts with prefix, in order.
inline std::vector<std::string> Starting(const std::vector<std::string>& calls, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : calls)
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  return found;
}

}  // namespace velmora
