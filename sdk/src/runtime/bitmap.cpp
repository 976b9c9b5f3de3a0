// BaseBitmap: float RGB pixels with alpha channels as grey planes; files and scaling through OpenImageIO.
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "c4d_bitmap.h"
#include "c4d_memory.h"
#include "c4d_parallel.h"
#include "host_bitmaps.h"
#include "host_console.h"
#include "host_render.h"
#include "image_reader.h"
#include "runtime/checked_file.h"

using namespace OIIO;

namespace
{
UInt16 ToByte(float v)
{
  return UInt16(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

float FromByte(Int32 v)
{
  return float(std::clamp(v, 0, 255)) / 255.0f;
}

// n bytes from src to dst with non-temporal stores where the processor has them, ordered before whatever this
// thread stores next, so that a thread that later sees that store also sees these bytes.
void StreamBytes(void* dst, const void* src, size_t n)
{
#if defined(__SSE2__)
  auto* to = static_cast<char*>(dst);
  const auto* from = static_cast<const char*>(src);
  // Up to the first 16-byte boundary of dst, 16 bytes at a time, then the rest
  const size_t head = std::min(n, (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15);
  std::memcpy(to, from, head);
  size_t i = head;
  for (; i + 16 <= n; i += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  std::memcpy(to + i, from + i, n - i);
  _mm_sfence();
#else
  std::memcpy(dst, src, n);
#endif
}

// Resizes from into to, Catmull-Rom filtered, on the render's worker threads (GeParallelFor) in tiles of about
// the same work each, and stops between tiles when the render was asked to stop; false then, or when the resize
// failed. A picture shrunk costs each target pixel the source pixels it covers: a mask of 10000 x 10000 pixels
// shrunk to a few dozen took seconds in one go, deaf to the stop. Each target pixel is what a resize of the
// whole gives.
struct TiledResize
{
  ImageBuf& to;
  const ImageBuf& from;
  int side;  // of a tile, in target pixels
  Int32 across;  // tiles in a row
  std::atomic<bool> failed{false};

  static void Tiles(void* context, Int32 begin, Int32 end)
  {
    auto& r = *static_cast<TiledResize*>(context);
    const ImageSpec& out = r.to.spec();
    for (Int32 tile = begin; tile < end; ++tile)
    {
      if (r.failed.load(std::memory_order_relaxed) || hostrt::RenderInterruption() != 0)
        return;
      const int x = int(tile % r.across) * r.side, y = int(tile / r.across) * r.side;
      const ROI roi(x, std::min(x + r.side, out.width), y, std::min(y + r.side, out.height), 0, 1, 0, out.nchannels);
      if (!ImageBufAlgo::resize(r.to, r.from, "catmull-rom", 0.0f, roi, 1))
        r.failed.store(true, std::memory_order_relaxed);
    }
  }
};

bool ResizeUntilStopped(ImageBuf& to, const ImageBuf& from)
{
  const ImageSpec& out = to.spec();
  // The filter's taps for a target pixel: 4 x 4, times the source pixels a target pixel covers on each axis.
  const double across = std::max(1.0, double(from.spec().width) / out.width);
  const double down = std::max(1.0, double(from.spec().height) / out.height);
  constexpr double kTapsPerTile = 4e6;
  // At most some sixteen million tiles, whatever the picture's size.
  const double fewest = std::ceil(std::sqrt(double(out.width) * double(out.height) / double(1 << 24)));
  const int side = int(std::max(std::min(std::sqrt(kTapsPerTile / (16 * across * down)), 512.0), std::max(1.0, fewest)));
  TiledResize resize{to, from, side, Int32((out.width + side - 1) / side)};
  const Int64 tiles = Int64(resize.across) * ((out.height + side - 1) / side);
  GeParallelFor(Int32(tiles), &TiledResize::Tiles, &resize);
  return !resize.failed.load() && hostrt::RenderInterruption() == 0;
}

// Bytes of one pixel in a colour mode; 0 for an unknown mode.
Int32 ModeSize(COLORMODE mode)
{
  switch (mode)
  {
    case COLORMODE::RGB: return 3;
    case COLORMODE::ARGB: return 4;
    case COLORMODE::RGBf: return 3 * Int32(sizeof(Float32));
    case COLORMODE::ARGBf: return 4 * Int32(sizeof(Float32));
  }
  return 0;
}

// The reason of the calling thread's last failed read from a file.
std::string& LastReadError()
{
  thread_local std::string error;
  return error;
}

// The reason of the calling thread's last failed save to a file.
std::string& LastWriteError()
{
  thread_local std::string error;
  return error;
}
}  // namespace

BaseBitmap* BaseBitmap::Alloc()
{
  return NewObjClear<BaseBitmap>();
}

void BaseBitmap::Free(BaseBitmap*& bmp)
{
  DeleteObj(bmp);
}

BaseBitmap::~BaseBitmap()
{
  FreeChannels();
}

void BaseBitmap::FreeChannels()
{
  for (BaseBitmap*& channel : _channels)
    Free(channel);
  _channels.clear();
  _internal = -1;
}

IMAGERESULT BaseBitmap::Init(const Filename& name, Int32, Bool* ismovie)
{
  if (ismovie)
    *ismovie = false;
  std::string& lastError = LastReadError();
  lastError.clear();
  if (!name.IsPopulated())
  {
    lastError = "cannot read image: no file name";
    return IMAGERESULT::NOTEXISTING;
  }
  hostrt::ReadPixels read;
  const IMAGERESULT result = hostrt::ReadImagePixels(name.GetStd(), &read, &lastError);
  if (result != IMAGERESULT::OK)
  {
    // The reader's reason is shown, so that a caller's fallback is not silent.
    hostrt::HostWarning(lastError);
    return result;
  }
  // A picture given up after the read (the render asked to stop, no memory for it) leaves the bitmap empty and
  // says why, as the reader does.
  const auto refuse = [&](IMAGERESULT why, const std::string& reason) {
    Init(0, 0);
    lastError = hostrt::CannotReadImage(name.GetStd(), reason);
    hostrt::HostWarning(lastError);
    return why;
  };
  // A machine short of memory for the picture refuses it, as the reader refuses one over the limit.
  try
  {
    // The pixels' memory is taken now and touched a row at a time as they are copied below, not cleared first:
    // clearing gigabytes took a second, deaf to a stop.
    if (Init(0, 0) != IMAGERESULT::OK)
      return IMAGERESULT::OUTOFMEMORY;
    _pixels.reserve(size_t(read.width) * size_t(read.height) * 3);
    _w = read.width;
    _h = read.height;
    _file = name.GetStd();
    const int nc = read.channels;
    const bool hasAlpha = nc == 2 || nc == 4;
    BaseBitmap* alpha = hasAlpha ? AddChannel(true, true) : nullptr;
    // Grey images spread their one channel over red, green and blue. A large picture takes a while to copy: a
    // render asked to stop stops it, as it stops the read.
    const bool grey = nc < 3;
    for (Int32 y = 0; y < read.height; ++y)
    {
      if (const int signal = hostrt::RenderInterruption())
        return refuse(IMAGERESULT::FILEERROR, hostrt::InterruptionText(signal));
      _pixels.resize(_pixels.size() + size_t(read.width) * 3);
      for (size_t i = size_t(y) * size_t(read.width), end = i + size_t(read.width); i < end; ++i)
      {
        const float* p = &read.values[i * size_t(nc)];
        _pixels[i * 3 + 0] = p[0];
        _pixels[i * 3 + 1] = grey ? p[0] : p[1];
        _pixels[i * 3 + 2] = grey ? p[0] : p[2];
        if (alpha)
          alpha->_pixels[i] = p[grey ? 1 : 3];
      }
    }
  }
  catch (const std::bad_alloc&)
  {
    return refuse(IMAGERESULT::OUTOFMEMORY, "out of memory");
  }
  return IMAGERESULT::OK;
}

IMAGERESULT BaseBitmap::Init(Int32 width, Int32 height, Int32)
{
  if (IsChannel())
    return IMAGERESULT::PARAM_ERROR;
  _file.clear();
  // 0 x 0 empties the image
  if (width == 0 && height == 0)
  {
    FreeChannels();
    _w = _h = 0;
    _pixels.clear();
    _view = nullptr;
    return IMAGERESULT::OK;
  }
  if (width <= 0 || height <= 0)
    return IMAGERESULT::PARAM_ERROR;
  FreeChannels();
  _view = nullptr;
  _w = width;
  _h = height;
  // A size whose pixels cannot be had is refused, not thrown.
  try
  {
    _pixels.assign(size_t(width) * size_t(height) * 3, 0.0f);
  }
  catch (const std::bad_alloc&)
  {
    _w = _h = 0;
    _pixels.clear();
    return IMAGERESULT::OUTOFMEMORY;
  }
  return IMAGERESULT::OK;
}

IMAGERESULT BaseBitmap::Save(const Filename& name, Int32 format, SAVEBIT flags) const
{
  std::string& why = LastWriteError();
  why.clear();
  if (IsEmpty() || IsChannel())
    return IMAGERESULT::PARAM_ERROR;
  const BaseBitmap* alphaChannel = (Int32(flags) & Int32(SAVEBIT::ALPHA)) != 0 ? GetInternalChannel() : nullptr;
  const int nc = alphaChannel ? 4 : 3;
  TypeDesc type = TypeDesc::UINT8;
  if (format == FILTER_EXR)
    type = TypeDesc::FLOAT;
  std::vector<float> pixels(size_t(_w) * size_t(_h) * size_t(nc));
  const Float32* data = Data();
  const size_t stride = size_t(Stride());
  for (size_t i = 0, n = size_t(_w) * size_t(_h); i < n; ++i)
  {
    for (int c = 0; c < 3; ++c)
      pixels[i * size_t(nc) + size_t(c)] = data[i * stride + size_t(c)];
    if (alphaChannel)
      pixels[i * 4 + 3] = alphaChannel->_pixels[i];
  }
  ImageSpec spec(_w, _h, nc, type);
  if (alphaChannel)
  {
    spec.alpha_channel = 3;
    spec.attribute("oiio:UnassociatedAlpha", 1);
  }
  // Written beside the target and renamed over it once complete, so a failed write keeps the old file. The
  // result cannot carry the reason; LastImageWriteError does.
  hostrt::ImageFileWriter file(name.GetStd());
  if (!file.Open(spec, &why))
    return file.Failure() == hostrt::ImageFileWriter::Failed::NoWriter ? IMAGERESULT::WRONGTYPE : IMAGERESULT::FILEERROR;
  if (!file.Output().write_image(TypeDesc::FLOAT, pixels.data()))
  {
    (void)file.WriteFailed(&why);
    return IMAGERESULT::FILEERROR;
  }
  return file.Finish(&why) ? IMAGERESULT::OK : IMAGERESULT::FILEERROR;
}

void BaseBitmap::GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const
{
  float rgb[3] = {0, 0, 0};
  GetPixelF(x, y, rgb);
  *r = ToByte(rgb[0]);
  *g = ToByte(rgb[1]);
  *b = ToByte(rgb[2]);
}

void BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b)
{
  const float rgb[3] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f};
  SetPixelF(x, y, rgb);
}

void BaseBitmap::GetPixelF(Int32 x, Int32 y, Float32* rgb) const
{
  if (x < 0 || y < 0 || x >= _w || y >= _h)
  {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    return;
  }
  const Float32* p = Data() + (size_t(y) * size_t(_w) + size_t(x)) * size_t(Stride());
  for (int c = 0; c < 3; ++c)
    rgb[c] = p[c % _components];
}

void BaseBitmap::SetPixelF(Int32 x, Int32 y, const Float32* rgb)
{
  if (x < 0 || y < 0 || x >= _w || y >= _h)
    return;
  Float32* p = Data() + (size_t(y) * size_t(_w) + size_t(x)) * size_t(Stride());
  for (int c = 0; c < _components; ++c)
    p[c] = rgb[c];
}

Bool BaseBitmap::GetPixelCnt(Int32 x, Int32 y, Int32 cnt, UChar* buffer, Int32 inc, COLORMODE dstmode,
                             PIXELCNT) const
{
  if (!buffer || cnt < 0 || x < 0 || y < 0 || y >= _h || Int(x) + cnt > _w || ModeSize(dstmode) == 0)
    return false;
  const size_t first = size_t(y) * size_t(_w) + size_t(x);
  const size_t stride = size_t(Stride());
  const Float32* src = Data() + first * stride;

  // Float rows of an image packed tightly: one block copy
  if (dstmode == COLORMODE::RGBf && stride == 3 && inc == ModeSize(dstmode))
  {
    std::memcpy(buffer, src, size_t(cnt) * 3 * sizeof(Float32));
    return true;
  }
  // Float rows of a view onto RGBA pixels: the colours without the alpha
  if (dstmode == COLORMODE::RGBf && _components == 3 && inc == ModeSize(dstmode))
  {
    // Four floats at a time, the fourth overwritten by the next pixel; the last pixel three.
    auto* dst = reinterpret_cast<Float32*>(buffer);
    const bool wide = stride >= 4;
    for (Int32 i = 0; i < cnt; ++i, src += stride, dst += 3)
      std::memcpy(dst, src, (wide && i + 1 < cnt ? 4 : 3) * sizeof(Float32));
    return true;
  }

  const BaseBitmap* alphaChannel = GetInternalChannel();
  const Float32* alpha = alphaChannel ? alphaChannel->_pixels.data() + first : nullptr;
  for (Int32 i = 0; i < cnt; ++i)
  {
    const Float32* p = src + size_t(i) * stride;
    const Float32 rgb[3] = {p[0], p[1 % _components], p[2 % _components]};
    const Float32 a = alpha ? alpha[i] : 1.0f;
    UChar* dst = buffer + Int(i) * inc;
    switch (dstmode)
    {
      case COLORMODE::RGBf: std::memcpy(dst, rgb, sizeof rgb); break;
      case COLORMODE::ARGBf:
        std::memcpy(dst, &a, sizeof a);
        std::memcpy(dst + sizeof a, rgb, sizeof rgb);
        break;
      case COLORMODE::RGB:
        for (int c = 0; c < 3; ++c)
          dst[c] = UChar(ToByte(rgb[c]));
        break;
      case COLORMODE::ARGB:
        dst[0] = UChar(ToByte(a));
        for (int c = 0; c < 3; ++c)
          dst[c + 1] = UChar(ToByte(rgb[c]));
        break;
    }
  }
  return true;
}

Bool BaseBitmap::SetPixelCnt(Int32 x, Int32 y, Int32 cnt, const UChar* buffer, Int32 inc, COLORMODE srcmode,
                             PIXELCNT)
{
  if (!buffer || cnt < 0 || x < 0 || y < 0 || y >= _h || Int(x) + cnt > _w || ModeSize(srcmode) == 0)
    return false;
  const size_t first = size_t(y) * size_t(_w) + size_t(x);
  const size_t stride = size_t(Stride());
  Float32* dst = Data() + first * stride;

  if (srcmode == COLORMODE::RGBf && stride == 3 && inc == ModeSize(srcmode))
  {
    const size_t bytes = size_t(cnt) * 3 * sizeof(Float32);
    if (size_t(_w) * size_t(_h) * stride * sizeof(Float32) >= hostrt::kStreamedImageBytes)
      StreamBytes(dst, buffer, bytes);
    else
      std::memcpy(dst, buffer, bytes);
    return true;
  }
  if (srcmode == COLORMODE::RGBf && _components == 3 && inc == ModeSize(srcmode))
  {
    // Four floats at a time (the fourth read from the next pixel), the view's fourth float put back.
    const auto* src = reinterpret_cast<const Float32*>(buffer);
    const bool wide = stride >= 4;
    for (Int32 i = 0; i < cnt; ++i, src += 3, dst += stride)
    {
      if (wide && i + 1 < cnt)
      {
        const Float32 kept = dst[3];
        std::memcpy(dst, src, 4 * sizeof(Float32));
        dst[3] = kept;
      }
      else
      {
        std::memcpy(dst, src, 3 * sizeof(Float32));
      }
    }
    return true;
  }

  BaseBitmap* alphaChannel = GetInternalChannel();
  Float32* alpha = alphaChannel ? alphaChannel->_pixels.data() + first : nullptr;
  for (Int32 i = 0; i < cnt; ++i)
  {
    const UChar* src = buffer + Int(i) * inc;
    Float32 rgb[3];
    Float32 a = 1.0f;
    switch (srcmode)
    {
      case COLORMODE::RGBf: std::memcpy(rgb, src, sizeof rgb); break;
      case COLORMODE::ARGBf:
        std::memcpy(&a, src, sizeof a);
        std::memcpy(rgb, src + sizeof a, sizeof rgb);
        break;
      case COLORMODE::RGB:
        for (int c = 0; c < 3; ++c)
          rgb[c] = FromByte(src[c]);
        break;
      case COLORMODE::ARGB:
        a = FromByte(src[0]);
        for (int c = 0; c < 3; ++c)
          rgb[c] = FromByte(src[c + 1]);
        break;
    }
    Float32* p = dst + size_t(i) * stride;
    for (int c = 0; c < _components; ++c)
      p[c] = rgb[c];
    if (alpha && (srcmode == COLORMODE::ARGB || srcmode == COLORMODE::ARGBf))
      alpha[i] = a;
  }
  return true;
}

BaseBitmap* BaseBitmap::AddChannel(Bool internal, Bool straight)
{
  if (IsEmpty() || IsChannel() || (internal && _internal >= 0))
    return nullptr;
  BaseBitmap* channel = Alloc();
  if (!channel)
    return nullptr;
  channel->_w = _w;
  channel->_h = _h;
  channel->_components = 1;
  channel->_straight = straight;
  channel->_pixels.assign(size_t(_w) * size_t(_h), 0.0f);
  _channels.push_back(channel);
  if (internal)
    _internal = Int32(_channels.size()) - 1;
  return channel;
}

BaseBitmap* BaseBitmap::GetInternalChannel()
{
  return _internal >= 0 ? _channels[size_t(_internal)] : nullptr;
}

const BaseBitmap* BaseBitmap::GetInternalChannel() const
{
  return _internal >= 0 ? _channels[size_t(_internal)] : nullptr;
}

Bool BaseBitmap::OwnsChannel(const BaseBitmap* channel) const
{
  return channel && std::find(_channels.begin(), _channels.end(), channel) != _channels.end();
}

void BaseBitmap::GetAlphaPixel(const BaseBitmap* channel, Int32 x, Int32 y, UInt16* val) const
{
  if (!val)
    return;
  *val = 0;
  if (!OwnsChannel(channel) || x < 0 || y < 0 || x >= _w || y >= _h)
    return;
  *val = ToByte(channel->_pixels[size_t(y) * size_t(_w) + size_t(x)]);
}

Bool BaseBitmap::SetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 val)
{
  if (!OwnsChannel(channel) || x < 0 || y < 0 || x >= _w || y >= _h)
    return false;
  channel->_pixels[size_t(y) * size_t(_w) + size_t(x)] = FromByte(val);
  return true;
}

void BaseBitmap::ScaleBicubic(BaseBitmap* dest, Int32 src_xmin, Int32 src_ymin, Int32 src_xmax, Int32 src_ymax,
                              Int32 dst_xmin, Int32 dst_ymin, Int32 dst_xmax, Int32 dst_ymax) const
{
  auto inside = [](const BaseBitmap& b, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    return x1 >= 0 && y1 >= 0 && x1 <= x2 && y1 <= y2 && x2 < b._w && y2 < b._h;
  };
  if (!dest || IsChannel() || dest->IsChannel() || !inside(*this, src_xmin, src_ymin, src_xmax, src_ymax) ||
      !inside(*dest, dst_xmin, dst_ymin, dst_xmax, dst_ymax))
    return;

  const BaseBitmap* srcAlpha = GetInternalChannel();
  BaseBitmap* dstAlpha = dest->GetInternalChannel();
  const bool withAlpha = srcAlpha && dstAlpha;
  const int nc = withAlpha ? 4 : 3;
  const int sw = src_xmax - src_xmin + 1, sh = src_ymax - src_ymin + 1;
  const int dw = dst_xmax - dst_xmin + 1, dh = dst_ymax - dst_ymin + 1;

  // The source rectangle as its own image
  const Float32* srcData = Data();
  const size_t srcStride = size_t(Stride());
  Float32* dstData = dest->Data();
  const size_t dstStride = size_t(dest->Stride());
  // (Its pixels are all set here, and a step's all by the resize: neither is cleared first.)
  ImageBuf src(ImageSpec(sw, sh, nc, TypeDesc::FLOAT), InitializePixels::No);
  std::vector<float> row(size_t(std::max(sw, dw)) * size_t(nc));
  for (int y = 0; y < sh; ++y)
  {
    // A large picture takes a while to copy: a render asked to stop stops it too.
    if (hostrt::RenderInterruption() != 0)
      return;
    const size_t first = size_t(src_ymin + y) * size_t(_w) + size_t(src_xmin);
    for (int x = 0; x < sw; ++x)
    {
      std::memcpy(&row[size_t(x) * size_t(nc)], srcData + (first + size_t(x)) * srcStride, 3 * sizeof(float));
      if (withAlpha)
        row[size_t(x) * 4 + 3] = srcAlpha->_pixels[first + size_t(x)];
    }
    src.set_pixels(ROI(0, sw, y, y + 1, 0, 1, 0, nc), TypeDesc::FLOAT, row.data());
  }

  // Scaling runs once per image and size, on OpenImageIO's own worker threads. Its resize pays for each
  // target pixel in proportion to the stretch, so that a picture one pixel wide stretched over 65536 would
  // cost minutes: a stretch of up to kMaxStretchStep on both axes takes one resize, a larger one shrinks the
  // axes that shrink first and then stretches by at most kMaxStretchStep a step.
  constexpr int kMaxStretchStep = 64;
  auto within = [](int from, int to) { return Int64(to) <= Int64(from) * kMaxStretchStep; };
  ImageBuf scaled = std::move(src);
  for (int w = sw, h = sh, first = 1; w != dw || h != dh; first = 0)
  {
    int nw = dw, nh = dh;
    if (within(w, dw) && within(h, dh))
      ;
    else if (first && (dw < w || dh < h))
      nw = std::min(w, dw), nh = std::min(h, dh);
    else
      nw = within(w, dw) ? dw : w * kMaxStretchStep, nh = within(h, dh) ? dh : h * kMaxStretchStep;
    ImageBuf step(ImageSpec(nw, nh, nc, TypeDesc::FLOAT), InitializePixels::No);
    if (!ResizeUntilStopped(step, scaled))
    {
      (void)step.geterror();
      return;
    }
    scaled = std::move(step);
    w = nw, h = nh;
  }

  for (int y = 0; y < dh; ++y)
  {
    scaled.get_pixels(ROI(0, dw, y, y + 1, 0, 1, 0, nc), TypeDesc::FLOAT, row.data());
    const size_t first = size_t(dst_ymin + y) * size_t(dest->_w) + size_t(dst_xmin);
    for (int x = 0; x < dw; ++x)
    {
      std::memcpy(dstData + (first + size_t(x)) * dstStride, &row[size_t(x) * size_t(nc)], 3 * sizeof(float));
      if (withAlpha)
        dstAlpha->_pixels[first + size_t(x)] = std::clamp(row[size_t(x) * 4 + 3], 0.0f, 1.0f);
    }
  }
}

void BaseBitmap::SetPen(Int32 r, Int32 g, Int32 b)
{
  _pen[0] = FromByte(r);
  _pen[1] = FromByte(g);
  _pen[2] = FromByte(b);
}

void BaseBitmap::Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
  // Both ends beyond the same edge: nothing to draw
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= _w && x2 >= _w) || (y1 >= _h && y2 >= _h))
    return;
  // Bresenham: one step along the major axis per pixel, the minor axis when the error crosses zero
  const Int64 dx = std::abs(Int64(x2) - x1), dy = -std::abs(Int64(y2) - y1);
  const Int32 sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  Int64 err = dx + dy;
  Int64 x = x1, y = y1;
  for (;;)
  {
    if (x >= 0 && y >= 0 && x < _w && y < _h)
      SetPixelF(Int32(x), Int32(y), _pen);
    if (x == x2 && y == y2)
      break;
    const Int64 e2 = 2 * err;
    if (e2 >= dy)
    {
      err += dy;
      x += sx;
    }
    if (e2 <= dx)
    {
      err += dx;
      y += sy;
    }
  }
}

