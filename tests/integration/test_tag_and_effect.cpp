// The camera tag and the render effect as objects in documents: defaults, installation, images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Pantor360CamVP.h"
#include "c4d.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "pantor_ids.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace fs = std::filesystem;

namespace
{
// Builds the path of a built plug-in folder, as in the start-up tests; only build 23 is loaded in
// this file.
std::string Folder(int version)
{
  return std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr" + std::to_string(version);
}

// A plain copy of the render effect's layout grid: its size, and the face of each of the 6 by 6
// cells, indexed by column and then by row.
struct GridView
{
  Vector size;
  Int32 faces[6][6];
};

// Reads the render effect's layout grid. The object's type information lives in the module, so the
// sanitizer's dynamic type check cannot see it from here.
__attribute__((no_sanitize("vptr"))) GridView ReadGrid(BaseVideoPost* vp)
{
  GridView view{};
  // The node data of an effect allocated by the module is its Pantor360CamVP engine, which the
  // static_cast relies on. The grid is only read, never written.
  const auto* engine = static_cast<const Pantor360CamVP*>(vp->GetNodeData());
  view.size = engine->gridSize;
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 6; ++r)
      view.faces[c][r] = engine->gridCells[c][r].face;
  return view;
}

class TagAndEffectTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    hostrt::SetConsoleEcho(false);
    std::string error;
    ASSERT_NE(hostrt::LoadPluginFolder(Folder(23), &error), nullptr) << error;
    // ResetDocuments(true) starts from a fresh active document. Render data is added only when the
    // document has none, because a tag cannot be allocated without render settings.
    hostrt::ResetDocuments(true);
    doc = GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    if (!doc->GetActiveRenderData())
    {
      RenderData* rd = RenderData::Alloc();
      doc->InsertRenderData(rd);
      doc->SetActiveRenderData(rd);
    }
    // Every tag in these tests is put onto this camera, which sits in the active document.
    camera = BaseObject::Alloc(Ocamera);
    doc->InsertObject(camera, nullptr, nullptr);
    // The console is cleared last, so it holds only lines from the test body, not from loading or
    // setup.
    hostrt::ClearConsole();
  }
  void TearDown() override
  {
    hostrt::ResetDocuments(false);
    hostrt::UnloadAll();
  }

  // Lists the render effects of the document's active render data in list order; d must have
  // active render data.
  static std::vector<BaseVideoPost*> Effects(BaseDocument* d)
  {
    std::vector<BaseVideoPost*> list;
    for (BaseVideoPost* vp = d->GetActiveRenderData()->GetFirstVideoPost(); vp; vp = vp->GetNext())
      list.push_back(vp);
    return list;
  }

  // Allocates a tag and puts it on the camera only if allocation succeeded. A null result is
  // passed back unchanged so the test can assert on it.
  BaseTag* AddTag()
  {
    BaseTag* tag = BaseTag::Alloc(ID_PANTORTAG);
    if (tag)
      camera->InsertTag(tag);
    return tag;
  }

  BaseDocument* doc = nullptr;
  BaseObject* camera = nullptr;
};

TEST_F(TagAndEffectTest, NewTagReadsItsDefaults)
{
  BaseTag* tag = AddTag();
  ASSERT_NE(tag, nullptr);
  const BaseContainer& bc = *tag->GetDataInstance();
  EXPECT_TRUE(bc.GetBool(PANTORTAG_ENABLE));
  EXPECT_TRUE(bc.GetBool(PANTORTAG_EDITOR_RENDER));
  // The true fallback makes a false result prove that false was stored, not that the entry is
  // absent.
  EXPECT_FALSE(bc.GetBool(PANTORTAG_EDITOR_RENDER_ALT, true));
  EXPECT_EQ(bc.GetInt32(PANTORTAG_PROJECTION), PANTORTAG_PROJECTION_FISHEYE);
  // Angles are stored in radians: pi for the fisheye, 2 pi for the panorama width and -pi/2 for
  // the lowest latitude. They are compared exactly, so the stored doubles must match to the last
  // bit.
  EXPECT_EQ(bc.GetFloat(PANTORTAG_FISHEYE_FOV), 3.141592653589793);
  EXPECT_EQ(bc.GetFloat(PANTORTAG_PANORAMA_HFOV), 6.283185307179586);
  EXPECT_EQ(bc.GetFloat(PANTORTAG_PANORAMA_LAT_MIN), -1.5707963267948966);
  EXPECT_EQ(bc.GetFloat(PANTORTAG_CYLINDRICAL_HEIGHT), 100.0);
  EXPECT_EQ(bc.GetInt32(PANTORTAG_PREVIEW_FACE), 5);
  EXPECT_EQ(bc.GetFloat(PANTORTAG_STEREO_EYE_SEPARATION), 6.5);
  EXPECT_EQ(bc.GetFloat(PANTORTAG_STEREO_ZERO_PARALLAX), 1000.0);
  EXPECT_EQ(bc.GetInt32(PANTORTAG_STEREO_CONVERGE), 1);
  EXPECT_EQ(bc.GetInt32(PANTORTAG_STEREO_OFFSET_MODE), 2);
  EXPECT_EQ(bc.GetVector(PANTORTAG_STEREO_DIRECTION_PAD), Vector(0.5, 0.5, 0.0));
  EXPECT_EQ(bc.GetFloat(PANTORTAG_STEREO_MAP_VALUE), 0.5);
  EXPECT_EQ(bc.GetLink(PANTORTAG_STEREO_MAP_SHADER, doc), nullptr);
  // Not written by the defaults: they read as zero.
  EXPECT_EQ(bc.GetDataPointer(PANTORTAG_PROTECT_CAMERA), nullptr);
  EXPECT_EQ(bc.GetInt32(PANTORTAG_PRESET), 0);
}

