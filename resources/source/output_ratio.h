// Output aspect of the camera tag's projection: the width-to-height ratio the rendered image needs, mono and
// stereoscopic, with the texts the tag shows; and the render size that a resolution button offers.
#pragma once

#include <optional>
#include <string>

#include "c4d_basictypes.h"

// What the aspect depends on: the tag's projection settings, the render effect's layout and stereo merge, and
// the render settings' stereo switch.
struct AspectInputs
{
  Int32 projection = 0;        // PANTORTAG_PROJECTION
  Float hfov = 0.0;            // panorama fields of view (PanoramaFieldOfView)
  Float vfov = 0.0;
  Float cylinderFov = 0.0;     // PANTORTAG_CYLINDRICAL_FOV, _HEIGHT, _RADIUS
  Float cylinderHeight = 0.0;
  Float cylinderRadius = 0.0;
  Int32 cubemapLayout = 0;     // PANTOR360CAM_CUBEMAP_LAYOUT
  Bool effectEnabled = false;  // the render effect is not switched off
  Bool stereo = false;         // RDATA_STEREO
  Int32 stereoMode = 0;        // PANTOR360CAM_STEREO_MODE
  Int32 sideBySideLayout = 0;  // PANTOR360CAM_SIDE_BY_SIDE_LAYOUT
};

// The ratios (0 when there is none) and their texts ("4:3 (cross horizontal)"; empty when the ratio is not
// above 0). A text is always its ratio part, one blank and its note, either of which may be empty.
struct OutputAspect
{
  Float mono = 0.0;
  Float stereo = 0.0;
  std::string monoText;
  std::string stereoText;
};

struct FieldOfView
{
  Float horizontal;
  Float vertical;
};

// The panorama's fields of view: the custom range (hfov, latMax - latMin) or the full sphere (2pi, pi).
FieldOfView PanoramaFieldOfView(Bool custom, Float hfov, Float latMin, Float latMax);

// The aspect of the output image; everything 0 and empty while the render effect is switched off.
OutputAspect ComputeOutputAspect(const AspectInputs& in);

// The largest image side the resolution buttons write: the render settings take widths and heights from 1
// to 65536 pixels, and the host renders nothing larger.
constexpr Int32 kMaxRenderSide = 65536;

// A render size in pixels.
struct RenderSize
{
  Int32 width;
  Int32 height;
};

// The size with the target ratio that keeps the width (or the height) of width x height; the other side is
// rounded to the nearest pixel. None when the target is not a finite number above 0, or when the kept side or
// the new side would not be a pixel count from 1 to kMaxRenderSide.
std::optional<RenderSize> ResolutionForAspect(Float width, Float height, Float target, Bool keepWidth);
