// The host's render through a recording render effect: the order of the hooks, every pixel's ray and
// pixel call, the channels and their merge, the kinds of render, files, and the host's own shading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <unistd.h>

#include "c4d.h"
#include "host_objects.h"
#include "host_render.h"
#include "host_shaders.h"

namespace
{
// The plugin ID the recording effect is registered under, which is also the type allocated into
// the render settings.
constexpr Int32 kEffectId = 1999001;
// The tolerance for comparing unit ray directions by their dot product.
constexpr Float kEps = 1e-9;

// What the recording effect does and what it saw.
struct Recorder
{
  // Behaviour.
  VIDEOPOSTINFO info = VIDEOPOSTINFO::CUSTOMLENS | VIDEOPOSTINFO::EXECUTEPIXEL | VIDEOPOSTINFO::EXECUTELINE;
  // The same count is returned to both the renderer and the editor query.
  Int32 channelCount = 2;        // answer of the channel counts
  bool merge = true;             // StereoMergeImages takes the frame
  bool giveCameras = true;       // StereoGetCameraInfo answers true
  bool keepChannels = false;
  // The default of TILE never fails, because the host sends no call of that kind in these renders;
  // the expected event lists contain no other call type.
  VIDEOPOSTCALL failCall = VIDEOPOSTCALL::TILE;  // Execute answers OUTOFMEMORY at this closing
  bool stampBufferAtClose = false;               // writes the channel index into pixel (0, 0) at RENDER close

  // What happened, on the control thread.
  std::vector<std::string> events;
  // Both flags are read inside AllocateBuffers, so they reflect the render that is running at that
  // point.
  bool editorRunning = false, externalRunning = false;  // CheckIsRunning during AllocateBuffers
  Int32 bufferBitDepth = 0, bufferCpp = 0;

  // Per-pixel records of the current frame, one slot per pixel of each channel.
  Int32 width = 0, height = 0;
  // Starting at -1 means the first RENDER open moves it to channel 0.
  Int32 channel = -1;
  std::vector<std::vector<Int32>> rayCalls;   // [channel][y * width + x]
  std::vector<std::vector<Int32>> pixelLine;  // the line ExecutePixel saw, -1 when not called
  std::vector<std::vector<Int32>> lineCalls;  // [channel][y]
};

// The host creates the effect through Alloc, so the hooks reach the fixture's recorder through
// this pointer. It must be set before any render, because the hooks dereference it unchecked.
Recorder* g_rec = nullptr;

// Gives readable names for the event log; any call type not listed is logged as OTHER.
const char* CallName(VIDEOPOSTCALL c)
{
  switch (c)
  {
    case VIDEOPOSTCALL::FRAMESEQUENCE: return "FRAMESEQUENCE";
    case VIDEOPOSTCALL::FRAME: return "FRAME";
    case VIDEOPOSTCALL::RENDER: return "RENDER";
    default: return "OTHER";
  }
}

class RecordingEffect : public VideoPostData
{
public:
  static NodeData* Alloc() { return NewObjClear<RecordingEffect>(); }