TEST_F(TagAndEffectTest, FirstTagInstallsTheRenderEffectOnce)
{
  // An effect of another type is put in the list first, so the new effect must be appended after
  // an existing entry rather than into an empty list.
  BaseVideoPost* other = BaseVideoPost::Alloc(ID_PANTOR360CAM + 1);
  if (other)
    doc->GetActiveRenderData()->InsertVideoPostLast(other);
  const size_t before = Effects(doc).size();
  ASSERT_NE(AddTag(), nullptr);
  auto effects = Effects(doc);
  ASSERT_EQ(effects.size(), before + 1);
  EXPECT_EQ(effects.back()->GetType(), ID_PANTOR360CAM);
  // A second tag finds the effect already present and adds none.
  ASSERT_NE(AddTag(), nullptr);
  EXPECT_EQ(Effects(doc).size(), before + 1);
}

TEST_F(TagAndEffectTest, SwitchedOffEffectIsFoundAndDeletedOneReturns)
{
  ASSERT_NE(AddTag(), nullptr);
  BaseVideoPost* vp = Effects(doc).back();
  // Setting the disabled bit switches the effect off but leaves it in the list.
  vp->SetAllBits(vp->GetAllBits() | BIT_VPDISABLED);
  // A switched-off effect still counts: the next tag adds none.
  const size_t count = Effects(doc).size();
  ASSERT_NE(AddTag(), nullptr);
  EXPECT_EQ(Effects(doc).size(), count);
  // Deleted by the user: the next tag appends a fresh one with its defaults.
  vp->Remove();
  // The effect is freed once removed, so vp must not be used after this line.
  BaseVideoPost::Free(vp);
  ASSERT_NE(AddTag(), nullptr);
  // The replacement effect sits at the end of the list with fresh defaults: anaglyph scheme 3 and
  // not switched off.
  BaseVideoPost* fresh = Effects(doc).back();
  EXPECT_EQ(fresh->GetType(), ID_PANTOR360CAM);
  EXPECT_EQ(Effects(doc).size(), count);
  EXPECT_EQ(fresh->GetDataInstance()->GetInt32(PANTOR360CAM_ANAGLYPH_SCHEME), 3);
  EXPECT_FALSE(fresh->GetBit(BIT_VPDISABLED));
}

TEST_F(TagAndEffectTest, NoRenderSettingsNoTag)
{
  // Tag allocation returns null in two cases: when there is no active document, and when the
  // active document has no render data at all.
  hostrt::ResetDocuments(false);
  EXPECT_EQ(BaseTag::Alloc(ID_PANTORTAG), nullptr);  // no active document
  BaseDocument* bare = BaseDocument::Alloc();
  InsertBaseDocument(bare);
  SetActiveDocument(bare);
  // Removes and frees render data until the bare document has none left.
  while (RenderData* rd = bare->GetFirstRenderData())
  {
    rd->Remove();
    RenderData::Free(rd);
  }
  EXPECT_EQ(BaseTag::Alloc(ID_PANTORTAG), nullptr);
}

TEST_F(TagAndEffectTest, NewTagIsCameraDependent)
{
  BaseTag* tag = AddTag();
  ASSERT_NE(tag, nullptr);
  GeData value;
  // The priority parameter belongs to the host's own tag settings; the new tag must carry the
  // camera-dependent flag in it.
  ASSERT_TRUE(tag->GetParameter(DescID(EXPRESSION_PRIORITY), value, DESCFLAGS_GET::NONE));
  PriorityData* pd = value.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA);
  ASSERT_NE(pd, nullptr);
  EXPECT_TRUE(pd->GetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT).GetBool());
}

