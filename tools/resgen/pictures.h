// Every picture resgen makes: its file name, size and the function that draws it.
#pragma once

#include <cairo.h>

#include <span>

namespace resgen
{
// Draws onto a transparent ARGB surface of the picture's size.
using DrawFn = void (*)(cairo_t* cr, cairo_surface_t* surface, int w, int h);

struct Picture
{
  const char* file;  // ".tif" files are written as TIFF, ".png" files as PNG
  int width;
  int height;
  DrawFn draw;
};

std::span<const Picture> AllPictures();

// icons.cpp: 64x64 tag and command icons.
void DrawTagIcon(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawTagOffIcon(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawFisheyeIcon(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawPanoramaIcon(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawCylinderIcon(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawSkyboxIcon(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawHelpIcon(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawSceneIcon(cairo_t* cr, cairo_surface_t* surface, int w, int h);

// tiles.cpp: the face pictures; the face letter comes from the template argument.
template <char Face>
void DrawSideImage(cairo_t* cr, cairo_surface_t* surface, int w, int h);
template <char Face>
void DrawCubeTile(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawEmptyCubeTile(cairo_t* cr, cairo_surface_t* surface, int w, int h);

// banners.cpp: headers, XY pad maps and the render effect's logo.
void DrawHeader(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawHeaderLight(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawDomeMap(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawPanoramaMap(cairo_t* cr, cairo_surface_t* surface, int w, int h);
void DrawLogo(cairo_t* cr, cairo_surface_t* surface, int w, int h);
}  // namespace resgen
