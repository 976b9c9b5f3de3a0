// The camera tag's viewport preview through the built module: the recorded calls on a view, and one
// picture of it checked against the dome's own projection.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "host_access.h"
#include "host_draw.h"
#include "host_render.h"
#include "tagged_camera_scene.h"
#include "tpantortag.h"

namespace
{
const Vector kPreviewColour(0.8, 0.7, 0.0);

class TagDrawTest : public TaggedCameraScene
{
protected:
  void SetUp() override
  {
    TaggedCameraScene::SetUp();
    // A camera away from the origin and turned, so that world and camera axes differ.
    camera->SetRelPos(Vector(40.0, 150.0, -30.0));
    camera->SetRelRot(Vector(0.4, -0.3, 0.2));
    mg = camera->GetMg();
  }

  // The tag's Draw on view, recorded from an empty record.
  void Draw(BaseDraw& view)
  {
    hostrt::ClearDrawRecords(view);
    BaseDrawHelp help(&view, doc);
    EXPECT_TRUE(tag->GetNodeData<TagData>()->Draw(tag, camera, &view, &help));
  }

  // A point of a record in the camera's axes, centred on the camera.
  Vector Local(const hostrt::DrawRecord& r, const Vector& p) const { return ~mg * (r.state.matrix * p); }

