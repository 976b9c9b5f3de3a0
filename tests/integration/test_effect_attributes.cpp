// The render effect in the attribute view: hiding, opening, enabling, the bitmap buttons and their pictures,
// the web page, the reactions after a parameter was set and the render notification.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Pantor360CamVP.h"
#include "host_shell.h"
#include "tagged_camera_scene.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace fs = std::filesystem;

namespace
{
std::string Folder(int version)
{
  // Builds the plug-in folder for a host version under PANTOR_PLUGINS_DIR; for example, 23 gives
  // "<dir>/pantor360camr23". The tests use the folders for 20, 21 and 23.
  return std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr" + std::to_string(version);
}

// The address the plug-in keeps for its product page, read from its string resource.
std::string ProductPage()
{
  std::ifstream in(Folder(23) + "/res/strings.json");
  // Looks up the key that is the decimal text of IDS_PRODUCT_WEBPAGE under "strings". With
  // nlohmann::json, a missing or malformed file makes parse throw. A missing key reads as null, so
  // get<std::string> throws.
  return nlohmann::json::parse(in)["strings"][std::to_string(IDS_PRODUCT_WEBPAGE)].get<std::string>();
}

using Bitmap = std::unique_ptr<BaseBitmap, void (*)(BaseBitmap*)>;
Bitmap Own(BaseBitmap* bmp)
{
  // The deleter calls BaseBitmap::Free once, when the Bitmap goes out of scope. A null pointer
  // gives an empty Bitmap, and unique_ptr never calls the deleter on null.
  return Bitmap(bmp, [](BaseBitmap* b) { BaseBitmap::Free(b); });
}

// A picture read from a plug-in folder's res/ the way the effect reads it; empty when it is missing.
Bitmap ResPicture(const std::string& folder, const std::string& file)
{
  Bitmap bmp = Own(BaseBitmap::Alloc());
  // The result of Init is not checked, so a file that cannot be read still yields a non-null
  // Bitmap.
  bmp->Init(Filename((folder + "/res/" + file).c_str()));
  return bmp;
}

// Same size, colours and alpha.
::testing::AssertionResult SamePicture(const BaseBitmap& a, const BaseBitmap& b)
{
  // Sizes are compared first so the pixel loop never reads past the smaller picture. The failure
  // message prints both sizes as width x height.
  if (a.GetBw() != b.GetBw() || a.GetBh() != b.GetBh())
    return ::testing::AssertionFailure() << a.GetBw() << "x" << a.GetBh() << " vs " << b.GetBw() << "x" << b.GetBh();
  for (Int32 y = 0; y < a.GetBh(); ++y)
    for (Int32 x = 0; x < a.GetBw(); ++x)
    {
      // Alpha starts at 255, so a picture without an internal alpha channel compares as fully
      // opaque. For example, a picture whose alpha is 255 everywhere equals the same colours with
      // no channel.
      UInt16 ca[3], cb[3], aa = 255, ab = 255;
      a.GetPixel(x, y, &ca[0], &ca[1], &ca[2]);
      b.GetPixel(x, y, &cb[0], &cb[1], &cb[2]);
      if (a.GetInternalChannel())
        a.GetAlphaPixel(a.GetInternalChannel(), x, y, &aa);
      if (b.GetInternalChannel())
        b.GetAlphaPixel(b.GetInternalChannel(), x, y, &ab);
      // Stops at the first differing pixel and reports its coordinates, so later differences are
      // not listed.
      if (ca[0] != cb[0] || ca[1] != cb[1] || ca[2] != cb[2] || aa != ab)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
    }
  return ::testing::AssertionSuccess();
}

// The editor-preview flag. The object's type information lives in the module, so the sanitizer's dynamic
// type check cannot see it from here.
__attribute__((no_sanitize("vptr"))) Bool EditorPreview(BaseVideoPost* vp)
{
  // The static_cast relies on vp's node data being a Pantor360CamVP. The only caller passes the
  // fixture's effect.
  return static_cast<const Pantor360CamVP*>(vp->GetNodeData())->editorPreview;
}

// The file of the face picture a grid cell shows: '-' the cell without a face, a face letter its image.
std::string FaceFile(char cell)
{
  // For example, 'U' gives "cubemap_U.png" and '-' gives "cubemap_none.png".
  return cell == '-' ? "cubemap_none.png" : std::string("cubemap_") + cell + ".png";
}

// One integer parameter id with the value to store. Rows that hold several Settings apply them in
// order.
struct Setting
{
  Int32 id;
  Int32 value;
};

// Uses the effect, tag, doc, Effect() and Tag() that TaggedCameraScene provides, and adds helpers
// that read the effect's description, enabling and button pictures and set its parameters.
class EffectAttributes : public TaggedCameraScene
{
protected:
  void SetUp() override
  {
    TaggedCameraScene::SetUp();
    // Addresses go to a program that does nothing, never to a browser
    hostrt::SetOpener("true");
    // Cleared so that each test's OpenedItems starts empty; the tests below compare it against
    // exactly one expected entry.
    hostrt::ClearOpenedItems();
  }
  void TearDown() override
  {
    // The opener is reset before the base scene is torn down.
    hostrt::SetOpener("");
    TaggedCameraScene::TearDown();
  }

