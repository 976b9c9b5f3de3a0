// The host's one reader of image files, behind BaseBitmap::Init and hostrt::ReadImage.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "c4d_bitmap.h"

namespace hostrt
{
// Floats left as allocated, not cleared: the reader writes each one, and clearing a picture of gigabytes first
// would take seconds that no interruption can stop.
template <typename T>
struct Uncleared : std::allocator<T>
{
  using value_type = T;
  Uncleared() = default;
  template <typename U>
  Uncleared(const Uncleared<U>&) noexcept
  {
  }
  template <typename U>
  struct rebind
  {
    using other = Uncleared<U>;
  };
  template <typename U>
  void construct(U* p) noexcept
  {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args)
  {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A picture as read: up to four float channels per pixel, rows from the top.
struct ReadPixels
{
  int width = 0;
  int height = 0;
  int channels = 0;           // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  std::vector<float, Uncleared<float>> values;  // channels floats per pixel
};

// Reads the first picture of an image file (first subimage, full resolution) as floats, the alpha kept apart
// from the colours (straight). Only regular files are opened; volume and deep images are refused, and so is a
// picture whose pixels would not fit the memory limit, before anything is allocated. A file with more than
// four channels gives its first four. On failure the answer is not OK and why holds a one-line reason that
// keeps the image library's own words.
IMAGERESULT ReadImagePixels(const std::string& path, ReadPixels* out, std::string* why);
// The one-line reason of a picture that could not be read, as the reader words it.
std::string CannotReadImage(const std::string& path, const std::string& reason);
}  // namespace hostrt
