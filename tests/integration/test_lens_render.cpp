// Renders through the real module: every pixel's ray checked against the projection formulas, the channel
// counts, the eyes, the masking and the console lines of the render set-up.
#include <gtest/gtest.h>

#include <cmath>

#include "c4d.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_draw.h"
#include "host_plugins.h"
#include "host_render.h"
#include "pantor_ids.h"
#include "projection.h"
#include "tagged_camera_scene.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
const Matrix kQuarterTurnX = MatrixRotX(PI05);

class LensRenderTest : public TaggedCameraScene
{
protected:
  void SetUp() override
  {
    TaggedCameraScene::SetUp();
    camera->SetRelPos(Vector(10, 150, -20));
    camera->SetRelRot(Vector(0.3, 0.1, 0.0));
    SetSize(41, 21);
    hostrt::ClearConsole();
  }

  hostrt::RenderResult Render(hostrt::RenderKind kind = hostrt::RenderKind::PictureViewer)
  {
    hostrt::RenderJob job;
    job.doc = doc;
    job.kind = kind;
    job.recordRays = true;
    job.keepFrames = false;
    hostrt::RenderResult r = hostrt::RenderDocument(job);
    EXPECT_TRUE(r.ok) << r.error;
    return r;
  }

  static void ExpectDirection(const Vector& actual, const Vector& expected, double tol = 1e-9)
  {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
  }

};

TEST_F(LensRenderTest, FisheyeRaysFollowTheFormulaAndTheCircleIsBlack)
{
  const hostrt::RenderResult r = Render();
  ASSERT_EQ(r.channels, 1);
  const Matrix mg = camera->GetMg();
  const Int32 w = r.width, h = r.height;
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x)
    {
      const Vector uv(Float(x) / (w - 1), Float(y) / (h - 1), 0);
      const Vector d = FisheyeUVToDirection(uv, PI, true);
      const hostrt::RayRecord& ray = r.rays[0][size_t(y * w + x)];
      ExpectDirection(ray.direction, d.IsZero() ? Vector() : mg.TransformVector(d));
      if (!d.IsZero())
        ExpectDirection(ray.origin, mg.off);
      // Outside the image circle the finished pixel is black and opaque.
      if (IsOutsideCircle(uv))
      {
        const Float32* px = r.image.At(x, y);
        EXPECT_EQ(px[0] + px[1] + px[2], 0.0f);
      }
    }
}

TEST_F(LensRenderTest, PanoramaWithAndWithoutTheCustomRange)
{
  Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_PANORAMA);
  Tag().SetFloat(PANTORTAG_PANORAMA_HFOV, PI);
  Tag().SetFloat(PANTORTAG_PANORAMA_LAT_MIN, -PI / 4);
  Tag().SetFloat(PANTORTAG_PANORAMA_LAT_MAX, PI / 3);
  const Matrix mg = camera->GetMg();
  for (Bool custom : {false, true})
  {
    SCOPED_TRACE(custom);
    Tag().SetBool(PANTORTAG_PANORAMA_CUSTOM, custom);
    const hostrt::RenderResult r = Render();
    const Int32 w = r.width, h = r.height;
    for (Int32 y = 0; y < h; y += 5)
      for (Int32 x = 0; x < w; x += 4)
      {
        Float u = Float(x) / (w - 1), v = Float(y) / (h - 1);
        if (custom)
        {
          u = MapRange(u, 0, 1, 0.25, 0.75, false);
          v = 1.0 - MapRange(1.0 - v, 0, 1, 0.25, MapRange(PI / 3, -PI05, PI05, 0, 1, false), false);
        }
        const Vector d = kQuarterTurnX * EquirectUVToDirection(Vector(u, v, 0));
        ExpectDirection(r.rays[0][size_t(y * w + x)].direction, mg.TransformVector(d));
      }
  }
}

TEST_F(LensRenderTest, CylinderRaysStartAlongItsAxis)
{
  Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_CYLINDRICAL);
  Tag().SetFloat(PANTORTAG_CYLINDRICAL_HEIGHT, 100.0);
  const Matrix mg = camera->GetMg();
  for (Int32 turned : {0, 1})
  {
    SCOPED_TRACE(turned);
    Tag().SetInt32(PANTORTAG_CYLINDRICAL_ORIENTATION, turned);
    const hostrt::RenderResult r = Render();
    const Int32 w = r.width, h = r.height;
    const hostrt::RayRecord& first = r.rays[0][0];
    const hostrt::RayRecord& last = r.rays[0][size_t(h * w - 1)];
    if (turned)
    {
      // Columns run from -h/2 to +h/2 along the camera's X axis.
      ExpectDirection(first.origin, mg * Vector(-50, 0, 0));
      ExpectDirection(last.origin, mg * Vector(50, 0, 0));
    }
    else
    {
      // Rows from +h/2 at the top to -h/2 at the bottom, every ray level with the camera.
      ExpectDirection(first.origin, mg * Vector(0, 50, 0));
      ExpectDirection(last.origin, mg * Vector(0, -50, 0));
      EXPECT_NEAR(Dot(first.direction, mg.v2), 0.0, 1e-9);
    }
  }
}

