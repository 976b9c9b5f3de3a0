// Face pictures: the large side images and the cube-layout tiles, one colour per cube face.
#include <cmath>
#include <string>

#include "canvas.h"
#include "pictures.h"

namespace resgen
{
namespace
{
// Fills a rounded rectangle with a top-to-bottom gradient, from the colour moved 30% towards white
// to the colour moved 25% towards black. It then outlines the shape with the colour half-way to
// black.
void FaceGround(cairo_t* cr, Rgb colour, double x, double y, double w, double h, double radius)
{
  RoundedRect(cr, x, y, w, h, radius);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
  const Rgb light = Mix(colour, kWhite, 0.30), dark = Mix(colour, {0, 0, 0}, 0.25);
  cairo_pattern_add_color_stop_rgb(g, 0, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(g, 1, dark.r, dark.g, dark.b);
  cairo_set_source(cr, g);
  // The source keeps its own reference, so the pattern can be released right after it is set.
  cairo_pattern_destroy(g);
  // Keeps the path so the following stroke outlines the same shape.
  cairo_fill_preserve(cr);
  SetColour(cr, Mix(colour, {0, 0, 0}, 0.5));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}
}  // namespace

template <char Face>
void DrawSideImage(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  // Insets the ground by 2 on each side with a corner radius of 10% of the width: w = 128 gives a
  // 124-wide box with radius 12.8.
  FaceGround(cr, FaceColour(Face), 2, 2, w - 4, h - 4, w * 0.1);
  // A large letter just above the middle, with the face name in small regular type near the
  // bottom.
  ShadowedText(cr, std::string(1, Face), w / 2.0, h * 0.44, h * 0.62, kWhite);
  // CentredText sets no colour, so the 90%-opaque white must be set first.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  CentredText(cr, FaceName(Face), w / 2.0, h * 0.85, h * 0.13, false);
}

template <char Face>
void DrawCubeTile(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  // The 1.5 inset keeps the 1.5-wide outline, which reaches 0.75 outside the path, inside the
  // picture.
  FaceGround(cr, FaceColour(Face), 1.5, 1.5, w - 3, h - 3, w * 0.08);
  ShadowedText(cr, std::string(1, Face), w / 2.0, h / 2.0, h * 0.58, kWhite);
}

void DrawEmptyCubeTile(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, w * 0.08);
  cairo_set_source_rgb(cr, 0.80, 0.80, 0.81);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.58, 0.58, 0.60);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // The cross margins come from the width: w = 64 gives m = 16, so one stroke runs from (16, 16)
  // to (48, 48) when h is also 64.
  const double m = w * 0.25;
  cairo_move_to(cr, m, m);
  cairo_line_to(cr, w - m, h - m);
  cairo_move_to(cr, w - m, m);
  cairo_line_to(cr, m, h - m);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgb(cr, 0.66, 0.66, 0.68);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// Explicit instantiations for the six face letters give the pictures.def entries something to link
// against; any other letter is not instantiated in this file.
#define RESGEN_FACE(F)                                                              \
  template void DrawSideImage<F>(cairo_t * cr, cairo_surface_t * surface, int w, int h); \
  template void DrawCubeTile<F>(cairo_t * cr, cairo_surface_t * surface, int w, int h);
RESGEN_FACE('F')
RESGEN_FACE('B')
RESGEN_FACE('L')
RESGEN_FACE('R')
RESGEN_FACE('U')
RESGEN_FACE('D')
#undef RESGEN_FACE
}  // namespace resgen