BaseBitmap* BaseBitmap::GetClone() const
{
  BaseBitmap* copy = Alloc();
  if (copy && !CopyTo(copy))
    Free(copy);
  return copy;
}

Bool BaseBitmap::CopyTo(BaseBitmap* dst) const
{
  // A channel is copied only along with its image
  if (!dst || IsChannel() || dst->IsChannel())
    return false;
  if (dst == this)
    return true;
  dst->FreeChannels();
  dst->_w = _w;
  dst->_h = _h;
  dst->_view = nullptr;
  if (_view)
  {
    // A view's copy owns its pixels: the colours packed tightly
    dst->_pixels.resize(size_t(_w) * size_t(_h) * 3);
    for (size_t i = 0, n = size_t(_w) * size_t(_h); i < n; ++i)
      std::memcpy(&dst->_pixels[i * 3], _view + i * size_t(_viewStride), 3 * sizeof(Float32));
  }
  else
  {
    dst->_pixels = _pixels;
  }
  dst->_file = _file;
  std::copy_n(_pen, 3, dst->_pen);
  for (const BaseBitmap* channel : _channels)
  {
    BaseBitmap* copy = Alloc();
    if (!copy)
    {
      dst->FreeChannels();
      return false;
    }
    copy->_w = channel->_w;
    copy->_h = channel->_h;
    copy->_components = channel->_components;
    copy->_pixels = channel->_pixels;
    copy->_straight = channel->_straight;
    dst->_channels.push_back(copy);
  }
  dst->_internal = _internal;
  return true;
}