  Matrix mg;
};

Float Width(const hostrt::DrawRecord& r)
{
  return Float(r.state.params.GetData(DRAW_PARAMETER_LINEWIDTH).GetInt32());
}

// The guides: the lines drawn over the scene and the markers, with their world ends.
struct GuideLine
{
  Vector from, to, pen;
  Float width;
  Int32 flags;
};

struct Guides
{
  std::vector<GuideLine> lines;
  std::vector<hostrt::DrawRecord> markers;
};

Guides GuidesOf(const BaseDraw& view)
{
  Guides g;
  for (const hostrt::DrawRecord& r : hostrt::DrawRecords(view))
  {
    if (r.call == hostrt::DrawCall::Sphere)
      g.markers.push_back(r);
    else if (r.call == hostrt::DrawCall::Line && r.flags != 0)
      g.lines.push_back({r.state.matrix * r.points[0], r.state.matrix * r.points[1], r.state.pen, Width(r), r.flags});
  }
  return g;
}

TEST_F(TagDrawTest, NothingIsDrawnForATagOffAnotherPassOrAViewThroughACamera)
{
  SetStereo(true);
  const struct
  {
    const char* name;
    std::function<void(BaseDraw&)> set;
  } rows[] = {
    {"tag off", [this](BaseDraw&) { Tag().SetBool(PANTORTAG_ENABLE, false); }},
    {"highlight pass", [](BaseDraw& v) { hostrt::SetDrawPass(v, DRAWPASS::HIGHLIGHTS); }},
    {"camera link", [this](BaseDraw& v) { v.SetSceneCamera(camera); }},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    BaseDraw view;
    Tag().SetBool(PANTORTAG_ENABLE, true);
    row.set(view);
    Draw(view);
    // Only the view's answers were asked for: nothing drawn, no state changed.
    for (const hostrt::DrawRecord& r : hostrt::DrawRecords(view))
      EXPECT_TRUE(r.call == hostrt::DrawCall::GetDrawPass || r.call == hostrt::DrawCall::HasCameraLink)
        << hostrt::DrawCallName(r.call);
  }
}

TEST_F(TagDrawTest, SurfacesLieAroundTheCameraInItsAxes)
{
  // Pole or cylinder axis, radius and the box of camera-axis extents each surface fills.
  const Float band = 70.0 * std::sin(PI / 4.0);
  const struct
  {
    const char* name;
    std::function<void(BaseContainer&)> set;
    int axis;  // -1: a sphere; else the cylinder's axis
    Float radius;
    Vector lo, hi;
    int ringAxis;  // boundary circles at +-ringAt along this axis; -1: none to look for
    Float ringAt;
  } rows[] = {
    {"fisheye 180: hemisphere in front",
     [](BaseContainer& t) { t.SetFloat(PANTORTAG_FISHEYE_FOV, PI); }, -1, 70.0, Vector(-70, -70, 0),
     Vector(70, 70, 70), -1, 0.0},
    {"fisheye 360: whole sphere", [](BaseContainer& t) { t.SetFloat(PANTORTAG_FISHEYE_FOV, PI2); }, -1, 70.0,
     Vector(-70), Vector(70), -1, 0.0},
    {"panorama: whole sphere, poles on y",
     [](BaseContainer& t) { t.SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_PANORAMA); }, -1, 70.0,
     Vector(-70), Vector(70), -1, 0.0},
    {"panorama band: half a turn in front, latitudes +-45",
     [](BaseContainer& t) {
       t.SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_PANORAMA);
       t.SetBool(PANTORTAG_PANORAMA_CUSTOM, true);
       t.SetFloat(PANTORTAG_PANORAMA_HFOV, PI);
       t.SetFloat(PANTORTAG_PANORAMA_LAT_MIN, -PI / 4.0);
       t.SetFloat(PANTORTAG_PANORAMA_LAT_MAX, PI / 4.0);
     },
     -1, 70.0, Vector(-70, -band, 0), Vector(70, band, 70), 1, band},
    {"cylinder upright",
     [](BaseContainer& t) { t.SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_CYLINDRICAL); }, 1, 100.0,
     Vector(-100, -50, -100), Vector(100, 50, 100), 1, 50.0},
    {"cylinder lying along x",
     [](BaseContainer& t) {
       t.SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_CYLINDRICAL);
       t.SetInt32(PANTORTAG_CYLINDRICAL_ORIENTATION, 1);
     },
     0, 100.0, Vector(-50, -100, -100), Vector(50, 100, 100), 0, 50.0},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_FISHEYE);
    Tag().SetBool(PANTORTAG_PANORAMA_CUSTOM, false);
    Tag().SetInt32(PANTORTAG_CYLINDRICAL_ORIENTATION, 0);
    row.set(Tag());
    BaseDraw view;
    Draw(view);

    Vector lo(1e9), hi(-1e9);
    int lines = 0, quads = 0, rings = 0;
    for (const hostrt::DrawRecord& r : hostrt::DrawRecords(view))
    {
      if (r.call == hostrt::DrawCall::Line)
      {
        ++lines;
        EXPECT_EQ(r.flags, 0);
        EXPECT_EQ(r.state.pen, kPreviewColour);
        EXPECT_EQ(r.state.transparency, 0);
        if (row.ringAxis >= 0 && std::fabs(std::fabs(Local(r, r.points[0])[row.ringAxis]) - row.ringAt) < 1e-6 &&
            std::fabs(std::fabs(Local(r, r.points[1])[row.ringAxis]) - row.ringAt) < 1e-6)
          ++rings;
      }
      else if (r.call == hostrt::DrawCall::Poly)
      {
        ++quads;
        EXPECT_EQ(r.state.transparency, -240);
        EXPECT_FALSE(r.state.depthMask);
        EXPECT_EQ(r.colors.front(), kPreviewColour);
      }
      else
      {
        EXPECT_FALSE(hostrt::IsDrawing(r.call)) << hostrt::DrawCallName(r.call);
        continue;
      }
      for (const Vector& p : r.points)
      {
        const Vector l = Local(r, p);
        Vector across = l;
        if (row.axis >= 0)
          across[row.axis] = 0.0;
        EXPECT_NEAR(across.GetLength(), row.radius, 1e-9);
        for (int k = 0; k < 3; ++k)
        {
          lo[k] = std::min(lo[k], l[k]);
          hi[k] = std::max(hi[k], l[k]);
        }
      }
    }
    EXPECT_GT(lines, 0);
    EXPECT_GT(quads, 0);
    for (int k = 0; k < 3; ++k)
    {
      EXPECT_NEAR(lo[k], row.lo[k], 1e-4) << "axis " << k;
      EXPECT_NEAR(hi[k], row.hi[k], 1e-4) << "axis " << k;
    }
    // A boundary circle is a run of segments at the same latitude or height: at least half a turn of them.
    if (row.ringAxis >= 0)
    {
      EXPECT_GE(rings, 2 * 18);
    }
  }
}

TEST_F(TagDrawTest, CubemapIsAWireBoxAndATranslucentBox)
{
  for (Int32 projection : {Int32(PANTORTAG_PROJECTION_CUBEMAP), Int32(7)})
  {
    SCOPED_TRACE(projection);
    Tag().SetInt32(PANTORTAG_PROJECTION, projection);
    BaseDraw view;
    Draw(view);
    const std::vector<hostrt::DrawRecord> drawn = hostrt::DrawingRecords(view);
    ASSERT_EQ(drawn.size(), 2u);  // no mesh call
    for (size_t i = 0; i < 2; ++i)
    {
      const hostrt::DrawRecord& box = drawn[i];
      EXPECT_EQ(box.call, hostrt::DrawCall::Box);
      EXPECT_EQ(box.size, Vector(70.0));
      EXPECT_EQ(box.boxMatrix, Matrix());
      EXPECT_EQ(box.state.matrix, mg);
      EXPECT_EQ(box.color, kPreviewColour);
      EXPECT_EQ(box.wire, i == 0);
      EXPECT_EQ(box.state.transparency, i == 0 ? 0 : -240);
      EXPECT_EQ(box.state.depthMask, i == 0);
    }
  }
}

