// Parameters of the host's own scene objects, read by the host's shading (not part of the plug-in API).
#pragma once

#include "c4d_basictypes.h"

namespace hostrt
{
enum : Int32
{
  // Every geometric object: a simple material.
  OBJECT_COLOR = 1200,          // Vector, linear RGB in 0..1
  OBJECT_CHECKER = 1201,        // Bool, checker pattern of OBJECT_COLOR and OBJECT_CHECKER_COLOR
  OBJECT_CHECKER_COLOR = 1202,  // Vector
  OBJECT_CHECKER_SIZE = 1203,   // Float, edge of one checker square in scene units

  SPHERE_RADIUS = 1110,  // Float
  CUBE_SIZE = 1100,      // Vector, edge lengths
  PLANE_WIDTH = 1100,    // Float, along X
  PLANE_HEIGHT = 1101,   // Float, along Z (the plane lies in XZ, facing +Y)

  SKY_COLOR = 1300,          // Vector, colour of rays that hit nothing
  SKY_HORIZON_COLOR = 1301,  // Vector, blended towards at the horizon
  SKY_AMBIENT = 1302,        // Float, share of a surface's colour lit without the sun (0.15 when absent)

  LIGHT_COLOR = 1400,       // Vector
  LIGHT_BRIGHTNESS = 1401,  // Float
};
}  // namespace hostrt
