// Camera tag: its attribute view (hiding, enabling) and the parameters it shows from other nodes.
#include "PantorTag.h"
#include "pantor_ids.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
Bool IsSwitchedOn(const BaseVideoPost* vp)
{
  return vp && (vp->GetAllBits() & BIT_VPDISABLED) == 0;
}

// Sets an element's hide flag when it is in the description.
void Hide(Description* description, Int32 id, Bool hide, AtomArray* ar = nullptr)
{
  if (!hide)
    return;
  if (BaseContainer* attributes = description->GetParameterI(DescID(id), ar))
    attributes->SetBool(DESC_HIDE, true);
}

// Sets an element's label when it is in the description.
void SetLabel(Description* description, Int32 id, const String& label)
{
  if (BaseContainer* attributes = description->GetParameterI(DescID(id), nullptr))
    attributes->SetString(DESC_SHORT_NAME, label);
}

// Writes a Float into the camera's container only when it differs from the value there (NaN differs from
// every value, itself included).
void CopyFloatToCamera(BaseObject* camera, Int32 cameraId, Float value)
{
  if (!camera)
    return;
  BaseContainer* data = camera->GetDataInstance();
  if (!(data->GetFloat(cameraId) == value))
    data->SetFloat(cameraId, value);
}
}  // namespace

Bool PantorTag::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  if (!description->LoadDescription(ID_PANTORTAG))
    return false;
  AtomArray* ar = AtomArray::Alloc();
  if (!ar)
    return false;
  ar->Append(node);

  const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  const Int32 projection = bc->GetInt32(PANTORTAG_PROJECTION);
  const BaseVideoPost* vp = FindVideoPost(nullptr, true);

  // Only the settings of the chosen projection are shown; the warning only while the render effect is
  // missing or switched off.
  Hide(description, PANTORTAG_VP_WARNING, IsSwitchedOn(vp));
  Hide(description, PANTORTAG_GROUP_FISHEYE, projection != PANTORTAG_PROJECTION_FISHEYE);
  Hide(description, PANTORTAG_GROUP_PANORAMA, projection != PANTORTAG_PROJECTION_PANORAMA);
  Hide(description, PANTORTAG_GROUP_CYLINDRICAL, projection != PANTORTAG_PROJECTION_CYLINDRICAL);
  Hide(description, PANTORTAG_GROUP_CUBEMAP, projection != PANTORTAG_PROJECTION_CUBEMAP);
  Hide(description, PANTORTAG_FISHEYE_FULLDOME, projection != PANTORTAG_PROJECTION_FISHEYE, ar);
  Hide(description, PANTORTAG_STEREO_DIRECTION_PAD, !bc->GetBool(PANTORTAG_STEREO_DIRECTION), ar);

  // The two aspect lines show the fresh ratio texts as their labels.
  UpdateAspectInfo(node);
  SetLabel(description, PANTORTAG_RATIO_MONO_LABEL, bc->GetString(PANTORTAG_RATIO_MONO_TEXT));
  SetLabel(description, PANTORTAG_RATIO_STEREO_LABEL, bc->GetString(PANTORTAG_RATIO_STEREO_TEXT));
  Hide(description, PANTORTAG_HIDDEN_ELEMENT, true);

  flags |= DESCFLAGS_DESC::LOADED;
  AtomArray::Free(ar);
  return true;
}

Bool PantorTag::GetDEnabling(GeListNode* node, const DescID& id, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*)
{
  const BaseVideoPost* vp = FindVideoPost(node->GetDocument(), true);
  const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  const Int32 projection = bc->GetInt32(PANTORTAG_PROJECTION);
  const Bool effectOn = IsSwitchedOn(vp);
  // Everything but the tag's own switch needs the tag and its render effect switched on.
  const Bool on = bc->GetBool(PANTORTAG_ENABLE) && effectOn;
  const Bool stereo = on && IsStereoRendering(node);

  switch (id[0].id)
  {
    case PANTORTAG_ENABLE: return effectOn;
    case PANTORTAG_FISHEYE_FOV:
    case PANTORTAG_FISHEYE_RENDER_SETTINGS: return on && projection == PANTORTAG_PROJECTION_FISHEYE;
    case PANTORTAG_PANORAMA_CUSTOM: return on && projection == PANTORTAG_PROJECTION_PANORAMA;
    case PANTORTAG_PANORAMA_HFOV:
    case PANTORTAG_PANORAMA_LAT_MIN:
    case PANTORTAG_PANORAMA_LAT_MAX:
      return on && projection == PANTORTAG_PROJECTION_PANORAMA && bc->GetBool(PANTORTAG_PANORAMA_CUSTOM);
    case PANTORTAG_PANORAMA_VFOV: return false;
    case PANTORTAG_CYLINDRICAL_ORIENTATION:
    case PANTORTAG_CYLINDRICAL_FOV:
    case PANTORTAG_CYLINDRICAL_HEIGHT:
    case PANTORTAG_CYLINDRICAL_RADIUS: return on && projection == PANTORTAG_PROJECTION_CYLINDRICAL;
    case PANTORTAG_CUBEMAP_RENDER_SETTINGS: return on && projection == PANTORTAG_PROJECTION_CUBEMAP;
    case PANTORTAG_STEREO_EYE_SEPARATION:
    case PANTORTAG_STEREO_CONVERGE:
    case PANTORTAG_FISHEYE_FULLDOME:
    case PANTORTAG_STEREO_OFFSET_MODE:
    case PANTORTAG_STEREO_DIRECTION:
    case PANTORTAG_STEREO_NOTE:
    case PANTORTAG_STEREO_MAP:
    case PANTORTAG_STEREO_RENDER_SETTINGS: return stereo;
    case PANTORTAG_STEREO_ZERO_PARALLAX: return stereo && bc->GetInt32(PANTORTAG_STEREO_CONVERGE) != 0;
    case PANTORTAG_STEREO_DIRECTION_LAT:
    case PANTORTAG_STEREO_DIRECTION_LON:
    case PANTORTAG_STEREO_DIRECTION_PAD: return stereo && bc->GetBool(PANTORTAG_STEREO_DIRECTION);
    case PANTORTAG_STEREO_MAP_VALUE:
    case PANTORTAG_STEREO_MAP_PREVIEW:
    case PANTORTAG_STEREO_MAP_SHADER: return stereo && bc->GetBool(PANTORTAG_STEREO_MAP);
    case PANTORTAG_RATIO_MONO:
    case PANTORTAG_SET_RES_KEEP_WIDTH:
    case PANTORTAG_SET_RES_KEEP_HEIGHT: return on && bc->GetFloat(PANTORTAG_RATIO_MONO) > 0.0;
    case PANTORTAG_RATIO_STEREO: return on && bc->GetFloat(PANTORTAG_RATIO_STEREO) > 0.0;
    case PANTORTAG_VP_SHARED_VALUE:
    {
      // The switch lives in the render effect while there is one.
      const Bool shared = vp ? vp->GetDataInstance()->GetBool(PANTOR360CAM_SHARED_SWITCH)
                             : bc->GetBool(PANTORTAG_VP_SHARED_SWITCH);
      return on && shared;
    }
    default: return on;
  }
}

