// The custom lens: rays of every projection, edge margin, stereo shift and the pixel mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "full_frame_lens.h"
#include "lens.h"
#include "projection.h"

namespace
{
ImageRect Rect(Float x1, Float y1, Float x2, Float y2)
{
  return ImageRect::FromCorners(x1, y1, x2, y2);
}

void ExpectNear(const Vector& a, const Vector& b, double tol = 1e-9)
{
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

LensRay Ray(const LensState& lens, Float x, Float y)
{
  LensRay ray;
  EXPECT_TRUE(ComputeLensRay(lens, x, y, ray));
  return ray;
}

TEST(Lens, InactiveLensLeavesTheRayAlone)
{
  LensState lens = FullFrameLens(LensProjection::Fisheye, 100, 100);
  lens.active = false;
  LensRay ray{Vector(1, 2, 3), Vector(4, 5, 6)};
  EXPECT_FALSE(ComputeLensRay(lens, 50, 50, ray));
  EXPECT_EQ(ray.origin, Vector(1, 2, 3));
  EXPECT_FALSE(IsMaskedPixel(lens, 0, 0));
}

TEST(Lens, FisheyeCentreLooksAlongTheCameraAxis)
{
  LensState lens = FullFrameLens(LensProjection::Fisheye, 101, 101);
  lens.camera = MatrixMove(Vector(5, 6, 7)) * MatrixRotY(PI05);
  const LensRay ray = Ray(lens, 50, 50);
  ExpectNear(ray.origin, Vector(5, 6, 7));
  ExpectNear(ray.direction, lens.camera.TransformVector(Vector(0, 0, 1)));
  // The top edge looks up with a 180-degree field of view.
  ExpectNear(Ray(lens, 50, 0).direction, lens.camera.TransformVector(Vector(0, 1, 0)));
}

TEST(Lens, FisheyeClipFollowsTheMaskMode)
{
  LensState lens = FullFrameLens(LensProjection::Fisheye, 101, 101);
  for (Int32 mask : {0, 1, 2})
  {
    lens.maskMode = mask;
    const LensRay corner = Ray(lens, 0, 0);
    EXPECT_EQ(corner.direction.IsZero(), mask != 2) << mask;
  }
  lens.maskMode = 0;
  EXPECT_TRUE(IsMaskedPixel(lens, 0, 0));
  EXPECT_FALSE(IsMaskedPixel(lens, 50, 50));
  EXPECT_FALSE(IsMaskedPixel(lens, 100, 50));  // on the circle
  lens.maskMode = 1;
  EXPECT_FALSE(IsMaskedPixel(lens, 0, 0));
}

TEST(Lens, EdgeMarginUsesTenPixelSizes)
{
  LensState lens = FullFrameLens(LensProjection::Panorama, 1000, 500);
  EXPECT_FALSE(Ray(lens, -9, 250).direction.IsZero());
  EXPECT_TRUE(Ray(lens, -10.1, 250).direction.IsZero());
  EXPECT_TRUE(Ray(lens, 500, 511).direction.IsZero());
}

TEST(Lens, PanoramaMapsTheFullSphere)
{
  LensState lens = FullFrameLens(LensProjection::Panorama, 1001, 501);
  struct Row
  {
    Float x, y;
    Vector direction;
  } rows[] = {
    {500, 250, Vector(0, 0, 1)},     // centre: straight ahead
    {750, 250, Vector(1, 0, 0)},     // three quarters: right
    {250, 250, Vector(-1, 0, 0)},    // one quarter: left
    {0, 250, Vector(0, 0, -1)},      // seam: behind
    {500, 0, Vector(0, 1, 0)},       // top: up
    {500, 500, Vector(0, -1, 0)},    // bottom: down
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(::testing::Message() << row.x << "," << row.y);
    ExpectNear(Ray(lens, row.x, row.y).direction, row.direction);
  }
}

TEST(Lens, PanoramaCustomRangeLimitsFieldAndLatitudes)
{
  LensState lens = FullFrameLens(LensProjection::Panorama, 1001, 501);
  // 180 degrees across, latitudes -45..+45 degrees.
  lens.customRange = true;
  lens.rangeStart = 0.25;
  lens.rangeEnd = 0.75;
  lens.rangeLow = MapRange(-PI / 4, -PI05, PI05, 0, 1, false);
  lens.rangeHigh = MapRange(PI / 4, -PI05, PI05, 0, 1, false);
  ExpectNear(Ray(lens, 0, 250).direction, Vector(-1, 0, 0));
  ExpectNear(Ray(lens, 1000, 250).direction, Vector(1, 0, 0));
  const Vector top = Ray(lens, 500, 0).direction;
  EXPECT_NEAR(std::asin(top.y), PI / 4, 1e-9);
  // With the custom range off the same settings are ignored.
  lens.customRange = false;
  ExpectNear(Ray(lens, 500, 0).direction, Vector(0, 1, 0));
}

TEST(Lens, CylinderOriginsSlideAlongItsAxis)
{
  LensState lens = FullFrameLens(LensProjection::Cylindrical, 1001, 101);
  lens.rangeStart = 0.0;
  lens.rangeEnd = 1.0;
  lens.cylinderHeight = 100.0;
  // Upright: rows from +50 at the top to -50 at the bottom, all rays horizontal.
  ExpectNear(Ray(lens, 500, 0).origin, Vector(0, 50, 0));
  ExpectNear(Ray(lens, 500, 100).origin, Vector(0, -50, 0));
  ExpectNear(Ray(lens, 500, 37).direction, Vector(0, 0, 1));
  ExpectNear(Ray(lens, 750, 37).direction, Vector(1, 0, 0));
  // Turned: columns from -50 to +50 along the camera's X axis.
  lens.cylinderTurned = true;
  ExpectNear(Ray(lens, 0, 50).origin, Vector(-50, 0, 0));
  ExpectNear(Ray(lens, 1000, 50).origin, Vector(50, 0, 0));
  EXPECT_NEAR(Ray(lens, 1000, 50).direction.x, 0.0, 1e-9);
}

TEST(Lens, CubeFacesLookAlongTheirAxes)
{
  LensState lens = FullFrameLens(LensProjection::Cubemap, 101, 101);
  const Vector centre[] = {Vector(-1, 0, 0), Vector(1, 0, 0), Vector(0, -1, 0),
                           Vector(0, 1, 0),  Vector(0, 0, -1), Vector(0, 0, 1)};
  for (Int32 face = 0; face < 6; ++face)
  {
    SCOPED_TRACE(face);
    lens.face.face = face;
    ExpectNear(Ray(lens, 50, 50).direction, centre[face]);
    // Each face spans 90 degrees: the corners are 54.7 degrees off the axis.
    const Vector corner = Ray(lens, 0, 0).direction;
    EXPECT_NEAR(std::acos(Dot(corner, centre[face])), std::acos(1.0 / std::sqrt(3.0)), 1e-9);
  }
  // The front face's top edge is up, the left face's right edge meets the front.
  lens.face.face = 5;
  EXPECT_GT(Ray(lens, 50, 0).direction.y, 0.0);
  lens.face.face = 0;
  ExpectNear(Ray(lens, 100, 50).direction, Vector(-1, 0, 1).GetNormalized());
  lens.face.face = -1;
  EXPECT_TRUE(Ray(lens, 50, 50).direction.IsZero());
}

TEST(Lens, StereoShiftMovesEachEyeHalfTheShiftAndWraps)
{
  LensState lens = FullFrameLens(LensProjection::Panorama, 2000, 1000);
  lens.stereo = true;
  lens.stereoShift = 20;
  for (Int32 eye : {0, 1})
  {
    lens.eye.face = eye;
    Vector uvw(0.5, 0.5, 0);
    ComputeRayDirection(lens, uvw);
    EXPECT_NEAR(uvw.x, 0.5 + (eye == 0 ? -0.005 : 0.005), 1e-6) << eye;
  }
  lens.eye.face = 0;
  Vector seam(0.001, 0.5, 0);
  ComputeRayDirection(lens, seam);
  EXPECT_NEAR(seam.x, 0.996, 1e-6);
}

TEST(Lens, StereoRaysStartAtTheEye)
{
  LensState lens = FullFrameLens(LensProjection::Panorama, 1001, 501);
  SetStereoEye(lens, 1, 1, 0.0);
  // Looking right, the right eye sits behind the camera; looking ahead, to its right.
  ExpectNear(Ray(lens, 750, 250).origin, Vector(0, 0, -3.25));
  ExpectNear(Ray(lens, 500, 250).origin, Vector(3.25, 0, 0));
}

TEST(Lens, EditorPreviewMasksTheLetterbox)
{
  LensState lens = FullFrameLens(LensProjection::Panorama, 1920, 1080);
  lens.editorPreview = true;
  lens.eye.rect = Rect(420, 0, 1499, 1079);
  EXPECT_TRUE(IsMaskedPixel(lens, 100, 500));
  EXPECT_FALSE(IsMaskedPixel(lens, 420, 500));
  EXPECT_TRUE(IsMaskedPixel(lens, 1500, 500));
}
// A channel's area inside a larger frame: a sample position gets a ray exactly when its (u, v) across the
// area lies within the edge margin, on either side of each edge and for areas one pixel across.
TEST(Lens, RaysEndWhereTheEdgeMarginEndsAroundAnArea)
{
  for (const ImageRect& area : {Rect(37, 11, 60, 40), Rect(500, 300, 500, 300), Rect(0, 0, 4095, 1535)})
  {
    LensState lens = FullFrameLens(LensProjection::Cubemap, 4096, 3072);
    lens.area = area;
    lens.pixelSize = Vector(double(1.0f / float(area.width)), double(1.0f / float(area.height)), 0.0);
    SetLensReach(lens);
    const Float spanX = Float(std::max(area.width - 1, 1)), spanY = Float(std::max(area.height - 1, 1));
    const Float mu = lens.edgeMargin * lens.pixelSize.x, mv = lens.edgeMargin * lens.pixelSize.y;
    // Positions in quarter pixels over the margin and a few pixels beyond it, around every edge.
    for (Float x = area.start.x - 14.0; x <= area.end.x + 14.0; x += 0.25)
      for (Float y : {area.start.y - 12.0, area.start.y - 10.0, area.start.y, area.end.y, area.end.y + 10.0,
                      area.end.y + 10.25})
      {
        const Float u = (x - area.start.x) / spanX, v = (y - area.start.y) / spanY;
        const bool inside = u >= -mu && u <= 1.0 + mu && v >= -mv && v <= 1.0 + mv;
        EXPECT_EQ(!Ray(lens, x, y).direction.IsZero(), inside) << "area " << area.width << " x " << x << " y " << y;
      }
  }
}
}  // namespace
