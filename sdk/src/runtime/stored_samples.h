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
// - colours multiplied by the alpha (a TIFF whose extra sample says so; OpenEXR, which always stores them so) are
//   divided by it, where it is not 0;
// - a TIFF grey of 16 or 32 bits a sample where 0 is white is turned over (the library does this for 8 bits only);
// - a BMP's fourth byte that its header gives no meaning, 0 in every pixel, is no alpha: the picture is opaque.
// False when the render was asked to stop meanwhile, the picture then half done, or with OpenImageIO's reason in
// why when it could not do its part.
bool MeantSamples(const std::string& format, const FileHead& head, const TiffLayout& tiff,
                  const OIIO::ImageSpec& spec, ReadPixels* read, std::string* why);
}  // namespace hostrt
