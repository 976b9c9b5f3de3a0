// Stereo eye rays.
#include "stereo_eye.h"

#include <cmath>

namespace
{
// The axes of m applied to v, without the origin.
inline Vector Axes(const Matrix& m, const Vector& v)
{
  return m.TransformVector(v);
}

// The inverse's axes applied to v: v expressed in m's own axes.
inline Vector InverseAxes(const Matrix& m, const Vector& v)
{
  return (~m).TransformVector(v);
}

// m * MatrixMove(t): moves the origin along m's own axes.
inline Matrix Moved(const Matrix& m, const Vector& t)
{
  return Matrix(m * t, m.v1, m.v2, m.v3);
}

// Whether m's axes are a rotation: unit length, at right angles and right-handed, up to rounding.
Bool IsRotation(const Matrix& m)
{
  constexpr Float kTolerance = 1e-12;
  auto near = [](Float a, Float b) { return std::fabs(a - b) <= kTolerance; };
  return near(m.v1.GetSquaredLength(), 1.0) && near(m.v2.GetSquaredLength(), 1.0) &&
         near(m.v3.GetSquaredLength(), 1.0) && near(Dot(m.v1, m.v2), 0.0) && near(Dot(m.v1, m.v3), 0.0) &&
         near(Dot(m.v2, m.v3), 0.0) && Dot(Cross(m.v1, m.v2), m.v3) > 0.0;
}

// The cosine and sine of x for |x| <= pi/2 by their series to the 16th and 15th power (the terms after them stay
// below 1e-11 there), else from the maths library. The stereo eye turns by at most a quarter turn per ray, and
// this is several times faster than the library's general reduction. The series in x^2 are summed in pairs
// (Estrin's scheme), so that few products wait on each other.
inline void CosSin(Float x, Float& cosine, Float& sine)
{
  if (!(std::fabs(x) <= PI05))
  {
    cosine = std::cos(x);
    sine = std::sin(x);
    return;
  }
  const Float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
  // sin x = x (s0 + s1 x^2 + ... + s7 x^14), s_k = (-1)^k / (2k + 1)!
  constexpr Float s0 = 1.0, s1 = -1.0 / 6.0, s2 = 1.0 / 120.0, s3 = -1.0 / 5040.0, s4 = 1.0 / 362880.0,
                  s5 = -1.0 / 39916800.0, s6 = 1.0 / 6227020800.0, s7 = -1.0 / 1307674368000.0;
  sine = x * (((s0 + s1 * x2) + x4 * (s2 + s3 * x2)) + x8 * ((s4 + s5 * x2) + x4 * (s6 + s7 * x2)));
  // cos x = c0 + c1 x^2 + ... + c8 x^16, c_k = (-1)^k / (2k)!
  constexpr Float c0 = 1.0, c1 = -0.5, c2 = 1.0 / 24.0, c3 = -1.0 / 720.0, c4 = 1.0 / 40320.0,
                  c5 = -1.0 / 3628800.0, c6 = 1.0 / 479001600.0, c7 = -1.0 / 87178291200.0,
                  c8 = 1.0 / 20922789888000.0;
  cosine = ((c0 + c1 * x2) + x4 * (c2 + c3 * x2)) + x8 * (((c4 + c5 * x2) + x4 * (c6 + c7 * x2)) + x8 * c8);
}

// MatrixRotX(-pi/2): the dome's quarter turn back about X.
const Matrix kDomeBack = MatrixRotX(-PI05);

// The angle between two vectors, safe against rounding beyond [-1, 1] and zero lengths.
inline Float AngleBetween(const Vector& a, const Vector& b)
{
  const Float q = a.GetSquaredLength() * b.GetSquaredLength();
  const Float k = q != 0.0 ? std::sqrt(1.0 / q) : 0.0;
  const Float cosine = k * Dot(a, b);
  if (cosine >= 1.0)
    return 0.0;
  if (cosine <= -1.0)
    return PI;
  return std::acos(cosine);
}
}  // namespace

EyeFrame PrepareEyeFrame(const Matrix& cameraMg, const ImageArea& eye)
{
  EyeFrame f;
  f.camera = cameraMg;
  f.cameraDome = cameraMg * MatrixRotX(-PI05);
  f.cameraInverse = ~f.camera;
  f.cameraDomeInverse = ~f.cameraDome;
  f.eye = eye.m;
  f.offset = InverseAxes(eye.m, eye.m.off - cameraMg.off);
  const std::string& name = eye.name.GetStd();
  f.toeInEye = name.size() == 1 && (name[0] == '0' || name[0] == '1');
  f.rigidCamera = IsRotation(cameraMg);
  f.eyeInCamera = f.cameraInverse * f.eye;
  f.eyeInCameraDome = f.cameraDomeInverse * f.eye;
  return f;
}

