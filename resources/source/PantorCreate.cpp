// Camera-preset commands: the preset table, the shared run and the registration.
#include "PantorCreate.h"

#include "pantor_ids.h"
#include "registration.h"
#include "tpantortag.h"

namespace
{
// One value a preset writes into the tag's container.
struct TagValue
{
  enum class Kind
  {
    Int32,
    Float,
    Bool,
    Vector,
  };
  Int32 id;
  Kind kind;
  Float x, y = 0.0, z = 0.0;  // Int32 and Bool: x; Float: x; Vector: (x, y, z)
};

// What a preset does to the camera, in this order: the position rule, the rotation, the focal length.
struct CameraChange
{
  bool liftFromOrigin = false;  // a camera at exactly (0, 0, 0) moves to (0, 200, 0)
  bool rotate = false;
  Vector rotation;              // heading, pitch, bank
  Float focus = 0.0;            // focal length in mm; 0: left alone

  bool Any() const { return liftFromOrigin || rotate || focus > 0.0; }
};

struct Preset
{
  Int32 commandId;
  TagValue values[5];  // written in order; unused rows have id 0
  CameraChange camera;
};

using K = TagValue::Kind;
constexpr Float kDomeFocus = 8.0;
constexpr Float kCubeFocus = 18.0;
// 7 pi / 4 as the single-precision value the little planet has always used.
constexpr Float kLittlePlanetFov = 5.497786998748779;
const Vector kLookUp(0.0, 1.5707963267948966, 0.0);
const Vector kLookDown(0.0, -1.5707963267948966, 0.0);

const Preset kPresets[] = {
  {ID_PANTOR_CREATE_FULLDOME,
   {{PANTORTAG_PROJECTION, K::Int32, PANTORTAG_PROJECTION_FISHEYE},
    {PANTORTAG_FISHEYE_FULLDOME, K::Int32, 1},
    {PANTORTAG_STEREO_OFFSET_MODE, K::Int32, 2},
    {PANTORTAG_STEREO_DIRECTION_PAD, K::Vector, 0.5, 0.5, 1.0},
    {PANTORTAG_PROTECT_CAMERA, K::Bool, 1}},
   {false, true, kLookUp, kDomeFocus}},
  {ID_PANTOR_CREATE_FISHEYE,
   {{PANTORTAG_PROJECTION, K::Int32, PANTORTAG_PROJECTION_FISHEYE},
    {PANTORTAG_FISHEYE_FULLDOME, K::Int32, 0},
    {PANTORTAG_STEREO_OFFSET_MODE, K::Int32, 3},
    {PANTORTAG_STEREO_DIRECTION_PAD, K::Vector, 0.5, 0.5, 1.0}},
   {false, false, Vector(), kDomeFocus}},
  {ID_PANTOR_CREATE_LITTLEPLANET,
   {{PANTORTAG_FISHEYE_FOV, K::Float, kLittlePlanetFov},
    {PANTORTAG_PROJECTION, K::Int32, PANTORTAG_PROJECTION_FISHEYE},
    {PANTORTAG_FISHEYE_FULLDOME, K::Int32, 0},
    {PANTORTAG_STEREO_OFFSET_MODE, K::Int32, 3},
    {PANTORTAG_STEREO_DIRECTION_PAD, K::Vector, 0.5, 0.5, 1.0}},
   {true, true, kLookDown, kDomeFocus}},
  {ID_PANTOR_CREATE_PANORAMA,
   {{PANTORTAG_PROJECTION, K::Int32, PANTORTAG_PROJECTION_PANORAMA},
    {PANTORTAG_STEREO_OFFSET_MODE, K::Int32, 2}},
   {}},
  {ID_PANTOR_CREATE_CYLINDRICAL,
   {{PANTORTAG_PROJECTION, K::Int32, PANTORTAG_PROJECTION_CYLINDRICAL},
    {PANTORTAG_STEREO_OFFSET_MODE, K::Int32, 2}},
   {}},
  {ID_PANTOR_CREATE_CUBEMAP,
   {{PANTORTAG_PROJECTION, K::Int32, PANTORTAG_PROJECTION_CUBEMAP},
    {PANTORTAG_STEREO_OFFSET_MODE, K::Int32, 2}},
   {false, false, Vector(), kCubeFocus}},
};

const Preset* FindPreset(Int32 commandId)
{
  for (const Preset& p : kPresets)
    if (p.commandId == commandId)
      return &p;
  return nullptr;
}

void WriteValue(BaseContainer& bc, const TagValue& v)
{
  switch (v.kind)
  {
    case K::Int32: bc.SetInt32(v.id, Int32(v.x)); break;
    case K::Float: bc.SetFloat(v.id, v.x); break;
    case K::Bool: bc.SetBool(v.id, v.x != 0.0); break;
    case K::Vector: bc.SetVector(v.id, Vector(v.x, v.y, v.z)); break;
  }
}

void ChangeCamera(BaseObject* camera, const CameraChange& change)
{
  if (change.liftFromOrigin)
  {
    // Exact comparison: a camera anywhere else, or at a position that is not a number, stays put.
    const Vector pos = camera->GetRelPos();
    if (pos.x == 0.0 && pos.y == 0.0 && pos.z == 0.0)
      camera->SetRelPos(Vector(0.0, 200.0, 0.0));
  }
  if (change.rotate)
    camera->SetRelRot(change.rotation);
  if (change.focus > 0.0)
    static_cast<CameraObject*>(camera)->SetFocus(change.focus);
}
}  // namespace

