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
