// The merge of a frame's channels against a plain copy of the same bytes, on 1 and on 8 threads.
//
// After the usual table, the time per output pixel of each merge and of a copy of the output image's bytes
// (12 per pixel: float RGB) on as many threads, in bands of rows as the merge shares them out, and their
// ratio. The anaglyph's time per output pixel is the figure bench/anaglyph-vs-ffmpeg.sh compares.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_bitmap.h"
#include "c4d_parallel.h"
#include "cubemap_layout.h"
#include "host_threads.h"
#include "merge_frame.h"
#include "render_areas.h"
#include "stereo_merge.h"
#include "vppantor360cam.h"
#include "run_with_reporter.h"

namespace
{
struct BitmapDeleter
{
  void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using Bitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;

constexpr size_t kBytesPerPixel = 3 * sizeof(Float32);

Bitmap MakeBitmap(Int32 w, Int32 h)
{
  Bitmap bmp(BaseBitmap::Alloc());
  bmp->Init(w, h);
  return bmp;
}

enum class Stereo
{
  SideBySide,
  OverUnder,
  Anaglyph,
};

// A frame laid out as the render effect does it: two eyes, each eye's faces in the layout (-1: one face).
MergeSettings StereoFrame(Int32 w, Int32 h, Int32 cubemapLayout, Stereo mode)
{
  MergeSettings s = FrameMergeSettings(w, h, 2, cubemapLayout, mode == Stereo::SideBySide, mode == Stereo::OverUnder);
  s.sideBySide = mode != Stereo::Anaglyph;
  s.anaglyph = mode == Stereo::Anaglyph;
  s.anaglyphMethod = 0;
  s.anaglyphScheme = 3;  // the optimised pair, the effect's default
  s.anaglyphGamma = 1.0;
  return s;
}

void RunMerge(benchmark::State& state, Int32 w, Int32 h, Int32 cubemapLayout, Stereo mode, Int32 threads)
{
  const hostrt::WorkerThreadScope scope(threads);
  const MergeSettings settings = StereoFrame(w, h, cubemapLayout, mode);
  std::vector<Bitmap> channels;
  std::vector<const BaseBitmap*> sources;
  for (Int32 c = 0; c < settings.channelCount; ++c)
  {
    channels.push_back(MakeBitmap(w, h));
    sources.push_back(channels.back().get());
  }
  Bitmap dest = MakeBitmap(w, h);
  for (auto _ : state)
    if (!MergeChannels(settings, dest.get(), sources.data(), Int32(sources.size())))
      state.SkipWithError("merge failed");
  state.counters["channels"] = settings.channelCount;
  state.counters["pixels"] = double(w) * double(h);
  state.SetBytesProcessed(Int64(double(state.iterations()) * w * h * kBytesPerPixel));
}

// The output image's bytes copied in bands of rows on the given threads.
void RunCopy(benchmark::State& state, Int32 w, Int32 h, Int32 threads)
{
  const hostrt::WorkerThreadScope scope(threads);
  const size_t row = size_t(w) * kBytesPerPixel;
  std::vector<char> from(row * size_t(h), 1), to(row * size_t(h), 0);
  const Int32 bands = threads == 1 ? 1 : threads * 4;
  const Int32 bandRows = (h + bands - 1) / bands;
  for (auto _ : state)
  {
    ParallelFor(bands, [&](Int32 first, Int32 last) {
      for (Int32 band = first; band < last; ++band)
      {
        const size_t y0 = size_t(band) * size_t(bandRows);
        const size_t y1 = std::min(y0 + size_t(bandRows), size_t(h));
        if (y0 < y1)
          std::memcpy(to.data() + y0 * row, from.data() + y0 * row, (y1 - y0) * row);
      }
    });
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = double(w) * double(h);
  state.SetBytesProcessed(Int64(double(state.iterations()) * double(row) * h));
}

// The console table, then per image size and thread count: ns per output pixel of each merge and of the copy,
// and their ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
    {
      // The median of repetitions, else the one run
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !(median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)))
        continue;
      // "merge/<what>/<size>/threads:<n>", "copy/<size>/threads:<n>" or
      // "RunOverlayPass/<what>/<size>/threads:<n>" (the run's name carries the argument)
      const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find("/real_time"));
      const double ns = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit) / run.counters.at("pixels");
      const size_t threads = name.rfind('/');
      const std::string key = name.substr(name.rfind('/', threads - 1) + 1);  // "<size>/threads:<n>"
      if (name.rfind("RunOverlayPass/", 0) == 0)
        _overlays.push_back({name, key, run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit) * 1e-6});
      else if (name.rfind("copy/", 0) == 0)
        _copyNs[key] = ns;
      else
        _merges.push_back({name, key, ns});
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override
  {
    ConsoleReporter::Finalize();
    // Overlay passes against the library's in-place draw on as many threads: the passes with a mask against
    // the draw with a mask, the others against the texts and logo alone
    if (!_overlays.empty())
      std::printf("\nOverlay pass against the in-place library draw (real time):\n");
    for (const Merge& o : _overlays)
    {
      if (o.name.find("library_draw") != std::string::npos)
        continue;
      const bool mask = o.name.find("steady") != std::string::npos || o.name.find("first_frame") != std::string::npos;
      const std::string reference = std::string(mask ? "library_draw_mask/" : "library_draw/") + o.key;
      for (const Merge& r : _overlays)
        if (r.name == "RunOverlayPass/" + reference)
          std::printf("  %-50s %8.2f ms   %-36s %8.2f ms   ratio %5.2f\n", o.name.c_str(), o.ns, reference.c_str(),
                      r.ns, o.ns / r.ns);
    }
    if (_merges.empty())
      return;
    std::printf("\nPer output pixel (real time):\n");
    for (const Merge& m : _merges)
    {
      const auto copy = _copyNs.find(m.key);
      if (copy == _copyNs.end())
        std::printf("  %-50s %6.3f ns/px\n", m.name.c_str(), m.ns);
      else
        std::printf("  %-50s %6.3f ns/px   copy %6.3f ns/px   copy/merge %5.2f\n", m.name.c_str(), m.ns,
                    copy->second, copy->second / m.ns);
    }
  }

