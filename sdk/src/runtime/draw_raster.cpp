// The picture of a view's record: fills through a depth buffer at twice the image size, then lines and
// points as anti-aliased cairo strokes tested against that depth.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "host_draw.h"
#include "host_files.h"
#include "memory_size.h"

namespace hostrt
{
namespace
{
constexpr Float kNearPlane = 1e-3;
constexpr int kSamples = 2;            // fill samples per pixel along each axis
constexpr double kPieceLength = 3.0;   // pixels: lines are depth-tested piece by piece
constexpr size_t kSampleBytes = sizeof(Vector) + sizeof(float);  // a fill sample's colour and depth
constexpr size_t kBandBytes = size_t(64) << 20;                   // the fill samples held at a time
constexpr int kSphereRings = 16;
constexpr int kSphereSegments = 32;

// A plane of camera space, the side where a x + b y + c z + d >= 0 kept.
struct ClipPlane
{
  Float a = 0.0, b = 0.0, c = 0.0, d = 0.0;
  Float At(const Vector& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

// Camera space (x right, y up, z forward) to pixels (x right, y down) of the final image. What is drawn is
// first cut to the view's clip volume: in front of the near plane and inside the image widened by a guard
// band of one image size on every side. Everything past the band is off the image anyway, and what is kept
// projects to pixels of a few image sizes at most, which whole numbers hold and sums of products compute
// exactly enough (a ground plane reaching far behind the camera projects, uncut, far beyond 2^31 pixels).
struct Projector
{
  Projector(const Matrix& fromWorld, Float focalLength, Float parallelZoom, Int32 width, Int32 height)
    : cameraFromWorld(fromWorld), focal(focalLength), zoom(parallelZoom), cx(width * 0.5), cy(height * 0.5)
  {
    const Float guard = Float(std::max(width, height));
    const Float left = cx + guard, right = width + guard - cx, top = cy + guard, bottom = height + guard - cy;
    if (Parallel())
    {
      // cx + zoom x in [-guard, width + guard], cy - zoom y likewise
      planes[0] = {zoom, 0.0, 0.0, left};
      planes[1] = {-zoom, 0.0, 0.0, right};
      planes[2] = {0.0, -zoom, 0.0, top};
      planes[3] = {0.0, zoom, 0.0, bottom};
    }
    else
    {
      // The same for cx + focal x / z with z > 0, multiplied by z
      planes[0] = {focal, 0.0, left, 0.0};
      planes[1] = {-focal, 0.0, right, 0.0};
      planes[2] = {0.0, -focal, top, 0.0};
      planes[3] = {0.0, focal, bottom, 0.0};
    }
    // The near plane last: each corner it leaves lies on it or before it, whatever the sizes
    planes[4] = {0.0, 0.0, 1.0, -kNearPlane};
  }

  Matrix cameraFromWorld;
  Float focal = 0.0;
  Float zoom = 0.0;  // > 0: parallel
  Float cx = 0.0, cy = 0.0;
  ClipPlane planes[5];  // left, right, top, bottom, near

  bool Parallel() const { return zoom > 0.0; }
  Vector ToCamera(const Vector& world) const { return cameraFromWorld * world; }
  // Whether a camera-space point lies inside the clip volume.
  bool Inside(const Vector& c) const
  {
    for (const ClipPlane& plane : planes)
      if (!(plane.At(c) >= 0.0))
        return false;
    return true;
  }
  // A camera-space point inside the clip volume -> pixel.
  void ToPixel(const Vector& c, double& x, double& y) const
  {
    if (Parallel())
    {
      x = cx + zoom * c.x;
      y = cy - zoom * c.y;
    }
    else
    {
      x = cx + focal * c.x / c.z;
      y = cy - focal * c.y / c.z;
    }
  }
};

// Where the segment from a to b meets a plane on which a is fa and b is fb, of opposite signs. Worked out from
// the end nearer the plane, whose short step keeps its precision where the other end lies very far away,
// and as a blend of the two ends, whose difference may be too large for a double.
Vector Cut(const Vector& a, Float fa, const Vector& b, Float fb)
{
  if (std::fabs(fa) > std::fabs(fb))
    return Cut(b, fb, a, fa);
  const Float t = fa / (fa - fb);
  return a * (1.0 - t) + b * t;
}

bool Finite(const Vector& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A value in [0, 1]; NaN as 0.
Float Unit(Float v)
{
  return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

// A coordinate as a whole number in [lo, hi]: values beyond, infinite or NaN ones never reach the conversion.
int ClampToInt(double v, int lo, int hi)
{
  if (!(v > double(lo)))
    return lo;
  if (v >= double(hi))
    return hi;
  return int(v);
}

Float Alpha(Int32 transparency)
{
  const Int32 t = std::min(std::abs(transparency), 255);
  return 1.0 - Float(t) / 255.0;
}

Float LineWidth(const BaseContainer& params)
{
  const GeData& w = params.GetData(DRAW_PARAMETER_LINEWIDTH);
  const Float width = w.GetType() == DA_REAL ? w.GetFloat() : (w.GetType() == DA_LONG ? Float(w.GetInt32()) : 1.0);
  return width > 0.0 ? width : 1.0;
}

Vector Clamped(const Vector& c)
{
  return Vector(Unit(c.x), Unit(c.y), Unit(c.z));
}

// A polygon in camera space cut to the clip volume, one plane after the other (Sutherland-Hodgman); empty
// when nothing is left or a corner is not finite.
std::vector<Vector> ClipPolygon(const std::vector<Vector>& poly, const Projector& view)
{
  std::vector<Vector> in = poly, out;
  for (const ClipPlane& plane : view.planes)
  {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i)
    {
      const Vector& a = in[i];
      const Vector& b = in[(i + 1) % in.size()];
      const Float fa = plane.At(a), fb = plane.At(b);
      if (!std::isfinite(fa) || !std::isfinite(fb))
        return {};
      const bool aIn = fa >= 0.0, bIn = fb >= 0.0;
      if (aIn)
        out.push_back(a);
      if (aIn != bIn)
        out.push_back(Cut(a, fa, b, fb));
    }
    std::swap(in, out);
    if (in.size() < 3)
      return {};
  }
  return in;
}

// A segment in camera space cut to the clip volume; false when nothing is left or an end is not finite.
bool ClipSegment(Vector& a, Vector& b, const Projector& view)
{
  for (const ClipPlane& plane : view.planes)
  {
    const Float fa = plane.At(a), fb = plane.At(b);
    if (!std::isfinite(fa) || !std::isfinite(fb) || (fa < 0.0 && fb < 0.0))
      return false;
    if (fa < 0.0)
      a = Cut(a, fa, b, fb);
    else if (fb < 0.0)
      b = Cut(a, fa, b, fb);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// What the record asks for, in camera space

struct Fill
{
  std::vector<Vector> corners;  // camera space
  Vector colour;
  Float alpha = 1.0;
  bool lit = false;
  bool writesDepth = true;
  Float depth = 0.0;  // mean z of the corners: the order of translucent fills
};

struct Stroke
{
  Vector a, b;  // camera space
  Vector colour;
  Float alpha = 1.0;
  Float width = 1.0;
  bool overScene = false;  // NOCLIP_D: no depth test
};

struct PointMark
{
  Vector p;  // camera space
  Vector colour;
  Float alpha = 1.0;
  Float size = 1.0;
};

struct Scene
{
  std::vector<Fill> fills;
  std::vector<Stroke> strokes;
  std::vector<PointMark> dots;
};

void AddFill(Scene& scene, const Projector& view, const std::vector<Vector>& world, const Vector& colour,
             const DrawState& s, bool lit)
{
  Fill f;
  for (const Vector& p : world)
  {
    f.corners.push_back(view.ToCamera(p));
    if (!Finite(f.corners.back()))
      return;  // nowhere to draw it, and no depth to sort it by
  }
  for (const Vector& c : f.corners)
    f.depth += c.z / Float(f.corners.size());
  f.colour = colour;
  f.alpha = Alpha(s.transparency);
  f.lit = lit;
  f.writesDepth = s.depthMask && f.alpha >= 1.0;
  scene.fills.push_back(std::move(f));
}

void AddStroke(Scene& scene, const Projector& view, const Vector& worldA, const Vector& worldB, const Vector& colour,
               const DrawState& s, bool overScene)
{
  Stroke stroke{view.ToCamera(worldA), view.ToCamera(worldB), colour, Alpha(s.transparency), LineWidth(s.params),
                overScene};
  if (Finite(stroke.a) && Finite(stroke.b))
    scene.strokes.push_back(stroke);
}

void Collect(Scene& scene, const Projector& view, const DrawRecord& r)
{
  const DrawState& s = r.state;
  switch (r.call)
  {
    case DrawCall::Line:
      AddStroke(scene, view, s.matrix * r.points[0], s.matrix * r.points[1], s.pen, s, (r.flags & NOCLIP_D) != 0);
      break;

    case DrawCall::Poly:
    {
      Vector colour = s.pen;
      if (!r.colors.empty())
      {
        colour = Vector();
        for (const Vector& c : r.colors)
          colour += c;
        colour = colour / Float(r.colors.size());
      }
      std::vector<Vector> world;
      for (const Vector& p : r.points)
        world.push_back(s.matrix * p);
      if (world.size() >= 3)
        AddFill(scene, view, world, colour, s, !r.normals.empty());
      break;
    }

    case DrawCall::PointArray:
      for (size_t i = 0; i < r.points.size(); ++i)
        scene.dots.push_back(PointMark{view.ToCamera(s.matrix * r.points[i]), i < r.colors.size() ? r.colors[i] : s.pen,
                                 Alpha(s.transparency), s.pointSize});
      break;

    case DrawCall::Box:
    {
      // Corner i has the signs of bits 0, 1, 2 on x, y, z.
      Vector corner[8];
      for (int i = 0; i < 8; ++i)
      {
        const Vector local((i & 1) ? r.size.x : -r.size.x, (i & 2) ? r.size.y : -r.size.y,
                           (i & 4) ? r.size.z : -r.size.z);
        corner[i] = s.matrix * (r.boxMatrix * local);
      }
      if (r.wire)
      {
        for (int i = 0; i < 8; ++i)
          for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
              AddStroke(scene, view, corner[i], corner[i | bit], r.color, s, false);
      }
      else
      {
        static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (const auto& f : faces)
          AddFill(scene, view, {corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]]}, r.color, s, true);
      }
      break;
    }

    case DrawCall::Sphere:
    {
      // An ellipsoid mesh of rings and segments.
      const Vector& off = r.points[0];
      auto at = [&](int ring, int segment) {
        const Float theta = PI * Float(ring) / kSphereRings;
        const Float phi = PI2 * Float(segment) / kSphereSegments;
        return s.matrix * (off + Vector(r.size.x * std::sin(theta) * std::cos(phi), r.size.y * std::cos(theta),
                                        r.size.z * std::sin(theta) * std::sin(phi)));
      };
      for (int ring = 0; ring < kSphereRings; ++ring)
        for (int seg = 0; seg < kSphereSegments; ++seg)
        {
          std::vector<Vector> quad = {at(ring, seg), at(ring, seg + 1), at(ring + 1, seg + 1), at(ring + 1, seg)};
          AddFill(scene, view, quad, r.color, s, true);
        }
      break;
    }

    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Fills

// A triangle of a fill in sample coordinates, with what its samples take. q is 1/z for a perspective view
// and z for a parallel one, both of which run linearly across the screen. Its sample rows are those of the
// whole picture its corners span.
struct SampleTriangle
{
  double x[3], y[3], q[3];
  double inv = 0.0;  // 1 / twice the signed area
  int rowFirst = 0, rowLast = -1;
  Vector colour;
  Float alpha = 1.0;
  bool writesDepth = true;
};

// The colour and the depth of the samples of a band of whole pixel rows of the fill pass. Each sample
// depends only on the triangles that cover it, in their order, so the pass is drawn band by band and only
// one band's samples are held at a time.
class SampleBand
{
public:
  SampleBand(int width, int rows) : _w(width), _rows(rows)
  {
    _colour.resize(size_t(width) * size_t(rows));
    _depth.resize(size_t(width) * size_t(rows));
  }

  int Top() const { return _top; }
  int Rows() const { return _rows; }
  const Vector& Colour(int x, int y) const { return _colour[Index(x, y)]; }
  float Depth(int x, int y) const { return _depth[Index(x, y)]; }

  // The band from sample row top on, cleared to the background at no depth.
  void Start(int top, const Vector& background)
  {
    _top = top;
    std::fill(_colour.begin(), _colour.end(), Clamped(background));
    std::fill(_depth.begin(), _depth.end(), std::numeric_limits<float>::infinity());
  }

  // Whether a triangle covers rows of the band.
  bool Meets(const SampleTriangle& t) const { return t.rowLast >= _top && t.rowFirst < _top + _rows; }

  // The samples of one triangle that lie in the band.
  void Triangle(const SampleTriangle& t, bool parallel)
  {
    const double(&x)[3] = t.x;
    const double(&y)[3] = t.y;
    const double(&q)[3] = t.q;
    const int x0 = ClampToInt(std::floor(std::min({x[0], x[1], x[2]})), 0, _w);
    const int x1 = ClampToInt(std::ceil(std::max({x[0], x[1], x[2]})), -1, _w - 1);
    const int y0 = std::max(t.rowFirst, _top), y1 = std::min(t.rowLast, _top + _rows - 1);
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px)
      {
        const double sx = px + 0.5, sy = py + 0.5;
        const double b0 = ((x[1] - sx) * (y[2] - sy) - (x[2] - sx) * (y[1] - sy)) * t.inv;
        const double b1 = ((x[2] - sx) * (y[0] - sy) - (x[0] - sx) * (y[2] - sy)) * t.inv;
        const double b2 = 1.0 - b0 - b1;
        if (b0 < 0.0 || b1 < 0.0 || b2 < 0.0)
          continue;
        const double qs = b0 * q[0] + b1 * q[1] + b2 * q[2];
        const float z = float(std::min(parallel ? qs : 1.0 / qs, double(std::numeric_limits<float>::max())));
        const size_t i = Index(px, py);
        if (!(z < _depth[i]))
          continue;
        _colour[i] = t.alpha >= 1.0 ? t.colour : _colour[i] * (1.0 - t.alpha) + t.colour * t.alpha;
        if (t.writesDepth)
          _depth[i] = z;
      }
  }

private:
  // x, y in the whole sample grid, y within the band.
  size_t Index(int x, int y) const { return size_t(y - _top) * size_t(_w) + size_t(x); }

  int _w, _rows;
  int _top = 0;
  std::vector<Vector> _colour;
  std::vector<float> _depth;
};

// The farthest depth of each pixel's samples (0 at least): what hides a line at that pixel.
class PixelDepths
{
public:
  PixelDepths(int width, int height) : _w(width), _h(height), _depth(size_t(width) * size_t(height), 0.0f) {}

  int Width() const { return _w; }
  int Height() const { return _h; }
  float& At(int x, int y) { return _depth[size_t(y) * size_t(_w) + size_t(x)]; }
  float At(int x, int y) const { return _depth[size_t(y) * size_t(_w) + size_t(x)]; }

private:
  int _w, _h;
  std::vector<float> _depth;
};

// The colour of a lit fill: a light from the viewer's upper left, both sides lit alike.
Vector Shade(const Fill& f, const Projector& view)
{
  if (!f.lit)
    return Clamped(f.colour);
  // Newell's normal of the polygon.
  Vector n;
  for (size_t i = 0; i < f.corners.size(); ++i)
  {
    const Vector& a = f.corners[i];
    const Vector& b = f.corners[(i + 1) % f.corners.size()];
    n += Vector((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
  }
  n = n.GetNormalized();
  Vector centre;
  for (const Vector& c : f.corners)
    centre += c / Float(f.corners.size());
  const Vector toViewer = view.Parallel() ? Vector(0.0, 0.0, -1.0) : -centre;
  if (Dot(n, toViewer) < 0.0)
    n = -n;
  static const Vector toLight = Vector(-0.35, 0.55, -0.75).GetNormalized();
  const Float light = 0.35 + 0.65 * std::max(0.0, Dot(n, toLight));
  return Clamped(f.colour * light);
}

// A triangle of corners in sample coordinates, with the sample rows it spans in a picture of height sample
// rows; false when it has no area.
bool MakeTriangle(const double (&x)[3], const double (&y)[3], const double (&q)[3], int height, SampleTriangle& t)
{
  const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (!(std::fabs(area) > 1e-12))
    return false;
  std::copy(x, x + 3, t.x);
  std::copy(y, y + 3, t.y);
  std::copy(q, q + 3, t.q);
  t.inv = 1.0 / area;
  t.rowFirst = ClampToInt(std::floor(std::min({y[0], y[1], y[2]})), 0, height);
  t.rowLast = ClampToInt(std::ceil(std::max({y[0], y[1], y[2]})), -1, height - 1);
  return true;
}

// A fill cut to the view and split into a fan of triangles, in sample coordinates of a picture of height
// sample rows.
void AddTriangles(std::vector<SampleTriangle>& triangles, const Projector& view, const Fill& f, int height)
{
  const std::vector<Vector> clipped = ClipPolygon(f.corners, view);
  if (clipped.size() < 3)
    return;
  const Vector colour = Shade(f, view);
  std::vector<double> xs, ys, qs;
  for (const Vector& c : clipped)
  {
    double x, y;
    view.ToPixel(c, x, y);
    xs.push_back(x * kSamples);
    ys.push_back(y * kSamples);
    qs.push_back(view.Parallel() ? c.z : 1.0 / c.z);
  }
  for (size_t i = 1; i + 1 < clipped.size(); ++i)
  {
    const double x[3] = {xs[0], xs[i], xs[i + 1]}, y[3] = {ys[0], ys[i], ys[i + 1]}, q[3] = {qs[0], qs[i], qs[i + 1]};
    SampleTriangle t;
    if (!MakeTriangle(x, y, q, height, t))
      continue;
    t.colour = colour;
    t.alpha = f.alpha;
    t.writesDepth = f.writesDepth;
    triangles.push_back(t);
  }
}

// ---------------------------------------------------------------------------------------------
// Lines and points

// Whether a camera-space point lies in front of every opaque fill at its pixel (or on one).
bool InFront(const PixelDepths& depths, const Projector& view, const Vector& c)
{
  double x, y;
  view.ToPixel(c, x, y);
  // Points off the image find no sample: nothing hides them there
  const int px = ClampToInt(std::floor(x), -1, depths.Width());
  const int py = ClampToInt(std::floor(y), -1, depths.Height());
  if (px < 0 || py < 0 || px >= depths.Width() || py >= depths.Height())
    return true;
  // A little slack, so that lines lying on a fill stay in sight.
  const Float slack = view.Parallel() ? 1e-4 * std::fabs(c.z) + 1e-3 : 1e-3 * c.z;
  return c.z <= Float(depths.At(px, py)) + slack;
}

void SetColour(cairo_t* cr, const Vector& c, Float alpha)
{
  const Vector k = Clamped(c);
  cairo_set_source_rgba(cr, k.x, k.y, k.z, alpha);
}

// A line in runs of the pieces that are not hidden.
void DrawStroke(cairo_t* cr, const PixelDepths& depths, const Projector& view, Stroke s)
{
  if (!ClipSegment(s.a, s.b, view))
    return;
  SetColour(cr, s.colour, s.alpha);
  cairo_set_line_width(cr, s.width);
  double ax, ay, bx, by;
  view.ToPixel(s.a, ax, ay);
  view.ToPixel(s.b, bx, by);
  const double length = std::hypot(bx - ax, by - ay);
  const int pieces = s.overScene ? 1 : ClampToInt(std::ceil(length / kPieceLength), 1, 4096);
  bool open = false;
  for (int k = 0; k < pieces; ++k)
  {
    const Vector from = s.a + (s.b - s.a) * (Float(k) / pieces);
    const Vector to = s.a + (s.b - s.a) * (Float(k + 1) / pieces);
    if (!s.overScene && !InFront(depths, view, (from + to) * 0.5))
    {
      if (open)
        cairo_stroke(cr);
      open = false;
      continue;
    }
    double x, y;
    if (!open)
    {
      view.ToPixel(from, x, y);
      cairo_move_to(cr, x, y);
      open = true;
    }
    view.ToPixel(to, x, y);
    cairo_line_to(cr, x, y);
  }
  if (open)
    cairo_stroke(cr);
}

void DrawPointMark(cairo_t* cr, const PixelDepths& depths, const Projector& view, const PointMark& d)
{
  if (!view.Inside(d.p) || !InFront(depths, view, d.p))
    return;
  double x, y;
  view.ToPixel(d.p, x, y);
  SetColour(cr, d.colour, d.alpha);
  cairo_rectangle(cr, x - d.size * 0.5, y - d.size * 0.5, d.size, d.size);
  cairo_fill(cr);
}

// A band of the fill pass averaged down into its rows of an opaque cairo image (whose data the caller
// flushed), and the farthest depth of each of their pixels.
void Resolve(const SampleBand& band, unsigned char* data, int stride, PixelDepths& depths)
{
  const int w = depths.Width();
  const int top = band.Top() / kSamples;
  const int bottom = std::min(depths.Height(), (band.Top() + band.Rows()) / kSamples);
  for (int y = top; y < bottom; ++y)
  {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x)
    {
      Vector sum;
      float farthest = 0.0f;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
        {
          sum += band.Colour(x * kSamples + sx, y * kSamples + sy);
          farthest = std::max(farthest, band.Depth(x * kSamples + sx, y * kSamples + sy));
        }
      depths.At(x, y) = farthest;
      const Vector c = sum / Float(kSamples * kSamples);
      auto byte = [](Float v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
      row[x] = 0xff000000u | (byte(c.x) << 16) | (byte(c.y) << 8) | byte(c.z);
    }
  }
}

// Sample rows of a band: whole pixel rows, about kBandBytes of samples, at least one pixel row.
int BandRows(int sampleWidth)
{
  const size_t row = size_t(sampleWidth) * kSampleBytes;
  return int(std::max<size_t>(1, kBandBytes / row / kSamples)) * kSamples;
}

// The fill pass, band by band, resolved into the image and the pixels' depths. Opaque fills in any order,
// then translucent ones from far to near.
void DrawFills(const Scene& scene, const Projector& view, const ViewCamera& camera, cairo_surface_t* surface,
               PixelDepths& depths)
{
  std::vector<const Fill*> order;
  for (const Fill& f : scene.fills)
    if (f.alpha >= 1.0)
      order.push_back(&f);
  const size_t opaque = order.size();
  for (const Fill& f : scene.fills)
    if (f.alpha < 1.0 && f.alpha > 0.0)
      order.push_back(&f);
  std::stable_sort(order.begin() + std::ptrdiff_t(opaque), order.end(),
                   [](const Fill* a, const Fill* b) { return a->depth > b->depth; });
  const int sampleWidth = camera.width * kSamples, sampleHeight = camera.height * kSamples;
  std::vector<SampleTriangle> triangles;
  for (const Fill* f : order)
    AddTriangles(triangles, view, *f, sampleHeight);

  const int rows = std::min(BandRows(sampleWidth), sampleHeight);
  SampleBand band(sampleWidth, rows);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int top = 0; top < sampleHeight; top += rows)
  {
    band.Start(top, camera.background);
    for (const SampleTriangle& t : triangles)
      if (band.Meets(t))
        band.Triangle(t, view.Parallel());
    Resolve(band, data, stride, depths);
  }
  cairo_surface_mark_dirty(surface);
}

// The bytes a picture of width x height pixels takes while it is drawn: its pixels, their depths and one
// band of the fill pass's samples.
long double ViewPictureBytes(Int32 width, Int32 height)
{
  const long double pixels = (long double)width * (long double)height;
  const long double samples = pixels * kSamples * kSamples * kSampleBytes;
  return pixels * (sizeof(uint32_t) + sizeof(float)) + std::min(samples, (long double)kBandBytes);
}

// Whether the memory the machine has available holds what a picture of width x height pixels takes while it is
// drawn; false with what it needs and that memory when not.
bool ViewPictureFits(Int32 width, Int32 height, std::string* why)
{
  const long double need = ViewPictureBytes(width, height);
  const long double memory = (long double)MachineMemory();
  if (memory <= 0.0L || need <= memory)
    return true;
  if (why)
    *why = "the viewport needs " + ByteText(need) + " for " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + ByteText(memory) + " the machine has available";
  return false;
}
}  // namespace

bool RasteriseDrawRecords(const std::vector<DrawRecord>& records, const ViewCamera& camera, const std::string& pngPath,
                          std::string* error)
{
  auto fail = [&](const std::string& why) {
    if (error)
      *error = why;
    return false;
  };
  if (camera.width <= 0 || camera.height <= 0 || !(camera.focal > 0.0 || camera.zoom > 0.0))
    return fail("the view camera needs a positive image size and a focal length or zoom");
  const Matrix cameraFromWorld = ~camera.mg;
  if (cameraFromWorld == Matrix(Vector(), Vector(), Vector(), Vector()))
    return fail("the view camera's matrix is singular");
  std::string tooLarge;
  if (!ViewPictureFits(camera.width, camera.height, &tooLarge))
    return fail(tooLarge);

  const Projector view(cameraFromWorld, camera.focal, camera.zoom, camera.width, camera.height);
  Scene scene;
  for (const DrawRecord& r : records)
    Collect(scene, view, r);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, camera.width, camera.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(surface);
    return fail("cannot make an image of that size");
  }
  PixelDepths depths(camera.width, camera.height);
  DrawFills(scene, view, camera, surface, depths);
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Stroke& s : scene.strokes)
    DrawStroke(cr, depths, view, s);
  for (const PointMark& d : scene.dots)
    DrawPointMark(cr, depths, view, d);
  cairo_destroy(cr);

  cairo_surface_flush(surface);
  std::string why;
  const bool written = WriteSurfacePng(surface, pngPath, &why);
  cairo_surface_destroy(surface);
  return written || fail(why);
}
}  // namespace hostrt
