// Scene files: reading, writing back, errors, and the scene subcommand of pantorhost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "test_folder.h"
#include "c4d.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "host_render.h"
#include "pantor_ids.h"
#include "pantorhost_run.h"
#include "vppantor360cam.h"

namespace
{
// Tests the host's JSON scene files and the pantorhost command line. The suite registers two
// helper plug-ins whose Init writes defaults, so that the tests can tell defaults apart from
// values read from a file. The tests then load kScene or small inline texts through LoadSceneFile,
// check the resulting object tree, tags, render settings, shaders and time, and save with
// SaveSceneFile to compare byte for byte. Other tests feed malformed or spoiled documents and
// expect a one-line reason instead of a document or a file. The last tests run the pantorhost
// binary and check its exit status and output, including how terminal control characters are
// escaped.
constexpr Int32 kSceneTag = 1999011;
constexpr Int32 kSceneEffect = 1999012;

class DefaultsTag : public TagData
{
public:
  static NodeData* Alloc() { return NewObjClear<DefaultsTag>(); }
  // Sets defaults before any file data is applied. The loading test expects 1006 to keep the value
  // 1 and expects 1008 to be overwritten by the file's 2.5.
  Bool Init(GeListNode* node) override
  {
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    bc->SetInt32(1006, 1);
    bc->SetFloat(1008, PI);
    return true;
  }
};

class DefaultsEffect : public VideoPostData
{
public:
  static NodeData* Alloc() { return NewObjClear<DefaultsEffect>(); }
  Bool Init(GeListNode* node) override
  {
    // The file gives this effect only key 1011, so finding 3 under 1037 after loading shows that
    // Init ran and that the file's data was merged in rather than replacing the container.
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetInt32(1037, 3);
    return true;
  }
};

// Times are written as numerator and denominator: [5, 25] reads back as 0.2 seconds. Key 1037
// links to the top-level object named Floor, and the protection tag comes first, so the Defaults
// tag sits at tags[1] in error paths.
const char* kScene = R"({
  "name": "Demo",
  "fps": 25,
  "time": {"min": 0, "max": 50, "current": 10},
  "render_settings": [
    {"name": "Draft", "data": {"5008": {"float": 320}}},
    {"name": "Final", "active": true,
     "data": {"5008": {"float": 2048}, "5009": {"float": 1024}, "8000": {"bool": true}},
     "effects": [{"type": 1999012, "name": "Lens", "enabled": false, "data": {"1011": {"int": 2}}}]}
  ],
  "objects": [
    {"type": "null", "name": "Rig", "position": [0, 100, 0], "rotation": [1.5707963267948966, 0, 0],
     "children": [
       {"type": "camera", "name": "Cam", "rotation": [0, 1.5707963267948966, 0], "focus": 8, "active": true,
        "render_mode": "on",
        "tags": [
          {"type": "protection"},
          {"type": 1999011, "name": "Settings", "active": true,
           "data": {"1008": {"float": 2.5}, "1037": {"link": "Floor"}, "1098": {"time": [5, 25]},
                    "1099": {"container": {"1": {"string": "x"}, "2": {"filename": "a/b.png"}}}}}
        ]}
     ]},
    {"type": "plane", "name": "Floor", "data": {"1200": {"vector": [0.2, 0.4, 0.6]}, "1201": {"bool": true}}},
    {"type": 5160, "name": "Ball", "scale": [2, 2, 2]}
  ]
})";

class SceneFileTest : public ::testing::Test
{
protected:
  // Registered from the test itself, outside any module, for this suite only.
  static void TearDownTestSuite()
  {
    // Documents are cleared before the registrations are dropped, so that no remaining tag or
    // effect still refers to a plug-in that is gone.
    hostrt::ResetDocuments(false);
    hostrt::DropUnmoduledRegistrations();
  }
  static void SetUpTestSuite()
  {
    // Registration is guarded because the registrations outlive a single run of the suite until
    // TearDownTestSuite drops them, and registering the same ID twice is avoided.
    if (!hostrt::FindRegistration(hostrt::PluginKind::Tag, kSceneTag))
    {
      ASSERT_TRUE(RegisterTagPlugin(kSceneTag, "Defaults", TAG_EXPRESSION, DefaultsTag::Alloc, "", nullptr, 0));
    }
    if (!hostrt::FindRegistration(hostrt::PluginKind::VideoPost, kSceneEffect))
    {
      ASSERT_TRUE(RegisterVideoPostPlugin(kSceneEffect, "DefaultsFx", 32, DefaultsEffect::Alloc, "", 0, 0));
    }
  }
  // Each test gets an empty folder and a fresh document state, so files and the active document
  // from one test cannot affect the next.
  void SetUp() override
  {
    dir = FreshTestFolder("pantor-scene");
    hostrt::ResetDocuments(true);
  }
  void TearDown() override
  {
    hostrt::ResetDocuments(false);
    std::filesystem::remove_all(dir);
  }