Matrix ComputeEyeMatrix(const EyeFrame& frame, const Vector& d, Int32 mode, Bool dome, Float b, Float c, Float s,
                        Vector& convergence, Vector& toeAxis)
{
  const Vector& L = frame.offset;
  Matrix R = frame.eye;

  // Turn the eye offset about one camera axis by the ray's angle, keeping the eye's orientation.
  const Float theta = mode == 1 ? std::atan2(d.z, d.x) - PI05 : -d.x * PI05;
  const bool turnsAboutY = (mode == 1 || mode == 2) ? !dome : (mode == 3 ? dome : false);
  const bool turnsAboutZ = (mode == 1 || mode == 2) ? dome : (mode == 3 ? !dome : false);
  if (turnsAboutY)
    R = Moved(R, -L) * MatrixRotY(theta) * MatrixMove(L * s) * MatrixRotY(-theta);
  else if (turnsAboutZ)
  {
    // Not dome, mode 3 turns by -theta first; the dome rows of modes 1 and 2 by +theta.
    const Float w = dome ? theta : -theta;
    R = Moved(R, -L) * MatrixRotZ(w) * MatrixMove(L * s) * MatrixRotZ(-w);
  }
  else
    R = Moved(R, -(L * (1.0 - s)));
  if (dome)
    R = R * MatrixRotX(-PI05);

  convergence = Vector();
  toeAxis = Vector();
  if (!frame.toeInEye || !(b > 0.0) || !(c > 0.0) || !(s > 0.0))
    return R;

  // Toe in: turn the eye's ray toward the convergence point at distance b along d.
  const Matrix& Mc = dome ? frame.cameraDome : frame.camera;
  const Matrix& McInverse = dome ? frame.cameraDomeInverse : frame.cameraInverse;
  convergence = d * b;
  const Vector V = (convergence - L).GetNormalized();
  const Float gamma = AngleBetween(V, d);
  const Vector W = Mc * d - R.off;
  const Vector D = Mc.off - R.off;
  toeAxis = Axes(McInverse, Cross(D, W).GetNormalized());
  return R * RotAxisToMatrix(toeAxis, gamma);
}

Matrix ComputeEyeMatrix(const Matrix& cameraMg, const ImageArea& eye, const Vector& d, Int32 mode, Bool dome,
                        Float b, Float c, Float s, Vector& convergence, Vector& toeAxis)
{
  return ComputeEyeMatrix(PrepareEyeFrame(cameraMg, eye), d, mode, dome, b, c, s, convergence, toeAxis);
}

void ComputeEyeRay(const EyeFrame& frame, const Vector& d, Int32 mode, Bool dome, Float b, Float c, Float s,
                   Vector& origin, Vector& direction)
{
  const Matrix& E = frame.eye;
  const Vector& L = frame.offset;

  // The eye offset turned about the camera's Y or Z axis by the ray's angle; the eye keeps its axes.
  const bool turnsAboutY = (mode == 1 || mode == 2) ? !dome : (mode == 3 ? dome : false);
  const bool turnsAboutZ = (mode == 1 || mode == 2) ? dome : (mode == 3 ? !dome : false);
  Vector local;  // the origin in the eye's own frame
  if (turnsAboutY || turnsAboutZ)
  {
    // The cosine and sine of theta; for mode 1 theta = atan2(d.z, d.x) - pi/2, whose cosine and sine are
    // d.z / r and -d.x / r with r the length of (d.x, d.z)
    Float ct, st;
    const Float r = mode == 1 ? std::sqrt(d.x * d.x + d.z * d.z) : 0.0;
    if (mode == 1 && r > 0.0)
    {
      ct = d.z / r;
      st = -d.x / r;
    }
    else
    {
      const Float theta = mode == 1 ? std::atan2(d.z, d.x) - PI05 : -d.x * PI05;
      CosSin(theta, ct, st);
    }
    // w is theta, or -theta for mode 3 outside a dome
    const Float cw = ct, sw = (turnsAboutY || dome) ? st : -st;
    const Vector sl = L * s;
    // MatrixRotY(w) and MatrixRotZ(w) applied to s L, in the host's axes.
    const Vector turned = turnsAboutY ? Vector(cw * sl.x - sw * sl.z, sl.y, sw * sl.x + cw * sl.z)
                                      : Vector(cw * sl.x + sw * sl.y, -sw * sl.x + cw * sl.y, sl.z);
    local = turned - L;
  }
  else
    local = -(L * (1.0 - s));
  origin = E * local;

  // The camera-space direction, toed in toward the convergence point at distance b along d, then in a
  // dome turned back by the quarter turn about X; the eye's axes make it a world direction.
  Vector eyeDirection = d;
  if (frame.toeInEye && b > 0.0 && c > 0.0 && s > 0.0)
  {
    // The toe angle's cosine: between d and the way from the eye offset to the convergence point
    const Vector P = d * b - L;
    const Float q = P.GetSquaredLength() * d.GetSquaredLength();
    const Float cosine = q != 0.0 ? Dot(P, d) / std::sqrt(q) : 0.0;

    // The axis, normal to the plane of the eye, the camera centre and the point d in front of the camera, in
    // camera axes. For a rigid camera that plane is spanned by d and the eye's position in camera axes.
    Vector axis;
    if (frame.rigidCamera)
      axis = Cross(d, (dome ? frame.eyeInCameraDome : frame.eyeInCamera) * local);
    else
    {
      const Matrix& Mc = dome ? frame.cameraDome : frame.camera;
      const Matrix& McInverse = dome ? frame.cameraDomeInverse : frame.cameraInverse;
      const Vector W = Mc * d - origin;
      const Vector D = Mc.off - origin;
      axis = Axes(McInverse, Cross(D, W).GetNormalized());
    }
    const Float axisLength = axis.GetSquaredLength();
    if (cosine < 1.0 && axisLength > 0.0)
    {
      // Rodrigues' turn by the toe angle (0 to pi) about the unit axis n = axis / |axis|, in the host's sense:
      // d cos - (n x d) sin + n (n . d) (1 - cos), with the axis's length folded into the factors
      const Float cosToe = cosine <= -1.0 ? -1.0 : cosine;
      const Float inverseLength2 = 1.0 / axisLength;
      const Float sinOverLength = std::sqrt(std::max(1.0 - cosToe * cosToe, 0.0) * inverseLength2);
      eyeDirection = d * cosToe - Cross(axis, d) * sinOverLength +
                     axis * (Dot(axis, d) * (1.0 - cosToe) * inverseLength2);
    }
  }
  if (dome)
    eyeDirection = kDomeBack.TransformVector(eyeDirection);
  direction = E.TransformVector(eyeDirection);
}
