// The areas of a render: preview letterbox, eye parts, cube-face blocks and channel rectangles.
#include <gtest/gtest.h>

#include "c4d_basecontainer.h"
#include "render_areas.h"
#include "vppantor360cam.h"

namespace
{
// Corners are inclusive pixel positions; FromCorners also fills the derived width and height.
ImageRect Rect(Float x1, Float y1, Float x2, Float y2)
{
  return ImageRect::FromCorners(x1, y1, x2, y2);
}

void ExpectBounds(const ImageRect& r, Float x1, Float y1, Float x2, Float y2)
{
  EXPECT_EQ(r.start, Vector(x1, y1, 0));
  EXPECT_EQ(r.end, Vector(x2, y2, 0));
  // Width and height count both end pixels: corners 0 and 1919 make 1920.
  EXPECT_EQ(r.width, Int32(x2 - x1 + 1));  // derived fields follow the corners
  EXPECT_EQ(r.height, Int32(y2 - y1 + 1));
}

TEST(LayoutAreas, LetterboxCentresTheRatio)
{
  // In 1920 x 1080 at ratio 1 the box is 1080 wide, and the surplus of 840 splits into margins of
  // 420, giving x from 420 to 1499. In 1921 x 1080 the left margin stays 420 and the box ends at
  // 1500, so the odd pixel stays inside it. In 1000 x 1000 at ratio 2 the box is 500 high with a
  // top margin of 250.
  const struct { ImageRect area; Float ratio; Float x1, y1, x2, y2; } rows[] = {
    {Rect(0, 0, 1919, 1079), 1.0, 420, 0, 1499, 1079},   // wider than the ratio: side margins
    {Rect(0, 0, 1079, 1919), 1.0, 0, 420, 1079, 1499},   // taller: top and bottom margins
    {Rect(0, 0, 1920, 1079), 1.0, 420, 0, 1500, 1079},   // odd surplus 841: margins of 420
    {Rect(0, 0, 1919, 1079), 16.0 / 9.0, 0, 0, 1919, 1079},
    {Rect(0, 0, 999, 999), 2.0, 0, 250, 999, 749},
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE(testing::Message() << r.area.width << " x " << r.area.height << " to " << r.ratio);
    ExpectBounds(LetterboxRect(r.area, r.ratio), r.x1, r.y1, r.x2, r.y2);
  }
}

TEST(LayoutAreas, EyePartsSplitWidthOrHeight)
{
  // Width 4000 in two parts puts part 1 at x 2000 to 3999. Width 4001 keeps both parts 2000 wide,
  // leaving x 4000 in neither. Splitting by height gives part 1 the rows 1000 to 1999. With no
  // split flag, or a single eye, the whole area is returned.
  const struct { ImageRect area; Int32 i, eyes; Bool splitW, splitH; Float x1, y1, x2, y2; } rows[] = {
    {Rect(0, 0, 3999, 1999), 0, 2, true, false, 0, 0, 1999, 1999},
    {Rect(0, 0, 3999, 1999), 1, 2, true, false, 2000, 0, 3999, 1999},
    {Rect(0, 0, 4000, 1999), 1, 2, true, false, 2000, 0, 3999, 1999},  // odd width: last column in no part
    {Rect(0, 0, 3999, 1999), 1, 2, false, true, 0, 1000, 3999, 1999},
    {Rect(0, 0, 3999, 1999), 1, 2, false, false, 0, 0, 3999, 1999},   // no split: the whole area
    {Rect(0, 0, 3999, 1999), 0, 1, true, false, 0, 0, 3999, 1999},
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE(testing::Message() << "part " << r.i << " of " << r.eyes);
    ExpectBounds(EyePartRect(r.area, r.i, r.eyes, r.splitW, r.splitH), r.x1, r.y1, r.x2, r.y2);
  }
}

// Expected face id and inclusive corners of one face area.
struct FaceRow
{
  Int32 face;
  Float x1, y1, x2, y2;
};

// The first want.size() slots must match want in order. Every slot after them must be reset, with
// face -1 and a zero end corner.
void ExpectFaces(const ImageArea (&faces)[kCubeFaceCount], const std::vector<FaceRow>& want)
{
  for (size_t k = 0; k < kCubeFaceCount; ++k)
  {
    SCOPED_TRACE(testing::Message() << "face area " << k);
    if (k < want.size())
    {
      EXPECT_EQ(faces[k].face, want[k].face);
      ExpectBounds(faces[k].rect, want[k].x1, want[k].y1, want[k].x2, want[k].y2);
    }
    else
    {
      EXPECT_EQ(faces[k].face, -1);
      EXPECT_EQ(faces[k].rect.end, Vector());
    }
  }
}

TEST(LayoutAreas, CubemapFacesTakeTheOccupiedCellsRowByRow)
{
  BaseContainer settings;
  settings.SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL);
  settings.SetInt32(PANTOR360CAM_CUBEMAP_CROSS_ROTATION, 1);
  LayoutGrid cells;
  Vector size;
  // Fills cells and size (the grid's cell counts) from the layout settings. The horizontal cross
  // in 1024 x 768 gives a 4 x 3 grid of 256-pixel cells, and the faces come out row by row, left
  // to right, over the occupied cells only.
  FillCubemapLayout(settings, false, nullptr, cells, size);

