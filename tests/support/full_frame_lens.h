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
  SetLensReach(lens);
  lens.fov = projection == LensProjection::Fisheye ? PI : PI2;
  lens.rangeStart = 0.0;
  lens.rangeEnd = 1.0;
  return lens;
}

// Makes lens the lens of one eye (0 left, 1 right) of a stereo pair 6.5 units apart on the camera's X axis, with
// the given offset mode and the distance at which the eyes converge (0: they do not).
inline void SetStereoEye(LensState& lens, Int32 eyeIndex, Int32 offsetMode, Float zeroParallax)
{
  lens.stereo = true;
  lens.eyeSeparation = 6.5;
  lens.zeroParallax = zeroParallax;
  lens.stereoOffsetMode = offsetMode;
  ImageArea eye;
  eye.m = lens.camera * MatrixMove(Vector(eyeIndex == 0 ? -3.25 : 3.25, 0.0, 0.0));
  eye.name = String::IntToString(eyeIndex);
  eye.face = eyeIndex;
  lens.eye.face = eyeIndex;
  lens.eyeFrame = PrepareEyeFrame(lens.camera, eye);
}
