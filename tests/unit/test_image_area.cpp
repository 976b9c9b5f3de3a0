/*
 * Checks the image rectangle and area types. A new rectangle holds only zeros, and Update derives
 * pixel counts, centre, radius and aspect from the two corners while leaving the corners as set. A
 * new area has an identity matrix and no face, and assignment copies every field. TransformUV
 * mirrors a (u, v) position first and then gives it a quarter, half or three-quarter turn.
 */
#include <gtest/gtest.h>

#include "c4d_matrix.h"
#include "image_area.h"

namespace
{
TEST(ImageRect, NewRectHoldsZeros)
{
  const ImageRect r;
  EXPECT_EQ(r.start, Vector());
  EXPECT_EQ(r.end, Vector());
  EXPECT_EQ(r.size, Vector());
  EXPECT_EQ(r.centre, Vector());
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.height, 0);
  EXPECT_EQ(r.aspect, 0.0);
  EXPECT_EQ(r.radius, 0.0);
  EXPECT_EQ(r.minSide, 0);
}

TEST(ImageRect, UpdateDerivesSizeCentreAndRadius)
{
  // Update counts pixels inclusively and truncates: 2.7 - 0 + 1 gives width 3 and 1.2 + 1 gives
  // height 2. The centre is start plus half of count minus one, so (1.0, 0.5) rather than the
  // corners' midpoint (1.35, 0.6). The radius is half the smaller side, and the aspect is width
  // over height, 0 with no height.
  const struct
  {
    Vector start, end;
    Int32 width, height, minSide;
    Vector centre;
    Float radius, aspect;
  } rows[] = {
    {{0, 0, 0}, {0, 0, 0}, 1, 1, 1, {0, 0, 0}, 0.5, 1.0},                            // one pixel
    {{0, 0, 0}, {1919, 1079, 0}, 1920, 1080, 1080, {959.5, 539.5, 0}, 540.0, 1920.0 / 1080.0},
    {{1920, 0, 0}, {3839, 1079, 0}, 1920, 1080, 1080, {2879.5, 539.5, 0}, 540.0, 1920.0 / 1080.0},
    {{100, 50, 0}, {102, 53, 0}, 3, 4, 3, {101.0, 51.5, 0}, 1.5, 0.75},              // odd width
    {{0, 0, 0}, {2.7, 1.2, 0}, 3, 2, 2, {1.0, 0.5, 0}, 1.0, 1.5},                     // counts truncate
    {{0, 5, 0}, {4, 4, 0}, 5, 0, 0, {2.0, 4.5, 0}, 0.0, 0.0},                         // no height: aspect 0
  };
  for (const auto& row : rows)
  {
    ImageRect r;
    r.start = row.start;
    r.end = row.end;
    r.Update();
    SCOPED_TRACE(testing::Message() << "end " << row.end.x << ", " << row.end.y);
    EXPECT_EQ(r.width, row.width);
    EXPECT_EQ(r.height, row.height);
    EXPECT_EQ(r.minSide, row.minSide);
    EXPECT_EQ(r.size, Vector(row.width, row.height, 0));
    EXPECT_EQ(r.centre, row.centre);
    EXPECT_EQ(r.radius, row.radius);
    EXPECT_DOUBLE_EQ(r.aspect, row.aspect);
    EXPECT_EQ(r.start, row.start);  // the corners stay as set
    EXPECT_EQ(r.end, row.end);
  }
}

TEST(ImageArea, NewAreaHasIdentityCameraAndNoFace)
{
  const ImageArea a;
  EXPECT_EQ(a.m, Matrix());
  EXPECT_EQ(a.offset1, 0.0);
  EXPECT_EQ(a.offset2, 0.0);
  EXPECT_TRUE(a.name.IsEmpty());
  EXPECT_EQ(a.rect.width, 0);
  EXPECT_EQ(a.rect.end, Vector());
  EXPECT_EQ(a.face, PANTOR360CAM_FACE_NONE);
  // The no-face value must equal -1, the value a layout cell without a face holds.
  EXPECT_EQ(a.face, -1);
  EXPECT_EQ(a.rotation, 0);
  EXPECT_FALSE(a.flipX);
  EXPECT_FALSE(a.flipY);
}

