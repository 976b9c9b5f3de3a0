// The XY pad through the built module and the host: the camera tag's pad parameter shown with its custom GUI,
// mouse gestures on it, its size by map, and where its crosshair is drawn.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "host_gui.h"
#include "pantorhost_run.h"
#include "tagged_camera_scene.h"
#include "tpantortag.h"

namespace
{
using Points = std::vector<std::pair<Int32, Int32>>;
constexpr Float kNaN = std::numeric_limits<Float>::quiet_NaN();

// The tag's pad parameter as the attribute view shows it with the XY pad.
std::unique_ptr<hostrt::CustomGuiView> ShowPad(BaseTag* tag)
{
  BaseContainer element;
  element.SetInt32(DESC_CUSTOMGUI, CUSTOMGUI_XYPAD);
  std::string error;
  auto view = hostrt::ShowCustomGui(tag, DescID(PANTORTAG_STEREO_DIRECTION_PAD), element, &error);
  EXPECT_NE(view, nullptr) << error;
  return view;
}

// The pixels drawn in the crosshair colour in a PNG file.
std::set<std::pair<int, int>> CrosshairPixels(const std::string& png)
{
  std::set<std::pair<int, int>> found;
  AutoAlloc<BaseBitmap> bmp;
  EXPECT_EQ(bmp->Init(Filename(png.c_str())), IMAGERESULT::OK) << png;
  const hostrt::Rgb8 fg = hostrt::InterfaceColor(COLOR_FG);
  for (Int32 y = 0; y < bmp->GetBh(); ++y)
    for (Int32 x = 0; x < bmp->GetBw(); ++x)
    {
      UInt16 r = 0, g = 0, b = 0;
      bmp->GetPixel(x, y, &r, &g, &b);
      if (hostrt::Rgb8{r, g, b} == fg)
        found.insert({x, y});
    }
  return found;
}

// The crosshair's two arms round (cx, cy), as far as they fall inside a w x h picture.
std::set<std::pair<int, int>> Crosshair(int cx, int cy, int w, int h)
{
  std::set<std::pair<int, int>> arms;
  for (int d = -4; d <= 4; ++d)
    for (const auto& [x, y] : {std::pair{cx, cy + d}, std::pair{cx + d, cy}})
      if (x >= 0 && y >= 0 && x < w && y < h)
        arms.insert({x, y});
  return arms;
}

std::string TempPng(const std::string& name)
{
  return (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".png")).string();
}

class XYPadTest : public TaggedCameraScene
{
protected:
  void TearDown() override
  {
    view.reset();  // the GUI goes back to its module before the module closes
    TaggedCameraScene::TearDown();
  }

  void Show(const Vector& pad)
  {
    Tag().SetVector(PANTORTAG_STEREO_DIRECTION_PAD, pad);
    view = ShowPad(tag);
    ASSERT_NE(view, nullptr);
  }

  std::unique_ptr<hostrt::CustomGuiView> view;
};

struct Gesture
{
  const char* name;
  Vector start;                      // the pad's value when shown
  hostrt::MouseScript script;        // in pad pixels
  bool handled;                      // InputEvent's answer
  int redraws;                       // redraws during the gesture
  std::vector<Vector> actions;       // the value of each action sent, in order
};

hostrt::MouseScript Released(Int32 x, Int32 y)
{
  hostrt::MouseScript s;
  s.press = {x, y, true};
  s.polls = {{x, y, false}};
  return s;
}

hostrt::MouseScript NoPoll(Int32 x, Int32 y)
{
  hostrt::MouseScript s;
  s.press = {x, y, true};
  return s;
}

hostrt::MouseScript RightButton(Int32 x, Int32 y)
{
  hostrt::MouseScript s = hostrt::MouseClick(x, y);
  s.channel = BFM_INPUT_MOUSERIGHT;
  return s;
}

const Vector kDomeCentre(0.5, 0.5, 1.0), kPanoramaCentre(0.5, 0.5, 0.0);

