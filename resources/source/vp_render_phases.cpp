// Render effect: the render phases. Everything the per-pixel hooks read is prepared here, on the host's
// render control thread, before the channel's pixels are requested.
#include "Pantor360CamVP.h"

#include "projection.h"
#include "render_areas.h"
#include "pantor_log.h"
#include "stereo_map.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
// Stereo factor of the render's own stereo-map copy, for the lens.
Float SampleRenderStereoMap(const void* context, const Vector& d)
{
  const auto* vp = static_cast<const Pantor360CamVP*>(context);
  return SampleStereoMap(vp->stereoMapTag, d, vp->stereoMapShader);
}

}  // namespace

RENDERRESULT Pantor360CamVP::Execute(BaseVideoPost* node, VideoPostStruct* vps)
{
  if (!active || !vps)
    return RENDERRESULT::OK;
  BaseDocument* doc = vps->doc;
  const BaseContainer* settings = node->GetDataInstance();
  BaseDraw* view = doc ? doc->GetRenderBaseDraw() : nullptr;
  RenderData* activeRenderData = doc ? doc->GetActiveRenderData() : nullptr;
  const BaseContainer renderSettings =
    vps->render ? vps->render->GetRenderData() : (activeRenderData ? activeRenderData->GetData() : BaseContainer());

  switch (vps->vp)
  {
    case VIDEOPOSTCALL::FRAMESEQUENCE:
      if (vps->open)
        SetUpSequence(node, vps, *settings, renderSettings, view, activeRenderData);
      else
        CleanUpSequence(view);
      break;
    case VIDEOPOSTCALL::RENDER:
      if (vps->open)
        StepChannel(vps);
      else
        return DrawOverlayPass(vps->render, vps->thread);
      break;
    default:
      break;
  }
  return RENDERRESULT::OK;
}

