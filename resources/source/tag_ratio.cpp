// Camera tag: the output aspect of its projection and the render-resolution buttons.
#include "PantorTag.h"
#include "output_ratio.h"
#include "pantor_ids.h"
#include "pantor_log.h"
#include "text_format.h"
#include "tpantortag.h"
#include "truncation.h"
#include "vppantor360cam.h"

namespace
{
// The active render settings of the active document; null when there is no active document or it has none.
RenderData* ActiveRenderData()
{
  BaseDocument* doc = GetActiveDocument();
  return doc ? doc->GetActiveRenderData() : nullptr;
}

// A size in the question, truncated toward zero; 0 for one that an int cannot hold.
int QuestionPixels(Float x)
{
  return TruncateToInt32(x, 0);
}

// The question as the plug-in ships it: the current width, height and ratio, the new ones.
constexpr const char* kBuiltInQuestion = "Set render resolution from %d x %d (aspect %.4f) to %d x %d (aspect %.4f)?";

// The question's format from the string resource, when its placeholders take what the question passes; a
// translation that asks for other values would make printf read what was never passed, so the built-in text
// stands in and the console says why.
std::string QuestionFormat()
{
  constexpr FormatArgument kInt = FormatArgument::Integer, kDouble = FormatArgument::Double;
  const std::string format = StringToStd(GeLoadString(IDS_SET_RESOLUTION_QUESTION));
  if (FormatTakes(format.c_str(), {kInt, kInt, kDouble, kInt, kInt, kDouble}))
    return format;
  PluginLog("String %d does not take int, int, double, int, int, double in this order; the built-in "
            "resolution question is used",
            Int32(IDS_SET_RESOLUTION_QUESTION));
  return kBuiltInQuestion;
}
}  // namespace

void PantorTag::UpdateAspectInfo(GeListNode* node)
{
  auto* tag = static_cast<BaseList2D*>(node);
  BaseContainer* bc = tag->GetDataInstance();
  BaseVideoPost* vp = FindVideoPost(node->GetDocument(), true);
  if (!vp)
    return;
  const BaseContainer* vpData = vp->GetDataInstance();

  // The stereo switch comes from the active document, also for a tag that lies in another one.
  const RenderData* rd = ActiveRenderData();
  const Bool stereo = rd ? rd->GetData().GetBool(RDATA_STEREO) : false;

  const FieldOfView fov = PanoramaFieldOfView(bc->GetBool(PANTORTAG_PANORAMA_CUSTOM), bc->GetFloat(PANTORTAG_PANORAMA_HFOV),
                                              bc->GetFloat(PANTORTAG_PANORAMA_LAT_MIN),
                                              bc->GetFloat(PANTORTAG_PANORAMA_LAT_MAX));
  bc->SetFloat(PANTORTAG_PANORAMA_VFOV, fov.vertical);

  AspectInputs in;
  in.projection = bc->GetInt32(PANTORTAG_PROJECTION);
  in.hfov = fov.horizontal;
  in.vfov = fov.vertical;
  in.cylinderFov = bc->GetFloat(PANTORTAG_CYLINDRICAL_FOV);
  in.cylinderHeight = bc->GetFloat(PANTORTAG_CYLINDRICAL_HEIGHT);
  in.cylinderRadius = bc->GetFloat(PANTORTAG_CYLINDRICAL_RADIUS);
  in.cubemapLayout = vpData->GetInt32(PANTOR360CAM_CUBEMAP_LAYOUT);
  in.effectEnabled = (vp->GetAllBits() & BIT_VPDISABLED) == 0;
  in.stereo = stereo;
  in.stereoMode = vpData->GetInt32(PANTOR360CAM_STEREO_MODE);
  in.sideBySideLayout = vpData->GetInt32(PANTOR360CAM_SIDE_BY_SIDE_LAYOUT);
  const OutputAspect aspect = ComputeOutputAspect(in);

  bc->SetFloat(PANTORTAG_RATIO_MONO, aspect.mono);
  bc->SetFloat(PANTORTAG_RATIO_STEREO, aspect.stereo);
  bc->SetString(PANTORTAG_RATIO_MONO_TEXT, String(aspect.monoText));
  bc->SetString(PANTORTAG_RATIO_STEREO_TEXT, String(aspect.stereoText));
}

void PantorTag::SetRenderResolution(GeListNode* node, Int32 button)
{
  RenderData* rd = ActiveRenderData();
  if (!rd)
    return;
  const BaseContainer settings = rd->GetData();
  const Float w = settings.GetFloat(RDATA_XRES);
  const Float h = settings.GetFloat(RDATA_YRES);
  const Float current = w / h;
  const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  // The ratio of the last aspect update, for the image the render settings make.
  const Float target =
    settings.GetBool(RDATA_STEREO) ? bc->GetFloat(PANTORTAG_RATIO_STEREO) : bc->GetFloat(PANTORTAG_RATIO_MONO);

  if (current == target)
  {
    GeOutString(GeLoadString(IDS_RESOLUTION_ALREADY_SET), GEMB::OK);
    return;
  }
  // A ratio of 0, an infinite one (a custom panorama whose latitude limits meet) or one that is not a number
  // gives no size; nor does a size that comes out below one pixel or beyond the largest the host renders.
  const Bool keepWidth = button == PANTORTAG_SET_RES_KEEP_WIDTH;
  const std::optional<RenderSize> size = ResolutionForAspect(w, h, target, keepWidth);
  if (!size)
  {
    GeOutString(GeLoadString(IDS_RESOLUTION_NO_ASPECT), GEMB::OK);
    return;
  }

  const std::string format = QuestionFormat();
  const std::string question = FormatText(format.c_str(), QuestionPixels(w), QuestionPixels(h), current,
                                          int(size->width), int(size->height), target);
  if (GeOutString(String(question), GEMB::YESNO | GEMB::ICONQUESTION) != GEMB_R::V_YES)
    return;

  // The kept side stays the value that was read.
  BaseContainer* live = rd->GetDataInstance();
  live->SetFloat(RDATA_XRES, keepWidth ? w : Float(size->width));
  live->SetFloat(RDATA_YRES, keepWidth ? Float(size->height) : h);
  rd->Message(MSG_CHANGE);
  EventAdd(EVENT::NONE);
}