  std::string Write(const std::string& name, const std::string& text)
  {
    const std::string path = (dir / name).string();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path) << text;
    return path;
  }
  // A missing file gives an empty string rather than an error.
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Saves doc, loads the file and saves that again: both files are the same. first: what was saved.
  void ExpectSavedFileLoadsAndSavesTheSame(BaseDocument* doc, std::string* first)
  {
    // An ASSERT failing in this helper returns only from the helper, and *first stays unset if the
    // first save fails. Byte-for-byte equality of the two saves shows that loading loses nothing
    // the writer emits.
    std::string error;
    const std::string path = (dir / "first.json").string(), again = (dir / "again.json").string();
    ASSERT_TRUE(hostrt::SaveSceneFile(doc, path, &error)) << error;
    *first = Read(path);
    BaseDocument* copy = hostrt::LoadSceneFile(path, &error);
    ASSERT_NE(copy, nullptr) << error;
    EXPECT_TRUE(hostrt::SaveSceneFile(copy, again, &error)) << error;
    EXPECT_EQ(*first, Read(again));
    BaseDocument::Free(copy);
  }

  std::filesystem::path dir;
};

TEST_F(SceneFileTest, LoadsTreeTagsRenderSettingsAndTime)
{
  std::string error;
  BaseDocument* doc = hostrt::LoadSceneFile(Write("demo.json", kScene), &error);
  ASSERT_NE(doc, nullptr) << error;
  // 50 and 10 frames at 25 fps come from the file's time.max and time.current entries.
  EXPECT_EQ(doc->GetDocumentName().GetStd(), "Demo");
  EXPECT_EQ(doc->GetFps(), 25);
  EXPECT_EQ(doc->GetMaxTime().GetFrame(25), 50);
  EXPECT_EQ(doc->GetTime().GetFrame(25), 10);

  BaseObject* rig = doc->GetFirstObject();
  ASSERT_EQ(rig->GetType(), Onull);
  BaseObject* cam = rig->GetDown();
  ASSERT_TRUE(cam && cam->IsInstanceOf(Ocamera) && cam->IsInstanceOf(Obase));
  EXPECT_EQ(static_cast<CameraObject*>(cam)->GetFocus(), 8.0);
  EXPECT_EQ(cam->GetRenderMode(), MODE::ON);
  EXPECT_EQ(doc->GetActiveObject(), cam);
  // Pitched up under a lifted rig: the camera looks straight up from (0, 100, 0).
  const Matrix mg = cam->GetMg();
  EXPECT_NEAR(mg.off.y, 100.0, 1e-9);
  EXPECT_NEAR(mg.v3.y, 1.0, 1e-9);

  ASSERT_NE(cam->GetTag(Tprotection), nullptr);
  BaseTag* tag = cam->GetTag(kSceneTag);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(doc->GetActiveTag(), tag);
  EXPECT_EQ(tag->GetObject(), cam);
  const BaseContainer* bc = tag->GetDataInstance();
  EXPECT_EQ(bc->GetInt32(1006), 1);      // from Init
  EXPECT_EQ(bc->GetFloat(1008), 2.5);    // the file's value replaces the default
  // Floor is the second top-level object, after Rig.
  EXPECT_EQ(bc->GetLink(1037, doc), doc->GetFirstObject()->GetNext());
  EXPECT_EQ(bc->GetTime(1098).Get(), 0.2);
  EXPECT_EQ(bc->GetContainer(1099).GetFilename(2).GetStd(), "a/b.png");

  RenderData* rd = doc->GetActiveRenderData();
  ASSERT_NE(rd, nullptr);
  EXPECT_EQ(rd->GetName().GetStd(), "Final");
  // The active entry is Final, the second in the list, not the first one.
  EXPECT_EQ(doc->GetFirstRenderData()->GetNext(), rd);
  // The file's key 8000 under Final is the only boolean set there, so it is read back through
  // RDATA_STEREO.
  EXPECT_TRUE(rd->GetDataInstance()->GetBool(RDATA_STEREO));
  BaseVideoPost* vp = rd->GetFirstVideoPost();
  ASSERT_NE(vp, nullptr);
  // "enabled": false is kept as the disable bit on the effect, not as a container value.
  EXPECT_TRUE(vp->GetBit(BIT_VPDISABLED));
  EXPECT_EQ(vp->GetDataInstance()->GetInt32(1011), 2);
  EXPECT_EQ(vp->GetDataInstance()->GetInt32(1037), 3);
  BaseDocument::Free(doc);
}