const Gesture kGestures[] = {
  {"click inside the dome circle", kDomeCentre, hostrt::MouseClick(25, 75), true, 1,
   {Vector(0.25, 0.75, 1), Vector(0.25, 0.75, 1)}},
  {"click outside the dome circle: no move, no redraw, only the closing action", kDomeCentre,
   hostrt::MouseClick(3, 3), true, 0, {kDomeCentre}},
  {"drag leaving the dome circle slides along its edge", kDomeCentre,
   hostrt::MouseDrag(Points{{50, 50}, {100, 0}, {150, 50}}), true, 3,
   {kDomeCentre, Vector(0.8535533905932737, 0.14644660940672627, 1), Vector(1.0, 0.5, 1), Vector(1.0, 0.5, 1)}},
  {"panorama: no circle, clamped to the pad's edges", kPanoramaCentre,
   hostrt::MouseDrag(Points{{150, 90}, {-20, -30}, {250, 130}}), true, 3,
   {Vector(0.75, 0.9f, 0), Vector(0, 0, 0), Vector(1, 1, 0), Vector(1, 1, 0)}},
  {"double click: (-1, -1) and the closing action, no redraw", Vector(0.3, 0.4, 1.0),
   hostrt::MouseDoubleClick(50, 50), true, 0, {Vector(-1, -1, 1)}},
  {"released before the first poll", kDomeCentre, Released(20, 50), true, 0, {kDomeCentre}},
  {"no mouse state at the first poll", kPanoramaCentre, NoPoll(20, 50), true, 0, {kPanoramaCentre}},
  {"right button: not the pad's", kDomeCentre, RightButton(25, 75), false, 0, {}},
};

TEST_F(XYPadTest, GesturesMoveThePointRedrawAndSendActions)
{
  for (const Gesture& g : kGestures)
  {
    SCOPED_TRACE(g.name);
    Show(g.start);
    const int redrawsBefore = hostrt::RedrawCount(*view->Area());
    const UInt32 dirtyBefore = tag->GetDirty(DIRTYFLAGS::DATA);

    EXPECT_EQ(view->Mouse(g.script), g.handled);

    EXPECT_EQ(hostrt::RedrawCount(*view->Area()) - redrawsBefore, g.redraws);
    ASSERT_EQ(view->Actions().size(), g.actions.size());
    for (size_t i = 0; i < g.actions.size(); ++i)
    {
      EXPECT_EQ(view->Actions()[i].id, PANTORTAG_STEREO_DIRECTION_PAD) << "action " << i;
      const Vector v = view->Actions()[i].value.GetVector();
      EXPECT_DOUBLE_EQ(v.x, g.actions[i].x) << "action " << i;
      EXPECT_DOUBLE_EQ(v.y, g.actions[i].y) << "action " << i;
      EXPECT_EQ(v.z, g.actions[i].z) << "action " << i;
    }
    // Every action went through the tag's parameter interface; the tag holds the last one.
    EXPECT_EQ(tag->GetDirty(DIRTYFLAGS::DATA) - dirtyBefore, g.actions.size());
    const Vector last = g.actions.empty() ? g.start : g.actions.back();
    // A double click's (-1, -1) is the tag's cue to reset the pad to its centre (this tag is no dome master).
    const bool reset = last.x == -1.0 && last.y == -1.0;
    EXPECT_EQ(Tag().GetVector(PANTORTAG_STEREO_DIRECTION_PAD), reset ? Vector(0.5, 0.5, last.z) : last);
    EXPECT_EQ(view->Value().GetVector(), last);
    view.reset();
  }
}

TEST_F(XYPadTest, MapAndSizeFollowZ)
{
  struct Row
  {
    Float z;
    Int32 width;
  };
  for (const Row& r : {Row{1.0, 100}, Row{0.5, 100}, Row{0.0, 200}, Row{-1.0, 200}, Row{kNaN, 200}})
  {
    SCOPED_TRACE("z = " + std::to_string(r.z));
    Show(Vector(0.5, 0.5, r.z));
    EXPECT_EQ(view->Width(), r.width);
    EXPECT_EQ(view->Height(), 100);
    EXPECT_EQ(view->Area()->GetWidth(), r.width);
    EXPECT_EQ(view->Area()->GetHeight(), 100);
    // A press beyond the dome pad's width misses the pad; the panorama pad is that wide.
    EXPECT_EQ(view->Mouse(hostrt::MouseClick(150, 50)), r.width == 200);
    view.reset();
  }
}

TEST_F(XYPadTest, CrosshairIsDrawnOnThePointsPixel)
{
  struct Row
  {
    Vector pad;
    int cx, cy;  // the crosshair's centre
    int w;
  };
  const Row rows[] = {
    {Vector(1, 1, 1), 99, 99, 100},    {Vector(1, 1, 0), 199, 99, 200},    {Vector(0, 0, 1), 0, 0, 100},
    {Vector(0.5, 0.5, 0), 99, 49, 200}, {Vector(0.25, 0.75, 0.5), 24, 74, 100},
    {Vector(-1, -1, 1), -99, -99, 100},  // after a double click: off the pad, nothing to see
  };
  const std::string png = TempPng("xypad-crosshair");
  for (const Row& r : rows)
  {
    SCOPED_TRACE(std::to_string(r.pad.x) + ", " + std::to_string(r.pad.y) + ", " + std::to_string(r.pad.z));
    Show(r.pad);
    std::string error;
    ASSERT_TRUE(view->SavePng(png, &error)) << error;
    EXPECT_EQ(CrosshairPixels(png), Crosshair(r.cx, r.cy, r.w, 100));
    view.reset();
  }
  std::filesystem::remove(png);
}

