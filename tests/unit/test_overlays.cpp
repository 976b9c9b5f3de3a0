// The overlays: the blend of a bitmap into the render buffer, where each text and the logo land, the loading
// fall-backs, the scaled copy a mask keeps, and the refusals (no buffer, a buffer of 8 or 16 bits).
//
// Buffers start black and transparent, so whatever an overlay drew is where the alpha is above 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "c4d_bitmap.h"
#include "c4d_clipmap.h"
#include "c4d_render.h"
#include "c4d_thread.h"
#include "host_access.h"
#include "host_console.h"
#include "host_render.h"
#include "frame_overlays.h"
#include "overlays.h"

namespace
{
struct BitmapDeleter
{
  void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using Bitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;

// A w x h bitmap of one colour; with alpha >= 0 it gets an internal alpha channel of that value (0..255).
Bitmap SolidBitmap(Int32 w, Int32 h, Float32 r, Float32 g, Float32 b, Int32 alpha = -1)
{
  Bitmap bmp(BaseBitmap::Alloc());
  EXPECT_EQ(bmp->Init(w, h), IMAGERESULT::OK);
  BaseBitmap* channel = alpha >= 0 ? bmp->AddChannel(true, false) : nullptr;
  const Float32 rgb[3] = {r, g, b};
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x)
    {
      bmp->SetPixelF(x, y, rgb);
      if (channel)
        bmp->SetAlphaPixel(channel, x, y, alpha);
    }
  return bmp;
}

ImageRect Rect(Float x1, Float y1, Float x2, Float y2)
{
  return ImageRect::FromCorners(x1, y1, x2, y2);
}

// A render whose open render pass has the given RGBA buffer (none for null).
struct OpenPass
{
  explicit OpenPass(VPBuffer* buffer)
  {
    if (buffer)
      HostAccess::State(render).channelBuffers.push_back(buffer);
    HostAccess::State(render).currentChannel = 0;
  }
  Render render;
};

// The smallest rectangle of pixels whose alpha is above 0; width 0 when there is none.
struct Box
{
  Int32 left = 0, top = 0, right = -1, bottom = -1;
  Int32 Width() const { return right - left + 1; }
};

// Within rows first to last only, when given.
Box DrawnBox(const VPBuffer& buffer, Int32 first = 0, Int32 last = -1)
{
  const Int32 w = HostAccess::Width(buffer), h = HostAccess::Height(buffer);
  Box box{w, h, -1, -1};
  for (Int32 y = std::max(first, 0); y <= (last < 0 ? h - 1 : std::min(last, h - 1)); ++y)
    for (Int32 x = 0; x < w; ++x)
      if (HostAccess::Pixel(buffer, x, y)[3] > 0.0f)
      {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
  if (box.right < 0)
    return Box{};
  return box;
}

// Settings of a square fisheye frame of side s: area, minimum side, corner size and logo corner as the
// render effect computes them for the render pass.
OverlaySettings SquareFrame(Int32 s)
{
  OverlaySettings o = FrameOverlays(s, s);
  o.frameRate = 25.0;
  o.currentTime = BaseTime(10.0, 1.0);
  o.creditsText = "TITLE\nDirected by\nProduced by";
  return o;
}

// The line height the host's font of the kind gives at a size.
Int32 LineHeight(GE_FONT_DEFAULT kind, Float size)
{
  GeClipMap* map = GeClipMap::Alloc();
  map->Init(8, 8, 32);
  BaseContainer font;
  EXPECT_TRUE(GeClipMap::GetDefaultFont(kind, &font));
  map->SetFont(&font, size);
  const Int32 h = map->GetTextHeight();
  GeClipMap::Free(map);
  return h;
}

class OverlayTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    hostrt::SetConsoleEcho(false);
    hostrt::ClearConsole();
  }
};

