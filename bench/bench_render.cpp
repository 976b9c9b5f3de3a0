// Whole renders of the demo world through the plug-in, timed and measured:
//   pantor_render_bench panorama [W H]        the panorama preset on 1 and on 8 threads
//   pantor_render_bench stereo-cubemap [W H]  a stereo cubemap (12 channels) and the process's peak memory
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "c4d.h"
#include "demo_scene.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "host_render.h"

namespace
{
double PeakMegabytes()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

BaseDocument* Demo(const std::string& name, Int32 width, Int32 height, bool stereo)
{
  const pantorhost::DemoPreset* preset = pantorhost::FindDemoPreset(name);
  std::string error;
  BaseDocument* doc = preset ? pantorhost::BuildDemoDocument(*preset, &error) : nullptr;
  if (!doc)
  {
    std::fprintf(stderr, "pantor_render_bench: %s\n", error.c_str());
    std::exit(1);
  }
  BaseContainer* rd = doc->GetActiveRenderData()->GetDataInstance();
  rd->SetFloat(RDATA_XRES, width);
  rd->SetFloat(RDATA_YRES, height);
  rd->SetBool(RDATA_STEREO, stereo);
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

// Milliseconds of one render of doc on the given number of threads.
double TimeRender(BaseDocument* doc, Int32 threads, Int32* channels)
{
  hostrt::RenderJob job;
  job.doc = doc;
  job.threads = threads;
  const auto start = std::chrono::steady_clock::now();
  const hostrt::RenderResult r = hostrt::RenderDocument(job);
  const auto end = std::chrono::steady_clock::now();
  if (!r.ok)
  {
    std::fprintf(stderr, "pantor_render_bench: %s\n", r.error.c_str());
    std::exit(1);
  }
  if (channels)
    *channels = r.channels;
  return std::chrono::duration<double, std::milli>(end - start).count();
}
}  // namespace

int main(int argc, char** argv)
{
  const std::string mode = argc > 1 ? argv[1] : "panorama";
  hostrt::SetConsoleEcho(false);
  std::string error;
  if (!hostrt::LoadPluginFolder(std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23", &error))
  {
    std::fprintf(stderr, "pantor_render_bench: %s\n", error.c_str());
    return 1;
  }
  if (mode == "panorama")
  {
    const Int32 w = argc > 3 ? std::atoi(argv[2]) : 4096, h = argc > 3 ? std::atoi(argv[3]) : 2048;
    BaseDocument* doc = Demo("panorama", w, h, false);
    TimeRender(doc, 8, nullptr);  // warm-up: caches, thread pool
    // The best of three runs each: the machine's other load only ever adds time.
    double one = 1e30, eight = 1e30;
    for (int run = 0; run < 3; ++run)
    {
      one = std::min(one, TimeRender(doc, 1, nullptr));
      eight = std::min(eight, TimeRender(doc, 8, nullptr));
    }
    std::printf("panorama %dx%d (best of 3): 1 thread %.0f ms, 8 threads %.0f ms, speed-up %.2f\n", w, h, one, eight,
                one / eight);
    std::printf("machine: 8 threads of plain arithmetic run %.2f times as fast as one\n", MachineSpeedUp(8));
  }
  else if (mode == "stereo-cubemap")
  {
    const Int32 w = argc > 3 ? std::atoi(argv[2]) : 4096, h = argc > 3 ? std::atoi(argv[3]) : 3072;
    const double before = PeakMegabytes();
    BaseDocument* doc = Demo("cubemap", w, h, true);
    Int32 channels = 0;
    const double ms = TimeRender(doc, 0, &channels);
    std::printf("stereo cubemap %dx%d: %d channels, %.0f ms, peak memory %.0f MB (%.0f MB before the render)\n", w, h,
                channels, ms, PeakMegabytes(), before);
  }
  else
  {
    std::fprintf(stderr, "pantor_render_bench: unknown mode %s (panorama, stereo-cubemap)\n", mode.c_str());
    return 2;
  }
  hostrt::ResetDocuments(false);
  hostrt::UnloadAll();
  return 0;
}
