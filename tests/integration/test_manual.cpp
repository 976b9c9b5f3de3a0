// The manual in every plug-in folder: a PDF that opens and holds the user's chapters and pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pantor_ids.h"
#include "pantorhost_run.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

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
    // A PDF viewer shows the document's title from its metadata.
    const std::string info = Output("pdfinfo '" + pdf + "' 2>&1");
    EXPECT_NE(info.find("Title:           Pantor360Cam User Manual"), std::string::npos) << info;
  }
}

// The manual names the settings and their choices as the attribute view labels them. Each row: a node of a
// demo after the edits, and names the manual uses that the view then shows as a label ("...") or as the
// chosen value's label (...).
TEST(ManualTest, SettingNamesAreTheViewsLabels)
{
  struct Edit
  {
    int id;
    int value;
  };
  struct Row
  {
    const char* demo;
    const char* node;
    std::vector<Edit> edits;
    std::vector<const char*> names;
  };
  const Row rows[] = {
    {"fisheye", "tag", {},
     {"Enabled", "Render in viewport", "Viewport (alt.)", "Protect camera", "FOV", "Render Settings...",
      "Custom range", "Horizontal FOV", "Lowest latitude", "Highest latitude", "Vertical FOV", "Orientation",
      "Viewport face", "Stereo", "Eye separation", "Converge", "Zero parallax", "Fulldome",
      "Off (fisheye looks forward)", "Eye offset", "Follows the vertical angle", "Viewing direction",
      "Direction pad", "Latitude", "Longitude", "Stereo map", "Shader", "Map value", "Preview", "Mono ratio",
      "Stereo ratio", "Set resolution, keep width", "Set resolution, keep height", "Shared switch",
      "Shared value"}},
    {"fisheye", "tag",
     {{PANTORTAG_FISHEYE_FULLDOME, 1}, {PANTORTAG_STEREO_OFFSET_MODE, 1}, {PANTORTAG_CYLINDRICAL_ORIENTATION, 1}},
     {"On (dome looks up)", "Around the full circle", "Turned by 90 degrees"}},
    {"panorama", "tag", {{PANTORTAG_STEREO_OFFSET_MODE, 0}}, {"Fixed", "Upright"}},
    {"panorama", "tag", {}, {"Follows the horizontal angle"}},
    {"fisheye", "effect", {},
     {"Mask", "Image circle", "Mask image", "Overlays", "Document information", "Time code", "Frame number",
      "Time offset", "Credits", "Credits text", "Credits size", "Logo", "Built-in", "Logo image", "Mode",
      "Anaglyph", "Shift", "Swap eyes", "Single eye", "Eye", "Method", "Colour matrices", "Colour scheme",
      "Optimised", "Gamma", "Side by side", "Layout", "Left | right", "Flip left eye horizontally",
      "Interlaced", "Pattern", "Rows", "Horizontal cross", "Face", "Cross rotation", "Cells", "Cell 1",
      "Cell 6", "Layout preview", "Website", "Version"}},
    {"fisheye", "effect",
     {{PANTOR360CAM_MASK, PANTOR360CAM_MASK_NONE}, {PANTOR360CAM_LOGO, PANTOR360CAM_LOGO_CUSTOM},
      {PANTOR360CAM_ANAGLYPH_METHOD, 1}, {PANTOR360CAM_ANAGLYPH_SCHEME, 0},
      {PANTOR360CAM_SIDE_BY_SIDE_LAYOUT, PANTOR360CAM_SIDE_BY_SIDE_VERTICAL},
      {PANTOR360CAM_INTERLACE, PANTOR360CAM_INTERLACE_CHECKERBOARD},
      {PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_SINGLE_FACE}},
     {"None", "Custom image", "Red-green", "True anaglyph", "Top / bottom", "Checkerboard", "Single face"}},
  };
  std::ifstream file(std::string(PANTOR_SOURCE_DIR) + "/docs/manual.ms");
  std::stringstream source;
  source << file.rdbuf();
  // The manual's source with its line breaks as spaces, so that a name broken across lines is found.
  std::string manual = source.str();
  std::replace(manual.begin(), manual.end(), '\n', ' ');
  ASSERT_FALSE(manual.empty());
  const std::string errFile =
    (std::filesystem::temp_directory_path() / ("pantor-manual-names-" + std::to_string(::getpid()) + ".txt")).string();
  for (const Row& row : rows)
  {
    std::string args = std::string("describe --demo ") + row.demo + " " + row.node;
    for (const Edit& e : row.edits)
      args += " --set " + Param(row.node, e.id) + "=" + std::to_string(e.value);
    SCOPED_TRACE(args);
    const HostRun view = RunPantorhost(args + " </dev/null", errFile);
    ASSERT_EQ(view.status, 0) << view.err;
    for (const std::string name : row.names)
    {
      EXPECT_TRUE(view.out.find('"' + name + '"') != std::string::npos ||
                  view.out.find('(' + name + ')') != std::string::npos)
        << name;
      EXPECT_NE(manual.find(name), std::string::npos) << name;
    }
  }
  std::filesystem::remove(errFile);
}

// A preset's Undo, as the manual tells it: the command's own step goes (the new tag, the camera's turn), while
// what the tag set in reply stays: the render effect's Mask that Little Planet sets to None.
TEST(ManualTest, APresetsUndoLeavesWhatTheTagSetInReply)
{
  const std::string scene = std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23/Examples/Fisheye.json";
  const std::string errFile =
    (std::filesystem::temp_directory_path() / ("pantor-manual-undo-" + std::to_string(::getpid()) + ".txt")).string();
  const HostRun r = RunPantorhost("command '" + scene + "' 'Pantor Little Planet' --select Camera --undo", errFile);
  std::filesystem::remove(errFile);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string mask = "effect " + std::to_string(ID_PANTOR360CAM) + " \"Pantor360Cam\" [on]\n      " +
                           std::to_string(PANTOR360CAM_MASK) + ": int ";
  const size_t undo = r.out.find("undo: done\n");
  ASSERT_NE(undo, std::string::npos) << r.out;
  const std::string before = r.out.substr(0, undo), after = r.out.substr(undo);
  EXPECT_NE(before.find("rotation (0, -1.5708, 0)"), std::string::npos) << before;
  EXPECT_NE(before.find(mask + std::to_string(PANTOR360CAM_MASK_NONE)), std::string::npos) << before;
  EXPECT_NE(after.find("object camera \"Camera\" [active]\n    position (0, 150, 0)\n    rotation (0, 0, 0)\n"),
            std::string::npos)
    << after;
  EXPECT_EQ(after.find("1052: int " + std::to_string(ID_PANTOR_CREATE_LITTLEPLANET)), std::string::npos) << after;
  EXPECT_NE(after.find(mask + std::to_string(PANTOR360CAM_MASK_NONE)), std::string::npos) << after;
}
}  // namespace
