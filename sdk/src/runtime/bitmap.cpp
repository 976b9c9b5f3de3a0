// BaseBitmap: float RGB pixels with an optional alpha plane; files through OpenImageIO.
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "c4d_bitmap.h"
#include "c4d_memory.h"

using namespace OIIO;

BaseBitmap* BaseBitmap::Alloc()
{
  return NewObjClear<BaseBitmap>();
}

void BaseBitmap::Free(BaseBitmap*& bmp)
{
  DeleteObj(bmp);
}

IMAGERESULT BaseBitmap::Init(const Filename& name, Int32, Bool* ismovie)
{
  if (ismovie)
    *ismovie = false;
  if (!name.IsPopulated())
    return IMAGERESULT::NOTEXISTING;
  auto in = ImageInput::open(name.GetStd());
  if (!in)
  {
    (void)OIIO::geterror();
    return IMAGERESULT::NOTEXISTING;
  }
  const ImageSpec& spec = in->spec();
  const int w = spec.width, h = spec.height, nc = spec.nchannels;
  if (w <= 0 || h <= 0 || nc <= 0)
    return IMAGERESULT::FILESTRUCTURE;
  std::vector<float> pixels(size_t(w) * size_t(h) * size_t(nc));
  if (!in->read_image(0, 0, 0, nc, TypeDesc::FLOAT, pixels.data()))
  {
    (void)in->geterror();
    return IMAGERESULT::FILEERROR;
  }
  _w = w;
  _h = h;
  _rgb.assign(size_t(w) * size_t(h) * 3, 0.0f);
  const bool hasAlpha = nc == 2 || nc >= 4;
  _alpha.assign(hasAlpha ? size_t(w) * size_t(h) : 0, 1.0f);
  // Grey images spread their one channel over red, green and blue.
  for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
  {
    const float* p = &pixels[i * size_t(nc)];
    const bool grey = nc < 3;
    _rgb[i * 3 + 0] = p[0];
    _rgb[i * 3 + 1] = grey ? p[0] : p[1];
    _rgb[i * 3 + 2] = grey ? p[0] : p[2];
    if (hasAlpha)
      _alpha[i] = p[grey ? 1 : 3];
  }
  return IMAGERESULT::OK;
}

IMAGERESULT BaseBitmap::Init(Int32 width, Int32 height, Int32 depth)
{
  if (width <= 0 || height <= 0)
    return IMAGERESULT::PARAM_ERROR;
  _w = width;
  _h = height;
  _rgb.assign(size_t(width) * size_t(height) * 3, 0.0f);
  _alpha.assign(depth == 32 ? size_t(width) * size_t(height) : 0, 1.0f);
  return IMAGERESULT::OK;
}

IMAGERESULT BaseBitmap::Save(const Filename& name, Int32 format, SAVEBIT flags) const
{
  if (IsEmpty())
    return IMAGERESULT::PARAM_ERROR;
  const bool alpha = !_alpha.empty() && (Int32(flags) & Int32(SAVEBIT::ALPHA)) != 0;
  const int nc = alpha ? 4 : 3;
  TypeDesc type = TypeDesc::UINT8;
  if (format == FILTER_EXR)
    type = TypeDesc::FLOAT;
  else if (format == FILTER_TIF)
    type = TypeDesc::UINT8;
  std::vector<float> pixels(size_t(_w) * size_t(_h) * size_t(nc));
  for (size_t i = 0, n = size_t(_w) * size_t(_h); i < n; ++i)
  {
    for (int c = 0; c < 3; ++c)
      pixels[i * size_t(nc) + size_t(c)] = _rgb[i * 3 + size_t(c)];
    if (alpha)
      pixels[i * 4 + 3] = _alpha[i];
  }
  auto out = ImageOutput::create(name.GetStd());
  if (!out)
  {
    (void)OIIO::geterror();
    return IMAGERESULT::WRONGTYPE;
  }
  ImageSpec spec(_w, _h, nc, type);
  if (!out->open(name.GetStd(), spec) || !out->write_image(TypeDesc::FLOAT, pixels.data()) || !out->close())
  {
    (void)out->geterror();
    return IMAGERESULT::FILEERROR;
  }
  return IMAGERESULT::OK;
}

namespace
{
UInt16 ToByte(float v)
{
  return UInt16(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}
}  // namespace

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
  const size_t i = (size_t(y) * size_t(_w) + size_t(x)) * 3;
  rgb[0] = _rgb[i];
  rgb[1] = _rgb[i + 1];
  rgb[2] = _rgb[i + 2];
}

void BaseBitmap::SetPixelF(Int32 x, Int32 y, const Float32* rgb)
{
  if (x < 0 || y < 0 || x >= _w || y >= _h)
    return;
  const size_t i = (size_t(y) * size_t(_w) + size_t(x)) * 3;
  _rgb[i] = rgb[0];
  _rgb[i + 1] = rgb[1];
  _rgb[i + 2] = rgb[2];
}

Bool BaseBitmap::GetPixelCnt(Int32 x, Int32 y, Int32 cnt, UChar* buffer, Int32 inc, COLORMODE dstmode,
                             PIXELCNT) const
{
  if (!buffer || cnt < 0 || x < 0 || y < 0 || y >= _h || x + cnt > _w)
    return false;
  if (dstmode != COLORMODE::RGB && dstmode != COLORMODE::RGBf)
    return false;
  for (Int32 i = 0; i < cnt; ++i)
  {
    const float* src = &_rgb[(size_t(y) * size_t(_w) + size_t(x + i)) * 3];
    UChar* dst = buffer + Int(i) * inc;
    if (dstmode == COLORMODE::RGBf)
      std::memcpy(dst, src, 3 * sizeof(float));
    else
      for (int c = 0; c < 3; ++c)
        dst[c] = UChar(ToByte(src[c]));
  }
  return true;
}

Bool BaseBitmap::SetPixelCnt(Int32 x, Int32 y, Int32 cnt, const UChar* buffer, Int32 inc, COLORMODE srcmode,
                             PIXELCNT)
{
  if (!buffer || cnt < 0 || x < 0 || y < 0 || y >= _h || x + cnt > _w)
    return false;
  if (srcmode != COLORMODE::RGB && srcmode != COLORMODE::RGBf)
    return false;
  for (Int32 i = 0; i < cnt; ++i)
  {
    float* dst = &_rgb[(size_t(y) * size_t(_w) + size_t(x + i)) * 3];
    const UChar* src = buffer + Int(i) * inc;
    if (srcmode == COLORMODE::RGBf)
      std::memcpy(dst, src, 3 * sizeof(float));
    else
      for (int c = 0; c < 3; ++c)
        dst[c] = float(src[c]) / 255.0f;
  }
  return true;
}

BaseBitmap* BaseBitmap::GetClone() const
{
  BaseBitmap* copy = Alloc();
  if (copy)
    CopyTo(copy);
  return copy;
}

Bool BaseBitmap::CopyTo(BaseBitmap* dst) const
{
  if (!dst)
    return false;
  if (dst != this)
  {
    dst->_w = _w;
    dst->_h = _h;
    dst->_rgb = _rgb;
    dst->_alpha = _alpha;
  }
  return true;
}