TEST_F(SceneFileTest, SavedDocumentReadsBackTheSame)
{
  std::string error;
  BaseDocument* doc = hostrt::LoadSceneFile(Write("demo.json", kScene), &error);
  ASSERT_NE(doc, nullptr) << error;
  const std::string first = (dir / "first.json").string();
  ASSERT_TRUE(hostrt::SaveSceneFile(doc, first, &error)) << error;
  BaseDocument* again = hostrt::LoadSceneFile(first, &error);
  ASSERT_NE(again, nullptr) << error;

  // Same tree, values and render settings; saving once more gives the same file.
  BaseObject* a = doc->GetFirstObject()->GetDown();
  BaseObject* b = again->GetFirstObject()->GetDown();
  // The link in the reloaded tag resolves by the object's name, so this checks that the writer
  // emits Floor as a name the reader finds again.
  EXPECT_EQ(a->GetMg(), b->GetMg());
  EXPECT_EQ(*a->GetDataInstance(), *b->GetDataInstance());
  EXPECT_EQ(b->GetTag(kSceneTag)->GetDataInstance()->GetLink(1037, again)->GetName().GetStd(), "Floor");
  EXPECT_EQ(again->GetActiveTag(), b->GetTag(kSceneTag));
  EXPECT_EQ(*again->GetActiveRenderData()->GetFirstVideoPost()->GetDataInstance(),
            *doc->GetActiveRenderData()->GetFirstVideoPost()->GetDataInstance());
  const std::string second = (dir / "second.json").string();
  ASSERT_TRUE(hostrt::SaveSceneFile(again, second, &error)) << error;
  // The second save must match the first byte for byte, so the writer's output is stable across a
  // load.
  EXPECT_EQ(Read(first), Read(second));
  BaseDocument::Free(doc);
  BaseDocument::Free(again);
}

TEST_F(SceneFileTest, NumbersThatJsonCannotHoldReadAndWriteBack)
{
  // Derived values (a ratio whose denominator is 0) can be infinite or not a number: they are kept as texts.
  const std::string text = R"({"objects": [{"type": "null", "name": "N", "position": ["-inf", 0, 1],
    "data": {"1": {"float": "inf"}, "2": {"float": "-inf"}, "3": {"float": "nan"},
             "4": {"vector": ["nan", 1e308, "inf"]}, "5": {"matrix": [[0, 0, 0], ["inf", 0, 0], [0, 1, 0], [0, 0, 1]]}}}]})";
  std::string error;
  BaseDocument* doc = hostrt::LoadSceneFile(Write("inf.json", text), &error);
  ASSERT_NE(doc, nullptr) << error;
  const BaseObject* op = doc->GetFirstObject();
  const BaseContainer* bc = op->GetDataInstance();
  // The position's text "-inf" reaches the object's relative position as negative infinity.
  EXPECT_EQ(op->GetRelPos().x, -HUGE_VAL);
  EXPECT_EQ(bc->GetFloat(1), HUGE_VAL);
  EXPECT_EQ(bc->GetFloat(2), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(bc->GetFloat(3)));
  EXPECT_TRUE(std::isnan(bc->GetVector(4).x));
  // 1e308 between the two texts stays an ordinary finite number.
  EXPECT_EQ(bc->GetVector(4).z, HUGE_VAL);

  std::string saved;
  ExpectSavedFileLoadsAndSavesTheSame(doc, &saved);
  // Each pass searches again from the start after erasing one quoted "null" object type, so the
  // loop ends once none are left. Any remaining null would then be a number the writer failed to
  // keep as a text.
  for (size_t at = saved.find("\"null\""); at != std::string::npos; at = saved.find("\"null\""))
    saved.erase(at, 6);  // the object type
  EXPECT_EQ(saved.find("null"), std::string::npos) << saved;
  BaseDocument::Free(doc);
}

