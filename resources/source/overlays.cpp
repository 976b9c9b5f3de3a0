#include "overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_bitmap.h"
#include "c4d_clipmap.h"
#include "c4d_render.h"
#include "pantor_log.h"
#include "text_format.h"

namespace
{
constexpr Int32 kLogoNone = 2;
constexpr Int32 kMaskCircle = 0;
constexpr Int32 kMaskImage = 1;

struct BitmapDeleter
{
  void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using OwnedBitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;

struct ClipMapDeleter
{
  void operator()(GeClipMap* m) const { GeClipMap::Free(m); }
};
using OwnedClipMap = std::unique_ptr<GeClipMap, ClipMapDeleter>;

// An inclusive pixel rectangle with its corners truncated to whole pixels.
struct PixelBounds
{
  Int32 x1, y1, x2, y2;
  Int32 Width() const { return x2 - x1 + 1; }
  Int32 Height() const { return y2 - y1 + 1; }
};

PixelBounds BoundsOf(const ImageRect& r)
{
  return {Int32(r.start.x), Int32(r.start.y), Int32(r.end.x), Int32(r.end.y)};
}

// Inside an image of xres x yres pixels and at least one pixel across and down.
Bool FitsInto(const PixelBounds& b, Int32 xres, Int32 yres)
{
  return b.x1 >= 0 && b.y1 >= 0 && b.x2 < xres && b.y2 < yres && b.Width() > 0 && b.Height() > 0;
}

// An alpha in [0, 1] as the 8-bit value 0..255 nearest to it.
Int32 AlphaStep(Float32 a)
{
  return Int32(std::clamp(std::lround(a * 255.0f), 0L, 255L));
}

// Sets the clip map's font to a default font of the host at a size; keeps the font when there is none.
void UseDefaultFont(GeClipMap& canvas, GE_FONT_DEFAULT kind, Float size)
{
  BaseContainer font;
  if (GeClipMap::GetDefaultFont(kind, &font))
    canvas.SetFont(&font, size);
}

// The logo area: the logo corner widened (a wide frame) or heightened (a tall one) by the current area's
// aspect, so that the logo stays under its caption once the square text canvas is stretched over the area.
ImageRect LogoArea(const OverlaySettings& s)
{
  ImageRect area = s.logoCorner;
  const Int32 wc = area.width, hc = area.height;
  const Float aspect = s.currentArea.aspect;
  if (aspect > 1.0)
    area.start.x = area.end.x - wc * aspect;
  else if (aspect < 1.0)
    area.start.y = area.end.y - hc / aspect;
  area.Update();
  return area;
}

// Draws the texts in white on a black canvas of trunc(S) x trunc(S) pixels; null when there is no canvas.
OwnedBitmap DrawTextCanvas(const OverlaySettings& s)
{
  OwnedClipMap canvas(GeClipMap::Alloc());
  if (!canvas)
    return nullptr;

  const Float side = s.minimumSide;
  const Int32 size = Int32(side);
  const Int32 margin = Int32(side * Float(0.005f));
  if (canvas->Init(size, size, 32) != IMAGERESULT::OK)
    return nullptr;
  canvas->BeginDraw();
  canvas->SetColor(255, 255, 255, 255);

  // Credits and document information share the system font, scaled by the credits scale
  UseDefaultFont(*canvas, GE_FONT_DEFAULT::SYSTEM, side / 100.0 * s.creditsScale);
  if (s.drawCredits)
  {
    const Int32 lineHeight = canvas->GetTextHeight();
    const std::vector<String> lines = SplitLines(s.creditsText);
    for (size_t i = 0; i < lines.size(); ++i)
      canvas->TextAt(margin, margin + Int32(i) * lineHeight, lines[i]);
  }
  if (s.drawDocInfo)
  {
    const Int32 lineHeight = canvas->GetTextHeight();
    const std::vector<String> lines = SplitLines(String(DocumentInfoText(s, FormatDateTime())));
    for (size_t i = 0; i < lines.size(); ++i)
      canvas->TextAt(size - canvas->GetTextWidth(lines[i]) - margin, margin + Int32(i) * lineHeight, lines[i]);
  }

  // Time code on the lowest line at the bottom left, the frame number above it
  if (s.drawTime || s.drawFrame)
  {
    UseDefaultFont(*canvas, GE_FONT_DEFAULT::MONOSPACED, side / 30.0);
    const Int32 lineHeight = canvas->GetTextHeight();
    const Int32 x = 3 * margin;
    Int32 y = size - 2 * margin;
    if (s.drawTime)
    {
      y -= lineHeight;
      canvas->TextAt(x, y, String(FormatTimecode(s.currentTime, s.frameRate)));
    }
    if (s.drawFrame)
    {
      y -= lineHeight;
      canvas->TextAt(x, y, String(FormatFrameNumber(FrameOfTime(s.currentTime, s.frameRate))));
    }
  }

  // The built-in logo's caption, centred on the width of the corner square, one margin above the bottom
  if (s.logoMode == 0)
  {
    UseDefaultFont(*canvas, GE_FONT_DEFAULT::SYSTEM, side / 75.0);
    const String caption(kLogoCaption);
    const Int32 th = canvas->GetTextHeight();
    const Int32 tw = canvas->GetTextWidth(caption);
    const Float n = s.cornerSize;
    canvas->TextAt(Int32((n - tw) * 0.5 + (side - n)), size - th - margin, caption);
  }
  canvas->EndDraw();

  // White text with its coverage (the red value on black, in 8-bit steps) as opacity: a row at a time, each
  // pixel read as 8-bit RGB and written back as 8-bit ARGB, whose alpha goes into the internal channel
  BaseBitmap* drawn = canvas->GetBitmap();
  OwnedBitmap text(drawn ? drawn->GetClone() : nullptr);
  if (!text)
    return nullptr;
  const Bool hasAlpha = text->GetInternalChannel() || text->AddChannel(true, false);
  if (hasAlpha)
  {
    std::vector<UChar> rgb(size_t(size) * 3);
    std::vector<UChar> argb(size_t(size) * 4, 255);
    for (Int32 y = 0; y < size; ++y)
    {
      text->GetPixelCnt(0, y, size, rgb.data(), 3, COLORMODE::RGB, PIXELCNT::NONE);
      for (Int32 x = 0; x < size; ++x)
        argb[size_t(x) * 4] = rgb[size_t(x) * 3];
      text->SetPixelCnt(0, y, size, argb.data(), 4, COLORMODE::ARGB, PIXELCNT::NONE);
    }
  }
  return text;
}
}  // namespace

Int32 FrameOfTime(const BaseTime& t, Float fps)
{
  // Truncated toward zero; no number or one outside the Int32 range gives INT32_MIN, as the processor's own
  // conversion does
  const Float frame = std::floor(t.GetNumerator() * fps) / std::floor(t.GetDenominator());
  constexpr Float lowest = Float(std::numeric_limits<Int32>::min()) - 1.0;
  constexpr Float highest = Float(std::numeric_limits<Int32>::max()) + 1.0;
  if (!(frame > lowest && frame < highest))
    return std::numeric_limits<Int32>::min();
  return Int32(frame);
}

std::string DocumentInfoText(const OverlaySettings& s, const std::string& date)
{
  std::string name = StringToStd(s.documentName.GetFileString());
  if (name.empty())
    name = "<Document>";

  // The length of the document's time range, exact as a fraction
  const BaseTime& e = s.endTime;
  const BaseTime& b = s.startTime;
  const BaseTime length(e.GetNumerator() * b.GetDenominator() - b.GetNumerator() * e.GetDenominator(),
                        b.GetDenominator() * e.GetDenominator());
  const Int32 frames = FrameOfTime(e, s.frameRate) - FrameOfTime(b, s.frameRate) + 1;

  char rate[64];
  std::snprintf(rate, sizeof rate, "%.2f", s.frameRate);
  return name + "\n" +
         "Resolution: " + std::to_string(s.currentArea.width) + " x " + std::to_string(s.currentArea.height) + "\n" +
         "Total Time: " + FormatTimecode(length, s.frameRate) + "\n" +
         "Total Frames: " + FormatFrameNumber(frames) + "\n" +
         "Frame Rate: " + rate + "\n" +
         date;
}

void LoadOverlayImages(const Filename& logoFile, const Filename& maskFile, Bool editorPreview, BaseBitmap& logo,
                       BaseBitmap& mask, Int32& logoMode, Int32& maskMode)
{
  // The logo needs at least one pixel, the mask two across and two down
  if (logoMode != kLogoNone)
  {
    if (logoFile.IsPopulated() && logo.Init(logoFile, -1, nullptr) != IMAGERESULT::OK)
    {
      PluginLog("Logo file %s cannot be read; no logo is drawn.", logoFile.GetStd().c_str());
      logoMode = kLogoNone;
    }
    if (logo.GetBw() == 0 || logo.GetBh() == 0)
      logoMode = kLogoNone;
  }
  if (maskMode == kMaskImage)
  {
    if (editorPreview)
      maskMode = kMaskCircle;
    else
    {
      if (maskFile.IsPopulated() && mask.Init(maskFile, -1, nullptr) != IMAGERESULT::OK)
      {
        PluginLog("Mask file %s cannot be read; the image circle is masked instead.", maskFile.GetStd().c_str());
        maskMode = kMaskCircle;
      }
      if (mask.GetBw() <= 1 || mask.GetBh() <= 1)
        maskMode = kMaskCircle;
    }
  }
}

RENDERRESULT DrawOverlays(const OverlaySettings& s, Render* render)
{
  const Bool needsText = s.drawDocInfo || s.drawCredits || s.drawFrame || s.drawTime || s.logoMode == 0;
  if (s.maskMode != kMaskImage && s.logoMode == kLogoNone && !needsText)
    return RENDERRESULT::OK;
  VPBuffer* buffer = render ? render->GetBuffer(VPBUFFER_RGBA, -1) : nullptr;
  if (!buffer)
    return RENDERRESULT::OUTOFMEMORY;

  // A draw that fails leaves the buffer as it was
  if (s.maskMode == kMaskImage)
    BlendBitmapIntoBuffer(s.mask, buffer, s.currentArea, true);
  if (s.logoMode != kLogoNone)
    BlendBitmapIntoBuffer(s.logo, buffer, LogoArea(s), true);
  if (needsText)
    if (OwnedBitmap text = DrawTextCanvas(s))
      BlendBitmapIntoBuffer(text.get(), buffer, s.currentArea, false);
  return RENDERRESULT::OK;
}

Bool BlendBitmapIntoBuffer(BaseBitmap* bmp, VPBuffer* buffer, const ImageRect& rect, Bool keepScaled)
{
  if (!buffer || !bmp)
    return false;
  const Int32 xres = buffer->GetInfo(VPGETINFO::XRESOLUTION);
  const Int32 yres = buffer->GetInfo(VPGETINFO::YRESOLUTION);
  const Int32 depth = buffer->GetInfo(VPGETINFO::BITDEPTH);
  const Int32 components = buffer->GetInfo(VPGETINFO::CPP);
  const PixelBounds b = BoundsOf(rect);
  if (!FitsInto(b, xres, yres))
    return false;
  if (depth != 32 || components != 4)
  {
    PluginLog("Pantor360CamVP::DrawBitmapToVPBuffer() Invalid buffer Bt %ld cpp %ld", long(depth), long(components));
    return false;
  }
  const Int32 w = b.Width(), h = b.Height();
  const Int32 bw = bmp->GetBw(), bh = bmp->GetBh();
  if (bw == 0 || bh == 0)
    return false;

  // Scale to the rectangle when the sizes differ; the caller's bitmap may keep the copy for the next frames
  const BaseBitmap* source = bmp;
  const BaseBitmap* alpha = bmp->GetInternalChannel();
  OwnedBitmap scaled;
  if (bw != w || bh != h)
  {
    scaled.reset(BaseBitmap::Alloc());
    if (!scaled || scaled->Init(w, h, 32) != IMAGERESULT::OK)
      return false;
    if (alpha && !scaled->AddChannel(true, false))
      return false;
    bmp->ScaleBicubic(scaled.get(), 0, 0, bw - 1, bh - 1, 0, 0, w - 1, h - 1);
    source = scaled.get();
    alpha = scaled->GetInternalChannel();
    if (keepScaled)
      scaled->CopyTo(bmp);
  }

  // Source pixels as alpha, red, green, blue; buffer pixels as red, green, blue, alpha. The fetched alpha is
  // the internal channel's; when there is one it counts in its 8-bit steps (0..255, rounded to the nearest),
  // the values its alpha pixels read
  std::unique_ptr<Float32[]> src(new (std::nothrow) Float32[size_t(w) * 4]);
  std::unique_ptr<Float32[]> dst(new (std::nothrow) Float32[size_t(w) * 4]);
  if (!src || !dst)
    return false;
  for (Int32 y = b.y1; y <= b.y2; ++y)
  {
    source->GetPixelCnt(0, y - b.y1, w, reinterpret_cast<UChar*>(src.get()), 4 * Int32(sizeof(Float32)),
                        COLORMODE::ARGBf, PIXELCNT::NONE);
    buffer->GetLine(b.x1, y, w, dst.get(), 32, true);
    for (Int32 i = 0; i < w; ++i)
    {
      const Float32* s = &src[size_t(i) * 4];
      Float32* d = &dst[size_t(i) * 4];
      const Float32 a = alpha ? Float32(AlphaStep(s[0])) / 255.0f : s[0];
      d[0] = a * s[1] + (1.0f - a) * d[0];
      d[1] = a * s[2] + (1.0f - a) * d[1];
      d[2] = a * s[3] + (1.0f - a) * d[2];
      d[3] = std::max(a, d[3]);
    }
    buffer->SetLine(b.x1, y, w, dst.get(), 32, true);
  }
  return true;
}

Bool ScaleBitmapIntoLayer(const BaseBitmap* bmp, BaseBitmap* layer, const ImageRect& rect)
{
  if (!bmp || !layer)
    return false;
  const PixelBounds b = BoundsOf(rect);
  if (!FitsInto(b, layer->GetBw(), layer->GetBh()))
    return false;
  bmp->ScaleBicubic(layer, 0, 0, bmp->GetBw() - 1, bmp->GetBh() - 1, b.x1, b.y1, b.x2, b.y2);
  return true;
}
