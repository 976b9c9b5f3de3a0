// What a picture's samples mean where OpenImageIO's reader hands them on as they are stored.
#include "stored_samples.h"

#include <algorithm>
#include <cmath>

#include "host_render.h"

using namespace OIIO;

namespace hostrt
{
namespace
{
// The pixels a step of the work below takes before it looks whether the render was asked to stop: about a million
// values.
size_t PixelsAStep(const ReadPixels& read)
{
  return std::max<size_t>(1, (size_t(1) << 20) / size_t(read.channels));
}

// Applies fix to each pixel's values; false when the render was asked to stop first.
template <typename Fix>
bool EachPixel(ReadPixels* read, Fix fix)
{
  const size_t pixels = size_t(read->width) * size_t(read->height), step = PixelsAStep(*read);
  float* v = read->values.data();
  for (size_t i = 0; i < pixels; ++i)
  {
    if (i % step == 0 && RenderInterruption() != 0)
      return false;
    fix(v + i * size_t(read->channels));
  }
  return true;
}

// The layer of an OpenEXR channel's name: what comes before its last dot.
std::string LayerOf(const std::string& channel)
{
  const size_t dot = channel.rfind('.');
  return dot == std::string::npos ? std::string() : channel.substr(0, dot);
}

// Whether the picture's alpha (its last channel of two or four) is what its colours are multiplied by.
bool ColoursMultipliedByAlpha(const std::string& format, const TiffLayout& tiff, const ImageSpec& spec,
                              int channels)
{
  if (channels != 2 && channels != 4)
    return false;
  // OpenEXR multiplies the colours of a layer by that layer's alpha.
  if (format == "openexr")
    return spec.alpha_channel == channels - 1 && int(spec.channelnames.size()) >= channels &&
           LayerOf(spec.channelnames[size_t(channels - 1)]) == LayerOf(spec.channelnames[0]);
  // Grey (either way round) or RGB, then the extra sample the alpha: the picture's channels as the file's samples.
  const int colours = tiff.photometric <= 1 ? 1 : tiff.photometric == 2 ? 3 : 0;
  return format == "tiff" && tiff.read && tiff.extraSample == 1 && colours + 1 == channels &&
         tiff.samples > uint32_t(colours);
}
}  // namespace

bool MeantSamples(const std::string& format, const FileHead& head, const TiffLayout& tiff, const ImageSpec& spec,
                  ReadPixels* read)
{
  const int channels = read->channels;
  const bool multiplied = ColoursMultipliedByAlpha(format, tiff, spec, channels);
  // A TIFF grey where 0 is white, in whole numbers: OpenImageIO turns over pictures of 8 bits or fewer itself, but
  // every channel, the alpha with the grey; those with an alpha are first put back as stored.
  const TypeDesc::BASETYPE type = TypeDesc::BASETYPE(spec.format.basetype);
  const bool whole = type == TypeDesc::UINT8 || type == TypeDesc::UINT16 || type == TypeDesc::UINT32;
  const bool minIsWhite = format == "tiff" && tiff.read && tiff.photometric == 0 && whole;
  const bool turnedOver = minIsWhite && type == TypeDesc::UINT8;
  const bool turnBack = turnedOver && channels > 1, turnGrey = minIsWhite && (!turnedOver || channels > 1);
  if ((multiplied || turnBack || turnGrey) && !EachPixel(read, [&](float* p) {
        if (turnBack)
          for (int c = 0; c < channels; ++c)
            p[c] = 1.0f - p[c];
        // Divided where the alpha is above 0 (not where it is 0, negative or not a number), and where the quotient
        // is a float: a tiny alpha under a large colour gave infinities, which the render made into NaNs.
        const float alpha = p[channels - 1];
        if (multiplied && alpha > 0.0f)
          for (int c = 0; c < channels - 1; ++c)
            if (const float straight = p[c] / alpha; std::isfinite(straight))
              p[c] = straight;
        if (turnGrey)
          p[0] = 1.0f - p[0];
      }))
    return false;

  if (format == "bmp" && channels == 4 && BmpFourthByteUnmasked(head))
  {
    const size_t pixels = size_t(read->width) * size_t(read->height), step = PixelsAStep(*read);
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
