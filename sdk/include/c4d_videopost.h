// Render effects (video posts): the hooks the host's render calls.
//
// Order of a render (see docs/architecture.md, "Rendering"): render notification (start) to every effect;
// AllocateBuffers; GetRenderInfo; with stereoscopic rendering on, the channel count and each channel's
// camera; Execute at the opening and closing of the frame sequence, each frame and each channel's render
// pass, the channel's pixels in between (CreateRay, ExecutePixel, ExecuteLine); after a frame's channels
// StereoMergeImages; render notification (end).
#pragma once

#include "c4d_basetime.h"
#include "c4d_nodedata.h"
#include "c4d_render.h"

class BaseBitmap;
class BaseDocument;
class BaseDraw;
class BaseThread;
class BaseVideoPost;
class RenderData;

// What a render effect offers, answered by GetRenderInfo.
enum class VIDEOPOSTINFO : Int32
{
  NONE = 0,
  EXECUTELINE = 16,   // ExecuteLine after each finished line
  EXECUTEPIXEL = 32,  // ExecutePixel after each finished pixel
  CUSTOMLENS = 1024,  // CreateRay makes every camera ray
};
PANTOR_ENUM_FLAGS(VIDEOPOSTINFO)

enum class RENDERRESULT : Int32
{
  OK = 0,
  OUTOFMEMORY = 1,
  USERBREAK = 6,  // the effect stopped because the render's thread asked it to (BaseThread::TestBreak)
};

// The phases of a render for which Execute is called at opening and closing.
enum class VIDEOPOSTCALL : Int32
{
  FRAMESEQUENCE = 1,
  FRAME = 2,
  SUBFRAME = 3,
  RENDER = 4,  // one channel's render pass
  INNER = 5,
  TILE = 6,
};

// Colour-space transform of a merge's pictures.
enum class COLORSPACETRANSFORMATION : Int32
{
  NONE = 0,
};

// The call record of Execute.
struct VideoPostStruct
{
  VIDEOPOSTCALL vp = VIDEOPOSTCALL::FRAMESEQUENCE;
  Bool open = false;       // true at the opening of the phase
  BaseTime time;           // document time of the frame
  BaseDocument* doc = nullptr;
  Render* render = nullptr;
  BaseThread* thread = nullptr;  // the render's thread: long work in Execute asks it whether to stop
};

// A camera ray: origin p and direction v (not necessarily of unit length; (0, 0, 0) is no ray).
struct Ray
{
  Vector p;
  Vector v;
};

// A finished pixel (ExecutePixel) or line (ExecuteLine) of the channel being rendered.
struct PixelPost
{
  Float32* col = nullptr;  // ExecutePixel: the pixel's comp components; ExecuteLine: the line, comp per pixel
  Int32 comp = 4;          // components per pixel: red, green, blue, alpha
  Int32 line = 0;          // the row (from the top)
  Int32 xmin = 0;          // ExecuteLine: the first and last column of col
  Int32 xmax = 0;
};

// The camera of one stereo channel.
struct StereoCameraInfo
{
  Matrix m;             // the channel's camera
  Float offset1 = 0.0;
  Float offset2 = 0.0;
  String name;          // the channel's name
};

// Data of MSG_MULTI_RENDERNOTIFICATION, sent to every render effect of the render settings when a render
// starts and when it ends.
struct RenderNotificationData
{
  BaseDocument* doc = nullptr;
  Render* render = nullptr;
  Bool start = false;     // true at the start, false at the end
  Bool external = false;  // false for a render into the viewport
};

class VideoPostData : public NodeData
{
public:
  // Set-up before the frame sequence; may change the render's settings (Render::SetRenderData).
  virtual void AllocateBuffers(BaseVideoPost* node, Render* render, BaseDocument* doc) {}
  // The services the effect offers for this render.
  virtual VIDEOPOSTINFO GetRenderInfo(BaseVideoPost* node) { return VIDEOPOSTINFO::NONE; }
  // Opening and closing of each phase; a result other than OK stops the render.
  virtual RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) { return RENDERRESULT::OK; }
  // With EXECUTELINE: a finished line of the channel, on a render thread.
  virtual void ExecuteLine(BaseVideoPost* node, PixelPost* vp) {}
  // With EXECUTEPIXEL: a finished pixel (column x of vp->line), on a render thread.
  virtual void ExecutePixel(BaseVideoPost* node, PixelPost* vp, Int32 x, Int32 subx, Int32 suby) {}
  // With CUSTOMLENS: the camera ray of the image position (x, y) in pixels, on a render thread; dst comes
  // filled with the host's own camera ray.
  virtual void CreateRay(Ray* dst, Float x, Float y) {}
  // Channels of stereoscopic renders into the viewport (view) and into the picture viewer (rd); 0 leaves
  // the count to the next effect or to the host.
  virtual Int32 StereoGetCameraCountEditor(BaseVideoPost* node, BaseDocument* doc, BaseDraw* bd) { return 0; }
  virtual Int32 StereoGetCameraCountRenderer(BaseVideoPost* node, BaseDocument* doc, RenderData* rd) { return 0; }
  // The camera of channel index; false leaves the host's own camera for it.
  virtual Bool StereoGetCameraInfo(BaseVideoPost* node, BaseDocument* doc, BaseDraw* bd, RenderData* rd,
                                   Int32 index, StereoCameraInfo& info)
  {
    return false;
  }
  // Merges the channel pictures of a frame (source, cnt of them, in channel order) into dest, which has
  // their size; false leaves the merge to the host.
  virtual Bool StereoMergeImages(BaseVideoPost* node, BaseBitmap* dest, const BaseBitmap* const* source, Int32 cnt,
                                 const BaseContainer& settings, COLORSPACETRANSFORMATION transform)
  {
    return false;
  }
  // True when the host is to keep the separate channel pictures of the last frame beside the merged one
  // (the render's result hands them back).
  virtual Bool StereoKeepChannels(BaseVideoPost* node) { return false; }
};
