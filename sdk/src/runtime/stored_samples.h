// What a picture's samples mean where OpenImageIO's reader hands them on as they are stored.
#pragma once

#include <OpenImageIO/imageio.h>

#include <string>

#include "image_checks.h"
#include "image_reader.h"

namespace hostrt
{
// Turns the picture read, as its file stores it, into the colours and the straight alpha its file means, from the
// file's own fields (format, head, tiff) and the library's picture of it (spec):
// - colours multiplied by the alpha (a TIFF whose extra sample says so; OpenEXR, which always stores a layer's so)
//   are divided by it, where it is above 0;
// - a TIFF grey in whole numbers where 0 is white is turned over, its alpha not (the library turns over pictures of
//   8 bits or fewer itself, alpha and all);
// - a BMP's fourth byte that its header gives no meaning, 0 in every pixel, is no alpha: the picture is opaque.
// False when the render was asked to stop meanwhile, the picture then half done.
bool MeantSamples(const std::string& format, const FileHead& head, const TiffLayout& tiff,
                  const OIIO::ImageSpec& spec, ReadPixels* read);
}  // namespace hostrt
