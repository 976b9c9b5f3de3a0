// Host-side view of bitmaps.
#pragma once

#include <string>

class BaseBitmap;

namespace hostrt
{
// The file a bitmap's picture was read from (BaseBitmap::Init with a file name, kept by its copies), or
// empty for a picture that was drawn or made empty.
std::string BitmapFileName(const BaseBitmap* bmp);

// Why the calling thread's last BaseBitmap::Init from a file failed, in one line with the image library's
// own words ("cannot read image <path>: <reason>"); empty once a read succeeds.
std::string LastImageReadError();

// The most memory one image file may take once read (its pixels as floats, with the bitmap made from them);
// a larger picture is refused before anything is allocated. 0 stands for the machine's memory, the default.
void SetImageMemoryLimit(unsigned long long bytes);
unsigned long long ImageMemoryLimit();
}  // namespace hostrt
