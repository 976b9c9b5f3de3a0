/*
 * Drawing helpers over cairo and the two file writers. The six face letters map to a colour and a
 * name, and any other letter gets grey and an empty name. The text helpers pick the font on each
 * call and centre the ink box, and ShadowedText draws a dark copy before the coloured one. GreyOut
 * edits the ARGB32 pixels in place, with a flush before and a mark-dirty after. WriteTiff first
 * turns the premultiplied pixels into straight RGBA through StraightRgba, then hands them to
 * OpenImageIO.
 */
#include "canvas.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace resgen
{
// Only the upper-case letters F, B, L, R, U and D have their own colour; any other char falls
// through to kGrey.
Rgb FaceColour(char face)
{
  switch (face)
  {
    case 'F': return {0.17, 0.45, 0.86};
    case 'B': return {0.95, 0.55, 0.13};
    case 'L': return {0.22, 0.66, 0.32};
    case 'R': return {0.86, 0.24, 0.24};
    case 'U': return {0.12, 0.66, 0.72};
    case 'D': return {0.55, 0.33, 0.72};
    default: return kGrey;
  }
}

// An unknown letter gives an empty string, not a null pointer, so callers can draw the result
// without checking it.
const char* FaceName(char face)
{
  switch (face)
  {
    case 'F': return "Front";
    case 'B': return "Back";
    case 'L': return "Left";
    case 'R': return "Right";
    case 'U': return "Up";
    case 'D': return "Down";
    default: return "";
  }
}

void SetColour(cairo_t* cr, Rgb c, double alpha)
{
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

Rgb Mix(Rgb a, Rgb b, double t)
{
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius)
{
  // A new sub-path leaves no current point, so the first arc starts without a joining line from
  // earlier drawing.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void CentredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, bool bold)
{
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // Moves by half the ink box and by the bearings. With width 20, x_bearing 1 and cx 50, the pen
  // starts at 39 and the ink spans 40 to 60. With height 30, y_bearing -28 and cy 50, the baseline
  // lands at 63 and the ink spans 35 to 65.
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

void ShadowedText(cairo_t* cr, const std::string& text, double cx, double cy, double size, Rgb colour)
{
  // The shadow shift grows with the size but is never below one unit: size 40 gives about 1.67,
  // and size 12 gives 1.
  const double offset = std::max(1.0, size / 24);
  // CentredText does not set a colour, so the shadow colour must be set before it; the real text
  // is drawn second so it sits on top.
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  CentredText(cr, text, cx + offset, cy + offset, size);
  SetColour(cr, colour);
  CentredText(cr, text, cx, cy, size);
}

namespace
{
// Cairo's ARGB32 pixels are native-endian words with premultiplied colour; this yields straight RGBA bytes.
std::vector<uint8_t> StraightRgba(cairo_surface_t* surface)
{
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
  {
    // Rows are addressed through the stride, which may be larger than w * 4.
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x)
    {
      const uint32_t p = row[x];
      const unsigned a = p >> 24;
      uint8_t* o = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      for (int c = 0; c < 3; ++c)
      {
        // c = 0, 1 and 2 take the shifts 16, 8 and 0, so the output comes out in R, G, B order
        // from the native-endian word.
        const unsigned v = (p >> (16 - 8 * c)) & 0xff;
        // Undoes the premultiply with rounding: v 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // Fully transparent pixels become 0, which avoids a division by zero, and min caps the
        // result at 255.
        o[c] = a ? uint8_t(std::min(255u, (v * 255 + a / 2) / a)) : 0;
      }
      o[3] = uint8_t(a);
    }
  }
  return rgba;
}
}  // namespace

void GreyOut(cairo_surface_t* surface, double opacity)
{
  // Pending cairo drawing must reach the pixel memory before the pixels are read directly.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < h; ++y)
  {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x)
    {
      const uint32_t p = row[x];
      const double a = double(p >> 24);
      // The channels are premultiplied, so the luma is already scaled by alpha and never exceeds
      // it.
      const double luma = 0.30 * ((p >> 16) & 0xff) + 0.59 * ((p >> 8) & 0xff) + 0.11 * (p & 0xff);
      // Lift the grey towards a mid tone so the dimmed icon stays readable on dark and light backgrounds.
      const double grey = (luma * 0.6 + 0.4 * 160.0 * a / 255.0) * opacity;
      // Because luma is at most a, grey stays at or below a * opacity, so after rounding g never
      // exceeds na and the pixel stays validly premultiplied. An opaque white pixel at opacity
      // 0.75 gives grey 163 and alpha 191.
      const auto g = uint32_t(std::lround(grey));
      const auto na = uint32_t(std::lround(a * opacity));
      row[x] = (na << 24) | (g << 16) | (g << 8) | g;
    }
  }
  // Tells cairo that its pixel memory changed behind its back.
  cairo_surface_mark_dirty(surface);
}

bool WritePng(cairo_surface_t* surface, const std::string& path)
{
  return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool WriteTiff(cairo_surface_t* surface, const std::string& path)
{
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const std::vector<uint8_t> rgba = StraightRgba(surface);
  // OpenImageIO picks the writer from the path's extension; a null result means no writer was
  // found.
  auto out = OIIO::ImageOutput::create(path);
  if (!out)
    return false;
  OIIO::ImageSpec spec(w, h, 4, OIIO::TypeDesc::UINT8);
  // Marks the data as straight alpha, which matches what StraightRgba produced.
  spec.attribute("oiio:UnassociatedAlpha", 1);
  spec.attribute("compression", "lzw");
  spec.attribute("Software", "Pantor360Cam resgen");
  // Short-circuits: a failed open skips the write, and close runs only after a successful write.
  return out->open(path, spec) && out->write_image(OIIO::TypeDesc::UINT8, rgba.data()) && out->close();
}
}  // namespace resgen