Bool PantorTag::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
  BaseDocument* doc = node->GetDocument();
  const BaseVideoPost* vp = FindVideoPost(doc, true);
  switch (id[0].id)
  {
    case PANTORTAG_STEREO:
      // The render settings' stereo switch; a tag outside a document shows its own stored value.
      if (const RenderData* rd = doc ? doc->GetActiveRenderData() : nullptr)
      {
        t_data = GeData(rd->GetData().GetBool(RDATA_STEREO));
        flags |= DESCFLAGS_GET::PARAM_GET;
      }
      break;
    case PANTORTAG_STEREO_MAP_PREVIEW:
      // The button's value names the tag and the element; the picture comes with MSG_DESCRIPTION_GETBITMAP.
      t_data = GeData(CUSTOMDATATYPE_BITMAPBUTTON, BitmapButtonStruct(static_cast<BaseList2D*>(node), id, 0));
      flags |= DESCFLAGS_GET::PARAM_GET;
      break;
    case PANTORTAG_VP_SHARED_SWITCH:
      if (vp)
      {
        t_data = GeData(vp->GetDataInstance()->GetBool(PANTOR360CAM_SHARED_SWITCH));
        flags |= DESCFLAGS_GET::PARAM_GET;
      }
      break;
    case PANTORTAG_VP_SHARED_VALUE:
      if (vp)
      {
        t_data = GeData(vp->GetDataInstance()->GetInt32(PANTOR360CAM_SHARED_VALUE));
        flags |= DESCFLAGS_GET::PARAM_GET;
      }
      break;
    default: break;
  }
  return TagData::GetDParameter(node, id, t_data, flags);
}

Bool PantorTag::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
  BaseDocument* doc = node->GetDocument();
  BaseVideoPost* vp = FindVideoPost(doc, true);
  BaseObject* camera = static_cast<BaseTag*>(node)->GetObject();
  // The render effect's attribute view depends on the projection, the stereo switch and the shared values.
  const auto effectDescriptionChanged = [vp] {
    if (vp)
      vp->SetDirty(DIRTYFLAGS::DESCRIPTION);
  };

  switch (id[0].id)
  {
    case PANTORTAG_PROJECTION: effectDescriptionChanged(); break;
    case PANTORTAG_STEREO:
      // The value lives in the render settings; a tag outside a document keeps it itself.
      if (RenderData* rd = doc ? doc->GetActiveRenderData() : nullptr)
      {
        BaseContainer settings = rd->GetData();
        settings.SetBool(RDATA_STEREO, t_data.GetInt32() != 0);
        rd->SetData(settings, true);
        effectDescriptionChanged();
        flags |= DESCFLAGS_SET::PARAM_SET;
      }
      break;
    case PANTORTAG_STEREO_EYE_SEPARATION:
      CopyFloatToCamera(camera, CAMERAOBJECT_STEREO_EYESEPARATION, t_data.GetFloat());
      break;
    case PANTORTAG_STEREO_ZERO_PARALLAX:
      CopyFloatToCamera(camera, CAMERAOBJECT_STEREO_ZERO_PARALLAX, t_data.GetFloat());
      break;
    case PANTORTAG_STEREO_CONVERGE:
      if (camera)
        camera->GetDataInstance()->SetInt32(CAMERAOBJECT_STEREO_PLACEMENT, t_data.GetInt32() != 0 ? 1 : 0);
      break;
    case PANTORTAG_VP_SHARED_SWITCH:
      if (vp)
      {
        vp->GetDataInstance()->SetBool(PANTOR360CAM_SHARED_SWITCH, t_data.GetInt32() != 0);
        effectDescriptionChanged();
        flags |= DESCFLAGS_SET::PARAM_SET;
      }
      break;
    case PANTORTAG_VP_SHARED_VALUE:
      if (vp)
      {
        vp->GetDataInstance()->SetInt32(PANTOR360CAM_SHARED_VALUE, t_data.GetInt32());
        effectDescriptionChanged();
        flags |= DESCFLAGS_SET::PARAM_SET;
      }
      break;
    default: break;
  }
  return TagData::SetDParameter(node, id, t_data, flags);
}