TEST_F(TagDrawTest, ViewStateIsRestoredWhateverTheProjection)
{
  SetStereo(true);  // the guides change the line width too
  for (Int32 projection : {0, 1, 2, 3})
    for (bool preset : {false, true})
    {
      SCOPED_TRACE(testing::Message() << "projection " << projection << (preset ? ", parameters set" : ""));
      Tag().SetInt32(PANTORTAG_PROJECTION, projection);
      BaseDraw view;
      if (preset)
      {
        view.SetDrawParam(DRAW_PARAMETER_LINEWIDTH, GeData(Float(2.5)));
        view.SetDrawParam(DRAW_PARAMETER_SETZ, GeData(Int32(3)));
      }
      const GeData width = view.GetDrawParam(DRAW_PARAMETER_LINEWIDTH);
      const GeData setz = view.GetDrawParam(DRAW_PARAMETER_SETZ);
      Draw(view);
      EXPECT_EQ(view.GetDrawParam(DRAW_PARAMETER_LINEWIDTH), width);
      EXPECT_EQ(view.GetDrawParam(DRAW_PARAMETER_SETZ), setz);
      EXPECT_TRUE(HostAccess::State(view).current.depthMask);
      EXPECT_EQ(HostAccess::State(view).current.transparency, 0);
    }
}

TEST_F(TagDrawTest, NoGuidesWithoutStereoOrViewingDirection)
{
  for (bool stereo : {false, true})
  {
    SCOPED_TRACE(stereo ? "stereo on, direction off" : "stereo off, direction on");
    SetStereo(stereo);
    Tag().SetBool(PANTORTAG_STEREO_DIRECTION, !stereo);
    BaseDraw view;
    Draw(view);
    const Guides g = GuidesOf(view);
    EXPECT_TRUE(g.lines.empty());
    EXPECT_TRUE(g.markers.empty());
  }
}

TEST_F(TagDrawTest, GuidesWithoutSeparationAreMarkersAndDirectionsOnly)
{
  SetStereo(true);
  Tag().SetFloat(PANTORTAG_STEREO_EYE_SEPARATION, 0.0);
  BaseDraw view;
  Draw(view);
  const Guides g = GuidesOf(view);
  ASSERT_EQ(g.markers.size(), 3u);
  const Vector colours[3] = {Vector(1, 1, 1), Vector(1, 0, 0), Vector(0, 1, 1)};
  for (size_t i = 0; i < 3; ++i)
  {
    EXPECT_EQ(g.markers[i].color, colours[i]);
    EXPECT_EQ(g.markers[i].size, Vector(5.0));
    // Eyes without separation sit at the camera.
    EXPECT_NEAR((g.markers[i].state.matrix * g.markers[i].points[0] - mg.off).GetLength(), 0.0, 1e-9);
  }
  ASSERT_EQ(g.lines.size(), 3u);  // the camera's and each eye's direction; no zero parallax
  for (const GuideLine& l : g.lines)
  {
    EXPECT_EQ(l.width, 5.0);
    EXPECT_NEAR((l.to - l.from).GetLength(), 20.0, 1e-9);
    EXPECT_NEAR(Dot((l.to - l.from).GetNormalized(), mg.v3), 1.0, 1e-12);
  }
}

// Eyes 6.5 apart converging at 1000, in every build: the line flag is the build's own.
class TagDrawGuidesTest : public TagDrawTest, public ::testing::WithParamInterface<std::pair<int, Int32>>
{
protected:
  int HostVersion() const override { return GetParam().first; }
};

