// Render effect: the object, its parameter defaults, its face images and its registration.
#include "Pantor360CamVP.h"

#include "build_variant.h"
#include "cubemap_layout.h"
#include "pantor_ids.h"
#include "pantor_log.h"
#include "registration.h"
#include "vppantor360cam.h"

namespace
{
// The credits text a new render effect starts with: five lines.
constexpr const char* kDefaultCredits = "TITLE\nDirected by\nProduced by\nMusic by\nLicence";

// Face images in their load order, with the CubeFace index each one fills (6: the cell without a face).
struct FaceImage
{
  Int32 index;
  const char* file;
};
constexpr FaceImage kFaceImages[] = {
  {PANTOR360CAM_FACE_LEFT, "cubemap_L.png"}, {PANTOR360CAM_FACE_RIGHT, "cubemap_R.png"},
  {PANTOR360CAM_FACE_UP, "cubemap_U.png"},   {PANTOR360CAM_FACE_DOWN, "cubemap_D.png"},
  {PANTOR360CAM_FACE_FRONT, "cubemap_F.png"}, {PANTOR360CAM_FACE_BACK, "cubemap_B.png"},
  {6, "cubemap_none.png"},
};
}  // namespace

NodeData* Pantor360CamVP::Alloc()
{
  return NewObjClear<Pantor360CamVP>();
}

Pantor360CamVP::Pantor360CamVP() : logoBitmap(BaseBitmap::Alloc()), maskBitmap(BaseBitmap::Alloc())
{
}

Pantor360CamVP::~Pantor360CamVP()
{
  // The stereo-map copy belongs to a frame sequence, which frees it when it closes.
  BaseBitmap::Free(maskBitmap);
  BaseBitmap::Free(logoBitmap);
}

BaseContainer* Pantor360CamVP::Settings() const
{
  BaseList2D* node = static_cast<BaseList2D*>(Get());
  return node ? node->GetDataInstance() : nullptr;
}

Bool Pantor360CamVP::Init(GeListNode* node)
{
  BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (!data)
    return false;

  // Defaults, in their fixed order. Unlisted switches (stereo mode, interlace, time offset...) read 0.
  data->SetInt32(PANTOR360CAM_MASK, PANTOR360CAM_MASK_CIRCLE);
  data->SetFilename(PANTOR360CAM_MASK_FILE, Filename());
  data->SetBool(PANTOR360CAM_OVERLAY, false);
  data->SetBool(PANTOR360CAM_OVERLAY_DOCINFO, true);
  data->SetBool(PANTOR360CAM_OVERLAY_TIME, true);
  data->SetBool(PANTOR360CAM_OVERLAY_FRAME, true);
  data->SetBool(PANTOR360CAM_OVERLAY_CREDITS, true);
  data->SetString(PANTOR360CAM_CREDITS_TEXT, String(kDefaultCredits));
  data->SetFloat(PANTOR360CAM_CREDITS_SCALE, 1.0);
  data->SetInt32(PANTOR360CAM_LOGO, PANTOR360CAM_LOGO_DEFAULT);
  data->SetFilename(PANTOR360CAM_LOGO_FILE, Filename());
  data->SetBool(PANTOR360CAM_SHARED_SWITCH, false);
  data->SetInt32(PANTOR360CAM_SHARED_VALUE, 0);
  data->SetInt32(PANTOR360CAM_ANAGLYPH_METHOD, 0);
  data->SetInt32(PANTOR360CAM_ANAGLYPH_SCHEME, 3);
  data->SetFloat(PANTOR360CAM_ANAGLYPH_GAMMA, 1.0);
  data->SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL);
  data->SetInt32(PANTOR360CAM_CUBEMAP_SINGLE_FACE, PANTOR360CAM_FACE_FRONT);
  data->SetInt32(PANTOR360CAM_CUBEMAP_CROSS_ROTATION, 1);
  data->SetInt32(PANTOR360CAM_CUBEMAP_CELL1, PANTOR360CAM_FACE_RIGHT);
  data->SetInt32(PANTOR360CAM_CUBEMAP_CELL2, PANTOR360CAM_FACE_LEFT);
  data->SetInt32(PANTOR360CAM_CUBEMAP_CELL3, PANTOR360CAM_FACE_UP);
  data->SetInt32(PANTOR360CAM_CUBEMAP_CELL4, PANTOR360CAM_FACE_DOWN);
  data->SetInt32(PANTOR360CAM_CUBEMAP_CELL5, PANTOR360CAM_FACE_FRONT);
  data->SetInt32(PANTOR360CAM_CUBEMAP_CELL6, PANTOR360CAM_FACE_BACK);

  // Face images for the layout preview; a missing file leaves its bitmap empty.
  const Filename res = GeGetPluginPath() + Filename("res");
  for (const FaceImage& image : kFaceImages)
    if (faceImages[image.index])
      faceImages[image.index]->Init(res + Filename(image.file), -1, nullptr);

  BuildCubemapLayout(false);
  return true;
}

void Pantor360CamVP::Free(GeListNode*)
{
}

void Pantor360CamVP::BuildCubemapLayout(Bool preview)
{
  if (const BaseContainer* settings = Settings())
    FillCubemapLayout(*settings, preview, tagContainer, gridCells, gridSize);
}

Bool RegisterPantor360Cam()
{
  const Bool ok = RegisterVideoPostPlugin(ID_PANTOR360CAM, GeLoadString(IDS_PANTOR360CAM), PLUGINFLAG_VIDEOPOST_MULTIPASS,
                                          Pantor360CamVP::Alloc, "Pantor360Cam", 0, 0);
  // The older hosts' builds report the start-up from here, right after the render effect registers.
  if (!variant::kStartReportsVersion)
    PluginLog("Version %s (%s) %s", PANTOR_VERSION, PANTOR_BUILD, ok ? "is ready!" : "failed to load!");
  return ok;
}
