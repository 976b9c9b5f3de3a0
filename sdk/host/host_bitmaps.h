// Host-side view of bitmaps.
#pragma once

#include <string>

class BaseBitmap;

namespace hostrt
{
// The file a bitmap's picture was read from (BaseBitmap::Init with a file name, kept by its copies), or
// empty for a picture that was drawn or made empty.
std::string BitmapFileName(const BaseBitmap* bmp);
}  // namespace hostrt
