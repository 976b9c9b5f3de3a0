// Render effect: render set-up, the camera search and the stereo cameras.
#include "Pantor360CamVP.h"

#include "pantor_ids.h"
#include "pantor_log.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
// The first enabled tag of ours on a camera that renders, depth first in pre-order.
BaseObject* FindTaggedCamera(BaseObject* op, Int32 depth)
{
  // Finds the camera and tag the effect renders through, and sets up the host's channels for them.
  // SearchCamera prefers the render view's linked scene camera and falls back to the first enabled
  // tagged camera in the tree. StoreSearch publishes the result under searchMutex, where the
  // render phases read it. AllocateBuffers runs the search and decides active, then SetUpChannels
  // picks the projection and adjusts the render data. StereoGetCameraCountRenderer records
  // faceCount and eyeCount, and StereoGetCameraInfo places each eye.
  for (; op; op = op->GetNext())
  {
    if (op->GetType() == Ocamera)
    {
      BaseTag* tag = op->GetTag(ID_PANTORTAG);
      if (tag && tag->GetDataInstance()->GetBool(PANTORTAG_ENABLE) && op->GetRenderMode() != MODE::OFF)
        return op;
    }
    // Children are searched before the next sibling, so a tagged camera nested under an earlier
    // object wins over a later top-level one.
    if (BaseObject* found = FindTaggedCamera(op->GetDown(), depth + 1))
      return found;
  }
  return nullptr;
}

// The view query of viewport renders: whether the view shows a stereoscopic preview.
Int32 ViewShowsStereo(BaseDraw* view)
{
  return view ? view->GetViewParameter(BASEDRAW_DATA_STEREO) : 0;
}

// The eye's sideways offset of channel index: left for 0, right for 1 and 2.
constexpr Float EyeSide(Int32 index)
{
  return index == 0 ? -0.5 : 0.5;
}
}  // namespace

Pantor360CamVP::CameraSearch Pantor360CamVP::SearchCamera(BaseDocument* doc) const
{
  CameraSearch s;
  // Without a document argument, the node's own document is tried, then the active one; with
  // neither, the result stays empty.
  if (!doc && Get())
    doc = Get()->GetDocument();
  if (!doc)
    doc = GetActiveDocument();
  if (!doc)
    return s;
  // The render view's scene camera wins, whatever its tag says; else the first tagged camera of the tree.
  s.view = doc->GetRenderBaseDraw();
  if (s.view && s.view->HasCameraLink())
    s.camera = s.view->GetSceneCamera(doc);
  // Only the tree search sets fromTree, which StoreSearch turns into cameraSwitch so the render
  // view shows this camera during the sequence.
  if (!s.camera)
  {
    s.camera = FindTaggedCamera(doc->GetFirstObject(), 0);
    s.fromTree = s.camera != nullptr;
  }
  if (s.camera)
  {
    s.tag = s.camera->GetTag(ID_PANTORTAG);
    if (s.tag)
      s.tagContainer = s.tag->GetDataInstance();
  }
  return s;
}

void Pantor360CamVP::StoreSearch(const CameraSearch& search)
{
  std::lock_guard<std::mutex> lock(searchMutex);
  camera = search.camera;
  tag = search.tag;
  tagContainer = search.tagContainer;
  // cameraSwitch is only raised here, so a search through the view's own camera leaves any earlier
  // value in place.
  if (search.fromTree)
    cameraSwitch = true;
}

BaseDraw* Pantor360CamVP::FindCameraAndTag(BaseDocument* doc)
{
  const CameraSearch search = SearchCamera(doc);
  StoreSearch(search);
  return search.view;
}

Bool Pantor360CamVP::ViewportSwitch(const CameraSearch& search, BaseDocument* doc)
{
  // Viewport renders follow the tag's viewport switch (its alternative one when the view asks for it).
  if (!CheckIsRunning(CHECKISRUNNING::EDITORRENDERING) || !search.tagContainer)
    return true;
  // While the active view shows a stereo preview, the alternative switch decides alone and
  // defaults to off; cameraSwitch is not touched on this path.
  if (ViewShowsStereo(doc ? doc->GetActiveBaseDraw() : nullptr) != 0)
    return search.tagContainer->GetBool(PANTORTAG_EDITOR_RENDER_ALT, false);
  const Bool viewSwitch = search.tagContainer->GetBool(PANTORTAG_EDITOR_RENDER, true);
  // The render view is switched to the tagged camera only when the viewport switch is on and the
  // view has no camera link of its own.
  if (viewSwitch && !(search.view && search.view->HasCameraLink()))
  {
    std::lock_guard<std::mutex> lock(searchMutex);
    cameraSwitch = true;
  }
  return viewSwitch;
}

