// resgen: draws the plug-in's resource images into one folder.
//   resgen <output folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "canvas.h"
#include "pictures.h"

namespace resgen
{
std::span<const Picture> AllPictures()
{
  static constexpr Picture kPictures[] = {
      {"pantortag.tif", 32, 32, DrawTagIcon},
      {"pantortag_off.tif", 32, 32, DrawTagOffIcon},
      {"pantortag_fish.tif", 64, 64, DrawFisheyeIcon},
      {"pantortag_pano.tif", 64, 64, DrawPanoramaIcon},
      {"pantortag_cylindrical.tif", 64, 64, DrawCylinderIcon},
      {"pantortag_skybox.tif", 64, 64, DrawSkyboxIcon},
      {"help.tif", 64, 64, DrawHelpIcon},
      {"c4dapp.tif", 64, 64, DrawSceneIcon},
      {"side_F.png", 128, 128, DrawSideImage<'F'>},
      {"side_B.png", 128, 128, DrawSideImage<'B'>},
      {"side_L.png", 128, 128, DrawSideImage<'L'>},
      {"side_R.png", 128, 128, DrawSideImage<'R'>},
      {"side_U.png", 128, 128, DrawSideImage<'U'>},
      {"side_D.png", 128, 128, DrawSideImage<'D'>},
      {"cubemap_L.png", 64, 64, DrawCubeTile<'L'>},
      {"cubemap_R.png", 64, 64, DrawCubeTile<'R'>},
      {"cubemap_D.png", 64, 64, DrawCubeTile<'D'>},
      {"cubemap_U.png", 64, 64, DrawCubeTile<'U'>},
      {"cubemap_B.png", 64, 64, DrawCubeTile<'B'>},
      {"cubemap_F.png", 64, 64, DrawCubeTile<'F'>},
      {"cubemap_none.png", 64, 64, DrawEmptyCubeTile},
      {"header.png", 400, 30, DrawHeader},
      {"header2.png", 400, 30, DrawHeaderLight},
      {"map_dome.png", 100, 100, DrawDomeMap},
      {"map_pano.png", 200, 100, DrawPanoramaMap},
      {"Pantor360Cam.png", 512, 512, DrawLogo},
  };
  return kPictures;
}
}  // namespace resgen

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: resgen <output folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
  {
    std::fprintf(stderr, "resgen: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }

  int failures = 0;
  for (const resgen::Picture& p : resgen::AllPictures())
  {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_t* cr = cairo_create(surface);
    p.draw(cr, surface, p.width, p.height);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);

    const std::string path = (folder / p.file).string();
    const bool tiff = std::string_view(p.file).ends_with(".tif");
    const bool written = drawn && (tiff ? resgen::WriteTiff(surface, path) : resgen::WritePng(surface, path));
    cairo_surface_destroy(surface);
    if (!written)
    {
      std::fprintf(stderr, "resgen: could not make %s\n", path.c_str());
      ++failures;
    }
  }
  cairo_debug_reset_static_data();
  return failures == 0 ? 0 : 1;
}
