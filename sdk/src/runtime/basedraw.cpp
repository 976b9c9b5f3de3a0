// BaseDraw: a view that records every call with the state it was made in; cairo turns the record into a PNG.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "c4d_baseobject.h"
#include "host_draw.h"

namespace hostrt
{
DrawRecord& BaseDrawState::Record(DrawCall call)
{
  DrawRecord& r = records.emplace_back();
  r.call = call;
  r.state = current;
  return r;
}

const char* DrawCallName(DrawCall call)
{
  switch (call)
  {
    case DrawCall::GetDrawPass: return "GetDrawPass";
    case DrawCall::HasCameraLink: return "HasCameraLink";
    case DrawCall::GetSceneCamera: return "GetSceneCamera";
    case DrawCall::SetSceneCamera: return "SetSceneCamera";
    case DrawCall::GetViewParameter: return "GetViewParameter";
    case DrawCall::GetDrawParam: return "GetDrawParam";
    case DrawCall::SetDrawParam: return "SetDrawParam";
    case DrawCall::SetMatrix: return "SetMatrix_Matrix";
    case DrawCall::SetPen: return "SetPen";
    case DrawCall::SetTransparency: return "SetTransparency";
    case DrawCall::SetDepthMask: return "SetDepthMask";
    case DrawCall::SetPointSize: return "SetPointSize";
    case DrawCall::Line: return "DrawLine";
    case DrawCall::Poly: return "DrawPoly";
    case DrawCall::PointArray: return "DrawPointArray";
    case DrawCall::Box: return "DrawBox";
    case DrawCall::Sphere: return "DrawSphere";
  }
  return "?";
}

bool IsDrawing(DrawCall call)
{
  switch (call)
  {
    case DrawCall::Line:
    case DrawCall::Poly:
    case DrawCall::PointArray:
    case DrawCall::Box:
    case DrawCall::Sphere: return true;
    default: return false;
  }
}

const std::vector<DrawRecord>& DrawRecords(const BaseDraw& bd)
{
  return bd.HostState().records;
}

std::vector<DrawRecord> DrawingRecords(const BaseDraw& bd)
{
  std::vector<DrawRecord> out;
  for (const DrawRecord& r : bd.HostState().records)
    if (IsDrawing(r.call))
      out.push_back(r);
  return out;
}

void ClearDrawRecords(BaseDraw& bd)
{
  const std::lock_guard<std::mutex> lock(bd.HostState().mutex);
  bd.HostState().records.clear();
}

void SetDrawPass(BaseDraw& bd, DRAWPASS pass)
{
  const std::lock_guard<std::mutex> lock(bd.HostState().mutex);
  bd.HostState().pass = pass;
}

void SetViewParameter(BaseDraw& bd, Int32 id, Int32 value)
{
  const std::lock_guard<std::mutex> lock(bd.HostState().mutex);
  bd.HostState().viewParameters.SetInt32(id, value);
}

// The scene camera while the view's lock is held.
BaseObject* SceneCameraLocked(const BaseDraw& bd, const BaseDocument* doc)
{
  const auto anchor = bd.HostState().sceneCamera.lock();
  auto* op = anchor ? dynamic_cast<BaseObject*>(anchor->node) : nullptr;
  if (!op || (doc && op->GetDocument() != doc))
    return nullptr;
  return op;
}

BaseObject* ViewSceneCamera(const BaseDraw& bd, const BaseDocument* doc)
{
  const std::lock_guard<std::mutex> lock(bd.HostState().mutex);
  return SceneCameraLocked(bd, doc);
}
}  // namespace hostrt

using hostrt::DrawCall;
using hostrt::DrawRecord;
using hostrt::DrawState;

BaseDraw::BaseDraw() : _state(std::make_unique<hostrt::BaseDrawState>()) {}
BaseDraw::~BaseDraw() = default;

DRAWPASS BaseDraw::GetDrawPass() const
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->Record(DrawCall::GetDrawPass);
  return _state->pass;
}

Bool BaseDraw::HasCameraLink() const
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->Record(DrawCall::HasCameraLink);
  return hostrt::SceneCameraLocked(*this, nullptr) != nullptr;
}

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->Record(DrawCall::GetSceneCamera);
  return hostrt::SceneCameraLocked(*this, doc);
}

void BaseDraw::SetSceneCamera(BaseObject* op, Bool)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  if (op)
    _state->sceneCamera = op->GetLinkAnchor();
  else
    _state->sceneCamera.reset();
  _state->Record(DrawCall::SetSceneCamera);
}