Bool PantorCreateCamera::CreateCameraAndTag(BaseDocument* doc)
{
  if (!doc)
    return false;

  // The selected camera is reused, also when it already carries a camera tag; otherwise a new one goes on top.
  BaseObject* active = doc->GetActiveObject();
  if (active && active->IsInstanceOf(Ocamera))
    camera = active;
  else
  {
    camera = BaseObject::Alloc(Ocamera);
    if (!camera)
      return false;
    doc->InsertObject(camera, nullptr, nullptr, false);
    doc->AddUndo(UNDOTYPE::NEWOBJ, camera);
  }

  tag = BaseTag::Alloc(ID_PANTORTAG);
  if (!tag)
    return false;
  camera->InsertTag(tag, nullptr);
  doc->AddUndo(UNDOTYPE::NEWOBJ, tag);

  tag->SetAllBits(tag->GetAllBits() | BIT_ACTIVE);
  doc->SetActiveTag(tag, SELECTION_NEW);
  return true;
}

Bool PantorCreateCamera::RunPreset(BaseDocument* doc, Int32 commandId)
{
  const Preset* preset = FindPreset(commandId);
  if (!doc || !preset)
    return false;
  doc->StartUndo();
  if (!CreateCameraAndTag(doc))
  {
    doc->EndUndo();
    return false;
  }
  BaseContainer* bc = tag->GetDataInstance();

  // The preset's ID goes through the parameter interface first, so that the tag reacts to it while its
  // other values are still the defaults.
  tag->SetParameter(DescID(PANTORTAG_PRESET), GeData(commandId), DESCFLAGS_SET::NONE);

  // The preset's values go straight into the container: no further reaction.
  for (const TagValue& v : preset->values)
    if (v.id != 0)
      WriteValue(*bc, v);

  if (preset->camera.Any())
  {
    doc->AddUndo(UNDOTYPE::CHANGE, camera);
    ChangeCamera(camera, preset->camera);
    camera->Message(MSG_UPDATE);
  }
  doc->EndUndo();
  EventAdd(EVENT::NONE);
  return true;
}

Bool PantorCreateFulldome::Execute(BaseDocument* doc)
{
  return RunPreset(doc, ID_PANTOR_CREATE_FULLDOME);
}

Bool PantorCreateFisheye::Execute(BaseDocument* doc)
{
  return RunPreset(doc, ID_PANTOR_CREATE_FISHEYE);
}

Bool PantorCreateLittlePlanet::Execute(BaseDocument* doc)
{
  return RunPreset(doc, ID_PANTOR_CREATE_LITTLEPLANET);
}

Bool PantorCreatePanorama::Execute(BaseDocument* doc)
{
  return RunPreset(doc, ID_PANTOR_CREATE_PANORAMA);
}

Bool PantorCreateCylindrical::Execute(BaseDocument* doc)
{
  return RunPreset(doc, ID_PANTOR_CREATE_CYLINDRICAL);
}

Bool PantorCreateCubemap::Execute(BaseDocument* doc)
{
  return RunPreset(doc, ID_PANTOR_CREATE_CUBEMAP);
}

Bool RegisterPantorCreateFulldome()
{
  return RegisterCommand<PantorCreateFulldome>(ID_PANTOR_CREATE_FULLDOME, IDS_CREATE_FULLDOME, "pantortag_fish.tif");
}

Bool RegisterPantorCreateFisheye()
{
  return RegisterCommand<PantorCreateFisheye>(ID_PANTOR_CREATE_FISHEYE, IDS_CREATE_FISHEYE, "pantortag_fish.tif");
}

Bool RegisterPantorCreatePanorama()
{
  return RegisterCommand<PantorCreatePanorama>(ID_PANTOR_CREATE_PANORAMA, IDS_CREATE_PANORAMA, "pantortag_pano.tif");
}

Bool RegisterPantorCreateCylindrical()
{
  return RegisterCommand<PantorCreateCylindrical>(ID_PANTOR_CREATE_CYLINDRICAL, IDS_CREATE_CYLINDRICAL,
                                                 "pantortag_cylindrical.tif");
}

Bool RegisterPantorCreateCubemap()
{
  return RegisterCommand<PantorCreateCubemap>(ID_PANTOR_CREATE_CUBEMAP, IDS_CREATE_CUBEMAP, "pantortag_skybox.tif");
}

Bool RegisterPantorCreateLittlePlanet()
{
  return RegisterCommand<PantorCreateLittlePlanet>(ID_PANTOR_CREATE_LITTLEPLANET, IDS_CREATE_LITTLEPLANET,
                                                  "pantortag_fish.tif");
}
