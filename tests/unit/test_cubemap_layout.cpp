// The seven cubemap layouts, the cross rotations and the preview's single face.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "c4d_basecontainer.h"
#include "cubemap_layout.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
// The grid as six rows of six letters, top row first: L R D U B F, '-' for no face,
// lower case for a face turned 180 degrees, '?' for anything else.
std::vector<std::string> Picture(const LayoutGrid& cells)
{
  // Rows are built top row first, r outside and c inside, so each string reads one grid row left
  // to right. A face 0..5 becomes its letter and -1 becomes '-'. Any other face, or any rotation
  // besides 0 and 180, becomes '?', so a stray value can never pass for an expected letter.
  std::vector<std::string> rows;
  for (int r = 0; r < kLayoutGridSide; ++r)
  {
    std::string row;
    for (int c = 0; c < kLayoutGridSide; ++c)
    {
      // The grid is indexed column first, cells[column][row], so cells[5][0] is the last cell of
      // the top row.
      const ImageArea& cell = cells[c][r];
      char ch = cell.face >= 0 && cell.face < 6 ? "LRDUBF"[cell.face] : (cell.face == -1 ? '-' : '?');
      if (cell.rotation == 180)
        ch = char(std::tolower(ch));
      else if (cell.rotation != 0)
        ch = '?';
      row += ch;
    }
    rows.push_back(row);
  }
  return rows;
}

// The expected rows padded with empty cells to 6 x 6.
std::vector<std::string> Padded(std::vector<std::string> rows)
{
  // Missing rows become six dashes and short rows are filled with dashes. An expected picture
  // therefore lists cells only up to its last face, every unlisted cell must be empty, and
  // Padded({}) is a grid with no face at all.
  rows.resize(kLayoutGridSide);
  for (std::string& row : rows)
    row.resize(kLayoutGridSide, '-');
  return rows;
}

// The render effect's settings as initialised, with the given layout and cross rotation.
BaseContainer Settings(Int32 layout, Int32 rotation = 1)
{
  BaseContainer bc;
  bc.SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, layout);
  bc.SetInt32(PANTOR360CAM_CUBEMAP_SINGLE_FACE, PANTOR360CAM_FACE_FRONT);
  bc.SetInt32(PANTOR360CAM_CUBEMAP_CROSS_ROTATION, rotation);
  // Cells one to six hold faces 1, 0, 3, 2, 5, 4, which Picture shows as R L U D F B, the order
  // the strips and grids show below.
  const Int32 cells[] = {1, 0, 3, 2, 5, 4};
  for (Int32 n = 0; n < 6; ++n)
    bc.SetInt32(PANTOR360CAM_CUBEMAP_CELL1 + n, cells[n]);
  return bc;
}

struct Grid
{
  LayoutGrid cells;
  Vector size;
};

Grid Fill(const BaseContainer& settings, Bool preview = false, const BaseContainer* tag = nullptr)
{
  Grid g;
  FillCubemapLayout(settings, preview, tag, g.cells, g.size);
  return g;
}

struct LayoutRow
{
  Int32 layout, rotation;
  Vector size;
  std::vector<std::string> picture;
};

TEST(CubemapLayout, DefaultSettingsGiveTheSevenLayouts)
{
  // With rotation 1 the horizontal cross's up and down faces sit over F in the second column. The
  // vertical cross shows its back face half turned ('b'). The single-face layout shows the
  // settings' single face, here F.
  const LayoutRow rows[] = {
    {0, 1, Vector(4, 3, 0), {"-U", "LFRB", "-D"}},
    {1, 1, Vector(3, 4, 0), {"-U", "LFR", "-D", "-b"}},
    {2, 1, Vector(6, 1, 0), {"RLUDFB"}},
    {3, 1, Vector(3, 2, 0), {"RLU", "DFB"}},
    {4, 1, Vector(1, 6, 0), {"R", "L", "U", "D", "F", "B"}},
    {5, 1, Vector(2, 3, 0), {"RD", "LF", "UB"}},
    {6, 1, Vector(1, 1, 0), {"F"}},
  };
  for (const LayoutRow& row : rows)
  {
    const Grid g = Fill(Settings(row.layout, row.rotation));
    EXPECT_EQ(g.size, row.size) << "layout " << row.layout;
    EXPECT_EQ(Picture(g.cells), Padded(row.picture)) << "layout " << row.layout;
  }
}

TEST(CubemapLayout, CrossRotationTurnsTheBelt)
{
  // Each step of the rotation moves the horizontal cross's belt one cell, with U and D staying
  // over F, and cycles the vertical cross's four rows down by one. The rotation is taken modulo 4
  // with negatives wrapped, so 5 reads as 1 and -1 as 3.
  const LayoutRow rows[] = {
    {0, 0, Vector(4, 3, 0), {"U", "FRBL", "D"}},
    {0, 2, Vector(4, 3, 0), {"--U", "BLFR", "--D"}},
    {0, 3, Vector(4, 3, 0), {"---U", "RBLF", "---D"}},
    {0, 5, Vector(4, 3, 0), {"-U", "LFRB", "-D"}},      // 5 mod 4 = 1
    {0, -1, Vector(4, 3, 0), {"---U", "RBLF", "---D"}},  // -1 counts as 3
    {1, 0, Vector(3, 4, 0), {"LFR", "-D", "-b", "-U"}},
    {1, 2, Vector(3, 4, 0), {"-b", "-U", "LFR", "-D"}},
    {1, 3, Vector(3, 4, 0), {"-D", "-b", "-U", "LFR"}},
    {1, -1, Vector(3, 4, 0), {"-D", "-b", "-U", "LFR"}},
    {2, 3, Vector(6, 1, 0), {"RLUDFB"}},                 // only the crosses turn
  };
  for (const LayoutRow& row : rows)
  {
    const Grid g = Fill(Settings(row.layout, row.rotation));
    EXPECT_EQ(g.size, row.size) << "layout " << row.layout << " rotation " << row.rotation;
    EXPECT_EQ(Picture(g.cells), Padded(row.picture)) << "layout " << row.layout << " rotation " << row.rotation;
  }
}

