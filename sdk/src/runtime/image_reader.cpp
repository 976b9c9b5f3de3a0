// The host's one reader of image files: checks before OpenImageIO reads, then the first picture as floats.
#include "image_reader.h"

#include <OpenImageIO/imageio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "host_bitmaps.h"

using namespace OIIO;

namespace hostrt
{
namespace
{
std::atomic<unsigned long long> g_memoryLimit{0};  // 0: the machine's memory

unsigned long long MachineMemory()
{
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? (unsigned long long)pages * (unsigned long long)pageSize : 0;
}

std::string Bytes(long double n)
{
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
  int u = 0;
  while (n >= 1024.0L && u < 6)
  {
    n /= 1024.0L;
    ++u;
  }
  char text[64];
  std::snprintf(text, sizeof text, u == 0 ? "%.0Lf %s" : "%.1Lf %s", n, units[u]);
  return text;
}

// OpenImageIO's reason in one line: its messages may span several lines.
std::string OneLine(std::string text)
{
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text.empty() ? "unknown error" : text;
}

IMAGERESULT Fail(IMAGERESULT result, const std::string& path, const std::string& reason, std::string* why)
{
  if (why)
    *why = "cannot read image " + path + ": " + reason;
  return result;
}
}  // namespace

void SetImageMemoryLimit(unsigned long long bytes)
{
  g_memoryLimit = bytes;
}

unsigned long long ImageMemoryLimit()
{
  const unsigned long long limit = g_memoryLimit;
  return limit ? limit : MachineMemory();
}

IMAGERESULT ReadImagePixels(const std::string& path, ReadPixels* out, std::string* why)
{
  // Only regular files: a FIFO or a device would block the reader or never end, a folder has no picture.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
  {
    const int error = errno;
    return Fail(error == ENOENT || error == ENOTDIR ? IMAGERESULT::NOTEXISTING : IMAGERESULT::FILEERROR, path,
                std::strerror(error), why);
  }
  if (!S_ISREG(st.st_mode))
    return Fail(IMAGERESULT::FILEERROR, path, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file", why);

  try
  {
    // Colours as the file stores them: the alpha is kept apart, straight.
    ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = ImageInput::open(path, &config);
    if (!in)
      return Fail(IMAGERESULT::WRONGTYPE, path, OneLine(OIIO::geterror()), why);
    // The caller's threads do the work; OpenImageIO starts none of its own for one picture.
    in->threads(1);
    const ImageSpec& spec = in->spec();
    if (spec.deep)
      return Fail(IMAGERESULT::FILESTRUCTURE, path, "deep images are not read", why);
    if (spec.depth > 1)
      return Fail(IMAGERESULT::FILESTRUCTURE, path,
                  "a volume image of " + std::to_string(spec.depth) + " slices; only flat images are read", why);
    if (spec.width <= 0 || spec.height <= 0 || spec.depth < 1 || spec.nchannels <= 0)
      return Fail(IMAGERESULT::FILESTRUCTURE, path,
                  "no pixels (" + std::to_string(spec.width) + " x " + std::to_string(spec.height) + " x " +
                      std::to_string(spec.nchannels) + " channels)",
                  why);

    // What the picture takes once read: these floats, and the bitmap's colours and alpha made from them.
    const int channels = std::min(spec.nchannels, 4);
    const long double pixels = (long double)spec.width * (long double)spec.height;
    const long double need = pixels * (long double)(channels + 4) * sizeof(float);
    const unsigned long long limit = ImageMemoryLimit();
    if (limit && need > (long double)limit)
      return Fail(IMAGERESULT::OUTOFMEMORY, path,
                  std::to_string(spec.width) + " x " + std::to_string(spec.height) + " pixels need " + Bytes(need) +
                      ", more than the " + Bytes((long double)limit) + " available",
                  why);

    ReadPixels read;
    read.width = spec.width;
    read.height = spec.height;
    read.channels = channels;
    read.values.resize(size_t(spec.width) * size_t(spec.height) * size_t(channels));
    if (!in->read_image(0, 0, 0, channels, TypeDesc::FLOAT, read.values.data()))
      return Fail(IMAGERESULT::FILEERROR, path, OneLine(in->geterror()), why);
    if (!in->close())
      return Fail(IMAGERESULT::FILEERROR, path, OneLine(in->geterror()), why);
    *out = std::move(read);
    return IMAGERESULT::OK;
  }
  catch (const std::bad_alloc&)
  {
    return Fail(IMAGERESULT::OUTOFMEMORY, path, "out of memory", why);
  }
  catch (const std::exception& e)
  {
    return Fail(IMAGERESULT::FILEERROR, path, OneLine(e.what()), why);
  }
}
}  // namespace hostrt