  ImageArea faces[kCubeFaceCount];
  LayoutFaceAreas(true, cells, size, Rect(0, 0, 1023, 767), faces);
  ExpectFaces(faces, {{PANTOR360CAM_FACE_UP, 256, 0, 511, 255},
                      {PANTOR360CAM_FACE_LEFT, 0, 256, 255, 511},
                      {PANTOR360CAM_FACE_FRONT, 256, 256, 511, 511},
                      {PANTOR360CAM_FACE_RIGHT, 512, 256, 767, 511},
                      {PANTOR360CAM_FACE_BACK, 768, 256, 1023, 511},
                      {PANTOR360CAM_FACE_DOWN, 256, 512, 511, 767}});

  // Blocks of a fraction of a pixel truncate; an eye area's blocks count from its own corner
  LayoutFaceAreas(true, cells, size, Rect(500, 2000, 1499, 2699), faces);
  // In a 1000 x 700 eye area the cells are 250 x 233.33. Face 0 ends at row 232, and face 5 starts
  // at 466, from truncating 2 * 233.33. Corners count from the eye area's own corner (500, 2000),
  // not from the image's.
  EXPECT_EQ(faces[0].rect.start, Vector(250, 0, 0));
  EXPECT_EQ(faces[0].rect.end, Vector(499, 232, 0));
  EXPECT_EQ(faces[5].rect.start, Vector(250, 466, 0));
  EXPECT_EQ(faces[5].rect.end, Vector(499, 699, 0));

  // The vertical cross carries its turned back face over
  settings.SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_CROSS_VERTICAL);
  // The vertical cross is a 3 x 4 grid. Its last occupied cell, the bottom one at x 256 to 511 and
  // y 768 to 1023, carries the back face turned by 180.
  FillCubemapLayout(settings, false, nullptr, cells, size);
  LayoutFaceAreas(true, cells, size, Rect(0, 0, 767, 1023), faces);
  EXPECT_EQ(faces[5].face, PANTOR360CAM_FACE_BACK);
  EXPECT_EQ(faces[5].rotation, 180);
  ExpectBounds(faces[5].rect, 256, 768, 511, 1023);
}

TEST(LayoutAreas, EmptyCellsLeaveFaceAreasReset)
{
  BaseContainer settings;
  settings.SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_STRIP_HORIZONTAL);
  // The cell set to -1 holds no face: only five areas result, and the strip has a gap at x 200 to
  // 299.
  settings.SetInt32(PANTOR360CAM_CUBEMAP_CELL3, -1);
  LayoutGrid cells;
  Vector size;
  FillCubemapLayout(settings, false, nullptr, cells, size);

  ImageArea faces[kCubeFaceCount];
  // Slot 5 is filled beforehand, to show that the reset clears face, rotation and flip but leaves
  // the name as it was.
  faces[5].face = 3;
  faces[5].rotation = 90;
  faces[5].flipX = true;
  faces[5].name = String("kept");
  LayoutFaceAreas(true, cells, size, Rect(0, 0, 599, 99), faces);
  ExpectFaces(faces, {{1, 0, 0, 99, 99}, {0, 100, 0, 199, 99}, {2, 300, 0, 399, 99}, {5, 400, 0, 499, 99},
                      {4, 500, 0, 599, 99}});
  EXPECT_EQ(faces[5].rotation, 0);
  EXPECT_FALSE(faces[5].flipX);
  EXPECT_EQ(faces[5].name.GetStd(), "kept");  // a reset keeps the camera part

  // Single face in preview: one block over the whole eye area
  FillCubemapLayout(settings, true, nullptr, cells, size);
  // With the preview flag set there is a single front face. It covers the 1080-pixel eye area,
  // with corners relative to it, from 0 to 1079.
  LayoutFaceAreas(true, cells, size, Rect(420, 0, 1499, 1079), faces);
  ExpectFaces(faces, {{PANTOR360CAM_FACE_FRONT, 0, 0, 1079, 1079}});
}

TEST(LayoutAreas, OtherProjectionsRenderFaceZeroOverTheEyeArea)
{
  LayoutGrid cells;
  cells[0][0].face = PANTOR360CAM_FACE_UP;  // ignored
  ImageArea faces[kCubeFaceCount];
  faces[0].flipY = true;
  // Without a cubemap the grid and size are not read. Face 0 takes the eye area with its absolute
  // corners, and its flags are reset.
  LayoutFaceAreas(false, cells, Vector(1, 1, 0), Rect(2000, 0, 3999, 1999), faces);
  ExpectFaces(faces, {{0, 2000, 0, 3999, 1999}});
  EXPECT_FALSE(faces[0].flipY);
}

TEST(LayoutAreas, ChannelRectMovesTheFaceIntoItsEye)
{
  // The face rectangle is moved by the eye's start: (256, 256) + (0, 1024) gives (256, 1280).
  ExpectBounds(ChannelRect(Rect(256, 256, 511, 511), Rect(0, 1024, 1023, 1791)), 256, 1280, 511, 1535);
  ExpectBounds(ChannelRect(Rect(0, 0, 1999, 1999), Rect(2000, 0, 3999, 1999)), 2000, 0, 3999, 1999);
}
}  // namespace
