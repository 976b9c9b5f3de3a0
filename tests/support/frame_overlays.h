// Overlay settings for a fisheye frame of width x height pixels, as the render effect gathers them for a render
// pass: the frame's area, its smaller side and the corner squares outside its image circle. Everything else is
// left at its default for the caller.
#pragma once

#include "image_area.h"
#include "overlays.h"

inline OverlaySettings FrameOverlays(Int32 width, Int32 height)
{
  OverlaySettings s;
  s.currentArea = ImageRect::FromCorners(0, 0, width - 1, height - 1);
  s.minimumSide = s.currentArea.minSide;
  const ImageCircleCorners corners = CornersOutsideImageCircle(s.currentArea);
  s.cornerSize = corners.size;
  s.logoCorner = corners.bottomRight;
  return s;
}