  Bool Message(GeListNode* node, Int32 type, void* data) override
  {
    // Logs each start or end notification together with its kind, external or editor.
    if (type == MSG_MULTI_RENDERNOTIFICATION)
    {
      const auto* n = static_cast<RenderNotificationData*>(data);
      g_rec->events.push_back(std::string("notify ") + (n->start ? "start" : "end") +
                              (n->external ? " external" : " editor"));
    }
    return true;
  }
  void AllocateBuffers(BaseVideoPost*, Render* render, BaseDocument*) override
  {
    g_rec->events.push_back("AllocateBuffers");
    g_rec->editorRunning = CheckIsRunning(CHECKISRUNNING::EDITORRENDERING);
    g_rec->externalRunning = CheckIsRunning(CHECKISRUNNING::EXTERNALRENDERING);
  }
  VIDEOPOSTINFO GetRenderInfo(BaseVideoPost*) override
  {
    g_rec->events.push_back("GetRenderInfo");
    return g_rec->info;
  }
  Int32 StereoGetCameraCountRenderer(BaseVideoPost*, BaseDocument*, RenderData*) override
  {
    g_rec->events.push_back("CountRenderer");
    return g_rec->channelCount;
  }
  Int32 StereoGetCameraCountEditor(BaseVideoPost*, BaseDocument*, BaseDraw*) override
  {
    g_rec->events.push_back("CountEditor");
    return g_rec->channelCount;
  }
  Bool StereoGetCameraInfo(BaseVideoPost*, BaseDocument*, BaseDraw*, RenderData*, Int32 index,
                           StereoCameraInfo& info) override
  {
    g_rec->events.push_back("CameraInfo " + std::to_string(index));
    // Channel 0 sits at x = -10 and every other channel at +10. The pinhole test checks against
    // these origins.
    info.m = MatrixMove(Vector(index == 0 ? -10.0 : 10.0, 0.0, 0.0));
    info.name = String::IntToString(index);
    // The camera info is filled whether or not the answer is true.
    return g_rec->giveCameras;
  }
  RENDERRESULT Execute(BaseVideoPost*, VideoPostStruct* vps) override
  {
    Recorder& r = *g_rec;
    r.events.push_back(std::string("Execute ") + CallName(vps->vp) + (vps->open ? " open" : " close"));
    if (vps->vp == VIDEOPOSTCALL::FRAME && vps->open)
      r.events.back().append(" ").append(std::to_string(vps->time.GetFrame(30.0)));
    if (vps->vp == VIDEOPOSTCALL::RENDER && vps->open)
    {
      // Channels are rendered in order, frame after frame.
      const Int32 count = std::max<Int32>(Int32(r.rayCalls.size()), 1);
      r.channel = (r.channel + 1) % count;
      VPBuffer* buf = vps->render->GetBuffer(VPBUFFER_RGBA, -1);
      // The slots are sized from the pass's RGBA buffer and reset, so each channel keeps only its
      // latest frame's records.
      r.width = buf ? buf->GetInfo(VPGETINFO::XRESOLUTION) : 0;
      r.height = buf ? buf->GetInfo(VPGETINFO::YRESOLUTION) : 0;
      r.bufferBitDepth = buf ? buf->GetInfo(VPGETINFO::BITDEPTH) : 0;
      r.bufferCpp = buf ? buf->GetInfo(VPGETINFO::CPP) : 0;
      const size_t n = size_t(r.width) * size_t(r.height);
      r.rayCalls[size_t(r.channel)].assign(n, 0);
      r.pixelLine[size_t(r.channel)].assign(n, -1);
      r.lineCalls[size_t(r.channel)].assign(size_t(r.height), 0);
    }
    if (vps->vp == VIDEOPOSTCALL::RENDER && !vps->open && r.stampBufferAtClose)
    {
      // Red holds the channel plus 1, so channel 0 stamps 1.0 and channel 1 stamps 2.0. This
      // one-pixel line is written as 32-bit floats at (0, 0).
      const Float32 stamp[4] = {Float32(r.channel + 1), 0.5f, 0.25f, 1.0f};
      vps->render->GetBuffer(VPBUFFER_RGBA, -1)->SetLine(0, 0, 1, stamp, 32, false);
    }
    // Only closings can fail, and only the call type chosen in failCall.
    if (!vps->open && vps->vp == r.failCall)
      return RENDERRESULT::OUTOFMEMORY;
    return RENDERRESULT::OK;
  }
  // Origin (x, y, channel), direction +Z; pixel (0, 0) gets no ray.
  void CreateRay(Ray* dst, Float x, Float y) override
  {
    Recorder& r = *g_rec;
    // The pixel coordinates arrive as Float and are truncated to index the slot.
    ++r.rayCalls[size_t(r.channel)][size_t(y) * size_t(r.width) + size_t(x)];
    dst->p = Vector(x, y, Float(r.channel));
    // The origin identifies the pixel and channel each recorded ray belongs to.
    dst->v = (x == 0 && y == 0) ? Vector() : Vector(0.0, 0.0, 1.0);
  }
  void ExecutePixel(BaseVideoPost*, PixelPost* pp, Int32 x, Int32, Int32) override
  {
    Recorder& r = *g_rec;
    // The line is stored at the row pp->line names, so a mismatch with the pixel's real row shows
    // up as a wrong entry.
    r.pixelLine[size_t(r.channel)][size_t(pp->line) * size_t(r.width) + size_t(x)] = pp->line;
    pp->col[1] = Float32(r.channel);  // green carries the channel
  }
  void ExecuteLine(BaseVideoPost*, PixelPost* pp) override
  {
    Recorder& r = *g_rec;
    // Only calls that cover the whole row are counted, so one per line means one full-width call.
    if (pp->xmin == 0 && pp->xmax == r.width - 1)
      ++r.lineCalls[size_t(r.channel)][size_t(pp->line)];
  }
  // The left half from channel 0, the right half from channel 1.
  Bool StereoMergeImages(BaseVideoPost*, BaseBitmap* dest, const BaseBitmap* const* source, Int32 cnt,
                         const BaseContainer&, COLORSPACETRANSFORMATION) override
  {
    g_rec->events.push_back("Merge " + std::to_string(cnt));
    if (!g_rec->merge)
      return false;
    const Int32 w = dest->GetBw();
    // Holds one row of w RGB floats, which is 12 bytes per pixel.
    std::vector<Float32> row(size_t(w) * 3);
    for (Int32 y = 0; y < dest->GetBh(); ++y)
    {
      source[0]->GetPixelCnt(0, y, w / 2, reinterpret_cast<UChar*>(row.data()), 12, COLORMODE::RGBf, PIXELCNT::NONE);
      // The left w/2 pixels come from source 0 and the rest from source 1. For w = 7 that is 3
      // pixels from the left source and 4 from the right.
      source[1]->GetPixelCnt(w / 2, y, w - w / 2, reinterpret_cast<UChar*>(row.data() + (w / 2) * 3), 12,
                             COLORMODE::RGBf, PIXELCNT::NONE);
      dest->SetPixelCnt(0, y, w, reinterpret_cast<UChar*>(row.data()), 12, COLORMODE::RGBf, PIXELCNT::NONE);
    }
    return true;
  }
  Bool StereoKeepChannels(BaseVideoPost*) override { return g_rec->keepChannels; }
};

void RegisterOnce()
{
  // The function-local static registers the effect only once per process, and every later test
  // re-checks the stored result.
  static const bool ok =
    RegisterVideoPostPlugin(kEffectId, "Recording effect", 0, &RecordingEffect::Alloc, "", 0, 0);
  ASSERT_TRUE(ok);
}

// A document whose active render settings hold the recording effect.
class RenderPipelineTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterOnce();
    g_rec = &rec;
    doc = BaseDocument::Alloc();
    ASSERT_NE(doc, nullptr);
    // The render settings belong to the document, and the effect belongs to them once it is
    // inserted. Freeing the document in TearDown releases all three.
    rd = doc->GetActiveRenderData();
    ASSERT_NE(rd, nullptr);
    vp = BaseVideoPost::Alloc(kEffectId);
    ASSERT_NE(vp, nullptr);
    rd->InsertVideoPostLast(vp);
    // Every render defaults to 6 x 4 pixels in stereo, with two channel slots ready.
    Settings().SetFloat(RDATA_XRES, 6.0);
    Settings().SetFloat(RDATA_YRES, 4.0);
    Settings().SetBool(RDATA_STEREO, true);
    Prepare(2);
  }
  void TearDown() override
  {
    BaseDocument::Free(doc);
    g_rec = nullptr;
  }

  BaseContainer& Settings() { return *rd->GetDataInstance(); }
  // The recorder's slots for a number of channels.
  void Prepare(Int32 channels)
  {
    // At least one slot is kept, so Execute's modulo never divides by zero even when zero channels
    // are requested.
    rec.channelCount = channels;
    rec.rayCalls.assign(size_t(std::max(channels, 1)), {});
    rec.pixelLine.assign(size_t(std::max(channels, 1)), {});
    rec.lineCalls.assign(size_t(std::max(channels, 1)), {});
  }
  // The frame range is inclusive, so Job(0, 2) renders frames 0, 1 and 2.
  hostrt::RenderJob Job(Int32 first = 0, Int32 last = 0)
  {
    hostrt::RenderJob job;
    job.doc = doc;
    job.firstFrame = first;
    job.lastFrame = last;
    return job;
  }

  Recorder rec;
  BaseDocument* doc = nullptr;
  RenderData* rd = nullptr;
  BaseVideoPost* vp = nullptr;
};

