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
    const Float theta = mode == 1 ? std::atan2(d.z, d.x) - PI05 : -d.x * PI05;
    const Float w = turnsAboutY ? theta : (dome ? theta : -theta);
    const Float cw = std::cos(w), sw = std::sin(w);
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
    const Matrix& Mc = dome ? frame.cameraDome : frame.camera;
    const Matrix& McInverse = dome ? frame.cameraDomeInverse : frame.cameraInverse;
    const Vector V = (d * b - L).GetNormalized();
    const Float q = V.GetSquaredLength() * d.GetSquaredLength();
    const Float cosine = (q != 0.0 ? std::sqrt(1.0 / q) : 0.0) * Dot(V, d);
    const Vector W = Mc * d - origin;
    const Vector D = Mc.off - origin;
    const Vector axis = Axes(McInverse, Cross(D, W).GetNormalized());
    if (cosine < 1.0 && !axis.IsZero())
    {
      // The rotation by the toe angle about the axis, from the half-angle of the cosine (as a quaternion).
      const Float cosToe = cosine <= -1.0 ? -1.0 : cosine;
      const Vector n = axis.GetNormalized() * std::sqrt((1.0 - cosToe) * 0.5);
      const Float x = n.x, y = n.y, z = n.z, w = std::sqrt((1.0 + cosToe) * 0.5);
      const Matrix turn(Vector(),
                        Vector(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)),
                        Vector(2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)),
                        Vector(2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)));
      eyeDirection = turn.TransformVector(eyeDirection);
    }
  }
  if (dome)
  {
    static const Matrix kBack = MatrixRotX(-PI05);
    eyeDirection = kBack.TransformVector(eyeDirection);
  }
  direction = E.TransformVector(eyeDirection);
}