TEST(CubemapLayout, EmptySettingsReadAsTheDefaults)
{
  // A container with no entries reads as the horizontal cross; with only the layout set, the cells
  // read R L U D F B and the single face reads F.
  const BaseContainer empty;
  Grid g = Fill(empty);
  EXPECT_EQ(g.size, Vector(4, 3, 0));
  EXPECT_EQ(Picture(g.cells), Padded({"-U", "LFRB", "-D"}));

  BaseContainer strip;
  strip.SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_STRIP_HORIZONTAL);
  EXPECT_EQ(Picture(Fill(strip).cells), Padded({"RLUDFB"}));
  strip.SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_SINGLE_FACE);
  EXPECT_EQ(Picture(Fill(strip).cells), Padded({"F"}));
}

TEST(CubemapLayout, CellsAreStoredAsRead)
{
  BaseContainer bc = Settings(PANTOR360CAM_LAYOUT_STRIP_HORIZONTAL);
  // Each cell is kept as read: -1 stays empty, a face used twice shows twice, and 9, outside the
  // face range, is kept as it is.
  bc.SetInt32(PANTOR360CAM_CUBEMAP_CELL3, -1);
  bc.SetInt32(PANTOR360CAM_CUBEMAP_CELL5, PANTOR360CAM_FACE_RIGHT);
  bc.SetInt32(PANTOR360CAM_CUBEMAP_CELL6, 9);
  const Grid g = Fill(bc);
  EXPECT_EQ(Picture(g.cells), Padded({"RL-DR?"}));
  EXPECT_EQ(g.cells[5][0].face, 9);
}

TEST(CubemapLayout, UnknownLayoutLeavesAnEmptyGrid)
{
  // Neither 7 nor -1 is one of the seven layouts; neither fills a cell nor gives a size.
  for (Int32 layout : {7, -1})
  {
    const Grid g = Fill(Settings(layout));
    EXPECT_EQ(g.size, Vector(0, 0, 0)) << layout;
    EXPECT_EQ(Picture(g.cells), Padded({})) << layout;
  }
}

TEST(CubemapLayout, SingleFaceComesFromSettingsOrThePreviewTag)
{
  BaseContainer tag;
  tag.SetInt32(PANTORTAG_PREVIEW_FACE, PANTOR360CAM_FACE_UP);
  BaseContainer settings = Settings(PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL);
  settings.SetInt32(PANTOR360CAM_CUBEMAP_SINGLE_FACE, PANTOR360CAM_FACE_BACK);
  const BaseContainer noFace;
  BaseContainer badFace;
  badFace.SetInt32(PANTORTAG_PREVIEW_FACE, 6);

  // Every row expects a 1 x 1 grid whatever its layout, so a preview with a tag replaces even the
  // horizontal cross. The settings are shared, and each row only changes the layout.
  const struct { Bool preview; const BaseContainer* tag; Int32 layout; const char* picture; } rows[] = {
    {true, &tag, 0, "U"},      // preview: always one face, the tag's
    {true, &noFace, 0, "F"},   // tag without a preview face: front
    {true, &badFace, 0, "-"},  // out of range: empty cell
    {true, nullptr, 3, "B"},   // no tag known: the settings' single face
    {false, &tag, 6, "B"},     // final render: the tag is not asked
  };
  for (const auto& r : rows)
  {
    settings.SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, r.layout);
    const Grid g = Fill(settings, r.preview, r.tag);
    EXPECT_EQ(g.size, Vector(1, 1, 0)) << r.picture;
    EXPECT_EQ(Picture(g.cells), Padded({r.picture}));
  }

  // The last row left the single-face layout set, so the settings' own face of -1 gives an empty
  // cell.
  settings.SetInt32(PANTOR360CAM_CUBEMAP_SINGLE_FACE, -1);
  EXPECT_EQ(Picture(Fill(settings).cells), Padded({"-"}));
}

TEST(CubemapLayout, EveryCellStartsAsANewArea)
{
  // Every cell gets values a new area never has, so any field the fill did not reset would show:
  // rotation 90 as '?', the flips, name and rect end in the loop below.
  Grid g;
  for (auto& column : g.cells)
    for (ImageArea& cell : column)
    {
      cell.face = PANTOR360CAM_FACE_LEFT;
      cell.rotation = 90;
      cell.flipX = cell.flipY = true;
      cell.name = String("stale");
      cell.rect.end = Vector(5, 5, 0);
    }
  g.size = Vector(9, 9, 9);
  FillCubemapLayout(Settings(PANTOR360CAM_LAYOUT_GRID_2X3), false, nullptr, g.cells, g.size);
  EXPECT_EQ(Picture(g.cells), Padded({"RD", "LF", "UB"}));
  for (const auto& column : g.cells)
    for (const ImageArea& cell : column)
    {
      EXPECT_FALSE(cell.flipX || cell.flipY);
      EXPECT_TRUE(cell.name.GetStd().empty());
      EXPECT_EQ(cell.rect.end, Vector());
    }
}
}  // namespace