  // Owns one Description for as long as the Desc lives. Describe returns it in a unique_ptr, so
  // the Description is freed when the test's pointer goes.
  struct Desc
  {
    Description* d = Description::Alloc();
    ~Desc() { Description::Free(d); }
    const BaseContainer& operator[](Int32 id) const
    {
      const BaseContainer* element = d->GetParameterI(DescID(id), nullptr);
      // A missing element records a non-fatal failure naming the id and then falls back to a
      // shared empty container. Callers such as Hidden then read default values instead of
      // dereferencing null.
      EXPECT_NE(element, nullptr) << id;
      static const BaseContainer none;
      return element ? *element : none;
    }
    // When DESC_HIDE is absent this reads false, meaning the element is shown.
    Bool Hidden(Int32 id) const { return (*this)[id].GetBool(DESC_HIDE); }
  };
  std::unique_ptr<Desc> Describe()
  {
    auto desc = std::make_unique<Desc>();
    // A failed fill is recorded, but the Desc is still returned, so the test goes on with whatever
    // the description holds.
    EXPECT_TRUE(hostrt::GetNodeDescription(effect, desc->d));
    return desc;
  }

  Bool Enabled(Int32 id)
  {
    // Asks the node data directly and passes an empty GeData. The answer therefore comes only from
    // what the effect has stored, not from a value handed in.
    return effect->GetNodeData()->GetDEnabling(effect, DescID(id), GeData(), DESCFLAGS_ENABLE::NONE, nullptr);
  }

  void Set(Int32 id, Int32 value, DESCFLAGS_SET flags = DESCFLAGS_SET::NONE)
  {
    // Unlike writing into Effect() directly, this goes through SetParameter with the given flags.
    // The tests below use this path when the effect's own reactions must run.
    effect->SetParameter(DescID(id), GeData(value), flags);
  }

  Bitmap Picture(Int32 id)
  {
    DescriptionGetBitmap request;
    request._descId = DescID(id);
    // Asks the effect for a button's picture by message. Picture returns null when the effect
    // leaves _bmp unset; the check past the grid's last id relies on this.
    effect->Message(MSG_DESCRIPTION_GETBITMAP, &request);
    return Own(request._bmp);
  }

