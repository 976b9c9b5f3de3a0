// The image reader behind BaseBitmap::Init (and hostrt::ReadImage): any bytes as an image file.
#include <cstdint>
#include <cstring>

#include <OpenImageIO/imageio.h>

#include "c4d_bitmap.h"
#include "fuzz_input_file.h"
#include "host_bitmaps.h"
#include "host_console.h"
#include "host_render.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  hostrt::SetConsoleEcho(false);
  hostrt::SetHostWarningEcho(false);
  // One thread per reader, as a picture read inside a render would have.
  OIIO::attribute("threads", 1);
  // Pictures beyond 256 MB are refused, as they would be on a small machine, so that the run stays in its memory.
  hostrt::SetImageMemoryLimit(256ull << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // The reader tells a format by the file's first bytes; bytes of no known signature go to the Targa reader,
  // the one format told by its suffix.
  static FuzzInputFile file(".tga");
  if (!file.Write(data, size))
    return 0;

  // A picture read, or refused with a reason.
  BaseBitmap* bmp = BaseBitmap::Alloc();
  const IMAGERESULT result = bmp->Init(Filename(file.Path().c_str()));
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
