// Three-component vectors of the host: Vector (Float64) and Vector32 (Float32).
#pragma once

#include <cmath>

#include "c4d_basictypes.h"

// Three components of one type with value semantics; every operator works component by component
// and returns a new vector, except the compound forms, which change this one in place.
template <typename T>
struct Vec3
{
  // Zero defaults make Vec3() the origin.
  T x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  // Fills all three components, so Vec3(2.0) is (2, 2, 2); explicit so that a lone scalar never
  // turns into a vector silently.
  constexpr explicit Vec3(T v) : x(v), y(v), z(v) {}
  constexpr Vec3(T ix, T iy, T iz) : x(ix), y(iy), z(iz) {}
  template <typename U>
  constexpr explicit Vec3(const Vec3<U>& o) : x(T(o.x)), y(T(o.y)), z(T(o.z)) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(T s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(T s) const { return {x / s, y / s, z / s}; }
  // Component-wise product.
  constexpr Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vec3& operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Vec3& o) const { return !(*this == o); }
  // Index 0 gives x, 1 gives y, and any other value, 3 or -1 included, gives z.
  constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  // No square root is taken, so this is cheaper for comparing lengths: (3, 4, 0) gives 25, and
  // GetLength gives 5.
  constexpr T GetSquaredLength() const { return x * x + y * y + z * z; }
  T GetLength() const { return std::sqrt(GetSquaredLength()); }
  // Unit vector in the same direction; a zero vector stays zero.
  Vec3 GetNormalized() const
  {
    const T len = GetLength();
    // Only an exactly zero length keeps the zero vector; (3, 4, 0) becomes (0.6, 0.8, 0).
    return len == T(0) ? Vec3() : *this / len;
  }
  void Normalize() { *this = GetNormalized(); }
  constexpr bool IsZero() const { return x == 0 && y == 0 && z == 0; }
};

// T is deduced from both arguments, so the scalar must have the vector's own type: 2 * Vector or
// 2.0f * Vector does not compile, but 2.0 * Vector does.
template <typename T>
constexpr Vec3<T> operator*(T s, const Vec3<T>& v) { return v * s; }

template <typename T>
constexpr T Dot(const Vec3<T>& a, const Vec3<T>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

template <typename T>
constexpr Vec3<T> Cross(const Vec3<T>& a, const Vec3<T>& b)
{
  // Right-handed order: Cross((1, 0, 0), (0, 1, 0)) is (0, 0, 1), and swapping the arguments
  // negates the result.
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

using Vector = Vec3<Float64>;
using Vector64 = Vec3<Float64>;
using Vector32 = Vec3<Float32>;
