// The built-in demo scene: a camera at eye height in a small world with something to see in every
// direction, so that every projection shows what it does.
#include "demo_scene.h"

#include <cmath>

#include "commands.h"
#include "host_commands.h"
#include "host_documents.h"
#include "host_objects.h"
#include "pantor_ids.h"

namespace pantorhost
{
namespace
{
constexpr Float kEyeHeight = 150.0;

struct Material
{
  Vector color;
  bool checker = false;
  Vector checkerColor;
  Float checkerSize = 0.0;
};

BaseObject* Add(BaseDocument* doc, Int32 type, const char* name, const Vector& pos, const Vector& rot = Vector())
{
  BaseObject* op = BaseObject::Alloc(type);
  op->SetName(name);
  op->SetRelPos(pos);
  op->SetRelRot(rot);
  // Appended, so that the object list reads in the order the world is built.
  BaseObject* last = doc->GetFirstObject();
  while (last && last->GetNext())
    last = last->GetNext();
  doc->InsertObject(op, nullptr, last);
  return op;
}

void Paint(BaseObject* op, const Vector& color)
{
  op->GetDataInstance()->SetVector(hostrt::OBJECT_COLOR, color);
}

void Sphere(BaseDocument* doc, const char* name, const Vector& centre, Float radius, const Vector& color)
{
  BaseObject* op = Add(doc, Osphere, name, centre);
  op->GetDataInstance()->SetFloat(hostrt::SPHERE_RADIUS, radius);
  Paint(op, color);
}

void Box(BaseDocument* doc, const char* name, const Vector& centre, const Vector& size, const Vector& color,
         Float heading = 0.0)
{
  BaseObject* op = Add(doc, Ocube, name, centre, Vector(heading, 0.0, 0.0));
  op->GetDataInstance()->SetVector(hostrt::CUBE_SIZE, size);
  Paint(op, color);
}

void Ground(BaseDocument* doc, const char* name, Float y, Float size, const Material& m)
{
  BaseObject* op = Add(doc, Oplane, name, Vector(0.0, y, 0.0));
  BaseContainer* bc = op->GetDataInstance();
  bc->SetFloat(hostrt::PLANE_WIDTH, size);
  bc->SetFloat(hostrt::PLANE_HEIGHT, size);
  bc->SetVector(hostrt::OBJECT_COLOR, m.color);
  if (m.checker)
  {
    bc->SetBool(hostrt::OBJECT_CHECKER, true);
    bc->SetVector(hostrt::OBJECT_CHECKER_COLOR, m.checkerColor);
    bc->SetFloat(hostrt::OBJECT_CHECKER_SIZE, m.checkerSize);
  }
}

// Heading and pitch that turn an object's Z axis to the direction d (heading turns +Z towards -X,
// pitch tilts it up).
Vector RotationTowards(const Vector& d)
{
  const Vector n = d.GetNormalized();
  return Vector(std::atan2(-n.x, n.z), std::asin(n.y), 0.0);
}

void BuildWorld(BaseDocument* doc)
{
  // The camera at eye height, looking along +Z, is what the render view looks through.
  BaseObject* camera = Add(doc, Ocamera, "Camera", Vector(0.0, kEyeHeight, 0.0));
  doc->GetRenderBaseDraw()->SetSceneCamera(camera);

  // Sky and a warm sun behind the camera on its left, 45 degrees up: what lies ahead is lit from the
  // viewer's side and casts its shadow away.
  BaseObject* sky = Add(doc, Osky, "Sky", Vector());
  sky->GetDataInstance()->SetVector(hostrt::SKY_COLOR, Vector(0.16, 0.36, 0.78));
  sky->GetDataInstance()->SetVector(hostrt::SKY_HORIZON_COLOR, Vector(0.82, 0.89, 0.97));
  sky->GetDataInstance()->SetFloat(hostrt::SKY_AMBIENT, 0.3);  // bright daylight: shadows stay readable
  const Float sunAzimuth = PI + 0.7, sunElevation = 45.0 * PI / 180.0;  // azimuth from +Z towards +X
  const Vector toSun(std::sin(sunAzimuth) * std::cos(sunElevation), std::sin(sunElevation),
                     std::cos(sunAzimuth) * std::cos(sunElevation));
  BaseObject* sun = Add(doc, Olight, "Sun", toSun * 5000.0, RotationTowards(-toSun));
  sun->GetDataInstance()->SetVector(hostrt::LIGHT_COLOR, Vector(1.0, 0.96, 0.88));
  sun->GetDataInstance()->SetFloat(hostrt::LIGHT_BRIGHTNESS, 0.8);

  // Ground: a checkered field around the camera, then plain land of its mean colour to the horizon, a
  // little lower so that the field lies on top (a checker that far away would only flicker).
  const Vector cream(0.80, 0.78, 0.70), green(0.36, 0.50, 0.34);
  Ground(doc, "Field", 0.0, 8000.0, Material{cream, true, green, 250.0});
  Ground(doc, "Land", -1.0, 400000.0, Material{(cream + green) * 0.5, false, Vector(), 0.0});

  // Front (+Z).
  Sphere(doc, "Red Ball", Vector(0.0, 120.0, 900.0), 120.0, Vector(0.85, 0.12, 0.10));
  Box(doc, "Yellow Box", Vector(450.0, 100.0, 1500.0), Vector(200.0, 200.0, 200.0), Vector(0.95, 0.80, 0.15), 0.5);
  Sphere(doc, "Teal Ball", Vector(-700.0, 200.0, 2600.0), 200.0, Vector(0.10, 0.65, 0.62));
  // Behind (-Z).
  Sphere(doc, "Blue Ball", Vector(100.0, 150.0, -1000.0), 150.0, Vector(0.15, 0.30, 0.90));
  Box(doc, "White Box", Vector(-500.0, 150.0, -1800.0), Vector(300.0, 300.0, 300.0), Vector(0.92, 0.92, 0.90), -0.3);
  // Left (-X).
  Box(doc, "Green Tower", Vector(-1000.0, 200.0, 150.0), Vector(250.0, 400.0, 250.0), Vector(0.20, 0.70, 0.25), 0.2);
  Sphere(doc, "Lime Ball", Vector(-600.0, 90.0, 500.0), 90.0, Vector(0.60, 0.90, 0.20));
  // Right (+X).
  Sphere(doc, "Orange Ball", Vector(1100.0, 160.0, -100.0), 160.0, Vector(0.98, 0.50, 0.08));
  Box(doc, "Purple Box", Vector(800.0, 90.0, 700.0), Vector(180.0, 180.0, 180.0), Vector(0.55, 0.25, 0.75), 0.8);
  // Above.
  Sphere(doc, "Cloud Ball", Vector(600.0, 850.0, 600.0), 160.0, Vector(0.97, 0.85, 0.90));
  Sphere(doc, "Lantern", Vector(-250.0, 800.0, -200.0), 90.0, Vector(1.0, 0.75, 0.20));
  // On the ground near the camera, for the views that look down.
  Sphere(doc, "Pebble", Vector(120.0, 35.0, 420.0), 35.0, Vector(0.90, 0.20, 0.60));
  Box(doc, "Crate", Vector(-190.0, 35.0, -170.0), Vector(70.0, 70.0, 70.0), Vector(0.60, 0.40, 0.20), 0.4);
  Sphere(doc, "Marble", Vector(70.0, 30.0, -230.0), 30.0, Vector(0.20, 0.80, 0.95));
  Box(doc, "Step", Vector(-260.0, 20.0, 220.0), Vector(120.0, 40.0, 60.0), Vector(0.95, 0.45, 0.35), -0.5);

  // Four stone pillars on the diagonals, and a ring of coloured balls far away on the horizon.
  const char* pillars[] = {"Pillar NE", "Pillar SE", "Pillar SW", "Pillar NW"};
  for (int i = 0; i < 4; ++i)
  {
    const Float a = PI / 4.0 + PI05 * i;
    Box(doc, pillars[i], Vector(2200.0 * std::sin(a), 400.0, 2200.0 * std::cos(a)), Vector(100.0, 800.0, 100.0),
        Vector(0.86, 0.82, 0.74));
  }
  const Vector ring[] = {{0.90, 0.20, 0.20}, {0.95, 0.55, 0.10}, {0.95, 0.90, 0.20}, {0.35, 0.80, 0.25},
                         {0.15, 0.70, 0.80}, {0.20, 0.35, 0.90}, {0.55, 0.30, 0.85}, {0.90, 0.35, 0.70}};
  for (int i = 0; i < 8; ++i)
  {
    const Float a = PI / 8.0 + PI / 4.0 * i;
    const std::string name = "Far Ball " + std::to_string(i + 1);
    Sphere(doc, name.c_str(), Vector(4500.0 * std::sin(a), 250.0, 4500.0 * std::cos(a)), 250.0, ring[i]);
  }
}

}  // namespace

const std::vector<DemoPreset>& DemoPresets()
{
  // Sizes: square for the fisheyes; 2:1 for the full sphere; the cylinder's unrolled aspect 2 pi r : h
  // (628 : 100); a 4 x 3 cross of square faces for the cubemap.
  static const std::vector<DemoPreset> presets = {
    {"fulldome", "Fulldome", 1024, 1024, ID_PANTOR_CREATE_FULLDOME},
    {"fisheye", "Fisheye", 1024, 1024, ID_PANTOR_CREATE_FISHEYE},
    {"littleplanet", "Little Planet", 1024, 1024, ID_PANTOR_CREATE_LITTLEPLANET},
    {"panorama", "360 Panorama", 2048, 1024, ID_PANTOR_CREATE_PANORAMA},
    {"cylindrical", "Cylindrical", 2048, 326, ID_PANTOR_CREATE_CYLINDRICAL},
    {"cubemap", "Cubemap", 1536, 1152, ID_PANTOR_CREATE_CUBEMAP},
    {"world", "World", 1024, 768, 0},
  };
  return presets;
}

const DemoPreset* FindDemoPreset(const std::string& name)
{
  for (const DemoPreset& p : DemoPresets())
    if (p.name == name)
      return &p;
  return nullptr;
}

std::string DemoPresetNames()
{
  std::string names;
  for (const DemoPreset& p : DemoPresets())
    names += (names.empty() ? "" : ", ") + p.name;
  return names;
}

BaseDocument* BuildDemoDocument(const DemoPreset& preset, std::string* error)
{
  BaseDocument* doc = BaseDocument::Alloc();
  doc->SetDocumentName(Filename(preset.title.c_str()));
  RenderData* rd = doc->GetActiveRenderData();
  rd->SetName(String(preset.title));
  rd->GetDataInstance()->SetFloat(RDATA_XRES, Float(preset.width));
  rd->GetDataInstance()->SetFloat(RDATA_YRES, Float(preset.height));
  BuildWorld(doc);
  // The document is open and active, as the user's is when they choose a menu command.
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  if (preset.command != 0)
  {
    // The user selects the camera and chooses the preset from the menu.
    doc->SetActiveObject(doc->GetFirstObject(), SELECTION_NEW);
    switch (hostrt::ExecuteCommand(preset.command, doc))
    {
      case hostrt::CommandResult::True: break;
      case hostrt::CommandResult::NotFound:
        if (error)
          *error = "no command " + std::to_string(preset.command) + " is registered (is its plug-in loaded?)";
        return nullptr;  // the document stays with the host, which frees it
      default:
        if (error)
          *error = "the preset command " + std::to_string(preset.command) + " failed";
        return nullptr;
    }
  }
  // Evaluated as the host does after a change, so the tag brings its derived values up to date.
  doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
  return doc;
}
}  // namespace pantorhost