TEST_F(RenderPipelineTest, HooksRunInTheHostOrderOverFramesAndChannels)
{
  const hostrt::RenderResult r = hostrt::RenderDocument(Job(0, 2));
  ASSERT_TRUE(r.ok) << r.error;

  // The setup hooks run once, in this order, before the sequence opens. Then, for every frame, the
  // RENDER pass runs once per channel before the merge and the frame's closing.
  std::vector<std::string> expected = {"notify start external", "AllocateBuffers", "GetRenderInfo",
                                       "CountRenderer", "CameraInfo 0", "CameraInfo 1",
                                       "Execute FRAMESEQUENCE open"};
  for (int frame = 0; frame < 3; ++frame)
  {
    expected.push_back("Execute FRAME open " + std::to_string(frame));
    for (int channel = 0; channel < 2; ++channel)
    {
      expected.push_back("Execute RENDER open");
      expected.push_back("Execute RENDER close");
    }
    expected.push_back("Merge 2");
    expected.push_back("Execute FRAME close");
  }
  expected.push_back("Execute FRAMESEQUENCE close");
  expected.push_back("notify end external");
  EXPECT_EQ(rec.events, expected);
  EXPECT_EQ(r.channels, 2);
  EXPECT_TRUE(r.mergedByEffect);
  // The RGBA buffer the effect reads holds 32-bit floats with 4 components per pixel.
  EXPECT_EQ(rec.bufferBitDepth, 32);
  EXPECT_EQ(rec.bufferCpp, 4);
}