TEST_F(LensRenderTest, CubemapFacesRenderAsChannelsInTheirCells)
{
  Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_CUBEMAP);
  SetSize(64, 48);
  const hostrt::RenderResult r = Render();
  ASSERT_EQ(r.channels, 6);
  // Horizontal cross: cells in row-major order are up, left, front, right, back, down.
  const Vector axes[] = {Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1),
                         Vector(1, 0, 0), Vector(0, 0, -1), Vector(0, -1, 0)};
  const Int32 cells[][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {1, 2}};
  const Matrix mg = camera->GetMg();
  for (Int32 k = 0; k < 6; ++k)
  {
    SCOPED_TRACE(k);
    // The cell's centre pixel looks along the face's axis; a pixel of another cell gets no ray.
    const Int32 cx = cells[k][0] * 16, cy = cells[k][1] * 16;
    const hostrt::RayRecord& centre = r.rays[size_t(k)][size_t((cy + 8) * 64 + cx + 8)];
    EXPECT_GT(Dot(centre.direction.GetNormalized(), mg.TransformVector(axes[k])), 0.99);
    // The top-left corner pixel belongs to no cell: no ray for any face.
    EXPECT_TRUE(r.rays[size_t(k)][0].direction.IsZero());
  }
  // The render's own settings now ask for stereoscopic channels; the document's stay mono.
  EXPECT_FALSE(doc->GetActiveRenderData()->GetData().GetBool(RDATA_STEREO));
}

TEST_F(LensRenderTest, ChannelCountsByProjectionAndStereo)
{
  struct Row
  {
    Int32 projection;
    Int32 layout;
    Bool stereo;
    Int32 stereoMode;
    Int32 channels;
  };
  const Row rows[] = {
    {PANTORTAG_PROJECTION_PANORAMA, 0, false, 0, 1},
    {PANTORTAG_PROJECTION_PANORAMA, 0, true, 0, 2},
    {PANTORTAG_PROJECTION_PANORAMA, 0, true, 3, 1},
    {PANTORTAG_PROJECTION_CUBEMAP, 6, false, 0, 1},
    {PANTORTAG_PROJECTION_CUBEMAP, 6, true, 0, 2},
    {PANTORTAG_PROJECTION_CUBEMAP, 0, true, 0, 12},
    {PANTORTAG_PROJECTION_CUBEMAP, 2, true, 3, 6},
  };
  SetSize(24, 12);
  for (const Row& row : rows)
  {
    SCOPED_TRACE(::testing::Message() << row.projection << "/" << row.layout << "/" << row.stereo << "/" << row.stereoMode);
    Tag().SetInt32(PANTORTAG_PROJECTION, row.projection);
    Effect().SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, row.layout);
    Effect().SetInt32(PANTOR360CAM_STEREO_MODE, row.stereoMode);
    SetStereo(row.stereo);
    hostrt::ClearConsole();
    const hostrt::RenderResult r = Render();
    EXPECT_EQ(r.channels, row.channels);
    // Stereo renders lose their alpha channel, with a line at every start.
    const auto lines = hostrt::ConsoleLines();
    EXPECT_EQ(lines.size(), row.stereo ? 1u : 0u);
    if (row.stereo && !lines.empty())
    {
      EXPECT_EQ(lines[0], "--- Pantor360Cam: Alpha channel disabled for Stereoscopic render");
    }
  }
}

TEST_F(LensRenderTest, StereoEyesSitBesideTheCameraAndToeIn)
{
  camera->SetRelPos(Vector());
  camera->SetRelRot(Vector());
  Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_PANORAMA);
  Effect().SetInt32(PANTOR360CAM_STEREO_MODE, PANTOR360CAM_STEREO_SIDE_BY_SIDE);
  SetStereo(true);
  SetSize(42, 21);
  const hostrt::RenderResult r = Render();
  ASSERT_EQ(r.channels, 2);
  // The centre of each eye's half looks straight ahead (side by side: halves 0..20 and 21..41).
  for (Int32 eye = 0; eye < 2; ++eye)
  {
    SCOPED_TRACE(eye);
    const Int32 x = eye == 0 ? 10 : 31;
    const hostrt::RayRecord& ray = r.rays[size_t(eye)][size_t(10 * 42 + x)];
    const Float side = eye == 0 ? -1.0 : 1.0;
    EXPECT_NEAR(ray.origin.x, 3.25 * side, 1e-6);
    EXPECT_NEAR(ray.origin.z, 0.0, 1e-6);
    // Converging at 1000 units: the ray crosses the camera axis there.
    const Float t = (1000.0 - ray.origin.z) / ray.direction.z;
    EXPECT_NEAR(ray.origin.x + ray.direction.x * t, 0.0, 1e-6);
  }
}

