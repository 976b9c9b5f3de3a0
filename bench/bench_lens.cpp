// Nanoseconds per camera ray of the custom lens, for each projection, against the same direction computed
// by the bare projection formula on its own. One thread. After the table, each lens ray's time over the bare
// formula's for its projection.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "full_frame_lens.h"
#include "lens.h"
#include "projection.h"
#include "run_with_reporter.h"

namespace
{
constexpr Int32 kWidth = 4096;
constexpr Int32 kHeight = 2048;

LensState MakeLens(LensProjection projection, bool stereo)
{
  LensState lens = FullFrameLens(projection, kWidth, kHeight);
  lens.face.face = PANTOR360CAM_FACE_FRONT;
  lens.cylinderHeight = 100.0;
  lens.camera = MatrixMove(Vector(10, 150, -20)) * HPBToMatrix(Vector(0.3, 0.1, 0));
  if (stereo)
    SetStereoEye(lens, 1, 2, 1000.0);  // right eye, mode 2, converging at 1000 units: the toe-in path on every ray
  return lens;
}

// The lens: pixel -> world ray, as the render effect's CreateRay does it.
void BM_LensRay(benchmark::State& state, LensProjection projection, bool stereo)
{
  const LensState lens = MakeLens(projection, stereo);
  Int32 x = 0, y = 0;
  for (auto _ : state)
  {
    LensRay ray;
    ComputeLensRay(lens, Float(x), Float(y), ray);
    benchmark::DoNotOptimize(ray);
    if (++x == kWidth)
    {
      x = 0;
      y = (y + 1) % kHeight;
    }
  }
}

// The bare formula for the same pixel: (u, v) -> direction, turned into world axes.
void BM_BareFormula(benchmark::State& state, LensProjection projection)
{
  const Matrix camera = MakeLens(projection, false).camera;
  const Matrix turn = MatrixRotX(PI05);
  Int32 x = 0, y = 0;
  for (auto _ : state)
  {
    const Vector uv(Float(x) / (kWidth - 1), Float(y) / (kHeight - 1), 0);
    Vector d;
    switch (projection)
    {
      case LensProjection::Fisheye: d = FisheyeUVToDirection(uv, PI, true); break;
      case LensProjection::Panorama: d = turn * EquirectUVToDirection(uv); break;
      case LensProjection::Cylindrical: d = turn * EquirectUVToDirection(Vector(uv.x, 0.5, 0)); break;
      case LensProjection::Cubemap: d = turn * Vector(2 * uv.x - 1, -1, 1 - 2 * uv.y).GetNormalized(); break;
      case LensProjection::None: break;
    }
    const Vector dir = camera.TransformVector(d);
    benchmark::DoNotOptimize(dir);
    if (++x == kWidth)
    {
      x = 0;
      y = (y + 1) % kHeight;
    }
  }
}
}  // namespace

BENCHMARK_CAPTURE(BM_BareFormula, fisheye, LensProjection::Fisheye);
BENCHMARK_CAPTURE(BM_LensRay, fisheye_mono, LensProjection::Fisheye, false);
BENCHMARK_CAPTURE(BM_LensRay, fisheye_stereo_toein, LensProjection::Fisheye, true);
BENCHMARK_CAPTURE(BM_BareFormula, panorama, LensProjection::Panorama);
BENCHMARK_CAPTURE(BM_LensRay, panorama_mono, LensProjection::Panorama, false);
BENCHMARK_CAPTURE(BM_LensRay, panorama_stereo_toein, LensProjection::Panorama, true);
BENCHMARK_CAPTURE(BM_BareFormula, cylindrical, LensProjection::Cylindrical);
BENCHMARK_CAPTURE(BM_LensRay, cylindrical_mono, LensProjection::Cylindrical, false);
BENCHMARK_CAPTURE(BM_LensRay, cylindrical_stereo_toein, LensProjection::Cylindrical, true);
BENCHMARK_CAPTURE(BM_BareFormula, cubemap, LensProjection::Cubemap);
BENCHMARK_CAPTURE(BM_LensRay, cubemap_mono, LensProjection::Cubemap, false);
BENCHMARK_CAPTURE(BM_LensRay, cubemap_stereo_toein, LensProjection::Cubemap, true);

namespace
{
// The console table, then the ratio of each lens ray to the bare formula of its projection, in CPU time (the
// rays run on the calling thread alone, so a busy machine's waits stay out of the ratio).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
    {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !(median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)))
        continue;
      // "BM_BareFormula/<projection>" or "BM_LensRay/<projection>_<kind>"
      const std::string& full = run.run_name.function_name;
      const std::string name = full.substr(0, full.find('/'));
      const std::string args = full.substr(full.find('/') + 1);
      const double ns = run.GetAdjustedCPUTime();
      if (name == "BM_BareFormula")
        _bare[args] = ns;
      else
        _rays.push_back({args, ns});
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override
  {
    ConsoleReporter::Finalize();
    std::printf("\nLens ray over the bare formula (CPU time):\n");
    for (const auto& [args, ns] : _rays)
    {
      const auto bare = _bare.find(args.substr(0, args.find('_')));
      if (bare != _bare.end())
        std::printf("  %-28s %7.2f ns   bare %7.2f ns   ratio %5.2f\n", args.c_str(), ns, bare->second,
                    ns / bare->second);
    }
  }

private:
  std::map<std::string, double> _bare;
  std::vector<std::pair<std::string, double>> _rays;
};
}  // namespace

int main(int argc, char** argv)
{
  return RunWithReporter<RatioReporter>(argc, argv);
}
