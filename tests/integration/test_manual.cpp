// The manual in every plug-in folder: a PDF that opens and holds the user's chapters and pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
std::string Output(const std::string& cmd)
{
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof(buf), p))
    out.append(buf, n);
  pclose(p);
  return out;
}

TEST(ManualTest, EveryPluginFolderShipsTheWholeManual)
{
  for (const char* module : {"pantor360camr20", "pantor360camr21", "pantor360camr23"})
  {
    SCOPED_TRACE(module);
    const std::string pdf = std::string(PANTOR_PLUGINS_DIR) + "/" + module + "/Manual.pdf";
    // pdftotext puts every page's text out in reading order; a file it cannot open gives nothing.
    const std::string text = Output("pdftotext -layout '" + pdf + "' - 2>&1");
    for (const char* part :
         {"1. Installing the plug-in folder", "2. Preset cameras", "3. The camera tag", "3.3. 360 Panorama",
          "3.6. Stereo", "3.7. Output aspect", "4. The render effect", "4.2. Stereo: how the two eyes become one picture",
          "5. Stereo set-up", "5.1. The offset modes: depth all around the viewer", "6. Overlays", "7. Cube layouts",
          "8. Picture geometry", "9. The XY pad", "10. Help commands and examples", "Pantor Little Planet",
          "first and the", "reverses behind the viewer"})
      EXPECT_NE(text.find(part), std::string::npos) << part;
    // The demo pictures are in it as images.
    const std::string images = Output("pdfimages -list '" + pdf + "' 2>&1");
    size_t count = 0;
    for (size_t at = images.find(" image "); at != std::string::npos; at = images.find(" image ", at + 1))
      ++count;
    EXPECT_GE(count, 9u) << images;
  }
}
}  // namespace
