// The picture of a view's record: fills through a depth buffer at twice the image size, then lines and
// points as anti-aliased cairo strokes tested against that depth.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "host_draw.h"
#include "host_files.h"

namespace hostrt
{
namespace
{
constexpr Float kNearPlane = 1e-3;
constexpr int kSamples = 2;            // fill samples per pixel along each axis
constexpr double kPieceLength = 3.0;   // pixels: lines are depth-tested piece by piece
constexpr int kSphereRings = 16;
constexpr int kSphereSegments = 32;

// Camera space (x right, y up, z forward) to pixels (x right, y down) of the final image.
struct Projector
{
  Matrix cameraFromWorld;
  Float focal = 0.0;
  Float zoom = 0.0;  // > 0: parallel
  Float cx = 0.0, cy = 0.0;

  bool Parallel() const { return zoom > 0.0; }
  Vector ToCamera(const Vector& world) const { return cameraFromWorld * world; }
  // A camera-space point in front of the near plane -> pixel.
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
  return Vector(std::clamp(c.x, 0.0, 1.0), std::clamp(c.y, 0.0, 1.0), std::clamp(c.z, 0.0, 1.0));
}

// A polygon in camera space, cut to the part in front of the near plane.
std::vector<Vector> ClipPolygon(const std::vector<Vector>& poly)
{
  std::vector<Vector> out;
  for (size_t i = 0; i < poly.size(); ++i)
  {
    const Vector& a = poly[i];
    const Vector& b = poly[(i + 1) % poly.size()];
    const bool aIn = a.z >= kNearPlane, bIn = b.z >= kNearPlane;
    if (aIn)
      out.push_back(a);
    if (aIn != bIn)
      out.push_back(a + (b - a) * ((kNearPlane - a.z) / (b.z - a.z)));
  }
  return out;
}

// A segment in camera space, cut to the part in front of the near plane.
bool ClipSegment(Vector& a, Vector& b)
{
  if (a.z < kNearPlane && b.z < kNearPlane)
    return false;
  if (a.z < kNearPlane)
    a = a + (b - a) * ((kNearPlane - a.z) / (b.z - a.z));
  else if (b.z < kNearPlane)
    b = b + (a - b) * ((kNearPlane - b.z) / (a.z - b.z));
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
    f.corners.push_back(view.ToCamera(p));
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
  scene.strokes.push_back(Stroke{view.ToCamera(worldA), view.ToCamera(worldB), colour, Alpha(s.transparency),
                                 LineWidth(s.params), overScene});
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

// The colour and the depth of every sample of the fill pass.
class SampleBuffer
{
public:
  SampleBuffer(int width, int height, const Vector& background)
    : _w(width), _h(height), _colour(size_t(width) * size_t(height), Clamped(background)),
      _depth(size_t(width) * size_t(height), std::numeric_limits<float>::infinity())
  {
  }

  int Width() const { return _w; }
  int Height() const { return _h; }
  const Vector& Colour(int x, int y) const { return _colour[Index(x, y)]; }
  float Depth(int x, int y) const { return _depth[Index(x, y)]; }

  // One triangle given in sample coordinates; q is 1/z for a perspective view and z for a parallel one,
  // both of which run linearly across the screen.
  void Triangle(const double (&x)[3], const double (&y)[3], const double (&q)[3], bool parallel, const Vector& colour,
                Float alpha, bool writesDepth)
  {
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (!(std::fabs(area) > 1e-12))
      return;
    const int x0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
    const int x1 = std::min(_w - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
    const int y0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
    const int y1 = std::min(_h - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
    const double inv = 1.0 / area;
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px)
      {
        const double sx = px + 0.5, sy = py + 0.5;
        const double b0 = ((x[1] - sx) * (y[2] - sy) - (x[2] - sx) * (y[1] - sy)) * inv;
        const double b1 = ((x[2] - sx) * (y[0] - sy) - (x[0] - sx) * (y[2] - sy)) * inv;
        const double b2 = 1.0 - b0 - b1;
        if (b0 < 0.0 || b1 < 0.0 || b2 < 0.0)
          continue;
        const double qs = b0 * q[0] + b1 * q[1] + b2 * q[2];
        const float z = float(parallel ? qs : 1.0 / qs);
        const size_t i = Index(px, py);
        if (!(z < _depth[i]))
          continue;
        _colour[i] = alpha >= 1.0 ? colour : _colour[i] * (1.0 - alpha) + colour * alpha;
        if (writesDepth)
          _depth[i] = z;
      }
  }

private:
  size_t Index(int x, int y) const { return size_t(y) * size_t(_w) + size_t(x); }

  int _w, _h;
  std::vector<Vector> _colour;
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

void DrawFill(SampleBuffer& buffer, const Projector& view, const Fill& f)
{
  const std::vector<Vector> clipped = ClipPolygon(f.corners);
  if (clipped.size() < 3)
    return;
  const Vector colour = Shade(f, view);
  // Fan of triangles, in sample coordinates.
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
    buffer.Triangle(x, y, q, view.Parallel(), colour, f.alpha, f.writesDepth);
  }
}

// ---------------------------------------------------------------------------------------------
// Lines and points

// Whether a camera-space point lies in front of every opaque fill at its pixel (or on one).
bool InFront(const SampleBuffer& buffer, const Projector& view, const Vector& c)
{
  double x, y;
  view.ToPixel(c, x, y);
  const int px = int(std::floor(x)), py = int(std::floor(y));
  float farthest = 0.0f;
  bool any = false;
  for (int sy = 0; sy < kSamples; ++sy)
    for (int sx = 0; sx < kSamples; ++sx)
    {
      const int bx = px * kSamples + sx, by = py * kSamples + sy;
      if (bx < 0 || by < 0 || bx >= buffer.Width() || by >= buffer.Height())
        continue;
      farthest = std::max(farthest, buffer.Depth(bx, by));
      any = true;
    }
  // A little slack, so that lines lying on a fill stay in sight.
  const Float slack = view.Parallel() ? 1e-4 * std::fabs(c.z) + 1e-3 : 1e-3 * c.z;
  return !any || c.z <= Float(farthest) + slack;
}

void SetColour(cairo_t* cr, const Vector& c, Float alpha)
{
  const Vector k = Clamped(c);
  cairo_set_source_rgba(cr, k.x, k.y, k.z, alpha);
}

// A line in runs of the pieces that are not hidden.
void DrawStroke(cairo_t* cr, const SampleBuffer& buffer, const Projector& view, Stroke s)
{
  if (!ClipSegment(s.a, s.b))
    return;
  SetColour(cr, s.colour, s.alpha);
  cairo_set_line_width(cr, s.width);
  double ax, ay, bx, by;
  view.ToPixel(s.a, ax, ay);
  view.ToPixel(s.b, bx, by);
  const double length = std::hypot(bx - ax, by - ay);
  const int pieces = s.overScene ? 1 : std::clamp(int(std::ceil(length / kPieceLength)), 1, 4096);
  bool open = false;
  for (int k = 0; k < pieces; ++k)
  {
    const Vector from = s.a + (s.b - s.a) * (Float(k) / pieces);
    const Vector to = s.a + (s.b - s.a) * (Float(k + 1) / pieces);
    if (!s.overScene && !InFront(buffer, view, (from + to) * 0.5))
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

void DrawPointMark(cairo_t* cr, const SampleBuffer& buffer, const Projector& view, const PointMark& d)
{
  if (d.p.z < kNearPlane || !InFront(buffer, view, d.p))
    return;
  double x, y;
  view.ToPixel(d.p, x, y);
  SetColour(cr, d.colour, d.alpha);
  cairo_rectangle(cr, x - d.size * 0.5, y - d.size * 0.5, d.size, d.size);
  cairo_fill(cr);
}

// The fill pass averaged down into an opaque cairo image.
void Resolve(const SampleBuffer& buffer, cairo_surface_t* surface)
{
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  for (int y = 0; y < h; ++y)
  {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x)
    {
      Vector sum;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          sum += buffer.Colour(x * kSamples + sx, y * kSamples + sy);
      const Vector c = sum / Float(kSamples * kSamples);
      auto byte = [](Float v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
      row[x] = 0xff000000u | (byte(c.x) << 16) | (byte(c.y) << 8) | byte(c.z);
    }
  }
  cairo_surface_mark_dirty(surface);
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

  const Projector view{cameraFromWorld, camera.focal, camera.zoom, camera.width * 0.5, camera.height * 0.5};
  Scene scene;
  for (const DrawRecord& r : records)
    Collect(scene, view, r);

  // Opaque fills in any order, then translucent ones from far to near.
  SampleBuffer buffer(camera.width * kSamples, camera.height * kSamples, camera.background);
  std::vector<const Fill*> translucent;
  for (const Fill& f : scene.fills)
  {
    if (f.alpha >= 1.0)
      DrawFill(buffer, view, f);
    else if (f.alpha > 0.0)
      translucent.push_back(&f);
  }
  std::stable_sort(translucent.begin(), translucent.end(), [](const Fill* a, const Fill* b) { return a->depth > b->depth; });
  for (const Fill* f : translucent)
    DrawFill(buffer, view, *f);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, camera.width, camera.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(surface);
    return fail("cannot make an image of that size");
  }
  Resolve(buffer, surface);
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Stroke& s : scene.strokes)
    DrawStroke(cr, buffer, view, s);
  for (const PointMark& d : scene.dots)
    DrawPointMark(cr, buffer, view, d);
  cairo_destroy(cr);

  cairo_surface_flush(surface);
  std::string why;
  const bool written = WriteSurfacePng(surface, pngPath, &why);
  cairo_surface_destroy(surface);
  return written || fail(why);
}
}  // namespace hostrt
