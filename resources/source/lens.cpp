// The custom lens.
#include "lens.h"

#include <algorithm>

#include "projection.h"

namespace
{
// The fulldome and the panorama axes turn by a quarter about X: (x, y, z) -> (x, z, -y).
const Matrix kQuarterTurnX = MatrixRotX(PI05);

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
}  // namespace

Vector ComputeRayDirection(const LensState& lens, Vector& uvw)
{
  // Samples further than the edge margin outside the area get no ray.
  const Float mu = lens.edgeMargin * lens.pixelSize.x;
  const Float mv = lens.edgeMargin * lens.pixelSize.y;
  if (uvw.x < -mu || uvw.x > 1.0 + mu || uvw.y < -mv || uvw.y > 1.0 + mv)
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
  uvw = lens.face.TransformUV(uvw);
  uvw = lens.eye.TransformUV(uvw);

  switch (lens.projection)
  {
    case LensProjection::Fisheye:
    {
      // Equidistant fisheye; the clip gives no ray beyond the circle unless the mask is off.
      Vector d = FisheyeUVToDirection(uvw, lens.fov, lens.maskMode != 2);
      if (lens.stereo && lens.fulldome)
        d = kQuarterTurnX * d;
      return d;
    }
    case LensProjection::Panorama:
      // Equirectangular, optionally limited to the horizontal field of view and the latitudes.
      if (lens.customRange)
      {
        uvw.x = MapRange(uvw.x, 0.0, 1.0, lens.rangeStart, lens.rangeEnd, false);
        uvw.y = 1.0 - MapRange(1.0 - uvw.y, 0.0, 1.0, lens.rangeLow, lens.rangeHigh, false);
      }
      return kQuarterTurnX * EquirectUVToDirection(uvw);
    case LensProjection::Cylindrical:
      // Cylinder: the horizon row of the equirectangular mapping; origins slide along the axis.
      if (lens.cylinderTurned)
      {
        uvw.y = MapRange(uvw.y, 0.0, 1.0, 2.0 * lens.rangeStart, 2.0 * lens.rangeEnd, false) - 0.5;
        return kQuarterTurnX * EquirectUVToDirection(Vector(0.5, uvw.y, 0.0));
      }
      uvw.x = MapRange(uvw.x, 0.0, 1.0, lens.rangeStart, lens.rangeEnd, false);
      return kQuarterTurnX * EquirectUVToDirection(Vector(uvw.x, 0.5, 0.0));
    case LensProjection::Cubemap:
      // A 90-degree view through the current cube face.
      return kQuarterTurnX * CubeFaceVector(lens.face.face, uvw.x, uvw.y).GetNormalized();
    case LensProjection::None:
      break;
  }
  return Vector();
}

Bool ComputeLensRay(const LensState& lens, Float x, Float y, LensRay& ray)
{
  if (!lens.active)
    return false;

  // Pixel position -> (u, v) across the current area.
  const ImageRect& a = lens.area;
  Vector uvw((x - a.start.x) / Float(std::max(a.width - 1, 1)), (y - a.start.y) / Float(std::max(a.height - 1, 1)), 0.0);
  const Vector d = ComputeRayDirection(lens, uvw);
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
      offset.x = MapRange(uvw.x, 0.0, 1.0, -h * 0.5, h * 0.5, false);
    else
      offset.y = MapRange(uvw.y, 0.0, 1.0, h * 0.5, -h * 0.5, false);
  }

  if (lens.stereo)
  {
    // The eye's position follows the ray's direction; the offset stays in world axes.
    const Float s = lens.stereoFactor ? lens.stereoFactor(lens.stereoContext, d) : 1.0;
    Vector convergence, toeAxis;
    const Matrix m = ComputeEyeMatrix(lens.eyeFrame, d, lens.stereoOffsetMode, lens.fulldome, lens.zeroParallax,
                                      lens.eyeSeparation, s, convergence, toeAxis);
    ray.origin = m.off + offset;
    ray.direction = m.TransformVector(d);
    return true;
  }
  ray.origin = lens.camera * offset;
  ray.direction = lens.camera.TransformVector(d);
  return true;
}

Bool IsMaskedPixel(const LensState& lens, Int32 x, Int32 y)
{
  if (!lens.active)
    return false;
  const ImageRect& a = lens.eye.rect;
  const Float u = (x - a.start.x) / Float(std::max(a.width - 1, 1));
  const Float v = (y - a.start.y) / Float(std::max(a.height - 1, 1));
  if (lens.editorPreview && (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0))
    return true;
  return lens.projection == LensProjection::Fisheye && lens.maskMode == 0 && IsOutsideCircle(Vector(u, v, 0.0));
}
