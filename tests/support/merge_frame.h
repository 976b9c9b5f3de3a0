// Merge settings for a frame laid out as the render effect lays it out: the eye parts of the frame, then the
// cube faces of a layout in each eye (cubemapLayout >= 0) or one face over the whole eye. The stereo mode
// flags are left off for the caller.
#pragma once

#include "c4d_basecontainer.h"
#include "cubemap_layout.h"
#include "render_areas.h"
#include "stereo_merge.h"
#include "vppantor360cam.h"

inline MergeSettings FrameMergeSettings(Int32 w, Int32 h, Int32 eyes, Int32 cubemapLayout, Bool splitW, Bool splitH)
{
  MergeSettings s;
  s.currentArea = ImageRect::FromCorners(0, 0, w - 1, h - 1);
  s.eyeCount = eyes;
  for (Int32 e = 0; e < eyes; ++e)
    s.eyeAreas[e] = EyePartRect(s.currentArea, e, eyes, splitW, splitH);

  ImageArea faces[kCubeFaceCount];
  LayoutGrid cells;
  Vector gridSize;
  if (cubemapLayout >= 0)
  {
    BaseContainer settings;
    settings.SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, cubemapLayout);
    FillCubemapLayout(settings, false, nullptr, cells, gridSize);
  }
  LayoutFaceAreas(cubemapLayout >= 0, cells, gridSize, s.eyeAreas[0], faces);
  for (const ImageArea& face : faces)
    if (face.face >= 0)
      s.faceAreas[s.faceCount++] = face.rect;
  s.channelCount = s.eyeCount * s.faceCount;
  return s;
}
