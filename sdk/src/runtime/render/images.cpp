// Render images: float RGBA in memory, PNG and EXR files through OpenImageIO.
#include <OpenImageIO/imageio.h>

#include "host_files.h"
#include "host_render.h"
#include "runtime/image_reader.h"

using namespace OIIO;

namespace hostrt
{
void FloatImage::Resize(Int32 w, Int32 h)
{
  width = std::max(w, 0);
  height = std::max(h, 0);
  rgba.assign(size_t(width) * size_t(height) * 4, 0.0f);
}

bool WriteImage(const FloatImage& image, const std::string& path, bool alpha, std::string* error)
{
  auto fail = [&](const std::string& why) {
    if (error)
      *error = why;
    return false;
  };
  if (image.width <= 0 || image.height <= 0)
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
  std::vector<float> pixels(size_t(image.width) * size_t(image.height) * size_t(nc));
  for (size_t i = 0, n = size_t(image.width) * size_t(image.height); i < n; ++i)
    for (int c = 0; c < nc; ++c)
      pixels[i * size_t(nc) + size_t(c)] = image.rgba[i * 4 + size_t(c)];

  auto out = ImageOutput::create(path);
  if (!out)
  {
    const std::string why = OIIO::geterror();
    return fail("cannot write " + path + ": " + why);
  }
  // The render's own threads are busy enough; the file is written on the calling thread.
  out->threads(1);
  ImageSpec spec(image.width, image.height, nc, type);
  if (alpha)
    spec.alpha_channel = 3;
  // Written beside the target and renamed over it once complete, so a failed write keeps the old file.
  FileReplacement file(path);
  if (!file.Ready(error))
    return false;
  if (!out->open(file.TempPath(), spec) || !out->write_image(TypeDesc::FLOAT, pixels.data()) || !out->close())
    return fail("cannot write " + path + ": " + out->geterror());
  return file.Commit(error);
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
