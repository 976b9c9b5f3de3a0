// A stereo render with a stereo map while the viewport draws the tag with its stereo guides on another
// thread: the drawing asks the render effect for the channel count (which searches the camera again) and
// the eye cameras, and prepares the stereo map that the render copies. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "c4d.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_draw.h"
#include "host_plugins.h"
#include "host_render.h"
#include "host_shaders.h"
#include "pantor_ids.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
TEST(RenderThreads, StereoRenderWhileTheViewportDrawsTheStereoGuides)
{
  hostrt::SetConsoleEcho(false);
  std::string error;
  ASSERT_NE(hostrt::LoadPluginFolder(std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23", &error), nullptr) << error;
  hostrt::ResetDocuments(true);
  BaseDocument* doc = GetActiveDocument();
  RenderData* rd = doc->GetActiveRenderData();
  rd->GetDataInstance()->SetFloat(RDATA_XRES, 96);
  rd->GetDataInstance()->SetFloat(RDATA_YRES, 48);
  rd->GetDataInstance()->SetBool(RDATA_STEREO, true);

  BaseObject* camera = BaseObject::Alloc(Ocamera);
  doc->InsertObject(camera, nullptr, nullptr);
  BaseTag* tag = BaseTag::Alloc(ID_PANTORTAG);
  ASSERT_NE(tag, nullptr);
  camera->InsertTag(tag);
  BaseContainer* tc = tag->GetDataInstance();
  tc->SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_PANORAMA);

  // A gradient as the stereo map: full separation on one side, none on the other.
  BaseShader* map = BaseShader::Alloc(Xgradient);
  ASSERT_NE(map, nullptr);
  map->GetDataInstance()->SetVector(hostrt::GRADIENTSHADER_START, Vector(0, 0, 0));
  map->GetDataInstance()->SetVector(hostrt::GRADIENTSHADER_END, Vector(1, 1, 1));
  map->InsertUnder(tag);
  tc->SetLink(PANTORTAG_STEREO_MAP_SHADER, map);
  tc->SetBool(PANTORTAG_STEREO_MAP, true);

  // The viewport: an editor view of its own, drawn by the host's object pass, in which the tag draws its
  // preview and guides.
  std::atomic<bool> rendering{true};
  std::atomic<int> draws{0}, eyesDrawn{0};
  std::thread viewport([&] {
    BaseDraw view;
    while (rendering.load())
    {
      hostrt::ClearDrawRecords(view);
      hostrt::DrawDocument(doc, view);
      int markers = 0;
      for (const hostrt::DrawRecord& r : hostrt::DrawRecords(view))
        markers += r.call == hostrt::DrawCall::Sphere;
      if (markers == 3)
        eyesDrawn.fetch_add(1);
      draws.fetch_add(1);
    }
  });
  // The render takes a few milliseconds: it starts once the view has drawn, so that the drawing goes on
  // beside it however the threads are scheduled.
  while (draws.load() == 0)
    std::this_thread::yield();

  hostrt::RenderJob job;
  job.doc = doc;
  job.firstFrame = 0;
  job.lastFrame = 2;
  job.threads = 8;
  job.recordRays = true;
  const hostrt::RenderResult r = hostrt::RenderDocument(job);
  rendering.store(false);
  viewport.join();

  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.channels, 2);
  EXPECT_GT(eyesDrawn.load(), 0);  // the camera's marker and both eyes
  // The map scales the separation by its red value, sampled a quarter turn further along u: the eye
  // sits 3.25 x map(u + 0.25) from the camera.
  for (Int32 x : {0, 24, 66})
  {
    const Float u = Float(x) / 95.0;
    Float mapU = u + 0.25;
    if (mapU > 1.0)
      mapU -= 1.0;
    EXPECT_NEAR(r.rays[0][size_t(24 * 96 + x)].origin.GetLength(), 3.25 * mapU, 0.02) << x;
  }

  hostrt::ResetDocuments(false);
  hostrt::UnloadAll();
}
}  // namespace
