// The render effect: a host video post that makes every camera ray of the 360 camera.
//
// The object is split by concern over several files: this object and its parameters
// (Pantor360CamVP.cpp), render set-up and stereo cameras, render phases, the lens hooks,
// overlays and the merge. The per-pixel hooks read only `lens`, which the channel step fills.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "c4d.h"
#include "image_area.h"
#include "lens.h"
#include "overlays.h"

class Pantor360CamVP : public VideoPostData
{
public:
  static NodeData* Alloc();
  Pantor360CamVP();
  ~Pantor360CamVP() override;

  Bool Init(GeListNode* node) override;
  void Free(GeListNode* node) override;
  Bool Message(GeListNode* node, Int32 type, void* data) override;

  // Attribute view: hiding and opening, enabling, the bitmap buttons and the version text, the header
  // click (vp_description.cpp).
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;

  // Render set-up and stereo cameras.
  void AllocateBuffers(BaseVideoPost* node, Render* render, BaseDocument* doc) override;
  VIDEOPOSTINFO GetRenderInfo(BaseVideoPost* node) override;
  Int32 StereoGetCameraCountEditor(BaseVideoPost* node, BaseDocument* doc, BaseDraw* bd) override;
  Int32 StereoGetCameraCountRenderer(BaseVideoPost* node, BaseDocument* doc, RenderData* rd) override;
  Bool StereoGetCameraInfo(BaseVideoPost* node, BaseDocument* doc, BaseDraw* bd, RenderData* rd, Int32 index,
                           StereoCameraInfo& info) override;

  // Render phases.
  RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) override;

  // The lens: rays and finished pixels, called on every render thread.
  void CreateRay(Ray* dst, Float x, Float y) override;
  void ExecutePixel(BaseVideoPost* node, PixelPost* pp, Int32 x, Int32 subx, Int32 suby) override;
  void ExecuteLine(BaseVideoPost* node, PixelPost* pp) override;
  // The camera-space direction for (u, v, w), which comes back remapped; (0, 0, 0) for no ray.
  Vector ComputeRayDirection(Vector& uvw) const;

  // Finds the render camera, its tag and the tag's settings; answers the document's render view.
  BaseDraw* FindCameraAndTag(BaseDocument* doc);

  // The merge of a frame's channels into the output image; false leaves it to the host.
  Bool StereoMergeImages(BaseVideoPost* node, BaseBitmap* dest, const BaseBitmap* const* source, Int32 cnt,
                         const BaseContainer& settings, COLORSPACETRANSFORMATION transform) override;

  // The host may keep the separate channel images of the last frame beside the merged one.
  Bool StereoKeepChannels(BaseVideoPost* node) override { return true; }

  // Fills the 6 x 6 layout grid and its size from the settings (preview: the single preview face).
  void BuildCubemapLayout(Bool preview);

  // Settings container of the effect's node.
  BaseContainer* Settings() const;

  // Overlays (vp_overlays.cpp). Blends bmp into a rectangle of the render's RGBA buffer, scaled to it; with
  // keepScaled the scaled copy replaces bmp's content. True when blended.
  static Bool DrawBitmapToVPBuffer(BaseBitmap* bmp, VPBuffer* buffer, const ImageRect& rect, Bool keepScaled);
  // Scales bmp into a rectangle of a layer bitmap; false for a rectangle outside the layer or empty.
  static Bool DrawBitmapToMultipassBitmapLayer(BaseBitmap* bmp, BaseBitmap* layer, const ImageRect& rect);

  // --- Render state, written by the set-up and the render phases -------------------------------
  // A render into the editor view is running; set by render notifications, read by the viewport thread too.
  std::atomic<Bool> editorPreview{false};
  Bool fisheye = false;         // the tag's projection
  Bool overlay = false;         // overlays are drawn this sequence
  Bool panorama = false;
  Bool cylindrical = false;
  Bool cubemap = false;
  Float fieldOfView = 0.0;
  Float rangeStart = 0.0, rangeEnd = 0.0;   // part of u that the field of view covers
  Float rangeLow = 0.0, rangeHigh = 0.0;    // custom panorama latitudes mapped to [0, 1]
  Bool customRange = false;
  Bool cylinderTurned = false;
  Float cylinderHeight = 0.0;
  Bool drawFrame = false, drawTime = false, drawDocInfo = false, drawCredits = false;
  Int32 maskMode = 0;
  Int32 logoMode = 0;
  BaseTime timeOffset;
  String creditsText;
  Float creditsScale = 0.0;
  Filename documentName;
  Float frameRate = 0.0;
  BaseTime startTime, endTime;
  BaseTime currentTime;
  Bool cameraSwitch = false;    // the tree-search camera is the render view's scene camera for the sequence
  ImageRect frameArea;
  ImageRect currentArea;
  Vector pixelSize;
  Int32 edgeMargin = 0;
  Float minimumSide = 0.0;
  Float cornerSize = 0.0;
  ImageRect logoCorner;
  Bool active = false;          // the engine takes part in the current render
  BaseObject* camera = nullptr;             // not owned
  BaseTag* tag = nullptr;                   // not owned
  BaseContainer* tagContainer = nullptr;    // not owned
  ImageArea faceAreas[6];
  ImageArea eyeAreas[2];
  Int32 faceCount = 0, eyeCount = 0, channelCount = 0;
  ImageArea currentFaceArea, currentEyeArea;
  Int32 channelIndex = 0;
  Bool stereo = false;
  Bool anaglyph = false, sideBySide = false, interlaced = false;
  Bool splitWidth = false, splitHeight = false;
  Bool swapEyes = false;
  Bool fulldome = false;
  Int32 stereoShift = 0;
  Int32 anaglyphMethod = 0, anaglyphScheme = 0;
  Float anaglyphGamma = 0.0;
  Int32 interlacePattern = 0;
  Float eyeSeparation = 0.0;
  Int32 stereoOffsetMode = 0;
  Float zeroParallax = 0.0;
  BaseShader* stereoMapShader = nullptr;    // owned copy for one frame sequence
  BaseBitmap* logoBitmap = nullptr;         // owned
  BaseBitmap* maskBitmap = nullptr;         // owned
  OverlayTextCache overlayTexts;            // the text blocks of the last overlay pass
  AutoAlloc<BaseBitmap> faceImages[7];      // indexed by CubeFace, 6 for the cell without a face
  ImageArea gridCells[6][6];                // [column][row]
  Vector gridSize;                          // (columns, rows, 0)

  // What the per-pixel hooks read for the current channel.
  LensState lens;

  // The tag's settings as the render threads read them for the stereo map (with stereoMapShader).
  BaseContainer stereoMapTag;

  // Guards camera, tag, tag container, the camera switch and the counts: the tag's viewport drawing asks
  // for the channel count (which searches again) on its own thread while a render may be running.
  mutable std::mutex searchMutex;

