#include "output_ratio.h"

#include <cmath>

namespace
{
// Degrees per radian as the single-precision value the full-range test uses.
constexpr Float kDegreesPerRadian = 57.295780181884766;

// Projection kinds and render-effect values the aspect depends on (PANTORTAG_PROJECTION,
// PANTOR360CAM_STEREO_MODE, PANTOR360CAM_SIDE_BY_SIDE_LAYOUT).
enum : Int32
{
  kPanorama = 0,
  kFisheye = 1,
  kCylindrical = 2,
  kCubemap = 3,
  kSideBySide = 1,
  kSingleEye = 3,
  kLayoutHorizontal = 0,
  kLayoutVertical = 1,
};

// An output of fixed aspect: the mono ratio and its text, and the texts of the stereo image with both eyes
// side by side or one over the other. The stereo texts name the doubled side and are not reduced.
struct FixedAspect
{
  Float ratio;
  const char* ratioText;
  const char* note;
  const char* sideBySideText;
  const char* overUnderText;
};

constexpr FixedAspect kFullPanorama = {2.0, "2:1", "", "4:1", "1:1"};
constexpr FixedAspect kFisheyeFrame = {1.0, "1:1", "", "2:1", "1:2"};

// The cubemap layouts in the order of PANTOR360CAM_CUBEMAP_LAYOUT.
constexpr FixedAspect kCubemapLayouts[] = {
    {4.0 / 3.0, "4:3", "(cross horizontal)", "8:3", "4:6"},
    {0.75, "3:4", "(cross vertical)", "6:4", "3:8"},
    {6.0, "6:1", "(horizontal)", "12:1", "6:2"},
    {1.5, "3:2", "(horizontal)", "6:2", "3:4"},
    {1.0 / 6.0, "1:6", "(vertical)", "2:6", "1:12"},
    {2.0 / 3.0, "2:3", "(vertical)", "4:3", "2:6"},
    {1.0, "1:1", "(single channel)", "2:1", "1:2"},
};
constexpr Int32 kCubemapLayoutCount = Int32(sizeof(kCubemapLayouts) / sizeof(kCubemapLayouts[0]));

// A custom ratio carries no number in its texts, only the note.
FixedAspect Custom(Float ratio)
{
  return {ratio, "", "(custom)", "", ""};
}

// The mono aspect of the projection; ratio 0 and empty texts for values outside the known ones.
FixedAspect MonoAspect(const AspectInputs& in)
{
  switch (in.projection)
  {
    case kPanorama:
    {
      const Bool fullRange = std::trunc(in.hfov * kDegreesPerRadian) == 360.0 &&
                             std::trunc(in.vfov * kDegreesPerRadian) == 180.0;
      if (fullRange)
        return kFullPanorama;
      return Custom((in.hfov / PI2 + in.hfov / PI2) / (in.vfov / PI));
    }
    case kFisheye: return kFisheyeFrame;
    case kCylindrical:
      return Custom(((in.cylinderRadius * PI2) / in.cylinderHeight) * (in.cylinderFov / PI2));
    case kCubemap:
      if (in.cubemapLayout >= 0 && in.cubemapLayout < kCubemapLayoutCount)
        return kCubemapLayouts[in.cubemapLayout];
      break;
    default: break;
  }
  return {0.0, "", "", "", ""};
}

std::string Joined(const char* ratioText, const char* note)
{
  return std::string(ratioText) + " " + note;
}
}  // namespace

FieldOfView PanoramaFieldOfView(Bool custom, Float hfov, Float latMin, Float latMax)
{
  if (custom)
    return {hfov, latMax - latMin};
  return {PI2, PI};
}

OutputAspect ComputeOutputAspect(const AspectInputs& in)
{
  OutputAspect out;
  if (!in.effectEnabled)
    return out;

  const FixedAspect mono = MonoAspect(in);
  out.mono = mono.ratio;
  if (out.mono > 0.0)
    out.monoText = Joined(mono.ratioText, mono.note);
  if (!in.stereo)
    return out;

  // Both eyes side by side double the width, one over the other double the height; every other merge keeps
  // the mono frame.
  const char* ratioText = mono.ratioText;
  const char* note = "(merged)";
  out.stereo = out.mono;
  if (in.stereoMode == kSideBySide && in.sideBySideLayout == kLayoutHorizontal)
  {
    out.stereo = out.mono + out.mono;
    ratioText = mono.sideBySideText;
    note = "(horizontal)";
  }
  else if (in.stereoMode == kSideBySide && in.sideBySideLayout == kLayoutVertical)
  {
    out.stereo = out.mono * 0.5;
    ratioText = mono.overUnderText;
    note = "(vertical)";
  }
  else if (in.stereoMode == kSingleEye)
    note = "(single channel)";
  if (out.stereo > 0.0)
    out.stereoText = Joined(ratioText, note);
  return out;
}

std::optional<RenderSize> ResolutionForAspect(Float width, Float height, Float target, Bool keepWidth)
{
  // A pixel count from 1 to the largest render side, truncated toward zero.
  const auto pixels = [](Float x) -> std::optional<Int32> {
    if (!(x >= 1.0 && x < Float(kMaxRenderSide) + 1.0))
      return std::nullopt;
    return Int32(x);
  };
  if (!(std::isfinite(target) && target > 0.0))
    return std::nullopt;
  const std::optional<Int32> w = pixels(keepWidth ? width : target * height + 0.5);
  const std::optional<Int32> h = pixels(keepWidth ? width / target + 0.5 : height);
  if (!w || !h)
    return std::nullopt;
  return RenderSize{*w, *h};
}
