// The icons of the tag (32x32, the size of the custom icon it shows) and of the commands (64x64), drawn in a
// 64-unit square scaled to the picture, on a transparent ground.
#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "pictures.h"

namespace resgen
{
namespace
{
void UseIconUnits(cairo_t* cr, int w, int h)
{
  cairo_scale(cr, w / 64.0, h / 64.0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

void VerticalGradient(cairo_t* cr, double y0, Rgb top, double y1, Rgb bottom)
{
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
}

// A sphere-like shading: light at the upper left, the given colour towards the rim.
void GlobeGradient(cairo_t* cr, double cx, double cy, double r, Rgb light, Rgb dark)
{
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.45, r * 0.1, cx, cy, r * 1.05);
  cairo_pattern_add_color_stop_rgb(g, 0, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(g, 1, dark.r, dark.g, dark.b);
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
}

// The camera of the tag: a dark body with a lens and a glass dome on top.
void DrawDomeCamera(cairo_t* cr)
{
  // Body.
  RoundedRect(cr, 8, 34, 48, 24, 5);
  VerticalGradient(cr, 34, {0.36, 0.38, 0.42}, 58, {0.14, 0.15, 0.18});
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.10);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);

  // Dome: the upper half of a globe with its meridians and parallels.
  const double cx = 32, cy = 36, r = 21;
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);
  cairo_close_path(cr);
  GlobeGradient(cr, cx, cy, r, {0.80, 0.92, 1.0}, kBlue);
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.65);
  cairo_set_line_width(cr, 1.1);
  for (double k : {0.0, 0.55, -0.55})
  {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, std::max(std::abs(k), 0.02) * r, r);
    cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
    cairo_restore(cr);
    cairo_stroke(cr);
  }
  for (double lat : {0.45, 0.95})
  {
    const double y = cy - r * std::sin(lat), half = r * std::cos(lat);
    cairo_move_to(cr, cx - half, y);
    cairo_line_to(cr, cx + half, y);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);
  SetColour(cr, kNavy);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // Dome ring where the glass meets the body.
  RoundedRect(cr, cx - r - 2, cy - 1.5, 2 * r + 4, 4, 1.5);
  cairo_set_source_rgb(cr, 0.62, 0.64, 0.68);
  cairo_fill(cr);

  // Lens on the front.
  cairo_arc(cr, 32, 48, 7, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.70, 0.72, 0.76);
  cairo_fill(cr);
  cairo_arc(cr, 32, 48, 5, 0, 2 * M_PI);
  GlobeGradient(cr, 32, 48, 5, {0.45, 0.65, 0.95}, {0.02, 0.04, 0.10});
  cairo_fill(cr);
  cairo_arc(cr, 30.3, 46.3, 1.3, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_fill(cr);

  // Recording light.
  cairo_arc(cr, 48.5, 42, 2.2, 0, 2 * M_PI);
  SetColour(cr, kOrange);
  cairo_fill(cr);
}
}  // namespace

void DrawTagIcon(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  UseIconUnits(cr, w, h);
  DrawDomeCamera(cr);
}

void DrawTagOffIcon(cairo_t* cr, cairo_surface_t* surface, int w, int h)
{
  UseIconUnits(cr, w, h);
  DrawDomeCamera(cr);
  GreyOut(surface, 0.75);
  // Strike-through with a light halo so it reads on dark and light backgrounds.
  cairo_move_to(cr, 10, 56);
  cairo_line_to(cr, 54, 10);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_set_line_width(cr, 8);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 0.85, 0.12, 0.12);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
}

void DrawFisheyeIcon(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  UseIconUnits(cr, w, h);
  const double c = 32, r = 26;
  cairo_arc(cr, c, c, r + 3, 0, 2 * M_PI);
  VerticalGradient(cr, 3, {0.50, 0.52, 0.56}, 61, {0.12, 0.13, 0.15});
  cairo_fill(cr);
  cairo_arc(cr, c, c, r, 0, 2 * M_PI);
  GlobeGradient(cr, c, c, r, kSky, kNavy);
  cairo_fill(cr);

  // A square grid pulled into the disc bends like a fisheye picture.
  auto toDisc = [&](double x, double y)
  { return std::pair{c + r * x * std::sqrt(1 - y * y / 2), c + r * y * std::sqrt(1 - x * x / 2)}; };
  cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
  cairo_set_line_width(cr, 1.2);
  for (int i = -2; i <= 2; ++i)
  {
    const double t = i / 3.0;
    for (int axis = 0; axis < 2; ++axis)
    {
      for (int s = 0; s <= 40; ++s)
      {
        const double u = -1 + s / 20.0;
        const auto [x, y] = axis == 0 ? toDisc(t, u) : toDisc(u, t);
        if (s == 0)
          cairo_move_to(cr, x, y);
        else
          cairo_line_to(cr, x, y);
      }
      cairo_stroke(cr);
    }
  }
  // Glass highlight.
  cairo_arc(cr, c, c, r - 4, M_PI * 1.05, M_PI * 1.45);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
}

