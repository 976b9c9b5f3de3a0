#include "stereo_merge.h"

#include <algorithm>
#include <cmath>

#include "c4d_bitmap.h"
#include "c4d_parallel.h"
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

// The columns [first, last] of a row that lie inside a fisheye's image circle (first > last: none), found with
// the same test as a single pixel's; for an area at least two pixels across and down. Along a row the test's
// distance falls to the centre column and rises after it, so the inside columns are one run: a search on each
// side of the centre finds its ends.
PixelRange ColumnsInsideCircle(const ImageRect& area, Int32 y, Int32 width)
{
  const Float v = (Float(y) - area.start.y) / (area.height - 1);
  auto outside = [&](Int32 x) { return IsOutsideCircle(Vector((Float(x) - area.start.x) / (area.width - 1), v, 0.0)); };
  const Int32 centre = std::clamp(Int32(std::lround(area.start.x + (area.width - 1) * 0.5)), 0, width - 1);
  if (outside(centre))
    return {};
  // The first inside column of [0, centre] and the last of [centre, width - 1]
  Int32 lo = 0, hi = centre;
  while (lo < hi)
  {
    const Int32 mid = lo + (hi - lo) / 2;
    if (outside(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  const Int32 first = lo;
  lo = centre;
  hi = width - 1;
  while (lo < hi)
  {
    const Int32 mid = hi - (hi - lo) / 2;
    if (outside(mid))
      hi = mid - 1;
    else
      lo = mid;
  }
  return {first, lo};
}

// One output component of a pair: row k of its matrices applied to A and B, the terms of zero weight left out
// (their products add nothing to a colour), the others summed in the matrices' order in double precision.
template <const MatrixPair& P, int k>
inline Float MixComponent(const Float A[3], const Float B[3])
{
  Float sum = 0.0;
  bool any = false;
  auto add = [&](Float weight, Float value) {
    if (weight == 0.0)
      return;
    sum = any ? sum + weight * value : weight * value;
    any = true;
  };
  add(P.a[k][0], A[0]);
  add(P.a[k][1], A[1]);
  add(P.a[k][2], A[2]);
  add(P.b[k][0], B[0]);
  add(P.b[k][1], B[1]);
  add(P.b[k][2], B[2]);
  return sum;
}

// Where output component k of a pair comes from when its row of the matrices is a single term of weight 1:
// 0 to 2 that component of A, 3 to 5 of B; -1 for a sum. The sum would give that component back unchanged.
template <const MatrixPair& P, int k>
constexpr int PassedComponent()
{
  int found = -1, terms = 0;
  for (int j = 0; j < 3; ++j)
  {
    terms += (P.a[k][j] != 0.0) + (P.b[k][j] != 0.0);
    if (P.a[k][j] == 1.0)
      found = j;
    if (P.b[k][j] == 1.0)
      found = 3 + j;
  }
  return terms == 1 ? found : -1;
}

// Output component k of one pixel whose window place out holds B and receives the colour; B is its colour
// read before any component is written.
template <const MatrixPair& P, int k>
inline void MixInto(Float32* out, const Float32* a, const Float A[3], const Float B[3])
{
  constexpr int passed = PassedComponent<P, k>();
  if constexpr (passed == 3 + k)
    return;  // B's own component, already in place
  else if constexpr (passed >= 0 && passed < 3)
    out[k] = a[passed];
  else
    out[k] = Float32(MixComponent<P, k>(A, B));
}

// Pixels [0, n) of a window: out holds B and receives the pair's colour, a holds A. The pair is a template
// argument so that its weights are constants of the loop: components a pair takes unchanged from B cost
// nothing, those from A a copy, and only the others are summed.
template <const MatrixPair& P, bool Gamma>
void MixPixels(Float32* out, const Float32* a, Int n, Float exponent)
{
  for (Int i = 0; i < n; ++i)
  {
    Float32* o = out + i * 3;
    const Float32* in = a + i * 3;
    const Float A[3] = {in[0], in[1], in[2]};
    const Float B[3] = {o[0], o[1], o[2]};
    if constexpr (Gamma)
      o[0] = Float32(std::pow(MixComponent<P, 0>(A, B), exponent));
    else
      MixInto<P, 0>(o, in, A, B);
    MixInto<P, 1>(o, in, A, B);
    MixInto<P, 2>(o, in, A, B);
  }
}

using MixFunction = void (*)(Float32* out, const Float32* a, Int n, Float exponent);

// Black for a method that makes no pair.
void MixBlack(Float32* out, const Float32*, Int n, Float)
{
  std::fill(out, out + n * 3, 0.0f);
}

// The mix of a method and scheme, with the gamma rule of the optimised pair.
MixFunction SelectMix(const MergeSettings& s)
{
  const MatrixPair* pair = SelectPair(s.anaglyphMethod, s.anaglyphScheme);
  if (!pair)
    return &MixBlack;
  if (pair == &kOptimisedAnaglyph)
    return s.anaglyphGamma > 1.0 ? &MixPixels<kOptimisedAnaglyph, true> : &MixPixels<kOptimisedAnaglyph, false>;
  if (pair == &kRedGreenColour)
    return &MixPixels<kRedGreenColour, false>;
  if (pair == &kColourAnaglyph)
    return &MixPixels<kColourAnaglyph, false>;
  if (pair == &kHalfColourAnaglyph)
    return &MixPixels<kHalfColourAnaglyph, false>;
  if (pair == &kGreyAnaglyph)
    return &MixPixels<kGreyAnaglyph, false>;
  return &MixPixels<kTrueAnaglyph, false>;
}

// Columns [x0, x0 + n) of the anaglyph row: out holds B and receives the output, a holds A. The columns
// inside are mixed, the others take A.
void AnaglyphWindow(MixFunction mix, Float exponent, const PixelRange& inside, Int32 x0, Int32 n, Float32* out,
                    const Float32* a)
{
  const Int32 begin = std::clamp(inside.first - x0, 0, n), end = std::clamp(inside.last + 1 - x0, begin, n);
  if (begin > 0)
    std::copy_n(a, Int(begin) * 3, out);
  if (begin < end)
    mix(out + Int(begin) * 3, a + Int(begin) * 3, end - begin, exponent);
  if (end < n)
    std::copy_n(a + Int(end) * 3, Int(n - end) * 3, out + Int(end) * 3);
}

// Everything one band of rows reads, shared by all bands.
struct MergeJob
{
  const MergeSettings* settings = nullptr;
  BaseBitmap* dest = nullptr;
  const BaseBitmap* const* source = nullptr;
  Int32 width = 0, height = 0;
  RowMode mode = RowMode::Black;
  const CopyPlan* plan = nullptr;  // each band works on its own copy
  MixFunction mix = nullptr;
  Float exponent = 0.0;
  Int32 window = 0;        // pixels of a band's working window
  Int32 bandRows = 0;      // rows of a band; the last may have fewer
  Float32* buffers = nullptr;  // per band: the output window, then the other eye's for the modes that mix
  Int bandFloats = 0;
};

// Rows [y0, y1) of the output, with the band's own window.
void MergeRows(const MergeJob& job, Int32 y0, Int32 y1, Float32* out)
{
  const MergeSettings& s = *job.settings;
  Float32* other = out + Int(job.window) * 3;  // B's window when interlacing, A's for the anaglyph
  CopyPlan plan = *job.plan;
  for (Int32 y = y0; y < y1; ++y)
  {
    plan.MoveToRow(y);
    // The anaglyph's columns: all, or those inside a fisheye's image circle. An area too small to have a
    // centre is tested pixel by pixel.
    const ImageRect& area = s.currentArea;
    const Bool circle = job.mode == RowMode::Anaglyph && s.fisheye;
    const Bool perPixel = circle && (area.width < 2 || area.height < 2);
    PixelRange inside{0, job.width - 1};
    if (circle && !perPixel)
      inside = ColumnsInsideCircle(area, y, job.width);
    for (Int32 x0 = 0; x0 < job.width; x0 += job.window)
    {
      const Int32 n = std::min(job.window, job.width - x0);
      switch (job.mode)
      {
        case RowMode::Black: std::fill(out, out + Int(n) * 3, 0.0f); break;
        case RowMode::EyeA: FillWindow(plan.EyeRuns(0), job.source, y, x0, n, out); break;
        case RowMode::SideBySide: FillWindow(plan.SideBySideRuns(), job.source, y, x0, n, out); break;
        case RowMode::InterlaceRows: FillWindow(plan.EyeRuns(y % 2), job.source, y, x0, n, out); break;
        case RowMode::InterlacePixels:
        {
          // B where x % 2 is the parity: odd columns, or odd x + y for the checkerboard
          FillWindow(plan.EyeRuns(0), job.source, y, x0, n, out);
          FillWindow(plan.EyeRuns(1), job.source, y, x0, n, other);
          const Int32 parity = s.interlacePattern == 2 ? 1 - y % 2 : 1;
          for (Int i = (parity + x0) % 2; i < n; i += 2)
            std::copy_n(other + i * 3, 3, out + i * 3);
          break;
        }
        case RowMode::Anaglyph:
          // B straight into the output window, where the pairs keep most of it, and A beside it
          FillWindow(plan.EyeRuns(1), job.source, y, x0, n, out);
          FillWindow(plan.EyeRuns(0), job.source, y, x0, n, other);
          if (perPixel)
          {
            const Float v = (Float(y) - area.start.y) / (area.height - 1);
            for (Int32 i = 0; i < n; ++i)
              if (IsOutsideCircle(Vector((Float(x0 + i) - area.start.x) / (area.width - 1), v, 0.0)))
                std::copy_n(other + Int(i) * 3, 3, out + Int(i) * 3);
              else
                job.mix(out + Int(i) * 3, other + Int(i) * 3, 1, job.exponent);
          }
          else
            AnaglyphWindow(job.mix, job.exponent, inside, x0, n, out, other);
          break;
      }
      job.dest->SetPixelCnt(x0, y, n, reinterpret_cast<const UChar*>(out), 3 * sizeof(Float32), COLORMODE::RGBf,
                            PIXELCNT::NONE);
    }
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

  // Bands of rows for the host's threads, a few per thread so that a slow thread holds up little. Each band
  // has its working window of the output, and of the other eye for the modes that mix A and B in one row; all are
  // allocated here, before any row is written.
  const Int32 threads = std::max(GeGetCurrentThreadCount(), 1);
  const Int32 bands = std::min(height, threads == 1 ? 1 : threads * 4);
  MergeJob job;
  job.window = std::min(width, kWindowPixels);
  job.bandFloats = Int(job.window) * 3 * (mixesEyes ? 2 : 1);
  auto* buffer = static_cast<Float32*>(NewMemClear(job.bandFloats * Int(sizeof(Float32)) * bands));
  if (!buffer)
  {
    PluginLog("Merge error: out of memory!");
    return false;
  }

  const CopyPlan plan(s, width, height, eyes, faces);
  job.settings = &s;
  job.dest = dest;
  job.source = source;
  job.width = width;
  job.height = height;
  job.mode = mode;
  job.plan = &plan;
  job.mix = SelectMix(s);
  job.exponent = 1.0 / s.anaglyphGamma;
  job.bandRows = (height + bands - 1) / bands;
  job.buffers = buffer;
  ParallelFor(bands, [&job](Int32 first, Int32 last) {
    for (Int32 band = first; band < last; ++band)
    {
      const Int32 y0 = band * job.bandRows;
      MergeRows(job, y0, std::min(y0 + job.bandRows, job.height), job.buffers + band * job.bandFloats);
    }
  });

  DeleteMem(buffer);
  return true;
}
