// The host's attribute view of a node, built through the stand-in plug-in module: hiding, enabling and
// values from the node's own operations, a parameter kept by another node, bitmap-button pictures, the
// picture of a group of buttons, and the icon a tag shows.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "c4d.h"
#include "host_attribute_view.h"
#include "host_bitmaps.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "pantor_ids.h"
#include "stand_in_ids.h"

namespace
{
constexpr Int32 kTagId = ID_PANTORTAG;        // the stand-in registers under the camera tag's ID
constexpr Int32 kEffectId = ID_PANTOR360CAM;  // and under the render effect's

class AttributeViewTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    ASSERT_NE(hostrt::LoadPluginFolder(STANDIN_FOLDER, &error), nullptr) << error;
    hostrt::ResetDocuments(true);
    doc = GetActiveDocument();
    effect = BaseVideoPost::Alloc(kEffectId);
    ASSERT_NE(effect, nullptr);
    doc->GetActiveRenderData()->InsertVideoPostLast(effect);
    camera = BaseObject::Alloc(Ocamera);
    doc->InsertObject(camera, nullptr, nullptr);
    tag = BaseTag::Alloc(kTagId);
    ASSERT_NE(tag, nullptr);
    camera->InsertTag(tag);
  }
  // Views hold values and pictures the module made: each test lets go of its views first.
  void TearDown() override
  {
    hostrt::ResetDocuments(false);
    hostrt::UnloadAll();
  }

  static const hostrt::ViewElement& Element(const hostrt::AttributeView& view, Int32 id)
  {
    const hostrt::ViewElement* e = hostrt::FindViewElement(view, id);
    EXPECT_NE(e, nullptr) << id;
    static const hostrt::ViewElement none;
    return e ? *e : none;
  }

  static hostrt::AttributeView View(BaseList2D* node)
  {
    hostrt::AttributeView view;
    std::string error;
    EXPECT_TRUE(hostrt::BuildAttributeView(node, &view, &error)) << error;
    return view;
  }

  BaseDocument* doc = nullptr;
  BaseVideoPost* effect = nullptr;
  BaseObject* camera = nullptr;
  BaseTag* tag = nullptr;
};

TEST_F(AttributeViewTest, HidingEnablingAndValuesComeFromTheNode)
{
  const struct
  {
    bool showExtra;
    Int32 mode;
  } rows[] = {{false, 0}, {true, 0}, {false, 1}, {true, 1}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(std::to_string(row.showExtra) + " " + std::to_string(row.mode));
    tag->SetParameter(DescID(STANDIN_SHOW_EXTRA), GeData(Bool(row.showExtra)), DESCFLAGS_SET::USERINTERACTION);
    tag->SetParameter(DescID(STANDIN_MODE), GeData(row.mode), DESCFLAGS_SET::USERINTERACTION);
    const hostrt::AttributeView view = View(tag);
    EXPECT_EQ(Element(view, STANDIN_EXTRA).hidden, !row.showExtra);
    EXPECT_EQ(Element(view, STANDIN_AMOUNT).enabled, row.mode == 1);
    EXPECT_TRUE(Element(view, STANDIN_EXTRA).enabled);
    EXPECT_EQ(Element(view, STANDIN_MODE).value.GetInt32(), row.mode);
    EXPECT_EQ(Element(view, STANDIN_SHOW_EXTRA).value.GetInt32(), row.showExtra ? 1 : 0);
  }

  // The tree: groups before their elements, in description order, with the resource's labels.
  const hostrt::AttributeView view = View(tag);
  ASSERT_TRUE(view.described);
  EXPECT_EQ(view.elements.front().id, STANDIN_GROUP_MAIN);
  EXPECT_TRUE(view.elements.front().opened);
  EXPECT_EQ(view.elements.back().id, STANDIN_CELL_LAST);
  const hostrt::ViewElement& amount = Element(view, STANDIN_AMOUNT);
  EXPECT_EQ(amount.depth, 1);
  EXPECT_EQ(amount.label, "Amount");
  EXPECT_EQ(amount.name, "Fancy amount");
  EXPECT_EQ(Element(view, STANDIN_MODE).cycle.GetString(1), "Fancy");
  EXPECT_EQ(Element(view, STANDIN_GROUP_GRID).columns, STANDIN_GRID_COLUMNS);
  EXPECT_EQ(Element(view, STANDIN_ROWS).parent, STANDIN_GROUP_GRID);
  EXPECT_TRUE(Element(view, STANDIN_ASK).value.IsNil());  // a button has no value
}

