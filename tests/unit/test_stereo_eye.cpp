// Eye positions and toe-in for single ray directions, camera at the origin, separation 6.5.
#include <gtest/gtest.h>

#include <cmath>

#include "stereo_eye.h"

namespace
{
// Eye 0 and eye 1 sit half of this, 3.25, to either side of the camera.
constexpr Float kSeparation = 6.5;

ImageArea Eye(int index)
{
  ImageArea eye;
  // The name is the index as a string; toe-in depends on it.
  eye.m = MatrixMove(Vector(index == 0 ? -3.25 : 3.25, 0, 0));
  eye.name = String(std::to_string(index));
  return eye;
}

void ExpectNear(const Vector& a, const Vector& b, double tol = 1e-9)
{
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

struct OriginRow
{
  int eye;
  Int32 mode;
  Vector d;
  Float s;
  Vector origin;
};

TEST(StereoEye, OriginFollowsTheRayDirection)
{
  // Mode 0 at factor 1 returns the eye record's own position. Mode 1 places the eye across the ray
  // in the horizontal plane: for a ray along +x, eye 1 goes to -z and eye 0 to +z. Mode 3 puts eye
  // 0 at +y for the same ray. The factor s scales the offset, so 0 gives the camera centre.
  const OriginRow rows[] = {
    {0, 0, Vector(0, 0, 1), 1.0, Vector(-3.25, 0, 0)},  // other mode, full factor: the record itself
    {1, 1, Vector(0, 0, 1), 1.0, Vector(3.25, 0, 0)},
    {1, 1, Vector(1, 0, 0), 1.0, Vector(0, 0, -3.25)},
    {0, 1, Vector(1, 0, 0), 1.0, Vector(0, 0, 3.25)},
    {0, 3, Vector(1, 0, 0), 1.0, Vector(0, 3.25, 0)},
    {0, 2, Vector(0.3, 0, 0.9), 0.0, Vector(0, 0, 0)},  // factor 0: the camera centre
    {1, 0, Vector(0, 0, 1), 0.0, Vector(0, 0, 0)},
  };
  for (const OriginRow& row : rows)
  {
    SCOPED_TRACE(::testing::Message() << "eye " << row.eye << " mode " << row.mode);
    Vector p, a;
    const Matrix r = ComputeEyeMatrix(Matrix(), Eye(row.eye), row.d, row.mode, false, 0.0, kSeparation, row.s, p, a);
    ExpectNear(r.off, row.origin);
    // The eye keeps its orientation.
    ExpectNear(r.v1, Vector(1, 0, 0));
    ExpectNear(r.v3, Vector(0, 0, 1));
    // With a convergence distance of 0, the outputs p and a stay zero.
    EXPECT_TRUE(p.IsZero() && a.IsZero());
  }
}

TEST(StereoEye, ToeInTurnsTheRayThroughTheConvergencePoint)
{
  for (int eye : {0, 1})
  {
    SCOPED_TRACE(eye);
    Vector p, a;
    const Vector d(0, 0, 1);
    // At a convergence distance of 1000, p receives the point 1000 along the ray and a the turning
    // axis, (0, +-1, 0) by side. Each eye turns by atan(3.25 / 1000), which is 0.1862 degrees.
    const Matrix r = ComputeEyeMatrix(Matrix(), Eye(eye), d, 0, false, 1000.0, kSeparation, 1.0, p, a);
    const Float side = eye == 0 ? -1.0 : 1.0;
    ExpectNear(r.off, Vector(3.25 * side, 0, 0));
    ExpectNear(p, Vector(0, 0, 1000));
    ExpectNear(a, Vector(0, side, 0));
    // The ray from the eye passes through (0, 0, 1000).
    const Vector dir = r.TransformVector(d);
    // t is the distance along the turned ray at which it reaches z = 1000, where its x must be 0.
    const Float t = (1000.0 - r.off.z) / dir.z;
    EXPECT_NEAR(r.off.x + dir.x * t, 0.0, 1e-9);
    EXPECT_NEAR(std::atan2(-side * dir.x, dir.z) * 180.0 / PI, 0.1862, 1e-4);
  }
}

TEST(StereoEye, ToeInAlongTheEyeAxisHasNoAngle)
{
  Vector p, a;
  const Matrix before = ComputeEyeMatrix(Matrix(), Eye(0), Vector(1, 0, 0), 1, false, 0.0, kSeparation, 1.0, p, a);
  // p and a are still filled in, yet the matrix equals the one computed with no convergence.
  const Matrix r = ComputeEyeMatrix(Matrix(), Eye(0), Vector(1, 0, 0), 1, false, 1000.0, kSeparation, 1.0, p, a);
  ExpectNear(p, Vector(1000, 0, 0));
  ExpectNear(a, Vector(0, -1, 0));
  EXPECT_EQ(r, before);
}

TEST(StereoEye, OnlyEyesNamedZeroOrOneToeIn)
{
  ImageArea eye = Eye(0);
  eye.name = String("2");
  Vector p(1, 1, 1), a(1, 1, 1);
  // Toe-in applies only to eyes named 0 or 1. For other names, p and a are cleared, even though
  // they held (1, 1, 1).
  ComputeEyeMatrix(Matrix(), eye, Vector(0, 0, 1), 0, false, 1000.0, kSeparation, 1.0, p, a);
  EXPECT_TRUE(p.IsZero());
  EXPECT_TRUE(a.IsZero());
}

TEST(StereoEye, DomeClosesWithAQuarterTurnBack)
{
  Vector p, a;
  const ImageArea eye = Eye(1);
  // With the dome flag set, this result matches the eye matrix turned by -90 degrees about X, for
  // this ray and mode 7.
  const Matrix r = ComputeEyeMatrix(Matrix(), eye, Vector(0.2, 0.1, 0.9), 7, true, 0.0, kSeparation, 1.0, p, a);
  const Matrix expected = eye.m * MatrixRotX(-PI05);
  ExpectNear(r.off, expected.off);
  ExpectNear(r.v2, expected.v2);
  ExpectNear(r.v3, expected.v3);
}

TEST(StereoEye, TurnedCameraMovesTheEyeInItsOwnAxes)
{
  // A camera turned to look along +X: mode 1 with the ray straight ahead puts eye 1 at the camera's right.
  const Matrix camera = MatrixMove(Vector(10, 20, 30)) * MatrixRotY(PI05);
  ImageArea eye = Eye(1);
  eye.m = camera * MatrixMove(Vector(3.25, 0, 0));
  Vector p, a;
  const Matrix r = ComputeEyeMatrix(camera, eye, Vector(0, 0, 1), 1, false, 0.0, kSeparation, 1.0, p, a);
  ExpectNear(r.off, camera * Vector(3.25, 0, 0));
}
}  // namespace

namespace
{
// The per-ray shortcut gives the eye matrix's origin and direction, for every mode, dome and toe-in case, for
// a camera turned in space and for one whose axes are also scaled (no longer a rotation).
TEST(StereoEye, EyeRayMatchesTheEyeMatrix)
{
  const Matrix turned = MatrixMove(Vector(12, -4, 30)) * HPBToMatrix(Vector(0.4, -0.2, 0.1));
  // Scaling the axes checks that the shortcut agrees even when the camera matrix is not a
  // rotation.
  const Matrix scaled = turned * MatrixScale(Vector(1.0, 2.0, 0.5));
  uint32_t seed = 7;
  // A linear congruential step with a fixed seed keeps the values repeatable. The top 24 bits over
  // 2^24 give [0, 1), scaled to [-1, 1).
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24) * 2.0 - 1.0;
  };
  for (const Matrix& camera : {turned, scaled})
  for (int eyeIndex : {0, 1})
  {
    ImageArea eye;
    eye.m = camera * MatrixMove(Vector(eyeIndex == 0 ? -3.25 : 3.25, 0, 0));
    eye.name = String(std::to_string(eyeIndex));
    // The frame is prepared once per eye and shared by both overloads under test.
    const EyeFrame frame = PrepareEyeFrame(camera, eye);
    for (Int32 mode : {0, 1, 2, 3})
      for (Bool dome : {false, true})
        for (Float b : {0.0, 1000.0})
          for (int i = 0; i < 20; ++i)
          {
            const Vector d = Vector(next(), next(), next()).GetNormalized();
            // s falls in [0.5, 1].
            const Float s = 0.5 + 0.5 * std::fabs(next());
            Vector p, a, origin, direction;
            const Matrix m = ComputeEyeMatrix(frame, d, mode, dome, b, 6.5, s, p, a);
            ComputeEyeRay(frame, d, mode, dome, b, 6.5, s, origin, direction);
            SCOPED_TRACE(::testing::Message() << "eye " << eyeIndex << " mode " << mode << " dome " << dome << " b " << b);
            ExpectNear(origin, m.off, 1e-9);
            // The ray's direction must be the incoming direction transformed by the eye matrix.
            ExpectNear(direction, m.TransformVector(d), 1e-9);
          }
  }
}
}  // namespace
