// pantorhost render, viewport and demo-scenes: images of the demo world and of scene files, and one-line
// refusals of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_folder.h"
#include "c4d.h"
#include "host_render.h"
#include "pantor_ids.h"
#include "pantorhost_run.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
class PantorhostRenderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = FreshTestFolder("pantor-render");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs pantorhost with args (already quoted where needed).
  HostRun Host(const std::string& args) const { return RunPantorhost(args, (dir / "stderr.txt").string()); }

  std::string Out(const std::string& name) const { return (dir / name).string(); }

  static hostrt::FloatImage Image(const std::string& path)
  {
    hostrt::FloatImage img;
    std::string error;
    EXPECT_TRUE(hostrt::ReadImage(path, img, &error)) << error;
    return img;
  }

  std::filesystem::path dir;
};

TEST_F(PantorhostRenderTest, DemosRenderAtTheGivenSizeAndPrintOnlyTheirFiles)
{
  const struct
  {
    const char* demo;
    int width, height;
  } rows[] = {{"world", 48, 32}, {"fisheye", 32, 32}, {"panorama", 64, 32}, {"littleplanet", 24, 24}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.demo);
    const std::string png = Out(std::string(row.demo) + ".png");
    const HostRun r = Host(std::string("render --demo ") + row.demo + " --size " + std::to_string(row.width) + "x" +
                       std::to_string(row.height) + " --threads 2 -o " + png);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, png + "\n");
    const hostrt::FloatImage img = Image(png);
    EXPECT_EQ(img.width, row.width);
    EXPECT_EQ(img.height, row.height);
  }
}

TEST_F(PantorhostRenderTest, ViewportShowsTheTagsPreviewFromAnEditorCamera)
{
  // The same view with the tag on and off: the preview makes the difference.
  const std::string on = Out("on.png"), off = Out("off.png");
  for (const auto& [args, png] : {std::pair<std::string, std::string>{"", on}, {" --set " + Param("tag", PANTORTAG_ENABLE) + "=false", off}})
  {
    const HostRun r = Host("viewport --demo panorama --view top --size 160x120" + args + " -o " + png);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, png + "\n");
  }
  const hostrt::FloatImage a = Image(on), b = Image(off);
  ASSERT_EQ(a.width, 160);
  ASSERT_EQ(a.height, 120);
  int changed = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    changed += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
  EXPECT_GT(changed, 3000);  // most of the sphere's disc, about 4500 pixels in this frame
}

TEST_F(PantorhostRenderTest, DemoWorldIsSeenFromTheRenderViewsCamera)
{
  // Pinhole from (0, 150, 0) along +Z: the red ball ahead in the middle, sky above, ground below.
  const std::string png = Out("world.png");
  ASSERT_EQ(Host("render --demo world --size 64x48 -o " + png).status, 0);
  const hostrt::FloatImage img = Image(png);
  const Float32* centre = img.At(32, 24);
  EXPECT_GT(centre[0], 2.0f * centre[1]);  // red
  EXPECT_GT(centre[0], 2.0f * centre[2]);
  const Float32* top = img.At(32, 0);
  EXPECT_GT(top[2], top[0]);  // sky blue
  const Float32* bottom = img.At(2, 47);
  EXPECT_NEAR(bottom[0], bottom[1], 0.4f);  // cream or green ground, not sky
  EXPECT_LT(bottom[2], bottom[1]);

  // The fulldome looks straight up: the middle of the picture is the sky's zenith, nothing in the way.
  const std::string dome = Out("dome.png");
  ASSERT_EQ(Host("render --demo fulldome --size 33x33 -o " + dome).status, 0);
  const hostrt::FloatImage domeImage = Image(dome);
  const Float32* zenith = domeImage.At(16, 16);
  EXPECT_NEAR(zenith[0], 0.16f, 0.01f);
  EXPECT_NEAR(zenith[1], 0.36f, 0.01f);
  EXPECT_NEAR(zenith[2], 0.78f, 0.01f);
}