  // Checks the preview against the expected rows of the grid (face letters, '-' for the cell without a
  // face): rows beyond them hidden, cells beyond them empty, the others the effect's face pictures.
  void ExpectPreview(const std::vector<std::string>& rows)
  {
    const auto desc = Describe();
    // The grid has 6 by 6 buttons with consecutive ids in row-major order, so id = FIRST + r*6 +
    // c. For example, row 2, column 1 is FIRST+13.
    for (Int32 r = 0; r < 6; ++r)
      for (Int32 c = 0; c < 6; ++c)
      {
        const Int32 id = PANTOR360CAM_GRID_FIRST + r * 6 + c;
        SCOPED_TRACE("row " + std::to_string(r) + ", column " + std::to_string(c));
        // With {"-U--", "LFRB", "-D--"}, rows 3 to 5 must be hidden and row 0, columns 4 and 5,
        // must give empty pictures.
        EXPECT_EQ(desc->Hidden(id), r >= Int32(rows.size()));
        const Bitmap picture = Picture(id);
        // ASSERT ends the whole ExpectPreview call at the first null picture, so later cells are
        // not checked.
        ASSERT_NE(picture, nullptr);
        if (r < Int32(rows.size()) && c < Int32(rows[r].size()))
          EXPECT_TRUE(SamePicture(*picture, *ResPicture(Folder(23), FaceFile(rows[r][c]))));
        else
          EXPECT_TRUE(picture->IsEmpty());
      }
  }
};

// ---------------------------------------------------------------------------------------------------

struct HidingRow
{
  Setting setting;
  // Any id in the followers that is not listed here must be hidden.
  std::set<Int32> shown;  // of the mode sections and the layout settings
};

TEST_F(EffectAttributes, ModeSectionsAndLayoutSettingsShowOnlyWhatApplies)
{
  // The seven ids whose visibility each row checks.
  const std::vector<Int32> followers = {PANTOR360CAM_GROUP_SINGLE_EYE, PANTOR360CAM_GROUP_ANAGLYPH,
                                        PANTOR360CAM_GROUP_SIDE_BY_SIDE, PANTOR360CAM_GROUP_INTERLACED,
                                        PANTOR360CAM_CUBEMAP_SINGLE_FACE, PANTOR360CAM_CUBEMAP_CROSS_ROTATION,
                                        PANTOR360CAM_GROUP_CUBEMAP_CELLS};
  // Each row changes one setting of a new effect (stereo mode 0, layout 0)
  const HidingRow rows[] = {
    {{PANTOR360CAM_STEREO_MODE, 0}, {PANTOR360CAM_GROUP_ANAGLYPH, PANTOR360CAM_CUBEMAP_CROSS_ROTATION}},
    {{PANTOR360CAM_STEREO_MODE, 1}, {PANTOR360CAM_GROUP_SIDE_BY_SIDE, PANTOR360CAM_CUBEMAP_CROSS_ROTATION}},
    {{PANTOR360CAM_STEREO_MODE, 2}, {PANTOR360CAM_GROUP_INTERLACED, PANTOR360CAM_CUBEMAP_CROSS_ROTATION}},
    {{PANTOR360CAM_STEREO_MODE, 3}, {PANTOR360CAM_GROUP_SINGLE_EYE, PANTOR360CAM_CUBEMAP_CROSS_ROTATION}},
    {{PANTOR360CAM_STEREO_MODE, 7}, {PANTOR360CAM_CUBEMAP_CROSS_ROTATION}},
    {{PANTOR360CAM_CUBEMAP_LAYOUT, 1}, {PANTOR360CAM_GROUP_ANAGLYPH, PANTOR360CAM_CUBEMAP_CROSS_ROTATION}},
    {{PANTOR360CAM_CUBEMAP_LAYOUT, 2}, {PANTOR360CAM_GROUP_ANAGLYPH, PANTOR360CAM_GROUP_CUBEMAP_CELLS}},
    {{PANTOR360CAM_CUBEMAP_LAYOUT, 5}, {PANTOR360CAM_GROUP_ANAGLYPH, PANTOR360CAM_GROUP_CUBEMAP_CELLS}},
    {{PANTOR360CAM_CUBEMAP_LAYOUT, 6}, {PANTOR360CAM_GROUP_ANAGLYPH, PANTOR360CAM_CUBEMAP_SINGLE_FACE}},
    {{PANTOR360CAM_CUBEMAP_LAYOUT, 7}, {PANTOR360CAM_GROUP_ANAGLYPH}},
    {{PANTOR360CAM_CUBEMAP_LAYOUT, -1}, {PANTOR360CAM_GROUP_ANAGLYPH}},
  };
  for (const HidingRow& row : rows)
  {
    SCOPED_TRACE(std::to_string(row.setting.id) + " = " + std::to_string(row.setting.value));
    // Both settings are reset to 0 before each row, so a row never sees an earlier row's value.
    // They are written straight into the container, so the description reflects only stored
    // values.
    Effect().SetInt32(PANTOR360CAM_STEREO_MODE, 0);
    Effect().SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, 0);
    // For example, {LAYOUT, 2} leaves stereo mode 0, so the anaglyph group shows, the cross
    // rotation hides and the cells group shows.
    Effect().SetInt32(row.setting.id, row.setting.value);
    const auto desc = Describe();
    for (Int32 id : followers)
      EXPECT_EQ(desc->Hidden(id), row.shown.count(id) == 0) << id;
    // The hidden element stays hidden in every row.
    EXPECT_TRUE(desc->Hidden(PANTOR360CAM_HIDDEN_ELEMENT));
  }
}

struct EnablingRow
{
  // Applied in order onto a copy of a new effect's container.
  std::vector<Setting> settings;  // on top of a new effect's
  Int32 id;
  Bool enabled;
};

