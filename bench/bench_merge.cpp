// The merge of a frame's channels against a plain copy of the same bytes.
//
// After the usual table, the time per output pixel of each merge and of one memcpy of the output image's bytes
// (12 per pixel: float RGB), and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_bitmap.h"
#include "cubemap_layout.h"
#include "render_areas.h"
#include "merge_frame.h"
#include "stereo_merge.h"
#include "vppantor360cam.h"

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

// A frame laid out as the render effect does it: the eyes side by side, each eye's faces in the layout.
MergeSettings SideBySideFrame(Int32 w, Int32 h, Int32 cubemapLayout)
{
  MergeSettings s = FrameMergeSettings(w, h, 2, cubemapLayout, true, false);
  s.sideBySide = true;
  return s;
}

void RunMerge(benchmark::State& state, Int32 w, Int32 h, Int32 cubemapLayout)
{
  const MergeSettings settings = SideBySideFrame(w, h, cubemapLayout);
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

void RunMemcpy(benchmark::State& state, Int32 w, Int32 h)
{
  const size_t bytes = size_t(w) * size_t(h) * kBytesPerPixel;
  std::vector<char> from(bytes, 1), to(bytes, 0);
  for (auto _ : state)
  {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = double(w) * double(h);
  state.SetBytesProcessed(Int64(double(state.iterations()) * double(bytes)));
}

// The console table, then per image size: ns per output pixel of each merge and of the copy, and their ratio.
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
      // "merge/<what>/<size>" or "memcpy/<size>"
      const std::string& name = run.run_name.function_name;
      const double ns = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit) / run.counters.at("pixels");
      const std::string size = name.substr(name.rfind('/') + 1);
      if (name.rfind("memcpy/", 0) == 0)
        _memcpyNs[size] = ns;
      else
        _merges.push_back({name, size, ns});
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override
  {
    ConsoleReporter::Finalize();
    std::printf("\nPer output pixel (real time):\n");
    for (const Merge& m : _merges)
    {
      const auto copy = _memcpyNs.find(m.size);
      if (copy == _memcpyNs.end())
        continue;
      std::printf("  %-40s %6.3f ns/px   memcpy %6.3f ns/px   ratio %5.2f\n", m.name.c_str(), m.ns, copy->second,
                  m.ns / copy->second);
    }
  }

private:
  struct Merge
  {
    std::string name, size;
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
  std::map<std::string, double> _memcpyNs;
};
}  // namespace

int main(int argc, char** argv)
{
  // A stereo cubemap: two eyes side by side, each a 2 x 3 grid of 1024-pixel faces; 12 channels. Then two eyes
  // side by side, one face each; 2 channels. Each beside a copy of the same bytes.
  const std::vector<benchmark::internal::Benchmark*> benchmarks = {
      benchmark::RegisterBenchmark("merge/stereo_cubemap_12ch/4096x3072", RunMerge, 4096, 3072,
                                   Int32(PANTOR360CAM_LAYOUT_GRID_2X3)),
      benchmark::RegisterBenchmark("memcpy/4096x3072", RunMemcpy, 4096, 3072),
      benchmark::RegisterBenchmark("merge/side_by_side_2ch/8192x4096", RunMerge, 8192, 4096, Int32(-1)),
      benchmark::RegisterBenchmark("memcpy/8192x4096", RunMemcpy, 8192, 4096),
  };
  for (benchmark::internal::Benchmark* b : benchmarks)
    b->Unit(benchmark::kMillisecond)->UseRealTime();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
