#include "projection.h"

// The description header shares its name with the tag class header in source/.
#include "tpantortag.h"

Float WrapAngle(Float angle)
{
  if (std::isinf(angle))
    return angle;
  while (angle >= PI2)
    angle += -PI2;
  while (angle < 0.0)
    angle += PI2;
  // A tiny negative angle rounds up to 2pi itself, which is the angle 0.
  return angle >= PI2 ? 0.0 : angle;
}

Vector WrapAngles(Vector angles)
{
  return Vector(WrapAngle(angles.x), WrapAngle(angles.y), angles.z);
}

Bool IsFulldome(const BaseContainer& tag)
{
  return tag.GetInt32(PANTORTAG_PROJECTION) == PANTORTAG_PROJECTION_FISHEYE &&
         tag.GetInt32(PANTORTAG_FISHEYE_FULLDOME) == 1;
}

Int32 GetStereoOffsetMode(const BaseContainer& tag)
{
  return tag.GetInt32(PANTORTAG_STEREO_OFFSET_MODE);
}
