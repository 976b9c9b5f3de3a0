// What a picture's samples mean where OpenImageIO's reader hands them on as they are stored.
#include "stored_samples.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include <algorithm>

#include "host_render.h"

using namespace OIIO;

namespace hostrt
{
namespace
{
// The rows a step of the work below takes before it looks whether the render was asked to stop: about a million
// values.
int RowsAStep(const ReadPixels& read)
{
  return std::max(1, int((size_t(1) << 20) / (size_t(read.width) * size_t(read.channels))));
}

// Applies op to the picture's rows a step at a time, each step's region given; false when the render was asked to
// stop first, or with OpenImageIO's reason in why when op failed.
template <typename Op>
bool InSteps(ReadPixels* read, int firstChannel, int endChannel, std::string* why, Op op)
{
  ImageSpec spec(read->width, read->height, read->channels, TypeDesc::FLOAT);
  spec.alpha_channel = read->channels == 2 || read->channels == 4 ? read->channels - 1 : -1;
  ImageBuf pixels(spec, read->values.data());
  const int step = RowsAStep(*read);
  for (int y = 0; y < read->height; y += step)
  {
    if (RenderInterruption() != 0)
      return false;
    if (!op(pixels, ROI(0, read->width, y, std::min(y + step, read->height), 0, 1, firstChannel, endChannel)))
    {
      *why = pixels.geterror();
      return false;
    }
  }
  return true;
}

// Whether the picture's alpha (its last channel of two or four) is what the colours are multiplied by.
bool ColoursMultipliedByAlpha(const std::string& format, const TiffLayout& tiff, const ImageSpec& spec,
                              int channels)
{
  if (channels != 2 && channels != 4)
    return false;
  if (format == "openexr")
    return spec.alpha_channel == channels - 1;
  // Grey (either way round) or RGB, then the extra sample the alpha: the picture's channels as the file's samples.
  const int colours = tiff.photometric <= 1 ? 1 : tiff.photometric == 2 ? 3 : 0;
  return format == "tiff" && tiff.read && tiff.extraSample == 1 && colours + 1 == channels &&
         tiff.samples > uint32_t(colours);
}
}  // namespace

bool MeantSamples(const std::string& format, const FileHead& head, const TiffLayout& tiff, const ImageSpec& spec,
                  ReadPixels* read, std::string* why)
{
  const int channels = read->channels;
  if (ColoursMultipliedByAlpha(format, tiff, spec, channels) &&
      !InSteps(read, 0, channels, why, [](ImageBuf& pixels, ROI roi) {
        return ImageBufAlgo::unpremult(pixels, pixels, roi, 1);
      }))
    return false;

  const bool wideGrey = spec.format.basetype == TypeDesc::UINT16 || spec.format.basetype == TypeDesc::UINT32;
  if (format == "tiff" && tiff.read && tiff.photometric == 0 && wideGrey &&
      !InSteps(read, 0, 1, why, [](ImageBuf& pixels, ROI roi) { return ImageBufAlgo::invert(pixels, pixels, roi, 1); }))
    return false;

  if (format == "bmp" && channels == 4 && BmpFourthByteUnmasked(head))
  {
    const size_t pixels = size_t(read->width) * size_t(read->height), step = size_t(RowsAStep(*read)) * size_t(read->width);
    float* v = read->values.data();
    bool anyAlpha = false;
    for (size_t i = 0; i < pixels && !anyAlpha; ++i)
    {
      if (i % step == 0 && RenderInterruption() != 0)
        return false;
      anyAlpha = v[i * 4 + 3] != 0.0f;
    }
    if (!anyAlpha)
    {
      // The colours drawn together, three a pixel: each lands at or before where it was read.
      for (size_t i = 0; i < pixels; ++i)
      {
        if (i % step == 0 && RenderInterruption() != 0)
          return false;
        for (int c = 0; c < 3; ++c)
          v[i * 3 + size_t(c)] = v[i * 4 + size_t(c)];
      }
      read->values.resize(pixels * 3);
      read->channels = 3;
    }
  }
  return RenderInterruption() == 0;
}
}  // namespace hostrt