TEST_F(RenderPipelineTest, EveryPixelGetsOneRayAndOnePixelCallWithItsLine)
{
  // Large enough that many threads share the channel.
  const Int32 w = 64, h = 48;
  Settings().SetFloat(RDATA_XRES, Float(w));
  Settings().SetFloat(RDATA_YRES, Float(h));
  hostrt::RenderJob job = Job();
  job.recordRays = true;
  const hostrt::RenderResult r = hostrt::RenderDocument(job);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.rays.size(), 2u);
  // Mismatches are tallied across all 2 x 64 x 48 pixels instead of asserting each one, which
  // keeps a failure's output short.
  int wrong = 0;
  for (Int32 c = 0; c < 2; ++c)
    for (Int32 y = 0; y < h; ++y)
    {
      wrong += rec.lineCalls[size_t(c)][size_t(y)] != 1;
      for (Int32 x = 0; x < w; ++x)
      {
        const size_t i = size_t(y) * size_t(w) + size_t(x);
        const hostrt::RayRecord& ray = r.rays[size_t(c)][i];
        wrong += rec.rayCalls[size_t(c)][i] != 1;
        wrong += rec.pixelLine[size_t(c)][i] != y;
        wrong += ray.origin != Vector(x, y, c);
        wrong += ray.direction != ((x == 0 && y == 0) ? Vector() : Vector(0.0, 0.0, 1.0));
      }
    }
  EXPECT_EQ(wrong, 0);

  // The merged frame: left half from channel 0, right half from channel 1 (green carries the channel);
  // the pixel without a ray is unshaded black.
  ASSERT_EQ(r.image.width, w);
  for (Int32 x = 0; x < w; ++x)
    EXPECT_EQ(r.image.At(x, 2)[1], x < w / 2 ? 0.0f : 1.0f) << x;
  EXPECT_EQ(r.image.At(0, 0)[0], 0.0f);
  EXPECT_EQ(r.image.At(0, 0)[2], 0.0f);
}

TEST_F(RenderPipelineTest, DeclinedMergePutsChannelsSideBySideAndKeepsThemOnRequest)
{
  rec.merge = false;
  rec.keepChannels = true;
  rec.stampBufferAtClose = true;
  hostrt::RenderJob job = Job();
  job.keepChannels = true;
  const hostrt::RenderResult r = hostrt::RenderDocument(job);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.mergedByEffect);
  // With the merge declined, two 6-pixel channels are placed side by side, giving a frame 12 wide
  // and 4 high.
  ASSERT_EQ(r.image.width, 12);
  ASSERT_EQ(r.image.height, 4);
  // Each channel's pixel (0, 0) was stamped through Render::GetBuffer at its pass's closing.
  EXPECT_EQ(r.image.At(0, 0)[0], 1.0f);
  // Channel 1's pixel (0, 0) lands at x = 6, carrying its stamp of 2.
  EXPECT_EQ(r.image.At(6, 0)[0], 2.0f);
  EXPECT_EQ(r.image.At(3, 1)[1], 0.0f);
  EXPECT_EQ(r.image.At(9, 1)[1], 1.0f);
  ASSERT_EQ(r.channelImages.size(), 2u);
  // The kept channel images are the separate 6 x 4 passes, each with its own stamp.
  EXPECT_EQ(r.channelImages[1].At(0, 0)[0], 2.0f);
}

TEST_F(RenderPipelineTest, WithoutCustomLensTheChannelCamerasMakePinholeRays)
{
  // Without CUSTOMLENS the host makes the rays itself, and without EXECUTEPIXEL the pixel hook is
  // never called.
  rec.info = VIDEOPOSTINFO::NONE;
  hostrt::RenderJob job = Job();
  job.recordRays = true;
  const hostrt::RenderResult r = hostrt::RenderDocument(job);
  ASSERT_TRUE(r.ok) << r.error;
  // Channel cameras at x = -10 and +10 looking along +Z; the ray through pixel (2, 1) of 6 x 4 passes
  // the pixel centre (2.5, 1.5): (-0.5, 0.5, focal) with focal = 6 pixels for a 36 mm lens on 36 mm film.
  for (Int32 c = 0; c < 2; ++c)
  {
    // Row 1, column 2 of the 6-pixel-wide frame.
    const hostrt::RayRecord& ray = r.rays[size_t(c)][1 * 6 + 2];
    EXPECT_EQ(ray.origin, Vector(c == 0 ? -10.0 : 10.0, 0.0, 0.0));
    const Vector d = Vector(-0.5, 0.5, 6.0).GetNormalized();
    // A dot product of 1 between unit vectors means the two directions are the same.
    EXPECT_NEAR(Dot(ray.direction, d), 1.0, kEps);
  }
  EXPECT_EQ(rec.pixelLine[0][0], -1);  // no pixel hook without EXECUTEPIXEL
}

TEST_F(RenderPipelineTest, MonoRendersOneChannelWithoutStereoQueries)
{
  Settings().SetBool(RDATA_STEREO, false);
  Prepare(1);
  const hostrt::RenderResult r = hostrt::RenderDocument(Job());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.channels, 1);
  // In mono the host neither asks for a channel count nor calls the merge.
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "CountRenderer"), 0);
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "Merge 1"), 0);
  EXPECT_EQ(r.image.width, 6);
}

TEST_F(RenderPipelineTest, DisabledEffectIsLeftOut)
{
  vp->SetBit(BIT_VPDISABLED);
  const hostrt::RenderResult r = hostrt::RenderDocument(Job());
  ASSERT_TRUE(r.ok) << r.error;
  // A disabled effect receives no hook at all, not even the notifications.
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(r.channels, 2);  // the host's own two eyes
  EXPECT_EQ(r.image.width, 12);
}

// Editor and picture-viewer renders: what the effect is told and what CheckIsRunning answers.
struct KindRow
{
  hostrt::RenderKind kind;
  const char* start;
  const char* count;
  bool editor, external;
};