TEST_F(EffectAttributes, EnablingFollowsTheSettings)
{
  const EnablingRow rows[] = {
    {{}, PANTOR360CAM_MASK_FILE, false},
    {{{PANTOR360CAM_MASK, 1}}, PANTOR360CAM_MASK_FILE, true},
    {{}, PANTOR360CAM_OVERLAY_TIME, false},
    {{{PANTOR360CAM_OVERLAY, 1}}, PANTOR360CAM_OVERLAY_TIME, true},
    {{{PANTOR360CAM_OVERLAY, 1}}, PANTOR360CAM_LOGO, true},
    {{{PANTOR360CAM_OVERLAY, 1}, {PANTOR360CAM_OVERLAY_CREDITS, 0}}, PANTOR360CAM_CREDITS_TEXT, false},
    {{{PANTOR360CAM_OVERLAY, 1}}, PANTOR360CAM_CREDITS_TEXT, true},
    {{{PANTOR360CAM_OVERLAY, 1}, {PANTOR360CAM_OVERLAY_CREDITS, 0}}, PANTOR360CAM_CREDITS_SCALE, true},
    {{{PANTOR360CAM_LOGO, 1}}, PANTOR360CAM_LOGO_FILE, true},
    {{{PANTOR360CAM_LOGO, 2}}, PANTOR360CAM_LOGO_FILE, false},
    {{}, PANTOR360CAM_SHARED_VALUE, false},
    {{{PANTOR360CAM_SHARED_SWITCH, 1}}, PANTOR360CAM_SHARED_VALUE, true},
    {{{PANTOR360CAM_STEREO_MODE, 3}}, PANTOR360CAM_STEREO_SWAP_EYES, false},
    {{{PANTOR360CAM_STEREO_MODE, 3}}, PANTOR360CAM_SINGLE_EYE, true},
    {{{PANTOR360CAM_STEREO_MODE, 2}}, PANTOR360CAM_STEREO_SWAP_EYES, true},
    {{{PANTOR360CAM_STEREO_MODE, 2}}, PANTOR360CAM_SINGLE_EYE, false},
    {{}, PANTOR360CAM_ANAGLYPH_METHOD, true},
    {{{PANTOR360CAM_STEREO_MODE, 1}}, PANTOR360CAM_ANAGLYPH_METHOD, false},
    {{{PANTOR360CAM_ANAGLYPH_METHOD, 1}}, PANTOR360CAM_ANAGLYPH_SCHEME, false},
    {{{PANTOR360CAM_ANAGLYPH_METHOD, 1}}, PANTOR360CAM_ANAGLYPH_GAMMA, true},  // the scheme is still 3
    {{{PANTOR360CAM_ANAGLYPH_SCHEME, 2}}, PANTOR360CAM_ANAGLYPH_GAMMA, false},
    {{{PANTOR360CAM_STEREO_MODE, 1}}, PANTOR360CAM_SIDE_BY_SIDE_LAYOUT, true},
    {{{PANTOR360CAM_STEREO_MODE, 1}}, PANTOR360CAM_FLIP_RIGHT_Y, true},
    {{{PANTOR360CAM_STEREO_MODE, 2}}, PANTOR360CAM_SIDE_BY_SIDE_LAYOUT, true},
    {{{PANTOR360CAM_STEREO_MODE, 2}}, PANTOR360CAM_FLIP_LEFT_X, false},
    {{{PANTOR360CAM_STEREO_MODE, 2}}, PANTOR360CAM_INTERLACE, true},
    {{}, PANTOR360CAM_INTERLACE, false},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, 6}}, PANTOR360CAM_CUBEMAP_SINGLE_FACE, true},
    {{}, PANTOR360CAM_CUBEMAP_SINGLE_FACE, false},
    {{}, PANTOR360CAM_CUBEMAP_CROSS_ROTATION, true},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, 1}}, PANTOR360CAM_CUBEMAP_CROSS_ROTATION, true},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, 2}}, PANTOR360CAM_CUBEMAP_CROSS_ROTATION, false},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, -1}}, PANTOR360CAM_CUBEMAP_CROSS_ROTATION, false},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, 2}}, PANTOR360CAM_CUBEMAP_CELL1, true},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, 5}}, PANTOR360CAM_CUBEMAP_CELL6, true},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, 6}}, PANTOR360CAM_CUBEMAP_CELL3, false},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, -1}}, PANTOR360CAM_CUBEMAP_CELL3, false},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, -3}}, PANTOR360CAM_CUBEMAP_CELL3, false},
    {{{PANTOR360CAM_OVERLAY, 1}, {PANTOR360CAM_OVERLAY_TIME, 0}}, PANTOR360CAM_TIME_OFFSET, true},
    {{{PANTOR360CAM_OVERLAY, 1}, {PANTOR360CAM_OVERLAY_TIME, 0}, {PANTOR360CAM_OVERLAY_FRAME, 0}},
     PANTOR360CAM_TIME_OFFSET, false},
    {{}, PANTOR360CAM_TIME_OFFSET, false},
    {{}, PANTOR360CAM_MASK, true},
  };
  // Copied once, before any row runs, and restored before each row so settings never carry over
  // between rows.
  BaseContainer defaults = Effect();
  for (const EnablingRow& row : rows)
  {
    SCOPED_TRACE(row.id);
    Effect() = defaults;
    for (const Setting& s : row.settings)
      Effect().SetInt32(s.id, s.value);
    // For example, the mask file is disabled by default and enabled once MASK is 1.
    EXPECT_EQ(Enabled(row.id), row.enabled);
  }
}

