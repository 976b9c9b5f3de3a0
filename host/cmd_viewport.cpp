// pantorhost viewport: draw a scene file or a demo as the host's viewport shows it, into a PNG.
//
// The view is an editor camera of its own (no scene-camera link), framed on the rig: the tagged camera
// and the surfaces drawn around it. A view through the scene camera would draw no preview at all.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands.h"
#include "document_source.h"
#include "numbers.h"
#include "pantor_ids.h"
#include "demo_scene.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_draw.h"
#include "host_plugins.h"
#include "host_render.h"
#include "print.h"

namespace pantorhost
{
namespace
{
constexpr Int32 kDefaultWidth = 1024;
constexpr Int32 kDefaultHeight = 768;
constexpr Float kMinimumRigRadius = 100.0;  // a rig that drew no surface: its camera and some room
constexpr Float kPerspectiveHalfAngle = 25.0 * PI / 180.0;  // half the perspective view's width
constexpr Float kFill = 0.9;                 // share of the picture's smaller half the rig fills

template <typename F>
void ForEachObject(BaseObject* op, F&& f)
{
  for (; op; op = op->GetNext())
  {
    f(op);
    ForEachObject(op->GetDown(), f);
  }
}

// The camera of the rig: the first camera with a camera tag, else the render view's camera, else the
// first camera; null without one.
BaseObject* RigCamera(BaseDocument* doc)
{
  BaseObject* tagged = nullptr;
  BaseObject* first = nullptr;
  ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
    if (op->GetType() != Ocamera)
      return;
    if (!first)
      first = op;
    if (!tagged && op->GetTag(ID_PANTORTAG))
      tagged = op;
  });
  if (tagged)
    return tagged;
  if (BaseObject* cam = hostrt::ViewSceneCamera(*doc->GetRenderBaseDraw(), doc))
    return cam;
  return first;
}

// Radius around centre of the surfaces drawn with the rig camera as their object (its tags' surfaces
// and markers, the camera's body); lines do not count, so that long guide lines do not shrink the rig.
Float RigRadius(const std::vector<hostrt::DrawRecord>& records, BaseObject* camera, const Vector& centre)
{
  Float radius = 0.0;
  auto reach = [&](const Vector& world) { radius = std::max(radius, (world - centre).GetLength()); };
  for (const hostrt::DrawRecord& r : records)
  {
    if (!camera || r.state.object != camera)
      continue;
    const Matrix& m = r.state.matrix;
    switch (r.call)
    {
      case hostrt::DrawCall::Poly:
        for (const Vector& p : r.points)
          reach(m * p);
        break;
      case hostrt::DrawCall::Box:
        if (!r.wire)
          for (int i = 0; i < 8; ++i)
            reach(m * (r.boxMatrix * Vector((i & 1) ? r.size.x : -r.size.x, (i & 2) ? r.size.y : -r.size.y,
                                            (i & 4) ? r.size.z : -r.size.z)));
        break;
      case hostrt::DrawCall::Sphere:
        reach(m * r.points[0]);
        break;
      default: break;
    }
  }
  return std::max(radius, kMinimumRigRadius);
}

// The editor camera of a named view, framing a sphere of radius rho around centre: a perspective view
// from behind, right and above, or a parallel view from the top, the front or the right.
bool FrameView(const std::string& name, const Vector& centre, Float rho, hostrt::ViewCamera& camera)
{
  const Float halfSide = std::min(camera.width, camera.height) * 0.5;
  if (name == "perspective")
  {
    camera.focal = camera.width * 0.5 / std::tan(kPerspectiveHalfAngle);
    const Float fit = std::atan(halfSide / camera.focal);
    const Float distance = rho / (kFill * std::sin(fit));
    const Vector back = Vector(0.75, 0.5, -1.0).GetNormalized();  // from the rig towards the viewer
    const Vector z = -back;
    const Vector x = Cross(Vector(0.0, 1.0, 0.0), z).GetNormalized();
    camera.mg = Matrix(centre + back * distance, x, Cross(z, x), z);
    return true;
  }
  Vector x, y, z;
  if (name == "top")
    x = Vector(1, 0, 0), y = Vector(0, 0, 1), z = Vector(0, -1, 0);
  else if (name == "front")
    x = Vector(1, 0, 0), y = Vector(0, 1, 0), z = Vector(0, 0, 1);
  else if (name == "right")
    x = Vector(0, 0, 1), y = Vector(0, 1, 0), z = Vector(-1, 0, 0);
  else
    return false;
  // What lies closer than three rig radii in front of the rig is cut away, so nothing hides it.
  camera.zoom = kFill * halfSide / rho;
  camera.mg = Matrix(centre - z * (3.0 * rho), x, y, z);
  return true;
}
}  // namespace

int RunViewport(const PluginOptions& plugins, const ViewportOptions& options)
{
  // Usage first, before anything is loaded.
  std::string error;
  if (!CheckDocumentSource("viewport", options.scene, options.demo, &error))
    return Stop(kExitUsage, error);
  hostrt::ViewCamera camera;
  camera.width = kDefaultWidth;
  camera.height = kDefaultHeight;
  if (!options.size.empty() && !ParseImageSize(options.size, &camera.width, &camera.height))
    return Stop(kExitUsage, "--size " + Shown(options.size) + ": expected WxH, each from 1 to " +
                              std::to_string(hostrt::kLargestImageSide) + ", e.g. 1024x768");
  if (!FrameView(options.view, Vector(), 1.0, camera))
    return Stop(kExitUsage, "--view " + Shown(options.view) + ": expected perspective, top, front or right");
  const std::string ext = std::filesystem::path(options.output).extension().string();
  if (ext != ".png" && ext != ".PNG")
    return Stop(kExitUsage, "the output must be a .png file: " + options.output);
  if (!CheckSetOptions(options.sets, &error))
    return Stop(kExitUsage, error);

  BaseDocument* doc = OpenDocument(plugins, options.scene, options.demo, &error);
  if (!doc)
    return Stop(kExitFailure, error);
  if (const EditResult edited = ApplySetOptions(doc, options.sets, &error); edited != EditResult::Done)
    return Stop(EditExit(edited), error);
  hostrt::ClearConsole();

  // The object pass into an editor view of its own, then the frame around the rig.
  BaseDraw view;
  hostrt::DrawDocument(doc, view);
  BaseObject* rig = RigCamera(doc);
  const Vector centre = rig ? rig->GetMg().off : Vector();
  FrameView(options.view, centre, RigRadius(hostrt::DrawRecords(view), rig, centre), camera);

  OutputFolder made;
  if (!made.HoldFolderOf(options.output, &error))
    return Stop(kExitFailure, error);
  for (const std::string& line : hostrt::ConsoleLines())
    PrintError("%s\n", line);
  // The picture replaces its file once its name reached standard output.
  hostrt::ReplacementSet files;
  if (!hostrt::RasteriseDrawRecords(hostrt::DrawRecords(view), camera, options.output, &error))
    return Stop(kExitFailure, error);
  Print("%s\n", options.output);
  return made.KeepIf(CommitOutputs(&files));
}
}  // namespace pantorhost