void DrawPanoramaIcon(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  UseIconUnits(cr, w, h);
  const double x0 = 2, y0 = 12, pw = 60, ph = 30, horizon = y0 + 18;
  cairo_save(cr);
  RoundedRect(cr, x0, y0, pw, ph, 3);
  cairo_clip(cr);
  VerticalGradient(cr, y0, kBlue, horizon, kSky);
  cairo_paint(cr);
  // Sun and hills.
  cairo_arc(cr, 46, y0 + 8, 3.5, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 1.0, 0.82, 0.30);
  cairo_fill(cr);
  cairo_move_to(cr, x0, horizon);
  const double hills[] = {2, 11, 5, 9, 14, 6, 3, 10, 7, 2};
  for (int i = 0; i < 10; ++i)
    cairo_line_to(cr, x0 + (i + 0.5) * pw / 10, horizon - hills[i] * 0.6);
  cairo_line_to(cr, x0 + pw, horizon);
  cairo_line_to(cr, x0 + pw, y0 + ph);
  cairo_line_to(cr, x0, y0 + ph);
  cairo_close_path(cr);
  VerticalGradient(cr, horizon - 8, {0.36, 0.62, 0.36}, y0 + ph, {0.16, 0.34, 0.20});
  cairo_fill(cr);
  // Degree grid: one line every 45 degrees.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_set_line_width(cr, 0.8);
  for (int i = 1; i < 8; ++i)
  {
    cairo_move_to(cr, x0 + i * pw / 8, y0);
    cairo_line_to(cr, x0 + i * pw / 8, y0 + ph);
  }
  cairo_stroke(cr);
  cairo_move_to(cr, x0, horizon);
  cairo_line_to(cr, x0 + pw, horizon);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_restore(cr);
  RoundedRect(cr, x0, y0, pw, ph, 3);
  SetColour(cr, kNavy);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);

  // The strip wraps all the way round: an arrow underneath from the right end back to the left.
  cairo_save(cr);
  cairo_translate(cr, 32, 48);
  cairo_scale(cr, 26, 7);
  cairo_arc(cr, 0, 0, 1, 0.15 * M_PI, 0.85 * M_PI);
  cairo_restore(cr);
  SetColour(cr, kOrange);
  cairo_set_line_width(cr, 2.2);
  cairo_stroke(cr);
  cairo_move_to(cr, 3.5, 48.2);
  cairo_line_to(cr, 11.5, 49.5);
  cairo_line_to(cr, 6.5, 55.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawCylinderIcon(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  UseIconUnits(cr, w, h);
  const double cx = 32, rx = 21, ry = 7, top = 13, bottom = 51;
  auto ellipseArc = [&](double cy, double a0, double a1)
  {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
  };

  // Side wall with a band of panorama round it; the lid drawn last covers the straight top edge.
  auto wall = [&]
  {
    cairo_move_to(cr, cx + rx, top);
    cairo_line_to(cr, cx + rx, bottom);
    ellipseArc(bottom, 0, M_PI);  // right, through the front, to the left
    cairo_line_to(cr, cx - rx, top);
  };
  wall();
  cairo_close_path(cr);
  cairo_save(cr);
  cairo_clip(cr);
  // The wrapped picture: sky, a row of hills and ground, following the curve of the front.
  const double mid = (top + bottom) / 2 + 3;
  VerticalGradient(cr, top, kBlue, mid, kSky);
  cairo_paint(cr);
  auto curve = [&](double x) { return ry * std::sqrt(std::max(0.0, 1 - (x - cx) * (x - cx) / (rx * rx))); };
  cairo_move_to(cr, cx - rx, mid);
  for (int i = 0; i <= 42; ++i)
  {
    const double x = cx - rx + i * rx / 21;
    const double hill = 3.5 + 3.0 * std::sin(i * 0.32) + 1.5 * std::sin(i * 0.75 + 1);
    cairo_line_to(cr, x, mid + curve(x) - std::max(0.0, hill));
  }
  cairo_line_to(cr, cx + rx, bottom + ry);
  cairo_line_to(cr, cx - rx, bottom + ry);
  cairo_close_path(cr);
  VerticalGradient(cr, mid - 6, {0.36, 0.62, 0.36}, bottom + ry, {0.14, 0.30, 0.18});
  cairo_fill(cr);
  // Roundness: dark at both sides, a highlight left of the middle.
  cairo_pattern_t* g = cairo_pattern_create_linear(cx - rx, 0, cx + rx, 0);
  cairo_pattern_add_color_stop_rgba(g, 0.0, 0, 0, 0.1, 0.55);
  cairo_pattern_add_color_stop_rgba(g, 0.35, 1, 1, 1, 0.18);
  cairo_pattern_add_color_stop_rgba(g, 0.55, 1, 1, 1, 0.0);
  cairo_pattern_add_color_stop_rgba(g, 1.0, 0, 0, 0.1, 0.6);
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
  cairo_paint(cr);
  cairo_restore(cr);

  // Outline and the open top.
  wall();
  SetColour(cr, kNavy);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // The tube is open: inside, the back of the picture shows darker.
  ellipseArc(top, 0, 2 * M_PI);
  VerticalGradient(cr, top - ry, {0.10, 0.20, 0.40}, top + ry, {0.25, 0.42, 0.70});
  cairo_fill_preserve(cr);
  SetColour(cr, kNavy);
  cairo_stroke(cr);
}

void DrawSkyboxIcon(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  UseIconUnits(cr, w, h);
  // The unfolded cube: U above F, then L F R B across, D below F.
  struct Cell
  {
    char face;
    int col, row;
  };
  const Cell cells[] = {{'U', 1, 0}, {'L', 0, 1}, {'F', 1, 1}, {'R', 2, 1}, {'B', 3, 1}, {'D', 1, 2}};
  const double s = 15, x0 = 2, y0 = 9.5;
  for (const Cell& c : cells)
  {
    const double x = x0 + c.col * s, y = y0 + c.row * s;
    cairo_rectangle(cr, x, y, s, s);
    const Rgb colour = FaceColour(c.face);
    VerticalGradient(cr, y, Mix(colour, kWhite, 0.25), y + s, colour);
    cairo_fill_preserve(cr);
    SetColour(cr, kNavy);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    SetColour(cr, kWhite);
    CentredText(cr, std::string(1, c.face), x + s / 2, y + s / 2, 9);
  }
}

void DrawHelpIcon(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  UseIconUnits(cr, w, h);
  cairo_arc(cr, 32, 32, 28, 0, 2 * M_PI);
  GlobeGradient(cr, 32, 32, 28, {0.50, 0.75, 1.0}, {0.08, 0.28, 0.66});
  cairo_fill_preserve(cr);
  SetColour(cr, kNavy);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  ShadowedText(cr, "?", 32, 33, 40, kWhite);
}

void DrawSceneIcon(cairo_t* cr, cairo_surface_t*, int w, int h)
{
  UseIconUnits(cr, w, h);
  auto stripes = [&](double x, double y, double bw, double bh)
  {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, bw, bh);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
    for (double sx = x - bh; sx < x + bw; sx += 12)
    {
      cairo_move_to(cr, sx, y + bh);
      cairo_line_to(cr, sx + bh, y);
      cairo_line_to(cr, sx + bh + 6, y);
      cairo_line_to(cr, sx + 6, y + bh);
      cairo_close_path(cr);
    }
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, x, y, bw, bh);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  };

  // Slate.
  RoundedRect(cr, 8, 28, 48, 30, 3);
  VerticalGradient(cr, 28, {0.30, 0.31, 0.34}, 58, {0.12, 0.12, 0.14});
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  stripes(8, 28, 48, 8);
  // Chalk lines on the slate.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
  cairo_set_line_width(cr, 1.5);
  for (double y : {42.0, 47.5, 53.0})
  {
    cairo_move_to(cr, 13, y);
    cairo_line_to(cr, y == 53.0 ? 34 : 51, y);
  }
  cairo_stroke(cr);
  // The clapper stick, opened at the hinge on the left.
  cairo_save(cr);
  cairo_translate(cr, 8, 26);
  cairo_rotate(cr, -0.32);
  stripes(0, -8, 48, 8);
  cairo_restore(cr);
  cairo_arc(cr, 9.5, 26.5, 2.4, 0, 2 * M_PI);
  SetColour(cr, kOrange);
  cairo_fill(cr);
}
}  // namespace resgen