struct ProjectionRow
{
  Int32 projection;
  // Passed to SetStereo; the expected open state of the stereo group equals it.
  Bool stereo;  // of the render settings
  Bool fisheyeOpen, cubemapOpen, shiftEnabled;
};

TEST_F(EffectAttributes, TagProjectionOpensItsGroupAndDisablesTheFisheyeShift)
{
  const ProjectionRow rows[] = {
    {PANTORTAG_PROJECTION_FISHEYE, false, true, false, false},
    {PANTORTAG_PROJECTION_CUBEMAP, true, false, true, true},
    {PANTORTAG_PROJECTION_PANORAMA, false, false, false, true},
  };
  for (const ProjectionRow& row : rows)
  {
    SCOPED_TRACE(row.projection);
    // Each row sets the tag's projection and the render stereo before the description is read
    // again.
    Tag().SetInt32(PANTORTAG_PROJECTION, row.projection);
    SetStereo(row.stereo);
    const auto desc = Describe();
    // A group's DESC_DEFAULT is read as whether it starts open. For the cubemap row: cubemap open,
    // fisheye closed, stereo open because stereo is true, and the shift enabled.
    EXPECT_EQ((*desc)[PANTOR360CAM_GROUP_FISHEYE].GetBool(DESC_DEFAULT), row.fisheyeOpen);
    EXPECT_EQ((*desc)[PANTOR360CAM_GROUP_CUBEMAP].GetBool(DESC_DEFAULT), row.cubemapOpen);
    EXPECT_EQ((*desc)[PANTOR360CAM_GROUP_STEREO].GetBool(DESC_DEFAULT), row.stereo);
    EXPECT_EQ(Enabled(PANTOR360CAM_STEREO_SHIFT), row.shiftEnabled);
  }

  // Without a tagged camera the groups keep the resource's setting and the shift is enabled
  Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_FISHEYE);
  // After this the tag is gone; the rest of the test works only with the effect.
  tag->Remove();
  BaseTag::Free(tag);
  const auto desc = Describe();
  for (Int32 group : {PANTOR360CAM_GROUP_FISHEYE, PANTOR360CAM_GROUP_CUBEMAP, PANTOR360CAM_GROUP_STEREO})
    EXPECT_EQ((*desc)[group].GetDataPointer(DESC_DEFAULT), nullptr) << group;
  EXPECT_TRUE(Enabled(PANTOR360CAM_STEREO_SHIFT));
  // No expectation follows; the step runs the stereo-mode reaction through SetParameter with no
  // tag in the scene.
  Set(PANTOR360CAM_STEREO_MODE, 1);  // no tag to tell
}

TEST_F(EffectAttributes, PreviewShowsTheLayoutsFacePictures)
{
  // Set as the view sets them, so the preview is rebuilt by the effect's own reaction
  Set(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_STRIP_VERTICAL);
  // The vertical strip puts one face in each of six rows, so no row is hidden.
  ExpectPreview({"R", "L", "U", "D", "F", "B"});
  Set(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_SINGLE_FACE);
  ExpectPreview({"F"});
  Set(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL);
  // In the horizontal cross, up and down sit in column 1, above and below front.
  ExpectPreview({"-U--", "LFRB", "-D--"});

  // A cell, face or rotation change shows at once
  Set(PANTOR360CAM_CUBEMAP_CROSS_ROTATION, 0);
  // With rotation 0, the vertical bar of the cross moves to column 0 and the faces on the middle
  // row change order.
  ExpectPreview({"U---", "FRBL", "D---"});
  Set(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_STRIP_HORIZONTAL);
  Set(PANTOR360CAM_CUBEMAP_CELL3, PANTOR360CAM_FACE_NONE);
  Set(PANTOR360CAM_CUBEMAP_CELL6, PANTOR360CAM_FACE_FRONT);
  // Cells 1, 2, 4 and 5 keep the strip's faces. Cell 3 shows the no-face picture and cell 6 shows
  // front, so a face may appear twice.
  ExpectPreview({"RL-DFF"});
  Set(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_SINGLE_FACE);
  Set(PANTOR360CAM_CUBEMAP_SINGLE_FACE, PANTOR360CAM_FACE_UP);
  // In the single-face layout the one cell follows SINGLE_FACE.
  ExpectPreview({"U"});
}