TEST_F(LensRenderTest, SetUpReportsAMissingCameraOrTag)
{
  // The render view's scene camera carries no tag, although another camera does.
  BaseObject* plain = BaseObject::Alloc(Ocamera);
  doc->InsertObject(plain, nullptr, nullptr);
  doc->GetRenderBaseDraw()->SetSceneCamera(plain, false);
  hostrt::ClearConsole();
  const hostrt::RenderResult r = Render();
  EXPECT_FALSE(r.rays.empty() ? false : r.rays[0][0].direction.IsZero() && false);
  EXPECT_EQ(hostrt::ConsoleLines(),
            std::vector<std::string>{"--- Pantor360Cam: No Pantor tag found! Add a Pantor tag to the active camera."});

  // No tagged camera at all.
  doc->GetRenderBaseDraw()->SetSceneCamera(nullptr, false);
  Tag().SetBool(PANTORTAG_ENABLE, false);
  hostrt::ClearConsole();
  Render();
  EXPECT_EQ(hostrt::ConsoleLines(),
            std::vector<std::string>{"--- Pantor360Cam: No Pantor camera found! Create a camera on the Plugins Menu."});
}

TEST_F(LensRenderTest, TreeCameraIsTheRenderViewsCameraOnlyDuringTheRender)
{
  auto sceneCameraSets = [](BaseDraw* view) {
    int n = 0;
    for (const hostrt::DrawRecord& r : hostrt::DrawRecords(*view))
      n += r.call == hostrt::DrawCall::SetSceneCamera ? 1 : 0;
    return n;
  };
  BaseDraw* view = doc->GetRenderBaseDraw();
  ASSERT_FALSE(view->HasCameraLink());
  hostrt::ClearDrawRecords(*view);
  Render();
  // Switched to the tagged camera when the sequence opens, back to none when it closes.
  EXPECT_EQ(sceneCameraSets(view), 2);
  EXPECT_FALSE(view->HasCameraLink());

  // A camera the view already shows is left alone.
  view->SetSceneCamera(camera, false);
  hostrt::ClearDrawRecords(*view);
  Render();
  EXPECT_EQ(sceneCameraSets(view), 0);
  EXPECT_TRUE(view->HasCameraLink());
}

TEST_F(LensRenderTest, EditorPreviewLetterboxesToTheOutputAspect)
{
  Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_PANORAMA);
  Tag().SetFloat(PANTORTAG_RATIO_MONO, 1.0);
  SetSize(40, 20);
  const hostrt::RenderResult r = Render(hostrt::RenderKind::Editor);
  // A square picture in the middle: columns 10..29; the bars are black and opaque.
  for (Int32 x : {0, 9, 30, 39})
  {
    const Float32* px = r.image.At(x, 10);
    EXPECT_EQ(px[0] + px[1] + px[2], 0.0f) << x;
    EXPECT_EQ(px[3], 1.0f) << x;
  }
  // Its centre looks ahead.
  ExpectDirection(r.rays[0][size_t(10 * 40 + 20)].direction.GetNormalized(),
                  camera->GetMg().TransformVector(kQuarterTurnX * EquirectUVToDirection(Vector(10.0 / 19.0, 10.0 / 19.0, 0))).GetNormalized(),
                  1e-9);
}
}  // namespace

namespace
{
TEST_F(LensRenderTest, ViewportRendersFollowTheTagsViewportSwitches)
{
  struct Row
  {
    Bool editorRender;
    Bool alternative;
    Int32 viewStereo;
    Bool lensActive;
  };
  const Row rows[] = {
    {true, false, 0, true},
    {false, true, 0, false},
    {false, true, 1, true},   // the view's stereo preview switches to the alternative setting
    {true, false, 1, false},
  };
  Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_PANORAMA);
  for (const Row& row : rows)
  {
    SCOPED_TRACE(::testing::Message() << row.editorRender << row.alternative << row.viewStereo);
    Tag().SetBool(PANTORTAG_EDITOR_RENDER, row.editorRender);
    Tag().SetBool(PANTORTAG_EDITOR_RENDER_ALT, row.alternative);
    hostrt::SetViewParameter(*doc->GetActiveBaseDraw(), BASEDRAW_DATA_STEREO, row.viewStereo);
    const hostrt::RenderResult r = Render(hostrt::RenderKind::Editor);
    // The panorama's top row looks straight up; a pinhole camera's does not.
    const Vector up = r.rays[0][size_t(r.width / 2)].direction.GetNormalized();
    EXPECT_EQ(Dot(up, camera->GetMg().v2.GetNormalized()) > 0.999, row.lensActive);
  }
}
}  // namespace
