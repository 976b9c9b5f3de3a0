// The host's one reader of image files, behind BaseBitmap::Init and hostrt::ReadImage.
#pragma once

#include <string>
#include <vector>

#include "c4d_bitmap.h"

namespace hostrt
{
// A picture as read: up to four float channels per pixel, rows from the top.
struct ReadPixels
{
  int width = 0;
  int height = 0;
  int channels = 0;           // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  std::vector<float> values;  // channels floats per pixel
};

// Reads the first picture of an image file (first subimage, full resolution) as floats, the alpha kept apart
// from the colours (straight). Only regular files are opened; volume and deep images are refused, and so is a
// picture whose pixels would not fit the memory limit, before anything is allocated. A file with more than
// four channels gives its first four. On failure the answer is not OK and why holds a one-line reason that
// keeps the image library's own words.
IMAGERESULT ReadImagePixels(const std::string& path, ReadPixels* out, std::string* why);
}  // namespace hostrt