private:
  struct Merge
  {
    std::string name, key;
    double ns;
  };
  static double NanosecondsPer(benchmark::TimeUnit unit)
  {
    switch (unit)
    {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      case benchmark::kNanosecond: return 1.0;
    }
    return 1.0;
  }

  std::vector<Merge> _merges;
  std::vector<Merge> _overlays;  // ns holds milliseconds here
  std::map<std::string, double> _copyNs;
};
}  // namespace

int main(int argc, char** argv)
{
  // Two eyes side by side, over-under and as an anaglyph, one face each (2 channels of 4096 x 4096); a stereo
  // cubemap, two eyes side by side, each a 2 x 3 grid of 1024-pixel faces (12 channels of 4096 x 3072). Each
  // on 1 and on 8 threads, beside a copy of the same bytes on as many.
  std::vector<benchmark::internal::Benchmark*> benchmarks;
  for (Int32 threads : {1, 8})
  {
    const std::string t = "/threads:" + std::to_string(threads);
    benchmarks.push_back(benchmark::RegisterBenchmark(("merge/side_by_side/4096x4096" + t).c_str(), RunMerge, 4096,
                                                      4096, Int32(-1), Stereo::SideBySide, threads));
    benchmarks.push_back(benchmark::RegisterBenchmark(("merge/over_under/4096x4096" + t).c_str(), RunMerge, 4096,
                                                      4096, Int32(-1), Stereo::OverUnder, threads));
    benchmarks.push_back(benchmark::RegisterBenchmark(("merge/anaglyph/4096x4096" + t).c_str(), RunMerge, 4096,
                                                      4096, Int32(-1), Stereo::Anaglyph, threads));
    benchmarks.push_back(benchmark::RegisterBenchmark(("copy/4096x4096" + t).c_str(), RunCopy, 4096, 4096, threads));
    benchmarks.push_back(benchmark::RegisterBenchmark(("merge/stereo_cubemap_12ch/4096x3072" + t).c_str(), RunMerge,
                                                      4096, 3072, Int32(PANTOR360CAM_LAYOUT_GRID_2X3),
                                                      Stereo::SideBySide, threads));
    benchmarks.push_back(benchmark::RegisterBenchmark(("copy/4096x3072" + t).c_str(), RunCopy, 4096, 3072, threads));
  }
  for (benchmark::internal::Benchmark* b : benchmarks)
    b->Unit(benchmark::kMillisecond)->UseRealTime();

  return RunWithReporter<RatioReporter>(argc, argv);
}
