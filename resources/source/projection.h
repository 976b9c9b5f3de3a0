// Projection mappings and range maths shared by the camera tag and the render engine.
//
// Image coordinates (u, v, w): u from 0 at the left to 1 at the right edge of an image area,
// v from 0 at the top to 1 at the bottom; w is carried along. Directions are unit vectors in
// camera axes: x right, y up, z forward. Angles are in radians.
//
// The mappings run once per pixel on every render thread: pure, inline, no allocation.
#pragma once

#include <cmath>

#include "c4d_basecontainer.h"
#include "c4d_basictypes.h"
#include "c4d_vector.h"

// Below this input span MapRange answers outMin (2^-23).
constexpr Float kMapRangeMinSpan = 1.1920928955078125e-07;
// Radius in normalised image units beyond which a clipped fisheye gives no ray.
constexpr Float kFisheyeClipRadius = 1.01;

// ---------------------------------------------------------------------------------------------
// Range maths

// x from [inMin, inMax] linearly onto [outMin, outMax]; clamp limits it to the output span.
inline Float MapRange(Float x, Float inMin, Float inMax, Float outMin, Float outMax, Bool clamp)
{
  if (std::fabs(inMax - inMin) < kMapRangeMinSpan)
    return outMin;
  const Float r = (x - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
  if (!clamp)
    return r;
  if (outMin <= outMax)
    return r > outMax ? outMax : (outMin < r ? r : outMin);
  return r < outMax ? outMax : (outMin > r ? r : outMin);
}

// a at t = 0 to b at t = 1.
constexpr Float Lerp(Float a, Float b, Float t)
{
  return (b - a) * t + a;
}

// Angle into [0, 2pi), one turn per step: for angles of a few turns (atan2 results).
// Not-a-number passes through; an infinite angle is returned unchanged.
Float WrapAngle(Float angle);

// WrapAngle on x and y; z unchanged.
Vector WrapAngles(Vector angles);

// ---------------------------------------------------------------------------------------------
// Image circle

// (u, v) onto [-1, 1] with y up: true outside the unit circle; a point on the circle is inside.
inline Bool IsOutsideCircle(Vector uv)
{
  const Float x = 2.0 * uv.x - 1.0;
  const Float y = 2.0 * (1.0 - uv.y) - 1.0;
  return std::sqrt(x * x + y * y) > 1.0;
}

// ---------------------------------------------------------------------------------------------
// Fisheye (equidistant): the circle of radius 1 spans fov, v = 0 is up (+y)

// (u, v) -> direction; with clip, (0, 0, 0) beyond radius 1.01 ("no ray"). w is ignored.
inline Vector FisheyeUVToDirection(Vector uv, Float fov, Bool clip)
{
  const Float x = 2.0 * uv.x - 1.0;
  const Float y = 2.0 * (1.0 - uv.y) - 1.0;
  const Float r = std::sqrt(x * x + y * y);
  if (clip && r > kFisheyeClipRadius)
    return Vector(0.0, 0.0, 0.0);
  const Float phi = std::atan2(y, x);
  const Float theta = fov * 0.5 * r;
  const Float sinTheta = std::sin(theta);
  return Vector(std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, std::cos(theta));
}

// (u, v) -> direction for a 180-degree fisheye.
inline Vector Fisheye180UVToDirection(Vector uv, Bool clip)
{
  return FisheyeUVToDirection(uv, PI, clip);
}

// Direction -> (u, v, 0.5) with v running upward: FisheyeUVToDirection(u, v) comes back as (u, 1 - v).
inline Vector DirectionToFisheyeUV(Vector d, Float fov)
{
  const Float phi = std::atan2(d.y, d.x);
  const Float theta = std::atan2(std::sqrt(d.x * d.x + d.y * d.y), d.z);
  const Float rho = theta / (fov * 0.5);
  return Vector((std::cos(phi) * rho + 1.0) * 0.5, (std::sin(phi) * rho + 1.0) * 0.5, 0.5);
}

// Direction -> (u, v, 0.5) for a 180-degree fisheye.
inline Vector DirectionToFisheye180UV(Vector d)
{
  return DirectionToFisheyeUV(d, PI);
}

// ---------------------------------------------------------------------------------------------
// Equirectangular (360 panorama) around the z axis: v = 0 is the pole +z, v = 1 the pole -z

// (u, v) -> direction; at v = 0.5, u = 0.75 is +x, 0.5 is -y, 0.25 is -x, 0 is +y. w is ignored.
inline Vector EquirectUVToDirection(Vector uv)
{
  const Float a = 1.0 - uv.x - 0.25;
  const Float theta = uv.y * PI;
  const Float phi = a * PI2;
  const Float sinTheta = std::sin(theta);
  return Vector(std::cos(phi) * sinTheta, -(std::sin(phi) * sinTheta), std::cos(theta));
}

// Direction -> (u, v, 0) with u in (0, 1]; EquirectUVToDirection(u, v) comes back as
// (u + 0.25 reduced into (0, 1], 1 - v): the stereo-map sampling's own panorama axes.
inline Vector DirectionToEquirectUV(Vector d)
{
  const Float alpha = std::atan2(d.x, d.y);
  const Float theta = d.z >= 1.0 ? 0.0 : (d.z <= -1.0 ? PI : std::acos(d.z));
  Float u = 1.0 - (alpha / PI2 - 0.25);
  if (u > 1.0)
    u -= 1.0;
  return Vector(u, 1.0 - theta / PI, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Tag settings (the PantorTag container; a missing entry reads 0)

// True for the fisheye projection with its fulldome switch at 1.
Bool IsFulldome(const BaseContainer& tag);

// The tag's stereo offset mode (PANTORTAG_STEREO_OFFSET_MODE).
Int32 GetStereoOffsetMode(const BaseContainer& tag);
