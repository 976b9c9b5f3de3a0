#include "image_area.h"

#include <algorithm>
#include <cmath>

void ImageRect::Update()
{
  // Inclusive pixel counts, truncated toward zero.
  width = Int32(end.x - start.x + 1.0);
  height = Int32(end.y - start.y + 1.0);
  minSide = std::min(width, height);
  size = Vector(Float(width), Float(height), 0.0);

  // The halves are taken in single precision, then widened.
  centre = Vector(Float(width * 0.5f) + start.x - 0.5, Float(height * 0.5f) + start.y - 0.5, 0.0);
  radius = Float(minSide * 0.5f);
  aspect = height != 0 ? Float(width) / Float(height) : 0.0;
}

ImageCircleCorners CornersOutsideImageCircle(const ImageRect& area)
{
  // The circle meets the square's diagonal at sin(45 degrees) of the radius from the centre.
  ImageCircleCorners corners;
  corners.size = area.radius - std::sin(PI / 4.0) * area.radius;
  corners.bottomRight = ImageRect::FromCorners(area.end.x - corners.size, area.end.y - corners.size, area.end.x,
                                               area.end.y);
  return corners;
}
