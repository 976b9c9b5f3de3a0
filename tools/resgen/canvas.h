// Drawing helpers of resgen: a cairo canvas, colours, centred text and the two file writers.
#pragma once

#include <cairo.h>

#include <string>

namespace resgen
{
struct Rgb
{
  double r, g, b;
};

// The brand colours and the colour of each cube face, shared by icons, tiles and the logo.
inline constexpr Rgb kNavy{0.09, 0.17, 0.33};
inline constexpr Rgb kBlue{0.16, 0.42, 0.80};
inline constexpr Rgb kSky{0.55, 0.78, 0.97};
inline constexpr Rgb kOrange{0.96, 0.55, 0.12};
inline constexpr Rgb kWhite{1.0, 1.0, 1.0};
inline constexpr Rgb kGrey{0.55, 0.56, 0.58};

// Faces in the order F, B, L, R, U, D.
inline constexpr const char* kFaceLetters = "FBLRUD";
Rgb FaceColour(char face);
const char* FaceName(char face);

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);
// Mixes a towards b by t in [0, 1].
Rgb Mix(Rgb a, Rgb b, double t);

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);

// Draws text with its ink box centred on (cx, cy) in "DejaVu Sans".
void CentredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, bool bold = true);
// Centred text with a soft dark shadow below-right, for letters on coloured tiles.
void ShadowedText(cairo_t* cr, const std::string& text, double cx, double cy, double size, Rgb colour);

// Turns the picture into a dimmed grey version of itself (same alpha shape, lower opacity).
void GreyOut(cairo_surface_t* surface, double opacity);

// Writers: PNG through cairo, TIFF (8-bit RGBA, straight alpha) through OpenImageIO.
bool WritePng(cairo_surface_t* surface, const std::string& path);
bool WriteTiff(cairo_surface_t* surface, const std::string& path);
}  // namespace resgen