TEST(ImageArea, AssignmentCopiesEveryField)
{
  ImageArea eye;
  eye.m = Matrix(Vector(-3.25, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  eye.name = String("1");
  eye.rect.end = Vector(959, 1079, 0);
  eye.rect.Update();
  eye.face = 1;
  eye.rotation = 270;
  eye.flipY = true;

  ImageArea copy;
  copy = eye;
  copy = *&copy;  // self-assignment keeps the name
  EXPECT_EQ(copy.m, eye.m);
  EXPECT_EQ(copy.name, String("1"));
  EXPECT_EQ(copy.rect.width, 960);
  EXPECT_EQ(copy.rect.centre, eye.rect.centre);
  EXPECT_EQ(copy.face, 1);
  EXPECT_EQ(copy.rotation, 270);
  EXPECT_FALSE(copy.flipX);
  EXPECT_TRUE(copy.flipY);
  EXPECT_EQ(eye.name, String("1"));  // the source keeps its own
}

TEST(ImageArea, TransformUVFlipsThenTurns)
{
  const Vector uv(0.25, 0.1, 0.7);
  // A flip maps u or v to 1 minus itself. Then 90 maps (u, v) to (v, 1 - u), 180 to (1 - u, 1 - v)
  // and 270 to (1 - v, u), each setting w to 0. For example, flip X then 180 takes (0.25, 0.1) to
  // (0.75, 0.1), then to (0.25, 0.9). Any other rotation applies only the flips and keeps w.
  const struct { Int32 rotation; Bool flipX, flipY; Vector want; } rows[] = {
    {0, false, false, {0.25, 0.1, 0.7}},   // w kept without a turn
    {90, false, false, {0.1, 0.75, 0}},
    {180, false, false, {0.75, 0.9, 0}},
    {270, false, false, {0.9, 0.25, 0}},
    {180, true, false, {0.25, 0.9, 0}},
    {0, true, false, {0.75, 0.1, 0.7}},
    {0, false, true, {0.25, 0.9, 0.7}},
    {90, true, true, {0.9, 0.25, 0}},
    {45, false, false, {0.25, 0.1, 0.7}},  // not a turn: nothing changes, not even w
    {-90, false, true, {0.25, 0.9, 0.7}},
  };
  for (const auto& row : rows)
  {
    ImageArea a;
    a.rotation = row.rotation;
    a.flipX = row.flipX;
    a.flipY = row.flipY;
    const Vector got = a.TransformUV(uv);
    SCOPED_TRACE(testing::Message() << "rotation " << row.rotation << " flips " << row.flipX << row.flipY);
    EXPECT_DOUBLE_EQ(got.x, row.want.x);
    EXPECT_DOUBLE_EQ(got.y, row.want.y);
    EXPECT_DOUBLE_EQ(got.z, row.want.z);
  }
}

TEST(ImageArea, OppositeTurnsCancel)
{
  ImageArea turn90, turn270, turn180;
  turn90.rotation = 90;
  turn270.rotation = 270;
  turn180.rotation = 180;
  for (const Vector uv : {Vector(0.25, 0.1, 0), Vector(0.9, 0.6, 0), Vector(0, 1, 0)})
  {
    // Chained calls show the turns are exact inverses within double rounding: 90 then 270, and 180
    // twice, each give uv back.
    const Vector a = turn270.TransformUV(turn90.TransformUV(uv));
    const Vector b = turn180.TransformUV(turn180.TransformUV(uv));
    const Vector c = turn90.TransformUV(turn90.TransformUV(uv));
    EXPECT_DOUBLE_EQ(a.x, uv.x);
    EXPECT_DOUBLE_EQ(a.y, uv.y);
    EXPECT_DOUBLE_EQ(b.x, uv.x);
    EXPECT_DOUBLE_EQ(b.y, uv.y);
    EXPECT_DOUBLE_EQ(c.x, 1.0 - uv.x);  // two quarter turns make a half turn
    EXPECT_DOUBLE_EQ(c.y, 1.0 - uv.y);
  }
}
}  // namespace
