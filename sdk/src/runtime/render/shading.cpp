// The host's shading of its own scene: spheres, boxes and planes with a colour or a checker, a sky with a
// horizon gradient, and a sun with Lambert lighting and shadows. Deterministic: one ray, one answer.
#include <algorithm>
#include <cmath>
#include <limits>

#include "host_render.h"

namespace hostrt
{
namespace
{
constexpr Float kInf = std::numeric_limits<Float>::infinity();
constexpr Float kShadowBias = 1e-3;  // scene units a shadow ray starts off its surface
const Float kSunDiscCos = std::cos(PI / 180.0);

// Smallest root of a t^2 + b t + c above tMin.
bool SmallestRoot(Float a, Float b, Float c, Float tMin, Float& t)
{
  const Float disc = b * b - 4.0 * a * c;
  if (a == 0.0 || disc < 0.0)
    return false;
  const Float s = std::sqrt(disc);
  const Float t0 = (-b - s) / (2.0 * a), t1 = (-b + s) / (2.0 * a);
  if (t0 > tMin)
    t = t0;
  else if (t1 > tMin)
    t = t1;
  else
    return false;
  return true;
}

// Intersection in object space: hit distance t (in units of the given direction) and the object-space normal.
bool IntersectObject(const SceneShape& s, const Vector& o, const Vector& d, Float tMin, Float& t, Vector& n)
{
  switch (s.kind)
  {
    case ShapeKind::Sphere:
    {
      if (!SmallestRoot(Dot(d, d), 2.0 * Dot(o, d), Dot(o, o) - s.radius * s.radius, tMin, t))
        return false;
      n = o + d * t;
      return true;
    }
    case ShapeKind::Box:
    {
      // Slabs: the entering face, or the leaving face for rays that start inside.
      Float tNear = -kInf, tFar = kInf;
      int axisNear = -1, axisFar = -1;
      for (int i = 0; i < 3; ++i)
      {
        const Float half = s.size[i] * 0.5;
        if (d[i] == 0.0)
        {
          if (o[i] < -half || o[i] > half)
            return false;
          continue;
        }
        Float ta = (-half - o[i]) / d[i], tb = (half - o[i]) / d[i];
        if (ta > tb)
          std::swap(ta, tb);
        if (ta > tNear)
          tNear = ta, axisNear = i;
        if (tb < tFar)
          tFar = tb, axisFar = i;
      }
      if (tNear > tFar)
        return false;
      int axis;
      if (tNear > tMin)
        t = tNear, axis = axisNear;
      else if (tFar > tMin)
        t = tFar, axis = axisFar;
      else
        return false;
      if (axis < 0)
        return false;
      n = Vector();
      n[axis] = (o[axis] + d[axis] * t) > 0.0 ? 1.0 : -1.0;
      return true;
    }
    case ShapeKind::Plane:
    {
      if (d.y == 0.0)
        return false;
      t = -o.y / d.y;
      if (!(t > tMin))
        return false;
      const Vector p = o + d * t;
      if (std::abs(p.x) > s.size.x * 0.5 || std::abs(p.z) > s.size.z * 0.5)
        return false;
      n = Vector(0.0, 1.0, 0.0);
      return true;
    }
  }
  return false;
}

// Checker parity of an object-space point; the axis of a flat face (skip) is left out, so that the
// face's own coordinate cannot flicker between squares.
bool CheckerOdd(const Vector& p, Float size, int skip)
{
  if (size <= 0.0)
    return false;
  long sum = 0;
  for (int i = 0; i < 3; ++i)
    if (i != skip)
      sum += long(std::floor(p[i] / size));
  return (sum & 1) != 0;
}
}  // namespace

struct SceneShading::Hit
{
  Float t = kInf;
  size_t shape = 0;
  Vector localPoint;
  Vector localNormal;
};

SceneShading::SceneShading(const RenderScene& scene) : _scene(scene)
{
  _worldToObject.reserve(_scene.shapes.size());
  for (const SceneShape& s : _scene.shapes)
    _worldToObject.push_back(~s.mg);
  _toSun = -_scene.sun.direction.GetNormalized();
}

bool SceneShading::Nearest(const Vector& origin, const Vector& dir, Float tMin, Hit* hit) const
{
  bool any = false;
  for (size_t i = 0; i < _scene.shapes.size(); ++i)
  {
    const Matrix& inv = _worldToObject[i];
    const Vector o = inv * origin, d = inv.TransformVector(dir);
    Float t;
    Vector n;
    if (!IntersectObject(_scene.shapes[i], o, d, tMin, t, n) || t >= (hit ? hit->t : kInf))
      continue;
    any = true;
    if (!hit)
      return true;
    hit->t = t;
    hit->shape = i;
    hit->localPoint = o + d * t;
    hit->localNormal = n;
  }
  return any;
}

ShadeResult SceneShading::Shade(const Vector& origin, const Vector& direction) const
{
  ShadeResult r;
  const Vector d = direction.GetNormalized();
  if (d.IsZero())
    return r;

  Hit hit;
  if (!Nearest(origin, d, 1e-9, &hit))
  {
    // Sky: gradient by elevation, with the sun's disc.
    if (!_scene.sky.present)
      return r;
    const SceneSky& sky = _scene.sky;
    const Float e = std::min(std::abs(d.y), 1.0);
    r.color = sky.horizon + (sky.zenith - sky.horizon) * e;
    if (_scene.sun.present && Dot(d, _toSun) >= kSunDiscCos)
      r.color = _scene.sun.color * _scene.sun.brightness;
    r.alpha = 1.0;
    return r;
  }

  // Surface: world normal by the inverse transpose, turned towards the ray.
  const SceneShape& s = _scene.shapes[hit.shape];
  const Matrix& inv = _worldToObject[hit.shape];
  const Vector& ln = hit.localNormal;
  Vector n = Vector(Dot(inv.v1, ln), Dot(inv.v2, ln), Dot(inv.v3, ln)).GetNormalized();
  if (Dot(n, d) > 0.0)
    n = -n;

  Vector base = s.color;
  if (s.checker)
  {
    int skip = -1;
    if (s.kind == ShapeKind::Plane)
      skip = 1;
    else if (s.kind == ShapeKind::Box)
      skip = ln.x != 0.0 ? 0 : (ln.y != 0.0 ? 1 : 2);
    if (CheckerOdd(hit.localPoint, s.checkerSize, skip))
      base = s.checkerColor;
  }

  const Float ambient = _scene.ambient;
  Vector light;
  if (_scene.sun.present)
  {
    const Vector p = origin + d * hit.t;
    const Float lambert = std::max(0.0, Dot(n, _toSun));
    bool lit = lambert > 0.0;
    if (lit && _scene.sun.shadows)
      lit = !Nearest(p + n * kShadowBias, _toSun, 1e-9, nullptr);
    light = Vector(ambient) + _scene.sun.color * (_scene.sun.brightness * (lit ? lambert : 0.0));
  }
  else
  {
    light = Vector(ambient + (1.0 - ambient) * std::abs(Dot(n, d)));
  }
  r.color = base * light;
  r.alpha = 1.0;
  return r;
}

ShadeResult ShadeRay(const RenderScene& scene, const Vector& origin, const Vector& direction)
{
  return SceneShading(scene).Shade(origin, direction);
}

Ray PinholeRay(const SceneCamera& camera, const Matrix& mg, Int32 width, Int32 height, Float x, Float y)
{
  // Pixel centre -> camera plane at the focal distance in pixels.
  const Float focalPixels = camera.aperture > 0.0 ? Float(width) * camera.focus / camera.aperture : Float(width);
  const Vector cameraDir(x + 0.5 - Float(width) * 0.5, Float(height) * 0.5 - (y + 0.5), focalPixels);
  Ray ray;
  ray.p = mg.off;
  ray.v = mg.TransformVector(cameraDir).GetNormalized();
  return ray;
}
}  // namespace hostrt