TEST_F(RenderPipelineTest, RenderKindsAnnounceThemselves)
{
  const KindRow rows[] = {
    {hostrt::RenderKind::PictureViewer, "notify start external", "CountRenderer", false, true},
    {hostrt::RenderKind::Editor, "notify start editor", "CountEditor", true, false},
  };
  for (const KindRow& row : rows)
  {
    rec.events.clear();
    hostrt::RenderJob job = Job();
    job.kind = row.kind;
    ASSERT_TRUE(hostrt::RenderDocument(job).ok);
    EXPECT_EQ(rec.events.front(), row.start);
    // The count query is the fourth event, after the notification, AllocateBuffers and
    // GetRenderInfo.
    EXPECT_EQ(rec.events[3], row.count);
    EXPECT_EQ(rec.editorRunning, row.editor);
    EXPECT_EQ(rec.externalRunning, row.external);
  }
  // Both flags are off again once the render has returned.
  EXPECT_FALSE(CheckIsRunning(CHECKISRUNNING::EDITORRENDERING));
  EXPECT_FALSE(CheckIsRunning(CHECKISRUNNING::EXTERNALRENDERING));
}

TEST_F(RenderPipelineTest, FailingPassStopsTheRenderButClosesTheSequence)
{
  rec.failCall = VIDEOPOSTCALL::RENDER;
  // Frames 0 to 3 with two channels would give 8 passes, but the very first RENDER closing fails.
  const hostrt::RenderResult r = hostrt::RenderDocument(Job(0, 3));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.result, RENDERRESULT::OUTOFMEMORY);
  const std::vector<std::string> tail(rec.events.end() - 4, rec.events.end());
  // After the failure the host skips FRAME close and the merge, yet still closes the sequence and
  // sends the end notification.
  EXPECT_EQ(tail, (std::vector<std::string>{"Execute RENDER open", "Execute RENDER close",
                                            "Execute FRAMESEQUENCE close", "notify end external"}));
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "Execute RENDER open"), 1);
}

