// The host's samples per pixel: where a pixel's samples lie, how they are averaged, and what the pixel
// hook sees; and the channel pictures, which are stored only where a pixel changes, from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "c4d.h"
#include "host_render.h"

namespace
{
// A lens that gives a ray to the samples right of the pixel's position only, and records every sample.
class HalfLens : public VideoPostData
{
public:
  VIDEOPOSTINFO GetRenderInfo(BaseVideoPost*) override
  {
    return VIDEOPOSTINFO::CUSTOMLENS | VIDEOPOSTINFO::EXECUTEPIXEL;
  }
  void CreateRay(Ray* dst, Float x, Float y) override
  {
    const Int32 px = Int32(std::lround(x)), py = Int32(std::lround(y));
    {
      std::lock_guard<std::mutex> lock(mutex);
      samples[{px, py}].emplace_back(x, y);
    }
    dst->p = Vector();
    dst->v = x > Float(px) ? Vector(0.0, 0.0, 1.0) : Vector();
  }
  void ExecutePixel(BaseVideoPost*, PixelPost* pp, Int32 x, Int32, Int32) override
  {
    std::lock_guard<std::mutex> lock(mutex);
    hookAlpha[{x, pp->line}].push_back(pp->col[3]);
  }

  std::mutex mutex;
  std::map<std::pair<Int32, Int32>, std::vector<std::pair<Float, Float>>> samples;
  std::map<std::pair<Int32, Int32>, std::vector<Float32>> hookAlpha;
};

TEST(RenderSamples, StratifiedAroundThePixelAndAveragedBeforeThePixelHook)
{
  hostrt::RenderScene scene;
  scene.sky.present = true;
  const Int32 w = 5, h = 3;
  for (const Int32 n : {1, 4, 16})
  {
    SCOPED_TRACE(n);
    HalfLens lens;
    BaseContainer settings;
    settings.SetInt32(hostrt::RDATA_PIXEL_SAMPLES, n);
    const hostrt::RenderResult r = hostrt::RenderInMemory(settings, scene, {{nullptr, &lens}}, w, h);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(lens.samples.size(), size_t(w * h));
    const Int32 side = Int32(std::lround(std::sqrt(double(n))));
    for (const auto& [pixel, positions] : lens.samples)
    {
      // n samples on a side x side grid of distinct offsets, 1/side apart, centred on the pixel's position:
      // their mean is the position a one-sample render uses.
      ASSERT_EQ(positions.size(), size_t(n));
      std::set<Float> xs, ys;
      Float mx = 0.0, my = 0.0;
      for (const auto& [x, y] : positions)
      {
        xs.insert(x - pixel.first);
        ys.insert(y - pixel.second);
        mx += x / n;
        my += y / n;
      }
      EXPECT_EQ(xs.size(), size_t(side));
      EXPECT_EQ(ys.size(), size_t(side));
      EXPECT_NEAR(*xs.rbegin() - *xs.begin(), 1.0 - 1.0 / side, 1e-12);
      EXPECT_NEAR(mx, pixel.first, 1e-12);
      EXPECT_NEAR(my, pixel.second, 1e-12);

      // One hook call per pixel, after the samples: the sky where half the samples had a ray is half
      // covered; a single sample on the position itself has none.
      const std::vector<Float32>& alpha = lens.hookAlpha[pixel];
      ASSERT_EQ(alpha.size(), 1u);
      EXPECT_FLOAT_EQ(alpha[0], n == 1 ? 0.0f : 0.5f);
      EXPECT_FLOAT_EQ(r.image.At(pixel.first, pixel.second)[3], alpha[0]);
    }
  }
}

// Channel pictures are stored only where a pixel differs from what they hold: a lens whose rays cover
// fewer columns each frame must still leave the columns it gave up black and transparent, and what the
// effect drew into the buffer at the end of a pass is gone in the next frame where it draws nothing.
class ShrinkingLens : public VideoPostData
{
public:
  VIDEOPOSTINFO GetRenderInfo(BaseVideoPost*) override { return VIDEOPOSTINFO::CUSTOMLENS; }
  Int32 StereoGetCameraCountRenderer(BaseVideoPost*, BaseDocument*, RenderData*) override { return 2; }
  RENDERRESULT Execute(BaseVideoPost*, VideoPostStruct* vps) override
  {
    const Int32 frame = Int32(vps->time.GetFrame(30.0));
    if (vps->vp == VIDEOPOSTCALL::FRAME && vps->open)
      columns = width - frame;
    // Frame 0 stamps a pixel of the row without rays.
    if (vps->vp == VIDEOPOSTCALL::RENDER && !vps->open && frame == 0)
    {
      const Float32 stamp[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      vps->render->GetBuffer(VPBUFFER_RGBA, -1)->SetLine(3, 0, 1, stamp, 32, false);
    }
    return RENDERRESULT::OK;
  }
  // Rays in the first columns of the rows below the first.
  void CreateRay(Ray* dst, Float x, Float y) override
  {
    dst->p = Vector();
    dst->v = x < Float(columns) && y >= 1.0 ? Vector(0.0, 0.0, 1.0) : Vector();
  }

  Int32 width = 0;
  Int32 columns = 0;  // written before each frame's channels, read by the render threads
};

// Frames 0 to 3 of a 7 x 2 sky through the effect alone, mono or as a stereo pair, every frame kept.
hostrt::RenderResult RenderFourFrames(VideoPostData* effect, bool stereo)
{
  hostrt::RenderScene scene;
  scene.sky.present = true;
  BaseContainer settings;
  settings.SetBool(RDATA_STEREO, stereo);
  settings.SetFloat(RDATA_FRAMERATE, 30.0);
  hostrt::RenderJob job;
  job.settings = &settings;
  job.scene = &scene;
  job.effects = {{nullptr, effect}};
  job.useEffectOverride = true;
  job.width = 7;
  job.height = 2;
  job.firstFrame = 0;
  job.lastFrame = 3;
  job.keepFrames = true;
  return hostrt::RenderDocument(job);
}

TEST(RenderSamples, ChannelPicturesFollowTheirPixelsFromFrameToFrame)
{
  ShrinkingLens lens;
  lens.width = 7;
  const hostrt::RenderResult r = RenderFourFrames(&lens, true);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.frames.size(), 4u);
  // The host's merge puts both channels side by side; frame f has sky in the first 7 - f columns of each,
  // and only frame 0 the stamp.
  for (Int32 f = 0; f < 4; ++f)
    for (Int32 c = 0; c < 2; ++c)
    {
      EXPECT_EQ(r.frames[size_t(f)].At(c * lens.width + 3, 0)[0], f == 0 ? 1.0f : 0.0f) << "frame " << f;
      for (Int32 x = 0; x < lens.width; ++x)
      {
        const Float32* px = r.frames[size_t(f)].At(c * lens.width + x, 1);
        EXPECT_EQ(px[3], x < lens.width - f ? 1.0f : 0.0f) << "frame " << f << " channel " << c << " x " << x;
        if (x >= lens.width - f)
        {
          EXPECT_EQ(px[0] + px[1] + px[2], 0.0f);
        }
      }
    }
}
// A line hook that stamps one pixel of the first row, a column further right each frame, on a picture
// without rays: each frame's picture holds its own stamp only, the last frame's gone.
class LineStamp : public VideoPostData
{
public:
  VIDEOPOSTINFO GetRenderInfo(BaseVideoPost*) override
  {
    return VIDEOPOSTINFO::CUSTOMLENS | VIDEOPOSTINFO::EXECUTELINE;
  }
  RENDERRESULT Execute(BaseVideoPost*, VideoPostStruct* vps) override
  {
    if (vps->vp == VIDEOPOSTCALL::FRAME && vps->open)
      frame = Int32(vps->time.GetFrame(30.0));
    return RENDERRESULT::OK;
  }
  void CreateRay(Ray* dst, Float, Float) override
  {
    dst->p = Vector();
    dst->v = Vector();
  }
  void ExecuteLine(BaseVideoPost*, PixelPost* pp) override
  {
    if (pp->line == 0)
      std::fill_n(pp->col + size_t(2 * frame) * 4, 4, 1.0f);
  }

  Int32 frame = 0;  // written before each frame's rows, read by the render threads
};

TEST(RenderSamples, WhatALineHookWroteIsGoneInTheNextFrame)
{
  LineStamp lens;
  const hostrt::RenderResult r = RenderFourFrames(&lens, false);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.frames.size(), 4u);
  for (Int32 f = 0; f < 4; ++f)
    for (Int32 y = 0; y < 2; ++y)
      for (Int32 x = 0; x < 7; ++x)
        EXPECT_EQ(r.frames[size_t(f)].At(x, y)[3], y == 0 && x == 2 * f ? 1.0f : 0.0f)
          << "frame " << f << " x " << x << " y " << y;
}
}  // namespace