// The writer refuses, with the place, what the reader would refuse: no file it writes fails to load.
TEST_F(SceneFileTest, WhatTheReaderWouldRefuseIsNotWritten)
{
  // Each row loads kScene afresh, applies spoil, and expects the save to fail with "cannot write
  // <path>: " followed by the row's reason.
  const struct
  {
    const char* what;
    std::function<void(BaseDocument*)> spoil;
    const char* reason;
  } rows[] = {
    {"a name not in UTF-8", [](BaseDocument* d) { d->GetFirstObject()->SetName(String("Ri\xffg")); },
     "objects[0].name: not valid UTF-8 at byte 2"},
    {"a name holding a NUL character",
     [](BaseDocument* d) { d->GetFirstObject()->SetName(String(std::string("Ri\0g", 4))); },
     "objects[0].name: a text holds a NUL character"},
    {"a text not in UTF-8 in a sub-container",
     [](BaseDocument* d) {
       BaseContainer* bc = d->GetFirstObject()->GetDown()->GetTag(kSceneTag)->GetDataInstance();
       // The sub-container is edited as a local copy and written back with SetContainer, so the
       // change reaches the tag's data.
       BaseContainer sub = bc->GetContainer(1099);
       sub.SetString(1, String("\xc3("));
       bc->SetContainer(1099, sub);
     },
     "objects[0].children[0].tags[1].data.1099.1: not valid UTF-8 at byte 0"},
    {"a time without a denominator",
     [](BaseDocument* d) { d->GetFirstObject()->GetDataInstance()->SetTime(7, BaseTime(1.0, 0.0)); },
     "objects[0].data.7: a time needs"},
    {"a render size the host refuses",
     [](BaseDocument* d) { d->GetActiveRenderData()->GetDataInstance()->SetFloat(RDATA_XRES, 0.0); },
     "render_settings[1].data.5008: 5008 \"Width\" takes 1 to 65536; not 0"},
    {"a link through a name holding a slash",
     [](BaseDocument* d) { d->GetFirstObject()->GetNext()->SetName(String("Floor/Wall")); },
     "objects[0].children[0].tags[1].data.1037: the path \"Floor/Wall\" would name no object"},
    {"a document time beyond the frames",
     [](BaseDocument* d) { d->SetTime(BaseTime(1.0e12, 1.0)); }, "time.current: a frame beyond"},
    {"objects nested too deep",
     [](BaseDocument* d) {
       BaseObject* parent = d->GetFirstObject();
       // 130 nested nulls; the expected reason is only the start of the path, because the full
       // path is too long to spell out.
       for (int i = 0; i < 130; ++i)
       {
         BaseObject* child = BaseObject::Alloc(Onull);
         d->InsertObject(child, parent, nullptr);
         parent = child;
       }
     },
     "objects[0].children[0].children[0]"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    std::string error;
    BaseDocument* doc = hostrt::LoadSceneFile(Write("demo.json", kScene), &error);
    ASSERT_NE(doc, nullptr) << error;
    row.spoil(doc);
    const std::string out = (dir / "out.json").string();
    EXPECT_FALSE(hostrt::SaveSceneFile(doc, out, &error));
    // The reason must follow the output path, so the message names both the file and the place
    // inside the document.
    EXPECT_NE(error.find("cannot write " + out + ": " + row.reason), std::string::npos) << error;
    // A refused save must leave no file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(out));
    BaseDocument::Free(doc);
  }
}

TEST_F(SceneFileTest, MalformedFilesGiveAReasonAndNoDocument)
{
  struct Row
  {
    const char* text;
    const char* reason;
  };
  const Row rows[] = {
    {"{ not json", "not valid JSON"},
    {"[]", "expected a JSON object"},
    {R"({"objects": [{"type": "teapot"}]})", "objects[0].type: unknown type \"teapot\""},
    {R"({"objects": [{"type": 4711}]})", "unknown object type 4711"},
    {R"({"objects": [{"type": "camera", "position": [1, 2]}]})", "objects[0].position: expected a vector"},
    {R"({"objects": [{"type": "camera", "position": ["Inf", 0, 0]}]})", "objects[0].position: expected a vector"},
    {R"({"objects": [{"type": "null", "data": {"5": {"float": "infinity"}}}]})", "\"float\" value of the wrong form"},
    {R"({"objects": [{"type": "null", "tags": [{"type": 1888888}]}]})", "is its plug-in loaded?"},
    {R"({"objects": [{"type": "null", "data": {"x1": {"int": 1}}}]})", "a container key must be a whole number"},
    {R"({"objects": [{"type": "null", "data": {"5": {"colour": 1}}}]})", "\"colour\" value of the wrong form"},
    {R"({"objects": [{"type": "null", "data": {"5": {"int": 1.5}}}]})", "\"int\" value of the wrong form"},
    {R"({"objects": [{"type": "null", "data": {"5": {"link": "Nobody"}}}]})", "no object \"Nobody\""},
    {R"({"objects": [{"type": "sphere", "focus": 8}]})", "belongs to a camera"},
    {R"({"render_settings": []})", "expected a non-empty list"},
    {R"({"render_settings": [{"effects": [{"type": 1888888}]}]})", "render_settings[0].effects[0]"},
    {R"({"fps": 0})", "fps: expected a positive whole number"},
    {R"({"objects": [], "colour": 1})", "colour: unknown entry"},
    {R"({"objects": [{"type": "null", "tags": [{"type": "protection", "shaders": [{"type": "noise"}]}]}]})",
     "objects[0].tags[0].shaders[0].type: unknown shader type"},
    {R"({"objects": [{"type": "null", "tags": [{"type": "protection", "data": {"9": {"link": "shader:Sky"}}}]}]})",
     "no shader \"Sky\""},
    {R"({"render_view": {"camera": "Nobody"}})", "render_view.camera: no object \"Nobody\""},
    {R"({"render_view": {"lens": 1}})", "render_view.lens: unknown entry"},
    // A text the host would cut at a NUL, a key given twice (the parser keeps the last), an ID in another form.
    {R"({"name": "doc\u0000name"})", "name: a text holds a NUL character"},
    {R"({"objects": [{"type": "null", "name": "a\u0000b"}]})", "objects[0].name: a text holds a NUL character"},
    {R"({"objects": [{"type": "null", "data": {"5": {"string": "x\u0000"}}}]})", "data.5.string: a text holds a NUL"},
    {R"({"objects": [{"type": "null", "na\u0000me": "a"}]})", "objects[0]: a key holds a NUL character"},
    {R"({"fps": 25, "fps": 30})", "the key \"fps\" appears twice"},
    {R"({"objects": [{"type": "null"}, {"type": "null", "name": "A", "name": "B"}]})",
     "objects[1]: the key \"name\" appears twice"},
    {R"({"objects": [{"type": "null", "data": {"5": {"int": 1}, "5": {"int": 2}}}]})",
     "objects[0].data: the key \"5\" appears twice"},
    {R"({"objects": [{"type": "null", "data": {"1006": {"int": 1}, "01006": {"int": 2}}}]})",
     "objects[0].data.01006: a container key must be written as the plain decimal number 1006"},
    {R"({"objects": [{"type": "null", "data": {"-0": {"int": 1}}}]})", "plain decimal number 0"},
    {R"({"objects": [{"type": "null", "data": {"+5": {"int": 1}}}]})", "data.+5: a container key must be a whole"},
    {R"({"objects": [{"type": "null", "data": {" 5": {"int": 1}}}]})", "data. 5: a container key must be a whole"},
    {R"({"render_view": {"parameters": {"01300": 1}}})", "render_view.parameters.01300: a container key must be"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.text);
    std::string error;
    EXPECT_EQ(hostrt::LoadSceneFile(Write("bad.json", row.text), &error), nullptr);
    EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    // Each reason must fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  maxon::String reason;
  // The host's own LoadDocument goes through the same reader, and a missing file gives a "cannot
  // read" reason rather than only a null result.
  EXPECT_EQ(LoadDocument(Filename((dir / "missing.json").string().c_str()), SCENEFILTER::OBJECTS, nullptr, &reason),
            nullptr);
  EXPECT_NE(reason.GetStd().find("cannot read"), std::string::npos);
}

TEST_F(SceneFileTest, ShadersUnderTagsAndTheRenderViewReadAndWriteBack)
{
  const std::string text = R"({
    "render_view": {"camera": "Rig/Second", "parameters": {"1300": 1}},
    "objects": [{"type": "null", "name": "Rig", "children": [
      {"type": "camera", "name": "First"},
      {"type": "camera", "name": "Second", "position": [0, 150, 0],
       "tags": [{"type": "protection",
                 "shaders": [{"type": "color", "name": "Flat", "data": {"1000": {"vector": [1, 0, 0]}}},
                             {"type": "gradient", "name": "Ramp",
                              "data": {"1000": {"vector": [0, 0, 0]}, "1001": {"vector": [0, 1, 0]}}}],
                 "data": {"1037": {"link": "shader:Ramp"}}}]}]}]})";
  std::string error;
  BaseDocument* doc = hostrt::LoadSceneFile(Write("shaders.json", text), &error);
  ASSERT_NE(doc, nullptr) << error;
  BaseObject* second = doc->GetFirstObject()->GetDown()->GetNext();
  BaseDraw* view = doc->GetRenderBaseDraw();
  EXPECT_EQ(view->GetSceneCamera(doc), second);
  EXPECT_EQ(view->GetViewParameter(BASEDRAW_DATA_STEREO), 1);
  // Building the render scene follows the render view's camera, at y = 150, not the first camera,
  // First, under Rig.
  EXPECT_NEAR(hostrt::BuildRenderScene(doc).camera.mg.off.y, 150.0, 1e-9);  // the view's camera, not the first
  BaseTag* tag = second->GetFirstTag();
  auto* ramp = static_cast<BaseShader*>(tag->GetDataInstance()->GetLink(1037, doc));
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->GetName().GetStd(), "Ramp");
  EXPECT_EQ(ramp->GetUp(), tag);
  // Shaders in the file become children of the tag in file order, so Ramp follows Flat.
  EXPECT_EQ(static_cast<GeListNode*>(tag->GetDown())->GetNext(), ramp);
  ChannelData cd;
  cd.p = Vector(0.5, 0.0, 0.0);
  // Halfway along x between the gradient's two colours, (0, 0, 0) and (0, 1, 0), gives (0, 0.5,
  // 0).
  EXPECT_EQ(ramp->Sample(&cd), Vector(0.0, 0.5, 0.0));

  // Written and read again: the same file.
  std::string saved;
  ExpectSavedFileLoadsAndSavesTheSame(doc, &saved);
  // The link must be written back in its "shader:" form.
  EXPECT_NE(saved.find("\"shader:Ramp\""), std::string::npos);
  BaseDocument::Free(doc);
}