TEST_F(EffectAttributes, ALoadedDocumentShowsItsStoredLayout)
{
  const struct
  {
    std::vector<Setting> stored;
    std::vector<std::string> rows;
  } cases[] = {
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_STRIP_VERTICAL}}, {"R", "L", "U", "D", "F", "B"}},
    {{{PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_SINGLE_FACE},
      {PANTOR360CAM_CUBEMAP_SINGLE_FACE, PANTOR360CAM_FACE_UP}},
     {"U"}},
  };
  // The file name carries the process id, so concurrent runs do not write the same file.
  const fs::path file = fs::temp_directory_path() / ("pantor-layout-" + std::to_string(::getpid()) + ".json");
  // Keeps the first effect, because effect is repointed at the loaded document's effect on each
  // pass. The stored values are always written into built.
  BaseVideoPost* const built = effect;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.rows.size());
    // Stored straight into the container, as a file holds them: no reaction has run
    for (const Setting& s : c.stored)
      built->GetDataInstance()->SetInt32(s.id, s.value);
    std::string error;
    ASSERT_TRUE(hostrt::SaveSceneFile(doc, file.string(), &error)) << error;
    BaseDocument* loaded = hostrt::LoadSceneFile(file.string(), &error);
    ASSERT_NE(loaded, nullptr) << error;
    InsertBaseDocument(loaded);
    // Takes the first video post of the loaded document's active render data as the effect to
    // check.
    effect = loaded->GetActiveRenderData()->GetFirstVideoPost();
    ASSERT_NE(effect, nullptr);
    ExpectPreview(c.rows);
  }
  fs::remove(file);
}

TEST_F(EffectAttributes, OutOfRangeLayoutsAndFacesGiveEmptyPictures)
{
  // 7, -1 and 1<<30 lie outside the layouts. Each must hide all six rows and give every cell an
  // empty picture.
  for (Int32 layout : {7, -1, 1 << 30})
  {
    SCOPED_TRACE(layout);
    Set(PANTOR360CAM_CUBEMAP_LAYOUT, layout);
    ExpectPreview({});
  }
  // Cells take any number; only the six faces and "no face" have pictures
  Set(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_STRIP_HORIZONTAL);
  Set(PANTOR360CAM_CUBEMAP_CELL1, 6);
  Set(PANTOR360CAM_CUBEMAP_CELL2, -7);
  // Cells 1 to 3 get 6, -7 and 1<<30. Cell 4 keeps its strip face, so its picture must not be
  // empty.
  Set(PANTOR360CAM_CUBEMAP_CELL3, 1 << 30);
  for (Int32 c = 0; c < 3; ++c)
    EXPECT_TRUE(Picture(PANTOR360CAM_GRID_FIRST + c)->IsEmpty()) << c;
  EXPECT_FALSE(Picture(PANTOR360CAM_GRID_FIRST + 3)->IsEmpty());
  // One past the 36 grid buttons, the effect gives no bitmap, so Picture returns null.
  EXPECT_EQ(Picture(PANTOR360CAM_GRID_LAST + 1), nullptr);  // not a button of the effect
}

struct ReactionRow
{
  Int32 id;
  Int32 value;
  // Whether the tag's description dirty count, the effect's own description dirty count and the
  // host's event count must rise after the Set.
  Bool tagDescription, ownDescription, event;
};

TEST_F(EffectAttributes, ParameterChangesMarkWhatShowsThem)
{
  const ReactionRow rows[] = {
    {PANTOR360CAM_STEREO_MODE, 1, true, false, false},
    {PANTOR360CAM_SIDE_BY_SIDE_LAYOUT, 1, true, false, false},
    {PANTOR360CAM_CUBEMAP_LAYOUT, 2, true, true, false},
    {PANTOR360CAM_CUBEMAP_SINGLE_FACE, 3, false, true, true},
    {PANTOR360CAM_CUBEMAP_CELL4, 5, false, true, true},
    {PANTOR360CAM_CUBEMAP_CROSS_ROTATION, 2, false, true, true},
    {PANTOR360CAM_SHARED_SWITCH, 1, false, false, true},
    {PANTOR360CAM_SHARED_VALUE, 4, false, false, true},
    {PANTOR360CAM_MASK, 1, false, false, false},
  };
  for (const ReactionRow& row : rows)
  {
    SCOPED_TRACE(row.id);
    // Counts are read before each Set, and only an increase counts. For example, a layout change
    // marks both descriptions but sends no event, while a cell change marks the effect and sends
    // an event.
    const UInt32 tagDirty = tag->GetDirty(DIRTYFLAGS::DESCRIPTION);
    const UInt32 ownDirty = effect->GetDirty(DIRTYFLAGS::DESCRIPTION);
    const Int32 events = hostrt::EventCount();
    Set(row.id, row.value);
    EXPECT_EQ(tag->GetDirty(DIRTYFLAGS::DESCRIPTION) > tagDirty, row.tagDescription);
    EXPECT_EQ(effect->GetDirty(DIRTYFLAGS::DESCRIPTION) > ownDirty, row.ownDescription);
    EXPECT_EQ(hostrt::EventCount() > events, row.event);
  }
}

