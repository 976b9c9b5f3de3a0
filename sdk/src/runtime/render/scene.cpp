// What a document hands to the render: its enabled render effects and the scene the host shades.
#include "c4d_basedocument.h"
#include "c4d_basedraw.h"
#include "host_draw.h"
#include "host_objects.h"
#include "host_render.h"

namespace hostrt
{
namespace
{
// Objects of a sibling chain and their children, depth first, an object before its children.
template <typename F>
void ForEachObject(BaseObject* op, F&& f)
{
  // Siblings are walked in a loop and each child chain by recursion, so the recursion depth grows
  // with how deeply the hierarchy nests, not with how many siblings it has.
  for (; op; op = op->GetNext())
  {
    f(op);
    ForEachObject(op->GetDown(), f);
  }
}

// Answers def when bc holds no entry under id, and otherwise the stored vector.
Vector VectorOr(const BaseContainer& bc, Int32 id, const Vector& def)
{
  return bc.GetDataPointer(id) ? bc.GetVector(id, def) : def;
}
}  // namespace

// Lists the video posts of the active render settings in chain order. Each one that is disabled or
// has no VideoPostData is skipped. A null document, or one without active render data, gives an
// empty list.
std::vector<RenderEffect> ActiveRenderEffects(BaseDocument* doc)
{
  std::vector<RenderEffect> effects;
  RenderData* rd = doc ? doc->GetActiveRenderData() : nullptr;
  if (!rd)
    return effects;
  for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext())
  {
    auto* data = vp->GetNodeData<VideoPostData>();
    if (data && !vp->GetBit(BIT_VPDISABLED))
      effects.push_back(RenderEffect{vp, data});
  }
  return effects;
}

RenderScene BuildRenderScene(BaseDocument* doc, BaseDraw* view)
{
  RenderScene scene;
  if (!doc)
    return scene;

  // Without a view, the document's render view is used. The scene camera of that view comes first;
  // only when there is none does the first camera met in the walk below take its place.
  if (!view)
    view = doc->GetRenderBaseDraw();
  BaseObject* camera = view ? ViewSceneCamera(*view, doc) : nullptr;
  ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
    const BaseContainer& bc = *op->GetDataInstance();
    // This test runs before the render-mode test, so a camera whose render mode is OFF can still
    // be chosen.
    if (op->GetType() == Ocamera && !camera)
      camera = op;
    // Returning here skips only this object; ForEachObject still visits its children.
    if (op->GetRenderMode() == MODE::OFF)
      return;

    SceneShape shape;
    shape.mg = op->GetMg();
    // Each value starts at the SceneShape default and is replaced only when the object's container
    // holds that entry.
    shape.color = VectorOr(bc, OBJECT_COLOR, shape.color);
    shape.checker = bc.GetBool(OBJECT_CHECKER);
    shape.checkerColor = VectorOr(bc, OBJECT_CHECKER_COLOR, shape.checkerColor);
    shape.checkerSize = bc.GetFloat(OBJECT_CHECKER_SIZE, shape.checkerSize);
    switch (op->GetType())
    {
      case Osphere:
        shape.kind = ShapeKind::Sphere;
        shape.radius = bc.GetFloat(SPHERE_RADIUS, shape.radius);
        scene.shapes.push_back(shape);
        break;
      case Ocube:
        shape.kind = ShapeKind::Box;
        shape.size = VectorOr(bc, CUBE_SIZE, shape.size);
        scene.shapes.push_back(shape);
        break;
      case Oplane:
        shape.kind = ShapeKind::Plane;
        // A plane lies in its object's XZ plane with no thickness. PLANE_WIDTH runs along X and
        // PLANE_HEIGHT along Z, each 400 when absent.
        shape.size = Vector(bc.GetFloat(PLANE_WIDTH, 400.0), 0.0, bc.GetFloat(PLANE_HEIGHT, 400.0));
        scene.shapes.push_back(shape);
        break;
      case Osky:
        // Only the first sky in walk order sets the sky colours and the ambient level; later skies
        // are ignored.
        if (!scene.sky.present)
        {
          scene.sky.present = true;
          scene.sky.zenith = VectorOr(bc, SKY_COLOR, scene.sky.zenith);
          scene.sky.horizon = VectorOr(bc, SKY_HORIZON_COLOR, scene.sky.horizon);
          scene.ambient = bc.GetFloat(SKY_AMBIENT, scene.ambient);
        }
        break;
      case Olight:
        // In the same way, only the first light in walk order becomes the sun.
        if (!scene.sun.present)
        {
          // The light shines along its Z axis.
          scene.sun.present = true;
          // Normalizing keeps the object's scale out of the direction.
          scene.sun.direction = op->GetMg().v3.GetNormalized();
          scene.sun.color = VectorOr(bc, LIGHT_COLOR, scene.sun.color);
          scene.sun.brightness = bc.GetFloat(LIGHT_BRIGHTNESS, scene.sun.brightness);
        }
        break;
      default: break;
    }
  });

  if (camera)
  {
    scene.camera.mg = camera->GetMg();
    // A camera whose container lacks CAMERA_FOCUS gets 36.
    scene.camera.focus = camera->GetDataInstance()->GetFloat(CAMERA_FOCUS, 36.0);
  }
  return scene;
}
}  // namespace hostrt
