// Render effect: the custom lens hooks. They run on every render thread and read only `lens`.
#include "Pantor360CamVP.h"

void Pantor360CamVP::CreateRay(Ray* dst, Float x, Float y)
{
  LensRay ray;
  if (!dst || !ComputeLensRay(lens, x, y, ray))
    return;
  dst->p = ray.origin;
  dst->v = ray.direction;
}

Vector Pantor360CamVP::ComputeRayDirection(Vector& uvw) const
{
  return ::ComputeRayDirection(lens, uvw);
}

void Pantor360CamVP::ExecutePixel(BaseVideoPost*, PixelPost* pp, Int32 x, Int32, Int32)
{
  if (!pp || !pp->col || !IsMaskedPixel(lens, x, pp->line))
    return;
  // Black, and opaque where the pixel has an alpha component.
  pp->col[0] = 0.0f;
  pp->col[1] = 0.0f;
  pp->col[2] = 0.0f;
  if (pp->comp > 3)
    pp->col[3] = 1.0f;
}

void Pantor360CamVP::ExecuteLine(BaseVideoPost*, PixelPost*)
{
}
