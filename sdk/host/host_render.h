// Host-side rendering: the render of a document through its render effects, the scene the host shades,
// and the images it makes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_render.h"
#include "c4d_videopost.h"

class BaseDocument;
class BaseDraw;
class BaseObject;
class BaseVideoPost;
class RenderData;

namespace hostrt
{
// ---------------------------------------------------------------------------------------------------
// The scene the host shades: a camera, simple shapes, a sky and a sun.

enum class ShapeKind
{
  Sphere,  // radius around the origin
  Box,     // edge lengths size, centred on the origin
  Plane,   // size.x along X by size.z along Z, in the XZ plane, facing +Y
};

struct SceneShape
{
  ShapeKind kind = ShapeKind::Sphere;
  Matrix mg;                        // object -> world
  Float radius = 100.0;             // Sphere
  Vector size{200.0, 200.0, 200.0};  // Box, Plane
  Vector color{0.8, 0.8, 0.8};
  bool checker = false;             // squares of color and checkerColor
  Vector checkerColor{0.2, 0.2, 0.2};
  Float checkerSize = 50.0;         // edge of one square, in object units
};

// A pinhole camera: looks along the matrix's Z axis, Y up, X right.
struct SceneCamera
{
  Matrix mg;
  Float focus = 36.0;     // focal length in mm
  Float aperture = 36.0;  // film width in mm
};

struct SceneSky
{
  bool present = false;                 // without a sky, rays that hit nothing are black and transparent
  Vector zenith{0.25, 0.45, 0.85};
  Vector horizon{0.85, 0.9, 1.0};
};

// A directional light.
struct SceneSun
{
  bool present = false;
  Vector direction{0.0, -1.0, 0.0};  // the way the light travels
  Vector color{1.0, 1.0, 1.0};
  Float brightness = 1.0;
  bool shadows = true;
};

struct RenderScene
{
  SceneCamera camera;
  std::vector<SceneShape> shapes;
  SceneSky sky;
  SceneSun sun;
  Float ambient = 0.15;  // share of a surface's colour lit without the sun
};

struct ShadeResult
{
  Vector color;
  Float alpha = 0.0;
};

// A scene prepared for shading many rays, from any number of threads.
//
// The colour of a ray (origin, direction of any length): a zero direction is black and transparent.
// Surfaces are opaque: colour (or checker) times the ambient share plus the sun's Lambert term, the sun
// shadowed by other shapes; without a sun a headlight along the ray stands in for it. Misses show the
// sky: a linear blend from the horizon colour (elevation 0) to the zenith colour (elevation +-90 degrees),
// the sun's disc (1 degree radius) in the sun's colour; without a sky they are black and transparent.
class SceneShading
{
public:
  explicit SceneShading(const RenderScene& scene);
  ShadeResult Shade(const Vector& origin, const Vector& direction) const;

private:
  struct Hit;
  bool Nearest(const Vector& origin, const Vector& dir, Float tMin, Hit* hit) const;

  RenderScene _scene;
  std::vector<Matrix> _worldToObject;
  Vector _toSun;
};

// One ray through a scene (prepares the scene each call; for single rays and tests).
ShadeResult ShadeRay(const RenderScene& scene, const Vector& origin, const Vector& direction);

// The host's own camera ray through the centre of pixel (x, y) of a width x height image.
Ray PinholeRay(const SceneCamera& camera, const Matrix& mg, Int32 width, Int32 height, Float x, Float y);

// The scene of a document at its current time: the camera (the scene camera of the view, by default the
// document's render view, else the first camera of the object tree, else one at the origin), spheres, cubes, planes, the first sky and the
// first light as the sun. Objects switched off for rendering are left out, their children are not.
RenderScene BuildRenderScene(BaseDocument* doc, BaseDraw* view = nullptr);

// ---------------------------------------------------------------------------------------------------
// Images.

struct FloatImage
{
  Int32 width = 0;
  Int32 height = 0;
  std::vector<Float32> rgba;  // 4 floats per pixel, rows from the top

