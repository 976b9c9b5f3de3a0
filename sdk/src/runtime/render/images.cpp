// Render images: float RGBA in memory, PNG and EXR files through OpenImageIO.
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "host_render.h"
#include "runtime/image_reader.h"
#include "runtime/checked_file.h"

using namespace OIIO;

namespace hostrt
{
void FloatImage::Resize(Int32 w, Int32 h)
{
  // The new pixels first: a size that cannot be had leaves the image as it was.
  std::vector<Float32> pixels(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 4, 0.0f);
  rgba.swap(pixels);
  width = std::max(w, 0);
  height = std::max(h, 0);
}

bool WriteImage(const FloatImage& image, const std::string& path, bool alpha, std::string* error)
{
  return WriteImagePixels(image.rgba.data(), 4, image.width, image.height, path, alpha, error);
}

bool WriteImagePixels(const Float32* pixels, Int32 stride, Int32 width, Int32 height, const std::string& path,
                      bool alpha, std::string* error)
{
  auto fail = [&](const std::string& why) {
    if (error)
      *error = why;
    return false;
  };
  if (!pixels || width <= 0 || height <= 0 || stride < 3)
    return fail("empty image");
  const auto dot = path.find_last_of('.');
  std::string suffix = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : suffix)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  TypeDesc type;
  if (suffix == "png")
    type = TypeDesc::UINT8;
  else if (suffix == "exr")
    type = TypeDesc::FLOAT;
  else
    return fail("unknown image format '" + suffix + "' of " + path + " (png or exr)");

  const int nc = alpha ? 4 : 3;
  ImageSpec spec(width, height, nc, type);
  if (alpha)
    spec.alpha_channel = 3;
  // Written beside the target and renamed over it once complete, so a failed or interrupted write keeps
  // the old file.
  ImageFileWriter file(path);
  if (!file.Open(spec, error))
    return false;
  ImageOutput* out = &file.Output();
  // The render's own threads are busy enough; the file is written on the calling thread.
  out->threads(1);
  // Row by row straight from the picture (an alpha it holds skipped for RGB files): no copy of the image.
  // An alpha the picture does not hold is 1, through one row of RGBA.
  const stride_t pixelBytes = stride_t(stride) * stride_t(sizeof(Float32));
  std::vector<Float32> opaqueRow(alpha && stride < 4 ? size_t(width) * 4 : 0, 1.0f);
  for (Int32 y = 0; y < height; ++y)
  {
    if (const int signal = RenderInterruption())
      return fail(InterruptionText(signal));
    const Float32* row = pixels + size_t(y) * size_t(width) * size_t(stride);
    bool written = false;
    if (opaqueRow.empty())
      written = out->write_scanline(y, 0, TypeDesc::FLOAT, row, pixelBytes);
    else
    {
      for (Int32 x = 0; x < width; ++x)
        std::copy_n(row + size_t(x) * size_t(stride), 3, &opaqueRow[size_t(x) * 4]);
      written = out->write_scanline(y, 0, TypeDesc::FLOAT, opaqueRow.data());
    }
    if (!written)
      return file.WriteFailed(error);
  }
  return file.Finish(error);
}

bool ReadImage(const std::string& path, FloatImage& image, std::string* error)
{
  ReadPixels read;
  if (ReadImagePixels(path, &read, error) != IMAGERESULT::OK)
    return false;
  const int nc = read.channels;
  const bool grey = nc < 3;
  image.Resize(read.width, read.height);
  for (size_t i = 0, n = size_t(read.width) * size_t(read.height); i < n; ++i)
  {
    const float* p = &read.values[i * size_t(nc)];
    image.rgba[i * 4 + 0] = p[0];
    image.rgba[i * 4 + 1] = grey ? p[0] : p[1];
    image.rgba[i * 4 + 2] = grey ? p[0] : p[2];
    image.rgba[i * 4 + 3] = nc == 2 ? p[1] : (nc == 4 ? p[3] : 1.0f);
  }
  return true;
}
}  // namespace hostrt
