#include "stereo_merge.h"

#include <algorithm>
#include <cmath>

#include "c4d_bitmap.h"
#include "c4d_string.h"  // the host allocator
#include "pantor_log.h"
#include "projection.h"

namespace
{
// Pixels of the windows a row is made in: the window's pixels stay in the first-level cache from the reading
// of the channels to the writing of the output.
constexpr Int32 kWindowPixels = 1024;

// A run of pixels [begin, end) of an output row that one channel feeds; channel -1 is black.
struct Run
{
  Int32 begin = 0;
  Int32 end = 0;
  Int32 channel = -1;
};

// The runs of one row, covering columns 0 to W - 1 from the left. Every partition below has at most
// kMaxCuts - 1 runs: two cuts per rectangle that takes part, and the row's two ends.
constexpr Int32 kMaxCuts = 64;
struct RowRuns
{
  Run runs[kMaxCuts];
  Int32 count = 0;
};

// An inclusive range of whole pixel numbers; empty when first > last.
struct PixelRange
{
  Int32 first = 0;
  Int32 last = -1;
  Bool Holds(Int32 p) const { return first <= p && p <= last; }
};

// The whole pixel numbers p of 0 .. n - 1 with lo <= p <= hi.
PixelRange PixelsWithin(Float lo, Float hi, Int32 n)
{
  if (!(lo <= hi))  // also NaN
    return {};
  const Float first = std::max(std::ceil(lo), 0.0);
  const Float last = std::min(std::floor(hi), Float(n) - 1.0);
  if (first > last)
    return {};
  return {Int32(first), Int32(last)};
}

// A rectangle of the output image as columns and rows, with the channel that fills it (eye areas: none).
struct ChannelBlock
{
  PixelRange columns;
  PixelRange rows;
  Int32 channel = -1;
};

// Colour matrix pairs of the anaglyph mode: output component k = a[k] . A + b[k] . B.
struct MatrixPair
{
  Float a[3][3];
  Float b[3][3];
};

constexpr Float kLumR = 0.299, kLumG = 0.587, kLumB = 0.114;  // ITU-R BT.601 luma

// The pairs, with the method and scheme that select them
constexpr MatrixPair kTrueAnaglyph = {{{kLumR, kLumG, kLumB}, {0, 0, 0}, {0, 0, 0}},
                                      {{0, 0, 0}, {0, 0, 0}, {kLumR, kLumG, kLumB}}};  // method 0, other schemes
constexpr MatrixPair kGreyAnaglyph = {{{kLumR, kLumG, kLumB}, {0, 0, 0}, {0, 0, 0}},
                                      {{0, 0, 0}, {kLumR, kLumG, kLumB}, {kLumR, kLumG, kLumB}}};  // 0, scheme 4
constexpr MatrixPair kColourAnaglyph = {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                                        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // method 0, scheme 1
constexpr MatrixPair kHalfColourAnaglyph = {{{kLumR, kLumG, kLumB}, {0, 0, 0}, {0, 0, 0}},
                                            {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // method 0, scheme 2
constexpr MatrixPair kOptimisedAnaglyph = {{{0, 0.7, 0.3}, {0, 0, 0}, {0, 0, 0}},
                                           {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // method 0, scheme 3
constexpr MatrixPair kRedGreenColour = {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                                        {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}};  // method 1

// The pair of a method and scheme; null for a method that makes black.
const MatrixPair* SelectPair(Int32 method, Int32 scheme)
{
  if (method == 1)
    return &kRedGreenColour;
  if (method != 0)
    return nullptr;
  switch (scheme)
  {
    case 1: return &kColourAnaglyph;
    case 2: return &kHalfColourAnaglyph;
    case 3: return &kOptimisedAnaglyph;
    case 4: return &kGreyAnaglyph;
    default: return &kTrueAnaglyph;
  }
}

// What each output pixel of a row is made of.
enum class RowMode
{
  Black,            // no eye, or two eyes without a stereo mode
  EyeA,             // one eye: A
  SideBySide,       // A inside eye area 0, else B inside eye area 1, else black
  InterlaceRows,    // A on even rows, B on odd ones
  InterlacePixels,  // B on odd columns (or odd x + y), else A
  Anaglyph,         // the colour matrix pair of A and B
};

RowMode SelectMode(const MergeSettings& s, Int32 eyes)
{
  if (eyes == 1)
    return RowMode::EyeA;
  if (eyes < 2)
    return RowMode::Black;
  if (s.sideBySide)
    return RowMode::SideBySide;
  if (s.interlaced)
    return s.interlacePattern == 1 || s.interlacePattern == 2 ? RowMode::InterlacePixels : RowMode::InterlaceRows;
  if (s.anaglyph)
    return RowMode::Anaglyph;
  return RowMode::Black;
}

// The output image's rectangles, their row bands, and the runs of the current band.
//
// Which channel feeds a pixel depends on the row only through the set of rectangles whose rows hold it, so
// the runs are worked out once for each band of rows between two rectangle edges, not per pixel.
class CopyPlan
{
public:
  CopyPlan(const MergeSettings& s, Int32 width, Int32 height, Int32 eyes, Int32 faces)
    : _width(width), _faceCount(faces)
  {
    for (Int32 e = 0; e < eyes; ++e)
    {
      const ImageRect& eye = s.eyeAreas[e];
      _eyes[e].columns = PixelsWithin(eye.start.x, eye.end.x, width);
      _eyes[e].rows = PixelsWithin(eye.start.y, eye.end.y, height);
      AddRowCuts(_eyes[e].rows);
      for (Int32 f = 0; f < faces; ++f)
      {
        // The face's rectangle moved by the eye area's first corner; a channel that was not rendered is black
        const ImageRect& face = s.faceAreas[f];
        const Int32 channel = e * faces + f;
        ChannelBlock& block = _faces[e][f];
        block.columns = PixelsWithin(face.start.x + eye.start.x, face.end.x + eye.start.x, width);
        block.rows = PixelsWithin(face.start.y + eye.start.y, face.end.y + eye.start.y, height);
        block.channel = channel < s.channelCount ? channel : -1;
        AddRowCuts(block.rows);
      }
    }
    _rowCuts[_rowCutCount++] = height;
    std::sort(_rowCuts, _rowCuts + _rowCutCount);
  }

  // Brings the runs up to row y; rows are asked for from 0 upward.
  void MoveToRow(Int32 y)
  {
    if (_builtFor >= 0 && y < _nextCut)
      return;
    _nextCut = *std::upper_bound(_rowCuts, _rowCuts + _rowCutCount, y);
    _builtFor = y;
    for (Int32 e = 0; e < 2; ++e)
      BuildRuns(_eyeRuns[e], [&](Int32 x) { return EyeChannel(e, x, y); });
    BuildRuns(_sideBySideRuns, [&](Int32 x) {
      if (_eyes[0].rows.Holds(y) && _eyes[0].columns.Holds(x))
        return EyeChannel(0, x, y);
      if (_eyes[1].rows.Holds(y) && _eyes[1].columns.Holds(x))
        return EyeChannel(1, x, y);
      return -1;
    });
  }

  const RowRuns& EyeRuns(Int32 e) const { return _eyeRuns[e]; }
  const RowRuns& SideBySideRuns() const { return _sideBySideRuns; }

private:
  void AddRowCuts(const PixelRange& rows)
  {
    if (rows.first > rows.last)
      return;
    _rowCuts[_rowCutCount++] = rows.first;
    _rowCuts[_rowCutCount++] = rows.last + 1;
  }

  // The channel of eye e at (x, y): its first face whose block holds the pixel, or -1 (black).
  Int32 EyeChannel(Int32 e, Int32 x, Int32 y) const
  {
    for (Int32 f = 0; f < _faceCount; ++f)
    {
      const ChannelBlock& block = _faces[e][f];
      if (block.rows.Holds(y) && block.columns.Holds(x))
        return block.channel;
    }
    return -1;
  }

  // Splits the row at every column edge of the blocks and eye areas; owner(x) is the channel of the piece
  // that starts at column x, which holds for the whole piece. Neighbours of one channel become one run.
  template <typename Owner>
  void BuildRuns(RowRuns& out, Owner owner) const
  {
    Int32 cuts[kMaxCuts];
    Int32 n = 0;
    cuts[n++] = 0;
    cuts[n++] = _width;
    auto add = [&](const PixelRange& r) {
      if (r.first <= r.last)
      {
        cuts[n++] = r.first;
        cuts[n++] = r.last + 1;
      }
    };
    for (Int32 e = 0; e < 2; ++e)
    {
      add(_eyes[e].columns);
      for (Int32 f = 0; f < _faceCount; ++f)
        add(_faces[e][f].columns);
    }
    std::sort(cuts, cuts + n);
    n = Int32(std::unique(cuts, cuts + n) - cuts);

    out.count = 0;
    for (Int32 i = 0; i + 1 < n; ++i)
    {
      const Int32 channel = owner(cuts[i]);
      if (out.count > 0 && out.runs[out.count - 1].channel == channel)
        out.runs[out.count - 1].end = cuts[i + 1];
      else
        out.runs[out.count++] = {cuts[i], cuts[i + 1], channel};
    }
  }

  Int32 _width;
  Int32 _faceCount;
  ChannelBlock _eyes[2];
  ChannelBlock _faces[2][kCubeFaceCount];
  Int32 _rowCuts[kMaxCuts];
  Int32 _rowCutCount = 0;
  Int32 _builtFor = -1;  // the row the runs were last built for
  Int32 _nextCut = 0;    // the first row after it that may need other runs
  RowRuns _eyeRuns[2];
  RowRuns _sideBySideRuns;
};

// Columns [x0, x0 + n) of row y of the channels along runs into window (RGB floats, column x0 first), black
// where no channel feeds them.
void FillWindow(const RowRuns& runs, const BaseBitmap* const* source, Int32 y, Int32 x0, Int32 n, Float32* window)
{
  for (Int32 i = 0; i < runs.count; ++i)
  {
    const Run& r = runs.runs[i];
    const Int32 begin = std::max(r.begin, x0), end = std::min(r.end, x0 + n);
    if (begin >= end)
      continue;
    Float32* at = window + Int(begin - x0) * 3;
    if (r.channel < 0)
      std::fill(at, at + Int(end - begin) * 3, 0.0f);
    else
      source[r.channel]->GetPixelCnt(begin, y, end - begin, reinterpret_cast<UChar*>(at), 3 * sizeof(Float32),
                                     COLORMODE::RGBf, PIXELCNT::NONE);
  }
}

// Columns [x0, x0 + n) of row y of the anaglyph: a holds A and receives the output, b holds B.
void AnaglyphWindow(const MergeSettings& s, const MatrixPair* pair, Int32 y, Int32 x0, Int32 n, Float32* a,
                    const Float32* b)
{
  const Bool gamma = pair == &kOptimisedAnaglyph && s.anaglyphGamma > 1.0;
  const Float exponent = 1.0 / s.anaglyphGamma;
  const ImageRect& area = s.currentArea;
  const Float v = s.fisheye ? (Float(y) - area.start.y) / (area.height - 1) : 0.0;
  for (Int32 i = 0; i < n; ++i)
  {
    const Int32 x = x0 + i;
    Float32* out = a + Int(i) * 3;
    // Outside a fisheye's image circle the pixel stays A
    if (s.fisheye && IsOutsideCircle(Vector((Float(x) - area.start.x) / (area.width - 1), v, 0.0)))
      continue;
    if (!pair)
    {
      out[0] = out[1] = out[2] = 0.0f;
      continue;
    }
    const Float A[3] = {out[0], out[1], out[2]};
    const Float32* B = b + Int(i) * 3;
    Float c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = pair->a[k][0] * A[0] + pair->a[k][1] * A[1] + pair->a[k][2] * A[2] + pair->b[k][0] * B[0] +
             pair->b[k][1] * B[1] + pair->b[k][2] * B[2];
    if (gamma)
      c[0] = std::pow(c[0], exponent);
    for (int k = 0; k < 3; ++k)
      out[k] = Float32(c[k]);
  }
}
}  // namespace

Bool MergeChannels(const MergeSettings& s, BaseBitmap* dest, const BaseBitmap* const* source, Int32 count)
{
  if (s.channelCount < 2 || s.editorPreview)
    return false;
  // The host hands over as many channels as it was told to render; anything else is left to the host
  if (!dest || !source || count < s.channelCount)
    return false;
  for (Int32 i = 0; i < s.channelCount; ++i)
    if (!source[i])
      return false;

  // Sizes: the destination and every channel as channel 0
  const Int32 width = source[0]->GetBw(), height = source[0]->GetBh();
  if (dest->GetBw() != width || dest->GetBh() != height)
  {
    PluginLog("Merge error: source size [%d/%d] != dest [%d/%d]", width, height, dest->GetBw(), dest->GetBh());
    return false;
  }
  for (Int32 i = 1; i < s.channelCount; ++i)
    if (source[i]->GetBw() != width || source[i]->GetBh() != height)
    {
      PluginLog("Merge error: channel [%d] size differ [%d/%d]", i, source[i]->GetBw(), source[i]->GetBh());
      return false;
    }

  const Int32 eyes = std::clamp(s.eyeCount, 0, 2);
  const Int32 faces = std::clamp(s.faceCount, 0, kCubeFaceCount);
  const RowMode mode = SelectMode(s, eyes);
  const Bool mixesEyes = mode == RowMode::InterlacePixels || mode == RowMode::Anaglyph;

  // The working window of the output, and of B for the modes that mix A and B in one row
  const Int32 window = std::min(width, kWindowPixels);
  const Int windowFloats = Int(window) * 3;
  auto* buffer = static_cast<Float32*>(NewMemClear(windowFloats * Int(sizeof(Float32)) * (mixesEyes ? 2 : 1)));
  if (!buffer)
  {
    PluginLog("Merge error: out of memory!");
    return false;
  }
  Float32* out = buffer;
  Float32* eyeB = mixesEyes ? buffer + windowFloats : nullptr;

  CopyPlan plan(s, width, height, eyes, faces);
  const MatrixPair* pair = SelectPair(s.anaglyphMethod, s.anaglyphScheme);
  for (Int32 y = 0; y < height; ++y)
  {
    plan.MoveToRow(y);
    for (Int32 x0 = 0; x0 < width; x0 += window)
    {
      const Int32 n = std::min(window, width - x0);
      switch (mode)
      {
        case RowMode::Black: std::fill(out, out + Int(n) * 3, 0.0f); break;
        case RowMode::EyeA: FillWindow(plan.EyeRuns(0), source, y, x0, n, out); break;
        case RowMode::SideBySide: FillWindow(plan.SideBySideRuns(), source, y, x0, n, out); break;
        case RowMode::InterlaceRows: FillWindow(plan.EyeRuns(y % 2), source, y, x0, n, out); break;
        case RowMode::InterlacePixels:
        {
          // B where x % 2 is the parity: odd columns, or odd x + y for the checkerboard
          FillWindow(plan.EyeRuns(0), source, y, x0, n, out);
          FillWindow(plan.EyeRuns(1), source, y, x0, n, eyeB);
          const Int32 parity = s.interlacePattern == 2 ? 1 - y % 2 : 1;
          for (Int i = (parity + x0) % 2; i < n; i += 2)
            std::copy_n(eyeB + i * 3, 3, out + i * 3);
          break;
        }
        case RowMode::Anaglyph:
          FillWindow(plan.EyeRuns(0), source, y, x0, n, out);
          FillWindow(plan.EyeRuns(1), source, y, x0, n, eyeB);
          AnaglyphWindow(s, pair, y, x0, n, out, eyeB);
          break;
      }
      dest->SetPixelCnt(x0, y, n, reinterpret_cast<const UChar*>(out), 3 * sizeof(Float32), COLORMODE::RGBf,
                        PIXELCNT::NONE);
    }
  }

  DeleteMem(buffer);
  return true;
}