Int32 BaseDraw::GetViewParameter(Int32 id) const
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  const Int32 value = _state->viewParameters.GetInt32(id);
  DrawRecord& r = _state->Record(DrawCall::GetViewParameter);
  r.id = id;
  r.value = GeData(value);
  return value;
}

GeData BaseDraw::GetDrawParam(Int32 id) const
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  GeData value = _state->current.params.GetData(id);
  DrawRecord& r = _state->Record(DrawCall::GetDrawParam);
  r.id = id;
  r.value = value;
  return value;
}

void BaseDraw::SetDrawParam(Int32 id, const GeData& data)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->current.params.SetData(id, data);
  DrawRecord& r = _state->Record(DrawCall::SetDrawParam);
  r.id = id;
  r.value = data;
}

void BaseDraw::SetMatrix_Matrix(BaseObject* op, const Matrix& mg)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->current.object = op;
  _state->current.matrix = mg;
  _state->Record(DrawCall::SetMatrix);
}

void BaseDraw::SetPen(const Vector& col, Int32 flags)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->current.pen = col;
  _state->current.penFlags = flags;
  _state->Record(DrawCall::SetPen).flags = flags;
}

void BaseDraw::SetTransparency(Int32 trans)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->current.transparency = trans;
  _state->Record(DrawCall::SetTransparency);
}

void BaseDraw::SetDepthMask(Bool enable)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->current.depthMask = enable;
  _state->Record(DrawCall::SetDepthMask);
}

void BaseDraw::SetPointSize(Float pointSize)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->current.pointSize = pointSize;
  _state->Record(DrawCall::SetPointSize);
}

void BaseDraw::DrawLine(const Vector& p1, const Vector& p2, Int32 flags)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  DrawRecord& r = _state->Record(DrawCall::Line);
  r.flags = flags;
  r.points = {p1, p2};
}

void BaseDraw::DrawPoly(const Vector* p, const Vector* colors, const Vector* normals, Int32 count, Int32 flags)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  DrawRecord& r = _state->Record(DrawCall::Poly);
  r.flags = flags;
  if (!p || count <= 0)
    return;
  r.points.assign(p, p + count);
  if (colors)
    r.colors.assign(colors, colors + count);
  if (normals)
    r.normals.assign(normals, normals + count);
}

void BaseDraw::DrawPointArray(Int32 count, const Vector32* points, const Float32* colors, Int32 colorCount,
                              const Vector32* normals)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  DrawRecord& r = _state->Record(DrawCall::PointArray);
  if (!points || count <= 0)
    return;
  for (Int32 i = 0; i < count; ++i)
  {
    r.points.push_back(Vector(points[i]));
    if (colors && colorCount >= 3)
    {
      const Float32* c = colors + Int(i) * colorCount;
      r.colors.push_back(Vector(c[0], c[1], c[2]));
    }
    if (normals)
      r.normals.push_back(Vector(normals[i]));
  }
}

void BaseDraw::DrawBox(const Matrix& m, Float size, const Vector& col, Bool wire)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  DrawRecord& r = _state->Record(DrawCall::Box);
  r.boxMatrix = m;
  r.size = Vector(size);
  r.color = col;
  r.wire = wire;
}

void BaseDraw::DrawSphere(const Vector& off, const Vector& size, const Vector& col, Int32 flags)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  DrawRecord& r = _state->Record(DrawCall::Sphere);
  r.flags = flags;
  r.points = {off};
  r.size = size;
  r.color = col;
}

// ---------------------------------------------------------------------------------------------
// Rasteriser

namespace
{
constexpr Float kNearPlane = 1e-3;

struct Projector
{
  Matrix cameraFromWorld;
  Float focal;
  Float cx, cy;