TEST_F(OverlayTest, BlendFollowsTheFormulaWithAndWithoutAlpha)
{
  // Buffer pixels (r, g, b, a) of row 1 under a 4 x 1 bitmap at columns 1..4; the rest of the buffer stays put.
  const Float32 under[4][4] = {{0.2f, 0.4f, 0.6f, 0.3f}, {1.0f, 0.0f, 0.5f, 0.9f}, {0.1f, 0.1f, 0.1f, 0.0f},
                               {0.7f, 0.2f, 0.9f, 1.0f}};
  const Float32 src[4][3] = {{0.9f, 0.1f, 0.3f}, {0.0f, 1.0f, 0.25f}, {0.5f, 0.6f, 0.7f}, {0.3f, 0.3f, 0.8f}};
  const Int32 alphas[4] = {0, 64, 200, 255};  // the last one replaced by 0.3 below
  for (const bool withAlpha : {true, false})
  {
    SCOPED_TRACE(withAlpha);
    Bitmap bmp(BaseBitmap::Alloc());
    bmp->Init(4, 1);
    BaseBitmap* channel = withAlpha ? bmp->AddChannel(true, false) : nullptr;
    for (Int32 i = 0; i < 4; ++i)
    {
      bmp->SetPixelF(i, 0, src[i]);
      if (channel)
        bmp->SetAlphaPixel(channel, i, 0, alphas[i]);
    }
    VPBuffer buffer(6, 3);
    for (Int32 y = 0; y < 3; ++y)
      for (Int32 x = 0; x < 6; ++x)
        std::fill_n(HostAccess::Pixel(buffer, x, y), 4, 0.5f);
    for (Int32 i = 0; i < 4; ++i)
      std::copy_n(under[i], 4, HostAccess::Pixel(buffer, i + 1, 1));

    // An alpha between two 8-bit steps counts as the step its alpha pixel reads (0.3 reads 77)
    if (channel)
    {
      const Float32 argb[4] = {0.3f, src[3][0], src[3][1], src[3][2]};
      bmp->SetPixelCnt(3, 0, 1, reinterpret_cast<const UChar*>(argb), sizeof argb, COLORMODE::ARGBf, PIXELCNT::NONE);
    }

    ASSERT_TRUE(BlendBitmapIntoBuffer(bmp.get(), &buffer, Rect(1, 1, 4, 1), false));
    for (Int32 i = 0; i < 4; ++i)
    {
      // Without an alpha channel the fetch's alpha (1) lays the bitmap over the buffer
      const double a = withAlpha ? (i == 3 ? 77 : alphas[i]) / 255.0 : 1.0;
      const Float32* d = HostAccess::Pixel(buffer, i + 1, 1);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(d[c], a * src[i][c] + (1.0 - a) * under[i][c], 1e-6) << "pixel " << i << " component " << c;
      EXPECT_NEAR(d[3], std::max(a, double(under[i][3])), 1e-6) << "pixel " << i;
    }
    for (Int32 y = 0; y < 3; ++y)
    {
      for (Int32 x = 0; x < 6; ++x)
      {
        if (y != 1 || x == 0 || x == 5)
        {
          EXPECT_EQ(HostAccess::Pixel(buffer, x, y)[0], 0.5f) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(OverlayTest, RefusedDrawsLeaveTheBufferAndOnlyTheBufferDepthIsReported)
{
  const Bitmap solid = SolidBitmap(3, 3, 1, 1, 1);
  const Bitmap empty(BaseBitmap::Alloc());
  const struct
  {
    const char* what;
    Int32 depth;
    BaseBitmap* bmp;
    ImageRect rect;
    const char* message;  // null: none
  } rows[] = {
    {"8-bit buffer", 8, solid.get(), Rect(0, 0, 2, 2),
     "--- Pantor360Cam: Pantor360CamVP::DrawBitmapToVPBuffer() Invalid buffer Bt 8 cpp 4"},
    {"16-bit buffer", 16, solid.get(), Rect(0, 0, 2, 2),
     "--- Pantor360Cam: Pantor360CamVP::DrawBitmapToVPBuffer() Invalid buffer Bt 16 cpp 4"},
    {"rectangle past the right edge", 32, solid.get(), Rect(6, 0, 8, 2), nullptr},
    {"rectangle past the bottom edge", 32, solid.get(), Rect(0, 6, 2, 8), nullptr},
    {"rectangle before the left edge", 32, solid.get(), Rect(-1, 0, 2, 2), nullptr},
    {"empty rectangle", 32, solid.get(), Rect(3, 3, 2, 2), nullptr},
    {"empty bitmap", 32, empty.get(), Rect(0, 0, 2, 2), nullptr},
    {"no bitmap", 32, nullptr, Rect(0, 0, 2, 2), nullptr},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    hostrt::ClearConsole();
    VPBuffer buffer(8, 8, row.depth);
    EXPECT_FALSE(BlendBitmapIntoBuffer(row.bmp, &buffer, row.rect, true));
    EXPECT_EQ(DrawnBox(buffer).Width(), 0);
    const std::vector<std::string> expected = row.message ? std::vector<std::string>{row.message}
                                                          : std::vector<std::string>{};
    EXPECT_EQ(hostrt::ConsoleLines(), expected);
  }
  EXPECT_FALSE(BlendBitmapIntoBuffer(solid.get(), nullptr, Rect(0, 0, 2, 2), true));

  // The whole pass into a 16-bit buffer: one message for each overlay drawn (mask, logo, texts), nothing blended
  hostrt::ClearConsole();
  OverlaySettings s = SquareFrame(64);
  const Bitmap mask = SolidBitmap(8, 8, 1, 0, 0, 128);
  const Bitmap logo = SolidBitmap(8, 8, 0, 1, 0);
  s.maskMode = 1;
  s.logoMode = 1;
  s.drawCredits = true;
  s.mask = mask.get();
  s.logo = logo.get();
  VPBuffer buffer(64, 64, 16);
  OpenPass pass(&buffer);
  EXPECT_EQ(DrawOverlays(s, &pass.render), RENDERRESULT::OK);
  EXPECT_EQ(hostrt::ConsoleLines().size(), 3u);
  EXPECT_EQ(DrawnBox(buffer).Width(), 0);
}

TEST_F(OverlayTest, WithoutABufferThePassRunsOutOfMemoryWhenThereIsSomethingToDraw)
{
  const Bitmap bmp = SolidBitmap(4, 4, 1, 1, 1);
  const struct
  {
    const char* what;
    Int32 maskMode, logoMode;
    Bool frame;
    RENDERRESULT expected;
  } rows[] = {
    {"nothing to draw", 0, 2, false, RENDERRESULT::OK},
    {"no mask image, no logo", 2, 2, false, RENDERRESULT::OK},
    {"mask image", 1, 2, false, RENDERRESULT::OUTOFMEMORY},
    {"user's logo", 0, 1, false, RENDERRESULT::OUTOFMEMORY},
    {"built-in logo and its caption", 0, 0, false, RENDERRESULT::OUTOFMEMORY},
    {"frame number", 0, 2, true, RENDERRESULT::OUTOFMEMORY},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    OverlaySettings s = SquareFrame(32);
    s.maskMode = row.maskMode;
    s.logoMode = row.logoMode;
    s.drawFrame = row.frame;
    s.mask = s.logo = bmp.get();
    OpenPass pass(nullptr);
    EXPECT_EQ(DrawOverlays(s, &pass.render), row.expected);
    EXPECT_EQ(DrawOverlays(s, nullptr), row.expected);
  }
}

TEST_F(OverlayTest, EachTextLandsInItsCorner)
{
  static constexpr Int32 S = 1024;
  constexpr Int32 m = 5;  // trunc(1024 * 0.005f)
  const Int32 small = LineHeight(GE_FONT_DEFAULT::SYSTEM, S / 100.0);
  const Int32 mono = LineHeight(GE_FONT_DEFAULT::MONOSPACED, S / 30.0);
  const Int32 caption = LineHeight(GE_FONT_DEFAULT::SYSTEM, S / 75.0);
  const Float N = 512.0 - 512.0 * std::sin(PI / 4.0);

  auto draw = [](const std::function<void(OverlaySettings&)>& set) {
    OverlaySettings s = SquareFrame(S);
    set(s);
    auto buffer = std::make_unique<VPBuffer>(S, S);
    OpenPass pass(buffer.get());
    EXPECT_EQ(DrawOverlays(s, &pass.render), RENDERRESULT::OK);
    return buffer;
  };
  // Line i of a block that starts at row top with lines of height lh (the smoothed edge of a glyph may touch
  // the pixel before the pen position)
  auto line = [](const VPBuffer& b, Int32 top, Int32 lh, Int32 i) {
    return DrawnBox(b, top + i * lh, top + (i + 1) * lh - 1);
  };

  // Credits: three lines from the top-left margin, each starting at the margin
  const auto credits = draw([](OverlaySettings& s) { s.drawCredits = true; });
  const Box all = DrawnBox(*credits);
  EXPECT_GE(all.top, m);
  EXPECT_LE(all.bottom, m + 3 * small);
  EXPECT_LT(all.right, S / 4);
  for (Int32 i = 0; i < 3; ++i)
  {
    const Box b = line(*credits, m, small, i);
    EXPECT_GE(b.left, m - 1) << "line " << i;
    EXPECT_LE(b.left, m + 3) << "line " << i;
  }

  // Document information: six lines, each ending one margin from the right edge
  const auto info = draw([](OverlaySettings& s) { s.drawDocInfo = true; });
  const Box block = DrawnBox(*info);
  EXPECT_GE(block.top, m);
  EXPECT_LE(block.bottom, m + 6 * small);
  EXPECT_GT(block.left, 3 * S / 4);
  for (Int32 i = 0; i < 6; ++i)
  {
    const Box b = line(*info, m, small, i);
    EXPECT_LE(b.right, S - m - 1) << "line " << i;
    EXPECT_GE(b.right, S - m - 4) << "line " << i;
  }

  // Time code alone, and frame number alone: each on the lowest line, three margins from the left
  const Int32 lowest = S - 2 * m - mono;
  const Box time = DrawnBox(*draw([](OverlaySettings& s) { s.drawTime = true; }));
  const Box frame = DrawnBox(*draw([](OverlaySettings& s) { s.drawFrame = true; }));
  for (const Box& b : {time, frame})
  {
    EXPECT_GE(b.left, 3 * m);
    EXPECT_LE(b.left, 3 * m + 4);
    EXPECT_GE(b.top, lowest);
    EXPECT_LE(b.bottom, S - 2 * m);
    EXPECT_LT(b.right, S / 3);
  }
  EXPECT_NE(time.Width(), frame.Width());  // "000:10.00" and "000250" in the fixed-width font

  // Both: the time code keeps the lowest line, the frame number stands one line above it
  const auto both = draw([](OverlaySettings& s) { s.drawTime = s.drawFrame = true; });
  const Box low = DrawnBox(*both, lowest, S - 1);
  const Box high = DrawnBox(*both, lowest - mono, lowest - 1);
  EXPECT_EQ(low.Width(), time.Width());
  EXPECT_EQ(low.bottom, time.bottom);
  EXPECT_EQ(high.Width(), frame.Width());
  EXPECT_EQ(high.bottom, frame.bottom - mono);

  // The built-in logo's caption, here without its logo: centred under the corner square, one margin up
  const Box label = DrawnBox(*draw([](OverlaySettings& s) { s.logoMode = 0; }));
  EXPECT_NEAR((label.left + label.right) / 2.0, S - N / 2.0, 2.0);
  EXPECT_LE(label.bottom, S - m);
  EXPECT_GE(label.top, S - m - caption);
  EXPECT_GT(label.left, S - N);
}

TEST_F(OverlayTest, DocumentInformationLines)
{
  OverlaySettings s = SquareFrame(2048);
  s.frameRate = 30.0;
  s.startTime = BaseTime(0.0, 30.0);
  s.endTime = BaseTime(90.0, 30.0);
  EXPECT_EQ(DocumentInfoText(s, "DATE"),
            "<Document>\nResolution: 2048 x 2048\nTotal Time: 000:03.00\nTotal Frames: 000091\n"
            "Frame Rate: 30.00\nDATE");

  s.documentName = Filename("/shows/Night Sky.c4d");
  s.currentArea = Rect(0, 0, 3839, 2159);
  s.frameRate = 25.0;
  s.startTime = BaseTime(10.0, 1.0);
  s.endTime = BaseTime(70.0, 1.0);
  EXPECT_EQ(DocumentInfoText(s, "DATE"),
            "Night Sky.c4d\nResolution: 3840 x 2160\nTotal Time: 001:00.00\nTotal Frames: 001501\n"
            "Frame Rate: 25.00\nDATE");

  // Extreme document times: the frame count runs past the range of a frame number, the frames of no time
  // (INT32_MIN) count from there
  const struct
  {
    BaseTime start, end;
    const char* totals;
  } extremes[] = {
    {BaseTime(0.0, 30.0), BaseTime(2147483647.0, 30.0), "Total Time: 1193046:28.07\nTotal Frames: 2147483648"},
    {BaseTime(2147483647.0, 30.0), BaseTime(1.0, 0.0), "Total Frames: -4294967294"},
  };
  for (const auto& row : extremes)
  {
    s.frameRate = 30.0;
    s.startTime = row.start;
    s.endTime = row.end;
    EXPECT_NE(DocumentInfoText(s, "DATE").find(row.totals), std::string::npos) << DocumentInfoText(s, "DATE");
  }
}

TEST_F(OverlayTest, FrameNumberOfATime)
{
  const struct
  {
    BaseTime t;
    Float fps;
    Int32 frame;
  } rows[] = {
    {BaseTime(125.0, 30.0), 30.0, 125},
    {BaseTime(3.0, 1.0), 25.0, 75},
    {BaseTime(1001.0, 30000.0), 29.97, 0},  // 0.99999 frames: still frame 0
    {BaseTime(-1.0, 30.0), 30.0, -1},
    {BaseTime(1.0, 0.0), 30.0, std::numeric_limits<Int32>::min()},  // no time: no number
  };
  for (const auto& row : rows)
    EXPECT_EQ(FrameOfTime(row.t, row.fps), row.frame) << row.t.GetNumerator() << "/" << row.t.GetDenominator();
}

// Text blocks kept from an earlier pass give the pixels of a fresh draw, and a block whose text changed (the
// time code and frame number of the next frame) is drawn anew: on a square frame and on a wide one, where the
// blocks are stretched.
TEST_F(OverlayTest, KeptTextBlocksMatchAFreshDraw)
{
  for (const auto& size : {std::pair<Int32, Int32>{512, 512}, {640, 400}})
  {
    const Int32 w = size.first, h = size.second;
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    OverlaySettings s;
    s.currentArea = Rect(0, 0, w - 1, h - 1);
    s.minimumSide = s.currentArea.minSide;
    const Float radius = s.currentArea.radius;
    s.cornerSize = radius - std::sin(PI / 4.0) * radius;
    s.logoCorner = Rect(w - 1 - s.cornerSize, h - 1 - s.cornerSize, w - 1, h - 1);
    s.frameRate = 25.0;
    s.creditsText = "TITLE\nDirected by";
    s.drawCredits = s.drawTime = s.drawFrame = true;
    s.logoMode = 0;  // the caption; no logo bitmap, so no logo

    auto draw = [&](Float seconds, OverlayTextCache* cache) {
      s.currentTime = BaseTime(seconds, 1.0);
      s.textCache = cache;
      auto buffer = std::make_unique<VPBuffer>(w, h);
      OpenPass pass(buffer.get());
      EXPECT_EQ(DrawOverlays(s, &pass.render), RENDERRESULT::OK);
      return buffer;
    };
    auto differing = [&](const VPBuffer& a, const VPBuffer& b) {
      Int32 n = 0;
      for (Int32 y = 0; y < h; ++y)
        for (Int32 x = 0; x < w; ++x)
          n += !std::equal(HostAccess::Pixel(a, x, y), HostAccess::Pixel(a, x, y) + 4, HostAccess::Pixel(b, x, y));
      return n;
    };

    OverlayTextCache cache;
    const auto first = draw(10.0, &cache);
    const auto second = draw(11.0, &cache);
    const auto again = draw(11.0, &cache);
    const auto fresh = draw(11.0, nullptr);
    EXPECT_EQ(differing(*second, *fresh), 0);
    EXPECT_EQ(differing(*again, *fresh), 0);
    EXPECT_GT(differing(*first, *fresh), 0);  // the time code and frame number moved on
    EXPECT_EQ(differing(*first, *draw(10.0, nullptr)), 0);
  }
}

TEST_F(OverlayTest, LogoFillsTheCornerWidenedByTheAspect)
{
  // The logo corner and the logo area, worked out by hand: N = R - R sin(pi / 4); wide frames widen the corner
  // to wc * A, tall ones heighten it to hc / A; bounds truncated to whole pixels.
  const struct
  {
    Int32 w, h;
    Box expected;
  } rows[] = {
    {400, 200, {339, 169, 399, 199}},  // N = 29.29, corner 30 x 30, A = 2
    {300, 300, {255, 255, 299, 299}},  // N = 43.93: the corner square itself
    {200, 400, {169, 339, 199, 399}},  // A = 0.5
    {8192, 40, {6962, 33, 8191, 39}},  // N = 5.86, corner 6 x 6, A = 204.8: the logo stretched 175 times
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(std::to_string(row.w) + " x " + std::to_string(row.h));
    OverlaySettings s = FrameOverlays(row.w, row.h);
    const Bitmap logo = SolidBitmap(7, 5, 1, 0, 0);
    s.logoMode = 1;
    s.logo = logo.get();
    VPBuffer buffer(row.w, row.h);
    OpenPass pass(&buffer);
    ASSERT_EQ(DrawOverlays(s, &pass.render), RENDERRESULT::OK);
    const Box box = DrawnBox(buffer);
    EXPECT_EQ(box.left, row.expected.left);
    EXPECT_EQ(box.top, row.expected.top);
    EXPECT_EQ(box.right, row.expected.right);
    EXPECT_EQ(box.bottom, row.expected.bottom);
    // Stretched to fill: solid red all over, whatever the logo's own proportions
    EXPECT_NEAR(HostAccess::Pixel(buffer, box.left, box.top)[0], 1.0f, 1e-4f);
    EXPECT_NEAR(HostAccess::Pixel(buffer, box.right, box.bottom)[0], 1.0f, 1e-4f);
    // The scaled logo is kept
    EXPECT_EQ(logo->GetBw(), box.Width());
  }
}

// The render's thread asked for a break: the pass stops at its next row or step and says so. A thread that
// answers yes after n questions; the mask covers the whole frame, row by row.
std::atomic<int> g_breakQuestions{0};
int g_breakAfter = 0;
Bool BreakAfterSomeQuestions()
{
  return Bool(++g_breakQuestions > g_breakAfter);
}

TEST_F(OverlayTest, TheThreadsBreakStopsThePass)
{
  constexpr Int32 side = 64;
  const Bitmap mask = SolidBitmap(8, 8, 1, 0, 0);
  OverlaySettings s = SquareFrame(side);
  s.maskMode = 1;
  s.mask = mask.get();
  s.drawCredits = s.drawTime = s.drawFrame = true;
  const std::unique_ptr<BaseThread> thread = HostAccess::Thread(BreakAfterSomeQuestions);
  s.thread = thread.get();
  const struct
  {
    const char* what;
    int breakAfter;
    RENDERRESULT expected;
    Int32 drawnRows;  // rows of the mask blended; -1: every row and the texts as without a thread
  } rows[] = {
    {"break before the pass", 0, RENDERRESULT::USERBREAK, 0},
    {"break after two rows of the mask", 3, RENDERRESULT::USERBREAK, 2},
    {"no break", 1 << 30, RENDERRESULT::OK, -1},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    g_breakQuestions = 0;
    g_breakAfter = row.breakAfter;
    VPBuffer buffer(side, side);
    OpenPass pass(&buffer);
    EXPECT_EQ(DrawOverlays(s, &pass.render), row.expected);
    if (row.drawnRows >= 0)
    {
      const Box box = DrawnBox(buffer);
      EXPECT_EQ(box.bottom + 1, row.drawnRows);
      continue;
    }
    OverlaySettings free = s;
    free.thread = nullptr;
    VPBuffer whole(side, side);
    OpenPass wholePass(&whole);
    EXPECT_EQ(DrawOverlays(free, &wholePass.render), RENDERRESULT::OK);
    const Float32* pixels = HostAccess::Pixels(buffer);
    EXPECT_TRUE(std::equal(pixels, pixels + side * side * 4, HostAccess::Pixels(whole)));
  }
}

TEST_F(OverlayTest, AMaskIsScaledOnceAndThenReused)
{
  // A 5 x 4 mask with a gradient and half alpha over a 20 x 16 frame
  Bitmap mask(BaseBitmap::Alloc());
  mask->Init(5, 4);
  BaseBitmap* alpha = mask->AddChannel(true, false);
  for (Int32 y = 0; y < 4; ++y)
    for (Int32 x = 0; x < 5; ++x)
    {
      const Float32 rgb[3] = {x / 4.0f, y / 3.0f, 0.5f};
      mask->SetPixelF(x, y, rgb);
      mask->SetAlphaPixel(alpha, x, y, 40 * x + 30);
    }
  OverlaySettings s = SquareFrame(20);
  s.currentArea = Rect(0, 0, 19, 15);
  s.minimumSide = 16;
  s.maskMode = 1;
  s.mask = mask.get();

  auto frame = [&] {
    auto buffer = std::make_unique<VPBuffer>(20, 16);
    OpenPass pass(buffer.get());
    EXPECT_EQ(DrawOverlays(s, &pass.render), RENDERRESULT::OK);
    return buffer;
  };
  const auto first = frame();
  // The mask now holds its copy scaled to the frame, alpha included
  ASSERT_EQ(mask->GetBw(), 20);
  ASSERT_EQ(mask->GetBh(), 16);
  ASSERT_NE(mask->GetInternalChannel(), nullptr);

  // The next frame blends that copy as it is: pixel by pixel the same picture
  const auto second = frame();
  EXPECT_EQ(mask->GetBw(), 20);
  const Float32* firstPixels = HostAccess::Pixels(*first);
  EXPECT_TRUE(std::equal(firstPixels, firstPixels + 20 * 16 * 4, HostAccess::Pixels(*second)));

  // The text canvas is drawn without keeping: a bitmap blended that way keeps its size
  const Bitmap text = SolidBitmap(4, 4, 1, 1, 1, 255);
  VPBuffer buffer(20, 16);
  EXPECT_TRUE(BlendBitmapIntoBuffer(text.get(), &buffer, Rect(0, 0, 19, 15), false));
  EXPECT_EQ(text->GetBw(), 4);
}

TEST_F(OverlayTest, MissingOrTooSmallImagesLowerTheModes)
{
  const std::filesystem::path dir =
    std::filesystem::temp_directory_path() / ("pantor-overlays-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto save = [&](const char* name, Int32 w, Int32 h) {
    const Filename file((dir / name).string().c_str());
    EXPECT_EQ(SolidBitmap(w, h, 0.5f, 0.5f, 0.5f)->Save(file, FILTER_PNG), IMAGERESULT::OK);
    return file;
  };
  const Filename pixel = save("pixel.png", 1, 1);
  const Filename flat = save("flat.png", 4, 1);
  const Filename thin = save("thin.png", 1, 4);
  const Filename small = save("small.png", 2, 2);
  const Filename missing((dir / "missing.png").string().c_str());

  const struct
  {
    const char* what;
    Filename logoFile, maskFile;
    Bool editorPreview;
    Int32 logoIn, maskIn;
    Int32 logoOut, maskOut;
    Int32 logoWidth, maskWidth;  // loaded widths; 0 for nothing loaded
  } rows[] = {
    {"1 x 1 logo, 2 x 2 mask", pixel, small, false, 0, 1, 0, 1, 1, 2},
    {"user's logo missing", missing, small, false, 1, 1, 2, 1, 0, 2},
    {"no logo file named", Filename(), small, false, 1, 1, 2, 1, 0, 2},
    {"logo off: not loaded", pixel, small, false, 2, 1, 2, 1, 0, 2},
    {"mask missing", pixel, missing, false, 0, 1, 0, 0, 1, 0},
    {"no mask file named", pixel, Filename(), false, 0, 1, 0, 0, 1, 0},
    {"mask 1 pixel high", pixel, flat, false, 0, 1, 0, 0, 1, 4},
    {"mask 1 pixel wide", pixel, thin, false, 0, 1, 0, 0, 1, 1},
    {"mask in editor preview: not loaded", pixel, small, true, 0, 1, 0, 0, 1, 0},
    {"circle mask: not loaded", pixel, small, false, 0, 0, 0, 0, 1, 0},
    {"no mask: not loaded", pixel, small, false, 0, 2, 0, 2, 1, 0},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    Bitmap logo(BaseBitmap::Alloc()), mask(BaseBitmap::Alloc());
    Int32 logoMode = row.logoIn, maskMode = row.maskIn;
    LoadOverlayImages(row.logoFile, row.maskFile, row.editorPreview, *logo, *mask, logoMode, maskMode);
    EXPECT_EQ(logoMode, row.logoOut);
    EXPECT_EQ(maskMode, row.maskOut);
    EXPECT_EQ(logo->GetBw(), row.logoWidth);
    EXPECT_EQ(mask->GetBw(), row.maskWidth);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(OverlayTest, ScalingIntoALayerStaysInsideTheRectangle)
{
  const Bitmap green = SolidBitmap(3, 3, 0, 1, 0);
  const Bitmap layer = SolidBitmap(10, 10, 0, 0, 0);
  EXPECT_FALSE(ScaleBitmapIntoLayer(green.get(), layer.get(), Rect(5, 5, 10, 9)));
  EXPECT_FALSE(ScaleBitmapIntoLayer(green.get(), layer.get(), Rect(5, 5, 4, 9)));
  ASSERT_TRUE(ScaleBitmapIntoLayer(green.get(), layer.get(), Rect(2, 3, 6, 8)));
  for (Int32 y = 0; y < 10; ++y)
    for (Int32 x = 0; x < 10; ++x)
    {
      Float32 rgb[3];
      layer->GetPixelF(x, y, rgb);
      const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 8;
      EXPECT_NEAR(rgb[1], inside ? 1.0f : 0.0f, 1e-4f) << x << "," << y;
    }
}
}  // namespace
