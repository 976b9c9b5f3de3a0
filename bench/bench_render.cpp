// Whole renders of the demo world through the plug-in, timed and measured. Each figure is one command,
// `pantor_render_bench MODE [W H]`; the modes are listed in kModes below (and by --help).
// Every line ends with the figures as name=value counters.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "c4d.h"
#include "demo_scene.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "host_render.h"
#include "pantor_ids.h"
#include "vppantor360cam.h"

namespace
{
double PeakMegabytes()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMegabytes(const std::string& key)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0)
      return std::atof(line.c_str() + key.size() + 1) / 1024.0;
  return 0.0;
}

// Starts a new peak: the kernel sets VmHWM back to the resident size.
void ResetPeak()
{
  std::ofstream("/proc/self/clear_refs") << "5";
}

enum class Stereo
{
  Off,
  SideBySide,
};

// A demo document; fresh drops the documents made before.
BaseDocument* Demo(const std::string& name, Int32 width, Int32 height, Stereo stereo, bool fresh = true,
                   Int32 layout = PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL)
{
  if (fresh)
    hostrt::ResetDocuments(true);
  const pantorhost::DemoPreset* preset = pantorhost::FindDemoPreset(name);
  std::string error;
  BaseDocument* doc = preset ? pantorhost::BuildDemoDocument(*preset, &error) : nullptr;
  if (!doc)
  {
    std::fprintf(stderr, "pantor_render_bench: %s\n", error.c_str());
    std::exit(1);
  }
  RenderData* rd = doc->GetActiveRenderData();
  BaseContainer* settings = rd->GetDataInstance();
  settings->SetFloat(RDATA_XRES, width);
  settings->SetFloat(RDATA_YRES, height);
  settings->SetBool(RDATA_STEREO, stereo != Stereo::Off);
  for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext())
    if (vp->GetType() == ID_PANTOR360CAM)
    {
      if (stereo == Stereo::SideBySide)
        vp->GetDataInstance()->SetInt32(PANTOR360CAM_STEREO_MODE, PANTOR360CAM_STEREO_SIDE_BY_SIDE);
      vp->GetDataInstance()->SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, layout);
    }
  return doc;
}

// How much faster n threads get through n times the arithmetic of one thread: the machine's own ceiling
// for a render that scales perfectly.
double MachineSpeedUp(int n)
{
  auto run = [](int threads) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
      pool.emplace_back([] {
        volatile double x = 0.0;
        for (long k = 0; k < 100000000; ++k)
          x = x + std::sqrt(double(k));
      });
    for (std::thread& t : pool)
      t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double one = run(1);
  return n * one / run(n);
}

struct Timed
{
  double ms = 0.0;
  hostrt::RenderResult result;
};

// One render of doc on the given number of threads, into memory or into a file.
Timed TimeRender(BaseDocument* doc, Int32 threads, const std::string& output = std::string())
{
  hostrt::RenderJob job;
  job.doc = doc;
  job.threads = threads;
  job.output = output;
  Timed t;
  const auto start = std::chrono::steady_clock::now();
  t.result = hostrt::RenderDocument(job);
  t.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!t.result.ok)
  {
    std::fprintf(stderr, "pantor_render_bench: %s\n", t.result.error.c_str());
    std::exit(1);
  }
  return t;
}

// The best of n renders: the machine's other load only ever adds time.
Timed BestOf(int n, BaseDocument* doc, Int32 threads)
{
  Timed best;
  best.ms = 1e30;
  for (int i = 0; i < n; ++i)
  {
    Timed t = TimeRender(doc, threads);
    if (t.ms < best.ms)
      best = std::move(t);
  }
  return best;
}

void Size(int argc, char** argv, Int32* w, Int32* h)
{
  if (argc > 3)
  {
    *w = std::atoi(argv[2]);
    *h = std::atoi(argv[3]);
  }
}

