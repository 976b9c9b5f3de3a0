// BaseBitmap: the host's in-memory image, read from and written to files.
#pragma once

#include <memory>
#include <string>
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

// Pixel formats of BaseBitmap::GetPixelCnt and SetPixelCnt. The alpha of the ARGB formats is the bitmap's
// internal alpha channel: without one, reads give opaque alpha and writes leave the alpha out.
enum class COLORMODE : Int32
{
  RGB = 3,     // 3 UChar per pixel: red, green, blue
  ARGB = 4,    // 4 UChar per pixel: alpha, red, green, blue
  RGBf = 36,   // 3 Float32 per pixel
  ARGBf = 37,  // 4 Float32 per pixel: alpha, red, green, blue
};

enum class PIXELCNT : Int32
{
  NONE = 0,
};

// An image in memory: float red, green and blue per pixel, rows from the top, and any number of alpha
// channels of the same size. An alpha channel is itself a BaseBitmap, owned by its image, with one grey value
// per pixel in 0..255 (held as a float in [0, 1]); at most one of them is the internal alpha channel, the
// image's own alpha, which files, the ARGB formats and ScaleBicubic carry along.
class BaseBitmap
{
public:
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bmp);

  BaseBitmap() = default;
  ~BaseBitmap();
  BaseBitmap(const BaseBitmap&) = delete;
  BaseBitmap& operator=(const BaseBitmap&) = delete;

  // Reads an image file (PNG, TIFF, EXR, ...); frame and movie flag are accepted for compatibility. An image
  // with alpha gets an internal, straight alpha channel with the file's alpha; the colours are read as stored.
  IMAGERESULT Init(const Filename& name, Int32 frame = -1, Bool* ismovie = nullptr);
  // Makes an empty (black) image of the given size; depth 24 or 32 alike: an alpha channel is added with
  // AddChannel. 0 x 0 makes the bitmap empty (0 pixels). Both Inits free the alpha channels the bitmap had
  // before.
  IMAGERESULT Init(Int32 width, Int32 height, Int32 depth = 24);
  // With SAVEBIT::ALPHA the internal alpha channel, when there is one, is saved as the file's alpha.
  IMAGERESULT Save(const Filename& name, Int32 format, SAVEBIT flags = SAVEBIT::NONE) const;

  Int32 GetBw() const { return _w; }
  Int32 GetBh() const { return _h; }
  Bool IsEmpty() const { return _w <= 0 || _h <= 0; }

  // 8-bit colour access; coordinates outside the image are ignored (reads give black). An alpha channel reads
  // its value in all three components and writes the red one.
  void GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const;
  void SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
  // Float colour access in [0, 1].
  void GetPixelF(Int32 x, Int32 y, Float32* rgb) const;
  void SetPixelF(Int32 x, Int32 y, const Float32* rgb);
  // cnt pixels of row y from column x, in mode, each inc bytes apart in buffer; false when the span
  // leaves the image or the mode is unknown. Float pixels are copied as they are, without clamping; 8-bit
  // values are rounded to the nearest step.
  Bool GetPixelCnt(Int32 x, Int32 y, Int32 cnt, UChar* buffer, Int32 inc, COLORMODE dstmode, PIXELCNT flags) const;
  Bool SetPixelCnt(Int32 x, Int32 y, Int32 cnt, const UChar* buffer, Int32 inc, COLORMODE srcmode, PIXELCNT flags);

  // Alpha channels. AddChannel adds a channel of the image's size, all 0; it answers null for an empty image,
  // for an alpha channel, or when internal is asked and the image has its internal channel already. straight
  // marks colours that are not multiplied by the alpha. The channels live until the image is freed or
  // initialised again.
  BaseBitmap* AddChannel(Bool internal, Bool straight);
  BaseBitmap* GetInternalChannel();
  const BaseBitmap* GetInternalChannel() const;
  Int32 GetChannelCount() const { return Int32(_channels.size()); }
  // The value 0..255 of one of this image's alpha channels at (x, y); 0 outside the image or for another
  // image's channel (and for null).
  void GetAlphaPixel(const BaseBitmap* channel, Int32 x, Int32 y, UInt16* val) const;
  // Sets it, clamped to 0..255; false outside the image or for a channel that is not this image's.
  Bool SetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 val);

  // Scales the pixels (src_xmin, src_ymin) to (src_xmax, src_ymax) of this image into (dst_xmin, dst_ymin) to
  // (dst_xmax, dst_ymax) of dest, both inclusive, with a bicubic (Catmull-Rom) filter, pixel areas mapped onto
  // each other. When both images have an internal alpha channel it is scaled along (clamped to 0..255).
  // Nothing happens when a rectangle is empty or leaves its image, or for alpha channels.
  void ScaleBicubic(BaseBitmap* dest, Int32 src_xmin, Int32 src_ymin, Int32 src_xmax, Int32 src_ymax,
                    Int32 dst_xmin, Int32 dst_ymin, Int32 dst_xmax, Int32 dst_ymax) const;

  // The colour of Line (8-bit components), black at first.
  void SetPen(Int32 r, Int32 g, Int32 b);
  // A one-pixel line from (x1, y1) to (x2, y2), both ends included; pixels outside the image are left out.
  void Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2);

  // A copy with its alpha channels; null when out of memory.
  BaseBitmap* GetClone() const;
  // Copies the picture and the alpha channels into dst, which takes this bitmap's size; dst's former
  // channels are freed.
  Bool CopyTo(BaseBitmap* dst) const;

private:
  Bool IsChannel() const { return _components == 1; }
  Bool OwnsChannel(const BaseBitmap* channel) const;
  void FreeChannels();
  // The pixels, owned or viewed, and the floats from one pixel to the next.
  Float32* Data() { return _view ? _view : _pixels.data(); }
  const Float32* Data() const { return _view ? _view : _pixels.data(); }
  Int32 Stride() const { return _view ? _viewStride : _components; }

  Int32 _w = 0;
  Int32 _h = 0;
  Int32 _components = 3;          // 3 for an image, 1 for an alpha channel
  std::vector<Float32> _pixels;   // _components floats per pixel, rows from the top
  // A view onto pixels the host owns (a render's channel picture): red, green, blue first in every pixel,
  // _viewStride floats apart; _pixels is then empty. Init makes the bitmap its own again.
  Float32* _view = nullptr;
  Int32 _viewStride = 0;
  std::vector<BaseBitmap*> _channels;  // owned alpha channels
  Int32 _internal = -1;           // index of the internal alpha channel in _channels, -1 for none
  Bool _straight = false;         // alpha channels: colours are not premultiplied
  Float32 _pen[3] = {0.0f, 0.0f, 0.0f};
  std::string _file;              // the file the picture was read from; empty for a drawn picture

  friend struct BitmapAccess;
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
