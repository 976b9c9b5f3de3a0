// The host's render of a document: the render effects' hooks in the host's order, every channel's pixels
// on all cores, the merge of a frame's channels, and the frame images.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "c4d_basedocument.h"
#include "c4d_bitmap.h"
#include "host_access.h"
#include "host_bitmaps.h"
#include "host_render.h"
#include "host_threads.h"
#include "runtime/memory_size.h"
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
// The signal that asked the render to stop (InterruptRenders), 0 for none.
std::atomic<int> g_interruption{0};
static_assert(std::atomic<int>::is_always_lock_free, "InterruptRenders must be safe in a signal handler");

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

std::string FramePath(const std::string& output, Int64 frame, bool sequence)
{
  if (!sequence)
    return output;
  const auto slash = output.find_last_of('/');
  auto dot = output.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    dot = output.size();
  char number[32];
  std::snprintf(number, sizeof(number), "_%04lld", static_cast<long long>(frame));
  return output.substr(0, dot) + number + output.substr(dot);
}

// The samples of a pixel: a stratified grid of side x side cells of the pixel's square, one sample at the
// centre of each, so that the grid is centred on the pixel's position.
struct SampleGrid
{
  static constexpr Int32 kMaxSide = 4;
  Int32 side = 1;                 // samples along each axis
  Float offset[kMaxSide] = {0.0};  // from the pixel's position, along either axis
  Float weight = 1.0;             // of each sample in the mean

  explicit SampleGrid(Int32 n = 1) : side(n)
  {
    for (Int32 i = 0; i < side; ++i)
      offset[i] = (Float(i) + 0.5) / Float(side) - 0.5;
    weight = 1.0 / Float(side * side);
  }
};

// A channel's picture: float RGBA, black and transparent (all zero) until written. Its memory comes from
// the system untouched (calloc of a large block maps zero pages lazily), so the pixels a channel never
// writes cost neither memory nor time.
struct ChannelPicture
{
  struct Free
  {
    void operator()(Float32* p) const { std::free(p); }
  };
  std::unique_ptr<Float32[], Free> pixels;
};

// A pixel whose four floats are all zero bits, as a picture holds it before anything is written.
bool IsZeroPixel(const Float32* px)
{
  UInt64 words[2];
  std::memcpy(words, px, sizeof words);
  return (words[0] | words[1]) == 0;
}

// Bitmaps freed with the host's Free.
struct BitmapFree
{
  void operator()(BaseBitmap* bmp) const { BaseBitmap::Free(bmp); }
};
using BitmapPtr = std::unique_ptr<BaseBitmap, BitmapFree>;

class RenderRun
{
public:
  explicit RenderRun(const RenderJob& job) : _job(job) {}

