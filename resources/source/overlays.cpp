#include "overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_bitmap.h"
#include "c4d_clipmap.h"
#include "c4d_parallel.h"
#include "c4d_render.h"
#include "c4d_thread.h"
#include "pantor_log.h"
#include "text_format.h"
#include "truncation.h"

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

// Whether the render's thread asks the pass to stop; no thread never does.
Bool Stopped(BaseThread* thread)
{
  return thread && thread->TestBreak();
}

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

// An alpha in [0, 1] as the 8-bit value 0..255 nearest to it (halves away from zero); no number gives 0.
inline Int32 AlphaStep(Float32 a)
{
  const Float32 v = a * 255.0f;
  if (!(v > 0.0f))
    return 0;
  if (v >= 255.0f)
    return 255;
  // v + 0.5 is exact in double, so its floor is v rounded half up
  return Int32(double(v) + 0.5);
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

// A line of text on the square text canvas: the font it is drawn in, its line box (top-left corner, advance
// width, line height) and its text.
struct TextLine
{
  BaseContainer font;    // a font description; empty: the canvas's initial font
  Float size = 0.0;      // pixels to the em
  Int32 x = 0, y = 0;
  Int32 width = 0, height = 0;
  String text;

  bool operator==(const TextLine& o) const
  {
    return font.GetString(FONT_DESCRIPTION_FILE).GetStd() == o.font.GetString(FONT_DESCRIPTION_FILE).GetStd() &&
           size == o.size && x == o.x && y == o.y && text.GetStd() == o.text.GetStd();
  }
};

// The font state of a clip map followed through the layout: a font that cannot be had keeps the one before,
// a size of 0 or less keeps the size, as on the canvas itself. The canvas starts in its system font at 12 px.
class FontState
{
public:
  explicit FontState(GeClipMap& canvas) : _canvas(canvas) {}

  void Use(GE_FONT_DEFAULT kind, Float size)
  {
    BaseContainer font;
    if (!GeClipMap::GetDefaultFont(kind, &font) || !_canvas.SetFont(&font, size))
      return;
    _font = font;
    if (size > 0.0)
      _size = size;
  }

  // The line's box in the current font, its top-left corner at (x, y).
  TextLine Line(Int32 x, Int32 y, const String& text) const
  {
    TextLine line;
    line.font = _font;
    line.size = _size;
    line.x = x;
    line.y = y;
    line.width = _canvas.GetTextWidth(text);
    line.height = _canvas.GetTextHeight();
    line.text = text;
    return line;
  }

  Int32 TextWidth(const String& text) const { return _canvas.GetTextWidth(text); }
  Int32 TextHeight() const { return _canvas.GetTextHeight(); }

private:
  GeClipMap& _canvas;
  BaseContainer _font;
  Float _size = 12.0;
};

// The overlay texts as lines on a canvas of trunc(S) x trunc(S) pixels, measured with a clip map: credits and
// document information from the top, time code and frame number from the bottom left, the logo's caption.
std::vector<TextLine> LayoutTexts(const OverlaySettings& s, GeClipMap& measure)
{
  std::vector<TextLine> lines;
  FontState font(measure);
  const Float side = s.minimumSide;
  const Int32 size = Int32(side);
  const Int32 margin = Int32(side * Float(0.005f));

  // Credits and document information share the system font, scaled by the credits scale
  font.Use(GE_FONT_DEFAULT::SYSTEM, side / 100.0 * s.creditsScale);
  if (s.drawCredits)
  {
    const Int32 lineHeight = font.TextHeight();
    const std::vector<String> credits = SplitLines(s.creditsText);
    for (size_t i = 0; i < credits.size(); ++i)
      lines.push_back(font.Line(margin, margin + Int32(i) * lineHeight, credits[i]));
  }
  if (s.drawDocInfo)
  {
    const Int32 lineHeight = font.TextHeight();
    const std::vector<String> info = SplitLines(String(DocumentInfoText(s, FormatDateTime())));
    for (size_t i = 0; i < info.size(); ++i)
      lines.push_back(font.Line(size - font.TextWidth(info[i]) - margin, margin + Int32(i) * lineHeight, info[i]));
  }

  // Time code on the lowest line at the bottom left, the frame number above it
  if (s.drawTime || s.drawFrame)
  {
    font.Use(GE_FONT_DEFAULT::MONOSPACED, side / 30.0);
    const Int32 lineHeight = font.TextHeight();
    const Int32 x = 3 * margin;
    Int32 y = size - 2 * margin;
    if (s.drawTime)
    {
      y -= lineHeight;
      lines.push_back(font.Line(x, y, String(FormatTimecode(s.currentTime, s.frameRate))));
    }
    if (s.drawFrame)
    {
      y -= lineHeight;
      lines.push_back(font.Line(x, y, String(FormatFrameNumber(FrameOfTime(s.currentTime, s.frameRate)))));
    }
  }

  // The built-in logo's caption, centred on the width of the corner square, one margin above the bottom
  if (s.logoMode == 0)
  {
    font.Use(GE_FONT_DEFAULT::SYSTEM, side / 75.0);
    const String caption(kLogoCaption);
    const Int32 th = font.TextHeight();
    const Int32 tw = font.TextWidth(caption);
    const Float n = s.cornerSize;
    lines.push_back(font.Line(Int32((n - tw) * 0.5 + (side - n)), size - th - margin, caption));
  }
  return lines;
}

// A block of the canvas, [x1, x2) x [y1, y2), with the lines drawn in it.
struct TextBlock
{
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::vector<TextLine> lines;

  Bool Overlaps(const TextBlock& o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
};

// The lines grouped into blocks: each line's box, widened by half its height on every side for the glyphs'
// smoothed edges and the parts that reach beyond the box, its edges moved outward onto multiples of the steps
// (stepX, stepY), cut to the canvas; boxes that overlap make one block, so that each pixel of the canvas is
// drawn in one block only, with all the lines that touch it.
std::vector<TextBlock> GroupTextBlocks(const std::vector<TextLine>& lines, Int32 side, Int32 stepX, Int32 stepY)
{
  auto down = [](Int32 v, Int32 step) { return v >= 0 ? v / step * step : 0; };
  auto up = [](Int32 v, Int32 step) { return (v + step - 1) / step * step; };
  std::vector<TextBlock> blocks;
  for (const TextLine& line : lines)
  {
    const Int32 pad = line.height / 2 + 2;
    TextBlock b;
    b.x1 = down(std::max(line.x - pad, 0), stepX);
    b.y1 = down(std::max(line.y - pad, 0), stepY);
    b.x2 = std::min(up(std::clamp(line.x + std::max(line.width, 0) + pad, 0, side), stepX), side);
    b.y2 = std::min(up(std::clamp(line.y + std::max(line.height, 0) + pad, 0, side), stepY), side);
    if (b.x1 >= b.x2 || b.y1 >= b.y2)
      continue;  // wholly off the canvas
    b.lines.push_back(line);
    blocks.push_back(std::move(b));
  }
  for (bool merged = true; merged;)
  {
    merged = false;
    for (size_t i = 0; i < blocks.size() && !merged; ++i)
      for (size_t j = i + 1; j < blocks.size() && !merged; ++j)
        if (blocks[i].Overlaps(blocks[j]))
        {
          TextBlock& a = blocks[i];
          TextBlock& b = blocks[j];
          a.x1 = std::min(a.x1, b.x1);
          a.y1 = std::min(a.y1, b.y1);
          a.x2 = std::max(a.x2, b.x2);
          a.y2 = std::max(a.y2, b.y2);
          a.lines.insert(a.lines.end(), b.lines.begin(), b.lines.end());
          blocks.erase(blocks.begin() + std::ptrdiff_t(j));
          merged = true;
        }
  }
  // Lines in the order of the layout, as the canvas draws them
  return blocks;
}

// The block's lines in white on a black clip map of the block's size, each where it lies on the whole canvas;
// null when there is no clip map.
OwnedClipMap DrawTextBlock(const TextBlock& block)
{
  OwnedClipMap canvas(GeClipMap::Alloc());
  if (!canvas || canvas->Init(block.x2 - block.x1, block.y2 - block.y1, 32) != IMAGERESULT::OK)
    return nullptr;
  canvas->BeginDraw();
  canvas->SetColor(255, 255, 255, 255);
  for (const TextLine& line : block.lines)
  {
    if (line.font.GetString(FONT_DESCRIPTION_FILE).GetLength() > 0)
      canvas->SetFont(&line.font, line.size);
    canvas->TextAt(line.x - block.x1, line.y - block.y1, line.text);
  }
  canvas->EndDraw();
  return canvas;
}

// White text with its coverage (the red value on black, in 8-bit steps) as opacity: a clone of the canvas's
// bitmap, each row read as 8-bit RGB and written back as 8-bit ARGB, whose alpha goes into the internal
// channel. Null without a bitmap or a clone.
OwnedBitmap TextOpacity(GeClipMap& canvas)
{
  BaseBitmap* drawn = canvas.GetBitmap();
  OwnedBitmap text(drawn ? drawn->GetClone() : nullptr);
  if (!text)
    return nullptr;
  const Bool hasAlpha = text->GetInternalChannel() || text->AddChannel(true, false);
  if (hasAlpha)
  {
    const Int32 w = text->GetBw(), h = text->GetBh();
    std::vector<UChar> rgb(size_t(w) * 3);
    std::vector<UChar> argb(size_t(w) * 4, 255);
    for (Int32 y = 0; y < h; ++y)
    {
      text->GetPixelCnt(0, y, w, rgb.data(), 3, COLORMODE::RGB, PIXELCNT::NONE);
      for (Int32 x = 0; x < w; ++x)
        argb[size_t(x) * 4] = rgb[size_t(x) * 3];
      text->SetPixelCnt(0, y, w, argb.data(), 4, COLORMODE::ARGB, PIXELCNT::NONE);
    }
  }
  return text;
}

// The step of block edges along an axis of n area pixels onto which the canvas's side pixels are stretched:
// the smallest whole number of canvas pixels that covers a whole number of area pixels. A block whose edges lie
// on these steps is stretched by exactly the canvas's own scale, so its pixels are the whole canvas's there.
Int32 StretchStep(Int32 n, Int32 side)
{
  return side / std::gcd(n, side);
}

// The rectangle of the current area that a block of the canvas covers once the canvas (side x side) is
// stretched over the area's pixels; the block's edges lie on the stretch steps.
ImageRect BlockTarget(const TextBlock& block, const PixelBounds& area, Int32 side)
{
  auto scaled = [side](Int32 v, Int32 n) { return Int32(Int64(v) * n / side); };
  const Int32 w = area.Width(), h = area.Height();
  return ImageRect::FromCorners(area.x1 + scaled(block.x1, w), area.y1 + scaled(block.y1, h),
                                area.x1 + scaled(block.x2, w) - 1, area.y1 + scaled(block.y2, h) - 1);
}
}  // namespace

// A drawn block: its lines and place on the canvas, the area it went to, and its text bitmap (scaled to its
// rectangle of that area once it was blended there).
struct CachedBlock
{
  Int32 x1, y1, x2, y2;
  std::vector<TextLine> lines;
  ImageRect target;
  OwnedBitmap text;
  Bool used = false;
};

struct OverlayTextCache::Blocks
{
  std::vector<CachedBlock> entries;
};

OverlayTextCache::OverlayTextCache() : blocks(std::make_unique<Blocks>()) {}
OverlayTextCache::~OverlayTextCache() = default;

namespace
{
// Whether the rectangle lies inside the buffer and the buffer holds 32-bit RGBA pixels; a buffer of another
// kind is reported on the console.
Bool CheckBuffer(VPBuffer* buffer, const PixelBounds& b)
{
  const Int32 xres = buffer->GetInfo(VPGETINFO::XRESOLUTION);
  const Int32 yres = buffer->GetInfo(VPGETINFO::YRESOLUTION);
  const Int32 depth = buffer->GetInfo(VPGETINFO::BITDEPTH);
  const Int32 components = buffer->GetInfo(VPGETINFO::CPP);
  if (!FitsInto(b, xres, yres))
    return false;
  if (depth != 32 || components != 4)
  {
    PluginLog("Pantor360CamVP::DrawBitmapToVPBuffer() Invalid buffer Bt %ld cpp %ld", long(depth), long(components));
    return false;
  }
  return true;
}

// The rows of one blend, shared by the bands that work on them.
struct BlendJob
{
  const BaseBitmap* source = nullptr;
  Bool alpha = false;  // the source has an internal alpha channel
  VPBuffer* buffer = nullptr;
  PixelBounds bounds{};
  Int32 bandRows = 0;
  Float32* rows = nullptr;  // per band: a source row and a buffer row of w pixels x 4 floats
  BaseThread* thread = nullptr;  // asked before each row whether to stop
};

// Rows [y0, y1) of the rectangle. Source pixels as alpha, red, green, blue; buffer pixels as red, green, blue,
// alpha. The fetched alpha is the internal channel's; when there is one it counts in its 8-bit steps (0..255,
// rounded to the nearest), the values its alpha pixels read.
void BlendRows(const BlendJob& job, Int32 y0, Int32 y1, Float32* src, Float32* dst)
{
  const PixelBounds& b = job.bounds;
  const Int32 w = b.Width();
  for (Int32 y = y0; y < y1; ++y)
  {
    if (Stopped(job.thread))
      return;
    job.source->GetPixelCnt(0, y - b.y1, w, reinterpret_cast<UChar*>(src), 4 * Int32(sizeof(Float32)),
                            COLORMODE::ARGBf, PIXELCNT::NONE);
    job.buffer->GetLine(b.x1, y, w, dst, 32, true);
    for (Int32 i = 0; i < w; ++i)
    {
      const Float32* s = src + size_t(i) * 4;
      Float32* d = dst + size_t(i) * 4;
      const Float32 a = job.alpha ? Float32(AlphaStep(s[0])) / 255.0f : s[0];
      d[0] = a * s[1] + (1.0f - a) * d[0];
      d[1] = a * s[2] + (1.0f - a) * d[1];
      d[2] = a * s[3] + (1.0f - a) * d[2];
      d[3] = std::max(a, d[3]);
    }
    job.buffer->SetLine(b.x1, y, w, dst, 32, true);
  }
}

// Rectangles of fewer pixels are blended on the calling thread alone: handing them over costs more.
constexpr Int kThreadedBlendPixels = 1 << 16;

// A bitmap of w x h pixels in 32 bits, with an internal alpha channel when withAlpha; null when there is none.
OwnedBitmap NewBitmap(Int32 w, Int32 h, Bool withAlpha)
{
  OwnedBitmap bmp(BaseBitmap::Alloc());
  if (!bmp || bmp->Init(w, h, 32) != IMAGERESULT::OK || (withAlpha && !bmp->AddChannel(true, false)))
    return nullptr;
  return bmp;
}

// Blends bmp into the checked rectangle b of the buffer, scaled to it first when the sizes differ. False
// when nothing was blended, or the thread asked to stop on the way.
Bool BlendIntoBuffer(BaseBitmap* bmp, VPBuffer* buffer, const PixelBounds& b, Bool keepScaled, BaseThread* thread)
{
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
    scaled = NewBitmap(w, h, alpha != nullptr);
    if (!scaled)
      return false;
    bmp->ScaleBicubic(scaled.get(), 0, 0, bw - 1, bh - 1, 0, 0, w - 1, h - 1);
    source = scaled.get();
    alpha = scaled->GetInternalChannel();
    if (keepScaled)
      scaled->CopyTo(bmp);
  }

  // Bands of rows over the host's threads, a few per thread; each band has its two rows, all allocated here
  const Int32 threads = Int(w) * h < kThreadedBlendPixels ? 1 : std::max(GeGetCurrentThreadCount(), 1);
  const Int32 bands = std::min(h, threads == 1 ? 1 : threads * 4);
  const size_t bandFloats = size_t(w) * 8;
  std::unique_ptr<Float32[]> rows(new (std::nothrow) Float32[bandFloats * size_t(bands)]);
  if (!rows)
    return false;
  BlendJob job;
  job.source = source;
  job.alpha = alpha != nullptr;
  job.buffer = buffer;
  job.bounds = b;
  job.bandRows = (h + bands - 1) / bands;
  job.rows = rows.get();
  job.thread = thread;
  ParallelFor(bands, [&job, bandFloats](Int32 first, Int32 last) {
    for (Int32 band = first; band < last; ++band)
    {
      const Int32 y0 = job.bounds.y1 + band * job.bandRows;
      const Int32 y1 = std::min(y0 + job.bandRows, job.bounds.y2 + 1);
      Float32* src = job.rows + size_t(band) * bandFloats;
      BlendRows(job, y0, y1, src, src + bandFloats / 2);
    }
  });
  return !Stopped(thread);
}

// Blends bmp into the rectangle of the buffer after the checks of BlendBitmapIntoBuffer.
Bool BlendRect(BaseBitmap* bmp, VPBuffer* buffer, const ImageRect& rect, Bool keepScaled, BaseThread* thread)
{
  if (!buffer || !bmp)
    return false;
  const PixelBounds b = BoundsOf(rect);
  return CheckBuffer(buffer, b) && BlendIntoBuffer(bmp, buffer, b, keepScaled, thread);
}

// The texts: laid out on the canvas, grouped into blocks, and each block's text bitmap blended into its
// rectangle of the current area. A block that an earlier pass drew with the same lines into the same rectangle
// is taken from the cache; the cache keeps the blocks of this pass only. Stops at the thread's break.
void DrawTexts(const OverlaySettings& s, VPBuffer* buffer)
{
  const Int32 side = Int32(s.minimumSide);
  const PixelBounds area = BoundsOf(s.currentArea);
  OwnedClipMap measure(GeClipMap::Alloc());
  if (side <= 0 || !measure || measure->Init(1, 1, 32) != IMAGERESULT::OK)
    return;
  const Int32 stepX = StretchStep(area.Width(), side), stepY = StretchStep(area.Height(), side);
  const std::vector<TextBlock> blocks = GroupTextBlocks(LayoutTexts(s, *measure), side, stepX, stepY);

  std::vector<CachedBlock>* cache = s.textCache ? &s.textCache->blocks->entries : nullptr;
  if (cache)
    for (CachedBlock& entry : *cache)
      entry.used = false;
  for (const TextBlock& block : blocks)
  {
    if (Stopped(s.thread))
      return;
    const ImageRect target = BlockTarget(block, area, side);
    const PixelBounds bounds = BoundsOf(target);
    CachedBlock* hit = nullptr;
    if (cache)
      for (CachedBlock& entry : *cache)
        if (!entry.used && entry.x1 == block.x1 && entry.y1 == block.y1 && entry.x2 == block.x2 &&
            entry.y2 == block.y2 && entry.target.start == target.start && entry.target.end == target.end &&
            entry.lines == block.lines)
        {
          hit = &entry;
          break;
        }
    if (hit)
    {
      hit->used = true;
      BlendIntoBuffer(hit->text.get(), buffer, bounds, true, s.thread);
      continue;
    }
    OwnedClipMap canvas = DrawTextBlock(block);
    OwnedBitmap text = canvas ? TextOpacity(*canvas) : nullptr;
    if (!text)
      continue;
    // With a cache the bitmap keeps its copy scaled to the rectangle for the next passes
    BlendIntoBuffer(text.get(), buffer, bounds, cache != nullptr, s.thread);
    if (cache)
      cache->push_back({block.x1, block.y1, block.x2, block.y2, block.lines, target, std::move(text), true});
  }
  if (cache)
    cache->erase(std::remove_if(cache->begin(), cache->end(), [](const CachedBlock& e) { return !e.used; }),
                 cache->end());
}
}  // namespace

