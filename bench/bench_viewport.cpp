// The camera tag's viewport preview through the built plug-in: one Draw of the tag on a recording view,
// per projection, with the tag's sphere already built by the first call (the host calls Draw on every
// redraw of every view), to be held against one frame at 60 Hz (16.7 ms). view_calls counts the calls one
// Draw makes on the view, each of which the host records.
//   pantor_viewport_bench [--benchmark_... options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "c4d.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_draw.h"
#include "host_plugins.h"
#include "pantor_ids.h"
#include "tpantortag.h"

namespace
{
// A document with a camera carrying the tag, set to a projection; stereo guides optional.
struct Rig
{
  BaseDocument* doc = nullptr;
  BaseObject* camera = nullptr;
  BaseTag* tag = nullptr;
};

Rig MakeRig(Int32 projection, bool guides)
{
  hostrt::ResetDocuments(true);
  Rig rig;
  rig.doc = GetActiveDocument();
  rig.doc->GetActiveRenderData()->GetDataInstance()->SetBool(RDATA_STEREO, guides);
  rig.camera = BaseObject::Alloc(Ocamera);
  rig.camera->SetRelPos(Vector(0.0, 150.0, 0.0));
  rig.doc->InsertObject(rig.camera, nullptr, nullptr);
  rig.tag = BaseTag::Alloc(ID_PANTORTAG);
  if (!rig.tag)
  {
    std::fprintf(stderr, "pantor_viewport_bench: cannot make the camera tag (is the plug-in built?)\n");
    std::exit(1);
  }
  rig.camera->InsertTag(rig.tag);
  rig.tag->GetDataInstance()->SetInt32(PANTORTAG_PROJECTION, projection);
  return rig;
}

void TagDraw(benchmark::State& state, Int32 projection, bool guides)
{
  const Rig rig = MakeRig(projection, guides);
  auto* data = rig.tag->GetNodeData<TagData>();
  BaseDraw view;
  BaseDrawHelp help(&view, rig.doc);
  data->Draw(rig.tag, rig.camera, &view, &help);  // builds the sphere once
  size_t calls = 0;
  for (auto _ : state)
  {
    hostrt::ClearDrawRecords(view);
    data->Draw(rig.tag, rig.camera, &view, &help);
    calls = hostrt::DrawRecords(view).size();
  }
  state.counters["view_calls"] = double(calls);
}

BENCHMARK_CAPTURE(TagDraw, fisheye_dome, PANTORTAG_PROJECTION_FISHEYE, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TagDraw, panorama_sphere, PANTORTAG_PROJECTION_PANORAMA, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TagDraw, cylinder_rebuilt, PANTORTAG_PROJECTION_CYLINDRICAL, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TagDraw, cubemap_box, PANTORTAG_PROJECTION_CUBEMAP, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TagDraw, fisheye_dome_stereo_guides, PANTORTAG_PROJECTION_FISHEYE, true)
  ->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
  hostrt::SetConsoleEcho(false);
  std::string error;
  if (!hostrt::LoadPluginFolder(std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23", &error))
  {
    std::fprintf(stderr, "pantor_viewport_bench: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  hostrt::ResetDocuments(false);
  hostrt::UnloadAll();
  return 0;
}
