// A view's picture: lines against the depth of what is filled in front of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "host_draw.h"
#include "host_render.h"

namespace
{
// The view's picture from a camera at the origin looking along +Z: 200 x 200 pixels, a focal length of 100
// pixels, on black; or of the size and focal length given.
void Rasterise(const BaseDraw& view, hostrt::FloatImage* image, Int32 width = 200, Int32 height = 200,
               Float focal = 100.0)
{
  hostrt::ViewCamera camera;
  camera.width = width;
  camera.height = height;
  camera.focal = focal;
  camera.background = Vector(0.0);
  const std::string png =
    (std::filesystem::temp_directory_path() / ("pantor-view-" + std::to_string(::getpid()) + ".png")).string();
  std::string error;
  ASSERT_TRUE(hostrt::RasteriseDrawRecords(hostrt::DrawRecords(view), camera, png, &error)) << error;
  ASSERT_TRUE(hostrt::ReadImage(png, *image, &error)) << error;
  std::filesystem::remove(png);
}

TEST(ViewPicture, LinesHideBehindOpaqueFillsOnly)
{
  // A blue square 10 units ahead covers the middle of the picture; a red vertical line, twice as tall on
  // screen, runs behind or in front of it.
  const struct
  {
    const char* name;
    Float lineDepth;
    Int32 flags;
    Int32 squareTransparency;
    bool lineSeenInTheMiddle;
  } rows[] = {
    {"behind", 20.0, 0, 0, false},
    {"behind, drawn over the scene", 20.0, NOCLIP_D, 0, true},
    {"in front", 5.0, 0, 0, true},
    {"behind a translucent square", 20.0, 0, -240, true},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    BaseDraw view;
    view.SetTransparency(row.squareTransparency);
    const Vector square[4] = {Vector(-2, -2, 10), Vector(2, -2, 10), Vector(2, 2, 10), Vector(-2, 2, 10)};
    const Vector blue[4] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};
    view.DrawPoly(square, blue, nullptr, 4, 0);
    view.SetTransparency(0);
    view.SetPen(Vector(1, 0, 0));
    view.SetDrawParam(DRAW_PARAMETER_LINEWIDTH, GeData(Int32(3)));
    const Float h = 0.8 * row.lineDepth;  // 80 pixels above and below the centre
    view.DrawLine(Vector(0, -h, row.lineDepth), Vector(0, h, row.lineDepth), row.flags);

    hostrt::FloatImage image;
    ASSERT_NO_FATAL_FAILURE(Rasterise(view, &image));

    // Outside the square the line always shows; in the middle only when nothing opaque is in front.
    EXPECT_EQ(image.At(100, 30)[0], 1.0f);
    EXPECT_EQ(image.At(100, 100)[0] == 1.0f, row.lineSeenInTheMiddle);
    EXPECT_GT(image.At(90, 100)[2], 0.0f);  // the square beside the line
  }
}

// A picture so wide that its fills are drawn in many bands of rows: a square across all but the top and bottom
// rows is whole in every row, and the line behind it is hidden in every row the square covers.
TEST(ViewPicture, FillsAndDepthsAreWholeAcrossBands)
{
  BaseDraw view;
  const Vector square[4] = {Vector(-2, -8, 10), Vector(2, -8, 10), Vector(2, 8, 10), Vector(-2, 8, 10)};
  const Vector blue[4] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};
  view.DrawPoly(square, blue, nullptr, 4, 0);
  view.SetPen(Vector(1, 0, 0));
  view.SetDrawParam(DRAW_PARAMETER_LINEWIDTH, GeData(Int32(3)));
  view.DrawLine(Vector(0, -19, 20), Vector(0, 19, 20), 0);  // 190 rows above and below the centre

  hostrt::FloatImage image;
  ASSERT_NO_FATAL_FAILURE(Rasterise(view, &image, 8000, 400, 200.0));

  // The square covers rows 40 to 360 around column 4000.
  for (Int32 y = 12; y < 388; ++y)
  {
    SCOPED_TRACE(y);
    const bool inside = y > 42 && y < 358, beside = y < 38 || y > 362;
    if (inside)
    {
      EXPECT_EQ(image.At(3980, y)[2], 1.0f);
      EXPECT_EQ(image.At(4000, y)[0], 0.0f);
    }
    else if (beside)
    {
      EXPECT_EQ(image.At(3980, y)[2], 0.0f);
      EXPECT_EQ(image.At(4000, y)[0], 1.0f);
    }
  }
}

// Geometry reaching behind the camera and far past the picture's edges is cut to what can be seen: a ground
// plane under the camera fills the picture below the horizon, a line along it runs from the bottom edge up
// toward the horizon, a line across is hidden nowhere; at sizes near the largest a double holds, and with a
// point projecting far beyond the whole numbers, it draws without an overflow.
TEST(ViewPicture, GroundReachingBehindTheCameraIsDrawn)
{
  for (const Float reach : {2e5, 1e300})
  {
    SCOPED_TRACE(reach);
    BaseDraw view;
    const Float r = reach;
    const Vector ground[4] = {Vector(-r, -2, -r), Vector(r, -2, -r), Vector(r, -2, r), Vector(-r, -2, r)};
    const Vector green[4] = {Vector(0, 1, 0), Vector(0, 1, 0), Vector(0, 1, 0), Vector(0, 1, 0)};
    view.DrawPoly(ground, green, nullptr, 4, 0);
    view.SetPen(Vector(1, 0, 0));
    view.SetDrawParam(DRAW_PARAMETER_LINEWIDTH, GeData(Int32(3)));
    view.DrawLine(Vector(0, -1, -r), Vector(0, -1, r), NOCLIP_D);
    view.DrawLine(Vector(-1e5, -1, 5), Vector(1e5, -1, 5), 0);  // across, in front of the ground at row 120
    // A point far off to the right, in front of the camera: nothing to draw
    const Vector32 point(Float32(std::min(r, 1e30)), 0.0f, 10.0f);
    const Float32 white[3] = {1.0f, 1.0f, 1.0f};
    view.DrawPointArray(1, &point, white, 3, nullptr);

    hostrt::FloatImage image;
    ASSERT_NO_FATAL_FAILURE(Rasterise(view, &image));

    EXPECT_EQ(image.At(30, 150)[1], 1.0f);  // ground below the horizon (row 100)
    EXPECT_EQ(image.At(30, 190)[1], 1.0f);
    EXPECT_EQ(image.At(30, 50)[1], 0.0f);  // nothing above it
    EXPECT_EQ(image.At(100, 195)[0], 1.0f);  // the line, from the bottom edge up
    EXPECT_EQ(image.At(100, 110)[0], 1.0f);
    EXPECT_EQ(image.At(100, 50)[0], 0.0f);
    EXPECT_EQ(image.At(30, 120)[0], 1.0f);
    EXPECT_EQ(image.At(199, 100)[2], 0.0f);
  }
}
}  // namespace