// Host side: what the runtime reads of a bitmap that the API keeps private.
struct BitmapAccess
{
  static const std::string& File(const BaseBitmap& bmp) { return bmp._file; }
  static const Float32* Pixels(const BaseBitmap& bmp, Int32* stride)
  {
    if (bmp.IsEmpty() || bmp.IsChannel())
      return nullptr;
    if (stride)
      *stride = bmp.Stride();
    return bmp.Data();
  }
  static void View(BaseBitmap& bmp, Float32* pixels, Int32 width, Int32 height, Int32 stride)
  {
    bmp._w = width;
    bmp._h = height;
    bmp._pixels.clear();
    bmp._view = pixels;
    bmp._viewStride = stride;
  }
};

namespace hostrt
{
std::string BitmapFileName(const BaseBitmap* bmp)
{
  return bmp ? BitmapAccess::File(*bmp) : std::string();
}

std::string LastImageReadError()
{
  return LastReadError();
}

std::string LastImageWriteError()
{
  return LastWriteError();
}

const Float32* BitmapPixels(const BaseBitmap* bmp, Int32* stride)
{
  return bmp ? BitmapAccess::Pixels(*bmp, stride) : nullptr;
}

BaseBitmap* AllocBitmapView(Float32* pixels, Int32 width, Int32 height, Int32 stride)
{
  if (!pixels || width <= 0 || height <= 0 || stride < 3)
    return nullptr;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (bmp)
    BitmapAccess::View(*bmp, pixels, width, height, stride);
  return bmp;
}
}  // namespace hostrt
