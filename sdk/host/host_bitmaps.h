// Host-side view of bitmaps.
#pragma once

#include <cstddef>
#include <string>

#include "c4d_basictypes.h"

class BaseBitmap;

namespace hostrt
{
// Images of at least this many bytes of pixels are written past the caches (BaseBitmap::SetPixelCnt of float
// rows): a picture of this size is written once, as a render's output or a merge, and would only push
// everything else out of them, so its rows go straight to memory without the cache first reading the lines
// they overwrite.
constexpr size_t kStreamedImageBytes = size_t(64) << 20;

// The file a bitmap's picture was read from (BaseBitmap::Init with a file name, kept by its copies), or
// empty for a picture that was drawn or made empty.
std::string BitmapFileName(const BaseBitmap* bmp);

// Why the calling thread's last BaseBitmap::Init from a file failed, in one line with the image library's
// own words ("cannot read image <path>: <reason>"); empty once a read succeeds.
std::string LastImageReadError();
// Why the calling thread's last BaseBitmap::Save failed, in one line ("cannot write <path>: <reason>").
std::string LastImageWriteError();

// The most memory one image file may take once read (its pixels as floats, with the bitmap made from them);
// a larger picture is refused before anything is allocated. 0 stands for the machine's memory, the default.
void SetImageMemoryLimit(unsigned long long bytes);
unsigned long long ImageMemoryLimit();

// A bitmap that reads and writes width x height pixels the caller owns, without a copy: red, green and
// blue first in each pixel, pixels `stride` floats apart (4 for a render buffer's RGBA), rows tight. The
// pixels must outlive the bitmap; free it with BaseBitmap::Free. Null for an empty size, a stride
// below 3 or no pixels.
BaseBitmap* AllocBitmapView(Float32* pixels, Int32 width, Int32 height, Int32 stride);
// A bitmap's float pixels, red, green and blue first in each, and the floats from one pixel to the next;
// null for an empty bitmap or an alpha channel.
const Float32* BitmapPixels(const BaseBitmap* bmp, Int32* stride);
}  // namespace hostrt