void Pantor360CamVP::SetUpSequence(BaseVideoPost* node, VideoPostStruct* vps, const BaseContainer& settings,
                                   const BaseContainer& renderSettings, BaseDraw* view, RenderData* activeRenderData)
{
  BaseDocument* doc = vps->doc;
  BaseObject* renderCamera;
  BaseContainer tagSettings;
  Bool switchCamera;
  {
    std::lock_guard<std::mutex> lock(searchMutex);
    renderCamera = camera;
    switchCamera = cameraSwitch;
    if (tagContainer)
      tagSettings = *tagContainer;
  }

  // 1. The tree-search camera renders through the render view for the whole sequence.
  if (switchCamera && view)
    view->SetSceneCamera(renderCamera, false);

  // 2. Lens settings of the tag.
  customRange = tagSettings.GetBool(PANTORTAG_PANORAMA_CUSTOM);
  cylinderTurned = tagSettings.GetInt32(PANTORTAG_CYLINDRICAL_ORIENTATION) == 1;
  cylinderHeight = tagSettings.GetFloat(PANTORTAG_CYLINDRICAL_HEIGHT);
  if (fisheye)
    fieldOfView = tagSettings.GetFloat(PANTORTAG_FISHEYE_FOV);
  else if (panorama)
    fieldOfView = tagSettings.GetFloat(PANTORTAG_PANORAMA_HFOV);
  else if (cylindrical)
    fieldOfView = tagSettings.GetFloat(PANTORTAG_CYLINDRICAL_FOV);

  // 3. The part of u the field of view covers, and the custom latitudes in [0, 1].
  const Float f = MapRange(fieldOfView, 0.0, PI2, 0.0, 1.0, false);
  rangeStart = (1.0 - f) * 0.5;
  rangeEnd = rangeStart + f;
  rangeLow = MapRange(tagSettings.GetFloat(PANTORTAG_PANORAMA_LAT_MIN), -PI05, PI05, 0.0, 1.0, false);
  rangeHigh = MapRange(tagSettings.GetFloat(PANTORTAG_PANORAMA_LAT_MAX), -PI05, PI05, 0.0, 1.0, false);

  // 4. Overlay settings.
  maskMode = settings.GetInt32(PANTOR360CAM_MASK);
  overlay = settings.GetBool(PANTOR360CAM_OVERLAY) && fisheye && !editorPreview;
  drawDocInfo = overlay && settings.GetBool(PANTOR360CAM_OVERLAY_DOCINFO);
  drawFrame = overlay && settings.GetBool(PANTOR360CAM_OVERLAY_FRAME);
  drawTime = overlay && settings.GetBool(PANTOR360CAM_OVERLAY_TIME);
  drawCredits = overlay && settings.GetBool(PANTOR360CAM_OVERLAY_CREDITS);
  logoMode = overlay ? settings.GetInt32(PANTOR360CAM_LOGO) : PANTOR360CAM_LOGO_NONE;
  timeOffset = settings.GetTime(PANTOR360CAM_TIME_OFFSET, BaseTime(0.0, 1.0));
  creditsText = settings.GetString(PANTOR360CAM_CREDITS_TEXT);
  creditsScale = settings.GetFloat(PANTOR360CAM_CREDITS_SCALE);

  // 5. Document values for the overlays.
  if (doc)
  {
    documentName = doc->GetDocumentName();
    startTime = doc->GetMinTime();
    endTime = doc->GetMaxTime();
  }
  frameRate = renderSettings.GetFloat(RDATA_FRAMERATE);

  // 6. Stereo settings; viewport previews render mono.
  stereoMapTag = tagSettings;
  if (editorPreview)
    stereo = false;
  else if (stereo)
  {
    const Int32 mode = settings.GetInt32(PANTOR360CAM_STEREO_MODE);
    const Int32 layout = settings.GetInt32(PANTOR360CAM_SIDE_BY_SIDE_LAYOUT);
    anaglyph = mode == PANTOR360CAM_STEREO_ANAGLYPH;
    sideBySide = mode == PANTOR360CAM_STEREO_SIDE_BY_SIDE;
    interlaced = mode == PANTOR360CAM_STEREO_INTERLACED;
    splitWidth = mode == PANTOR360CAM_STEREO_SIDE_BY_SIDE && layout == PANTOR360CAM_SIDE_BY_SIDE_HORIZONTAL;
    splitHeight = sideBySide && layout == PANTOR360CAM_SIDE_BY_SIDE_VERTICAL;
    swapEyes = settings.GetBool(PANTOR360CAM_STEREO_SWAP_EYES);
    stereoShift = settings.GetInt32(PANTOR360CAM_STEREO_SHIFT);
    anaglyphMethod = settings.GetInt32(PANTOR360CAM_ANAGLYPH_METHOD);
    anaglyphScheme = settings.GetInt32(PANTOR360CAM_ANAGLYPH_SCHEME);
    anaglyphGamma = settings.GetFloat(PANTOR360CAM_ANAGLYPH_GAMMA);
    interlacePattern = settings.GetInt32(PANTOR360CAM_INTERLACE);
    eyeSeparation = tagSettings.GetFloat(PANTORTAG_STEREO_EYE_SEPARATION);
    zeroParallax = tagSettings.GetInt32(PANTORTAG_STEREO_CONVERGE) != 0
                     ? tagSettings.GetFloat(PANTORTAG_STEREO_ZERO_PARALLAX) : 0.0;
    fulldome = IsFulldome(tagSettings);
    stereoOffsetMode = GetStereoOffsetMode(tagSettings);
    stereoMapShader = nullptr;

    // 7. The render's own copy of the stereo-map shader.
    if (tagSettings.GetBool(PANTORTAG_STEREO_MAP))
    {
      {
        StereoMapSpan span;
        InitStereoMapShader(tagSettings, doc);
        if (BaseShader* held = StereoMapShader())
          stereoMapShader = static_cast<BaseShader*>(held->GetClone(COPYFLAGS::NONE, nullptr));
        FreeStereoMapShader();
      }
      if (stereoMapShader && stereoMapShader->InitRender(InitRenderStruct(doc)) != INITRENDERRESULT::OK)
      {
        PluginLog("Shader clone error");
        BaseShader::Free(stereoMapShader);
      }
    }
  }

  // 8. Overlay images: emptied, then loaded for fisheye frames (which may lower the logo and mask modes).
  logoBitmap->Init(0, 0, 24);
  maskBitmap->Init(0, 0, 24);
  if (fisheye)
    LoadOverlayImages(settings);

  // 9. The frame: the whole output image.
  const Float xres = renderSettings.GetFloat(RDATA_XRES);
  const Float yres = renderSettings.GetFloat(RDATA_YRES);
  frameArea = ImageRect::FromCorners(0.0, 0.0, xres - 1.0, yres - 1.0);
  currentArea = frameArea;

  // 10. Viewport previews keep the output's aspect inside the view.
  if (editorPreview)
  {
    Float ratio = tagSettings.GetFloat(PANTORTAG_RATIO_MONO);
    if (cubemap)
      ratio = 1.0;
    if (ratio > 0.0)
    {
      currentArea = LetterboxRect(currentArea, ratio);
      frameArea = currentArea;
    }
  }

  // 11. Eye areas from scratch.
  channelIndex = -1;
  ResetArea(eyeAreas[0]);
  ResetArea(eyeAreas[1]);

  // 12. Which eye renders into which part, its camera and its side-by-side mirrors.
  Int32 eyes;
  {
    std::lock_guard<std::mutex> lock(searchMutex);
    eyes = eyeCount;
  }
  if (!stereo)
  {
    eyeAreas[0].rect = currentArea;
    eyeAreas[0].face = 0;
  }
  else
  {
    if (eyes == 1)
      eyeAreas[0].face = settings.GetInt32(PANTOR360CAM_SINGLE_EYE) != 0 ? 1 : 0;
    else if (eyes == 2)
    {
      eyeAreas[0].face = swapEyes ? 1 : 0;
      eyeAreas[1].face = swapEyes ? 0 : 1;
    }
    for (Int32 i = 0; i < eyes && i < 2; ++i)
    {
      ImageArea& eye = eyeAreas[i];
      StereoGetCameraInfo(node, doc, view, activeRenderData, eye.face, eye);
      if (sideBySide)
      {
        eye.flipX = (eye.face == 0 && settings.GetBool(PANTOR360CAM_FLIP_LEFT_X)) ||
                    (eye.face == 1 && settings.GetBool(PANTOR360CAM_FLIP_RIGHT_X));
        eye.flipY = (eye.face == 0 && settings.GetBool(PANTOR360CAM_FLIP_LEFT_Y)) ||
                    (eye.face == 1 && settings.GetBool(PANTOR360CAM_FLIP_RIGHT_Y));
      }
      eye.rect = EyePartRect(currentArea, i, eyes, splitWidth, splitHeight);
    }
  }

  // 13-14. Face areas: the layout's cells for a cubemap, else the whole eye.
  if (cubemap)
    BuildCubemapLayout(editorPreview);
  LayoutFaceAreas(cubemap, gridCells, gridSize, eyeAreas[0].rect, faceAreas);

  lens.active = active;
  lens.stereoFactor = nullptr;
}

