// The host's render of a document: the render effects' hooks in the host's order, every channel's pixels
// on all cores, the merge of a frame's channels, and the frame images.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "c4d_basedocument.h"
#include "c4d_bitmap.h"
#include "host_access.h"
#include "host_render.h"
#include "runtime/node_access.h"
#include "parallel.h"

namespace hostrt
{
namespace
{
std::atomic<int> g_editorRenders{0};
std::atomic<int> g_externalRenders{0};
// Hand-over tokens between the control thread and the render threads (see RenderChannel).
std::atomic<Int32> g_rowsHandOver{0};
std::atomic<Int32> g_rowsHandBack{0};

// A channel's picture copied into the result, rows on the render threads (a large image is memory work
// that one thread would do alone). Same hand-over as the pixel rows.
struct RowCopy
{
  const VPBuffer* source;
  FloatImage* dest;
};

void CopyRowsEntry(void* context, Int32 begin, Int32 end)
{
  (void)g_rowsHandOver.load(std::memory_order_acquire);
  const auto* job = static_cast<const RowCopy*>(context);
  const size_t rowFloats = size_t(job->dest->width) * 4;
  for (Int32 y = begin; y < end; ++y)
    std::copy_n(HostAccess::Pixel(*job->source, 0, y), rowFloats, job->dest->At(0, y));
  g_rowsHandBack.fetch_add(1, std::memory_order_release);
}

void CopyRows(const VPBuffer& source, FloatImage& dest, Int32 height, Int32 threads)
{
  RowCopy job{&source, &dest};
  g_rowsHandOver.store(-1, std::memory_order_release);
  ParallelRanges(height, threads, &CopyRowsEntry, &job);
  (void)g_rowsHandBack.load(std::memory_order_acquire);
}

// Marks a render of a kind as running for its lifetime (CheckIsRunning).
class RunningGuard
{
public:
  explicit RunningGuard(RenderKind kind) : _counter(kind == RenderKind::Editor ? g_editorRenders : g_externalRenders)
  {
    ++_counter;
  }
  ~RunningGuard() { --_counter; }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;

private:
  std::atomic<int>& _counter;
};

struct ActiveEffect
{
  RenderEffect effect;
  VIDEOPOSTINFO info = VIDEOPOSTINFO::NONE;
  bool Has(VIDEOPOSTINFO flag) const { return (info & flag) != VIDEOPOSTINFO::NONE; }
};

// Where a channel's host camera comes from: an effect's stereo camera, or the scene camera moved along
// its own X axis (the host's own stereo eyes).
struct ChannelCamera
{
  bool fromEffect = false;
  Matrix m;
  Float eyeShift = 0.0;
};

constexpr Float kHostEyeSeparation = 6.5;

BaseContainer DefaultSettings()
{
  BaseContainer bc;
  bc.SetFloat(RDATA_XRES, 800.0);
  bc.SetFloat(RDATA_YRES, 600.0);
  bc.SetFloat(RDATA_FRAMERATE, 30.0);
  return bc;
}

std::string FramePath(const std::string& output, Int32 frame, bool sequence)
{
  if (!sequence)
    return output;
  const auto slash = output.find_last_of('/');
  auto dot = output.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    dot = output.size();
  char number[16];
  std::snprintf(number, sizeof(number), "_%04d", int(frame));
  return output.substr(0, dot) + number + output.substr(dot);
}

void CopyBufferToBitmap(const VPBuffer& buf, BaseBitmap& bmp)
{
  for (Int32 y = 0; y < HostAccess::Height(buf); ++y)
    for (Int32 x = 0; x < HostAccess::Width(buf); ++x)
      bmp.SetPixelF(x, y, HostAccess::Pixel(buf, x, y));
}

class RenderRun
{
public:
  explicit RenderRun(const RenderJob& job) : _job(job) {}

  RenderResult Run();

private:
  bool Execute(VIDEOPOSTCALL call, bool open, const BaseTime& time);
  void Notify(bool start);
  void SetUpChannels();
  void RenderChannel(Int32 channel, const SceneShading& shading, const SceneCamera& camera);
  static void RowsEntry(void* run, Int32 begin, Int32 end);
  void RenderRows(Int32 begin, Int32 end);
  void MergeFrame();
  bool Fail(const std::string& why)
  {
    _result.ok = false;
    if (_result.error.empty())
      _result.error = why;
    return false;
  }

