// Camera tag: messages (buttons, post-set reactions, bitmap and icon requests) and evaluation.
#include <cmath>

#include "PantorTag.h"
#include "pantor_ids.h"
#include "projection.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
// One degree in radians, as the single-precision value the latitude limits step by.
constexpr Float kLatitudeStep = 0.01745329238474369;

// Keeps a protection tag on the camera while the flag is on, and none while it is off.
void FollowProtectionFlag(BaseObject* camera, Bool protect)
{
  if (!camera)
    return;
  BaseTag* protection = camera->GetTag(Tprotection, 0);
  if (protect && !protection)
  {
    if (BaseTag* added = BaseTag::Alloc(Tprotection))
      camera->InsertTag(added, nullptr);
  }
  else if (!protect && protection)
    BaseTag::Free(protection);
}

// Keeps the latitude limits of a custom panorama strictly ordered: the limit that was just edited moves to one
// degree from the other, within the poles. A comparison with a value that is not a number counts as ordered.
void OrderLatitudeLimits(BaseContainer* bc, Int32 edited)
{
  const Float latMin = bc->GetFloat(PANTORTAG_PANORAMA_LAT_MIN);
  const Float latMax = bc->GetFloat(PANTORTAG_PANORAMA_LAT_MAX);
  if (!(latMin >= latMax))
    return;
  if (edited == PANTORTAG_PANORAMA_LAT_MIN)
    bc->SetFloat(PANTORTAG_PANORAMA_LAT_MIN, std::fmax(-PI05, latMax - kLatitudeStep));
  else
    bc->SetFloat(PANTORTAG_PANORAMA_LAT_MAX, std::fmin(latMin + kLatitudeStep, PI05));
}

// The preset command that made the camera adapts the camera and the render effect.
void ApplyPreset(Int32 preset, BaseObject* camera, BaseVideoPost* vp)
{
  if (preset == ID_PANTOR_CREATE_CUBEMAP)
    return;
  // A little planet shows the whole frame: no image circle.
  if (preset == ID_PANTOR_CREATE_LITTLEPLANET && vp)
    vp->GetDataInstance()->SetInt32(PANTOR360CAM_MASK, PANTOR360CAM_MASK_NONE);
  if (camera)
    camera->GetDataInstance()->SetBool(CAMERAOBJECT_PRESET_SWITCH, false);
}

struct ViewAngles
{
  Float latitude;
  Float longitude;  // in (-pi, pi]
};

// The viewing direction picked on the XY pad: (x, y) in 0..1 from the pad's top left on the dome map (fisheye
// projection) or the panorama map, turned into camera latitude and longitude.
ViewAngles PadDirection(const BaseContainer& bc, const Vector& pad)
{
  Vector d;
  if (bc.GetInt32(PANTORTAG_PROJECTION) == PANTORTAG_PROJECTION_FISHEYE)
  {
    // The dome map looks up at the zenith in fulldome mode, else forward.
    d = MatrixRotZ(-PI05) * FisheyeUVToDirection(pad, bc.GetFloat(PANTORTAG_FISHEYE_FOV), false);
    if (!IsFulldome(bc))
      d = MatrixRotY(-PI05) * d;
  }
  else
    d = MatrixRotZ(-PI05) * EquirectUVToDirection(pad);

  Float longitude = WrapAngle(std::atan2(d.y, d.x));
  if (longitude > PI)
    longitude -= PI2;
  const Float latitude = d.z >= 1.0 ? PI05 : (d.z <= -1.0 ? -PI05 : std::asin(d.z));
  return {latitude, longitude};
}

// The pad's new position turns into the viewing angles; a double click (-1, -1) resets pad and angles.
void FollowPad(BaseContainer* bc)
{
  Vector pad = bc->GetVector(PANTORTAG_STEREO_DIRECTION_PAD);
  ViewAngles angles{0.0, 0.0};
  if (pad.x == -1.0 && pad.y == -1.0)
  {
    pad.x = 0.5;
    pad.y = IsFulldome(*bc) ? 1.0 : 0.5;
    bc->SetVector(PANTORTAG_STEREO_DIRECTION_PAD, pad);
  }
  else
    angles = PadDirection(*bc, pad);
  bc->SetFloat(PANTORTAG_STEREO_DIRECTION_LAT, angles.latitude);
  bc->SetFloat(PANTORTAG_STEREO_DIRECTION_LON, angles.longitude);
  DrawViews(DRAWFLAGS::FORCEFULLREDRAW);
}

// The stereo map's preview: a solid red square of 50 x 50 pixels; null when it cannot be made.
BaseBitmap* StereoMapPreview()
{
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp)
    return nullptr;
  if (bmp->Init(50, 50, 24) != IMAGERESULT::OK)
  {
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  bmp->SetPen(255, 0, 0);
  for (Int32 y = 0; y < 50; ++y)
    bmp->Line(0, y, 49, y);
  return bmp;
}
}  // namespace