Int32 FrameOfTime(const BaseTime& t, Float fps)
{
  return TruncateToInt32(std::floor(t.GetNumerator() * fps) / std::floor(t.GetDenominator()));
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
  // Counted in 64 bits: the frames of far-apart times (or of no time) lie up to 2^32 apart
  const Int64 frames = Int64(FrameOfTime(e, s.frameRate)) - Int64(FrameOfTime(b, s.frameRate)) + 1;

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

  // A draw that fails leaves the buffer as it was; one that the thread stops is left where it is
  if (s.maskMode == kMaskImage && !Stopped(s.thread))
    BlendRect(s.mask, buffer, s.currentArea, true, s.thread);
  if (s.logoMode != kLogoNone && !Stopped(s.thread))
    BlendRect(s.logo, buffer, LogoArea(s), true, s.thread);
  if (needsText && !Stopped(s.thread) && CheckBuffer(buffer, BoundsOf(s.currentArea)))
    DrawTexts(s, buffer);
  return Stopped(s.thread) ? RENDERRESULT::USERBREAK : RENDERRESULT::OK;
}

Bool BlendBitmapIntoBuffer(BaseBitmap* bmp, VPBuffer* buffer, const ImageRect& rect, Bool keepScaled)
{
  return BlendRect(bmp, buffer, rect, keepScaled, nullptr);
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
