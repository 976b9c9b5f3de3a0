// Render effect: the overlays of fisheye frames. The effect picks the image files and gathers its render
// state for the overlay pass; the loading, the texts and the blending are in overlays.cpp.
#include "Pantor360CamVP.h"

#include "overlays.h"
#include "vppantor360cam.h"

// Connects the effect to the overlay code. The two draw methods hand their bitmaps straight to the
// blend and scale helpers. LoadOverlayImages picks the logo and mask files from the settings, and
// it expects logoMode and editorPreview to be set already, as the sequence set-up does before it
// calls it. DrawOverlayPass copies the effect's render state into one OverlaySettings for
// DrawOverlays.
Bool Pantor360CamVP::DrawBitmapToVPBuffer(BaseBitmap* bmp, VPBuffer* buffer, const ImageRect& rect, Bool keepScaled)
{
  return BlendBitmapIntoBuffer(bmp, buffer, rect, keepScaled);
}

Bool Pantor360CamVP::DrawBitmapToMultipassBitmapLayer(BaseBitmap* bmp, BaseBitmap* layer, const ImageRect& rect)
{
  return ScaleBitmapIntoLayer(bmp, layer, rect);
}

void Pantor360CamVP::LoadOverlayImages(const BaseContainer& settings)
{
  // Only the custom logo mode reads a path from the settings. Every other mode, none included,
  // resolves the built-in logo under the plugin's resource path.
  const Filename logoFile = logoMode == PANTOR360CAM_LOGO_CUSTOM
                              ? settings.GetFilename(PANTOR360CAM_LOGO_FILE)
                              : GeGetPluginResourcePath() + Filename(kBuiltInLogoFile);
  const Filename maskFile = settings.GetFilename(PANTOR360CAM_MASK_FILE);
  ::LoadOverlayImages(logoFile, maskFile, editorPreview, *logoBitmap, *maskBitmap, logoMode, maskMode);
}

RENDERRESULT Pantor360CamVP::DrawOverlayPass(Render* render, BaseThread* thread)
{
  OverlaySettings s;
  s.maskMode = maskMode;
  s.logoMode = logoMode;
  s.drawCredits = drawCredits;
  s.drawDocInfo = drawDocInfo;
  s.drawTime = drawTime;
  s.drawFrame = drawFrame;
  s.creditsText = creditsText;
  s.creditsScale = creditsScale;
  s.documentName = documentName;
  s.frameRate = frameRate;
  s.startTime = startTime;
  s.endTime = endTime;
  s.currentTime = currentTime;
  s.currentArea = currentArea;
  s.minimumSide = minimumSide;
  s.cornerSize = cornerSize;
  s.logoCorner = logoCorner;
  s.logo = logoBitmap;
  s.mask = maskBitmap;
  // The text cache goes by address, so DrawOverlays works on the effect's own member and not on a
  // copy.
  s.textCache = &overlayTexts;
  s.thread = thread;
  return DrawOverlays(s, render);
}
