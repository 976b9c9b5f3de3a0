// Matrix construction and inversion of the host API.
#include <cmath>

#include "c4d_matrix.h"

Matrix Matrix::operator~() const
{
  // Invert the 3x3 part by cofactors, then move the origin.
  const Vector& a = v1;
  const Vector& b = v2;
  const Vector& c = v3;
  const Float det = Dot(a, Cross(b, c));
  if (det == 0.0)
    return Matrix(Vector(), Vector(), Vector(), Vector());
  const Float inv = 1.0 / det;
  // Rows of the inverse are the cross products of the columns.
  const Vector r0 = Cross(b, c) * inv;
  const Vector r1 = Cross(c, a) * inv;
  const Vector r2 = Cross(a, b) * inv;
  Matrix m(Vector(), Vector(r0.x, r1.x, r2.x), Vector(r0.y, r1.y, r2.y), Vector(r0.z, r1.z, r2.z));
  m.off = -m.TransformVector(off);
  return m;
}

Matrix MatrixMove(const Vector& t)
{
  return Matrix(t, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
}

Matrix MatrixScale(const Vector& s)
{
  return Matrix(Vector(), Vector(s.x, 0, 0), Vector(0, s.y, 0), Vector(0, 0, s.z));
}

Matrix MatrixRotX(Float w)
{
  const Float c = std::cos(w), s = std::sin(w);
  return Matrix(Vector(), Vector(1, 0, 0), Vector(0, c, -s), Vector(0, s, c));
}

Matrix MatrixRotY(Float w)
{
  const Float c = std::cos(w), s = std::sin(w);
  return Matrix(Vector(), Vector(c, 0, s), Vector(0, 1, 0), Vector(-s, 0, c));
}

Matrix MatrixRotZ(Float w)
{
  const Float c = std::cos(w), s = std::sin(w);
  return Matrix(Vector(), Vector(c, -s, 0), Vector(s, c, 0), Vector(0, 0, 1));
}

Matrix RotAxisToMatrix(const Vector& a, Float w)
{
  if (a.IsZero() || w == 0.0)
    return Matrix();
  // Quaternion of the rotation, written out as the three axes.
  const Vector n = a.GetNormalized() * std::sin(w * 0.5);
  const Float x = n.x, y = n.y, z = n.z, q = std::cos(w * 0.5);
  return Matrix(Vector(),
                Vector(1 - 2 * (y * y + z * z), 2 * (x * y - z * q), 2 * (x * z + y * q)),
                Vector(2 * (x * y + z * q), 1 - 2 * (x * x + z * z), 2 * (y * z - x * q)),
                Vector(2 * (x * z - y * q), 2 * (y * z + x * q), 1 - 2 * (x * x + y * y)));
}

Matrix HPBToMatrix(const Vector& hpb)
{
  return MatrixRotY(hpb.x) * MatrixRotX(hpb.y) * MatrixRotZ(hpb.z);
}