TEST_P(TagDrawGuidesTest, ConvergingEyesMeetAtTheZeroParallaxPoint)
{
  const Int32 noClip = GetParam().second;
  SetStereo(true);
  Tag().SetFloat(PANTORTAG_STEREO_EYE_SEPARATION, 6.5);
  Tag().SetInt32(PANTORTAG_STEREO_CONVERGE, 1);
  Tag().SetFloat(PANTORTAG_STEREO_ZERO_PARALLAX, 1000.0);
  Tag().SetFloat(PANTORTAG_CYLINDRICAL_RADIUS, 100.0);
  // The viewing direction at longitude 0 is the camera's z; a dome master's guides are turned back a quarter
  // about x, so that it becomes the camera's -y. Looking 30 degrees to the right turns a dome's eyes by 45
  // degrees about the camera's z (offset mode 2), off the line across the viewing direction. The cross
  // line is half the preview radius.
  const Float s30 = 0.5, c30 = std::sqrt(0.75), c45 = std::sqrt(0.5);
  const struct
  {
    const char* name;
    Int32 projection;
    Int32 fulldome;
    Float longitude;
    Vector direction;
    Vector eyeAxis;  // from the left eye to the right one
    Float crossLength;
  } rows[] = {
    {"fisheye", PANTORTAG_PROJECTION_FISHEYE, 0, 0.0, mg.v3, mg.v1, 35.0},
    {"dome master", PANTORTAG_PROJECTION_FISHEYE, 1, 0.0, -mg.v2, mg.v1, 35.0},
    {"dome master looking right", PANTORTAG_PROJECTION_FISHEYE, 1, PI / 6.0, mg.v1 * s30 - mg.v2 * c30,
     (mg.v1 + mg.v2) * c45, 35.0},
    {"cylinder of radius 100", PANTORTAG_PROJECTION_CYLINDRICAL, 0, 0.0, mg.v3, mg.v1, 50.0},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    Tag().SetInt32(PANTORTAG_PROJECTION, row.projection);
    Tag().SetInt32(PANTORTAG_FISHEYE_FULLDOME, row.fulldome);
    Tag().SetFloat(PANTORTAG_STEREO_DIRECTION_LON, row.longitude);
    BaseDraw view;
    Draw(view);
    const Guides g = GuidesOf(view);
    const Vector zero = mg.off + row.direction * 1000.0;

    // Markers: the camera's, then the left (red) and the right (cyan) eye.
    ASSERT_EQ(g.markers.size(), 3u);
    const Vector eyes[2] = {mg.off - row.eyeAxis * 3.25, mg.off + row.eyeAxis * 3.25};
    EXPECT_NEAR((g.markers[0].state.matrix * Vector() - mg.off).GetLength(), 0.0, 1e-9);
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR((g.markers[1 + i].state.matrix * Vector() - eyes[i]).GetLength(), 0.0, 1e-9) << "eye " << i;

    ASSERT_EQ(g.lines.size(), 8u);
    int crossLines = 0;
    Vector firstCross;
    for (const GuideLine& l : g.lines)
    {
      EXPECT_EQ(l.flags, noClip);
      const Vector along = l.to - l.from;
      if (l.pen == Vector(255.0, 255.0, 255.0))
      {
        // Half of the cross line: from the zero-parallax point, across the view, the halves opposed.
        EXPECT_NEAR((l.from - zero).GetLength(), 0.0, 1e-9);
        EXPECT_NEAR(along.GetLength(), row.crossLength, 1e-9);
        EXPECT_NEAR(Dot(along.GetNormalized(), row.direction), 0.0, 1e-9);
        EXPECT_EQ(l.width, 1.0);
        if (crossLines++ == 0)
        {
          firstCross = along;
        }
        else
        {
          EXPECT_NEAR(Dot(along.GetNormalized(), firstCross.GetNormalized()), -1.0, 1e-9);
        }
        continue;
      }
      const int eye = l.pen == Vector(1, 0, 0) ? 0 : (l.pen == Vector(0, 1, 1) ? 1 : -1);
      EXPECT_NEAR((l.from - (eye < 0 ? mg.off : eyes[eye])).GetLength(), 0.0, 1e-9);
      if (l.width == 5.0)
      {
        EXPECT_NEAR(along.GetLength(), 20.0, 1e-9);
        EXPECT_GT(Dot(along.GetNormalized(), row.direction), 0.99999);
      }
      else
      {
        // The thin line from the camera and from each eye is as long as their distance to the zero-parallax
        // point; it ends there where the eye sits across the viewing direction (the toe-in is aimed from
        // that position).
        EXPECT_EQ(l.width, 1.0);
        EXPECT_NEAR(along.GetLength(), (zero - l.from).GetLength(), 1e-9);
        if (std::fabs(Dot(row.eyeAxis, row.direction)) < 1e-12)
        {
          EXPECT_NEAR((l.to - zero).GetLength(), 0.0, 1e-6);
        }
      }
    }
    EXPECT_EQ(crossLines, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, TagDrawGuidesTest,
                         ::testing::Values(std::pair<int, Int32>{20, 1}, std::pair<int, Int32>{21, 1},
                                           std::pair<int, Int32>{23, NOCLIP_D}),
                         [](const auto& build) {
                           std::string name = "R";
                           return name += std::to_string(build.param.first);
                         });

TEST_F(TagDrawTest, GuidesBringBackAMissingRenderEffect)
{
  SetStereo(true);
  RenderData* rd = doc->GetActiveRenderData();
  BaseVideoPost::Free(effect);
  ASSERT_EQ(rd->GetFirstVideoPost(), nullptr);
  BaseDraw view;
  Draw(view);
  const BaseVideoPost* added = rd->GetFirstVideoPost();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetType(), ID_PANTOR360CAM);
  EXPECT_EQ(added->GetNext(), nullptr);
  EXPECT_EQ(GuidesOf(view).markers.size(), 3u);  // the new effect renders two eyes
}

// The dome of a 180-degree fisheye, drawn alone on black and seen from outside: the preview colour covers
// exactly the pixels whose ray meets the front half of the sphere of radius 70 around the camera.
TEST_F(TagDrawTest, PictureShowsTheDomeWhereItProjects)
{
  Tag().SetFloat(PANTORTAG_FISHEYE_FOV, PI);
  BaseDraw view;
  Draw(view);

  hostrt::ViewCamera eye;
  eye.width = 240;
  eye.height = 180;
  eye.focal = 200.0;
  eye.background = Vector(0.0);
  const Vector from = mg.off + mg.v3 * 150.0 + mg.v1 * 120.0 + mg.v2 * 90.0;
  const Vector z = (mg.off + mg.v3 * 20.0 - from).GetNormalized();
  const Vector x = Cross(Vector(0, 1, 0), z).GetNormalized();
  eye.mg = Matrix(from, x, Cross(z, x), z);

  const std::string png = (std::filesystem::temp_directory_path() /
                           ("pantor-dome-" + std::to_string(::getpid()) + ".png")).string();
  std::string error;
  ASSERT_TRUE(hostrt::RasteriseDrawRecords(hostrt::DrawRecords(view), eye, png, &error)) << error;
  hostrt::FloatImage image;
  ASSERT_TRUE(hostrt::ReadImage(png, image, &error)) << error;
  std::filesystem::remove(png);
  ASSERT_EQ(image.width, eye.width);

  // Whether the ray through image point (px, py) meets the dome.
  auto meetsDome = [&](double px, double py) {
    const Vector d = (eye.mg.v1 * ((px - eye.width * 0.5) / eye.focal) - eye.mg.v2 * ((py - eye.height * 0.5) / eye.focal) +
                      eye.mg.v3)
                       .GetNormalized();
    const Vector o = eye.mg.off - mg.off;
    const Float b = Dot(o, d), c = o.GetSquaredLength() - 70.0 * 70.0, disc = b * b - c;
    if (disc < 0.0)
      return false;
    for (const Float t : {-b - std::sqrt(disc), -b + std::sqrt(disc)})
      if (t > 0.0 && Dot(o + d * t, mg.v3) >= 0.0)
        return true;
    return false;
  };
  int inside = 0, outside = 0;
  for (int py = 0; py < image.height; ++py)
    for (int px = 0; px < image.width; ++px)
    {
      // Pixels within 2.5 pixels of the outline are left out: lines and edges are smoothed there.
      const bool centre = meetsDome(px + 0.5, py + 0.5);
      bool same = true;
      for (double dy : {-2.5, 0.0, 2.5})
        for (double dx : {-2.5, 0.0, 2.5})
          same = same && meetsDome(px + 0.5 + dx, py + 0.5 + dy) == centre;
      if (!same)
        continue;
      const Float32* p = image.At(px, py);
      if (centre)
      {
        ++inside;
        EXPECT_GE(p[0], 3.0f / 255.0f) << px << "," << py;  // the faint yellow skin at least
        EXPECT_GE(p[0], p[1]) << px << "," << py;
        EXPECT_LE(p[2], 1.0f / 255.0f) << px << "," << py;
      }
      else
      {
        ++outside;
        EXPECT_EQ(p[0] + p[1] + p[2], 0.0f) << px << "," << py;
      }
    }
  EXPECT_GT(inside, 5000);
  EXPECT_GT(outside, 5000);
}
}  // namespace
