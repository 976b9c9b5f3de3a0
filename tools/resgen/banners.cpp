// Header banners, the XY pad maps and the render effect's logo.
#include <algorithm>
#include <cmath>
#include <string>

#include "canvas.h"
#include "pictures.h"

namespace resgen
{
namespace
{
// Left-aligned text, vertically centred on cy by the height of capitals.
void LeftText(cairo_t* cr, const std::string& text, double x, double cy, double size, bool bold)
{
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t caps;
  // The height of a capital H sets the baseline, so capitals sit centred on cy while descenders
  // hang below.
  cairo_text_extents(cr, "H", &caps);
  cairo_move_to(cr, x, cy + caps.height / 2);
  cairo_show_text(cr, text.c_str());
}

// The advance is how far the pen moves after the text, and Banner uses it to right-align the tag.
double TextWidth(cairo_t* cr, const std::string& text, double size, bool bold)
{
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

// The dome emblem: a dark disc with an orange rim, a wire-frame dome standing on the horizon.
// domeY is the horizon's height inside the disc as a fraction of the radius (positive is lower).
void Emblem(cairo_t* cr, double cx, double cy, double r, double domeY)
{
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  // The bright centre sits up and to the left of the disc's middle, so the disc looks lit from
  // that side.
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.4, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.22, 0.42, 0.78);
  cairo_pattern_add_color_stop_rgb(g, 1, kNavy.r, kNavy.g, kNavy.b);
  cairo_set_source(cr, g);
  // Destroying the pattern here is fine, because cairo_set_source keeps its own reference.
  cairo_pattern_destroy(g);
  cairo_fill(cr);
  // The rim is drawn at 0.95 r with a width of 0.07 r, so the stroke spans 0.915 r to 0.985 r and
  // stays inside the disc.
  cairo_arc(cr, cx, cy, r * 0.95, 0, 2 * M_PI);
  SetColour(cr, kOrange);
  cairo_set_line_width(cr, r * 0.07);
  cairo_stroke(cr);

  // hy is the horizon's height, dr the dome's radius, and the line width never drops below 0.8.
  const double hy = cy + r * domeY, dr = r * 0.62, lw = std::max(0.8, r * 0.025);
  cairo_new_path(cr);
  // With y running down, the arc from pi to 2 pi passes over the top. Closing the path along the
  // horizon gives the upper half-disc.
  cairo_arc(cr, cx, hy, dr, M_PI, 2 * M_PI);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, kSky.r, kSky.g, kSky.b, 0.25);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_set_line_width(cr, lw);
  // Scaling x by k turns the unit half-circle into meridians of half-width k x dr. Restoring
  // before the stroke keeps the line width from being squashed by the scale.
  for (double k : {1.0, 0.6, 0.2})
  {
    cairo_save(cr);
    cairo_translate(cr, cx, hy);
    cairo_scale(cr, k * dr, dr);
    cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
    cairo_restore(cr);
    cairo_stroke(cr);
  }
  // The central meridian is drawn as a straight line, where an ellipse of width zero would
  // collapse.
  cairo_move_to(cr, cx, hy - dr);
  cairo_line_to(cr, cx, hy);
  cairo_stroke(cr);
  for (double lat : {0.5, 1.0})
  {
    // Latitudes are given in radians. A chord of half-width dr cos(lat) at height dr sin(lat) ends
    // on the dome's outline.
    const double y = hy - dr * std::sin(lat), half = dr * std::cos(lat);
    cairo_move_to(cr, cx - half, y);
    cairo_line_to(cr, cx + half, y);
  }
  cairo_stroke(cr);
  // Horizon across the disc.
  const double half = std::sqrt(std::max(0.0, r * r * 0.8 - (hy - cy) * (hy - cy)));
  cairo_move_to(cr, cx - half, hy);
  cairo_line_to(cr, cx + half, hy);
  SetColour(cr, kOrange);
  cairo_set_line_width(cr, lw * 1.6);
  cairo_stroke(cr);
}

void Banner(cairo_t* cr, int w, int h, bool dark)
{
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
  if (dark)
  {
    cairo_pattern_add_color_stop_rgb(g, 0, kNavy.r, kNavy.g, kNavy.b);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.20, 0.44, 0.78);
  }
  else
  {
    cairo_pattern_add_color_stop_rgb(g, 0, 0.96, 0.97, 0.98);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.82, 0.87, 0.93);
  }
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
  cairo_paint(cr);
  // An orange strip 2 pixels high runs along the bottom, so the emblem and the texts centre on the
  // remaining h - 2.
  cairo_rectangle(cr, 0, h - 2, w, 2);
  SetColour(cr, kOrange);
  cairo_fill(cr);

  // The emblem is centred at x = 0.55 h with radius 0.45 (h - 2), so its right edge comes to about
  // h. The title starts at 1.15 h, clear of it.
  Emblem(cr, h * 0.55, (h - 2) / 2.0, (h - 2) * 0.45, 0.25);
  const double size = h * 0.55;
  const double x = h * 1.15;
  SetColour(cr, dark ? kWhite : kNavy);
  LeftText(cr, "Pantor360Cam", x, (h - 2) / 2.0, size, true);
  const std::string tag = "360\u00b0 cameras";
  const double tagSize = h * 0.36;
  SetColour(cr, dark ? kSky : kBlue);
  // The tag is right-aligned, so it ends 0.3 h from the right edge whatever its width.
  LeftText(cr, tag, w - TextWidth(cr, tag, tagSize, false) - h * 0.3, (h - 2) / 2.0, tagSize, false);
}
}  // namespace

void DrawHeader(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  Banner(cr, w, h, true);
}

