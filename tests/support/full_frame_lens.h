// A lens over a whole width x height channel of one projection, as the render effect prepares it for a mono
// channel: the area, eye and face rectangles over the frame (left eye, left face), the pixel size in single
// precision, the ten-pixel edge margin, the full horizontal range and the projection's field of view (180
// degrees for the fisheye, 360 otherwise). Tests and benchmarks change what their case needs.
#pragma once

#include "lens.h"

inline LensState FullFrameLens(LensProjection projection, Int32 width, Int32 height)
{
  LensState lens;
  lens.active = true;
  lens.projection = projection;
  lens.area = ImageRect::FromCorners(0, 0, width - 1, height - 1);
  lens.eye.rect = lens.area;
  lens.eye.face = 0;
  lens.face.rect = lens.area;
  lens.face.face = PANTOR360CAM_FACE_LEFT;
  lens.pixelSize = Vector(double(1.0f / float(width)), double(1.0f / float(height)), 0.0);
  lens.edgeMargin = 10;
  lens.fov = projection == LensProjection::Fisheye ? PI : PI2;
  lens.rangeStart = 0.0;
  lens.rangeEnd = 1.0;
  return lens;
}