// Runs pantorhost and answers its exit status, with standard output and error in out.
int RunHost(const std::string& args, std::string* out)
{
  // Standard error is redirected into the pipe, so out holds both streams interleaved as the host
  // wrote them.
  const std::string cmd = std::string(PANTORHOST) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  out->clear();
  while (size_t n = fread(buf, 1, sizeof(buf), p))
    out->append(buf, n);
  const int status = pclose(p);
  // -1 marks a process that did not exit normally, for example one ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SceneFileTest, SceneCommandTagsEvaluatesPrintsAndSaves)
{
  const std::string plugins = std::string(" --plugins ") + PANTOR_PLUGINS_DIR + "/pantor360camr23";
  const std::string scene = Write("cam.json", R"({"name": "Cam", "objects": [
    {"type": "camera", "name": "Cam", "rotation": [0, 1.5707963267948966, 0]}]})");
  const std::string saved = (dir / "out.json").string();
  std::string out;
  // --add-tag Cam adds the tag with ID_PANTORTAG to the object named Cam, and -o saves the
  // resulting document.
  ASSERT_EQ(RunHost("scene " + scene + plugins + " --add-tag Cam -o " + saved, &out), 0) << out;
  EXPECT_NE(out.find("object camera \"Cam\""), std::string::npos) << out;
  EXPECT_NE(out.find("tag " + std::to_string(ID_PANTORTAG)), std::string::npos) << out;
  EXPECT_NE(out.find("render settings \"My Render Setting\" [active]"), std::string::npos) << out;
  // Neither the scene nor the command sets render settings, so the checked entry and its 800 width
  // come from the host's defaults.
  EXPECT_NE(out.find("5008: float 800"), std::string::npos) << out;
  EXPECT_NE(Read(saved).find(std::to_string(ID_PANTORTAG)), std::string::npos);

  const std::string bad = Write("bad.json", R"({"objects": [{"type": "teapot"}]})");
  // Exit status 1 is expected both for a file the reader refuses and for an --add-tag naming no
  // object.
  EXPECT_EQ(RunHost("scene " + bad + plugins, &out), 1);
  EXPECT_NE(out.find("unknown type \"teapot\""), std::string::npos) << out;
  EXPECT_EQ(RunHost("scene " + scene + plugins + " --add-tag Nobody", &out), 1);
  EXPECT_NE(out.find("no object named \"Nobody\""), std::string::npos) << out;
}

