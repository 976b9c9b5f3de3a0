// pantorhost command: a preset and its undo, the examples submenu and a chosen example, refusals of bad input.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_folder.h"
#include "pantor_ids.h"
#include "pantorhost_run.h"
#include "vppantor360cam.h"

namespace
{
class PantorhostCommandTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = FreshTestFolder("pantor-command");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Every run writes its standard error to a file inside this test's fresh folder, which TearDown
  // removes.
  HostRun Host(const std::string& args) const { return RunPantorhost(args, (dir / "stderr.txt").string()); }
  std::string Out(const std::string& name) const { return (dir / name).string(); }

  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  std::filesystem::path dir;
};

TEST_F(PantorhostCommandTest, APresetOnANewDocumentAndItsUndo)
{
  const HostRun r = Host("command --new 'Pantor Fulldome' --undo -o " + Out("after.json"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The output is split at the undo line: what comes before it was printed after the command ran,
  // and what comes from it on was printed after the undo. The ASSERT is needed because
  // substr(npos) would throw std::out_of_range.
  const size_t undo = r.out.find("undo: done\n");
  ASSERT_NE(undo, std::string::npos) << r.out;
  const std::string run = r.out.substr(0, undo), undone = r.out.substr(undo);
  EXPECT_TRUE(Has(run, "command \"Pantor Fulldome\" (" + std::to_string(ID_PANTOR_CREATE_FULLDOME) +
                       "): true\ndocuments:\n  \"Untitled 1\" [active]\n")) << run;
  // The preset must have created a camera object carrying the tag checked on the next line.
  EXPECT_TRUE(Has(run, "object camera \"Camera\"\n    position (0, 0, 0)\n    rotation (0, 1.5708, 0)\n")) << run;
  EXPECT_TRUE(Has(run, "tag " + std::to_string(ID_PANTORTAG) + " \"Pantor 360 Camera Tag\" [active]")) << run;
  EXPECT_TRUE(Has(undone, "documents:\n  \"Untitled 1\" [active]\n")) << undone;
  EXPECT_FALSE(Has(undone, "object camera")) << undone;

  // The saved document is the one after the undo: the render effect that the tag installed stays.
  const HostRun saved = Host("scene " + Out("after.json"));
  ASSERT_EQ(saved.status, 0) << saved.err;
  // "objects:" followed directly by "render settings:" means the saved scene has no objects left.
  EXPECT_TRUE(Has(saved.out, "objects:\nrender settings:")) << saved.out;
  EXPECT_TRUE(Has(saved.out, "effect " + std::to_string(ID_PANTOR360CAM))) << saved.out;
}

TEST_F(PantorhostCommandTest, TheExamplesSubmenuIsShownThenAnEntryOpensBesideTheOldDocument)
{
  // Each entry line ends with "&i", the examples command's ID, a closing quote and a newline.
  const std::string mark = "&i" + std::to_string(ID_PANTOR_EXAMPLES) + "\"\n";
  const HostRun menu = Host("command --new 'Pantor360Cam Examples'");
  ASSERT_EQ(menu.status, 0) << menu.err;
  // The whole output is compared: entry 1 is the menu's title, and entries 1000 to 1005 are the
  // example files.
  EXPECT_EQ(menu.out, "submenu:\n  1: \"Examples\"\n  1000: \"360 Panorama.json" + mark + "  1001: \"Cubemap.json" +
                        mark + "  1002: \"Cylindrical.json" + mark + "  1003: \"Fisheye.json" + mark +
                        "  1004: \"Fulldome.json" + mark + "  1005: \"Little Planet.json" + mark);

  // Entry 1005 opens "Little Planet" as a second document, and it becomes the active one.
  const HostRun chosen = Host("command --new " + std::to_string(ID_PANTOR_EXAMPLES) + " --sub 1005");
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_TRUE(Has(chosen.out, "entry 1005: true\ndocuments:\n  \"Untitled 1\"\n  \"Little Planet\" [active]\n"
                              "document \"Little Planet\"\n"))
    << chosen.out;
}

TEST_F(PantorhostCommandTest, BadInputGivesOneLine)
{
  const std::string fulldome = std::to_string(ID_PANTOR_CREATE_FULLDOME);
  const std::string examples = std::to_string(ID_PANTOR_EXAMPLES);
  const struct
  {
    std::string args;
    int status;
    const char* reason;
  } rows[] = {
    {"command --new", 2, ""},
    {"command scene.json", 2, "SCENE NAME_OR_ID, or --new NAME_OR_ID"},
    {"command " + Out("missing.json") + " " + fulldome, 1, "cannot read scene file"},
    {"command --new 'Pantor Nothing'", 1, "no command named or numbered \"Pantor Nothing\""},
    {"command --new " + fulldome + " --select Lamp", 1, "no object named \"Lamp\""},
    {"command --new " + fulldome + " --sub 1000", 1, "has no submenu"},
    {"command --new " + examples + " --sub 1006", 1, "holds no entry 1006 (its entries: 1000, 1001, 1002, 1003, 1004, 1005)"},
    {"command --new " + examples + " --sub 1", 1, "holds no entry 1 "},  // the menu's title
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.args);
    const HostRun r = Host(row.args);
    // Status 2 marks arguments of the wrong shape; status 1 marks input that is well formed but
    // names something missing.
    EXPECT_EQ(r.status, row.status);
    EXPECT_TRUE(Has(r.err, row.reason)) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}
// The manual command and the render effect's Website button hand their address to the opener; when it cannot
// start, the host says so on one line of its own, and the command still answers as it does.
TEST_F(PantorhostCommandTest, AnOpenerThatCannotStartIsNamed)
{
  // The child runs inherit PANTOR_OPENER, which points at a file that does not exist in the test
  // folder. The loop uses only EXPECT checks, so the unsetenv after it is always reached.
  const std::string opener = Out("no-such-opener");
  ::setenv("PANTOR_OPENER", opener.c_str(), 1);
  const struct
  {
    std::string args;
    std::string printed;  // on standard output
    std::string opened;   // the address or file handed over
  } rows[] = {
    {"command --new " + std::to_string(ID_PANTOR_MANUAL),
     "command \"Pantor360Cam Manual\" (" + std::to_string(ID_PANTOR_MANUAL) + "): true\n", "/Manual.pdf"},
    {"describe --demo fulldome effect --press " + Param("effect", PANTOR360CAM_WEBSITE), "effect \"", "https://"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.args);
    const HostRun r = Host(row.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, row.printed)) << r.out;
    // rfind with position 0 returns 0 only when the error starts with "cannot open ".
    EXPECT_EQ(r.err.rfind("cannot open ", 0), 0u) << r.err;
    EXPECT_TRUE(Has(r.err, row.opened)) << r.err;
    // The line ends with the opener's path and the system's text for a missing file.
    EXPECT_TRUE(Has(r.err, " with " + opener + ": No such file or directory\n")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
  }
  ::unsetenv("PANTOR_OPENER");
}
}  // namespace