  void Resize(Int32 w, Int32 h);
  Float32* At(Int32 x, Int32 y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  const Float32* At(Int32 x, Int32 y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Writes an image by its file suffix: .png as 8-bit (values clamped to 0..1, no transfer curve), .exr as
// 32-bit float; with alpha four channels, else three. Row by row from the picture, into a temporary
// that replaces the file once complete; an interruption (InterruptRenders) stops it between rows. False
// with a one-line reason, the old file kept.
bool WriteImage(const FloatImage& image, const std::string& path, bool alpha, std::string* error);
// The same for width x height pixels of `stride` floats each (rows tight): red, green, blue, then alpha
// when the stride is 4 or more, else alpha 1.
bool WriteImagePixels(const Float32* pixels, Int32 stride, Int32 width, Int32 height, const std::string& path,
                      bool alpha, std::string* error);
// Reads an image file as float RGBA (alpha 1 where the file has none).
bool ReadImage(const std::string& path, FloatImage& image, std::string* error);

// ---------------------------------------------------------------------------------------------------
// The render.

// A render effect of the render settings: its node and its plug-in data.
struct RenderEffect
{
  BaseVideoPost* node = nullptr;
  VideoPostData* data = nullptr;
};

// The enabled plug-in effects of a document's active render settings, in list order.
std::vector<RenderEffect> ActiveRenderEffects(BaseDocument* doc);

enum class RenderKind
{
  PictureViewer,  // an external render: notifications with external true
  Editor,         // a render into the viewport
};

struct RayRecord
{
  Vector origin;
  Vector direction;
};

// The render settings' samples per pixel (Int32): 1 (the default), 4 or 16, on a stratified grid centred
// on the pixel's position; the samples' colours are averaged before the effects' pixel hooks.
constexpr Int32 RDATA_PIXEL_SAMPLES = 5100;

// The largest side of a picture the host renders or draws, in pixels.
constexpr Int32 kLargestImageSide = 65536;

struct RenderJob
{
  BaseDocument* doc = nullptr;  // may be null when settings and scene are given
  RenderKind kind = RenderKind::PictureViewer;
  Int32 firstFrame = 0;         // frame range, both ends included
  Int32 lastFrame = 0;
  std::string output;           // image file (.png or .exr); empty renders into memory only. Several
                                // frames are written as <stem>_<frame, 4 digits><suffix>
  BaseDraw* view = nullptr;     // the view of an editor render and of the stereo camera queries, whose
                                // scene camera renders (default: the document's render view)

  // Overrides; empty or null takes them from the document.
  const BaseContainer* settings = nullptr;  // render settings (default: the active render settings)
  const RenderScene* scene = nullptr;       // the shaded scene (default: BuildRenderScene per frame)
  std::vector<RenderEffect> effects;        // default: ActiveRenderEffects
  bool useEffectOverride = false;           // take effects even when empty
  Int32 width = 0;                          // image size (default: RDATA_XRES, RDATA_YRES)
  Int32 height = 0;
  Int32 threads = 0;                        // render threads (0: all cores; more than the cores are capped)

  bool recordRays = false;                  // keep every pixel's ray of the last frame (with several samples
                                            // per pixel, the first sample's)
  bool keepFrames = false;                  // keep every frame's image in the result
  bool keepChannels = false;                // keep the last frame's channel images when an effect allows it
  // Called with the share done (0..1), from the render threads one call at a time, rising.
  std::function<void(double)> progress;
  // Called with each image file's path as soon as it is written, on the calling thread; false with a reason
  // fails the render there, before the next frame.
  std::function<bool(const std::string& path, std::string* why)> written;
};

struct RenderResult
{
  bool ok = false;
  RENDERRESULT result = RENDERRESULT::OK;  // an effect's failing result
  std::string error;                       // one line when not ok
  Int32 width = 0;                         // size of one channel
  Int32 height = 0;
  Int32 channels = 1;
  FloatImage image;                        // the last frame's merged picture
  std::vector<FloatImage> frames;          // every frame's picture, with keepFrames
  std::vector<FloatImage> channelImages;   // the last frame's channels, when an effect keeps them
  std::vector<std::vector<RayRecord>> rays;  // recordRays: per channel of the last frame, row by row
  std::vector<std::string> written;        // image files written
  bool mergedByEffect = false;             // the last frame was merged by an effect's StereoMergeImages
  // Seconds the last frame's merge step took, the host's work around it included, and of those the
  // effect's StereoMergeImages alone (0 when no effect merged): what the benchmarks compare.
  double mergeSeconds = 0.0;
  double effectMergeSeconds = 0.0;
};

// Renders the job's frame range. See docs/architecture.md ("Rendering") for the order of the hooks.
RenderResult RenderDocument(const RenderJob& job);

// For benchmarks: renders one frame of width x height through the given effects into memory, without
// files, with the given settings (stereo and frame rate as in render settings).
RenderResult RenderInMemory(const BaseContainer& settings, const RenderScene& scene,
                            const std::vector<RenderEffect>& effects, Int32 width, Int32 height, Int32 threads = 0);

// What kind of render is running (CheckIsRunning); a render sets it, tests may too.
struct RunningRender
{
  bool editor = false;
  bool external = false;
};
RunningRender CurrentRunningRender();

// Asks the running render to stop at its next row and any frame being written to stop before its next
// row: its file is then not replaced. Only stores the signal's number, so a signal handler may call it;
// the render fails with InterruptionText. 0 clears the request.
void InterruptRenders(int signal);
// The signal of the pending interruption, 0 for none.
int RenderInterruption();
// "render interrupted by SIGINT" (SIGTERM, or the signal's number for others).
std::string InterruptionText(int signal);

// The render threads' lifetime in a program: Attach before the first render, Finish before the plug-in
// modules are unloaded, so that no worker thread outlives them. Finish waits for every worker to end.
void AttachRenderThreads();
void FinishRenderThreads();
}  // namespace hostrt

namespace hostrt
{
// What the host keeps for a running render.
struct RenderState
{
  BaseContainer settings;
  std::vector<VPBuffer*> channelBuffers;  // the channels' pictures of the current frame
  Int32 currentChannel = -1;               // the channel whose render pass is open, else -1
  std::vector<char> handedOut;             // per channel: GetBuffer gave it out since its last pixels
};
}  // namespace hostrt