private:
  struct CameraSearch
  {
    BaseObject* camera = nullptr;
    BaseTag* tag = nullptr;
    BaseContainer* tagContainer = nullptr;
    Bool fromTree = false;  // the camera came from the object-tree search
    BaseDraw* view = nullptr;
  };
  // The search itself; it changes nothing.
  CameraSearch SearchCamera(BaseDocument* doc) const;
  // Stores a search's result in the members at once, never leaving them cleared in between.
  void StoreSearch(const CameraSearch& search);
  // The tag's projection as the last search left it; none when no tag settings are known.
  std::optional<Int32> FoundProjection() const;
  // The render set-up's steps after the camera search (vp_render_setup.cpp). Whether the effect follows the tag's
  // viewport switch; true for renders that are not viewport renders.
  Bool ViewportSwitch(const CameraSearch& search, BaseDocument* doc);
  // The projection, the channels and the render settings they need.
  void SetUpChannels(BaseVideoPost* node, Render* render, BaseDocument* doc, const CameraSearch& search);

  // Attribute view (vp_messages.cpp): the product web page, the reactions after a parameter was set and the
  // pictures of the bitmap buttons.
  static void OpenProductPage();
  void ReactToParameterChange(GeListNode* node, Int32 id);
  BaseBitmap* ButtonPicture(Int32 id) const;

  void SetUpSequence(BaseVideoPost* node, VideoPostStruct* vps, const BaseContainer& settings,
                     const BaseContainer& renderSettings, BaseDraw* view, RenderData* activeRenderData);
  void StepChannel(const VideoPostStruct* vps);
  void CleanUpSequence(BaseDraw* view);
  // Copies what the per-pixel hooks read into `lens` for the current channel.
  void PrepareLens();
  // Overlays: loads the logo and the mask for a fisheye sequence, which may lower the logo and mask modes;
  // the overlay pass at the closing of a render pass, which stops early when the render's thread asks.
  void LoadOverlayImages(const BaseContainer& settings);
  RENDERRESULT DrawOverlayPass(Render* render, BaseThread* thread);
};
