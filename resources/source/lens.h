// The custom lens: pixel position -> camera ray in the chosen projection, and the pixel mask.
//
// The render effect gathers everything the per-pixel calls read into a LensState before a channel's
// pixels are requested; the calls below only read it. No allocation, no lock.
#pragma once

#include "image_area.h"
#include "stereo_eye.h"

enum class LensProjection : Int32
{
  None,
  Fisheye,
  Panorama,
  Cylindrical,
  Cubemap,
};

struct LensState
{
  Bool active = false;
  LensProjection projection = LensProjection::None;
  Bool editorPreview = false;
  Bool stereo = false;

  ImageRect area;           // pixels of the current channel
  Vector pixelSize;         // (1/width, 1/height, 0) of the area
  Int32 edgeMargin = 0;     // pixels beyond the area that still get rays
  ImageArea face;           // current face area: its CubeFace, turn and flips
  ImageArea eye;            // current eye area: eye index, eye camera, flips

  Float fov = 0.0;          // field of view of the projection
  Float rangeStart = 0.0;   // part of u that the horizontal field of view covers
  Float rangeEnd = 0.0;
  Float rangeLow = 0.0;     // custom panorama latitudes mapped to [0, 1]
  Float rangeHigh = 0.0;
  Bool customRange = false;
  Bool cylinderTurned = false;
  Float cylinderHeight = 0.0;
  Int32 maskMode = 0;       // 0 circle, 1 image, 2 none

  Int32 stereoShift = 0;    // pixels
  Bool fulldome = false;
  Float eyeSeparation = 0.0;
  Float zeroParallax = 0.0; // 0 when the eyes do not converge
  Int32 stereoOffsetMode = 0;

  Matrix camera;            // the render camera's global matrix
  EyeFrame eyeFrame;        // the current eye, prepared for the channel

  // Stereo-map factor for a direction; null means full separation (1).
  Float (*stereoFactor)(const void* context, const Vector& d) = nullptr;
  const void* stereoContext = nullptr;
};

struct LensRay
{
  Vector origin;
  Vector direction;  // (0, 0, 0): no ray
};

// The camera-space unit direction for (u, v, w), or (0, 0, 0) when the sample gets no ray.
// uvw comes back remapped (stereo shift, the areas' turns and flips, range mappings).
Vector ComputeRayDirection(const LensState& lens, Vector& uvw);

// The world ray for the pixel position (x, y) of the image; false (and the ray untouched) when the
// lens is inactive.
Bool ComputeLensRay(const LensState& lens, Float x, Float y, LensRay& ray);

// Whether the finished pixel at (x, y) is painted black: outside an editor preview's picture area, or
// outside the fisheye image circle with the circle mask.
Bool IsMaskedPixel(const LensState& lens, Int32 x, Int32 y);
