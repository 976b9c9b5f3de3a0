// The overlay pass on a 4096 x 4096 dome frame with every overlay: a mask image, the logo, credits, document
// information, time code, frame number and the logo's caption.
//
//   steady          the mask and the logo hold their copies scaled by an earlier frame, the text blocks are kept
//                   from it (every later frame)
//   first_frame     the mask (2048 x 2048) and the logo (512 x 512) are scaled to the frame first, every text
//                   block is drawn
//   texts_only      the texts alone, every block drawn
//   texts_and_logo  the texts and the logo of a later frame, no mask
//   library_draw    the reference: the same texts and the scaled logo drawn in place into a frame of the same
//                   size with OpenImageIO (render_text, over)
//   library_draw_mask  the same with a mask of the frame's size laid over it first (over), as steady does
// Run on 1 thread and on all cores (--benchmark_filter picks one).
#include <benchmark/benchmark.h>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "c4d_bitmap.h"
#include "c4d_render.h"
#include "host_access.h"
#include "host_render.h"
#include "frame_overlays.h"
#include "host_threads.h"
#include "overlays.h"
#include "text_format.h"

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
  TextsAndLogo,
};

void RunOverlayPass(benchmark::State& state, Pass kind)
{
  const hostrt::WorkerThreadScope threads(Int32(state.range(0)));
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
  OverlayTextCache cache;
  OverlaySettings s = DomeFrame(kSide);
  s.mask = mask.get();
  s.logo = logo.get();
  if (kind == Pass::TextsOnly || kind == Pass::TextsAndLogo)
    s.maskMode = 2;
  if (kind == Pass::Steady || kind == Pass::TextsAndLogo)
  {
    s.textCache = &cache;
    DrawOverlays(s, &render);  // the first frame leaves the scaled copies and the text blocks
  }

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

// The same texts and the logo, scaled once as the overlay pass keeps it, drawn in place with OpenImageIO.
void RunLibraryDraw(benchmark::State& state, bool withMask)
{
  using namespace OIIO;
  const Int32 threads = Int32(state.range(0));
  const OverlaySettings s = DomeFrame(kSide);
  const Float side = kSide;
  const int margin = int(side * Float(0.005f));
  const std::string fonts = "/usr/share/fonts/truetype/dejavu/";
  struct Line
  {
    std::string text, font;
    float size;
    int x, y;  // the baseline's start
  };
  std::vector<Line> lines;
  const float small = float(side / 100.0), mono = float(side / 30.0), caption = float(side / 75.0);
  const std::vector<String> credits = SplitLines(s.creditsText);
  // Baselines one line height (1.17 em) apart, the document information's lines ending near the right margin
  auto baseline = [&](size_t i) { return margin + int(float(i + 1) * small * 1.17f); };
  for (size_t i = 0; i < credits.size(); ++i)
    lines.push_back({credits[i].GetStd(), fonts + "DejaVuSans.ttf", small, margin, baseline(i)});
  const std::vector<String> info = SplitLines(String(DocumentInfoText(s, FormatDateTime())));
  for (size_t i = 0; i < info.size(); ++i)
    lines.push_back({info[i].GetStd(), fonts + "DejaVuSans.ttf", small,
                     kSide - margin - int(float(info[i].GetLength()) * small * 0.6f), baseline(i)});
  lines.push_back({FormatTimecode(s.currentTime, s.frameRate), fonts + "DejaVuSansMono.ttf", mono, 3 * margin,
                   kSide - 2 * margin - int(mono * 0.3)});
  lines.push_back({FormatFrameNumber(FrameOfTime(s.currentTime, s.frameRate)), fonts + "DejaVuSansMono.ttf", mono,
                   3 * margin, kSide - 2 * margin - int(mono * 1.47)});
  lines.push_back({kLogoCaption, fonts + "DejaVuSans.ttf", caption, kSide - int(s.cornerSize) + 40,
                   kSide - margin - int(caption * 0.3f)});

  ImageBuf frame(ImageSpec(kSide, kSide, 4, TypeDesc::FLOAT));
  ImageBufAlgo::fill(frame, {0.25f, 0.25f, 0.25f, 0.25f});
  const Int32 corner = s.logoCorner.width;
  ImageBuf logo(ImageSpec(corner, corner, 4, TypeDesc::FLOAT));
  ImageBufAlgo::fill(logo, {0.2f, 0.4f, 0.8f, 0.5f});
  logo.set_origin(kSide - corner, kSide - corner);
  const ROI logoRoi = logo.roi();
  ImageBuf mask(ImageSpec(withMask ? kSide : 1, withMask ? kSide : 1, 4, TypeDesc::FLOAT));
  ImageBufAlgo::fill(mask, {0.1f, 0.2f, 0.1f, 0.5f});
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (auto _ : state)
  {
    if (withMask)
      ImageBufAlgo::over(frame, mask, frame, ROI(), threads);
    ImageBufAlgo::over(frame, logo, frame, logoRoi, threads);
    for (const Line& line : lines)
      ImageBufAlgo::render_text(frame, line.x, line.y, line.text, int(line.size), line.font, white);
  }
  state.counters["pixels"] = double(kSide) * double(kSide);
}

// The merge benchmark's reporter lists these with the rest.
void Threads(benchmark::internal::Benchmark* b)
{
  b->Arg(1)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK_CAPTURE(RunOverlayPass, steady/4096x4096, Pass::Steady)->Apply(Threads);
BENCHMARK_CAPTURE(RunOverlayPass, first_frame/4096x4096, Pass::FirstFrame)->Apply(Threads);
BENCHMARK_CAPTURE(RunOverlayPass, texts_only/4096x4096, Pass::TextsOnly)->Apply(Threads);
BENCHMARK_CAPTURE(RunOverlayPass, texts_and_logo/4096x4096, Pass::TextsAndLogo)->Apply(Threads);
BENCHMARK_CAPTURE(RunLibraryDraw, library_draw, false)->Name("RunOverlayPass/library_draw/4096x4096")->Apply(Threads);
BENCHMARK_CAPTURE(RunLibraryDraw, library_draw_mask, true)
  ->Name("RunOverlayPass/library_draw_mask/4096x4096")
  ->Apply(Threads);
}  // namespace