// A ratio the tag derives as infinite (the latitude limits of a custom panorama meet) is saved and loads again.
TEST_F(SceneFileTest, SceneCommandSavesAnInfiniteRatioThatLoadsAgain)
{
  const std::string plugins = std::string(" --plugins ") + PANTOR_PLUGINS_DIR + "/pantor360camr23";
  // Keys 1014 and 1015 are given the same value, so the limits meet.
  const std::string tag = R"({"type": )" + std::to_string(ID_PANTORTAG) + R"(, "data": {"1006": {"int": 0},
    "1011": {"int": 1}, "1014": {"float": 1.5707963267948966}, "1015": {"float": 1.5707963267948966}}})";
  const std::string scene =
    Write("polar.json", R"({"objects": [{"type": "camera", "name": "Cam", "tags": [)" + tag + "]}]}");
  const std::string saved = (dir / "saved.json").string();
  std::string out;
  // --evaluate runs the tag before saving, so its derived 1040 is present and infinite in the
  // saved file.
  ASSERT_EQ(RunHost("scene " + scene + plugins + " --evaluate -o " + saved, &out), 0) << out;
  EXPECT_NE(Read(saved).find("\"float\": \"inf\""), std::string::npos);
  ASSERT_EQ(RunHost("scene " + saved + plugins, &out), 0) << out;
  // Reading the saved file back prints 1040 as inf, so the text form survives a load.
  EXPECT_NE(out.find("1040: float inf"), std::string::npos) << out;
}

