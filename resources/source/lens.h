// The custom lens: pixel position -> camera ray in the chosen projection, and the pixel mask.
//
// The render effect gathers everything the per-pixel calls read into a LensState before a channel's
// pixels are requested; the calls below only read it. No allocation, no lock.
#pragma once

#include <algorithm>
#include <cmath>

#include "image_area.h"
#include "projection.h"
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
  // Pixel positions beyond which no sample gets a ray (ReachOf the three above); nothing is reached until set.
  Float reachLeft = 0.0, reachTop = 0.0, reachRight = -1.0, reachBottom = -1.0;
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

// Sets the lens's reach from its area, pixel size and edge margin: the area grown by the edge margin and one
// pixel of slack, so that rounding never turns away a sample the exact test in (u, v) would keep. Most
// pixels of a channel that renders one area of several lie outside it; those beyond the reach are turned
// away with four comparisons, before any division.
inline void SetLensReach(LensState& lens)
{
  const ImageRect& a = lens.area;
  const Float spanX = Float(std::max(a.width - 1, 1)), spanY = Float(std::max(a.height - 1, 1));
  const Float slackX = lens.edgeMargin * lens.pixelSize.x * spanX + 1.0;
  const Float slackY = lens.edgeMargin * lens.pixelSize.y * spanY + 1.0;
  lens.reachLeft = a.start.x - slackX;
  lens.reachRight = a.start.x + spanX + slackX;
  lens.reachTop = a.start.y - slackY;
  lens.reachBottom = a.start.y + spanY + slackY;
}

struct LensRay
{
  Vector origin;
  Vector direction;  // (0, 0, 0): no ray
};

namespace lens_detail
{
// The fulldome and the panorama axes turn by a quarter about X: (x, y, z) -> (x, z, -y), written out as
// MatrixRotX(pi/2) applied to d, with the cosine the maths library gives for pi/2.
inline const Float kQuarterCos = std::cos(PI05);
inline const Float kQuarterSin = std::sin(PI05);
inline Vector QuarterTurnX(const Vector& d)
{
  return Vector(d.x, kQuarterCos * d.y + kQuarterSin * d.z, -kQuarterSin * d.y + kQuarterCos * d.z);
}

// x from [0, 1] onto [a, b], as MapRange does it for that input range.
inline Float MapUnit(Float x, Float a, Float b)
{
  return x * (b - a) + a;
}

// An area's flips and turn; most areas have neither.
inline void ApplyAreaTransform(const ImageArea& area, Vector& uvw)
{
  if (area.flipX || area.flipY || area.rotation == 90 || area.rotation == 180 || area.rotation == 270)
    uvw = area.TransformUV(uvw);
}

// Camera-space view direction of a cube face at (u, v), before the quarter turn.
inline Vector CubeFaceVector(Int32 face, Float u, Float v)
{
  switch (face)
  {
    case PANTOR360CAM_FACE_LEFT: return Vector(-1.0, 1.0 - 2.0 * u, 1.0 - 2.0 * v);
    case PANTOR360CAM_FACE_RIGHT: return Vector(1.0, 2.0 * u - 1.0, 1.0 - 2.0 * v);
    case PANTOR360CAM_FACE_DOWN: return Vector(2.0 * u - 1.0, 2.0 * v - 1.0, -1.0);
    case PANTOR360CAM_FACE_UP: return Vector(2.0 * u - 1.0, 1.0 - 2.0 * v, 1.0);
    case PANTOR360CAM_FACE_BACK: return Vector(1.0 - 2.0 * u, 1.0, 1.0 - 2.0 * v);
    case PANTOR360CAM_FACE_FRONT: return Vector(2.0 * u - 1.0, -1.0, 1.0 - 2.0 * v);
    default: return Vector();
  }
}
}  // namespace lens_detail

// Whether (u, v) lies further than the edge margin outside the area: such samples get no ray.
inline Bool IsBeyondEdgeMargin(const LensState& lens, const Vector& uvw)
{
  const Float mu = lens.edgeMargin * lens.pixelSize.x;
  const Float mv = lens.edgeMargin * lens.pixelSize.y;
  return uvw.x < -mu || uvw.x > 1.0 + mu || uvw.y < -mv || uvw.y > 1.0 + mv;
}