void Pantor360CamVP::StepChannel(const VideoPostStruct* vps)
{
  // 1. The overlays' time: the call's time plus the offset.
  const BaseTime& t = vps->time;
  const BaseTime& o = timeOffset;
  currentTime = BaseTime(t.GetDenominator() * o.GetNumerator() + o.GetDenominator() * t.GetNumerator(),
                         t.GetDenominator() * o.GetDenominator());

  // 2-3. The next channel: all faces of eye 0 first, then those of eye 1.
  Int32 faces, channels;
  BaseObject* renderCamera;
  {
    std::lock_guard<std::mutex> lock(searchMutex);
    faces = faceCount > 0 ? faceCount : 1;
    channels = channelCount > 0 ? channelCount : 1;
    renderCamera = camera;
  }
  channelIndex = (channelIndex + 1) % channels;
  currentFaceArea = faceAreas[channelIndex % faces];
  currentEyeArea = eyeAreas[(channelIndex / faces) % 2];

  // 4. The channel's pixels: the face's cell moved into its eye's part.
  currentArea = editorPreview ? frameArea : ChannelRect(currentFaceArea.rect, currentEyeArea.rect);

  // 5. Pixel size in single precision, and the margin that still gets rays.
  pixelSize = Vector(double(1.0f / float(currentArea.width)), double(1.0f / float(currentArea.height)), 0.0);
  edgeMargin = 10;

  // 6. Fisheye corner squares for the logo.
  if (fisheye)
  {
    minimumSide = Float(currentArea.minSide);
    const ImageCircleCorners corners = CornersOutsideImageCircle(currentArea);
    cornerSize = corners.size;
    logoCorner = corners.bottomRight;
  }

  if (renderCamera)
    lens.camera = renderCamera->GetMg();
  PrepareLens();
}

void Pantor360CamVP::PrepareLens()
{
  lens.active = active;
  lens.projection = fisheye ? LensProjection::Fisheye
                  : panorama ? LensProjection::Panorama
                  : cylindrical ? LensProjection::Cylindrical
                  : cubemap ? LensProjection::Cubemap
                  : LensProjection::None;
  lens.editorPreview = editorPreview;
  lens.stereo = stereo;
  lens.area = currentArea;
  lens.pixelSize = pixelSize;
  lens.edgeMargin = edgeMargin;
  SetLensReach(lens);
  lens.face = currentFaceArea;
  lens.eye = currentEyeArea;
  lens.fov = fieldOfView;
  lens.rangeStart = rangeStart;
  lens.rangeEnd = rangeEnd;
  lens.rangeLow = rangeLow;
  lens.rangeHigh = rangeHigh;
  lens.customRange = customRange;
  lens.cylinderTurned = cylinderTurned;
  lens.cylinderHeight = cylinderHeight;
  lens.maskMode = maskMode;
  lens.stereoShift = stereoShift;
  lens.fulldome = fulldome;
  lens.eyeSeparation = eyeSeparation;
  lens.zeroParallax = zeroParallax;
  lens.stereoOffsetMode = stereoOffsetMode;
  lens.eyeFrame = PrepareEyeFrame(lens.camera, currentEyeArea);
  // Without the render's own map copy the separation is full; the module-wide map is never read here.
  lens.stereoFactor = stereoMapShader ? SampleRenderStereoMap : nullptr;
  lens.stereoContext = this;
}

void Pantor360CamVP::CleanUpSequence(BaseDraw* view)
{
  Bool switchCamera;
  {
    std::lock_guard<std::mutex> lock(searchMutex);
    switchCamera = cameraSwitch;
  }
  if (switchCamera && view)
    view->SetSceneCamera(nullptr, false);
  if (stereoMapShader)
  {
    stereoMapShader->FreeRender();
    BaseShader::Free(stereoMapShader);
  }
  if (cubemap && editorPreview)
    BuildCubemapLayout(false);
  lens.active = false;
}
