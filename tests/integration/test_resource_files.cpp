// The files every plug-in folder ships next to its module: pictures, manual and examples.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "c4d_bitmap.h"

namespace
{
// Checks that each of three versioned plug-in folders holds every file in the kFiles table, that
// each file begins with the signature of its Kind, and that each PNG or TIFF picture loads as a
// BaseBitmap of the listed width and height with at least three sampled colours. The single test
// walks the folders in its outer loop and the table rows in its inner loop. It calls HasSignature
// on every file and SampledColours on the pictures only, and the Kind of a row decides both which
// signature is expected and whether the picture checks run.
enum class Kind
{
  Png,
  Tiff,
  Pdf,
  Text,
};

struct ShippedFile
{
  const char* path;  // inside the plug-in folder
  Kind kind;
  int width, height;  // pictures only
};

// Paths are relative to each plug-in folder. The PDF and text rows carry zero sizes because the
// test skips the picture checks for those kinds.
constexpr ShippedFile kFiles[] = {
    {"res/pantortag.tif", Kind::Tiff, 32, 32},
    {"res/pantortag_off.tif", Kind::Tiff, 32, 32},
    {"res/pantortag_fish.tif", Kind::Tiff, 64, 64},
    {"res/pantortag_pano.tif", Kind::Tiff, 64, 64},
    {"res/pantortag_cylindrical.tif", Kind::Tiff, 64, 64},
    {"res/pantortag_skybox.tif", Kind::Tiff, 64, 64},
    {"res/help.tif", Kind::Tiff, 64, 64},
    {"res/c4dapp.tif", Kind::Tiff, 64, 64},
    {"res/side_F.png", Kind::Png, 128, 128},
    {"res/side_B.png", Kind::Png, 128, 128},
    {"res/side_L.png", Kind::Png, 128, 128},
    {"res/side_R.png", Kind::Png, 128, 128},
    {"res/side_U.png", Kind::Png, 128, 128},
    {"res/side_D.png", Kind::Png, 128, 128},
    {"res/cubemap_L.png", Kind::Png, 64, 64},
    {"res/cubemap_R.png", Kind::Png, 64, 64},
    {"res/cubemap_D.png", Kind::Png, 64, 64},
    {"res/cubemap_U.png", Kind::Png, 64, 64},
    {"res/cubemap_B.png", Kind::Png, 64, 64},
    {"res/cubemap_F.png", Kind::Png, 64, 64},
    {"res/cubemap_none.png", Kind::Png, 64, 64},
    {"res/header.png", Kind::Png, 400, 30},
    {"res/header2.png", Kind::Png, 400, 30},
    {"res/map_dome.png", Kind::Png, 100, 100},
    {"res/map_pano.png", Kind::Png, 200, 100},
    {"res/Pantor360Cam.png", Kind::Png, 512, 512},
    {"Manual.pdf", Kind::Pdf, 0, 0},
    {"Examples/Fulldome.json", Kind::Text, 0, 0},
    {"Examples/Fisheye.json", Kind::Text, 0, 0},
    {"Examples/Little Planet.json", Kind::Text, 0, 0},
    {"Examples/360 Panorama.json", Kind::Text, 0, 0},
    {"Examples/Cylindrical.json", Kind::Text, 0, 0},
    {"Examples/Cubemap.json", Kind::Text, 0, 0},
};

// Whether the file starts with the signature of its kind.
bool HasSignature(const std::filesystem::path& path, Kind kind)
{
  std::ifstream in(path, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  // Shrinking the head to the count actually read means a file shorter than eight bytes cannot
  // match the PNG signature, and an empty or unopenable file (gcount 0) fails every kind, Text
  // included.
  head.resize(size_t(in.gcount()));
  switch (kind)
  {
    case Kind::Png: return head == std::string("\x89PNG\r\n\x1a\n", 8);
    // The two accepted four-byte headers are the little-endian and big-endian byte-order forms of
    // a TIFF file.
    case Kind::Tiff: return head.starts_with(std::string("II*\0", 4)) || head.starts_with(std::string("MM\0*", 4));
    case Kind::Pdf: return head.starts_with("%PDF-");
    case Kind::Text: return !head.empty();
  }
  // Reached only for a value outside the enumerators.
  return false;
}

// Number of different colours on a coarse grid over the picture: a blank picture has one.
size_t SampledColours(const BaseBitmap& bmp)
{
  std::set<std::tuple<UInt16, UInt16, UInt16>> colours;
  // Stepping by 4 in both directions samples one pixel in sixteen. A 32 by 32 icon gives 8 by 8 =
  // 64 samples, and a 400 by 30 header gives 100 columns by 8 rows (y = 0 to 28) = 800.
  for (Int32 y = 0; y < bmp.GetBh(); y += 4)
    for (Int32 x = 0; x < bmp.GetBw(); x += 4)
    {
      UInt16 r, g, b;
      bmp.GetPixel(x, y, &r, &g, &b);
      colours.emplace(r, g, b);
    }
  return colours.size();
}

TEST(ResourceFilesTest, EveryPluginFolderShipsEveryFileInItsFormatAndSize)
{
  for (int version : {20, 21, 23})
  {
    const std::filesystem::path folder =
        std::filesystem::path(PANTOR_PLUGINS_DIR) / ("pantor360camr" + std::to_string(version));
    for (const ShippedFile& f : kFiles)
    {
      const std::filesystem::path path = folder / f.path;
      SCOPED_TRACE(path.string());
      // ASSERT ends the whole test at the first missing file, so a missing file is not also
      // reported as failed signature and bitmap checks.
      ASSERT_TRUE(std::filesystem::is_regular_file(path));
      EXPECT_TRUE(HasSignature(path, f.kind));
      if (f.kind != Kind::Png && f.kind != Kind::Tiff)
        continue;
      AutoAlloc<BaseBitmap> bmp;
      ASSERT_EQ(bmp->Init(Filename(path.c_str())), IMAGERESULT::OK);
      EXPECT_EQ(bmp->GetBw(), f.width);
      EXPECT_EQ(bmp->GetBh(), f.height);
      // Requiring at least three different sampled colours fails a blank picture and a two-colour
      // one.
      EXPECT_GE(SampledColours(*bmp), 3u);
    }
  }
}
}  // namespace
