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
// Each PICTURE line in pictures.def becomes one table entry. The table is static, so the returned
// span stays valid for the whole program.
std::span<const Picture> AllPictures()
{
  static constexpr Picture kPictures[] = {
#define PICTURE(file, width, height, draw) {file, width, height, draw},
#include "pictures.def"
#undef PICTURE
  };
  return kPictures;
}
}  // namespace resgen

int main(int argc, char** argv)
{
  // Exactly one argument is accepted; usage errors exit with 2, other failures with 1.
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: resgen <output folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  // The error_code overload reports failure instead of throwing, and a folder that already exists
  // is not an error.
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
    // The status lives on the context, so it has to be read before cairo_destroy.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);

    const std::string path = (folder / p.file).string();
    // Only an exact ".tif" ending selects TIFF; every other name, ".tiff" included, is written as
    // PNG.
    const bool tiff = std::string_view(p.file).ends_with(".tif");
    const bool written = drawn && (tiff ? resgen::WriteTiff(surface, path) : resgen::WritePng(surface, path));
    // The surface is freed whether or not writing worked, and the loop goes on to the next
    // picture.
    cairo_surface_destroy(surface);
    if (!written)
    {
      std::fprintf(stderr, "resgen: could not make %s\n", path.c_str());
      ++failures;
    }
  }
  // Called only after every surface and context has been destroyed, so that leak checkers see
  // cairo's caches freed.
  cairo_debug_reset_static_data();
  return failures == 0 ? 0 : 1;
}