TEST_F(AttributeViewTest, ParameterKeptByAnotherNodeShowsThatNodesValue)
{
  // The switch lives in the render effect; the tag's view shows it, also while another document is active.
  effect->GetDataInstance()->SetBool(STANDIN_EFFECT_SWITCH, true);
  BaseDocument* other = BaseDocument::Alloc();
  SetActiveDocument(other);
  EXPECT_EQ(Element(View(tag), STANDIN_SHARED).value.GetInt32(), 1);
  EXPECT_EQ(tag->GetDataInstance()->GetDataPointer(STANDIN_SHARED), nullptr);

  // Written through the tag, it lands in the effect, whose description is marked changed.
  const UInt32 before = effect->GetDirty(DIRTYFLAGS::DESCRIPTION);
  tag->SetParameter(DescID(STANDIN_SHARED), GeData(false), DESCFLAGS_SET::USERINTERACTION);
  EXPECT_FALSE(effect->GetDataInstance()->GetBool(STANDIN_EFFECT_SWITCH));
  EXPECT_EQ(effect->GetDirty(DIRTYFLAGS::DESCRIPTION), before + 1);
  EXPECT_EQ(Element(View(tag), STANDIN_SHARED).value.GetInt32(), 0);

  // The effect does not load its description itself: the host loads the registered one. A host node
  // without a registration has none.
  const hostrt::AttributeView effectView = View(effect);
  EXPECT_TRUE(effectView.described);
  EXPECT_EQ(Element(effectView, STANDIN_EFFECT_SWITCH).label, "Shared switch");
  const hostrt::AttributeView cameraView = View(camera);
  EXPECT_FALSE(cameraView.described);
  EXPECT_TRUE(cameraView.elements.empty());
}

TEST_F(AttributeViewTest, BitmapButtonsShowTheNodesPicturesAtTheirForcedSize)
{
  const hostrt::AttributeView view = View(tag);
  const hostrt::ViewElement& banner = Element(view, STANDIN_BANNER);
  ASSERT_NE(banner.picture, nullptr);
  EXPECT_EQ(banner.picture->GetBw(), 20);
  EXPECT_EQ(banner.picture->GetBh(), 5);
  EXPECT_EQ(banner.forcedWidth, 40);
  EXPECT_EQ(banner.forcedHeight, 10);
  for (Int32 id = STANDIN_CELL_FIRST; id <= STANDIN_CELL_LAST; ++id)
  {
    SCOPED_TRACE(id);
    const hostrt::ViewElement& cell = Element(view, id);
    ASSERT_NE(cell.picture, nullptr);  // the view owns it and frees it with itself
    EXPECT_EQ(cell.picture->IsEmpty(), id == STANDIN_CELL_EMPTY);
  }
}

