// The image reader behind BaseBitmap::Init (and hostrt::ReadImage): any bytes as an image file.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include <OpenImageIO/imageio.h>

#include "c4d_bitmap.h"
#include "fuzz_input_file.h"
#include "host_bitmaps.h"
#include "host_console.h"
#include "host_render.h"

namespace
{
// The suffix a user's file of this kind would carry, from its first bytes; the reader tries every format
// when the suffix does not fit.
const char* SuffixOf(const uint8_t* data, size_t size)
{
  auto starts = [&](const char* magic, size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
  if (starts("\x89PNG", 4))
    return ".png";
  if (starts("II*\0", 4) || starts("MM\0*", 4))
    return ".tif";
  if (starts("v/1\x01", 4))
    return ".exr";
  if (starts("\xff\xd8", 2))
    return ".jpg";
  if (starts("BM", 2))
    return ".bmp";
  if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6')
    return ".ppm";
  if (starts("DDS ", 4))
    return ".dds";
  if (starts("#?", 2))
    return ".hdr";
  return ".img";
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  hostrt::SetConsoleEcho(false);
  hostrt::SetHostWarningEcho(false);
  // One thread per reader: a file that is no known picture is tried by every reader, and the JPEG 2000 one
  // would start a pool of threads for each try.
  OIIO::attribute("threads", 1);
  // Pictures beyond 256 MB are refused, as they would be on a small machine, so that the run stays in its memory.
  hostrt::SetImageMemoryLimit(256ull << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static std::map<std::string, std::unique_ptr<FuzzInputFile>> files;
  auto& file = files[SuffixOf(data, size)];
  if (!file)
    file = std::make_unique<FuzzInputFile>(SuffixOf(data, size));
  if (!file->Write(data, size))
    return 0;

  // A picture read, or refused with a reason.
  BaseBitmap* bmp = BaseBitmap::Alloc();
  const IMAGERESULT result = bmp->Init(Filename(file->Path().c_str()));
  if (result == IMAGERESULT::OK)
  {
    // Every pixel and the alpha are there to be read.
    Float32 rgb[3];
    bmp->GetPixelF(bmp->GetBw() - 1, bmp->GetBh() - 1, rgb);
    if (const BaseBitmap* alpha = bmp->GetInternalChannel())
    {
      UInt16 a = 0;
      bmp->GetAlphaPixel(alpha, bmp->GetBw() - 1, bmp->GetBh() - 1, &a);
    }
  }
  else if (hostrt::LastImageReadError().empty())
    __builtin_trap();  // a refusal always has its reason
  BaseBitmap::Free(bmp);
  hostrt::ClearConsole();
  hostrt::ClearHostWarnings();
  return 0;
}