TEST_F(PantorhostRenderTest, FramesSetsAndEditorRenders)
{
  // A range writes numbered frames; --set writes the render settings' size through the parameters (a whole
  // number into a Float parameter stays a Float).
  const HostRun r = Host("render --demo world --frames 2:3 --set " + Param("render", RDATA_XRES) + "=20 --set " +
                         Param("render", RDATA_YRES) + "=10 -o " + Out("f.exr"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Out("f_0002.exr") + "\n" + Out("f_0003.exr") + "\n");
  EXPECT_EQ(Image(Out("f_0003.exr")).width, 20);
  EXPECT_EQ(Image(Out("f_0002.exr")).height, 10);

  const std::string focus = " --set " + Param("camera", CAMERA_FOCUS) + "=12.5";
  const HostRun editor = Host("render --demo world --editor --size 16x8" + focus + " --set " +
                              Param("tag", PANTORTAG_PROJECTION) + "=0 -o " + Out("e.png"));
  EXPECT_EQ(editor.status, 1);  // the world demo has no camera tag
  EXPECT_NE(editor.err.find("the scene has no tag of type " + std::to_string(ID_PANTORTAG)), std::string::npos) << editor.err;
  const HostRun plain = Host("render --demo world --editor --size 16x8" + focus + " -o " + Out("e.png"));
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(std::filesystem::exists(Out("e.png")));
}

TEST_F(PantorhostRenderTest, QuotedTextGoesInAsAFileName)
{
  // An opaque red mask image over the dome: the file name reaches the render effect's Filename parameter
  hostrt::FloatImage red;
  red.Resize(4, 4);
  for (Int32 y = 0; y < 4; ++y)
    for (Int32 x = 0; x < 4; ++x)
      std::copy_n(std::array<Float32, 4>{1, 0, 0, 1}.data(), 4, red.At(x, y));
  std::string error;
  ASSERT_TRUE(hostrt::WriteImage(red, Out("red.png"), true, &error)) << error;
  const HostRun r = Host("render --demo fulldome --size 16x16 --set " + Param("effect", PANTOR360CAM_MASK) +
                         "=1 --set '" + Param("effect", PANTOR360CAM_MASK_FILE) + "=\"" + Out("red.png") + "\"' -o " +
                         Out("masked.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  const hostrt::FloatImage img = Image(Out("masked.png"));
  for (const Int32 p : {0, 8, 15})
  {
    EXPECT_NEAR(img.At(p, p)[0], 1.0f, 1e-3f);
    EXPECT_NEAR(img.At(p, p)[1], 0.0f, 1e-3f);
  }
}

TEST_F(PantorhostRenderTest, BadInputGivesOneLineAndNoImage)
{
  const std::string png = " -o " + Out("bad.png");
  const struct
  {
    std::string args;
    int status;
    const char* reason;
  } rows[] = {
    {"render " + Out("missing.json") + png, 1, "cannot read scene file"},
    {"render" + png, 2, "a scene file or --demo"},
    {"render --demo nowhere" + png, 2, "unknown demo \"nowhere\""},
    {"render --demo world --set tag.1006" + png, 2, "expected NODE.ID=VALUE"},
    {"render --demo world --set lamp.1=2" + png, 2, "unknown node \"lamp\""},
    {"render --demo world --set tag.x=2" + png, 2, "parameter ID"},
    {"render --demo world --set render.5008=1,2" + png, 2, "x,y,z"},
    {"render --demo world --size 0x5" + png, 2, "expected WxH"},
    {"render --demo world --frames 3:1" + png, 2, "expected A:B"},
    {"render --demo world -o " + Out("bad.jpg"), 2, ".png or .exr"},
    {"viewport" + png, 2, "a scene file or --demo"},
    {"viewport --demo fisheye --view side" + png, 2, "expected perspective, top, front or right"},
    {"viewport --demo fisheye --size 3x" + png, 2, "expected WxH"},
    {"viewport --demo fisheye --set tag.x=2" + png, 2, "parameter ID"},
    {"viewport --demo fisheye -o " + Out("bad.exr"), 2, ".png file"},
    {"viewport " + Out("missing.json") + png, 1, "cannot read scene file"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.args);
    const HostRun r = Host(row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(Out("bad.png")));
}

TEST_F(PantorhostRenderTest, DemoScenesAreWrittenAndRenderAsSceneFiles)
{
  const HostRun r = Host("demo-scenes " + Out("examples"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> titles = {"Fulldome", "Fisheye", "Little Planet", "360 Panorama", "Cylindrical",
                                           "Cubemap"};
  std::string expected;
  for (const std::string& t : titles)
    expected += Out("examples/" + t + ".json") + "\n";
  EXPECT_EQ(r.out, expected);

  // A written scene keeps the preset: the little planet looks down, so its middle is the ground, and the
  // render view's camera is the demo camera.
  const std::string png = Out("planet.png");
  const HostRun planet = Host("render '" + Out("examples/Little Planet.json") + "' --size 21x21 -o " + png);
  ASSERT_EQ(planet.status, 0) << planet.err;
  const hostrt::FloatImage planetImage = Image(png);
  const Float32* middle = planetImage.At(10, 10);
  EXPECT_LT(middle[2], middle[1]);  // ground, not sky
}
}  // namespace
