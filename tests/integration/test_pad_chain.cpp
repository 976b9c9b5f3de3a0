// The pad and the camera tag together: a gesture on the tag's XY pad becomes the tag's viewing direction, a
// double click resets it; pantorhost pad shows the same.
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "test_folder.h"
#include "host_gui.h"
#include "pantorhost_run.h"
#include "tagged_camera_scene.h"
#include "tpantortag.h"

namespace
{
using Points = std::vector<std::pair<Int32, Int32>>;

// Fixture built on TaggedCameraScene, whose Tag() and tag give the camera tag that each test
// points the pad at; view holds the one pad view that is open at a time.
class PadChainTest : public TaggedCameraScene
{
protected:
  void TearDown() override
  {
    // Releases the pad view before the base class tears down the scene, so the view is gone before
    // the tag it was opened on.
    view.reset();
    TaggedCameraScene::TearDown();
  }

  // The tag on a projection, its pad on the matching map at the centre, shown with the XY pad.
  void Show(Int32 projection, bool fulldome)
  {
    Tag().SetInt32(PANTORTAG_PROJECTION, projection);
    Tag().SetInt32(PANTORTAG_FISHEYE_FULLDOME, fulldome ? 1 : 0);
    Tag().SetFloat(PANTORTAG_FISHEYE_FOV, PI);
    // Each run starts from the pad's centre (0.5, 0.5). The z is 1.0 only for projection 1, which
    // matches the z of the fisheye and fulldome reset points in DoubleClickResetsTheDirection.
    Tag().SetVector(PANTORTAG_STEREO_DIRECTION_PAD, Vector(0.5, 0.5, projection == 1 ? 1.0 : 0.0));
    BaseContainer element;
    element.SetInt32(DESC_CUSTOMGUI, CUSTOMGUI_XYPAD);
    std::string error;
    // The element container asks for the XY pad custom GUI on the pad parameter. On failure the
    // view is null and error holds the reason, which the assertion prints.
    view = hostrt::ShowCustomGui(tag, DescID(PANTORTAG_STEREO_DIRECTION_PAD), element, &error);
    ASSERT_NE(view, nullptr) << error;
  }

  Float Latitude() { return Tag().GetFloat(PANTORTAG_STEREO_DIRECTION_LAT); }
  Float Longitude() { return Tag().GetFloat(PANTORTAG_STEREO_DIRECTION_LON); }

  std::unique_ptr<hostrt::CustomGuiView> view;
};

TEST_F(PadChainTest, DragSetsTheTagsDirection)
{
  const struct
  {
    const char* name;
    Int32 projection;
    bool fulldome;
    // The panorama pad is 200 x 100 and the fisheye pad 100 x 100. So the panorama end (150, 50)
    // is the pad point (0.75, 0.5), which gives longitude PI05. The fulldome's bottom centre (0.5,
    // 1) gives latitude 0 and longitude 0.
    std::pair<Int32, Int32> end;  // where the drag from the pad's centre ends, in pad pixels
    Float latitude, longitude;
  } rows[] = {
    {"panorama, centre", 0, false, {100, 50}, 0.0, 0.0},
    {"panorama, (0.75, 0.5)", 0, false, {150, 50}, 0.0, PI05},
    {"panorama, top (0.5, 0)", 0, false, {100, 0}, PI05, 0.0},
    {"panorama, left edge (0, 0.5)", 0, false, {0, 50}, 0.0, PI},
    {"fisheye, centre", 1, false, {50, 50}, 0.0, 0.0},
    {"fisheye, right edge (1, 0.5)", 1, false, {100, 50}, 0.0, PI05},
    {"fulldome, centre", 1, true, {50, 50}, PI05, 0.0},
    {"fulldome, bottom centre (0.5, 1)", 1, true, {50, 100}, 0.0, 0.0},
    {"fulldome, top centre (0.5, 0)", 1, true, {50, 0}, 0.0, PI},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    Show(row.projection, row.fulldome);
    // The start is taken from the view's own size, so one drag start hits the centre of both the
    // 200 x 100 and the 100 x 100 pads.
    const Int32 cx = view->Width() / 2, cy = view->Height() / 2;
    view->Mouse(hostrt::MouseDrag(Points{{cx, cy}, row.end}));
    EXPECT_NEAR(Latitude(), row.latitude, 1e-9);
    EXPECT_NEAR(Longitude(), row.longitude, 1e-9);
    // Drops this row's view before the next Show changes the tag under it.
    view.reset();
  }
}

TEST_F(PadChainTest, DoubleClickResetsTheDirection)
{
  const struct
  {
    const char* name;
    Int32 projection;
    bool fulldome;
    Vector pad;  // the pad after the reset
  } rows[] = {
    {"panorama", 0, false, Vector(0.5, 0.5, 0.0)},
    {"fisheye", 1, false, Vector(0.5, 0.5, 1.0)},
    {"fulldome", 1, true, Vector(0.5, 1.0, 1.0)},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    Show(row.projection, row.fulldome);
    // Moves the direction away from the centre first, so the double click has something to reset.
    // y = 50 is the centre height of both pad sizes.
    view->Mouse(hostrt::MouseDrag(Points{{view->Width() / 2, 50}, {10, 40}}));
    view->Mouse(hostrt::MouseDoubleClick(30, 30));
    EXPECT_EQ(Latitude(), 0.0);
    EXPECT_EQ(Longitude(), 0.0);
    // The fulldome resets to (0.5, 1), its bottom centre, which the drag table maps to latitude 0
    // and longitude 0, as the two checks above require.
    EXPECT_EQ(Tag().GetVector(PANTORTAG_STEREO_DIRECTION_PAD), row.pad);
    // The view shows the tag's reset point once it shows the parameter again.
    view->Update();
    // Without the Update above, this would compare the view's own held value, not the tag's reset
    // point.
    EXPECT_EQ(view->Value().GetVector(), row.pad);
    view.reset();
  }
}

class PantorhostPadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = FreshTestFolder("pantor-pad");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
};

TEST_F(PantorhostPadTest, DragPrintsActionsAndDirectionAndDrawsThePad)
{
  const std::string png = (dir / "pad.png").string();
  // The path is single-quoted for the shell. The drag repeats the panorama row (150, 50), so the
  // printed action holds (0.75, 0.5) and the longitude is PI05.
  const HostRun r = RunPantorhost("pad --demo panorama --drag 100,50:150,50 -o '" + png + "'", (dir / "stderr.txt").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("200 x 100"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("action 2: parameter 1053 := (0.75, 0.5, 0)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("longitude: 1.57079633"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(png));
  // A pad-before.png appears in the folder beside the -o file.
  EXPECT_TRUE(std::filesystem::exists(dir / "pad-before.png"));

  const HostRun reset = RunPantorhost("pad --demo fulldome --double-click", (dir / "stderr.txt").string());
  ASSERT_EQ(reset.status, 0) << reset.err;
  // The reset run has no -o, and it prints the fulldome reset point (0.5, 1, 1) that the fixture
  // tests also expect.
  EXPECT_NE(reset.out.find("action 1: parameter 1053 := (-1, -1, 1)"), std::string::npos) << reset.out;
  EXPECT_NE(reset.out.find("pad: (0.5, 1, 1)"), std::string::npos) << reset.out;
}
}  // namespace