  const RenderJob& _job;
  RenderResult _result;
  BaseDocument* _doc = nullptr;
  BaseDraw* _view = nullptr;  // the job's view, else the document's render view
  RenderData* _rd = nullptr;
  Render _render;
  std::vector<ActiveEffect> _effects;
  const ActiveEffect* _lens = nullptr;
  Int32 _width = 0, _height = 0;
  std::vector<ChannelCamera> _cameras;
  std::vector<std::unique_ptr<VPBuffer>> _buffers;
  bool _keepChannels = false;
  bool _failed = false;
  // What the rows of the channel being rendered read.
  struct RowsContext
  {
    VPBuffer* buffer = nullptr;
    const SceneShading* shading = nullptr;
    const SceneCamera* camera = nullptr;
    Matrix mg;
    RayRecord* rays = nullptr;
    std::vector<const ActiveEffect*> pixelHooks, lineHooks;
  } _rows;
  // Progress: rows done of all rows of the render.
  std::mutex _progressMutex;
  Int64 _rowsDone = 0;
  Int64 _rowsTotal = 1;
};

bool RenderRun::Execute(VIDEOPOSTCALL call, bool open, const BaseTime& time)
{
  VideoPostStruct vps;
  vps.vp = call;
  vps.open = open;
  vps.time = time;
  vps.doc = _doc;
  vps.render = &_render;
  for (const ActiveEffect& e : _effects)
  {
    const RENDERRESULT r = e.effect.data->Execute(e.effect.node, &vps);
    if (r != RENDERRESULT::OK && !_failed)
    {
      _failed = true;
      _result.result = r;
      Fail("a render effect stopped the render (result " + std::to_string(Int32(r)) + ")");
    }
  }
  return !_failed;
}

void RenderRun::Notify(bool start)
{
  for (const ActiveEffect& e : _effects)
  {
    RenderNotificationData data;
    data.doc = _doc;
    data.render = &_render;
    data.start = start;
    data.external = _job.kind != RenderKind::Editor;
    if (e.effect.node)
      e.effect.node->Message(MSG_MULTI_RENDERNOTIFICATION, &data);
    else
      e.effect.data->Message(nullptr, MSG_MULTI_RENDERNOTIFICATION, &data);
  }
}

void RenderRun::SetUpChannels()
{
  _cameras.assign(1, ChannelCamera{});
  if (!_render.GetRenderData().GetBool(RDATA_STEREO))
    return;

  // The first effect that names a channel count supplies the channels' cameras.
  const bool editor = _job.kind == RenderKind::Editor;
  for (const ActiveEffect& e : _effects)
  {
    const RenderEffect& fx = e.effect;
    const Int32 count = editor ? fx.data->StereoGetCameraCountEditor(fx.node, _doc, _view)
                               : fx.data->StereoGetCameraCountRenderer(fx.node, _doc, _rd);
    if (count <= 0)
      continue;
    _cameras.assign(size_t(count), ChannelCamera{});
    for (Int32 i = 0; i < count; ++i)
    {
      StereoCameraInfo info;
      if (fx.data->StereoGetCameraInfo(fx.node, _doc, _view, _rd, i, info))
      {
        _cameras[size_t(i)].fromEffect = true;
        _cameras[size_t(i)].m = info.m;
      }
    }
    return;
  }

  // No effect: the host's own two eyes, left then right.
  _cameras.assign(2, ChannelCamera{});
  _cameras[0].eyeShift = -0.5 * kHostEyeSeparation;
  _cameras[1].eyeShift = 0.5 * kHostEyeSeparation;
}

void RenderRun::RenderChannel(Int32 channel, const SceneShading& shading, const SceneCamera& camera)
{
  // What the rows of the channel read, complete before they start.
  VPBuffer& buf = *_buffers[size_t(channel)];
  const ChannelCamera& cc = _cameras[size_t(channel)];
  _rows.buffer = &buf;
  _rows.shading = &shading;
  _rows.camera = &camera;
  _rows.mg = cc.fromEffect ? cc.m : camera.mg * MatrixMove(Vector(cc.eyeShift, 0.0, 0.0));
  _rows.rays = nullptr;
  if (_job.recordRays)
  {
    _result.rays[size_t(channel)].assign(size_t(_width) * size_t(_height), RayRecord{});
    _rows.rays = _result.rays[size_t(channel)].data();
  }
  _rows.pixelHooks.clear();
  _rows.lineHooks.clear();
  for (const ActiveEffect& e : _effects)
  {
    if (e.Has(VIDEOPOSTINFO::EXECUTEPIXEL))
      _rows.pixelHooks.push_back(&e);
    if (e.Has(VIDEOPOSTINFO::EXECUTELINE))
      _rows.lineHooks.push_back(&e);
  }

  // The set-up above happens before the rows, the rows before what follows them. oneTBB's hand-over
  // already orders them; the atomics say it again where a ThreadSanitizer build can see it.
  g_rowsHandOver.store(channel, std::memory_order_release);
  ParallelRanges(_height, _job.threads, &RenderRun::RowsEntry, this);
  (void)g_rowsHandBack.load(std::memory_order_acquire);
}

void RenderRun::RowsEntry(void* run, Int32 begin, Int32 end)
{
  (void)g_rowsHandOver.load(std::memory_order_acquire);
  static_cast<RenderRun*>(run)->RenderRows(begin, end);
  g_rowsHandBack.fetch_add(1, std::memory_order_release);
}

void RenderRun::RenderRows(Int32 begin, Int32 end)
{
  const RowsContext& ctx = _rows;
  VPBuffer& buf = *ctx.buffer;
  const Int32 w = _width, h = _height;
  for (Int32 y = begin; y != end; ++y)
  {
    for (Int32 x = 0; x < w; ++x)
    {
      // The host's camera ray, or the effect's custom lens.
      Ray ray;
      if (_lens)
        _lens->effect.data->CreateRay(&ray, Float(x), Float(y));
      else
        ray = PinholeRay(*ctx.camera, ctx.mg, w, h, Float(x), Float(y));
      if (ctx.rays)
        ctx.rays[size_t(y) * size_t(w) + size_t(x)] = RayRecord{ray.p, ray.v};

      // A pixel without a ray is black and transparent; the buffer is reused from frame to frame, so it
      // is written in any case.
      Float32* px = HostAccess::Pixel(buf, x, y);
      ShadeResult s;
      if (!ray.v.IsZero())
        s = ctx.shading->Shade(ray.p, ray.v);
      px[0] = Float32(s.color.x);
      px[1] = Float32(s.color.y);
      px[2] = Float32(s.color.z);
      px[3] = Float32(s.alpha);
      for (const ActiveEffect* e : ctx.pixelHooks)
      {
        PixelPost pp;
        pp.col = px;
        pp.comp = 4;
        pp.line = y;
        pp.xmin = pp.xmax = x;
        e->effect.data->ExecutePixel(e->effect.node, &pp, x, 0, 0);
      }
    }
    for (const ActiveEffect* e : ctx.lineHooks)
    {
      PixelPost pp;
      pp.col = HostAccess::Pixel(buf, 0, y);
      pp.comp = 4;
      pp.line = y;
      pp.xmin = 0;
      pp.xmax = w - 1;
      e->effect.data->ExecuteLine(e->effect.node, &pp);
    }
    if (_job.progress)
    {
      std::lock_guard<std::mutex> lock(_progressMutex);
      ++_rowsDone;
      _job.progress(double(_rowsDone) / double(_rowsTotal));
    }
  }
}

void RenderRun::MergeFrame()
{
  const Int32 count = Int32(_buffers.size());
  FloatImage& out = _result.image;
  _result.mergedByEffect = false;
  if (_keepChannels)
  {
    _result.channelImages.assign(size_t(count), FloatImage{});
    for (Int32 c = 0; c < count; ++c)
    {
      FloatImage& img = _result.channelImages[size_t(c)];
      img.Resize(_width, _height);
      std::copy_n(HostAccess::Pixels(*_buffers[size_t(c)]), img.rgba.size(), img.rgba.begin());
    }
  }
  if (count == 1)
  {
    out.Resize(_width, _height);
    CopyRows(*_buffers[0], out, _height, _job.threads);
    return;
  }

  // The effects' merge: the channels' pictures as bitmaps, the destination of the same size.
  std::vector<BaseBitmap*> sources;
  BaseBitmap* dest = BaseBitmap::Alloc();
  bool allocated = dest && dest->Init(_width, _height, 32) == IMAGERESULT::OK;
  for (Int32 c = 0; c < count && allocated; ++c)
  {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    sources.push_back(bmp);
    allocated = bmp && bmp->Init(_width, _height, 32) == IMAGERESULT::OK;
    if (allocated)
      CopyBufferToBitmap(*_buffers[size_t(c)], *bmp);
  }
  if (allocated)
  {
    const BaseContainer settings = _render.GetRenderData();
    for (const ActiveEffect& e : _effects)
    {
      const auto effectStart = std::chrono::steady_clock::now();
      const bool merged = e.effect.data->StereoMergeImages(e.effect.node, dest, sources.data(), count, settings,
                                                           COLORSPACETRANSFORMATION::NONE);
      _result.effectMergeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - effectStart).count();
      if (!merged)
        continue;
      out.Resize(_width, _height);
      for (Int32 y = 0; y < _height; ++y)
        for (Int32 x = 0; x < _width; ++x)
        {
          Float32* px = out.At(x, y);
          dest->GetPixelF(x, y, px);
          px[3] = 1.0f;
        }
      _result.mergedByEffect = true;
      break;
    }
  }
  for (BaseBitmap*& bmp : sources)
    BaseBitmap::Free(bmp);
  BaseBitmap::Free(dest);
  if (_result.mergedByEffect)
    return;