TEST_F(XYPadTest, ViewShowsTheParametersValueAgainAfterAChange)
{
  Show(kDomeCentre);
  Tag().SetVector(PANTORTAG_STEREO_DIRECTION_PAD, Vector(0.2, 0.3, 0.0));
  view->Update();
  EXPECT_EQ(view->Value().GetVector(), Vector(0.2, 0.3, 0.0));
  EXPECT_EQ(view->Width(), 200);
  EXPECT_EQ(view->Area()->GetWidth(), 200);
}

TEST_F(XYPadTest, ElementNamingAnUnregisteredGuiIsRefused)
{
  BaseContainer element;
  element.SetInt32(DESC_CUSTOMGUI, CUSTOMGUI_XYPAD + 1);
  std::string error;
  EXPECT_EQ(hostrt::ShowCustomGui(tag, DescID(PANTORTAG_STEREO_DIRECTION_PAD), element, &error), nullptr);
  EXPECT_NE(error.find("not registered"), std::string::npos) << error;
}

// Without its map images the pad draws its background and the crosshair.
TEST(XYPadWithoutMaps, DrawsBackgroundAndCrosshair)
{
  namespace fs = std::filesystem;
  hostrt::SetConsoleEcho(false);
  const fs::path root = fs::temp_directory_path() / ("xypad-nomaps-" + std::to_string(::getpid()));
  const fs::path folder = root / "pantor360camr23";
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23", folder, fs::copy_options::recursive);
  fs::remove(folder / "res" / "map_dome.png");
  fs::remove(folder / "res" / "map_pano.png");
  std::string error;
  ASSERT_NE(hostrt::LoadPluginFolder(folder.string(), &error), nullptr) << error;
  hostrt::ResetDocuments(true);
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  GetActiveDocument()->InsertObject(camera, nullptr, nullptr);
  BaseTag* tag = BaseTag::Alloc(ID_PANTORTAG);
  ASSERT_NE(tag, nullptr);
  camera->InsertTag(tag);

  const std::string png = TempPng("xypad-nomaps");
  for (const Float z : {1.0, 0.0})
  {
    tag->GetDataInstance()->SetVector(PANTORTAG_STEREO_DIRECTION_PAD, Vector(0.5, 0.5, z));
    auto view = ShowPad(tag);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Mouse(hostrt::MouseClick(30, 40)));
    ASSERT_TRUE(view->SavePng(png, &error)) << error;
    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(Filename(png.c_str())), IMAGERESULT::OK);
    // (30, 40) is the point (0.3, 0.4) on the dome pad and (0.15, 0.4) on the panorama pad: pixel (29, 39) on both.
    const std::set<std::pair<int, int>> arms = Crosshair(29, 39, view->Width(), 100);
    const hostrt::Rgb8 bg = hostrt::InterfaceColor(COLOR_BG), fg = hostrt::InterfaceColor(COLOR_FG);
    int wrong = 0;
    for (Int32 y = 0; y < bmp->GetBh(); ++y)
      for (Int32 x = 0; x < bmp->GetBw(); ++x)
      {
        UInt16 r = 0, g = 0, b = 0;
        bmp->GetPixel(x, y, &r, &g, &b);
        wrong += !(hostrt::Rgb8{r, g, b} == (arms.count({x, y}) ? fg : bg));
      }
    EXPECT_EQ(wrong, 0) << "z = " << z;
  }
  std::filesystem::remove(png);
  hostrt::ResetDocuments(false);
  hostrt::UnloadAll();
  fs::remove_all(root);
}
}  // namespace

namespace
{
TEST(PantorhostPad, BadUsageGivesOneLine)
{
  const std::filesystem::path dir =
    std::filesystem::temp_directory_path() / ("pantor-pad-usage-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const struct
  {
    std::string args;
    const char* reason;
  } rows[] = {
    {"pad", "a scene file or --demo"},
    {"pad --demo nowhere", "unknown demo \"nowhere\""},
    {"pad --demo fulldome --click 1,2 --double-click", "one gesture"},
    {"pad --demo fulldome --click 12", "expected X,Y"},
    {"pad --demo fulldome --drag 1,2:3", "expected X1,Y1:X2,Y2"},
    {"pad --demo fulldome -o " + (dir / "pad.jpg").string(), "a .png file"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.args);
    const HostRun r = RunPantorhost(row.args, (dir / "stderr.txt").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
    EXPECT_TRUE(r.out.empty());
  }
  std::filesystem::remove_all(dir);
}
}  // namespace