// Whether text holds a byte that steers a terminal: a C0 control other than the line ends, DEL, or a C1
// control in UTF-8.
bool HoldsRawControl(const std::string& text)
{
  for (size_t i = 0; i < text.size(); ++i)
  {
    const auto c = static_cast<unsigned char>(text[i]);
    // Tab and carriage return count as controls here; only the line feed is allowed.
    if ((c < 0x20 && c != '\n') || c == 0x7F)
      return true;
    // A C1 control is encoded in UTF-8 as 0xC2 followed by a byte from 0x80 to 0x9F. Other
    // characters, whose UTF-8 bytes start with a different lead byte, are not flagged.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

// Names, texts and paths that hold terminal controls (ESC, BEL, BS, DEL, a line break, a C1 control) are printed
// escaped, each line staying one line; the JSON form reads back the texts as they are.
TEST_F(SceneFileTest, ControlCharactersReachTheTerminalEscaped)
{
  const std::string plugins = std::string(" --plugins ") + PANTOR_PLUGINS_DIR + "/pantor360camr23";
  // Beside them a C1 control (U+009B) and characters whose UTF-8 bytes are no controls (U+20AC).
  const std::string controls = R"(\u001b]0;x\u0007\u001b[2J\b\u007f\n\u009b\u20ac)";
  const std::string shown = R"(\e]0;x\a\e[2J\b\x7F\n\xC2\x9B)" "\u20ac";
  const std::string raw = "\x1b]0;x\a\x1b[2J\b\x7f\n\u009b\u20ac";
  const std::string scene = Write("controls.json", R"({"name": "Doc)" + controls + R"(",
    "render_settings": [{"name": "R", "effects": [{"type": )" + std::to_string(ID_PANTOR360CAM) + R"(,
      "data": {")" + std::to_string(PANTOR360CAM_CREDITS_TEXT) + R"(": {"string": "Cr)" + controls + R"("}}}]}],
    "objects": [{"type": "camera", "name": "Cam", "tags": [{"type": )" + std::to_string(ID_PANTORTAG) +
                                                  R"(, "name": "T)" + controls + R"("}]}]})");
  const std::string err = (dir / "err.txt").string();
  // Standard output and standard error are checked separately, since RunPantorhost keeps them
  // apart, unlike RunHost.
  const auto expectEscaped = [](const HostRun& r) {
    EXPECT_FALSE(HoldsRawControl(r.out)) << r.out;
    EXPECT_FALSE(HoldsRawControl(r.err)) << r.err;
  };

  HostRun r = RunPantorhost("scene " + scene + plugins, err);
  EXPECT_EQ(r.status, 0) << r.err;
  // The printed line break inside the name is the two characters backslash and n, so the document
  // line ends only at the real newline.
  EXPECT_NE(r.out.find("document \"Doc" + shown + "\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tag " + std::to_string(ID_PANTORTAG) + " \"T" + shown + "\"\n"), std::string::npos) << r.out;
  expectEscaped(r);
  r = RunPantorhost("describe " + scene + plugins + " effect", err);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("= \"Cr" + shown + "\""), std::string::npos) << r.out;
  expectEscaped(r);
  r = RunPantorhost("describe " + scene + plugins + " tag --json", err);
  EXPECT_EQ(r.status, 0) << r.err;
  expectEscaped(r);
  // The JSON output holds no raw control bytes, yet parsing it gives back the raw name unchanged.
  EXPECT_EQ(nlohmann::json::parse(r.out)["node"]["name"], "T" + raw);

  // In a reason, an echoed type and a path; in a progress line and a written file's name, a path.
  const std::string badType = Write("type.json", R"({"objects": [{"type": "x)" + controls + R"("}]})");
  r = RunPantorhost("scene " + badType + plugins, err);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pantorhost: " + badType + ": objects[0].type: unknown type \"x" + shown + "\"\n");
  // The path is wrapped in single quotes because raw holds characters the shell would otherwise
  // act on, and raw holds no single quote.
  r = RunPantorhost("scene '" + (dir / ("no" + raw + ".json")).string() + "'" + plugins, err);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pantorhost: cannot read scene file " + (dir / ("no" + shown + ".json")).string() +
                     ": No such file or directory\n");
  r = RunPantorhost("render --demo fulldome --size 16x16 -o '" + (dir / ("f" + raw + ".png")).string() + "'" + plugins,
                    err);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (dir / ("f" + shown + ".png")).string() + "\n");
  // rfind with position 0 checks that standard error starts with the first progress line.
  EXPECT_EQ(r.err.rfind("rendering f" + shown + ".png: 25%\n", 0), 0u) << r.err;
  expectEscaped(r);

  // A registration name from an edited string table, as info lists it.
  namespace fs = std::filesystem;
  // The plug-in folder is copied into the test folder, so editing its string table leaves the
  // shared folder untouched, and TearDown removes the copy.
  const fs::path copy = dir / "plugins" / "pantor360camr23";
  fs::create_directories(copy.parent_path());
  fs::copy(fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23", copy, fs::copy_options::recursive);
  const fs::path strings = copy / "res" / "strings.json";
  std::string table = Read(strings.string());
  const std::string fulldome = "\"Pantor Fulldome\"";
  // ASSERT stops the test before replace is called with npos if the entry is absent.
  ASSERT_NE(table.find(fulldome), std::string::npos);
  table.replace(table.find(fulldome), fulldome.size(), "\"Pantor Fulldome" + controls + "\"");
  // Write resolves its name against dir, so this overwrites the copied table at strings.
  Write("plugins/pantor360camr23/res/strings.json", table);
  r = RunPantorhost("info --plugins " + copy.string(), err);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"Pantor Fulldome" + shown + "\""), std::string::npos) << r.out;
  expectEscaped(r);
}
}  // namespace