TEST_F(AttributeViewTest, GroupOfButtonsComposesItsShownRows)
{
  const auto cellColor = [](int k) {
    int r = 0, g = 0, b = 0;
    StandInCellColor(k, &r, &g, &b);
    return std::array<int, 3>{r, g, b};
  };
  const Int32 cell = STANDIN_CELL_SIZE, gap = hostrt::kGroupPictureGap;
  const UInt16 background = UInt16(hostrt::kViewBackground[0] * 255.0f + 0.5f);
  for (const Int32 rows : {3, 2, 1})
  {
    SCOPED_TRACE(rows);
    tag->SetParameter(DescID(STANDIN_ROWS), GeData(rows), DESCFLAGS_SET::USERINTERACTION);
    const hostrt::AttributeView view = View(tag);
    const hostrt::OwnedBitmap grid = hostrt::ComposeGroupPicture(view, STANDIN_GROUP_GRID);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetBw(), 3 * cell + 2 * gap);
    EXPECT_EQ(grid->GetBh(), rows * cell + (rows - 1) * gap);
    for (int k = 0; k < 3 * rows; ++k)
    {
      SCOPED_TRACE(k);
      UInt16 rgb[3];
      grid->GetPixel((k % 3) * (cell + gap) + cell / 2, (k / 3) * (cell + gap) + cell / 2, &rgb[0], &rgb[1], &rgb[2]);
      const std::array<int, 3> expected = STANDIN_CELL_FIRST + k == STANDIN_CELL_EMPTY
                                            ? std::array<int, 3>{background, background, background}
                                            : cellColor(k);
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(rgb[c], expected[size_t(c)]);
    }
    UInt16 r, g, b;
    grid->GetPixel(cell, 0, &r, &g, &b);  // between two cells
    EXPECT_EQ(r, background);
  }

  // Every row hidden, or a group without columns: no picture.
  tag->SetParameter(DescID(STANDIN_ROWS), GeData(Int32(0)), DESCFLAGS_SET::USERINTERACTION);
  const hostrt::AttributeView none = View(tag);
  std::string why = "unset";
  EXPECT_EQ(hostrt::ComposeGroupPicture(none, STANDIN_GROUP_GRID, &why), nullptr);
  EXPECT_EQ(why, "");
  EXPECT_EQ(hostrt::ComposeGroupPicture(none, STANDIN_GROUP_MAIN), nullptr);

  // A shown size that no picture can have: no picture, and the reason.
  tag->SetParameter(DescID(STANDIN_ROWS), GeData(Int32(1)), DESCFLAGS_SET::USERINTERACTION);
  const struct
  {
    Int32 w, h;
    std::string reason;
  } sizes[] = {
      {-4, 30, "element " + std::to_string(STANDIN_CELL_FIRST) + " is shown at -4 x 30 pixels, a size no picture has"},
      {65536, 65536, "1 x 3 cells of 65536 x 65536 pixels make a picture of 196612 x 65536 pixels, which needs "},
  };
  for (const auto& size : sizes)
  {
    hostrt::AttributeView view = View(tag);
    for (hostrt::ViewElement& e : view.elements)
      if (e.id == STANDIN_CELL_FIRST)
        e.forcedWidth = size.w, e.forcedHeight = size.h;
    EXPECT_EQ(hostrt::ComposeGroupPicture(view, STANDIN_GROUP_GRID, &why), nullptr);
    EXPECT_EQ(why.rfind(size.reason, 0), 0u) << why;
  }
}

TEST_F(AttributeViewTest, TagIconNamesTheFileItWasReadFrom)
{
  for (const bool active : {false, true})
  {
    SCOPED_TRACE(active);
    tag->SetParameter(DescID(STANDIN_ACTIVE), GeData(active), DESCFLAGS_SET::USERINTERACTION);
    const hostrt::NodeIcon icon = hostrt::AskNodeIcon(tag);
    ASSERT_TRUE(icon.filled);
    EXPECT_EQ(std::filesystem::path(hostrt::BitmapFileName(icon.bitmap)).filename(),
              active ? "pantortag.tif" : "pantortag_off.tif");
    const hostrt::OwnedBitmap picture = hostrt::IconPicture(icon);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetBw(), 32);
    EXPECT_NE(picture->GetInternalChannel(), nullptr);
  }
  // A host tag shows its default icon; a copy keeps the file's name, a new picture forgets it.
  BaseTag* protection = BaseTag::Alloc(Tprotection);
  camera->InsertTag(protection);
  EXPECT_FALSE(hostrt::AskNodeIcon(protection).filled);
  const hostrt::OwnedBitmap copy(hostrt::AskNodeIcon(tag).bitmap->GetClone());
  EXPECT_EQ(hostrt::BitmapFileName(copy.get()), hostrt::BitmapFileName(hostrt::AskNodeIcon(tag).bitmap));
  copy->Init(4, 4);
  EXPECT_EQ(hostrt::BitmapFileName(copy.get()), "");
}
}  // namespace
