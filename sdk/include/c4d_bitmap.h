// BaseBitmap: the host's in-memory image, read from and written to files.
#pragma once

#include <memory>
#include <vector>

#include "c4d_general.h"

enum class IMAGERESULT : Int32
{
  OK = 1,
  NOTEXISTING = -1,
  WRONGTYPE = 2,
  OUTOFMEMORY = 3,
  FILEERROR = 4,
  FILESTRUCTURE = 5,
  MISC_ERROR = 6,
  PARAM_ERROR = 7,
};

enum : Int32
{
  FILTER_TIF = 1100,
  FILTER_PNG = 1023671,
  FILTER_EXR = 1016606,
};

enum class SAVEBIT : Int32
{
  NONE = 0,
  ALPHA = 1,
  USE32BITCHANNELS = 0x10,
};

// Pixel formats of BaseBitmap::GetPixelCnt and SetPixelCnt.
enum class COLORMODE : Int32
{
  RGB = 3,     // 3 UChar per pixel
  RGBf = 36,   // 3 Float32 per pixel
};

enum class PIXELCNT : Int32
{
  NONE = 0,
};

class BaseBitmap
{
public:
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bmp);

  // Reads an image file (PNG, TIFF, EXR, ...); frame and movie flag are accepted for compatibility.
  IMAGERESULT Init(const Filename& name, Int32 frame = -1, Bool* ismovie = nullptr);
  // Makes an empty (black) image of the given size; depth 24 or 32 (with alpha).
  IMAGERESULT Init(Int32 width, Int32 height, Int32 depth = 24);
  IMAGERESULT Save(const Filename& name, Int32 format, SAVEBIT flags = SAVEBIT::NONE) const;

  Int32 GetBw() const { return _w; }
  Int32 GetBh() const { return _h; }
  Bool IsEmpty() const { return _w <= 0 || _h <= 0; }

  // 8-bit colour access; coordinates outside the image are ignored (reads give black).
  void GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const;
  void SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
  // Float colour access in [0, 1].
  void GetPixelF(Int32 x, Int32 y, Float32* rgb) const;
  void SetPixelF(Int32 x, Int32 y, const Float32* rgb);
  // cnt pixels of row y from column x, in mode, each inc bytes apart in buffer; false when the span
  // leaves the image or the mode is unknown. Float pixels are copied as they are, without clamping.
  Bool GetPixelCnt(Int32 x, Int32 y, Int32 cnt, UChar* buffer, Int32 inc, COLORMODE dstmode, PIXELCNT flags) const;
  Bool SetPixelCnt(Int32 x, Int32 y, Int32 cnt, const UChar* buffer, Int32 inc, COLORMODE srcmode, PIXELCNT flags);

  BaseBitmap* GetClone() const;
  // Copies the picture into dst, which takes this bitmap's size.
  Bool CopyTo(BaseBitmap* dst) const;

private:
  Int32 _w = 0;
  Int32 _h = 0;
  std::vector<Float32> _rgb;  // 3 floats per pixel, rows from the top
  std::vector<Float32> _alpha;  // one float per pixel when the image has alpha
};

// Allocates an object through its class's Alloc and frees it with Free.
template <typename T>
class AutoAlloc
{
public:
  AutoAlloc() : _p(T::Alloc()) {}
  ~AutoAlloc() { T::Free(_p); }
  AutoAlloc(const AutoAlloc&) = delete;
  AutoAlloc& operator=(const AutoAlloc&) = delete;
  T* Get() const { return _p; }
  T* operator->() const { return _p; }
  operator T*() const { return _p; }
  T& operator*() const { return *_p; }
  // Gives up ownership.
  T* Release() { T* p = _p; _p = nullptr; return p; }

private:
  T* _p;
};

// A bitmap loaded from the calling plug-in's resource folder; holds nothing when the file is missing.
class AutoBitmap
{
public:
  explicit AutoBitmap(const String& name, Float pixelRatio = 1.0)
  {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    if (bmp && bmp->Init(GeGetPluginResourcePath() + Filename(name)) == IMAGERESULT::OK)
      _bmp = bmp;
    else
      BaseBitmap::Free(bmp);
  }
  ~AutoBitmap() { BaseBitmap::Free(_bmp); }
  AutoBitmap(const AutoBitmap&) = delete;
  AutoBitmap& operator=(const AutoBitmap&) = delete;
  operator BaseBitmap*() const { return _bmp; }
  BaseBitmap* operator->() const { return _bmp; }

private:
  BaseBitmap* _bmp = nullptr;
};
