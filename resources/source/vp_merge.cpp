// Render effect: the merge of a frame's channels (cube faces, eyes) into the output image.
#include "Pantor360CamVP.h"

#include "stereo_merge.h"

Bool Pantor360CamVP::StereoMergeImages(BaseVideoPost*, BaseBitmap* dest, const BaseBitmap* const* source, Int32 cnt,
                                       const BaseContainer&, COLORSPACETRANSFORMATION)
{
  // The merge reads what the sequence set-up and the last render pass laid out.
  MergeSettings s;
  {
    std::lock_guard<std::mutex> lock(searchMutex);
    s.channelCount = channelCount;
    s.faceCount = faceCount;
    s.eyeCount = eyeCount;
  }
  s.editorPreview = editorPreview;
  s.fisheye = fisheye;
  s.currentArea = currentArea;
  for (Int32 e = 0; e < 2; ++e)
    s.eyeAreas[e] = eyeAreas[e].rect;
  for (Int32 f = 0; f < kCubeFaceCount; ++f)
    s.faceAreas[f] = faceAreas[f].rect;
  s.sideBySide = sideBySide;
  s.interlaced = interlaced;
  s.anaglyph = anaglyph;
  s.interlacePattern = interlacePattern;
  s.anaglyphMethod = anaglyphMethod;
  s.anaglyphScheme = anaglyphScheme;
  s.anaglyphGamma = anaglyphGamma;
  return MergeChannels(s, dest, source, cnt);
}