TEST_F(TagAndEffectTest, EffectDefaults)
{
  // Allocated alone, outside any document, so only its defaults are seen; it is freed at the end.
  BaseVideoPost* vp = BaseVideoPost::Alloc(ID_PANTOR360CAM);
  ASSERT_NE(vp, nullptr);
  const BaseContainer& bc = *vp->GetDataInstance();
  EXPECT_EQ(bc.GetInt32(PANTOR360CAM_STEREO_MODE), 0);
  EXPECT_EQ(bc.GetInt32(PANTOR360CAM_INTERLACE), 0);
  EXPECT_EQ(bc.GetTime(PANTOR360CAM_TIME_OFFSET).Get(), 0.0);
  EXPECT_EQ(bc.GetInt32(PANTOR360CAM_CUBEMAP_LAYOUT), 0);
  EXPECT_EQ(bc.GetInt32(PANTOR360CAM_CUBEMAP_CROSS_ROTATION), 1);
  EXPECT_EQ(bc.GetInt32(PANTOR360CAM_CUBEMAP_SINGLE_FACE), 5);
  // The expected default face of each of the six cells, read from consecutive ids starting at
  // PANTOR360CAM_CUBEMAP_CELL1.
  const Int32 cells[] = {1, 0, 3, 2, 5, 4};
  for (Int32 i = 0; i < 6; ++i)
    EXPECT_EQ(bc.GetInt32(PANTOR360CAM_CUBEMAP_CELL1 + i), cells[i]) << i;
  const std::string credits = bc.GetString(PANTOR360CAM_CREDITS_TEXT).GetStd();
  EXPECT_EQ(credits, "TITLE\nDirected by\nProduced by\nMusic by\nLicence");
  EXPECT_EQ(bc.GetFloat(PANTOR360CAM_ANAGLYPH_GAMMA), 1.0);
  // The layout grid already holds the horizontal cross: up above the front, in column 1.
  ASSERT_NE(vp->GetNodeData(), nullptr);
  const GridView grid = ReadGrid(vp);
  // The grid is 4 columns by 3 rows, and the top-left cell holds no face.
  EXPECT_EQ(grid.size, Vector(4, 3, 0));
  EXPECT_EQ(grid.faces[1][0], PANTOR360CAM_FACE_UP);
  EXPECT_EQ(grid.faces[1][1], PANTOR360CAM_FACE_FRONT);
  EXPECT_EQ(grid.faces[0][0], PANTOR360CAM_FACE_NONE);
  BaseVideoPost::Free(vp);
}

TEST(TagImages, MissingImagesAreReportedAndTheTagIsStillMade)
{
  // A copy of the plug-in folder without its images.
  const fs::path copy = fs::temp_directory_path() / ("pantor-noimages-" + std::to_string(::getpid())) / "pantor360camr23";
  // The copy keeps the folder name pantor360camr23 inside a temp folder made per process, and any
  // leftover from an earlier run is removed first.
  fs::remove_all(copy.parent_path());
  fs::create_directories(copy / "res");
  fs::copy_file(Folder(23) + "/pantor360camr23.so", copy / "pantor360camr23.so");
  fs::copy(Folder(23) + "/res/strings.json", copy / "res/strings.json");
  // The description folder is copied only when the build has one.
  if (fs::exists(Folder(23) + "/res/description"))
    fs::copy(Folder(23) + "/res/description", copy / "res/description", fs::copy_options::recursive);
  hostrt::SetConsoleEcho(false);
  std::string error;
  ASSERT_NE(hostrt::LoadPluginFolder(copy.string(), &error), nullptr) << error;
  hostrt::ResetDocuments(true);
  BaseDocument* doc = GetActiveDocument();
  if (!doc->GetActiveRenderData())
  {
    RenderData* rd = RenderData::Alloc();
    doc->InsertRenderData(rd);
    doc->SetActiveRenderData(rd);
  }
  hostrt::ClearConsole();
  // Allocating the tag prints one error line per missing image, in the order listed below, and
  // still returns a tag.
  BaseTag* tag = BaseTag::Alloc(ID_PANTORTAG);
  ASSERT_NE(tag, nullptr);
  std::vector<std::string> expected;
  for (const char* file : {"pantortag_off.tif", "pantortag.tif", "side_F.png", "side_B.png", "side_L.png", "side_R.png",
                           "side_U.png", "side_D.png"})
    expected.push_back("--- Pantor360Cam: >>> ERROR loadign bmp [" + (copy / "res" / file).string() + "]");
  EXPECT_EQ(hostrt::ConsoleLines(), expected);
  BaseTag::Free(tag);
  hostrt::ResetDocuments(false);
  hostrt::UnloadAll();
  fs::remove_all(copy.parent_path());
}
}  // namespace

namespace
{
TEST_F(TagAndEffectTest, LoadingASceneInstallsTheEffectInTheLoadedDocument)
{
  // The scene has one camera carrying one PantorTag. The inner block closes the stream, so the
  // file is complete before it is loaded.
  const std::string path = ::testing::TempDir() + "tagged-scene.json";
  {
    std::ofstream out(path);
    out << R"({"objects": [{"type": "camera", "name": "Cam", "tags": [{"type": )" << ID_PANTORTAG << "}]}]}";
  }
  const size_t before = Effects(doc).size();
  std::string error;
  BaseDocument* loaded = hostrt::LoadSceneFile(path, &error);
  ASSERT_NE(loaded, nullptr) << error;
  // The active document keeps its render effects; the loaded one has its own.
  EXPECT_EQ(Effects(doc).size(), before);
  EXPECT_EQ(GetActiveDocument(), doc);
  ASSERT_EQ(Effects(loaded).size(), 1u);
  EXPECT_EQ(Effects(loaded)[0]->GetType(), ID_PANTOR360CAM);
  // The loaded document belongs to the test and is freed here.
  BaseDocument::Free(loaded);
}
}  // namespace
