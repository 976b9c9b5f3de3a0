// The overlay pass on a 4096 x 4096 dome frame with every overlay: a mask image, the logo, credits, document
// information, time code, frame number and the logo's caption.
//
//   steady       the mask and the logo hold their copies scaled by an earlier frame (every later frame)
//   first_frame  the mask (2048 x 2048) and the logo (512 x 512) are scaled to the frame first
//   texts_only   the text canvas alone
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "c4d_bitmap.h"
#include "c4d_render.h"
#include "host_access.h"
#include "host_render.h"
#include "frame_overlays.h"
#include "overlays.h"

namespace
{
constexpr Int32 kSide = 4096;

struct BitmapDeleter
{
  void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using Bitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;

// A w x h picture with a colour ramp and a ramp of opacity.
Bitmap RampBitmap(Int32 w, Int32 h)
{
  Bitmap bmp(BaseBitmap::Alloc());
  bmp->Init(w, h);
  BaseBitmap* alpha = bmp->AddChannel(true, false);
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x)
    {
      const Float32 rgb[3] = {Float32(x) / Float32(w), Float32(y) / Float32(h), 0.5f};
      bmp->SetPixelF(x, y, rgb);
      bmp->SetAlphaPixel(alpha, x, y, (x + y) % 256);
    }
  return bmp;
}

// Every overlay on a square dome frame, as the render effect gathers it for a render pass.
OverlaySettings DomeFrame(Int32 side)
{
  OverlaySettings s = FrameOverlays(side, side);
  s.maskMode = 1;
  s.logoMode = 0;
  s.drawCredits = s.drawDocInfo = s.drawTime = s.drawFrame = true;
  s.creditsText = "TITLE\nDirected by\nProduced by\nMusic by\nLicence";
  s.creditsScale = 1.0;
  s.documentName = Filename("Dome Show.c4d");
  s.frameRate = 30.0;
  s.startTime = BaseTime(0.0, 30.0);
  s.endTime = BaseTime(900.0, 30.0);
  s.currentTime = BaseTime(125.0, 30.0);
  return s;
}

enum class Pass
{
  Steady,
  FirstFrame,
  TextsOnly,
};

void RunOverlayPass(benchmark::State& state, Pass kind)
{
  VPBuffer buffer(kSide, kSide);
  std::fill_n(HostAccess::Pixels(buffer), size_t(kSide) * kSide * 4, 0.25f);
  Render render;
  HostAccess::State(render).channelBuffers.push_back(&buffer);
  HostAccess::State(render).currentChannel = 0;

  const Bitmap maskSource = RampBitmap(2048, 2048);
  const Bitmap logoSource = RampBitmap(512, 512);
  Bitmap mask(BaseBitmap::Alloc()), logo(BaseBitmap::Alloc());
  maskSource->CopyTo(mask.get());
  logoSource->CopyTo(logo.get());
  OverlaySettings s = DomeFrame(kSide);
  s.mask = mask.get();
  s.logo = logo.get();
  if (kind == Pass::TextsOnly)
    s.maskMode = 2;
  if (kind == Pass::Steady)
    DrawOverlays(s, &render);  // the first frame leaves the scaled copies

  for (auto _ : state)
  {
    if (kind == Pass::FirstFrame)
    {
      state.PauseTiming();
      maskSource->CopyTo(mask.get());
      logoSource->CopyTo(logo.get());
      state.ResumeTiming();
    }
    if (DrawOverlays(s, &render) != RENDERRESULT::OK)
      state.SkipWithError("overlay pass failed");
  }
  state.counters["pixels"] = double(kSide) * double(kSide);
}

// The merge benchmark's reporter lists these with the rest.
BENCHMARK_CAPTURE(RunOverlayPass, steady/4096x4096, Pass::Steady)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOverlayPass, first_frame/4096x4096, Pass::FirstFrame)
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
BENCHMARK_CAPTURE(RunOverlayPass, texts_only/4096x4096, Pass::TextsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
