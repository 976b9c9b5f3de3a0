// The merge of channel pictures: which channel feeds each output pixel, interlacing, anaglyph colours, errors.
//
// Channel c's picture holds (c + 1, x, y) at pixel (x, y), so an output pixel names the channel and the
// position it was taken from; black is (0, 0, 0).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_bitmap.h"
#include "cubemap_layout.h"
#include "host_console.h"
#include "host_memory.h"
#include "projection.h"
#include "render_areas.h"
#include "merge_frame.h"
#include "stereo_merge.h"
#include "vppantor360cam.h"

namespace
{
struct BitmapDeleter
{
  // Lets unique_ptr free bitmaps through BaseBitmap::Free.
  void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using Bitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;

struct Rgb
{
  // Three floats, laid out as one RGBf pixel; sizeof(Rgb) is used as the pixel stride.
  Float32 r, g, b;
  // The defaulted comparison is exact, so any float difference counts.
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Bitmap MakeBitmap(Int32 w, Int32 h, const std::function<Rgb(Int32, Int32)>& colour)
{
  // A failed Init is recorded as a test failure and does not stop the test.
  Bitmap bmp(BaseBitmap::Alloc());
  EXPECT_EQ(bmp->Init(w, h), IMAGERESULT::OK);
  std::vector<Rgb> row(static_cast<size_t>(w));
  for (Int32 y = 0; y < h; ++y)
  {
    for (Int32 x = 0; x < w; ++x)
      row[size_t(x)] = colour(x, y);
    // The row buffer is handed over as raw bytes in RGBf, one row per call.
    bmp->SetPixelCnt(0, y, w, reinterpret_cast<UChar*>(row.data()), sizeof(Rgb), COLORMODE::RGBf, PIXELCNT::NONE);
  }
  return bmp;
}

Rgb PixelAt(const BaseBitmap& bmp, Int32 x, Int32 y)
{
  Rgb c{};
  // Reads a single pixel in the same RGBf layout.
  bmp.GetPixelCnt(x, y, 1, reinterpret_cast<UChar*>(&c), sizeof(Rgb), COLORMODE::RGBf, PIXELCNT::NONE);
  return c;
}

// The sources, the pointer array the host hands over, and a destination of the same size.
struct Frame
{
  // Holds the bitmaps alive; sources are the raw pointers to them in channel order, as
  // MergeChannels takes them.
  std::vector<Bitmap> owned;
  std::vector<const BaseBitmap*> sources;
  Bitmap dest;

  Frame(Int32 w, Int32 h, Int32 channels, const std::function<Rgb(Int32, Int32, Int32)>& colour)
  {
    for (Int32 c = 0; c < channels; ++c)
    {
      // The lambda captures c by reference. MakeBitmap calls it before the loop moves on, so c is
      // still the current channel.
      owned.push_back(MakeBitmap(w, h, [&](Int32 x, Int32 y) { return colour(c, x, y); }));
      sources.push_back(owned.back().get());
    }
    // A marker colour that no merge produces
    dest = MakeBitmap(w, h, [](Int32, Int32) { return Rgb{-7.0f, -7.0f, -7.0f}; });
  }