// What the tag's view shows after the stereo mode changed: its stereo aspect text is computed anew when the
// view, marked changed, is built again.
TEST_F(EffectAttributes, TagAspectTextFollowsTheStereoMode)
{
  SetStereo(true);
  // Builds the tag's description afresh on each call and reads the label's short name. It returns
  // "(none)" when the label is absent, so a failure shows text instead of dereferencing null.
  const auto stereoText = [this] {
    AutoAlloc<Description> description;
    EXPECT_TRUE(hostrt::GetNodeDescription(tag, description));
    const BaseContainer* label = description->GetParameterI(DescID(PANTORTAG_RATIO_STEREO_LABEL));
    return label ? label->GetString(DESC_SHORT_NAME).GetStd() : std::string("(none)");
  };
  Set(PANTOR360CAM_STEREO_MODE, PANTOR360CAM_STEREO_ANAGLYPH);
  EXPECT_EQ(stereoText(), "1:1 (merged)");
  Set(PANTOR360CAM_STEREO_MODE, PANTOR360CAM_STEREO_SIDE_BY_SIDE);
  EXPECT_EQ(stereoText(), "2:1 (horizontal)");
  Set(PANTOR360CAM_SIDE_BY_SIDE_LAYOUT, PANTOR360CAM_SIDE_BY_SIDE_VERTICAL);
  EXPECT_EQ(stereoText(), "1:2 (vertical)");
}

TEST_F(EffectAttributes, HeaderClickAndWebsiteButtonOpenTheProductPage)
{
  const std::string page = ProductPage();
  // rfind from position 0 tests only the prefix.
  ASSERT_EQ(page.rfind("https://", 0), 0u) << page;

  // A value set by a script opens nothing; a click in the view does
  Set(PANTOR360CAM_HEADER, 0);
  EXPECT_TRUE(hostrt::OpenedItems().empty());
  Set(PANTOR360CAM_HEADER, 0, DESCFLAGS_SET::USERINTERACTION);
  // Each opened item is an argument list, so one click must give exactly one list holding the
  // page.
  EXPECT_EQ(hostrt::OpenedItems(), (std::vector<std::vector<std::string>>{{page}}));

  hostrt::ClearOpenedItems();
  // A command for any other id must open nothing; the website command opens the page.
  DescriptionCommand other{DescID(PANTOR360CAM_CUBEMAP_LAYOUT)};
  effect->Message(MSG_DESCRIPTION_COMMAND, &other);
  EXPECT_TRUE(hostrt::OpenedItems().empty());
  DescriptionCommand website{DescID(PANTOR360CAM_WEBSITE)};
  effect->Message(MSG_DESCRIPTION_COMMAND, &website);
  EXPECT_EQ(hostrt::OpenedItems(), (std::vector<std::vector<std::string>>{{page}}));
}

TEST_F(EffectAttributes, ButtonsAreBitmapButtonsOfTheEffectAndTheVersionIsText)
{
  // The header and the first and last grid buttons are checked. Each value must be a bitmap button
  // whose node is the effect and whose first id is the button's own, so its bitmap requests come
  // back to the effect.
  for (Int32 id : {Int32(PANTOR360CAM_HEADER), Int32(PANTOR360CAM_GRID_FIRST), Int32(PANTOR360CAM_GRID_LAST)})
  {
    GeData value;
    ASSERT_TRUE(effect->GetParameter(DescID(id), value, DESCFLAGS_GET::NONE));
    const auto* button = value.GetCustomDataType<BitmapButtonStruct>(CUSTOMDATATYPE_BITMAPBUTTON);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->node, effect);
    EXPECT_EQ(button->id[0].id, id);
  }
  GeData version;
  // The version parameter is plain text, not a bitmap button.
  ASSERT_TRUE(effect->GetParameter(DescID(PANTOR360CAM_VERSION), version, DESCFLAGS_GET::NONE));
  EXPECT_EQ(version.GetString().GetStd(), "Version 2.2.1 build 008");
}

TEST_F(EffectAttributes, EditorPreviewFlagFollowsTheRenderNotifications)
{
  struct Note
  {
    Bool start, external, preview;
  };
  // The flag must be true only after a start that is not external. Each note's expected value
  // depends on that note alone, so a run of starts and ends in any order gives the same answers.
  for (const Note& n : {Note{true, false, true}, Note{false, false, false}, Note{true, false, true},
                        Note{true, true, false}, Note{true, false, true}, Note{false, true, false}})
  {
    RenderNotificationData data;
    data.doc = doc;
    data.start = n.start;
    data.external = n.external;
    effect->Message(MSG_MULTI_RENDERNOTIFICATION, &data);
    EXPECT_EQ(EditorPreview(effect), n.preview) << n.start << n.external;
  }
}

// ---------------------------------------------------------------------------------------------------
// The header picture and its size by host version, and pictures that cannot be loaded.

