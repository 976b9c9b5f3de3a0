// BaseDraw: a view that records every call with the state it was made in (draw_raster.cpp turns the record
// into a picture).
#include "c4d_baseobject.h"
#include "host_access.h"
#include "host_draw.h"
#include "node_access.h"

namespace hostrt
{
// Every caller here holds the state's mutex. The reference lasts only until the next Record, since
// emplace_back may move the vector.
DrawRecord& BaseDrawState::Record(DrawCall call)
{
  DrawRecord& r = records.emplace_back();
  r.call = call;
  r.state = current;
  return r;
}

// Names follow the API's method names, so SetMatrix prints as SetMatrix_Matrix. A value outside
// the switch gives "?".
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

// Only the five geometry calls count as drawing; setters and queries do not.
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

// The reference is to the view's own vector, so it grows with later calls and empties with
// ClearDrawRecords.
const std::vector<DrawRecord>& DrawRecords(const BaseDraw& bd)
{
  return HostAccess::State(bd).records;
}

// A copy holding only the drawing records, in call order, with setters and queries filtered out.
std::vector<DrawRecord> DrawingRecords(const BaseDraw& bd)
{
  std::vector<DrawRecord> out;
  for (const DrawRecord& r : HostAccess::State(bd).records)
    if (IsDrawing(r.call))
      out.push_back(r);
  return out;
}

// Only the record list is emptied; the current pen, matrix and parameters carry over.
void ClearDrawRecords(BaseDraw& bd)
{
  BaseDrawState& st = HostAccess::State(bd);
  const std::lock_guard<std::mutex> lock(st.mutex);
  st.records.clear();
}

// A host-side setter: unlike GetDrawPass, it records nothing.
void SetDrawPass(BaseDraw& bd, DRAWPASS pass)
{
  BaseDrawState& st = HostAccess::State(bd);
  const std::lock_guard<std::mutex> lock(st.mutex);
  st.pass = pass;
}

// Host-side, like SetDrawPass: it records nothing, and GetViewParameter reads this container.
void SetViewParameter(BaseDraw& bd, Int32 id, Int32 value)
{
  BaseDrawState& st = HostAccess::State(bd);
  const std::lock_guard<std::mutex> lock(st.mutex);
  st.viewParameters.SetInt32(id, value);
}

// The scene camera while the view's lock is held.
BaseObject* SceneCameraLocked(const BaseDraw& bd, const BaseDocument* doc)
{
  // The camera is held through its anchor, so a camera whose anchor is gone reads as none.
  const auto anchor = HostAccess::State(bd).sceneCamera.lock();
  auto* op = anchor ? dynamic_cast<BaseObject*>(anchor->node) : nullptr;
  // A camera from another document reads as none. A null doc, as HasCameraLink passes, skips that
  // check.
  if (!op || (doc && op->GetDocument() != doc))
    return nullptr;
  return op;
}

// This entry takes the lock itself. Methods that already hold the mutex call SceneCameraLocked
// instead, because std::mutex cannot be locked twice by one thread.
BaseObject* ViewSceneCamera(const BaseDraw& bd, const BaseDocument* doc)
{
  const std::lock_guard<std::mutex> lock(HostAccess::State(bd).mutex);
  return SceneCameraLocked(bd, doc);
}
}  // namespace hostrt

using hostrt::DrawCall;
using hostrt::DrawRecord;
using hostrt::DrawState;

// Each view owns its state, the mutex and the record list included.
BaseDraw::BaseDraw() : _state(std::make_unique<hostrt::BaseDrawState>()) {}
BaseDraw::~BaseDraw() = default;

DRAWPASS BaseDraw::GetDrawPass() const
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  // Queries are recorded too, each with the state current at the call.
  _state->Record(DrawCall::GetDrawPass);
  return _state->pass;
}

Bool BaseDraw::HasCameraLink() const
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->Record(DrawCall::HasCameraLink);
  // The link is checked without a document, so a camera of any document counts.
  return hostrt::SceneCameraLocked(*this, nullptr) != nullptr;
}

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  _state->Record(DrawCall::GetSceneCamera);
  return hostrt::SceneCameraLocked(*this, doc);
}

// The Bool is ignored. A null op clears the link.
void BaseDraw::SetSceneCamera(BaseObject* op, Bool)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  if (op)
    _state->sceneCamera = NodeAccess::Anchor(op);
  else
    _state->sceneCamera.reset();
  _state->Record(DrawCall::SetSceneCamera);
}

Int32 BaseDraw::GetViewParameter(Int32 id) const
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  const Int32 value = _state->viewParameters.GetInt32(id);
  // The value is read before recording and stored on the record along with its ID.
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
  // The parameter is set before Record, so this record's own state already carries it. The other
  // setters do the same.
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
  // The pen flags are stored twice: in the state for later records and on this record itself.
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
  // A null or empty polygon is still recorded, with its flags but no points.
  if (!p || count <= 0)
    return;
  // Colours and normals, when given, are read with the same count as the points.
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
    // Each point has colorCount floats, of which the first three are used. With colorCount 4,
    // point 2 reads floats 8 to 10. Fewer than three records no colours.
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
  // The one box size is spread over all three axes.
  r.size = Vector(size);
  r.color = col;
  r.wire = wire;
}

void BaseDraw::DrawSphere(const Vector& off, const Vector& size, const Vector& col, Int32 flags)
{
  const std::lock_guard<std::mutex> lock(_state->mutex);
  DrawRecord& r = _state->Record(DrawCall::Sphere);
  r.flags = flags;
  // The sphere's centre is kept as its single point, and its size as given per axis.
  r.points = {off};
  r.size = size;
  r.color = col;
}
