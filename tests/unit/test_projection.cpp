/*
 * Tests the projection helpers: range mapping and interpolation, angle wrapping, the fisheye and
 * equirectangular mappings between image uv and unit directions, and two readers of tag settings.
 * Most tests are tables whose rows go through one function and are compared with tight tolerances,
 * the row being printed on failure. The round-trip tests send a grid of uv points through a
 * forward map and back. They pin down that the reverse maps are not plain inverses: the fisheye
 * reverse mirrors v, and the equirectangular reverse also adds a quarter turn to u. The tag tests
 * build a BaseContainer with chosen ids, or none, and check what the reader returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// The description header shares its name with the tag class header in source/.
#include "tpantortag.h"
#include "c4d_basecontainer.h"
#include "projection.h"

namespace
{
// Tolerance for results that are exact up to double rounding.
constexpr Float kEps = 1e-12;

// Compares the components one by one so a failure names the axis; what labels the check in the
// failure message.
void ExpectNear(const Vector& got, const Vector& want, Float eps, const char* what)
{
  EXPECT_NEAR(got.x, want.x, eps) << what;
  EXPECT_NEAR(got.y, want.y, eps) << what;
  EXPECT_NEAR(got.z, want.z, eps) << what;
}

// The cosine is clamped to [-1, 1] because rounding can push it just past 1 for parallel vectors,
// where acos would return NaN.
Float AngleBetween(const Vector& a, const Vector& b)
{
  return std::acos(std::clamp(Dot(a, b) / (a.GetLength() * b.GetLength()), -1.0, 1.0));
}

// ---------------------------------------------------------------------------------------------
// Range maths

TEST(MapRange, MapsLinearlyAndClampsInEitherOrder)
{
  // Each row is value, input range, output range, clamp flag, expected result. For example, 2 in
  // [0, 1] to [10, 20] gives 10 + 2 * 10 = 30, or 20 when clamped. With the output range reversed
  // to [20, 10] it gives 0 and clamps to 10, so clamping uses the smaller end, whichever comes
  // first. A reversed input range [1, 0] puts 0.25 three quarters along, at 17.5. Spans below
  // kMapRangeMinSpan return outMin.
  const struct { Float x, inMin, inMax, outMin, outMax; Bool clamp; Float want; } rows[] = {
    {7.0, 3.0, 3.0, 5.0, 9.0, false, 5.0},      // empty input span: outMin
    {7.0, 0.0, 1e-8, 5.0, 9.0, true, 5.0},      // span below 2^-23: outMin
    {2.0, 0.0, 1.0, 10.0, 20.0, false, 30.0},
    {2.0, 0.0, 1.0, 10.0, 20.0, true, 20.0},
    {-1.0, 0.0, 1.0, 10.0, 20.0, true, 10.0},
    {0.25, 0.0, 1.0, 10.0, 20.0, true, 12.5},
    {2.0, 0.0, 1.0, 20.0, 10.0, false, 0.0},
    {2.0, 0.0, 1.0, 20.0, 10.0, true, 10.0},
    {-1.0, 0.0, 1.0, 20.0, 10.0, true, 20.0},
    {0.25, 0.0, 1.0, 20.0, 10.0, true, 17.5},
    {0.25, 1.0, 0.0, 10.0, 20.0, false, 17.5},  // reversed input range
    {kMapRangeMinSpan, 0.0, kMapRangeMinSpan, 1.0, 3.0, false, 3.0},  // a span of exactly 2^-23 still maps
    {1e-7, 0.0, 0.99 * kMapRangeMinSpan, 1.0, 3.0, false, 1.0},
  };
  // The streamed message prints the row's values, so a failing row can be identified.
  for (const auto& r : rows)
    EXPECT_DOUBLE_EQ(MapRange(r.x, r.inMin, r.inMax, r.outMin, r.outMax, r.clamp), r.want)
      << r.x << " [" << r.inMin << ", " << r.inMax << "] -> [" << r.outMin << ", " << r.outMax << "] clamp " << r.clamp;
}

TEST(MapRange, LerpRunsFromAToB)
{
  EXPECT_EQ(Lerp(2.0, 6.0, 0.0), 2.0);
  EXPECT_EQ(Lerp(2.0, 6.0, 1.0), 6.0);
  // A quarter of the way from 2 to 6 is 2 + 0.25 * 4 = 3.
  EXPECT_EQ(Lerp(2.0, 6.0, 0.25), 3.0);
}

TEST(WrapAngle, WrapsIntoZeroToTwoPi)
{
  // For example, -pi/2 becomes 3pi/2 and both 7pi and -5pi become pi. For -1e-20, adding 2pi
  // rounds to exactly 2pi, and the range checks below require that result to come back as 0.
  const struct { Float in, want; } rows[] = {
    {-PI05, 3.0 * PI05}, {PI2, 0.0}, {7.0 * PI, PI}, {0.0, 0.0}, {PI, PI},
    {-PI2, 0.0},         {-5.0 * PI, PI},            {-1e-20, 0.0},  // rounds to 2pi: that is 0
  };
  for (const auto& r : rows)
  {
    const Float got = WrapAngle(r.in);
    EXPECT_NEAR(got, r.want, 1e-12) << r.in;
    EXPECT_GE(got, 0.0) << r.in;
    EXPECT_LT(got, PI2) << r.in;
  }
  // NaN passes through rather than being mapped into the range.
  EXPECT_TRUE(std::isnan(WrapAngle(std::numeric_limits<Float>::quiet_NaN())));
}

TEST(WrapAngle, WrapAnglesLeavesZ)
{
  // Only x and y are wrapped; z of -7 is returned as given.
  const Vector v = WrapAngles(Vector(-PI05, 5.0 * PI, -7.0));
  ExpectNear(v, Vector(3.0 * PI05, PI, -7.0), 1e-12, "WrapAngles");
}

// ---------------------------------------------------------------------------------------------
// Image circle and fisheye

TEST(IsOutsideCircle, OnTheCircleIsInside)
{
  // The circle is centred on (0.5, 0.5) with radius 0.5 in uv, and points on the rim such as (1,
  // 0.5) count as inside. The corners lie at distance 0.707 and are outside, as is 1.0001, which
  // is just past the rim.
  const struct { Float u, v; Bool outside; } rows[] = {
    {0.5, 0.5, false}, {0.0, 0.0, true}, {1.0, 0.5, false}, {0.5, 0.0, false},
    {0.0, 0.5, false}, {0.5, 1.0, false}, {1.0, 1.0, true},  {1.0001, 0.5, true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(IsOutsideCircle(Vector(r.u, r.v, 0.0)), r.outside) << r.u << ", " << r.v;
}

TEST(FisheyeUVToDirection, MapsCentreEdgeAndTop)
{
  // The z of the input uv (7.0) plays no part. At a field of view of pi the rim lies 90 degrees
  // off the axis, so the right edge maps to +x. At 2pi it lies 180 degrees off, giving (0, 0, -1).
  // The centre is +z for any field of view, and a clipped corner returns the zero vector.
  const struct { Float u, v, fov; Bool clip; Vector want; } rows[] = {
    {0.5, 0.5, PI, true, {0, 0, 1}},
    {0.5, 0.5, 0.3, false, {0, 0, 1}},
    {1.0, 0.5, PI, true, {1, 0, 0}},
    {0.0, 0.5, PI, true, {-1, 0, 0}},
    {0.5, 0.0, PI, true, {0, 1, 0}},     // top of the image is +y
    {0.5, 1.0, PI, true, {0, -1, 0}},
    {0.5, 0.0, PI2, true, {0, 0, -1}},   // a 360-degree fisheye's rim looks back
    {0.0, 0.0, PI, true, {0, 0, 0}},     // r = 1.414 is clipped: no ray
  };
  for (const auto& r : rows)
    ExpectNear(FisheyeUVToDirection(Vector(r.u, r.v, 7.0), r.fov, r.clip), r.want, kEps, "fisheye row");
}

TEST(FisheyeUVToDirection, ClipsOnlyBeyondRadius101)
{
  // Just beyond the circle, inside 1.01: still a ray, from the same formula.
  const Vector inside = FisheyeUVToDirection(Vector(1.004, 0.5, 0.0), PI, true);
  // With r measured in circle radii, u = 1.004 gives r = 0.504 / 0.5 = 1.008, and the angle r *
  // fov / 2 = 1.008 * pi/2 still follows the same formula. At u = 1.006, r = 1.012 is beyond 1.01,
  // so the result is clipped to zero.
  EXPECT_NEAR(AngleBetween(inside, Vector(0, 0, 1)), PI05 * 1.008, 1e-12);
  EXPECT_TRUE(FisheyeUVToDirection(Vector(1.006, 0.5, 0.0), PI, true).IsZero());

  // Without clip the corner still gets a direction: 127.3 degrees from the axis.
  const Vector corner = FisheyeUVToDirection(Vector(0.0, 0.0, 0.0), PI, false);
  // At the unclipped corner r = sqrt(2), and sqrt(2) * 90 degrees = 127.28 degrees.
  EXPECT_NEAR(AngleBetween(corner, Vector(0, 0, 1)) * 180.0 / PI, 127.28, 0.01);
  EXPECT_NEAR(corner.GetLength(), 1.0, kEps);
}

TEST(FisheyeUVToDirection, ReverseMappingReturnsMirroredV)
{
  // The grid holds cell centres from 0.05 to 0.95 in steps of 0.1, tried at three fields of view;
  // points outside the circle are skipped. The reverse map returns v as 1 - v and z as 0.5.
  for (const Float fov : {PI, 0.5 * PI, 3.5})
    for (Float u = 0.05; u < 1.0; u += 0.1)
      for (Float v = 0.05; v < 1.0; v += 0.1)
      {
        const Vector uv(u, v, 0.0);
        if (IsOutsideCircle(uv))
          continue;
        const Vector d = FisheyeUVToDirection(uv, fov, true);
        ASSERT_NEAR(d.GetLength(), 1.0, kEps);
        ExpectNear(DirectionToFisheyeUV(d, fov), Vector(u, 1.0 - v, 0.5), 1e-9, "fisheye round trip");
      }
  // The 180-degree variants must equal the general functions at a field of view of pi exactly,
  // with tolerance 0.
  ExpectNear(Fisheye180UVToDirection(Vector(0.2, 0.3, 0.0), true),
             FisheyeUVToDirection(Vector(0.2, 0.3, 0.0), PI, true), 0.0, "180 variant");
  ExpectNear(DirectionToFisheye180UV(Vector(0.3, -0.4, 0.5)), DirectionToFisheyeUV(Vector(0.3, -0.4, 0.5), PI), 0.0,
             "180 reverse variant");
}

// ---------------------------------------------------------------------------------------------
// Equirectangular

TEST(EquirectUVToDirection, MapsPolesAndEquator)
{
  // At the equator, u = 0.5 faces -y, 0.75 faces +x and 0.25 faces -x, while u = 0 and u = 1 both
  // face +y at the seam. The row v = 0 is the +z pole and v = 1 the -z pole for any u. The input z
  // of 9 is ignored.
  const struct { Float u, v; Vector want; } rows[] = {
    {0.5, 0.5, {0, -1, 0}}, {0.75, 0.5, {1, 0, 0}}, {0.25, 0.5, {-1, 0, 0}}, {0.0, 0.5, {0, 1, 0}},
    {1.0, 0.5, {0, 1, 0}},  {0.3, 0.0, {0, 0, 1}},  {0.3, 1.0, {0, 0, -1}},
  };
  for (const auto& r : rows)
    ExpectNear(EquirectUVToDirection(Vector(r.u, r.v, 9.0)), r.want, kEps, "equirect row");
}

TEST(DirectionToEquirectUV, MapsAxesAndPoles)
{
  // These are not inverses of the forward rows: (0, -1, 0) came from u = 0.5 but returns u = 0.75,
  // and +x returns 1.0 rather than 0. The poles return u = 0.25, with +z at v = 1. A z slightly
  // above 1 must give the pole instead of the NaN that an inverse sine or cosine would give.
  const struct { Vector d; Vector want; } rows[] = {
    {{0, -1, 0}, {0.75, 0.5, 0}}, {{1, 0, 0}, {1.0, 0.5, 0}}, {{0, 1, 0}, {0.25, 0.5, 0}},
    {{-1, 0, 0}, {0.5, 0.5, 0}},  {{0, 0, 1}, {0.25, 1.0, 0}}, {{0, 0, -1}, {0.25, 0.0, 0}},
    {{0, 0, 1.0000001}, {0.25, 1.0, 0}},  // a z just over 1 is the pole, not a NaN
  };
  for (const auto& r : rows)
    ExpectNear(DirectionToEquirectUV(r.d), r.want, kEps, "equirect reverse row");
}

TEST(DirectionToEquirectUV, ReturnsAQuarterTurnAndMirroredV)
{
  // u stays off 0.75, whose image u + 0.25 = 1 sits on the seam.
  for (Float u = 0.03; u < 1.0; u += 0.1)
    for (Float v = 0.1; v < 0.95; v += 0.1)
    {
      const Vector d = EquirectUVToDirection(Vector(u, v, 0.0));
      ASSERT_NEAR(d.GetLength(), 1.0, kEps);
      const Vector back = DirectionToEquirectUV(d);
      // The expected u is u + 0.25 wrapped into (0, 1]; for example, 0.83 gives 1.08, which
      // becomes 0.08.
      const Float wantU = u + 0.25 > 1.0 ? u + 0.25 - 1.0 : u + 0.25;
      ExpectNear(back, Vector(wantU, 1.0 - v, 0.0), 1e-9, "equirect round trip");
      EXPECT_GT(back.x, 0.0);
      EXPECT_LE(back.x, 1.0);
    }
}

// ---------------------------------------------------------------------------------------------
// Tag settings

TEST(TagSettings, FulldomeNeedsFisheyeAndSwitchAtOne)
{
  // Only the fisheye projection with the fulldome entry exactly 1 counts; a value of 2 does not,
  // nor does any other projection with 1.
  const struct { Int32 projection, fulldome; Bool want; } rows[] = {
    {PANTORTAG_PROJECTION_FISHEYE, 1, true},
    {PANTORTAG_PROJECTION_FISHEYE, 0, false},
    {PANTORTAG_PROJECTION_FISHEYE, 2, false},
    {PANTORTAG_PROJECTION_PANORAMA, 1, false},
    {PANTORTAG_PROJECTION_CUBEMAP, 1, false},
  };
  for (const auto& r : rows)
  {
    BaseContainer tag;
    tag.SetInt32(PANTORTAG_PROJECTION, r.projection);
    tag.SetInt32(PANTORTAG_FISHEYE_FULLDOME, r.fulldome);
    EXPECT_EQ(IsFulldome(tag), r.want) << r.projection << "/" << r.fulldome;
  }
  BaseContainer fisheyeOnly;
  fisheyeOnly.SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_FISHEYE);
  // With no fulldome entry at all, the setting reads as off.
  EXPECT_FALSE(IsFulldome(fisheyeOnly));
}

TEST(TagSettings, StereoOffsetModeReadsZeroWhenMissing)
{
  BaseContainer tag;
  // An empty container reads as mode 0.
  EXPECT_EQ(GetStereoOffsetMode(tag), 0);
  tag.SetInt32(PANTORTAG_STEREO_OFFSET_MODE, 3);
  EXPECT_EQ(GetStereoOffsetMode(tag), 3);
}
}  // namespace