// The effect's merge of one frame on bitmaps of its own (tightly packed RGB, as a plug-in makes them),
// after a render has laid the frame out: the reference for the merge through the host's views.
double PackedMergeSeconds(BaseDocument* doc, Int32 w, Int32 h, Int32 channels)
{
  const std::vector<hostrt::RenderEffect> effects = hostrt::ActiveRenderEffects(doc);
  std::vector<BaseBitmap*> sources;
  for (Int32 c = 0; c < channels; ++c)
  {
    sources.push_back(BaseBitmap::Alloc());
    sources.back()->Init(w, h);
  }
  BaseBitmap* dest = BaseBitmap::Alloc();
  dest->Init(w, h);
  double best = 1e30;
  for (int i = 0; i < 3; ++i)
    for (const hostrt::RenderEffect& e : effects)
    {
      const auto start = std::chrono::steady_clock::now();
      const bool merged = e.data->StereoMergeImages(e.node, dest, sources.data(), channels,
                                                    doc->GetActiveRenderData()->GetData(),
                                                    COLORSPACETRANSFORMATION::NONE);
      if (merged)
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  for (BaseBitmap*& b : sources)
    BaseBitmap::Free(b);
  BaseBitmap::Free(dest);
  return best;
}

void MergePath(const char* label, const std::string& demo, Int32 w, Int32 h)
{
  BaseDocument* doc = Demo(demo, w, h, Stereo::SideBySide);
  // The merge step of one frame, best of three renders.
  double step = 1e30, effect = 1e30;
  Int32 channels = 0;
  for (int i = 0; i < 3; ++i)
  {
    const Timed t = TimeRender(doc, 0);
    channels = t.result.channels;
    if (!t.result.mergedByEffect)
    {
      std::fprintf(stderr, "pantor_render_bench: the effect did not merge the %s\n", label);
      std::exit(1);
    }
    step = std::min(step, t.result.mergeSeconds);
    effect = std::min(effect, t.result.effectMergeSeconds);
  }
  const double px = double(w) * double(h);
  const double packed = PackedMergeSeconds(doc, w, h, channels);
  std::printf("%s %dx%d, %d channels: merge step %.0f ms, merge alone %.0f ms, merge on packed bitmaps %.0f ms  "
              "host_ns_per_px=%.2f merge_ns_per_px=%.2f packed_merge_ns_per_px=%.2f ratio=%.2f "
              "ratio_to_packed=%.2f\n",
              label, w, h, channels, step * 1e3, effect * 1e3, packed * 1e3, step * 1e9 / px, effect * 1e9 / px,
              packed * 1e9 / px, step / effect, step / packed);
}

void Memory(const char* label, const std::string& demo, Int32 w, Int32 h, Stereo stereo)
{
  BaseDocument* doc = Demo(demo, w, h, stereo);
  const std::string file = "/tmp/pantor_render_bench_" + std::to_string(::getpid()) + ".png";
  ResetPeak();
  const double before = StatusMegabytes("VmRSS");
  const Timed t = TimeRender(doc, 0, file);
  const double peak = StatusMegabytes("VmHWM") - before;
  std::remove(file.c_str());
  // The channels' float RGBA pictures, and the merged frame when there are several.
  const double picture = double(w) * double(h) * 4.0 * sizeof(Float32) / (1024.0 * 1024.0);
  const Int32 channels = t.result.channels;
  const double need = picture * channels + (channels > 1 ? picture : 0.0);
  std::printf("%s %dx%d, %d channels: %.0f ms, peak %.0f MB over %.0f MB before, pictures %.0f MB  "
              "peak_mb=%.0f need_mb=%.0f ratio=%.2f\n",
              label, w, h, channels, t.ms, peak, before, need, peak, need, peak / need);
}
// ---- The modes

void Panorama(int argc, char** argv)
{
  Int32 w = 4096, h = 2048;
  Size(argc, argv, &w, &h);
  BaseDocument* doc = Demo("panorama", w, h, Stereo::Off);
  TimeRender(doc, 8);  // warm-up: caches, thread pool
  const double one = BestOf(3, doc, 1).ms, eight = BestOf(3, doc, 8).ms;
  std::printf("panorama %dx%d (best of 3): 1 thread %.0f ms, 8 threads %.0f ms  speed_up=%.2f\n", w, h, one, eight,
              one / eight);
  std::printf("machine: 8 threads of plain arithmetic run %.2f times as fast as one\n", MachineSpeedUp(8));
}

void StereoCubemap(int argc, char** argv)
{
  Int32 w = 4096, h = 3072;
  Size(argc, argv, &w, &h);
  const double before = PeakMegabytes();
  BaseDocument* doc = Demo("cubemap", w, h, Stereo::SideBySide);
  const Timed t = TimeRender(doc, 0);
  std::printf("stereo cubemap %dx%d: %d channels, %.0f ms, peak memory %.0f MB (%.0f MB before the render)\n", w, h,
              t.result.channels, t.ms, PeakMegabytes(), before);
}

void MergePaths(int, char**)
{
  MergePath("side-by-side panorama", "panorama", 8192, 4096);
  MergePath("stereo cubemap", "cubemap", 4096, 3072);
}

// A side-by-side stereo cubemap in two layouts against a mono panorama of the same output size: the horizontal
// cross, where half of each eye's area holds no face, and the 3x2 grid, where every pixel holds a face. On one
// thread (the work itself) and on all cores.
void StereoVsMono(int argc, char** argv)
{
  Int32 w = 4096, h = 3072;
  Size(argc, argv, &w, &h);
  // All documents open at once, their renders taking turns, so that all see the machine's other load alike.
  BaseDocument* mono = Demo("panorama", w, h, Stereo::Off);
  const struct
  {
    const char* name;
    BaseDocument* doc;
  } layouts[] = {
    {"horizontal cross", Demo("cubemap", w, h, Stereo::SideBySide, false, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL)},
    {"3x2 grid", Demo("cubemap", w, h, Stereo::SideBySide, false, PANTOR360CAM_LAYOUT_GRID_3X2)},
  };
  TimeRender(mono, 0);  // warm-up
  for (const auto& [threads, rounds] : {std::pair<Int32, int>{1, 3}, {0, 5}})
  {
    double monoMs = 1e30;
    double stereoMs[std::size(layouts)];
    Int32 channels = 0;
    std::fill(std::begin(stereoMs), std::end(stereoMs), 1e30);
    for (int i = 0; i < rounds; ++i)
    {
      monoMs = std::min(monoMs, TimeRender(mono, threads).ms);
      for (size_t l = 0; l < std::size(layouts); ++l)
      {
        const Timed t = TimeRender(layouts[l].doc, threads);
        stereoMs[l] = std::min(stereoMs[l], t.ms);
        channels = t.result.channels;
      }
    }
    const std::string on = threads == 1 ? "1 thread" : std::to_string(std::thread::hardware_concurrency()) + " threads";
    std::printf("%dx%d, %s (best of %d, taking turns): mono panorama %.0f ms\n", w, h, on.c_str(), rounds, monoMs);
    for (size_t l = 0; l < std::size(layouts); ++l)
      std::printf("  stereo cubemap, %s (%d channels): %.0f ms  ratio=%.2f\n", layouts[l].name, channels, stereoMs[l],
                  stereoMs[l] / monoMs);
  }
}

void Memories(int, char**)
{
  Memory("stereo cubemap", "cubemap", 4096, 3072, Stereo::SideBySide);
  Memory("mono panorama", "panorama", 8192, 4096, Stereo::Off);
  Memory("mono fisheye", "fisheye", 4096, 4096, Stereo::Off);
}

void Samples(int argc, char** argv)
{
  Int32 w = 2048, h = 1024;
  Size(argc, argv, &w, &h);
  BaseDocument* doc = Demo("panorama", w, h, Stereo::Off);
  TimeRender(doc, 0);  // warm-up
  double one = 0.0;
  for (const Int32 n : {1, 4, 16})
  {
    doc->GetActiveRenderData()->GetDataInstance()->SetInt32(hostrt::RDATA_PIXEL_SAMPLES, n);
    const double ms = BestOf(3, doc, 0).ms;
    if (n == 1)
      one = ms;
    std::printf("panorama %dx%d, %2d samples per pixel (best of 3): %.0f ms  time_vs_one=%.2f "
                "per_sample_vs_one=%.2f\n",
                w, h, n, ms, ms / one, ms / one / n);
  }
}

struct Mode
{
  const char* name;
  const char* arguments;
  const char* measures;
  void (*run)(int argc, char** argv);
};

constexpr Mode kModes[] = {
  {"panorama", "[W H]", "the panorama preset on 1 and on 8 threads (default 4096x2048)", Panorama},
  {"stereo-cubemap", "[W H]", "a stereo cubemap (12 channels) and the process's peak memory (default 4096x3072)",
   StereoCubemap},
  {"merge-path", "", "the host's merge step against the effect's merge alone: a side-by-side stereo panorama "
                     "8192x4096 and a stereo cubemap 4096x3072", MergePaths},
  {"stereo-vs-mono", "[W H]", "a stereo cubemap (12 channels) in the horizontal cross and in the 3x2 grid against a "
                              "mono panorama of the same output size, on 1 thread and on all (default 4096x3072)",
   StereoVsMono},
  {"memory", "", "peak memory of a render, less the process before it, against its pictures: stereo cubemap "
                 "4096x3072, mono panorama 8192x4096, mono fisheye 4096x4096, each written to a PNG", Memories},
  {"samples", "[W H]", "a panorama at 1, 4 and 16 samples per pixel (default 2048x1024)", Samples},
};

void PrintModes(FILE* out)
{
  std::fprintf(out, "usage: pantor_render_bench MODE [W H]\nmodes:\n");
  for (const Mode& m : kModes)
    std::fprintf(out, "  %-15s %-6s %s\n", m.name, m.arguments, m.measures);
}
}  // namespace

int main(int argc, char** argv)
{
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--help" || mode == "-h")
  {
    PrintModes(stdout);
    return 0;
  }
  const Mode* chosen = nullptr;
  for (const Mode& m : kModes)
    if (mode == m.name)
      chosen = &m;
  if (!chosen)
  {
    // No mode, or one that does not exist: bad usage
    if (mode.empty())
      std::fprintf(stderr, "pantor_render_bench: a mode is required\n");
    else
      std::fprintf(stderr, "pantor_render_bench: unknown mode %s\n", mode.c_str());
    PrintModes(stderr);
    return 2;
  }
  hostrt::SetConsoleEcho(false);
  std::string error;
  if (!hostrt::LoadPluginFolder(std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23", &error))
  {
    std::fprintf(stderr, "pantor_render_bench: %s\n", error.c_str());
    return 1;
  }
  chosen->run(argc, argv);
  hostrt::ResetDocuments(false);
  hostrt::UnloadAll();
  return 0;
}