void DrawHeaderLight(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  Banner(cr, w, h, false);
}

void DrawDomeMap(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  // The horizon lies on the circle inscribed in the pad, where the pad's point stops (inside the ring's width).
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 1.0;
  cairo_set_source_rgb(cr, 0.11, 0.13, 0.17);
  cairo_paint(cr);

  // The sky seen from below: zenith in the middle, horizon on the rim (equidistant in altitude).
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.50, 0.74, 0.95);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.10, 0.28, 0.58);
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
  cairo_fill(cr);

  cairo_set_source_rgba(cr, 1, 1, 1, 0.30);
  cairo_set_line_width(cr, 0.8);
  for (int a = 0; a < 12; ++a)
  {
    // Spokes at multiples of 90 degrees are skipped, because the full cross lines drawn below
    // cover them.
    if (a % 3 == 0)
      continue;
    const double t = a * M_PI / 6;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + r * std::cos(t), cy + r * std::sin(t));
  }
  cairo_stroke(cr);
  const double dash[] = {2.0, 2.0};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
  for (double alt : {30.0, 60.0})
  {
    // Altitude maps linearly to radius: 30 degrees gives 2/3 r and 60 degrees gives 1/3 r.
    cairo_arc(cr, cx, cy, r * (90 - alt) / 90, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  // The dash is cleared so the cross and the ring after it are drawn solid.
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, cx - r, cy);
  cairo_line_to(cr, cx + r, cy);
  cairo_move_to(cr, cx, cy - r);
  cairo_line_to(cr, cx, cy + r);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, 1.8, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);

  // Horizon ring and the compass marks round it.
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetColour(cr, kOrange);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // Labels sit 7.5% of the smaller side inside the ring. Because y runs down, dy = -1 puts N at
  // the top.
  const double lr = r - std::min(w, h) * 0.075, size = std::min(w, h) * 0.085;
  const struct
  {
    const char* text;
    double dx, dy;
  } marks[] = {{"N", 0, -1}, {"E", 1, 0}, {"S", 0, 1}, {"W", -1, 0}};
  for (const auto& m : marks)
  {
    SetColour(cr, m.text[0] == 'N' ? kOrange : kWhite);
    CentredText(cr, m.text, cx + m.dx * lr, cy + m.dy * lr, size);
  }
}

void DrawPanoramaMap(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  // lon -180..180 maps onto 0..w and lat 90..-90 maps onto 0..h, so lon 0 falls at w / 2 and the
  // equator at h / 2.
  const auto X = [&](double lon) { return (lon + 180) / 360 * w; };
  const auto Y = [&](double lat) { return (90 - lat) / 180 * h; };

  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0.0, 0.08, 0.22, 0.50);
  // Two stops at 0.5 make a hard edge between sky and ground at the horizon, not a blend.
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.52, 0.75, 0.95);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.30, 0.40, 0.30);
  cairo_pattern_add_color_stop_rgb(g, 1.0, 0.12, 0.16, 0.13);
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
  cairo_paint(cr);

  // Grid every 30 degrees, the 90-degree meridians a little stronger.
  cairo_set_line_width(cr, 1);
  for (int lon = -150; lon <= 150; lon += 30)
  {
    // Only -90, 0 and 90 pass the modulo test, so these are drawn stronger.
    cairo_set_source_rgba(cr, 1, 1, 1, lon % 90 == 0 ? 0.6 : 0.28);
    // Rounding and then adding 0.5 puts each 1-pixel line on a pixel centre, so it stays crisp.
    cairo_move_to(cr, std::round(X(lon)) + 0.5, 0);
    cairo_line_to(cr, std::round(X(lon)) + 0.5, h);
    cairo_stroke(cr);
  }
  cairo_set_source_rgba(cr, 1, 1, 1, 0.28);
  for (int lat = -60; lat <= 60; lat += 30)
  {
    // The equator is skipped here and drawn afterwards in orange.
    if (lat == 0)
      continue;
    cairo_move_to(cr, 0, std::round(Y(lat)) + 0.5);
    cairo_line_to(cr, w, std::round(Y(lat)) + 0.5);
  }
  cairo_stroke(cr);
  cairo_move_to(cr, 0, Y(0));
  cairo_line_to(cr, w, Y(0));
  SetColour(cr, kOrange);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);

  // Degree marks: longitude along the bottom, latitude up the left side.
  const double size = h * 0.075;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  for (int lon : {-90, 0, 90})
    CentredText(cr, std::to_string(lon) + "\u00b0", X(lon) + size * 1.3, h - size, size, false);
  for (int lat : {60, 30, -30, -60})
  {
    // std::to_string writes no plus sign, so it is added for positive latitudes.
    std::string label = lat > 0 ? "+" : "";
    label += std::to_string(lat);
    label += "\u00b0";
    LeftText(cr, label, 2, Y(lat) - size * 0.9, size, false);
  }
  // Inset by half a pixel so the 1-pixel border covers the outermost pixels exactly.
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void DrawLogo(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  const double s = std::min(w, h);
  // The emblem uses radius 0.47 of the smaller side and a horizon at 0.12 r below centre, leaving
  // room for the texts below.
  Emblem(cr, w / 2.0, h / 2.0, s * 0.47, 0.12);
  ShadowedText(cr, "Pantor360", w / 2.0, h / 2.0 + s * 0.2, s * 0.112, kWhite);
  cairo_set_source_rgba(cr, kSky.r, kSky.g, kSky.b, 1);
  CentredText(cr, "360\u00b0 CAMERA", w / 2.0, h / 2.0 + s * 0.3, s * 0.05, false);
}
}  // namespace resgen