TEST_F(RenderPipelineTest, FramesAreWrittenAsPngOrExrWithProgressToTheEnd)
{
  const auto dir = std::filesystem::temp_directory_path() / ("pantor_render_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Settings().SetBool(RDATA_STEREO, false);
  Settings().SetBool(RDATA_ALPHACHANNEL, true);
  Prepare(1);
  // The effect's rays all point along +Z except at pixel (0, 0), so everything but that pixel sees
  // the sky's horizon.
  rec.info = VIDEOPOSTINFO::CUSTOMLENS | VIDEOPOSTINFO::EXECUTEPIXEL;
  BaseObject* sky = BaseObject::Alloc(Osky);
  doc->InsertObject(sky, nullptr, nullptr);
  const Float horizonRed = sky->GetDataInstance()->GetVector(hostrt::SKY_HORIZON_COLOR).x;

  for (const char* suffix : {".png", ".exr"})
  {
    SCOPED_TRACE(suffix);
    std::vector<double> progress;
    std::mutex m;
    // Each frame's number is inserted into the name as four digits, so frame.png becomes
    // frame_0004.png and frame_0005.png.
    hostrt::RenderJob job = Job(4, 5);
    job.output = (dir / (std::string("frame") + suffix)).string();
    job.progress = [&](double p) {
      // The lock keeps the vector consistent if progress is reported from more than one thread.
      std::lock_guard<std::mutex> lock(m);
      progress.push_back(p);
    };
    const hostrt::RenderResult r = hostrt::RenderDocument(job);
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<std::string> names = {(dir / (std::string("frame_0004") + suffix)).string(),
                                            (dir / (std::string("frame_0005") + suffix)).string()};
    EXPECT_EQ(r.written, names);
    ASSERT_FALSE(progress.empty());
    // Progress never goes backwards and ends at exactly 1.0.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // The file holds the frame: no ray at (0, 0) is transparent black; the other rays look along the
    // horizon (PNG within half a step of 8 bits).
    hostrt::FloatImage read;
    std::string error;
    ASSERT_TRUE(hostrt::ReadImage(names[1], read, &error)) << error;
    ASSERT_EQ(read.width, 6);
    ASSERT_EQ(read.height, 4);
    EXPECT_EQ(read.At(0, 0)[3], 0.0f);
    EXPECT_EQ(read.At(0, 0)[0], 0.0f);
    // The tolerance is half an 8-bit step for PNG; EXR gets the same bound.
    EXPECT_NEAR(read.At(3, 2)[0], horizonRed, 0.5 / 255.0 + 1e-6);
    EXPECT_EQ(read.At(3, 2)[3], 1.0f);
  }
  std::filesystem::remove_all(dir);
}

// ---- The document's scene and the host's shading

class SceneTest : public ::testing::Test
{
protected:
  void SetUp() override { doc = BaseDocument::Alloc(); }
  void TearDown() override { BaseDocument::Free(doc); }

  // The new object is inserted first under its parent, or first at the top level when there is no
  // parent.
  BaseObject* Add(Int32 type, const Vector& pos, BaseObject* parent = nullptr)
  {
    BaseObject* op = BaseObject::Alloc(type);
    op->SetRelPos(pos);
    doc->InsertObject(op, parent, nullptr);
    return op;
  }

  BaseDocument* doc = nullptr;
};

TEST_F(SceneTest, DocumentObjectsBecomeTheShadedScene)
{
  BaseObject* cam = Add(Ocamera, Vector(0.0, 0.0, -500.0));
  BaseObject* sphere = Add(Osphere, Vector(0.0, 0.0, 0.0));
  sphere->GetDataInstance()->SetVector(hostrt::OBJECT_COLOR, Vector(1.0, 0.0, 0.0));
  Add(Ocube, Vector(0.0, 0.0, 900.0), sphere);
  // With its render mode off, the plane is left out of the shapes. That leaves two: the sphere,
  // and the cube whose local 900 is also global because its parent is at the origin.
  Add(Oplane, Vector(0.0, -100.0, 0.0))->SetRenderMode(MODE::OFF);
  Add(Osky, Vector());
  Add(Olight, Vector())->SetRelRot(Vector(0.0, PI05, 0.0));  // pitched to shine down

  const hostrt::RenderScene scene = hostrt::BuildRenderScene(doc);
  EXPECT_EQ(scene.camera.mg.off, cam->GetMg().off);
  ASSERT_EQ(scene.shapes.size(), 2u);
  EXPECT_EQ(scene.shapes[0].kind, hostrt::ShapeKind::Sphere);
  EXPECT_EQ(scene.shapes[0].color, Vector(1.0, 0.0, 0.0));
  EXPECT_EQ(scene.shapes[1].kind, hostrt::ShapeKind::Box);
  EXPECT_EQ(scene.shapes[1].mg.off, Vector(0.0, 0.0, 900.0));
  EXPECT_TRUE(scene.sky.present);
  ASSERT_TRUE(scene.sun.present);
  EXPECT_NEAR(std::abs(scene.sun.direction.y), 1.0, 1e-9);

  // A picture-viewer render of the document without effects: the centre looks at the red sphere.
  doc->GetActiveRenderData()->GetDataInstance()->SetFloat(RDATA_XRES, 9.0);
  doc->GetActiveRenderData()->GetDataInstance()->SetFloat(RDATA_YRES, 9.0);
  hostrt::RenderJob job;
  job.doc = doc;
  const hostrt::RenderResult r = hostrt::RenderDocument(job);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GT(r.image.At(4, 4)[0], 0.1f);
  EXPECT_EQ(r.image.At(4, 4)[1], 0.0f);
}

// One ray of a small scene against its analytic colour.
struct ShadeRow
{
  const char* what;
  Vector origin, direction;
  Vector color;
  Float alpha;
};

TEST(Shading, RaysMeetTheirAnalyticColours)
{
  hostrt::RenderScene scene;
  scene.ambient = 0.2;
  hostrt::SceneShape ball;
  ball.kind = hostrt::ShapeKind::Sphere;
  ball.mg = MatrixMove(Vector(0.0, 100.0, 0.0));
  ball.radius = 50.0;
  ball.color = Vector(1.0, 0.5, 0.25);
  hostrt::SceneShape floor;
  floor.kind = hostrt::ShapeKind::Plane;
  floor.size = Vector(1000.0, 0.0, 1000.0);
  floor.color = Vector(1.0, 1.0, 1.0);
  floor.checker = true;
  floor.checkerColor = Vector(0.0, 0.0, 1.0);
  floor.checkerSize = 100.0;
  scene.shapes = {ball, floor};
  scene.sky.present = true;
  scene.sky.zenith = Vector(0.0, 0.0, 1.0);
  scene.sky.horizon = Vector(1.0, 1.0, 1.0);
  scene.sun.present = true;
  scene.sun.direction = Vector(0.0, -1.0, 0.0);
  scene.sun.brightness = 0.5;

  // This is what a face square to the sun receives: 0.2 ambient plus 0.5 sun, 0.7 in all.
  const Float lit = 0.2 + 0.5;  // ambient + sun at normal incidence
  // In the shadow row, the ray reaches the floor at (10, 0, 10), straight under the ball, and gets
  // only ambient white 0.2. That point lies in the same white checker square as (50, 50). Halfway
  // up, the ray's elevation has a sine of sqrt(0.5), which blends white toward the blue zenith by
  // that amount. The sun's disc, seen straight up, shows the sun's brightness of 0.5.
  const ShadeRow rows[] = {
    {"no ray", Vector(), Vector(), Vector(), 0.0},
    {"top of the ball, sun overhead", Vector(0.0, 500.0, 0.0), Vector(0.0, -1.0, 0.0), ball.color * lit, 1.0},
    {"floor in the ball's shadow", Vector(200.0, 10.0, 0.0), Vector(-190.0, -10.0, 10.0), Vector(0.2), 1.0},
    {"sunlit floor square (white)", Vector(50.0, 10.0, 50.0), Vector(0.0, -1.0, 0.0), Vector(lit), 1.0},
    {"sunlit floor square (blue)", Vector(150.0, 10.0, 50.0), Vector(0.0, -1.0, 0.0), Vector(0.0, 0.0, lit), 1.0},
    {"sky at the horizon", Vector(0.0, 10.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(1.0), 1.0},
    {"sky halfway up", Vector(0.0, 10.0, 2000.0), Vector(0.0, 1.0, 1.0), Vector(1.0 - std::sqrt(0.5), 1.0 - std::sqrt(0.5), 1.0), 1.0},
    {"the sun's disc", Vector(600.0, 10.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.5), 1.0},
  };
  // The shading is built once from the scene and then asked about each ray in turn.
  const hostrt::SceneShading shading(scene);
  for (const ShadeRow& row : rows)
  {
    SCOPED_TRACE(row.what);
    const hostrt::ShadeResult s = shading.Shade(row.origin, row.direction);
    EXPECT_NEAR(s.color.x, row.color.x, 1e-9);
    EXPECT_NEAR(s.color.y, row.color.y, 1e-9);
    EXPECT_NEAR(s.color.z, row.color.z, 1e-9);
    EXPECT_EQ(s.alpha, row.alpha);
  }
}

TEST(Shading, BoxFacesAndHeadlightWithoutSun)
{
  hostrt::RenderScene scene;
  scene.ambient = 0.25;
  hostrt::SceneShape box;
  box.kind = hostrt::ShapeKind::Box;
  // Scaling by 2 in x turns the 100-unit cube into one spanning x from -100 to 100, with its front
  // face at z = 300 - 50 = 250.
  box.mg = MatrixMove(Vector(0.0, 0.0, 300.0)) * MatrixScale(Vector(2.0, 1.0, 1.0));
  box.size = Vector(100.0, 100.0, 100.0);
  box.color = Vector(0.5, 0.5, 0.5);
  scene.shapes = {box};
  // Head-on: full headlight; at 60 degrees to the face normal: half of it.
  EXPECT_NEAR(hostrt::ShadeRay(scene, Vector(), Vector(0.0, 0.0, 1.0)).color.x, 0.5, 1e-9);
  const Vector oblique(std::sin(PI / 3.0), 0.0, std::cos(PI / 3.0));
  // Starting 100 units back along the ray, at z = 200, it reaches the front face at x = 90.
  const Vector origin = Vector(90.0, 0.0, 250.0) - oblique * 100.0;  // hits the front face (z = 250), x = 90 < 100
  EXPECT_NEAR(hostrt::ShadeRay(scene, origin, oblique).color.x, 0.5 * (0.25 + 0.75 * 0.5), 1e-9);
  // Beside the scaled box: nothing, transparent.
  EXPECT_EQ(hostrt::ShadeRay(scene, Vector(110.0, 0.0, 0.0), Vector(0.0, 0.0, 1.0)).alpha, 0.0);
}

// ---- Host shaders at render time

ChannelData At(Float u, Float v)
{
  // Only the point is set, with u and v as its x and y.
  ChannelData cd;
  cd.p = Vector(u, v, 0.0);
  return cd;
}

TEST(HostShaders, ColourAndGradientSampleTheirParameters)
{
  BaseShader* colour = BaseShader::Alloc(Xcolor);
  BaseShader* gradient = BaseShader::Alloc(Xgradient);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(gradient, nullptr);
  colour->GetDataInstance()->SetVector(hostrt::COLORSHADER_COLOR, Vector(0.2, 0.4, 0.6));
  colour->GetDataInstance()->SetFloat(hostrt::COLORSHADER_BRIGHTNESS, 0.5);
  gradient->GetDataInstance()->SetVector(hostrt::GRADIENTSHADER_START, Vector(0.0));
  gradient->GetDataInstance()->SetVector(hostrt::GRADIENTSHADER_END, Vector(1.0, 0.0, 0.5));
  const InitRenderStruct irs(nullptr);
  EXPECT_EQ(hostrt::ShaderInitRender(colour, irs), INITRENDERRESULT::OK);
  EXPECT_EQ(hostrt::ShaderInitRender(gradient, irs), INITRENDERRESULT::OK);

  ChannelData cd = At(0.3, 0.9);
  // The colour is scaled by its brightness: (0.2, 0.4, 0.6) times 0.5 gives (0.1, 0.2, 0.3). By
  // default the gradient follows u, so u = 0.3 gives red 0.3.
  EXPECT_EQ(hostrt::ShaderSample(colour, &cd), Vector(0.1, 0.2, 0.3));
  EXPECT_NEAR(hostrt::ShaderSample(gradient, &cd).x, 0.3, 1e-12);
  cd = At(1.7, 0.0);  // clamped to the end colour
  EXPECT_EQ(hostrt::ShaderSample(gradient, &cd), Vector(1.0, 0.0, 0.5));
  // Direction 1 makes the gradient follow v instead, so v = 0.25 gives blue 0.5 x 0.25.
  gradient->GetDataInstance()->SetInt32(hostrt::GRADIENTSHADER_DIRECTION, 1);
  cd = At(0.0, 0.25);
  EXPECT_NEAR(hostrt::ShaderSample(gradient, &cd).z, 0.125, 1e-12);

  // Render state is released before the shaders themselves are freed.
  hostrt::ShaderFreeRender(colour);
  hostrt::ShaderFreeRender(gradient);
  BaseShader::Free(colour);
  BaseShader::Free(gradient);
}

TEST(HostShaders, BitmapShaderReadsItsImageAtInitRenderAndSamplesOnManyThreads)
{
  // A 2 x 2 image: red, green / blue, white.
  const std::string path =
    (std::filesystem::temp_directory_path() / ("pantor_shader_" + std::to_string(::getpid()) + ".png")).string();
  hostrt::FloatImage img;
  img.Resize(2, 2);
  // Entry i goes to pixel (i % 2, i / 2): red at (0, 0), green at (1, 0), blue at (0, 1) and white
  // at (1, 1).
  const Float32 px[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 4; ++i)
    std::copy_n(px[i], 4, img.At(i % 2, i / 2));
  ASSERT_TRUE(hostrt::WriteImage(img, path, false, nullptr));

  BaseShader* bitmap = BaseShader::Alloc(Xbitmap);
  ASSERT_NE(bitmap, nullptr);
  ChannelData cd = At(0.25, 0.25);
  EXPECT_EQ(hostrt::ShaderSample(bitmap, &cd), Vector());  // not prepared: black
  bitmap->GetDataInstance()->SetFilename(hostrt::BITMAPSHADER_FILENAME, Filename((path + ".missing").c_str()));
  // A missing file is reported as ASSETMISSING; the real path is then set and initialised
  // successfully.
  EXPECT_EQ(hostrt::ShaderInitRender(bitmap, InitRenderStruct(nullptr)), INITRENDERRESULT::ASSETMISSING);
  bitmap->GetDataInstance()->SetFilename(hostrt::BITMAPSHADER_FILENAME, Filename(path.c_str()));
  ASSERT_EQ(hostrt::ShaderInitRender(bitmap, InitRenderStruct(nullptr)), INITRENDERRESULT::OK);

  // (u, v) wraps; v runs down the image.
  const struct
  {
    Float u, v;
    Vector rgb;
  } rows[] = {{0.25, 0.25, Vector(1, 0, 0)}, {0.75, 0.25, Vector(0, 1, 0)}, {0.25, 0.75, Vector(0, 0, 1)},
              {1.75, -0.25, Vector(1, 1, 1)}};
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  // Each thread counts into its own slot, so the counters are never written by two threads at
  // once. In all, 4 threads make 800 passes over the rows.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int n = 0; n < 200; ++n)
        for (const auto& row : rows)
        {
          const ChannelData c = At(row.u, row.v);
          wrong[size_t(t)] += hostrt::ShaderSample(bitmap, &c) != row.rgb;
        }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));

  // Through the shader node: a clone of the prepared shader samples the same, on past the original's end.
  cd = At(0.75, 0.25);
  EXPECT_EQ(bitmap->Sample(&cd), Vector(0, 1, 0));
  auto* clone = static_cast<BaseShader*>(bitmap->GetClone(COPYFLAGS::NONE, nullptr));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Sample(&cd), Vector(0, 1, 0));
  // Freeing the original's render state turns its samples black, while the clone keeps its own
  // prepared image.
  bitmap->FreeRender();
  EXPECT_EQ(bitmap->Sample(&cd), Vector());
  EXPECT_EQ(clone->Sample(&cd), Vector(0, 1, 0));
  ASSERT_EQ(bitmap->InitRender(InitRenderStruct(nullptr)), INITRENDERRESULT::OK);
  BaseShader::Free(clone);
  // Re-initialised, the original samples correctly again after the clone is freed.
  EXPECT_EQ(bitmap->Sample(&cd), Vector(0, 1, 0));  // its own state stays
  BaseShader::Free(bitmap);
  std::filesystem::remove(path);
}

TEST(RenderBuffers, LinesConvertBetweenDepths)
{
  VPBuffer buf(3, 2);
  const UChar bytes[8] = {0, 51, 255, 255, 102, 0, 0, 128};
  // Two RGBA pixels are written at 8 bits from x = 1 in row 1. Reading back, 51 becomes 0.2, the
  // second pixel's red of 102 becomes 0.4, and 255 becomes 65535 at 16 bits.
  ASSERT_TRUE(buf.SetLine(1, 1, 2, bytes, 8, false));
  Float32 f[8];
  ASSERT_TRUE(buf.GetLine(1, 1, 2, f, 32, false));
  EXPECT_FLOAT_EQ(f[1], 0.2f);
  EXPECT_FLOAT_EQ(f[4], 0.4f);
  UInt16 words[8];
  ASSERT_TRUE(buf.GetLine(1, 1, 2, words, 16, false));
  EXPECT_EQ(words[2], 65535);
  // Two pixels from x = 2 would need column 3, which a row 3 wide does not have.
  EXPECT_FALSE(buf.GetLine(2, 1, 2, f, 32, false));  // leaves the row
  EXPECT_FALSE(buf.GetLine(0, 0, 1, f, 12, false));  // unknown depth
}
}  // namespace