void Pantor360CamVP::SetUpChannels(BaseVideoPost* node, Render* render, BaseDocument* doc, const CameraSearch& search)
{
  const BaseContainer* settings = node->GetDataInstance();
  RenderData* renderSettings = doc ? doc->GetActiveRenderData() : nullptr;
  BaseContainer data = render ? render->GetRenderData() : BaseContainer();

  // search.tagContainer must be non-null; AllocateBuffers returns before calling this when it is
  // missing.
  const Int32 projection = search.tagContainer->GetInt32(PANTORTAG_PROJECTION);
  fisheye = projection == PANTORTAG_PROJECTION_FISHEYE;
  panorama = projection == PANTORTAG_PROJECTION_PANORAMA;
  cylindrical = projection == PANTORTAG_PROJECTION_CYLINDRICAL;
  cubemap = projection == PANTORTAG_PROJECTION_CUBEMAP;

  channelCount = StereoGetCameraCountRenderer(node, doc, renderSettings);

  // Stereo renders have no alpha channel.
  stereo = data.GetBool(RDATA_STEREO);
  Bool changed = false;
  if (stereo)
  {
    // Only the local copy changes; it reaches the render through SetRenderData at the end, and
    // only when a Render is given.
    data.SetBool(RDATA_ALPHACHANNEL, false);
    PluginLog("Alpha channel disabled for Stereoscopic render");
    changed = true;
  }

  // Zero channels, as when the count finds no camera or tag, turn the effect off for this render.
  if (channelCount == 0)
    active = false;
  else if (cubemap && settings->GetInt32(PANTOR360CAM_CUBEMAP_LAYOUT) != PANTOR360CAM_LAYOUT_SINGLE_FACE)
  {
    // Multi-face cubemaps render their faces as the host's stereo channels.
    data.SetBool(RDATA_STEREO, true);
    data.SetBool(RDATA_ALPHACHANNEL, false);
    changed = true;
  }
  if (changed && render)
    render->SetRenderData(data);
}

void Pantor360CamVP::AllocateBuffers(BaseVideoPost* node, Render* render, BaseDocument* doc)
{
  const CameraSearch search = SearchCamera(doc);
  StoreSearch(search);
  {
    std::lock_guard<std::mutex> lock(searchMutex);
    cameraSwitch = false;
  }
  const Bool viewSwitch = ViewportSwitch(search, doc);

  if (!search.camera)
  {
    PluginLog("No Pantor camera found! Create a camera on the Plugins Menu.");
    active = false;
    return;
  }
  if (!search.tag || !search.tagContainer)
  {
    PluginLog("No Pantor tag found! Add a Pantor tag to the active camera.");
    active = false;
    return;
  }
  // active also gates GetRenderInfo, so a disabled tag or viewport switch registers no lens or
  // pixel hooks.
  active = search.tagContainer->GetBool(PANTORTAG_ENABLE) && viewSwitch;
  if (active)
    SetUpChannels(node, render, doc, search);
}

VIDEOPOSTINFO Pantor360CamVP::GetRenderInfo(BaseVideoPost*)
{
  if (!active)
    return VIDEOPOSTINFO::NONE;
  return VIDEOPOSTINFO::CUSTOMLENS | VIDEOPOSTINFO::EXECUTEPIXEL | VIDEOPOSTINFO::EXECUTELINE;
}

Int32 Pantor360CamVP::StereoGetCameraCountEditor(BaseVideoPost*, BaseDocument*, BaseDraw*)
{
  // Viewport stereo previews get no extra cameras from this effect.
  return 0;
}

Int32 Pantor360CamVP::StereoGetCameraCountRenderer(BaseVideoPost* node, BaseDocument* doc, RenderData* rd)
{
  const CameraSearch search = SearchCamera(doc);
  StoreSearch(search);
  Int32 faces = 1, eyes = 0;
  Int32 count = 0;
  const BaseContainer* settings = node ? node->GetDataInstance() : Settings();
  if (search.camera && search.tagContainer && settings)
  {
    // Viewport previews render one channel whatever the layout or stereo setting, leaving
    // faceCount at 1 and eyeCount at 0.
    if (editorPreview)
      count = 1;
    else
    {
      if (search.tagContainer->GetInt32(PANTORTAG_PROJECTION) == PANTORTAG_PROJECTION_CUBEMAP &&
          settings->GetInt32(PANTOR360CAM_CUBEMAP_LAYOUT) != PANTOR360CAM_LAYOUT_SINGLE_FACE)
        faces = 6;
      eyes = 1;
      if (rd && rd->GetData().GetBool(RDATA_STEREO) &&
          settings->GetInt32(PANTOR360CAM_STEREO_MODE) != PANTOR360CAM_STEREO_SINGLE_EYE)
        eyes = 2;
      // A multi-face cubemap in two-eye stereo gives 6 × 2 = 12 channels, walked as eye 0's six
      // faces, then eye 1's.
      count = faces * eyes;
    }
  }
  // The counts are stored even when no camera is found, resetting them to 1 face and 0 eyes.
  std::lock_guard<std::mutex> lock(searchMutex);
  faceCount = faces;
  eyeCount = eyes;
  return count;
}

Bool Pantor360CamVP::StereoGetCameraInfo(BaseVideoPost*, BaseDocument*, BaseDraw*, RenderData*, Int32 index,
                                         StereoCameraInfo& info)
{
  BaseObject* cam;
  Float separation;
  {
    std::lock_guard<std::mutex> lock(searchMutex);
    if (!camera || !tagContainer || index < 0 || index > 2)
      return false;
    cam = camera;
    // Without a stored value the separation is 6.5, so index 0 sits at -3.25 and index 1 at +3.25
    // on the camera's X axis.
    separation = tagContainer->GetFloat(PANTORTAG_STEREO_EYE_SEPARATION, 6.5);
  }
  // The eye moves along the camera's own X axis by half the separation.
  info.m = cam->GetMg() * MatrixMove(Vector(EyeSide(index) * separation, 0.0, 0.0));
  info.offset1 = 0.0;
  info.offset2 = 0.0;
  info.name = String::IntToString(index);
  return true;
}
