// Camera tag: the object, its parameter defaults, its images and its registration.
#include "PantorTag.h"

#include "pantor_ids.h"
#include "pantor_log.h"
#include "registration.h"
#include "tpantortag.h"

namespace
{
// Loads one resource image into bmp; a missing or unreadable file is reported on the console.
void LoadResourceImage(BaseBitmap* bmp, const String& file)
{
  const Filename path = GeGetPluginResourcePath() + Filename(file);
  Char* text = path.GetString().GetCStringCopy(STRINGENCODING::XBIT);
  const char* shown = text ? text : "?";
  if (!path.IsPopulated())
    PluginLog(">>> ERROR bmp not exist [%s]", shown);
  else if (!bmp || bmp->Init(path, -1, nullptr) != IMAGERESULT::OK)
    PluginLog(">>> ERROR loadign bmp [%s]", shown);
  DeleteMem(text);
}

constexpr const char kSideLetters[] = "FBLRUD";
}  // namespace

NodeData* PantorTag::Alloc()
{
  return NewObjClear<PantorTag>();
}

PantorTag::PantorTag() = default;

PantorTag::~PantorTag() = default;

Bool PantorTag::Init(GeListNode* node)
{
  BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();

  // Defaults, written straight into the container in their fixed order.
  data->SetBool(PANTORTAG_ENABLE, true);
  data->SetBool(PANTORTAG_EDITOR_RENDER, true);
  data->SetBool(PANTORTAG_EDITOR_RENDER_ALT, false);
  data->SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_FISHEYE);
  data->SetFloat(PANTORTAG_FISHEYE_FOV, PI);
  data->SetBool(PANTORTAG_PANORAMA_CUSTOM, false);
  data->SetFloat(PANTORTAG_PANORAMA_HFOV, PI2);
  data->SetFloat(PANTORTAG_PANORAMA_LAT_MIN, -PI05);
  data->SetFloat(PANTORTAG_PANORAMA_LAT_MAX, PI05);
  data->SetInt32(PANTORTAG_CYLINDRICAL_ORIENTATION, 0);
  data->SetFloat(PANTORTAG_CYLINDRICAL_FOV, PI2);
  data->SetFloat(PANTORTAG_CYLINDRICAL_HEIGHT, 100.0);
  data->SetFloat(PANTORTAG_CYLINDRICAL_RADIUS, 100.0);
  data->SetInt32(PANTORTAG_PREVIEW_FACE, 5);
  data->SetBool(PANTORTAG_STEREO, false);
  data->SetFloat(PANTORTAG_STEREO_EYE_SEPARATION, 6.5);
  data->SetFloat(PANTORTAG_STEREO_ZERO_PARALLAX, 1000.0);
  data->SetInt32(PANTORTAG_STEREO_CONVERGE, 1);
  data->SetInt32(PANTORTAG_FISHEYE_FULLDOME, 0);
  data->SetInt32(PANTORTAG_STEREO_OFFSET_MODE, 2);
  data->SetBool(PANTORTAG_STEREO_DIRECTION, true);
  data->SetFloat(PANTORTAG_STEREO_DIRECTION_LAT, 0.0);
  data->SetFloat(PANTORTAG_STEREO_DIRECTION_LON, 0.0);
  data->SetVector(PANTORTAG_STEREO_DIRECTION_PAD, Vector(0.5, 0.5, 0.0));
  data->SetBool(PANTORTAG_STEREO_MAP, false);
  data->SetFloat(PANTORTAG_STEREO_MAP_VALUE, 0.5);
  data->SetLink(PANTORTAG_STEREO_MAP_SHADER, nullptr);
  data->SetBool(PANTORTAG_VP_SHARED_SWITCH, false);
  data->SetInt32(PANTORTAG_VP_SHARED_VALUE, 0);

  // The tag lives with a render effect: without one (no document, no render settings) there is no tag.
  if (!FindVideoPost(nullptr, true))
    return false;

  LoadResourceImage(iconOff, "pantortag_off.tif");
  LoadResourceImage(iconOn, "pantortag.tif");
  for (Int32 i = 0; i < 6; ++i)
    LoadResourceImage(sideImages[i], String("side_") + String(std::string(1, kSideLetters[i])) + String(".png"));

  // The tag depends on the camera: it runs after the camera-independent expressions.
  GeData priority;
  if (node->GetParameter(DescID(EXPRESSION_PRIORITY), priority, DESCFLAGS_GET::NONE))
  {
    if (PriorityData* pd = priority.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA))
      pd->SetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT, GeData(true));
    node->SetParameter(DescID(EXPRESSION_PRIORITY), priority, DESCFLAGS_SET::NONE);
  }
  return true;
}

void PantorTag::Free(GeListNode*)
{
}

BaseVideoPost* PantorTag::FindVideoPost(BaseDocument* doc, Bool create)
{
  if (!doc && Get())
    doc = Get()->GetDocument();
  if (!doc)
    doc = GetActiveDocument();
  if (!doc)
    return nullptr;
  RenderData* rd = doc->GetActiveRenderData();
  if (!rd)
    return nullptr;
  // The first render effect of ours counts, switched on or off.
  for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext())
    if (vp->GetType() == ID_PANTOR360CAM)
      return vp;
  if (!create)
    return nullptr;
  BaseVideoPost* vp = BaseVideoPost::Alloc(ID_PANTOR360CAM);
  if (vp)
    rd->InsertVideoPostLast(vp);
  return vp;
}

Bool PantorTag::IsStereoRendering(GeListNode* node)
{
  if (!node)
    node = Get();
  BaseDocument* doc = node ? node->GetDocument() : nullptr;
  RenderData* rd = doc ? doc->GetActiveRenderData() : nullptr;
  // A node outside a document, or a document without render settings, renders mono.
  return rd ? rd->GetData().GetBool(RDATA_STEREO) : false;
}

Bool RegisterPantorTag()
{
  AutoBitmap icon("pantortag.tif", 1.0);
  return RegisterTagPlugin(ID_PANTORTAG, GeLoadString(IDS_PANTORTAG), TAG_VISIBLE | TAG_EXPRESSION, PantorTag::Alloc,
                           "PantorTag", icon, 0);
}