class EffectBuilds : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Documents are reset and modules unloaded, so the next test loads its folder anew.
    hostrt::ResetDocuments(false);
    hostrt::UnloadAll();
  }

  // A new render effect of the folder's module, in a fresh document.
  BaseVideoPost* LoadEffect(const std::string& folder)
  {
    // Loads the folder's module and resets to a fresh document. A load failure is recorded, and
    // Alloc may return null, which each caller checks.
    hostrt::SetConsoleEcho(false);
    std::string error;
    EXPECT_NE(hostrt::LoadPluginFolder(folder, &error), nullptr) << error;
    hostrt::ResetDocuments(true);
    BaseVideoPost* vp = BaseVideoPost::Alloc(ID_PANTOR360CAM);
    if (vp)
      GetActiveDocument()->GetActiveRenderData()->InsertVideoPostLast(vp);
    return vp;
  }

  // The same request as the fixture's Picture, but for any effect.
  static Bitmap Picture(BaseVideoPost* vp, Int32 id)
  {
    DescriptionGetBitmap request;
    request._descId = DescID(id);
    vp->Message(MSG_DESCRIPTION_GETBITMAP, &request);
    return Own(request._bmp);
  }
};

// The parameter is the host version number used to pick the plug-in folder.
class EffectVersions : public EffectBuilds, public ::testing::WithParamInterface<int>
{
};

TEST_P(EffectVersions, HeaderPictureAndSizeFollowTheHostVersion)
{
  const int version = GetParam();
  BaseVideoPost* vp = LoadEffect(Folder(version));
  ASSERT_NE(vp, nullptr);
  const Bitmap header = Picture(vp, PANTOR360CAM_HEADER);
  ASSERT_NE(header, nullptr);
  // Version 23 and later use header2.png and the others header.png. Each is compared with the
  // picture from its own folder.
  EXPECT_TRUE(SamePicture(*header, *ResPicture(Folder(version), version >= 23 ? "header2.png" : "header.png")));

  Description* desc = Description::Alloc();
  ASSERT_TRUE(hostrt::GetNodeDescription(vp, desc));
  const BaseContainer* attributes = desc->GetParameterI(DescID(PANTOR360CAM_HEADER));
  ASSERT_NE(attributes, nullptr);
  // For 23 the forced size must equal the header's width and height; older builds must not set
  // these entries at all.
  if (version >= 23)
  {
    EXPECT_EQ(attributes->GetInt32(BITMAPBUTTON_FORCE_SIZE), header->GetBw());
    EXPECT_EQ(attributes->GetInt32(BITMAPBUTTON_FORCE_SIZE_Y), header->GetBh());
  }
  else
  {
    EXPECT_EQ(attributes->GetDataPointer(BITMAPBUTTON_FORCE_SIZE), nullptr);
    EXPECT_EQ(attributes->GetDataPointer(BITMAPBUTTON_FORCE_SIZE_Y), nullptr);
  }
  Description::Free(desc);
}

// One instance for each plug-in folder: 20, 21 and 23.
INSTANTIATE_TEST_SUITE_P(Builds, EffectVersions, ::testing::Values(20, 21, 23));

TEST_F(EffectBuilds, MissingPicturesGiveEmptyButtons)
{
  // A copy of the plug-in folder without the up face and the header
  const fs::path copy = fs::temp_directory_path() / ("pantor-nopictures-" + std::to_string(::getpid())) / "pantor360camr23";
  // Deleting first clears anything left under the same pid-named directory before the copy is
  // made.
  fs::remove_all(copy.parent_path());
  fs::create_directories(copy.parent_path());
  fs::copy(Folder(23), copy, fs::copy_options::recursive);
  fs::remove(copy / "res" / "cubemap_U.png");
  fs::remove(copy / "res" / "header2.png");

  BaseVideoPost* vp = LoadEffect(copy.string());
  ASSERT_NE(vp, nullptr);
  // Horizontal cross: up in row 0, column 1; front below it
  EXPECT_TRUE(Picture(vp, PANTOR360CAM_HEADER)->IsEmpty());
  // With 6 columns per row, index 1 is row 0, column 1 (up), and index 7 is row 1, column 1
  // (front).
  EXPECT_TRUE(Picture(vp, PANTOR360CAM_GRID_FIRST + 1)->IsEmpty());
  EXPECT_TRUE(SamePicture(*Picture(vp, PANTOR360CAM_GRID_FIRST + 7), *ResPicture(Folder(23), "cubemap_F.png")));
  // Documents are reset and modules unloaded before the copied folder is deleted; TearDown repeats
  // the same two calls.
  hostrt::ResetDocuments(false);
  hostrt::UnloadAll();
  fs::remove_all(copy.parent_path());
}
}  // namespace
