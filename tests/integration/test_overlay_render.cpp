// Overlays rendered through the real module: where they draw in a fisheye frame, the built-in logo, and the
// fall-backs for overlay images that cannot be used.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>

#include "c4d.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "host_render.h"
#include "pantor_ids.h"
#include "tagged_camera_scene.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
class OverlayRenderTest : public TaggedCameraScene
{
protected:
  void SetUp() override
  {
    TaggedCameraScene::SetUp();
    camera->SetRelPos(Vector(0, 150, 0));
    BaseObject* ball = BaseObject::Alloc(Osphere);
    ball->SetRelPos(Vector(0, 150, 400));
    doc->InsertObject(ball, nullptr, nullptr);
    SetSize(kSide, kSide);
    dir = std::filesystem::temp_directory_path() / ("pantor-overlay-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override
  {
    TaggedCameraScene::TearDown();
    std::filesystem::remove_all(dir);
  }


  hostrt::FloatImage Render(hostrt::RenderKind kind = hostrt::RenderKind::PictureViewer)
  {
    hostrt::RenderJob job;
    job.doc = doc;
    job.kind = kind;
    const hostrt::RenderResult r = hostrt::RenderDocument(job);
    EXPECT_TRUE(r.ok) << r.error;
    return r.image;
  }

  // A w x h image file of one opaque colour.
  Filename ImageFile(const char* name, Int32 w, Int32 h, Float32 r, Float32 g, Float32 b)
  {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    bmp->Init(w, h);
    const Float32 rgb[3] = {r, g, b};
    for (Int32 y = 0; y < h; ++y)
      for (Int32 x = 0; x < w; ++x)
        bmp->SetPixelF(x, y, rgb);
    const Filename file((dir / name).string().c_str());
    EXPECT_EQ(bmp->Save(file, FILTER_PNG), IMAGERESULT::OK);
    BaseBitmap::Free(bmp);
    return file;
  }

  static bool SameColour(const hostrt::FloatImage& a, const hostrt::FloatImage& b, Int32 x, Int32 y)
  {
    for (int c = 0; c < 3; ++c)
      if (a.At(x, y)[c] != b.At(x, y)[c])
        return false;
    return true;
  }

  static constexpr Int32 kSide = 512;
  std::filesystem::path dir;
};

TEST_F(OverlayRenderTest, EveryOverlayDrawsInItsCornerAndNothingInTheMiddle)
{
  const hostrt::FloatImage plain = Render();
  Effect().SetBool(PANTOR360CAM_OVERLAY, true);  // with every text and the built-in logo by default
  const hostrt::FloatImage over = Render();
  ASSERT_EQ(over.width, kSide);

  // Changed pixels counted in the four corner blocks (a quarter across, a sixth down) and elsewhere
  constexpr Int32 cw = kSide / 4, ch = kSide / 6;
  Int32 topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0, middle = 0;
  for (Int32 y = 0; y < kSide; ++y)
    for (Int32 x = 0; x < kSide; ++x)
    {
      if (SameColour(plain, over, x, y))
        continue;
      const bool left = x < cw, right = x >= kSide - cw, top = y < ch, bottom = y >= kSide - ch;
      topLeft += left && top;
      topRight += right && top;
      bottomLeft += left && bottom;
      bottomRight += right && bottom;
      middle += !((left || right) && (top || bottom));
    }
  EXPECT_GT(topLeft, 0);      // credits
  EXPECT_GT(topRight, 0);     // document information
  EXPECT_GT(bottomLeft, 0);   // time code and frame number
  EXPECT_GT(bottomRight, 0);  // logo and caption
  EXPECT_EQ(middle, 0);

  // The built-in logo fills the corner square beside the circle: N = 256 - 256 sin(pi / 4), about 75 pixels
  const Float n = 256.0 - 256.0 * std::sin(PI / 4.0);
  const Int32 centre = Int32(kSide - n / 2.0);
  EXPECT_FALSE(SameColour(plain, over, centre, centre));
  EXPECT_TRUE(SameColour(plain, over, Int32(kSide - n) - 2, centre));
  EXPECT_TRUE(SameColour(plain, over, centre, Int32(kSide - n) - 2));
}

// An interrupted render stops the overlay pass too, which says so as the rows do.
TEST_F(OverlayRenderTest, AnInterruptedRenderStopsTheOverlays)
{
  Effect().SetBool(PANTOR360CAM_OVERLAY, true);
  hostrt::InterruptRenders(SIGINT);
  hostrt::RenderJob job;
  job.doc = doc;
  const hostrt::RenderResult r = hostrt::RenderDocument(job);
  hostrt::InterruptRenders(0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.result, RENDERRESULT::USERBREAK);
  EXPECT_EQ(r.error, "render interrupted by SIGINT");
}

TEST_F(OverlayRenderTest, UnusableOverlayImagesFallBack)
{
  const Filename missing((dir / "missing.png").string().c_str());
  const Filename flat = ImageFile("flat.png", 8, 1, 1, 0, 0);
  const Filename red = ImageFile("red.png", 8, 8, 1, 0, 0);
  const struct
  {
    const char* what;
    Int32 logoMode;
    Filename logo;
    Int32 maskMode;
    Filename mask;
    hostrt::RenderKind kind;
  } rows[] = {
    {"missing mask: black outside the circle", 2, Filename(), 1, missing, hostrt::RenderKind::PictureViewer},
    {"mask 1 pixel high", 2, Filename(), 1, flat, hostrt::RenderKind::PictureViewer},
    {"mask in editor preview", 2, Filename(), 1, red, hostrt::RenderKind::Editor},
    {"missing logo: no logo", 1, missing, 0, Filename(), hostrt::RenderKind::PictureViewer},
    {"no logo file named", 1, Filename(), 0, Filename(), hostrt::RenderKind::PictureViewer},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    BaseContainer& e = Effect();
    e.SetBool(PANTOR360CAM_OVERLAY, false);
    e.SetInt32(PANTOR360CAM_MASK, PANTOR360CAM_MASK_CIRCLE);
    const hostrt::FloatImage plain = Render(row.kind);

    // Overlays on, but no text: only the images could change the frame
    e.SetBool(PANTOR360CAM_OVERLAY, true);
    for (Int32 id : {PANTOR360CAM_OVERLAY_DOCINFO, PANTOR360CAM_OVERLAY_TIME, PANTOR360CAM_OVERLAY_FRAME,
                     PANTOR360CAM_OVERLAY_CREDITS})
      e.SetBool(id, false);
    e.SetInt32(PANTOR360CAM_LOGO, row.logoMode);
    e.SetFilename(PANTOR360CAM_LOGO_FILE, row.logo);
    e.SetInt32(PANTOR360CAM_MASK, row.maskMode);
    e.SetFilename(PANTOR360CAM_MASK_FILE, row.mask);
    EXPECT_EQ(Render(row.kind).rgba, plain.rgba);
  }
}

TEST_F(OverlayRenderTest, TheMaskImageIsForFisheyeFramesOnly)
{
  Effect().SetInt32(PANTOR360CAM_MASK, PANTOR360CAM_MASK_IMAGE);
  Effect().SetFilename(PANTOR360CAM_MASK_FILE, ImageFile("red.png", 8, 8, 1, 0, 0));

  // An opaque red mask covers the whole fisheye frame
  const hostrt::FloatImage fisheye = Render();
  for (const Int32 p : {0, kSide / 2, kSide - 1})
  {
    EXPECT_NEAR(fisheye.At(p, p)[0], 1.0f, 1e-5f);
    EXPECT_NEAR(fisheye.At(p, p)[1], 0.0f, 1e-5f);
  }

  // The next sequence, a panorama, loads no mask and keeps none from before
  tag->GetDataInstance()->SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_PANORAMA);
  const hostrt::FloatImage masked = Render();
  Effect().SetInt32(PANTOR360CAM_MASK, PANTOR360CAM_MASK_NONE);
  EXPECT_EQ(masked.rgba, Render().rgba);
}
}  // namespace
