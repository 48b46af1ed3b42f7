#pragma once
// A small stroke font (the digits, ':', '.', the letters of the clock's suffixes and of the
// program's and maker's names), drawn with distance-based anti-aliasing at any size.

#include <string>
#include <vector>

#include "image.h"

struct GlyphStrokes {
  std::vector<std::vector<std::pair<double, double>>> lines;  // polylines in a 1-high box, y down
  double width = 0.6;                                         // advance before spacing
};

// The glyph of a character, or an empty one (width 0.4) for a space or an unknown character.
GlyphStrokes StrokesOf(char c);
// Width of a text in units of its height.
double TextWidth(const std::string& text, double spacing = 0.18);
// Draws text with its top-left corner at (x, y) pixels, `height` pixels high, strokes `weight`
// times the height wide.
void DrawText(Image& image, const std::string& text, double x, double y, double height,
              double weight, const Colour& colour, double spacing = 0.18);