  RenderResult Run();

private:
  // The run's set-up: settings, effects and their services, image size, channels and their pictures.
  bool SetUp();
  bool ReadImageSize(const BaseContainer& settings);
  bool AllocatePictures();
  // The frame's picture after the merge, written to the frame's file and kept in the result.
  bool WriteFrame(Int64 frame);
  FloatImage MergedImage() const;
  // One frame: evaluation, the channels' passes, the merge, the file.
  bool RenderFrame(Int64 frame, Float fps);
  bool Execute(VIDEOPOSTCALL call, bool open, const BaseTime& time);
  void Notify(bool start);
  void SetUpChannels();
  void RenderChannel(Int32 channel, const SceneShading& shading, const SceneCamera& camera);
  static void RowsEntry(void* run, Int32 begin, Int32 end);
  void RenderRows(Int32 begin, Int32 end);
  void ShadePixel(Int32 x, Int32 y, Float32* px) const;
  struct Span;
  void WidenToLine(Int32 y, Span& row) const;
  // The merge of a frame's channels: by an effect into the output picture, else the host's own.
  void MergeFrame();
  bool MergeByEffect();
  void MergeSideBySide();
  bool Fail(const std::string& why)
  {
    _failed = true;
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
  // The render's thread as the effects' Execute sees it: it asks for a break once the render is interrupted.
  std::unique_ptr<BaseThread> _thread = HostAccess::Thread([] { return Bool(RenderInterruption() != 0); });
  BaseContainer _settings;
  std::vector<ActiveEffect> _effects;
  const ActiveEffect* _lens = nullptr;
  Int32 _width = 0, _height = 0;
  SampleGrid _samples;
  std::vector<ChannelCamera> _cameras;
  // The channels' pictures, allocated once for the render. A mono render's one channel is the output
  // picture itself (_result.image); with several channels each has its own, which the effects' merge
  // reads through bitmap views without a copy, writing the output into a bitmap of the host's (_merged),
  // or the host's merge puts them side by side into _result.image.
  std::vector<ChannelPicture> _pictures;
  std::vector<std::unique_ptr<VPBuffer>> _buffers;
  // Per channel and row, the columns [first, last] that may hold a pixel other than zero (first > last:
  // none). A pixel outside them that comes out zero again is not stored: the picture holds it already.
  // After a line hook the row may hold something anywhere: it is read when the row is rendered again,
  // which a render of one frame never does.
  struct Span
  {
    Int32 first = 1;
    Int32 last = 0;
    bool unread = false;  // a line hook had the row since the span was set
  };
  std::vector<std::vector<Span>> _written;
  std::vector<BitmapPtr> _sourceViews;
  BitmapPtr _merged;
  bool _keepChannels = false;
  bool _failed = false;
  // What the rows of the channel being rendered read.
  struct RowsContext
  {
    VPBuffer* buffer = nullptr;
    Span* written = nullptr;  // the channel's rows
    bool rescan = false;      // an effect had the buffer: each row's span is read from the row first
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
  vps.thread = _thread.get();
  for (const ActiveEffect& e : _effects)
  {
    const RENDERRESULT r = e.effect.data->Execute(e.effect.node, &vps);
    if (r != RENDERRESULT::OK && !_failed)
    {
      _result.result = r;
      // An effect that stopped at the render's break says what the interruption says
      const int signal = RenderInterruption();
      if (r == RENDERRESULT::USERBREAK && signal != 0)
        Fail(InterruptionText(signal));
      else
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

  // No effect: the host's own two eyes, left then right; into the viewport only when the view shows a
  // stereoscopic preview.
  if (editor && !(_view && _view->GetViewParameter(BASEDRAW_DATA_STEREO) != 0))
    return;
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
  _rows.written = _written[size_t(channel)].data();
  std::vector<char>& handedOut = HostAccess::State(_render).handedOut;
  _rows.rescan = handedOut[size_t(channel)] != 0;
  handedOut[size_t(channel)] = 0;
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

// The colour of pixel (x, y): the mean of its samples, each through the host's camera ray or the
// effect's custom lens. A sample without a ray is black and transparent.
void RenderRun::ShadePixel(Int32 x, Int32 y, Float32* px) const
{
  const RowsContext& ctx = _rows;
  Float sum[4] = {0.0, 0.0, 0.0, 0.0};
  bool shaded = false;
  const Int32 side = _samples.side;
  for (Int32 sy = 0; sy < side; ++sy)
    for (Int32 sx = 0; sx < side; ++sx)
    {
      const Float fx = Float(x) + _samples.offset[sx], fy = Float(y) + _samples.offset[sy];
      Ray ray;
      if (_lens)
        _lens->effect.data->CreateRay(&ray, fx, fy);
      else
        ray = PinholeRay(*ctx.camera, ctx.mg, _width, _height, fx, fy);
      if (ctx.rays && sx == 0 && sy == 0)
        ctx.rays[size_t(y) * size_t(_width) + size_t(x)] = RayRecord{ray.p, ray.v};
      if (ray.v.IsZero())
        continue;
      const ShadeResult s = ctx.shading->Shade(ray.p, ray.v);
      sum[0] += s.color.x;
      sum[1] += s.color.y;
      sum[2] += s.color.z;
      sum[3] += s.alpha;
      shaded = true;
    }
  // A pixel no sample reached, as most of a channel that renders one area of several, is zero as it is.
  if (!shaded)
  {
    std::fill_n(px, 4, 0.0f);
    return;
  }
  for (int c = 0; c < 4; ++c)
    px[c] = Float32(sum[c] * _samples.weight);
}

void RenderRun::RenderRows(Int32 begin, Int32 end)
{
  const RowsContext& ctx = _rows;
  VPBuffer& buf = *ctx.buffer;
  const Int32 w = _width;
  for (Int32 y = begin; y != end; ++y)
  {
    // An interrupted render leaves its remaining rows; the frame is not written.
    if (RenderInterruption() != 0)
      return;
    // The picture is reused from frame to frame: a pixel is stored when it is not zero, or where the
    // last frame may have left something else.
    Span& row = ctx.written[y];
    if (ctx.rescan || row.unread)
      WidenToLine(y, row);
    const Span before = row;
    row = Span{};
    for (Int32 x = 0; x < w; ++x)
    {
      Float32 px[4];
      ShadePixel(x, y, px);
      for (const ActiveEffect* e : ctx.pixelHooks)
      {
        PixelPost pp;
        pp.col = px;
        pp.comp = 4;
        pp.line = y;
        pp.xmin = pp.xmax = x;
        e->effect.data->ExecutePixel(e->effect.node, &pp, x, 0, 0);
      }
      const bool zero = IsZeroPixel(px);
      if (!zero || (x >= before.first && x <= before.last))
        std::copy_n(px, 4, HostAccess::Pixel(buf, x, y));
      if (!zero)
      {
        if (row.first > row.last)
          row.first = x;
        row.last = x;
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
    row.unread = !ctx.lineHooks.empty();
    if (_job.progress)
    {
      std::lock_guard<std::mutex> lock(_progressMutex);
      ++_rowsDone;
      _job.progress(double(_rowsDone) / double(_rowsTotal));
    }
  }
}

// A line hook may have written anywhere in the row: the span grows to what the row holds. The row is
// read a block of pixels at a time, as bits: untouched memory reads fast.
void RenderRun::WidenToLine(Int32 y, Span& row) const
{
  const Float32* line = HostAccess::Pixel(*_rows.buffer, 0, y);
  constexpr Int32 kBlock = 64;
  auto blockHolds = [&](Int32 x0, Int32 n) {
    UInt64 bits = 0;
    for (Int32 i = 0; i < n * 2; ++i)
    {
      UInt64 word;
      std::memcpy(&word, line + size_t(x0) * 4 + size_t(i) * 2, sizeof word);
      bits |= word;
    }
    return bits != 0;
  };
  auto pixelHolds = [&](Int32 x) { return !IsZeroPixel(line + size_t(x) * 4); };
  // The first pixel that holds something, from the left; none: the row is as the span says.
  Int32 first = -1;
  for (Int32 x0 = 0; x0 < _width && first < 0; x0 += kBlock)
  {
    const Int32 n = std::min(kBlock, _width - x0);
    if (blockHolds(x0, n))
      for (Int32 x = x0; x < x0 + n && first < 0; ++x)
        if (pixelHolds(x))
          first = x;
  }
  if (first < 0)
    return;
  Int32 last = first;
  for (Int32 end = _width; end > first + 1 && last == first; end -= kBlock)
  {
    const Int32 x0 = std::max(first + 1, end - kBlock);
    if (blockHolds(x0, end - x0))
      for (Int32 x = end - 1; x >= x0 && last == first; --x)
        if (pixelHolds(x))
          last = x;
  }
  if (row.first > row.last)
    row = Span{first, last};
  else
    row = Span{std::min(row.first, first), std::max(row.last, last)};
}

void RenderRun::MergeFrame()
{
  _result.mergedByEffect = false;
  _result.effectMergeSeconds = 0.0;
  // A mono render's channel is the output picture already.
  if (_buffers.size() == 1)
    return;
  if (!MergeByEffect() && !_failed)
    MergeSideBySide();
}

// The first effect that merges writes the output picture into the host's bitmap (colours, alpha 1).
bool RenderRun::MergeByEffect()
{
  std::vector<BaseBitmap*> sources;
  for (const BitmapPtr& view : _sourceViews)
    sources.push_back(view.get());
  if (!_merged || std::find(sources.begin(), sources.end(), nullptr) != sources.end())
    return !Fail("out of memory for the merge's bitmaps");

  const BaseContainer settings = _render.GetRenderData();
  for (const ActiveEffect& e : _effects)
  {
    const auto start = std::chrono::steady_clock::now();
    const bool merged = e.effect.data->StereoMergeImages(e.effect.node, _merged.get(), sources.data(),
                                                         Int32(sources.size()), settings,
                                                         COLORSPACETRANSFORMATION::NONE);
    _result.effectMergeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (merged)
    {
      _result.mergedByEffect = true;
      return true;
    }
  }
  return false;
}

// The host's merge: the channels side by side, channel 0 on the left.
void RenderRun::MergeSideBySide()
{
  const Int32 count = Int32(_buffers.size());
  FloatImage& out = _result.image;
  if (Int64(_width) * count > std::numeric_limits<Int32>::max())
  {
    Fail("the channels side by side would be " + std::to_string(Int64(_width) * count) + " pixels wide");
    return;
  }
  if (out.width != _width * count || out.height != _height)
  {
    try
    {
      out.Resize(_width * count, _height);
    }
    catch (const std::bad_alloc&)
    {
      Fail("out of memory for the channels side by side: " + std::to_string(_width * count) + " x " +
           std::to_string(_height) + " pixels");
      return;
    }
  }
  for (Int32 c = 0; c < count; ++c)
    for (Int32 y = 0; y < _height; ++y)
      std::copy_n(HostAccess::Pixel(*_buffers[size_t(c)], 0, y), size_t(_width) * 4, out.At(c * _width, y));
}

bool RenderRun::ReadImageSize(const BaseContainer& settings)
{
  // The size in the settings may be anything a container holds: only whole pixel counts that an image
  // can have are taken.
  auto side = [](Int32 given, Float fromSettings, Int64* out) {
    if (given > 0)
      *out = given;
    else if (std::isfinite(fromSettings) && std::fabs(fromSettings) < 1e15)
      *out = std::llround(fromSettings);
    else
      return false;
    return true;
  };
  Int64 w = 0, h = 0;
  const Float xres = settings.GetFloat(RDATA_XRES, 800.0), yres = settings.GetFloat(RDATA_YRES, 600.0);
  if (!side(_job.width, xres, &w) || !side(_job.height, yres, &h))
    return Fail("image size " + std::to_string(xres) + " x " + std::to_string(yres) + " is not a pixel count");
  if (w <= 0 || h <= 0)
    return Fail("image size " + std::to_string(w) + " x " + std::to_string(h) + " is empty");
  if (w > std::numeric_limits<Int32>::max() || h > std::numeric_limits<Int32>::max())
    return Fail("image size " + std::to_string(w) + " x " + std::to_string(h) + " is too large");
  _width = Int32(w);
  _height = Int32(h);
  return true;
}

// Every channel's picture, and the output picture of a render with several channels, refused before
// anything is allocated when they would not fit into the machine's memory.
bool RenderRun::AllocatePictures()
{
  const Int32 channels = Int32(_cameras.size());
  const double picture = double(_width) * double(_height) * 4.0 * sizeof(Float32);
  const double need = picture * (channels > 1 ? channels + 1 : 1);
  const double memory = double(MachineMemory());
  if (memory > 0.0 && need > memory)
    return Fail("the render needs " + ByteText(need) + " for " + std::to_string(channels) + " channel" +
                (channels > 1 ? "s" : "") + " of " + std::to_string(_width) + " x " + std::to_string(_height) +
                " pixels, more than the " + ByteText(memory) + " the machine has available");
  try
  {
    if (channels == 1)
    {
      _result.image.Resize(_width, _height);
      _buffers.push_back(HostAccess::BufferOver(_width, _height, _result.image.rgba.data()));
    }
    else
    {
      _pictures.resize(size_t(channels));
      for (ChannelPicture& p : _pictures)
      {
        p.pixels.reset(static_cast<Float32*>(std::calloc(size_t(_width) * size_t(_height) * 4, sizeof(Float32))));
        if (!p.pixels)
          throw std::bad_alloc();
        _buffers.push_back(HostAccess::BufferOver(_width, _height, p.pixels.get()));
        _sourceViews.emplace_back(AllocBitmapView(p.pixels.get(), _width, _height, 4));
      }
      _merged.reset(BaseBitmap::Alloc());
      if (!_merged || _merged->Init(_width, _height) != IMAGERESULT::OK)
        throw std::bad_alloc();
    }
    _written.assign(size_t(channels), std::vector<Span>(size_t(_height)));
  }
  catch (const std::bad_alloc&)
  {
    _buffers.clear();
    _sourceViews.clear();
    _pictures.clear();
    _written.clear();
    _result.image = FloatImage{};
    return Fail("out of memory for " + std::to_string(channels) + " channel pictures of " + std::to_string(_width) +
                " x " + std::to_string(_height) + " pixels (" + ByteText(need) + ")");
  }
  return true;
}

bool RenderRun::SetUp()
{
  _settings = _job.settings ? *_job.settings : (_rd ? _rd->GetData() : DefaultSettings());
  _render.SetRenderData(_settings);
  const std::vector<RenderEffect> effects =
    (_job.useEffectOverride || !_job.effects.empty()) ? _job.effects : ActiveRenderEffects(_doc);
  for (const RenderEffect& e : effects)
    if (e.data)
      _effects.push_back(ActiveEffect{e, VIDEOPOSTINFO::NONE});
  Notify(true);

  // The effects' buffers and settings, their services, the channels.
  for (const ActiveEffect& e : _effects)
    e.effect.data->AllocateBuffers(e.effect.node, &_render, _doc);
  for (ActiveEffect& e : _effects)
  {
    e.info = e.effect.data->GetRenderInfo(e.effect.node);
    if (!_lens && e.Has(VIDEOPOSTINFO::CUSTOMLENS))
      _lens = &e;
  }
  _settings = _render.GetRenderData();
  if (!ReadImageSize(_settings))
    return false;
  const Int32 samples = _settings.GetInt32(RDATA_PIXEL_SAMPLES, 1);
  if (samples != 1 && samples != 4 && samples != 16)
    return Fail("render setting " + std::to_string(RDATA_PIXEL_SAMPLES) + " (samples per pixel) must be 1, 4 or 16, not " +
                std::to_string(samples));
  _samples = SampleGrid(samples == 16 ? 4 : (samples == 4 ? 2 : 1));
  SetUpChannels();
  // The separate channel images are kept only when the job asks and an effect allows it.
  for (const ActiveEffect& e : _effects)
    _keepChannels = (_job.keepChannels && e.effect.data->StereoKeepChannels(e.effect.node)) || _keepChannels;
  if (!AllocatePictures())
    return false;

  const Int32 channels = Int32(_cameras.size());
  _result.width = _width;
  _result.height = _height;
  _result.channels = channels;
  _result.rays.assign(_job.recordRays ? size_t(channels) : 0, {});
  RenderState& state = HostAccess::State(_render);
  for (const auto& b : _buffers)
    state.channelBuffers.push_back(b.get());
  state.handedOut.assign(_buffers.size(), 0);
  _rowsTotal = std::max<Int64>(1, (Int64(_job.lastFrame) - _job.firstFrame + 1) * channels * _height);
  return true;
}

bool RenderRun::RenderFrame(Int64 frame, Float fps)
{
  const BaseTime time(Float(frame), fps);
  if (_doc)
  {
    // The frame's time and its evaluation as one step, which a view drawing the document waits for.
    std::lock_guard<std::recursive_mutex> evaluating(NodeAccess::PassLock(_doc));
    _doc->SetTime(time);
    _doc->ExecutePasses(nullptr, true, true, true,
                        _job.kind == RenderKind::Editor ? BUILDFLAGS::INTERNALRENDERER : BUILDFLAGS::EXTERNALRENDERER);
  }
  const RenderScene scene = _job.scene ? *_job.scene : BuildRenderScene(_doc, _view);
  const SceneShading shading(scene);

  if (!Execute(VIDEOPOSTCALL::FRAME, true, time))
    return false;
  RenderState& state = HostAccess::State(_render);
  for (Int32 c = 0; c < Int32(_cameras.size()) && !_failed; ++c)
  {
    state.currentChannel = c;
    if (Execute(VIDEOPOSTCALL::RENDER, true, time))
    {
      RenderChannel(c, shading, scene.camera);
      Execute(VIDEOPOSTCALL::RENDER, false, time);
    }
    state.currentChannel = -1;
    if (const int signal = RenderInterruption())
      Fail(InterruptionText(signal));
  }
  if (_failed)
    return false;
  const auto mergeStart = std::chrono::steady_clock::now();
  MergeFrame();
  _result.mergeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mergeStart).count();
  if (_failed || !Execute(VIDEOPOSTCALL::FRAME, false, time))
    return false;

  return WriteFrame(frame);
}

bool RenderRun::WriteFrame(Int64 frame)
{
  if (_job.keepFrames)
    _result.frames.push_back(_result.mergedByEffect ? MergedImage() : _result.image);
  if (_job.output.empty())
    return true;
  const std::string path = FramePath(_job.output, frame, _job.lastFrame > _job.firstFrame);
  const bool alpha = _settings.GetBool(RDATA_ALPHACHANNEL);
  std::string why;
  bool written = false;
  if (_result.mergedByEffect)
  {
    Int32 stride = 0;
    const Float32* pixels = BitmapPixels(_merged.get(), &stride);
    written = WriteImagePixels(pixels, stride, _width, _height, path, alpha, &why);
  }
  else
  {
    written = WriteImage(_result.image, path, alpha, &why);
  }
  if (!written || (_job.written && !_job.written(path, &why)))
    return Fail(why);
  _result.written.push_back(path);
  return true;
}

// The effect's merged picture as the result's RGBA image, alpha 1.
FloatImage RenderRun::MergedImage() const
{
  FloatImage image;
  Int32 stride = 0;
  const Float32* pixels = BitmapPixels(_merged.get(), &stride);
  if (!pixels)
    return image;
  image.width = _width;
  image.height = _height;
  image.rgba.assign(size_t(_width) * size_t(_height) * 4, 1.0f);
  for (size_t i = 0, n = size_t(_width) * size_t(_height); i < n; ++i)
    std::copy_n(pixels + i * size_t(stride), 3, &image.rgba[i * 4]);
  return image;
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

  RunningGuard running(_job.kind);
  if (SetUp())
  {
    Float fps = _settings.GetFloat(RDATA_FRAMERATE, 0.0);
    if (fps <= 0.0)
      fps = _doc ? Float(_doc->GetFps()) : 30.0;
    // The frame sequence; the frame counter is wider than a frame number, so the last frame of the
    // widest range ends the loop.
    if (Execute(VIDEOPOSTCALL::FRAMESEQUENCE, true, BaseTime(Float(_job.firstFrame), fps)))
      for (Int64 frame = _job.firstFrame; frame <= _job.lastFrame && RenderFrame(frame, fps); ++frame)
      {
      }
    Execute(VIDEOPOSTCALL::FRAMESEQUENCE, false, BaseTime(Float(_job.lastFrame), fps));
  }
  Notify(false);
  HostAccess::State(_render).channelBuffers.clear();
  HostAccess::State(_render).handedOut.clear();
  _buffers.clear();
  _sourceViews.clear();
  // The last frame's picture: an effect's merge is handed over as RGBA once, at the end.
  if (_result.mergedByEffect)
  {
    try
    {
      _result.image = MergedImage();
    }
    catch (const std::bad_alloc&)
    {
      _result.image = FloatImage{};
      Fail("out of memory for the merged picture of " + std::to_string(_width) + " x " + std::to_string(_height) +
           " pixels");
    }
  }
  _merged.reset();
  if (_keepChannels && _pictures.size() > 1)
    for (const ChannelPicture& p : _pictures)
    {
      FloatImage& image = _result.channelImages.emplace_back();
      image.width = _width;
      image.height = _height;
      image.rgba.assign(p.pixels.get(), p.pixels.get() + size_t(_width) * size_t(_height) * 4);
    }
  _pictures.clear();
  // Handed over, not copied: the pictures are the render's largest memory.
  return std::move(_result);
}
}  // namespace

RenderResult RenderDocument(const RenderJob& job)
{
  // The effects' own parallel loops (the merge) use the render's thread count.
  const WorkerThreadScope threads(job.threads);
  // Whatever is left to run out of memory (an effect's or the scene's own) fails the render, not the host.
  try
  {
    RenderRun run(job);
    return run.Run();
  }
  catch (const std::bad_alloc&)
  {
    RenderResult failed;
    failed.error = "out of memory";
    return failed;
  }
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

void InterruptRenders(int signal)
{
  g_interruption.store(signal, std::memory_order_relaxed);
}

int RenderInterruption()
{
  return g_interruption.load(std::memory_order_relaxed);
}

std::string InterruptionText(int signal)
{
  std::string text = "render interrupted by ";
  if (signal == SIGINT)
    text += "SIGINT";
  else if (signal == SIGTERM)
    text += "SIGTERM";
  else
    text += "signal " + std::to_string(signal);
  return text;
}
}  // namespace hostrt

Bool CheckIsRunning(CHECKISRUNNING type)
{
  const hostrt::RunningRender r = hostrt::CurrentRunningRender();
  return type == CHECKISRUNNING::EDITORRENDERING ? r.editor : r.external;
}