  Bool Merge(const MergeSettings& s) { return MergeChannels(s, dest.get(), sources.data(), Int32(sources.size())); }
};

Rgb Encoded(Int32 c, Int32 x, Int32 y)
{
  // Red holds the channel plus 1, so it is never 0 for a real channel and black stays distinct.
  return {Float32(c + 1), Float32(x), Float32(y)};
}

ImageRect Rect(Float x1, Float y1, Float x2, Float y2)
{
  return ImageRect::FromCorners(x1, y1, x2, y2);
}

// The areas of a frame as the render effect lays them out: eye parts of the frame, then either the cube faces
// of a layout in each eye or one face over the eye.
enum class Mode
{
  None,
  SideBySide,
  Interlaced,
  Anaglyph,
};

MergeSettings Layout(Int32 w, Int32 h, Int32 eyes, Int32 cubemapLayout, Bool splitW, Bool splitH, Mode mode,
                     Int32 pattern = 0)
{
  // At most one stereo mode flag is set; Mode::None sets none.
  MergeSettings s = FrameMergeSettings(w, h, eyes, cubemapLayout, splitW, splitH);
  s.sideBySide = mode == Mode::SideBySide;
  s.interlaced = mode == Mode::Interlaced;
  s.anaglyph = mode == Mode::Anaglyph;
  s.interlacePattern = pattern;
  return s;
}

// The channel of a pixel straight from the definition, pixel by pixel: the first face whose moved rectangle
// holds it, in each eye; then the stereo mode. -1 is black.
Int32 ExpectedChannel(const MergeSettings& s, Int32 x, Int32 y)
{
  // Serves as the reference for MergeChannels, worked out pixel by pixel with no windowing.
  const Float fx = x, fy = y;
  auto eyeChannel = [&](Int32 e) {
    for (Int32 f = 0; f < s.faceCount; ++f)
    {
      ImageRect r = s.faceAreas[f];
      // The face's rectangle is moved by the eye's start, and Update then brings the derived
      // fields in line with the new corners.
      r.start += s.eyeAreas[e].start;
      r.end += s.eyeAreas[e].start;
      r.Update();
      if (r.start.x <= fx && fx <= r.end.x && r.start.y <= fy && fy <= r.end.y)
        return e * s.faceCount + f < s.channelCount ? e * s.faceCount + f : -1;
    }
    return -1;
  };
  auto inside = [&](const ImageRect& r) { return r.start.x <= fx && fx <= r.end.x && r.start.y <= fy && fy <= r.end.y; };
  const Int32 a = eyeChannel(0);
  // A single eye uses its channel whatever mode flags are set.
  if (s.eyeCount == 1)
    return a;
  const Int32 b = eyeChannel(1);
  if (s.sideBySide)
    return inside(s.eyeAreas[0]) ? a : inside(s.eyeAreas[1]) ? b : -1;
  if (s.interlaced)
  {
    // Pattern 1 alternates by column and 2 by checkerboard; any other value alternates by row. Odd
    // pixels take eye B: under pattern 2, (1, 0) gives 1 + 0, which is odd, so it is B.
    const bool odd = s.interlacePattern == 1 ? x % 2 == 1 : s.interlacePattern == 2 ? (x + y) % 2 == 1 : y % 2 == 1;
    return odd ? b : a;
  }
  // Two eyes with no mode expect black. Anaglyph is checked by its own tests.
  return -1;
}

// Returns the channels that feed the output.
std::set<Int32> ExpectEveryPixelFromItsChannel(const MergeSettings& s, Int32 w, Int32 h)
{
  // The destination starts in the marker colour, so any pixel the merge skips fails the
  // comparison.
  Frame frame(w, h, s.channelCount, Encoded);
  EXPECT_TRUE(frame.Merge(s));
  std::set<Int32> seen;
  Int32 wrong = 0;
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x)
    {
      const Int32 c = ExpectedChannel(s, x, y);
      if (c >= 0)
        seen.insert(c);
      const Rgb expected = c < 0 ? Rgb{0, 0, 0} : Encoded(c, x, y);
      const Rgb got = PixelAt(*frame.dest, x, y);
      // Only the first five mismatches are reported, to keep the output short; all of them are
      // counted.
      if (got != expected && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << got << ", expected " << expected;
    }
  EXPECT_EQ(wrong, 0);
  return seen;
}

TEST(StereoMerge, EveryPixelComesFromItsChannelAndEye)
{
  // Each row gives the frame size, eye count and cubemap layout (-1 for none), the split flags,
  // the stereo mode and the interlace pattern.
  const struct
  {
    const char* name;
    Int32 w, h, eyes, layout;
    Bool splitW, splitH;
    Mode mode;
    Int32 pattern;
  } rows[] = {
    {"mono horizontal cross", 64, 48, 1, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL, false, false, Mode::None, 0},
    {"mono vertical cross", 30, 40, 1, PANTOR360CAM_LAYOUT_CROSS_VERTICAL, false, false, Mode::None, 0},
    {"single-eye strip, uneven cells", 50, 7, 1, PANTOR360CAM_LAYOUT_STRIP_HORIZONTAL, false, false, Mode::None, 0},
    {"stereo 3x2 side by side", 96, 32, 2, PANTOR360CAM_LAYOUT_GRID_3X2, true, false, Mode::SideBySide, 0},
    {"stereo cross over-under", 40, 61, 2, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL, false, true, Mode::SideBySide, 0},
    {"side by side, odd width", 33, 5, 2, -1, true, false, Mode::SideBySide, 0},
    {"over-under, odd height", 6, 9, 2, -1, false, true, Mode::SideBySide, 0},
    {"interlaced rows", 7, 6, 2, -1, false, false, Mode::Interlaced, 0},
    {"interlaced columns", 7, 6, 2, -1, false, false, Mode::Interlaced, 1},
    {"interlaced checkerboard", 7, 6, 2, -1, false, false, Mode::Interlaced, 2},
    {"interlace pattern beyond the list: rows", 5, 4, 2, -1, false, false, Mode::Interlaced, 7},
    {"stereo cubemap interlaced columns", 24, 18, 2, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL, false, false,
     Mode::Interlaced, 1},
    {"two eyes without a stereo mode: black", 8, 4, 2, -1, true, false, Mode::None, 0},
    // Rows wider than the merge's working window
    {"wide stereo 3x2 side by side", 2406, 4, 2, PANTOR360CAM_LAYOUT_GRID_3X2, true, false, Mode::SideBySide, 0},
    {"wide interlaced checkerboard", 2051, 3, 2, -1, false, false, Mode::Interlaced, 2},
    {"wide interlaced columns", 2051, 2, 2, -1, false, false, Mode::Interlaced, 1},
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE(r.name);
    const MergeSettings s = Layout(r.w, r.h, r.eyes, r.layout, r.splitW, r.splitH, r.mode, r.pattern);
    const std::set<Int32> seen = ExpectEveryPixelFromItsChannel(s, r.w, r.h);
    // Every channel shows, except in the black mode
    EXPECT_EQ(Int32(seen.size()), r.mode == Mode::None && r.eyes == 2 ? 0 : s.channelCount);
  }
}

TEST(StereoMerge, RectanglesAreInclusiveFirstFaceWinsAndMissingChannelsAreBlack)
{
  const struct
  {
    const char* name;
    Int32 eyes, faces, channels;
    ImageRect eye0, eye1;
    ImageRect face[3];
  } rows[] = {
    {"overlapping faces: the first in order wins", 1, 3, 3, Rect(0, 0, 19, 9), {},
     {Rect(2, 1, 12, 6), Rect(0, 0, 19, 9), Rect(5, 2, 8, 3)}},
    {"fractional corners hold the whole pixels between them", 1, 2, 2, Rect(0, 0, 19, 9), {},
     {Rect(2.5, 1.5, 7.5, 4.0), Rect(8.25, 0, 30, 8.75)}},
    {"eye area moved by a fractional corner", 1, 1, 2, Rect(3.5, 2, 19, 9), {}, {Rect(0, 0, 4, 4)}},
    {"faces beyond the image are cut", 2, 1, 2, Rect(-5, -5, 9, 9), Rect(10, 0, 29, 9), {Rect(0, 0, 40, 40)}},
    {"channels beyond the rendered count are black", 2, 2, 3, Rect(0, 0, 9, 9), Rect(10, 0, 19, 9),
     {Rect(0, 0, 4, 9), Rect(5, 0, 9, 9)}},
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE(r.name);
    // These settings are built by hand. sideBySide only matters for the two-eye rows.
    MergeSettings s;
    s.eyeCount = r.eyes;
    s.faceCount = r.faces;
    s.channelCount = r.channels;
    s.eyeAreas[0] = r.eye0;
    s.eyeAreas[1] = r.eye1;
    for (Int32 f = 0; f < r.faces; ++f)
      s.faceAreas[f] = r.face[f];
    s.sideBySide = true;
    // Every row uses a 20 x 10 frame. In the fractional row, 2.5 to 7.5 holds pixels 3 to 7. In
    // the cut row, eye 0 starts at -5 and its face reaches 40. In the last row two eyes with two
    // faces number four channels, but only three exist, so eye 1's face 1 is black.
    ExpectEveryPixelFromItsChannel(s, 20, 10);
  }
}

TEST(StereoMerge, InterlacePatternsAlternateTheEyes)
{
  const struct
  {
    Int32 pattern;
    const char* rows[2];
  } cases[] = {
    {PANTOR360CAM_INTERLACE_COLUMNS, {"ABAB", "ABAB"}},
    {PANTOR360CAM_INTERLACE_ROWS, {"AAAA", "BBBB"}},
    {PANTOR360CAM_INTERLACE_CHECKERBOARD, {"ABAB", "BABA"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.pattern);
    Frame frame(4, 2, 2, Encoded);
    ASSERT_TRUE(frame.Merge(Layout(4, 2, 2, -1, false, false, Mode::Interlaced, c.pattern)));
    for (Int32 y = 0; y < 2; ++y)
    {
      std::string eyes;
      for (Int32 x = 0; x < 4; ++x)
        eyes += PixelAt(*frame.dest, x, y).r == 1.0f ? 'A' : PixelAt(*frame.dest, x, y).r == 2.0f ? 'B' : '?';
      EXPECT_EQ(eyes, c.rows[y]) << "row " << y;
    }
  }
}

// Anaglyph colours: eye A and eye B over the whole frame, one test colour per column.
constexpr Rgb kColoursA[] = {{0.2f, 0.4f, 0.6f}, {1.0f, 0.0f, 0.5f}, {1.5f, -0.25f, 2.0f}, {0.0f, 0.0f, 0.0f}};
constexpr Rgb kColoursB[] = {{0.9f, 0.5f, 0.1f}, {0.3f, 0.7f, 0.0f}, {-0.5f, 3.0f, 0.25f}, {1.0f, 1.0f, 1.0f}};
constexpr Int32 kColourCount = 4;

Rgb AnaglyphSource(Int32 c, Int32 x, Int32)
{
  // Channel 0 supplies eye A's colour and any other channel eye B's, chosen by column.
  return c == 0 ? kColoursA[x % kColourCount] : kColoursB[x % kColourCount];
}

struct Expected
{
  double r, g, b;
};

double Lum(const Rgb& c)
{
  // Luminance with the weights 0.299, 0.587 and 0.114, in double.
  return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

MergeSettings AnaglyphSettings(Int32 w, Int32 h, Int32 method, Int32 scheme, Float gamma)
{
  MergeSettings s = Layout(w, h, 2, -1, false, false, Mode::Anaglyph);
  s.anaglyphMethod = method;
  s.anaglyphScheme = scheme;
  s.anaglyphGamma = gamma;
  return s;
}

TEST(StereoMerge, AnaglyphPairsFollowTheirFormulas)
{
  using Formula = std::function<Expected(const Rgb&, const Rgb&)>;
  // The true pair takes red from A's luminance, no green, and blue from B's luminance. The
  // optimised pair takes red as 0.7 g + 0.3 b of A, which for (0.2, 0.4, 0.6) is 0.28 + 0.18 =
  // 0.46.
  const Formula trueAnaglyph = [](const Rgb& a, const Rgb& b) { return Expected{Lum(a), 0, Lum(b)}; };
  const Formula optimised = [](const Rgb& a, const Rgb& b) { return Expected{0.7 * a.g + 0.3 * a.b, b.g, b.b}; };
  const struct
  {
    const char* name;
    Int32 method, scheme;
    Float gamma;
    Formula formula;
  } rows[] = {
    {"true, scheme 0", 0, 0, 1.0, trueAnaglyph},
    {"true, scheme beyond the list", 0, 9, 1.0, trueAnaglyph},
    {"grey", 0, 4, 1.0, [](const Rgb& a, const Rgb& b) { return Expected{Lum(a), Lum(b), Lum(b)}; }},
    {"colour", 0, 1, 1.0, [](const Rgb& a, const Rgb& b) { return Expected{a.r, b.g, b.b}; }},
    {"half colour", 0, 2, 1.0, [](const Rgb& a, const Rgb& b) { return Expected{Lum(a), b.g, b.b}; }},
    {"optimised, gamma 1", 0, 3, 1.0, optimised},
    {"optimised, gamma below 1", 0, 3, 0.5, optimised},
    {"optimised, gamma 2", 0, 3, 2.0,
     [&](const Rgb& a, const Rgb& b) {
       Expected e = optimised(a, b);
       e.r = std::sqrt(e.r);
       return e;
     }},
    {"gamma only for the optimised pair", 0, 1, 2.0, [](const Rgb& a, const Rgb& b) { return Expected{a.r, b.g, b.b}; }},
    {"red-green colour", 1, 3, 2.0, [](const Rgb& a, const Rgb& b) { return Expected{a.r, b.g, 0}; }},
    {"method 2: black", 2, 0, 1.0, [](const Rgb&, const Rgb&) { return Expected{0, 0, 0}; }},
    {"negative method: black", -1, 0, 1.0, [](const Rgb&, const Rgb&) { return Expected{0, 0, 0}; }},
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE(r.name);
    // 1030 = 1024 + 6, so 6 pixels run past one whole window.
    const Int32 w = 1030;  // wider than the merge's working window
    Frame frame(w, 2, 2, AnaglyphSource);
    ASSERT_TRUE(frame.Merge(AnaglyphSettings(w, 2, r.method, r.scheme, r.gamma)));
    for (Int32 y = 0; y < 2; ++y)
      for (Int32 x = 0; x < w; ++x)
      {
        const Rgb& a = kColoursA[x % kColourCount];
        const Rgb& b = kColoursB[x % kColourCount];
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", A " << a << ", B " << b);
        const Expected e = r.formula(a, b);
        const Rgb got = PixelAt(*frame.dest, x, y);
        EXPECT_FLOAT_EQ(got.r, Float32(e.r));
        EXPECT_FLOAT_EQ(got.g, Float32(e.g));
        EXPECT_FLOAT_EQ(got.b, Float32(e.b));
      }
  }
}

// Every pair's colours are its sums in double precision rounded once to float, bit for bit, for every pixel of
// a row whatever its place in the working window: random colours (signs, zeros and wide exponents), rows of
// widths that leave pixels over at the window's end and the row's end.
TEST(StereoMerge, AnaglyphColoursAreTheDoubleSumsBitForBit)
{
  // The fixed seed keeps the random colours the same from run to run.
  std::mt19937 random(14);
  std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
  std::uniform_int_distribution<int> exponent(-30, 30);
  // A mantissa in [-2, 2) times 2 to the power of -30 to 30; about one value in eight is
  // multiplied by 0.
  auto value = [&] { return std::ldexp(mantissa(random), exponent(random)) * float(random() % 8 != 0); };
  auto lum = [](double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; };
  using Formula = std::function<Expected(const Rgb&, const Rgb&)>;
  const struct
  {
    Int32 method, scheme;
    Float gamma;
    Formula formula;
  } rows[] = {
    {0, 0, 1.0, [&](const Rgb& a, const Rgb& b) { return Expected{lum(a.r, a.g, a.b), 0, lum(b.r, b.g, b.b)}; }},
    {0, 4, 1.0,
     [&](const Rgb& a, const Rgb& b) {
       return Expected{lum(a.r, a.g, a.b), lum(b.r, b.g, b.b), lum(b.r, b.g, b.b)};
     }},
    {0, 1, 1.0, [](const Rgb& a, const Rgb& b) { return Expected{a.r, b.g, b.b}; }},
    {0, 2, 1.0, [&](const Rgb& a, const Rgb& b) { return Expected{lum(a.r, a.g, a.b), b.g, b.b}; }},
    {0, 3, 1.0, [](const Rgb& a, const Rgb& b) { return Expected{0.7 * a.g + 0.3 * a.b, b.g, b.b}; }},
    {0, 3, 2.2,
     [](const Rgb& a, const Rgb& b) { return Expected{std::pow(0.7 * a.g + 0.3 * a.b, 1.0 / 2.2), b.g, b.b}; }},
    {1, 0, 1.0, [](const Rgb& a, const Rgb& b) { return Expected{a.r, b.g, 0}; }},
  };
  // Compares bit patterns, so a difference in rounding, or between +0 and -0, counts.
  auto bits = [](Float32 f) {
    UInt32 u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  // The widths run from one pixel to rows that leave pixels over after whole windows.
  for (const Int32 w : {1, 7, 1030, 2051})
  {
    std::vector<Rgb> colours(size_t(2 * w));
    for (Rgb& c : colours)
      c = {value(), value(), value()};
    // Colours are stored channel by channel: eye A's at x and eye B's at w + x.
    Frame frame(w, 1, 2, [&](Int32 c, Int32 x, Int32) { return colours[size_t(c * w + x)]; });
    for (const auto& r : rows)
    {
      SCOPED_TRACE(testing::Message() << "width " << w << ", method " << r.method << ", scheme " << r.scheme);
      ASSERT_TRUE(frame.Merge(AnaglyphSettings(w, 1, r.method, r.scheme, r.gamma)));
      Int32 wrong = 0;
      for (Int32 x = 0; x < w; ++x)
      {
        // Each formula is evaluated in double and rounded once to float just before the
        // comparison.
        const Expected e = r.formula(colours[size_t(x)], colours[size_t(w + x)]);
        const Rgb got = PixelAt(*frame.dest, x, 0);
        const bool same = bits(got.r) == bits(Float32(e.r)) && bits(got.g) == bits(Float32(e.g)) &&
                          bits(got.b) == bits(Float32(e.b));
        if (!same && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << ": " << got << " != (" << Float32(e.r) << ", " << Float32(e.g) << ", "
                        << Float32(e.b) << ")";
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(StereoMerge, FisheyeAnaglyphKeepsEyeAOutsideTheImageCircle)
{
  const struct
  {
    Int32 method, w, h;
  } rows[] = {{0, 11, 11}, {2, 11, 11}, {0, 1500, 9}};
  for (const auto& r : rows)
  {
    SCOPED_TRACE(testing::Message() << "method " << r.method << ", " << r.w << " x " << r.h);
    // Every pixel of a channel has the same colour: column 0 of its table.
    Frame frame(r.w, r.h, 2, [](Int32 c, Int32, Int32) { return AnaglyphSource(c, 0, 0); });
    // Scheme 1 is the colour pair: red from A, green and blue from B.
    MergeSettings s = AnaglyphSettings(r.w, r.h, r.method, 1, 1.0);
    s.fisheye = true;
    ASSERT_TRUE(frame.Merge(s));
    const Rgb a = kColoursA[0], b = kColoursB[0];
    Int32 outside = 0;
    for (Int32 y = 0; y < r.h; ++y)
      for (Int32 x = 0; x < r.w; ++x)
      {
        // Distance from the centre in units of the circle's radius, v = 0 at the top
        const double u = double(x) / (r.w - 1), v = double(y) / (r.h - 1);
        const bool out = std::hypot(2 * u - 1, 2 * (1 - v) - 1) > 1.0;
        outside += out;
        const Rgb inside = r.method == 0 ? Rgb{a.r, b.g, b.b} : Rgb{0, 0, 0};
        // Outside the circle eye A is kept unchanged, even for method 2, which is black inside.
        EXPECT_EQ(PixelAt(*frame.dest, x, y), out ? a : inside) << "pixel (" << x << ", " << y << ")";
      }
    // Both kinds of pixel must occur, or the row would not test the boundary.
    EXPECT_GT(outside, 0);
    EXPECT_LT(outside, r.w * r.h);
  }
}

TEST(StereoMerge, FailuresLeaveTheDestinationUntouched)
{
  // The expected error lines are not echoed; echo is turned back on at the end.
  hostrt::SetConsoleEcho(false);
  const struct
  {
    const char* name;
    Int32 destW, destH;
    std::vector<std::pair<Int32, Int32>> sizes;  // of the sources
    MergeSettings settings;
    // The number of coming allocations made to fail; 0 leaves allocation alone.
    Int32 failAllocations;
    const char* message;  // null: no console line
  } rows[] = {
    {"destination one pixel narrower", 1919, 1080, {{1920, 1080}, {1920, 1080}},
     Layout(1920, 1080, 2, -1, true, false, Mode::SideBySide), 0,
     "--- Pantor360Cam: Merge error: source size [1920/1080] != dest [1919/1080]"},
    {"destination one row shorter", 8, 3, {{8, 4}, {8, 4}}, Layout(8, 4, 2, -1, false, true, Mode::SideBySide), 0,
     "--- Pantor360Cam: Merge error: source size [8/4] != dest [8/3]"},
    {"a later channel of another size", 8, 4, {{8, 4}, {8, 4}, {8, 3}},
     [] {
       MergeSettings s = Layout(8, 4, 1, -1, false, false, Mode::None);
       s.channelCount = 3;
       return s;
     }(),
     0, "--- Pantor360Cam: Merge error: channel [2] size differ [8/3]"},
    {"working rows not allocated", 8, 4, {{8, 4}, {8, 4}}, Layout(8, 4, 2, -1, false, false, Mode::Anaglyph), 1,
     "--- Pantor360Cam: Merge error: out of memory!"},
    {"one channel", 8, 4, {{8, 4}}, Layout(8, 4, 1, -1, false, false, Mode::None), 0, nullptr},
    {"editor preview", 8, 4, {{8, 4}, {8, 4}},
     [] {
       MergeSettings s = Layout(8, 4, 2, -1, true, false, Mode::SideBySide);
       s.editorPreview = true;
       return s;
     }(),
     0, nullptr},
    {"fewer sources than channels", 8, 4, {{8, 4}},
     Layout(8, 4, 2, -1, true, false, Mode::SideBySide), 0, nullptr},
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE(r.name);
    std::vector<Bitmap> owned;
    std::vector<const BaseBitmap*> sources;
    for (const auto& [w, h] : r.sizes)
    {
      owned.push_back(MakeBitmap(w, h, [](Int32 x, Int32 y) { return Encoded(0, x, y); }));
      sources.push_back(owned.back().get());
    }
    // The destination pattern (-1, x, y) differs from any merge output, so any write shows.
    Bitmap dest = MakeBitmap(r.destW, r.destH, [](Int32 x, Int32 y) { return Rgb{-1.0f, Float32(x), Float32(y)}; });

    hostrt::ClearConsole();
    hostrt::FailNextAllocations(r.failAllocations);
    EXPECT_FALSE(MergeChannels(r.settings, dest.get(), sources.data(), Int32(sources.size())));
    // Reset so that later rows and tests allocate normally.
    hostrt::FailNextAllocations(0);

    const std::vector<std::string> lines = hostrt::ConsoleLines();
    if (r.message)
      EXPECT_EQ(lines, std::vector<std::string>{r.message});
    else
      EXPECT_TRUE(lines.empty());
    Int32 changed = 0;
    for (Int32 y = 0; y < r.destH; ++y)
      for (Int32 x = 0; x < r.destW; ++x)
        changed += PixelAt(*dest, x, y) != Rgb{-1.0f, Float32(x), Float32(y)};
    // A failed merge must leave every destination pixel as it was.
    EXPECT_EQ(changed, 0);
  }
  hostrt::SetConsoleEcho(true);
}
}  // namespace