// The camera-space unit direction for (u, v, w), or (0, 0, 0) when the sample gets no ray.
// uvw comes back remapped (stereo shift, the areas' turns and flips, range mappings).
inline Vector ComputeRayDirection(const LensState& lens, Vector& uvw)
{
  if (IsBeyondEdgeMargin(lens, uvw))
    return Vector();

  // Horizontal parallax shift of stereo panoramas, half to each side, wrapping across the seam.
  if (lens.stereoShift != 0 && lens.stereo)
  {
    const Float side = lens.eye.face == 0 ? -0.5 : 0.5;
    uvw.x += lens.stereoShift * side * lens.pixelSize.x;
    if (uvw.x < 0.0)
      uvw.x += 1.0;
    else if (uvw.x > 1.0)
      uvw.x -= 1.0;
  }

  // The face's turn, then the eye's side-by-side mirrors, act inside the current area.
  lens_detail::ApplyAreaTransform(lens.face, uvw);
  lens_detail::ApplyAreaTransform(lens.eye, uvw);

  switch (lens.projection)
  {
    case LensProjection::Fisheye:
    {
      // Equidistant fisheye; the clip gives no ray beyond the circle unless the mask is off.
      Vector d = FisheyeUVToDirection(uvw, lens.fov, lens.maskMode != 2);
      if (lens.stereo && lens.fulldome)
        d = lens_detail::QuarterTurnX(d);
      return d;
    }
    case LensProjection::Panorama:
      // Equirectangular, optionally limited to the horizontal field of view and the latitudes.
      if (lens.customRange)
      {
        uvw.x = lens_detail::MapUnit(uvw.x, lens.rangeStart, lens.rangeEnd);
        uvw.y = 1.0 - lens_detail::MapUnit(1.0 - uvw.y, lens.rangeLow, lens.rangeHigh);
      }
      return lens_detail::QuarterTurnX(EquirectUVToDirection(uvw));
    case LensProjection::Cylindrical:
      // Cylinder: the horizon row of the equirectangular mapping; origins slide along the axis.
      if (lens.cylinderTurned)
      {
        uvw.y = lens_detail::MapUnit(uvw.y, 2.0 * lens.rangeStart, 2.0 * lens.rangeEnd) - 0.5;
        return lens_detail::QuarterTurnX(EquirectUVToDirection(Vector(0.5, uvw.y, 0.0)));
      }
      uvw.x = lens_detail::MapUnit(uvw.x, lens.rangeStart, lens.rangeEnd);
      return lens_detail::QuarterTurnX(EquirectUVToDirection(Vector(uvw.x, 0.5, 0.0)));
    case LensProjection::Cubemap:
      // A 90-degree view through the current cube face.
      return lens_detail::QuarterTurnX(lens_detail::CubeFaceVector(lens.face.face, uvw.x, uvw.y).GetNormalized());
    case LensProjection::None:
      break;
  }
  return Vector();
}

// The world ray for the pixel position (x, y) of the image; false (and the ray untouched) when the
// lens is inactive.
inline Bool ComputeLensRay(const LensState& lens, Float x, Float y, LensRay& ray)
{
  if (!lens.active)
    return false;

  // Most pixels of a channel that renders one area of several lie outside it. Those a pixel or more
  // beyond the edge margin are turned away in pixels, without the divisions; the pixel of slack keeps
  // the rounding of either test from mattering, so the test in (u, v) decides every pixel nearer.
  const Bool farOutside = x < lens.reachLeft || x > lens.reachRight || y < lens.reachTop || y > lens.reachBottom;

  // Pixel position -> (u, v) across the current area.
  const ImageRect& a = lens.area;
  Vector uvw;
  if (!farOutside)
    uvw = Vector((x - a.start.x) / Float(std::max(a.width - 1, 1)), (y - a.start.y) / Float(std::max(a.height - 1, 1)), 0.0);
  const Vector d = farOutside ? Vector() : ComputeRayDirection(lens, uvw);
  if (d.IsZero())
  {
    ray.origin = Vector();
    ray.direction = Vector();
    return true;
  }

  // Cylinder rays start along its axis, the top row at +h/2.
  Vector offset;
  if (lens.projection == LensProjection::Cylindrical)
  {
    const Float h = lens.cylinderHeight;
    if (lens.cylinderTurned)
      offset.x = lens_detail::MapUnit(uvw.x, -h * 0.5, h * 0.5);
    else
      offset.y = lens_detail::MapUnit(uvw.y, h * 0.5, -h * 0.5);
  }

  if (lens.stereo)
  {
    // The eye's position follows the ray's direction; the offset stays in world axes.
    const Float s = lens.stereoFactor ? lens.stereoFactor(lens.stereoContext, d) : 1.0;
    Vector origin, direction;
    ComputeEyeRay(lens.eyeFrame, d, lens.stereoOffsetMode, lens.fulldome, lens.zeroParallax, lens.eyeSeparation, s,
                  origin, direction);
    ray.origin = origin + offset;
    ray.direction = direction;
    return true;
  }
  ray.origin = lens.projection == LensProjection::Cylindrical ? lens.camera * offset : lens.camera.off;
  ray.direction = lens.camera.TransformVector(d);
  return true;
}

// Whether the finished pixel at (x, y) is painted black: outside an editor preview's picture area, or
// outside the fisheye image circle with the circle mask.
inline Bool IsMaskedPixel(const LensState& lens, Int32 x, Int32 y)
{
  // Only an editor preview and the fisheye circle mask paint pixels: every other pixel is left alone
  // without working out where it lies.
  const Bool circleMask = lens.projection == LensProjection::Fisheye && lens.maskMode == 0;
  if (!lens.active || !(lens.editorPreview || circleMask))
    return false;
  const ImageRect& a = lens.eye.rect;
  const Float u = (x - a.start.x) / Float(std::max(a.width - 1, 1));
  const Float v = (y - a.start.y) / Float(std::max(a.height - 1, 1));
  if (lens.editorPreview && (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0))
    return true;
  return circleMask && IsOutsideCircle(Vector(u, v, 0.0));
}
