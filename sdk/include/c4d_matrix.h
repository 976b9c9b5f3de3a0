// Affine 3x4 matrices of the host: an origin and three axis vectors.
//   M * p = off + v1 * p.x + v2 * p.y + v3 * p.z;   (A * B) * p = A * (B * p).
#pragma once

#include "c4d_vector.h"

struct Matrix
{
  Vector off;                // origin
  Vector v1{1, 0, 0};        // x-axis
  Vector v2{0, 1, 0};        // y-axis
  Vector v3{0, 0, 1};        // z-axis

  constexpr Matrix() = default;
  constexpr Matrix(const Vector& o, const Vector& x, const Vector& y, const Vector& z) : off(o), v1(x), v2(y), v3(z) {}

  // The axes applied to p, without the origin.
  constexpr Vector TransformVector(const Vector& p) const { return v1 * p.x + v2 * p.y + v3 * p.z; }
  constexpr Vector operator*(const Vector& p) const { return off + TransformVector(p); }
  constexpr Matrix operator*(const Matrix& b) const
  {
    return Matrix(*this * b.off, TransformVector(b.v1), TransformVector(b.v2), TransformVector(b.v3));
  }
  constexpr bool operator==(const Matrix& o) const { return off == o.off && v1 == o.v1 && v2 == o.v2 && v3 == o.v3; }
  constexpr bool operator!=(const Matrix& o) const { return !(*this == o); }

  // General affine inverse; a singular matrix gives the zero matrix.
  Matrix operator~() const;
  Matrix GetInverse() const { return ~*this; }
};

Matrix MatrixMove(const Vector& t);
Matrix MatrixScale(const Vector& s);
Matrix MatrixRotX(Float w);
Matrix MatrixRotY(Float w);
Matrix MatrixRotZ(Float w);
// Rotation by w about the axis a (normalised inside); identity for a zero axis or w == 0.
Matrix RotAxisToMatrix(const Vector& a, Float w);
// Rotation of Euler angles (heading, pitch, bank): MatrixRotY(h) * MatrixRotX(p) * MatrixRotZ(b).
Matrix HPBToMatrix(const Vector& hpb);
