// The viewport's object pass over a document: the host's own objects as simple shapes, cameras as
// cameras, and every plug-in tag's Draw.
#include <algorithm>
#include <cmath>

#include "c4d_basedocument.h"
#include "c4d_nodedata.h"
#include "c4d_renderdata.h"
#include "host_draw.h"
#include "host_plugins.h"
#include "host_render.h"
#include "node_access.h"

namespace hostrt
{
namespace
{
constexpr Int32 kMaxCheckerSquares = 256;  // per side; a finer checker is drawn in its mean colour
constexpr Float kFrustumLength = 40.0;     // the camera's frustum lines, from the lens
const Vector kCameraBodyColour(0.30, 0.30, 0.33);
const Vector kFrustumColour(0.85, 0.85, 0.85);

template <typename F>
void ForEachObject(BaseObject* op, F&& f)
{
  for (; op; op = op->GetNext())
  {
    f(op);
    ForEachObject(op->GetDown(), f);
  }
}

// A plane in the XZ plane of its matrix: one square per checker square, or one square of its colour.
void DrawPlane(BaseDraw& view, const SceneShape& shape)
{
  view.SetMatrix_Matrix(nullptr, shape.mg);
  const Float w = shape.size.x * 0.5, h = shape.size.z * 0.5;
  const Float c = shape.checkerSize;
  const bool squares = shape.checker && c > 0.0 && shape.size.x / c <= kMaxCheckerSquares &&
                       shape.size.z / c <= kMaxCheckerSquares;
  if (!squares)
  {
    const Vector colour = shape.checker ? (shape.color + shape.checkerColor) * 0.5 : shape.color;
    const Vector corners[4] = {Vector(-w, 0.0, -h), Vector(w, 0.0, -h), Vector(w, 0.0, h), Vector(-w, 0.0, h)};
    const Vector colours[4] = {colour, colour, colour, colour};
    view.DrawPoly(corners, colours, nullptr, 4, 0);
    return;
  }
  // Squares on the grid of multiples of the checker size, cut at the plane's edges; the parity of the
  // square's indices picks its colour, as in a render.
  for (Float x0 = std::floor(-w / c) * c; x0 < w; x0 += c)
    for (Float z0 = std::floor(-h / c) * c; z0 < h; z0 += c)
    {
      const Float xa = std::max(x0, -w), xb = std::min(x0 + c, w);
      const Float za = std::max(z0, -h), zb = std::min(z0 + c, h);
      const long parity = long(std::floor((x0 + c * 0.5) / c)) + long(std::floor((z0 + c * 0.5) / c));
      const Vector colour = (parity & 1) ? shape.checkerColor : shape.color;
      const Vector corners[4] = {Vector(xa, 0.0, za), Vector(xb, 0.0, za), Vector(xb, 0.0, zb), Vector(xa, 0.0, zb)};
      const Vector colours[4] = {colour, colour, colour, colour};
      view.DrawPoly(corners, colours, nullptr, 4, 0);
    }
}

void DrawShape(BaseDraw& view, const SceneShape& shape)
{
  switch (shape.kind)
  {
    case ShapeKind::Sphere:
      view.SetMatrix_Matrix(nullptr, shape.mg);
      view.DrawSphere(Vector(), Vector(shape.radius), shape.color, 0);
      break;
    case ShapeKind::Box:
      // The unit cube scaled to the box's edge lengths.
      view.SetMatrix_Matrix(nullptr, shape.mg * MatrixScale(shape.size * 0.5));
      view.DrawBox(Matrix(), 1.0, shape.color, false);
      break;
    case ShapeKind::Plane: DrawPlane(view, shape); break;
  }
}

// A camera: a body behind the lens and the frustum of its focal length and the render's aspect, cut short.
void DrawCamera(BaseDraw& view, BaseObject* op, Float aspect)
{
  view.SetMatrix_Matrix(op, op->GetMg());
  view.DrawBox(MatrixMove(Vector(0.0, 0.0, -26.0)) * MatrixScale(Vector(6.0, 9.0, 14.0)), 1.0, kCameraBodyColour,
               false);
  const Float focus = op->GetDataInstance()->GetFloat(CAMERA_FOCUS, 36.0);
  const Float halfWidth = 18.0 / (focus > 0.0 ? focus : 36.0);  // film 36 mm wide, at unit distance
  const Float halfHeight = halfWidth / (aspect > 0.0 ? aspect : 1.0);
  Vector corner[4];
  for (int i = 0; i < 4; ++i)
    corner[i] = Vector((i == 0 || i == 3) ? -halfWidth : halfWidth, i < 2 ? halfHeight : -halfHeight, 1.0)
                  .GetNormalized() *
                kFrustumLength;
  view.SetPen(kFrustumColour, 0);
  for (int i = 0; i < 4; ++i)
  {
    view.DrawLine(Vector(), corner[i], 0);
    view.DrawLine(corner[i], corner[(i + 1) % 4], 0);
  }
}
}  // namespace

void DrawDocument(BaseDocument* doc, BaseDraw& view)
{
  if (!doc)
    return;
  // Not while the document is being evaluated (a render evaluates it on its own thread).
  std::lock_guard<std::recursive_mutex> drawing(NodeAccess::PassLock(doc));
  SetDrawPass(view, DRAWPASS::OBJECT);
  view.SetTransparency(0);
  view.SetDepthMask(true);

  // The host's own objects, as the render sees them.
  const RenderScene scene = BuildRenderScene(doc, &view);
  for (const SceneShape& shape : scene.shapes)
    DrawShape(view, shape);

  Float aspect = 1.0;
  if (const RenderData* rd = doc->GetActiveRenderData())
  {
    const BaseContainer& bc = *rd->GetDataInstance();
    if (bc.GetFloat(RDATA_YRES) > 0.0)
      aspect = bc.GetFloat(RDATA_XRES) / bc.GetFloat(RDATA_YRES);
  }

  // Cameras, then every object's plug-in tags in the object pass, in tree order.
  BaseDrawHelp help(&view, doc);
  ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
    if (op->GetType() == Ocamera)
      DrawCamera(view, op, aspect);
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
    {
      if (!FindRegistration(PluginKind::Tag, tag->GetType()))
        continue;
      auto* data = tag->GetNodeData<TagData>();
      if (!data)
        continue;
      view.SetMatrix_Matrix(op, op->GetMg());
      data->Draw(tag, op, &view, &help);
    }
  });
}
}  // namespace hostrt