  // The host's merge: the channels side by side, channel 0 on the left.
  out.Resize(_width * count, _height);
  for (Int32 c = 0; c < count; ++c)
    for (Int32 y = 0; y < _height; ++y)
      std::copy_n(HostAccess::Pixel(*_buffers[size_t(c)], 0, y), size_t(_width) * 4, out.At(c * _width, y));
}

RenderResult RenderRun::Run()
{
  _result.ok = true;
  _doc = _job.doc;
  _view = _job.view ? _job.view : (_doc ? _doc->GetRenderBaseDraw() : nullptr);
  _rd = _doc ? _doc->GetActiveRenderData() : nullptr;
  if (!_job.scene && !_doc)
  {
    Fail("nothing to render: no document and no scene");
    return _result;
  }
  if (_job.lastFrame < _job.firstFrame)
  {
    Fail("empty frame range " + std::to_string(_job.firstFrame) + ".." + std::to_string(_job.lastFrame));
    return _result;
  }

  BaseContainer settings = _job.settings ? *_job.settings : (_rd ? _rd->GetData() : DefaultSettings());
  _render.SetRenderData(settings);
  const std::vector<RenderEffect> effects =
    (_job.useEffectOverride || !_job.effects.empty()) ? _job.effects : ActiveRenderEffects(_doc);
  for (const RenderEffect& e : effects)
    if (e.data)
      _effects.push_back(ActiveEffect{e, VIDEOPOSTINFO::NONE});

  RunningGuard running(_job.kind);
  Notify(true);

  // Set-up: the effects' buffers and settings, their services, the channels.
  for (const ActiveEffect& e : _effects)
    e.effect.data->AllocateBuffers(e.effect.node, &_render, _doc);
  for (ActiveEffect& e : _effects)
  {
    e.info = e.effect.data->GetRenderInfo(e.effect.node);
    if (!_lens && e.Has(VIDEOPOSTINFO::CUSTOMLENS))
      _lens = &e;
  }
  settings = _render.GetRenderData();
  _width = _job.width > 0 ? _job.width : Int32(std::lround(settings.GetFloat(RDATA_XRES, 800.0)));
  _height = _job.height > 0 ? _job.height : Int32(std::lround(settings.GetFloat(RDATA_YRES, 600.0)));
  Float fps = settings.GetFloat(RDATA_FRAMERATE, 0.0);
  if (fps <= 0.0)
    fps = _doc ? Float(_doc->GetFps()) : 30.0;
  if (_width <= 0 || _height <= 0)
  {
    Fail("image size " + std::to_string(_width) + " x " + std::to_string(_height) + " is empty");
    Notify(false);
    return _result;
  }
  SetUpChannels();
  // The separate channel images cost a full copy of every channel: kept only when the job asks and an effect
  // allows it.
  for (const ActiveEffect& e : _effects)
    _keepChannels = (_job.keepChannels && e.effect.data->StereoKeepChannels(e.effect.node)) || _keepChannels;

  const Int32 channels = Int32(_cameras.size());
  _result.width = _width;
  _result.height = _height;
  _result.channels = channels;
  _result.rays.assign(_job.recordRays ? size_t(channels) : 0, {});
  for (Int32 c = 0; c < channels; ++c)
    _buffers.push_back(std::make_unique<VPBuffer>(_width, _height, 32, false));  // the rows write every pixel
  RenderState& state = HostAccess::State(_render);
  for (const auto& b : _buffers)
    state.channelBuffers.push_back(b.get());
  _rowsTotal = std::max<Int64>(1, Int64(_job.lastFrame - _job.firstFrame + 1) * channels * _height);
  const bool alpha = settings.GetBool(RDATA_ALPHACHANNEL);
  const bool sequence = _job.lastFrame > _job.firstFrame;
  const BUILDFLAGS build = _job.kind == RenderKind::Editor ? BUILDFLAGS::INTERNALRENDERER : BUILDFLAGS::EXTERNALRENDERER;

  // The frame sequence.
  const BaseTime startTime(Float(_job.firstFrame), fps);
  if (Execute(VIDEOPOSTCALL::FRAMESEQUENCE, true, startTime))
  {
    for (Int32 frame = _job.firstFrame; frame <= _job.lastFrame && !_failed; ++frame)
    {
      const BaseTime time(Float(frame), fps);
      if (_doc)
      {
        // The frame's time and its evaluation as one step, which a view drawing the document waits for.
        std::lock_guard<std::recursive_mutex> evaluating(NodeAccess::PassLock(_doc));
        _doc->SetTime(time);
        _doc->ExecutePasses(nullptr, true, true, true, build);
      }
      const RenderScene scene = _job.scene ? *_job.scene : BuildRenderScene(_doc, _view);
      const SceneShading shading(scene);

      if (!Execute(VIDEOPOSTCALL::FRAME, true, time))
        break;
      for (Int32 c = 0; c < channels && !_failed; ++c)
      {
        state.currentChannel = c;
        if (Execute(VIDEOPOSTCALL::RENDER, true, time))
        {
          RenderChannel(c, shading, scene.camera);
          Execute(VIDEOPOSTCALL::RENDER, false, time);
        }
        state.currentChannel = -1;
      }
      if (_failed)
        break;
      const auto mergeStart = std::chrono::steady_clock::now();
      MergeFrame();
      _result.mergeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mergeStart).count();
      if (!Execute(VIDEOPOSTCALL::FRAME, false, time))
        break;

      if (_job.keepFrames)
        _result.frames.push_back(_result.image);
      if (!_job.output.empty())
      {
        const std::string path = FramePath(_job.output, frame, sequence);
        std::string why;
        if (!WriteImage(_result.image, path, alpha, &why))
        {
          _failed = true;
          Fail(why);
          break;
        }
        _result.written.push_back(path);
      }
    }
  }
  Execute(VIDEOPOSTCALL::FRAMESEQUENCE, false, BaseTime(Float(_job.lastFrame), fps));
  Notify(false);
  state.channelBuffers.clear();
  return _result;
}
}  // namespace

RenderResult RenderDocument(const RenderJob& job)
{
  RenderRun run(job);
  return run.Run();
}

RenderResult RenderInMemory(const BaseContainer& settings, const RenderScene& scene,
                            const std::vector<RenderEffect>& effects, Int32 width, Int32 height, Int32 threads)
{
  RenderJob job;
  job.settings = &settings;
  job.scene = &scene;
  job.effects = effects;
  job.useEffectOverride = true;
  job.width = width;
  job.height = height;
  job.threads = threads;
  return RenderDocument(job);
}

RunningRender CurrentRunningRender()
{
  return RunningRender{g_editorRenders.load() > 0, g_externalRenders.load() > 0};
}
}  // namespace hostrt

Bool CheckIsRunning(CHECKISRUNNING type)
{
  const hostrt::RunningRender r = hostrt::CurrentRunningRender();
  return type == CHECKISRUNNING::EDITORRENDERING ? r.editor : r.external;
}