Bool PantorTag::Message(GeListNode* node, Int32 type, void* data)
{
  auto* tag = static_cast<BaseTag*>(node);
  BaseObject* camera = tag->GetObject();
  BaseContainer* bc = tag->GetDataInstance();
  // Any message puts the render effect into the render settings when it is missing.
  BaseVideoPost* vp = FindVideoPost(node->GetDocument(), true);

  switch (type)
  {
    case MSG_CHANGE:
    case MSG_DESCRIPTION_COMMAND:
    {
      if (!data)
        break;
      const Int32 button = static_cast<DescriptionCommand*>(data)->_descId[0].id;
      switch (button)
      {
        case PANTORTAG_FISHEYE_RENDER_SETTINGS:
        case PANTORTAG_CUBEMAP_RENDER_SETTINGS:
        case PANTORTAG_STEREO_RENDER_SETTINGS:
          if (!FindVideoPost(node->GetDocument(), true))
            return false;
          CallCommand(IDM_RENDERSETTINGS, 0);
          break;
        case PANTORTAG_SET_RES_KEEP_WIDTH:
        case PANTORTAG_SET_RES_KEEP_HEIGHT: SetRenderResolution(node, button); break;
        default: break;
      }
      break;
    }
    case MSG_DESCRIPTION_POSTSETPARAMETER:
    {
      if (!data)
        break;
      const DescID* changed = static_cast<DescriptionPostSetValue*>(data)->descID;
      if (!changed || changed->GetDepth() < 1)
        break;
      switch ((*changed)[0].id)
      {
        case PANTORTAG_PROTECT_CAMERA: FollowProtectionFlag(camera, bc->GetBool(PANTORTAG_PROTECT_CAMERA)); break;
        case PANTORTAG_PANORAMA_HFOV:
        case PANTORTAG_PANORAMA_VFOV:
        case PANTORTAG_RATIO_MONO:
        case PANTORTAG_RATIO_STEREO: UpdateAspectInfo(node); break;
        case PANTORTAG_PANORAMA_LAT_MIN:
        case PANTORTAG_PANORAMA_LAT_MAX:
          OrderLatitudeLimits(bc, (*changed)[0].id);
          UpdateAspectInfo(node);
          break;
        case PANTORTAG_PRESET: ApplyPreset(bc->GetInt32(PANTORTAG_PRESET), camera, vp); break;
        case PANTORTAG_STEREO_DIRECTION_PAD: FollowPad(bc); break;
        default: break;
      }
      break;
    }
    case MSG_DESCRIPTION_GETBITMAP:
    {
      auto* request = static_cast<DescriptionGetBitmap*>(data);
      if (request && request->_descId.GetDepth() >= 1 && request->_descId[0].id == PANTORTAG_STEREO_MAP_PREVIEW)
        request->_bmp = StereoMapPreview();
      break;
    }
    case MSG_GETCUSTOMICON:
    {
      auto* request = static_cast<GetCustomIconData*>(data);
      if (!request || !request->dat)
        break;
      // The off icon while the tag or its camera is switched off.
      const Bool shown = bc->GetBool(PANTORTAG_ENABLE) && !(camera && camera->GetRenderMode() == MODE::OFF);
      IconData* icon = request->dat;
      icon->bmp = shown ? iconOn.Get() : iconOff.Get();
      icon->x = 0;
      icon->y = 0;
      icon->w = 32;
      icon->h = 32;
      request->filled = true;
      break;
    }
    default: break;
  }
  return true;
}

EXECUTIONRESULT PantorTag::Execute(BaseTag* tag, BaseDocument*, BaseObject* op, BaseThread*, Int32, EXECUTIONFLAGS)
{
  BaseContainer* bc = tag->GetDataInstance();
  BaseContainer* camera = op ? op->GetDataInstance() : nullptr;

  // The protection flag follows a protection tag that the user added or deleted by hand.
  if (op)
  {
    const Bool protectedNow = op->GetTag(Tprotection, 0) != nullptr;
    if (bc->GetBool(PANTORTAG_PROTECT_CAMERA) != protectedNow)
      bc->SetBool(PANTORTAG_PROTECT_CAMERA, protectedNow);
  }

  // The camera renders stereoscopically while the render settings of the tag's own document do.
  BaseDocument* doc = tag->GetDocument();
  const RenderData* rd = doc ? doc->GetActiveRenderData() : nullptr;
  const Bool stereo = rd ? rd->GetData().GetBool(RDATA_STEREO) : false;
  if (camera)
  {
    const Int32 mode = camera->GetInt32(CAMERAOBJECT_STEREO_MODE);
    if (stereo && mode != 1)
      camera->SetInt32(CAMERAOBJECT_STEREO_MODE, 1);
    else if (!stereo && mode != 0)
      camera->SetInt32(CAMERAOBJECT_STEREO_MODE, 0);
  }

  // The pad shows the dome map for the fisheye projection, else the panorama map.
  Vector pad = bc->GetVector(PANTORTAG_STEREO_DIRECTION_PAD);
  pad.z = bc->GetInt32(PANTORTAG_PROJECTION) == PANTORTAG_PROJECTION_FISHEYE ? 1.0 : 0.0;
  bc->SetVector(PANTORTAG_STEREO_DIRECTION_PAD, pad);

  UpdateAspectInfo(tag);
  return EXECUTIONRESULT::OK;
}