  // World point -> camera space.
  Vector ToCamera(const Vector& world) const { return cameraFromWorld * world; }
  // Camera-space point in front of the near plane -> pixel (x right, y down).
  void ToPixel(const Vector& c, double& x, double& y) const
  {
    x = cx + focal * c.x / c.z;
    y = cy - focal * c.y / c.z;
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

void SetColour(cairo_t* cr, const Vector& c, Float alpha)
{
  cairo_set_source_rgba(cr, std::clamp(c.x, 0.0, 1.0), std::clamp(c.y, 0.0, 1.0), std::clamp(c.z, 0.0, 1.0), alpha);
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

void StrokeSegment(cairo_t* cr, const Projector& view, const Vector& worldA, const Vector& worldB)
{
  Vector a = view.ToCamera(worldA), b = view.ToCamera(worldB);
  if (!ClipSegment(a, b))
    return;
  double x, y;
  view.ToPixel(a, x, y);
  cairo_move_to(cr, x, y);
  view.ToPixel(b, x, y);
  cairo_line_to(cr, x, y);
  cairo_stroke(cr);
}

void FillPolygon(cairo_t* cr, const Projector& view, const std::vector<Vector>& world)
{
  std::vector<Vector> cam;
  for (const Vector& p : world)
    cam.push_back(view.ToCamera(p));
  const std::vector<Vector> clipped = ClipPolygon(cam);
  if (clipped.size() < 3)
    return;
  for (size_t i = 0; i < clipped.size(); ++i)
  {
    double x, y;
    view.ToPixel(clipped[i], x, y);
    if (i == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawRecordTo(cairo_t* cr, const Projector& view, const DrawRecord& r)
{
  const DrawState& s = r.state;
  const Float alpha = Alpha(s.transparency);
  cairo_set_line_width(cr, LineWidth(s.params));
  switch (r.call)
  {
    case DrawCall::Line:
      SetColour(cr, s.pen, alpha);
      StrokeSegment(cr, view, s.matrix * r.points[0], s.matrix * r.points[1]);
      break;

    case DrawCall::Poly:
    {
      // Flat fill with the mean of the corner colours, or the pen.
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
      SetColour(cr, colour, alpha);
      FillPolygon(cr, view, world);
      break;
    }

    case DrawCall::PointArray:
      for (size_t i = 0; i < r.points.size(); ++i)
      {
        const Vector c = view.ToCamera(s.matrix * r.points[i]);
        if (c.z < kNearPlane)
          continue;
        double x, y;
        view.ToPixel(c, x, y);
        SetColour(cr, i < r.colors.size() ? r.colors[i] : s.pen, alpha);
        cairo_rectangle(cr, x - s.pointSize * 0.5, y - s.pointSize * 0.5, s.pointSize, s.pointSize);
        cairo_fill(cr);
      }
      break;

    case DrawCall::Box:
    {
      // Corner i has the signs of bits 0, 1, 2 on x, y, z.
      Vector corner[8];
      for (int i = 0; i < 8; ++i)
      {
        const Vector local((i & 1) ? r.size.x : -r.size.x, (i & 2) ? r.size.y : -r.size.y, (i & 4) ? r.size.z : -r.size.z);
        corner[i] = s.matrix * (r.boxMatrix * local);
      }
      SetColour(cr, r.color, alpha);
      if (r.wire)
      {
        for (int i = 0; i < 8; ++i)
          for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
              StrokeSegment(cr, view, corner[i], corner[i | bit]);
      }
      else
      {
        static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (const auto& f : faces)
          FillPolygon(cr, view, {corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]]});
      }
      break;
    }

    case DrawCall::Sphere:
    {
      const Vector c = view.ToCamera(s.matrix * r.points[0]);
      if (c.z < kNearPlane)
        break;
      const Float worldRadius = std::max({std::fabs(r.size.x), std::fabs(r.size.y), std::fabs(r.size.z)}) * s.matrix.v1.GetLength();
      double x, y;
      view.ToPixel(c, x, y);
      SetColour(cr, r.color, alpha);
      cairo_arc(cr, x, y, std::max(1.0, view.focal * worldRadius / c.z), 0.0, PI2);
      cairo_fill(cr);
      break;
    }

    default: break;
  }
}
}  // namespace

namespace hostrt
{
bool RasteriseDrawRecords(const std::vector<DrawRecord>& records, const ViewCamera& camera, const std::string& pngPath,
                          std::string* error)
{
  auto fail = [&](const std::string& why) {
    if (error)
      *error = why;
    return false;
  };
  if (camera.width <= 0 || camera.height <= 0 || !(camera.focal > 0.0))
    return fail("the view camera needs a positive image size and focal length");
  const Matrix cameraFromWorld = ~camera.mg;
  if (cameraFromWorld == Matrix(Vector(), Vector(), Vector(), Vector()))
    return fail("the view camera's matrix is singular");

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, camera.width, camera.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(surface);
    return fail("cannot make an image of that size");
  }
  cairo_t* cr = cairo_create(surface);
  SetColour(cr, camera.background, 1.0);
  cairo_paint(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  const Projector view{cameraFromWorld, camera.focal, camera.width * 0.5, camera.height * 0.5};
  for (const DrawRecord& r : records)
    if (IsDrawing(r.call))
      DrawRecordTo(cr, view, r);

  cairo_destroy(cr);
  const cairo_status_t written = cairo_surface_write_to_png(surface, pngPath.c_str());
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS)
    return fail("cannot write " + pngPath + ": " + cairo_status_to_string(written));
  return true;
}
}  // namespace hostrt
