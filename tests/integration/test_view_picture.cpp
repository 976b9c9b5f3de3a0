// A view's picture: lines against the depth of what is filled in front of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "host_draw.h"
#include "host_render.h"

namespace
{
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

    hostrt::ViewCamera camera;
    camera.width = camera.height = 200;
    camera.focal = 100.0;
    camera.background = Vector(0.0);
    const std::string png =
      (std::filesystem::temp_directory_path() / ("pantor-view-" + std::to_string(::getpid()) + ".png")).string();
    std::string error;
    ASSERT_TRUE(hostrt::RasteriseDrawRecords(hostrt::DrawRecords(view), camera, png, &error)) << error;
    hostrt::FloatImage image;
    ASSERT_TRUE(hostrt::ReadImage(png, image, &error)) << error;
    std::filesystem::remove(png);

    // Outside the square the line always shows; in the middle only when nothing opaque is in front.
    EXPECT_EQ(image.At(100, 30)[0], 1.0f);
    EXPECT_EQ(image.At(100, 100)[0] == 1.0f, row.lineSeenInTheMiddle);
    EXPECT_GT(image.At(90, 100)[2], 0.0f);  // the square beside the line
  }
}
}  // namespace
