// The host's images: bitmap alpha channels and pixel formats, bicubic scaling, lines, render buffers of
// 8 and 16 bits, and text on a clip map.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "c4d_bitmap.h"
#include "c4d_clipmap.h"
#include "c4d_render.h"
#include "host_bitmaps.h"
#include "host_render.h"

namespace
{
struct BitmapDeleter
{
  void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using Bitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;

Bitmap MakeBitmap(Int32 w, Int32 h)
{
  Bitmap bmp(BaseBitmap::Alloc());
  EXPECT_EQ(bmp->Init(w, h), IMAGERESULT::OK);
  return bmp;
}

struct Rgb
{
  Float32 r, g, b;
};

Rgb PixelF(const BaseBitmap& bmp, Int32 x, Int32 y)
{
  Rgb c{};
  bmp.GetPixelF(x, y, &c.r);
  return c;
}

void SetPixelF(BaseBitmap& bmp, Int32 x, Int32 y, Rgb c)
{
  bmp.SetPixelF(x, y, &c.r);
}

UInt16 Alpha(const BaseBitmap& bmp, const BaseBitmap* channel, Int32 x, Int32 y)
{
  UInt16 a = 999;
  bmp.GetAlphaPixel(channel, x, y, &a);
  return a;
}

TEST(HostBitmap, AlphaChannelsBelongToTheirImage)
{
  Bitmap bmp = MakeBitmap(4, 3);
  EXPECT_EQ(bmp->GetInternalChannel(), nullptr);
  EXPECT_EQ(bmp->GetChannelCount(), 0);

  BaseBitmap* alpha = bmp->AddChannel(true, false);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(bmp->GetInternalChannel(), alpha);
  EXPECT_EQ(bmp->AddChannel(true, false), nullptr);  // one internal channel
  BaseBitmap* extra = bmp->AddChannel(false, false);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(bmp->GetChannelCount(), 2);
  EXPECT_EQ(alpha->GetBw(), 4);
  EXPECT_EQ(alpha->GetBh(), 3);
  EXPECT_EQ(alpha->AddChannel(true, false), nullptr);  // a channel has none of its own

  // New channels are 0; values are clamped to 0..255 and stay apart per channel
  EXPECT_EQ(Alpha(*bmp, alpha, 2, 1), 0);
  EXPECT_TRUE(bmp->SetAlphaPixel(alpha, 2, 1, 200));
  EXPECT_TRUE(bmp->SetAlphaPixel(extra, 2, 1, 300));
  EXPECT_TRUE(bmp->SetAlphaPixel(alpha, 3, 2, -5));
  EXPECT_EQ(Alpha(*bmp, alpha, 2, 1), 200);
  EXPECT_EQ(Alpha(*bmp, extra, 2, 1), 255);
  EXPECT_EQ(Alpha(*bmp, alpha, 3, 2), 0);

  // Outside the image, and another image's channel
  Bitmap other = MakeBitmap(4, 3);
  BaseBitmap* foreign = other->AddChannel(true, false);
  EXPECT_FALSE(bmp->SetAlphaPixel(alpha, 4, 0, 10));
  EXPECT_FALSE(bmp->SetAlphaPixel(foreign, 0, 0, 10));
  EXPECT_EQ(Alpha(*bmp, alpha, -1, 0), 0);
  EXPECT_EQ(Alpha(*bmp, foreign, 0, 0), 0);

  // Init starts over without channels
  ASSERT_EQ(bmp->Init(2, 2, 32), IMAGERESULT::OK);
  EXPECT_EQ(bmp->GetChannelCount(), 0);
  EXPECT_EQ(bmp->GetInternalChannel(), nullptr);
}

TEST(HostBitmap, ClonesAndCopiesCarryTheirOwnChannels)
{
  Bitmap bmp = MakeBitmap(3, 2);
  SetPixelF(*bmp, 1, 1, {0.25f, 0.5f, 0.75f});
  BaseBitmap* alpha = bmp->AddChannel(true, true);
  bmp->SetAlphaPixel(alpha, 1, 1, 77);

  Bitmap clone(bmp->GetClone());
  ASSERT_NE(clone, nullptr);
  BaseBitmap* cloneAlpha = clone->GetInternalChannel();
  ASSERT_NE(cloneAlpha, nullptr);
  EXPECT_NE(cloneAlpha, alpha);
  EXPECT_EQ(Alpha(*clone, cloneAlpha, 1, 1), 77);
  EXPECT_FLOAT_EQ(PixelF(*clone, 1, 1).b, 0.75f);

  // The copy is deep: changing it leaves the original
  clone->SetAlphaPixel(cloneAlpha, 1, 1, 5);
  EXPECT_EQ(Alpha(*bmp, alpha, 1, 1), 77);

  // CopyTo replaces the target's size, pixels and channels
  Bitmap target = MakeBitmap(8, 8);
  target->AddChannel(false, false);
  target->AddChannel(false, false);
  ASSERT_TRUE(bmp->CopyTo(target.get()));
  EXPECT_EQ(target->GetBw(), 3);
  EXPECT_EQ(target->GetBh(), 2);
  EXPECT_EQ(target->GetChannelCount(), 1);
  EXPECT_EQ(Alpha(*target, target->GetInternalChannel(), 1, 1), 77);
  EXPECT_FALSE(bmp->CopyTo(alpha));  // a channel is no copy target
}

TEST(HostBitmap, PixelFormatsCarryTheInternalAlpha)
{
  Bitmap bmp = MakeBitmap(2, 1);
  SetPixelF(*bmp, 0, 0, {1.0f, 0.5f, 0.0f});
  SetPixelF(*bmp, 1, 0, {0.2f, 1.5f, -0.5f});

  // Without an alpha channel the alpha reads opaque
  Float32 argb[8];
  ASSERT_TRUE(bmp->GetPixelCnt(0, 0, 2, reinterpret_cast<UChar*>(argb), 16, COLORMODE::ARGBf, PIXELCNT::NONE));
  EXPECT_EQ(std::vector<Float32>(argb, argb + 8), (std::vector<Float32>{1, 1, 0.5f, 0, 1, 0.2f, 1.5f, -0.5f}));

  BaseBitmap* alpha = bmp->AddChannel(true, false);
  bmp->SetAlphaPixel(alpha, 1, 0, 51);
  ASSERT_TRUE(bmp->GetPixelCnt(0, 0, 2, reinterpret_cast<UChar*>(argb), 16, COLORMODE::ARGBf, PIXELCNT::NONE));
  EXPECT_FLOAT_EQ(argb[0], 0.0f);
  EXPECT_FLOAT_EQ(argb[4], 0.2f);

  // 8 bits: rounded and clamped; with a gap between pixels
  UChar bytes[10];
  ASSERT_TRUE(bmp->GetPixelCnt(0, 0, 2, bytes, 5, COLORMODE::ARGB, PIXELCNT::NONE));
  EXPECT_EQ(std::vector<UChar>(bytes, bytes + 4), (std::vector<UChar>{0, 255, 128, 0}));
  EXPECT_EQ(std::vector<UChar>(bytes + 5, bytes + 9), (std::vector<UChar>{51, 51, 255, 0}));

  // Writes: ARGB sets the alpha too, RGB leaves it
  const UChar in[8] = {200, 10, 20, 30, 100, 40, 50, 60};
  ASSERT_TRUE(bmp->SetPixelCnt(0, 0, 2, in, 4, COLORMODE::ARGB, PIXELCNT::NONE));
  EXPECT_EQ(Alpha(*bmp, alpha, 0, 0), 200);
  EXPECT_EQ(Alpha(*bmp, alpha, 1, 0), 100);
  UInt16 r, g, b;
  bmp->GetPixel(1, 0, &r, &g, &b);
  EXPECT_EQ(std::vector<UInt16>({r, g, b}), (std::vector<UInt16>{40, 50, 60}));
  ASSERT_TRUE(bmp->SetPixelCnt(0, 0, 1, in + 1, 3, COLORMODE::RGB, PIXELCNT::NONE));
  EXPECT_EQ(Alpha(*bmp, alpha, 0, 0), 200);

  // Spans that leave the image
  EXPECT_FALSE(bmp->GetPixelCnt(1, 0, 2, bytes, 4, COLORMODE::ARGB, PIXELCNT::NONE));
  EXPECT_FALSE(bmp->SetPixelCnt(0, 1, 1, in, 4, COLORMODE::ARGB, PIXELCNT::NONE));
}

// Float rows of an image large enough to be written past the caches land whole and alone: every start
// column against the 16-byte boundaries, rows shorter than one boundary step and longer ones with tails.
TEST(HostBitmap, StreamedRowsLandWholeAndAlone)
{
  const Int32 w = 2048;
  const Int32 h = Int32(hostrt::kStreamedImageBytes / (size_t(w) * 3 * sizeof(Float32))) + 1;
  Bitmap bmp = MakeBitmap(w, h);
  std::vector<Float32> in(size_t(w) * 3), out(size_t(w) * 3 + 6);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = Float32(i) + 0.5f;
  Int32 y = 0;
  for (const Int32 x : {0, 1, 2, 3, 5})
    for (const Int32 cnt : {1, 2, 5, 343, w - x})
    {
      SCOPED_TRACE(testing::Message() << "columns " << x << " + " << cnt);
      ASSERT_TRUE(bmp->SetPixelCnt(x, y, cnt, reinterpret_cast<const UChar*>(in.data()), 12, COLORMODE::RGBf,
                                   PIXELCNT::NONE));
      // The row from column 0: black, the written pixels, black
      ASSERT_TRUE(bmp->GetPixelCnt(0, y, w, reinterpret_cast<UChar*>(out.data()), 12, COLORMODE::RGBf,
                                   PIXELCNT::NONE));
      for (Int32 c = 0; c < w * 3; ++c)
      {
        const Int32 p = c / 3;
        const Float32 expected = p >= x && p < x + cnt ? in[size_t(c - x * 3)] : 0.0f;
        ASSERT_EQ(out[size_t(c)], expected) << "float " << c;
      }
      ++y;
    }
}

TEST(HostBitmap, FileAlphaComesBackStraight)
{
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "pantor_host_alpha.png";
  Bitmap bmp = MakeBitmap(2, 1);
  SetPixelF(*bmp, 0, 0, {1.0f, 0.0f, 0.0f});
  SetPixelF(*bmp, 1, 0, {0.0f, 1.0f, 0.0f});
  BaseBitmap* alpha = bmp->AddChannel(true, true);
  bmp->SetAlphaPixel(alpha, 0, 0, 64);
  bmp->SetAlphaPixel(alpha, 1, 0, 255);
  ASSERT_EQ(bmp->Save(Filename(file.string().c_str()), FILTER_PNG, SAVEBIT::ALPHA), IMAGERESULT::OK);

  Bitmap loaded(BaseBitmap::Alloc());
  ASSERT_EQ(loaded->Init(Filename(file.string().c_str())), IMAGERESULT::OK);
  std::filesystem::remove(file);
  ASSERT_NE(loaded->GetInternalChannel(), nullptr);
  EXPECT_EQ(Alpha(*loaded, loaded->GetInternalChannel(), 0, 0), 64);
  EXPECT_EQ(Alpha(*loaded, loaded->GetInternalChannel(), 1, 0), 255);
  EXPECT_FLOAT_EQ(PixelF(*loaded, 0, 0).r, 1.0f);  // not multiplied by the alpha
}

// Fills a bitmap with f(x, y) in all three components.
void Fill(BaseBitmap& bmp, Float32 (*f)(Int32, Int32))
{
  for (Int32 y = 0; y < bmp.GetBh(); ++y)
    for (Int32 x = 0; x < bmp.GetBw(); ++x)
      SetPixelF(bmp, x, y, {f(x, y), f(x, y), f(x, y)});
}

TEST(HostBitmap, ScaleBicubicMapsPixelAreas)
{
  // Same size: the Catmull-Rom filter passes every pixel through
  Bitmap noise = MakeBitmap(9, 7);
  Fill(*noise, [](Int32 x, Int32 y) { return Float32((x * 37 + y * 91) % 17) / 16.0f; });
  Bitmap same = MakeBitmap(9, 7);
  noise->ScaleBicubic(same.get(), 0, 0, 8, 6, 0, 0, 8, 6);
  for (Int32 y = 0; y < 7; ++y)
    for (Int32 x = 0; x < 9; ++x)
      ASSERT_NEAR(PixelF(*same, x, y).g, PixelF(*noise, x, y).g, 1e-5f) << x << ", " << y;

  // One lit pixel enlarged 4 times draws the Catmull-Rom kernel: target pixel centres map to source positions
  // (x + 0.5) / 4 - 0.5, four source pixels wide, with its negative lobes
  auto catmullRom = [](double t) {
    t = std::abs(t);
    return t < 1 ? 1.5 * t * t * t - 2.5 * t * t + 1 : t < 2 ? -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2 : 0.0;
  };
  Bitmap dot = MakeBitmap(8, 1);
  SetPixelF(*dot, 3, 0, {1.0f, 1.0f, 1.0f});
  Bitmap big = MakeBitmap(32, 1);
  dot->ScaleBicubic(big.get(), 0, 0, 7, 0, 0, 0, 31, 0);
  for (Int32 x = 0; x < 32; ++x)
    EXPECT_NEAR(PixelF(*big, x, 0).r, catmullRom((x + 0.5) / 4.0 - 0.5 - 3.0), 1e-4) << "column " << x;

  // Into a part of the target: the rest stays, a constant stays constant
  Bitmap grey = MakeBitmap(5, 5);
  Fill(*grey, [](Int32, Int32) { return 0.4f; });
  Bitmap target = MakeBitmap(20, 10);
  Fill(*target, [](Int32, Int32) { return -1.0f; });
  grey->ScaleBicubic(target.get(), 0, 0, 4, 4, 3, 2, 12, 7);
  for (Int32 y = 0; y < 10; ++y)
    for (Int32 x = 0; x < 20; ++x)
    {
      const bool inside = x >= 3 && x <= 12 && y >= 2 && y <= 7;
      ASSERT_NEAR(PixelF(*target, x, y).b, inside ? 0.4f : -1.0f, 1e-5f) << x << ", " << y;
    }

  // Rectangles outside their image: nothing happens
  grey->ScaleBicubic(target.get(), 0, 0, 5, 4, 0, 0, 1, 1);
  grey->ScaleBicubic(target.get(), 0, 0, 4, 4, 15, 0, 20, 1);
  EXPECT_FLOAT_EQ(PixelF(*target, 0, 0).r, -1.0f);
  EXPECT_FLOAT_EQ(PixelF(*target, 19, 0).r, -1.0f);
}

// A render asked to stop stops its scaling too, which for a large picture shrunk takes seconds: the target
// stays as it was, and scales again once the request is cleared.
TEST(HostBitmap, ScaleBicubicStopsWhenTheRenderIsInterrupted)
{
  Bitmap grey = MakeBitmap(64, 64);
  Fill(*grey, [](Int32, Int32) { return 0.4f; });
  Bitmap target = MakeBitmap(4, 4);
  Fill(*target, [](Int32, Int32) { return -1.0f; });
  hostrt::InterruptRenders(SIGTERM);
  grey->ScaleBicubic(target.get(), 0, 0, 63, 63, 0, 0, 3, 3);
  hostrt::InterruptRenders(0);
  EXPECT_FLOAT_EQ(PixelF(*target, 2, 2).g, -1.0f);
  grey->ScaleBicubic(target.get(), 0, 0, 63, 63, 0, 0, 3, 3);
  EXPECT_NEAR(PixelF(*target, 2, 2).g, 0.4f, 1e-5f);
}

TEST(HostBitmap, ScaleBicubicScalesTheAlphaAlong)
{
  Bitmap logo = MakeBitmap(4, 4);
  BaseBitmap* alpha = logo->AddChannel(true, false);
  for (Int32 y = 0; y < 4; ++y)
    for (Int32 x = 0; x < 4; ++x)
      logo->SetAlphaPixel(alpha, x, y, x < 2 ? 255 : 0);

  Bitmap scaled = MakeBitmap(8, 8);
  BaseBitmap* scaledAlpha = scaled->AddChannel(true, false);
  logo->ScaleBicubic(scaled.get(), 0, 0, 3, 3, 0, 0, 7, 7);
  // Opaque on the left, clear on the right, a step in between and never beyond 0..255
  EXPECT_EQ(Alpha(*scaled, scaledAlpha, 0, 3), 255);
  EXPECT_EQ(Alpha(*scaled, scaledAlpha, 7, 3), 0);
  const UInt16 left = Alpha(*scaled, scaledAlpha, 3, 3), right = Alpha(*scaled, scaledAlpha, 4, 3);
  EXPECT_GT(left, 128);
  EXPECT_LT(right, 128);

  // A target without alpha takes only the colours
  Bitmap plain = MakeBitmap(8, 8);
  logo->ScaleBicubic(plain.get(), 0, 0, 3, 3, 0, 0, 7, 7);
  EXPECT_EQ(plain->GetInternalChannel(), nullptr);
}

TEST(HostBitmap, LinesIncludeBothEnds)
{
  const struct
  {
    Int32 x1, y1, x2, y2;
    Int32 pixels;  // inside the 10 x 10 image
  } rows[] = {
      {1, 1, 8, 1, 8},    // across
      {2, 9, 2, 0, 10},   // up
      {0, 0, 9, 9, 10},   // diagonal
      {0, 0, 9, 3, 10},   // shallow: one pixel per column
      {5, 0, 7, 9, 10},   // steep: one pixel per row
      {4, 4, 4, 4, 1},    // a point
      {-5, 5, 14, 5, 10}, // cut at both edges
      {-3, -3, -1, 20, 0} // all outside
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE(testing::Message() << "(" << r.x1 << ", " << r.y1 << ") to (" << r.x2 << ", " << r.y2 << ")");
    Bitmap bmp = MakeBitmap(10, 10);
    bmp->SetPen(255, 128, 0);
    bmp->Line(r.x1, r.y1, r.x2, r.y2);
    Int32 lit = 0;
    for (Int32 y = 0; y < 10; ++y)
      for (Int32 x = 0; x < 10; ++x)
      {
        UInt16 red, green, blue;
        bmp->GetPixel(x, y, &red, &green, &blue);
        if (red == 0)
          continue;
        ++lit;
        EXPECT_EQ(green, 128);
        // Every lit pixel lies within half a pixel of the line
        const double dx = r.x2 - r.x1, dy = r.y2 - r.y1;
        const double length = std::hypot(dx, dy);
        if (length > 0)
        {
          EXPECT_LE(std::abs((x - r.x1) * dy - (y - r.y1) * dx) / length, 0.75) << x << ", " << y;
        }
      }
    EXPECT_EQ(lit, r.pixels);
    if (r.pixels > 0 && r.x1 >= 0 && r.x1 < 10)
    {
      UInt16 red, green, blue;
      bmp->GetPixel(r.x1, r.y1, &red, &green, &blue);
      EXPECT_EQ(red, 255);
      bmp->GetPixel(r.x2, r.y2, &red, &green, &blue);
      EXPECT_EQ(red, 255);
    }
  }
}

TEST(HostRenderBuffer, EightAndSixteenBitBuffersKeepTheirSteps)
{
  const struct
  {
    Int32 asked, depth;
    Float32 step;
  } rows[] = {{8, 8, 1.0f / 255.0f}, {16, 16, 1.0f / 65535.0f}, {32, 32, 0.0f}, {12, 32, 0.0f}};
  for (const auto& r : rows)
  {
    SCOPED_TRACE(r.asked);
    VPBuffer buf(3, 2, r.asked);
    EXPECT_EQ(buf.GetInfo(VPGETINFO::BITDEPTH), r.depth);
    EXPECT_EQ(buf.GetInfo(VPGETINFO::CPP), 4);
    const Float32 in[4] = {0.3f, 1.2f, -0.1f, 0.5f};
    ASSERT_TRUE(buf.SetLine(1, 1, 1, in, 32, false));
    Float32 out[4];
    ASSERT_TRUE(buf.GetLine(1, 1, 1, out, 32, false));
    if (r.depth == 32)
      EXPECT_EQ(std::vector<Float32>(out, out + 4), std::vector<Float32>(in, in + 4));
    else
    {
      EXPECT_NEAR(out[0], 0.3f, r.step / 2 + 1e-7f);
      EXPECT_FLOAT_EQ(std::round(out[0] / r.step) * r.step, out[0]);
      EXPECT_FLOAT_EQ(out[1], 1.0f);
      EXPECT_FLOAT_EQ(out[2], 0.0f);
    }
  }
}

// The box of the pixels whose red is at least half, on a clip map's bitmap; left > right when there are none.
struct InkBox
{
  Int32 left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

InkBox Ink(const BaseBitmap& bmp)
{
  InkBox box;
  for (Int32 y = 0; y < bmp.GetBh(); ++y)
    for (Int32 x = 0; x < bmp.GetBw(); ++x)
    {
      UInt16 r, g, b;
      bmp.GetPixel(x, y, &r, &g, &b);
      if (r < 128)
        continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

struct ClipMapDeleter
{
  void operator()(GeClipMap* m) const { GeClipMap::Free(m); }
};
using ClipMap = std::unique_ptr<GeClipMap, ClipMapDeleter>;

// DejaVu Sans and DejaVu Sans Mono, in font units of 2048 to the em: ascender 1901, descender 483, cap height
// (top of "H") 1493; the left bearing of "H" 201 (Sans); the advance of every glyph of the mono font 1233.
constexpr double kEm = 2048.0, kAscent = 1901 / kEm, kDescent = 483 / kEm, kCapHeight = 1493 / kEm;
constexpr double kSansHLeft = 201 / kEm, kMonoAdvance = 1233 / kEm;

TEST(HostClipMap, StartsOpaqueBlackWithItsDefaultFonts)
{
  ClipMap map(GeClipMap::Alloc());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetBitmap(), nullptr);
  EXPECT_EQ(map->Init(0, 10, 32), IMAGERESULT::PARAM_ERROR);
  EXPECT_EQ(map->Init(10, 10, 16), IMAGERESULT::PARAM_ERROR);
  ASSERT_EQ(map->Init(16, 8, 32), IMAGERESULT::OK);
  BaseBitmap* bmp = map->GetBitmap();
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->GetBw(), 16);
  EXPECT_EQ(bmp->GetBh(), 8);
  ASSERT_NE(bmp->GetInternalChannel(), nullptr);
  EXPECT_EQ(Alpha(*bmp, bmp->GetInternalChannel(), 15, 7), 255);
  EXPECT_LT(Ink(*bmp).right, 0);

  ASSERT_EQ(map->Init(4, 4, 24), IMAGERESULT::OK);
  EXPECT_EQ(map->GetBitmap()->GetInternalChannel(), nullptr);

  for (GE_FONT_DEFAULT kind : {GE_FONT_DEFAULT::SYSTEM, GE_FONT_DEFAULT::MONOSPACED})
  {
    BaseContainer font;
    ASSERT_TRUE(GeClipMap::GetDefaultFont(kind, &font));
    EXPECT_TRUE(font.GetString(FONT_DESCRIPTION_NAME).IsPopulated());
    EXPECT_TRUE(map->SetFont(&font, 10.0));
  }
  BaseContainer missing;
  missing.SetString(FONT_DESCRIPTION_FILE, String("/nonexistent/font.ttf"));
  EXPECT_FALSE(map->SetFont(&missing, 10.0));
}

TEST(HostClipMap, TextStandsWhereAskedAtTheFontsHeight)
{
  const struct
  {
    GE_FONT_DEFAULT kind;
    Float size;
    Int32 x, y;
  } rows[] = {
      {GE_FONT_DEFAULT::SYSTEM, 100.0, 20, 30},
      {GE_FONT_DEFAULT::SYSTEM, 20.48, 5, 3},
      {GE_FONT_DEFAULT::MONOSPACED, 68.27, 40, 0},
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE(testing::Message() << "size " << r.size);
    ClipMap map(GeClipMap::Alloc());
    ASSERT_EQ(map->Init(300, 200, 32), IMAGERESULT::OK);
    BaseContainer font;
    ASSERT_TRUE(GeClipMap::GetDefaultFont(r.kind, &font));
    map->BeginDraw();
    map->SetColor(255, 255, 255, 255);
    ASSERT_TRUE(map->SetFont(&font, r.size));

    // A line is the font's ascent and descent high
    EXPECT_NEAR(map->GetTextHeight(), (kAscent + kDescent) * r.size, 1.0);
    map->TextAt(r.x, r.y, "H");
    map->EndDraw();

    // "H" stands on the baseline, one ascent below y, and reaches the cap height above it
    const InkBox ink = Ink(*map->GetBitmap());
    const double baseline = r.y + kAscent * r.size;
    EXPECT_NEAR(ink.bottom + 1, baseline, 1.0);
    EXPECT_NEAR(ink.top, baseline - kCapHeight * r.size, 1.0);
    EXPECT_GE(ink.left, r.x);
    EXPECT_LE(ink.right, r.x + map->GetTextWidth("H"));
    if (r.kind == GE_FONT_DEFAULT::SYSTEM)
    {
      EXPECT_NEAR(ink.left, r.x + kSansHLeft * r.size, 1.0);
    }
  }
}

TEST(HostClipMap, WidthsInColourAndNothingBeforeEndDraw)
{
  ClipMap map(GeClipMap::Alloc());
  ASSERT_EQ(map->Init(200, 40, 32), IMAGERESULT::OK);
  BaseContainer mono;
  ASSERT_TRUE(GeClipMap::GetDefaultFont(GE_FONT_DEFAULT::MONOSPACED, &mono));
  ASSERT_TRUE(map->SetFont(&mono, 20.0));
  EXPECT_NEAR(map->GetTextWidth("0123456789"), 10 * kMonoAdvance * 20.0, 1.0);
  EXPECT_EQ(map->GetTextWidth(""), 0);
  EXPECT_GT(map->GetTextWidth("bad \xff byte"), 0);  // malformed text measures and draws with a stand-in

  map->BeginDraw();
  map->SetColor(255, 0, 0);
  map->TextAt(2, 2, "Pantor 360 Cam");
  EXPECT_LT(Ink(*map->GetBitmap()).right, 0);  // not in the bitmap before EndDraw
  map->EndDraw();
  const InkBox ink = Ink(*map->GetBitmap());
  EXPECT_GE(ink.right, 0);
  // Red only: green and blue stay 0
  UInt16 r, g, b;
  map->GetBitmap()->GetPixel(ink.left, (ink.top + ink.bottom) / 2, &r, &g, &b);
  Int32 lit = 0;
  for (Int32 y = ink.top; y <= ink.bottom; ++y)
    for (Int32 x = ink.left; x <= ink.right; ++x)
    {
      map->GetBitmap()->GetPixel(x, y, &r, &g, &b);
      lit += r > 0;
      ASSERT_EQ(g, 0);
      ASSERT_EQ(b, 0);
    }
  EXPECT_GT(lit, 0);
}
}  // namespace
