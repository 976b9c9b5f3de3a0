// pantorhost describe and the edits of scene and describe, through the stand-in plug-in module: edits in
// command-line order, answers to questions, a question without an answer, the pictures of the view, the
// icon a tag shows, and one-line refusals of bad input.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "test_folder.h"
#include "host_render.h"
#include "pantor_ids.h"
#include "pantorhost_run.h"
#include "stand_in_ids.h"
#include "tpantortag.h"

namespace
{
using json = nlohmann::json;

class PantorhostDescribeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = FreshTestFolder("pantor-describe");
    scene = (dir / "scene.json").string();
    std::ofstream(scene) << R"({
      "render_settings": [ { "name": "Final", "active": true, "effects": [ { "type": )" << ID_PANTOR360CAM << R"( } ] } ],
      "objects": [ { "type": "camera", "name": "Cam", "tags": [ { "type": "protection" }, { "type": )"
                         << ID_PANTORTAG << R"( } ] } ] })";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs pantorhost on the stand-in module with args; standard input is no terminal, so a question
  // finds only the scripted answers.
  HostRun Host(const std::string& args) const
  {
    return RunPantorhost(args + " --plugins " + STANDIN_FOLDER + " </dev/null", (dir / "stderr.txt").string());
  }

  // The JSON view of a describe run, and one of its elements.
  static json Element(const json& elements, int id)
  {
    for (const json& e : elements)
    {
      if (e["id"] == id)
        return e;
      if (e.contains("elements"))
        if (json found = Element(e["elements"], id); !found.is_null())
          return found;
    }
    return json();
  }

  std::filesystem::path dir;
  std::string scene;
};

TEST_F(PantorhostDescribeTest, EditsRunInTheOrderGiven)
{
  // Answers are queued first, so the press finds its answer wherever --answer stands.
  const HostRun r = Host("describe " + scene +
                         " tag --json --set tag.1002=1 --answer no --press tag.1010 --set tag.1001=true --evaluate "
                         "--set tag.1008=2");
  ASSERT_EQ(r.status, 0) << r.err;
  const json view = json::parse(r.out);  // questions go to standard error beside JSON
  EXPECT_EQ(Element(view["elements"], STANDIN_HISTORY)["value"],
            "set 1002; press 1010 no; set 1001; execute; set 1008");
  EXPECT_EQ(view["dirty"]["data"], 3);
  EXPECT_EQ(Element(view["elements"], STANDIN_EXTRA)["hidden"], false);
  EXPECT_EQ(Element(view["elements"], STANDIN_AMOUNT)["enabled"], true);
  EXPECT_EQ(Element(view["elements"], STANDIN_MODE)["choice"], "Fancy");
  EXPECT_EQ(Element(view["elements"], STANDIN_CELL_LAST)["hidden"], true);
  EXPECT_NE(r.err.find("question: Switch to the fancy mode?\nanswer: no\n"), std::string::npos) << r.err;

  // The render effect's description was marked changed through the tag's virtual parameter.
  const HostRun effect = Host("describe " + scene + " effect --json --set tag.1005=true");
  ASSERT_EQ(effect.status, 0) << effect.err;
  const json effectView = json::parse(effect.out);
  EXPECT_EQ(effectView["dirty"]["description"], 1);
  EXPECT_EQ(Element(effectView["elements"], STANDIN_EFFECT_SWITCH)["value"], true);
}

TEST_F(PantorhostDescribeTest, QuestionsTakeTheScriptedAnswersAndNeverASilentNo)
{
  const struct
  {
    const char* answers;
    int status;
    const char* history;  // empty: the run fails
    const char* printed;  // on standard output
    const char* error;    // the line on standard error when the run fails
  } rows[] = {
    {"--answer yes", 0, "press 1010 yes", "answer: yes\nnotice: The fancy mode is on.\n", ""},
    {"--answer no", 0, "press 1010 no", "answer: no\n", ""},
    {"", 1, "", "answer: none\n", "pantorhost: --press tag.1010: the question \"Switch to the fancy mode?\" found no answer"},
    {"--answer yes --answer no", 1, "", "answer: yes\n",
     "pantorhost: --answer: the edits asked 1 question, 2 answers were given\n"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.answers);
    const HostRun r = Host("describe " + scene + " tag --press tag.1010 " + row.answers);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_NE(r.out.find(row.printed), std::string::npos) << r.out;
    if (row.status == 0)
      EXPECT_NE(r.out.find(std::string("string 1006 \"History\" = \"") + row.history + "\""), std::string::npos)
        << r.out;
    else
    {
      EXPECT_EQ(r.err.rfind(row.error, 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
      EXPECT_EQ(r.out.find("tag \"Stand-in Tag\""), std::string::npos) << r.out;  // no view
    }
  }
}

// On a terminal a question without a scripted answer is asked there, also when standard output goes into a
// file: the question reaches the terminal, and the answer typed there is taken.
TEST_F(PantorhostDescribeTest, AQuestionIsAskedOnTheTerminalWhileStandardOutputIsAFile)
{
  const std::string out = (dir / "out.txt").string();
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    const std::string command = std::string(PANTORHOST) + " describe " + scene + " tag --press tag.1010 --plugins " +
                                STANDIN_FOLDER + " >'" + out + "'";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Reads what the terminal shows until text appears, or (text empty) until the terminal closes; 30 s at most.
  std::string shown;
  auto showsUntil = [&](const std::string& text) {
    for (int waited = 0; (text.empty() || shown.find(text) == std::string::npos) && waited < 300; ++waited)
    {
      pollfd in{terminal, POLLIN, 0};
      if (::poll(&in, 1, 100) <= 0)
        continue;
      char buf[256];
      const ssize_t n = ::read(terminal, buf, sizeof(buf));
      if (n <= 0)
        break;
      shown.append(buf, size_t(n));
    }
    return !text.empty() && shown.find(text) != std::string::npos;
  };
  const bool asked = showsUntil("Switch to the fancy mode? [y/n] ");
  if (asked)
  {
    EXPECT_EQ(::write(terminal, "y\n", 2), 2);
  }
  else
    ::kill(child, SIGTERM);  // it waits for an answer to a question nobody saw
  showsUntil("");
  ::close(terminal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(asked) << shown;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
  std::stringstream printed;
  printed << std::ifstream(out).rdbuf();
  EXPECT_NE(printed.str().find("question: Switch to the fancy mode?\nanswer: yes\n"), std::string::npos)
    << printed.str();
  EXPECT_EQ(printed.str().find("[y/n]"), std::string::npos) << printed.str();
}

TEST_F(PantorhostDescribeTest, BitmapsWritesButtonGroupAndIconPictures)
{
  const std::string pictures = (dir / "pictures").string();
  const HostRun r = Host("describe " + scene + " tag --set tag.1008=2 --bitmaps " + pictures);
  ASSERT_EQ(r.status, 0) << r.err;
  const struct
  {
    const char* file;
    int width, height;  // 0: not written
  } rows[] = {
    {"1011.png", 20, 5},  // saved as the node gave it, not at the shown size
    {"1021.png", STANDIN_CELL_SIZE, STANDIN_CELL_SIZE},
    {"1025.png", 0, 0},   // an empty picture
    {"cell-grid.png", 3 * STANDIN_CELL_SIZE + 2 * 2, 2 * STANDIN_CELL_SIZE + 2},
    {"icon.png", 32, 32},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.file);
    const std::string path = pictures + "/" + row.file;
    EXPECT_EQ(std::filesystem::exists(path), row.width > 0);
    if (row.width == 0)
      continue;
    EXPECT_NE(r.out.find(path + "\n"), std::string::npos) << r.out;
    hostrt::FloatImage img;
    std::string error;
    ASSERT_TRUE(hostrt::ReadImage(path, img, &error)) << error;
    EXPECT_EQ(img.width, row.width);
    EXPECT_EQ(img.height, row.height);
  }
}

TEST_F(PantorhostDescribeTest, SceneEditsAndPrintsWhichIconEachTagShows)
{
  const HostRun off = Host("scene " + scene);
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_NE(off.out.find("tag protection \"Protection\"\n      icon default\n"), std::string::npos) << off.out;
  EXPECT_NE(off.out.find("icon pantortag_off.tif (0, 0, 32, 32)"), std::string::npos) << off.out;

  // The scene is evaluated when loaded; the edits follow in order.
  const HostRun on = Host("scene " + scene + " --set tag.1007=true --press tag.1010 --answer yes --evaluate");
  ASSERT_EQ(on.status, 0) << on.err;
  EXPECT_NE(on.out.find("icon pantortag.tif (0, 0, 32, 32)"), std::string::npos) << on.out;
  EXPECT_NE(on.out.find("1006: string \"execute; set 1007; press 1010 yes; execute\""), std::string::npos) << on.out;
  EXPECT_NE(on.out.find("question: Switch to the fancy mode?\nanswer: yes\n"), std::string::npos) << on.out;
  EXPECT_NE(on.out.find("4201: float 6.5"), std::string::npos) << on.out;  // the camera's stereo values

  const HostRun unanswered = Host("scene " + scene + " --press tag.1010");
  EXPECT_EQ(unanswered.status, 1);
  EXPECT_NE(unanswered.err.find("found no answer"), std::string::npos) << unanswered.err;
}

TEST_F(PantorhostDescribeTest, SceneShowsTextsWithLineBreaksOnOneLine)
{
  std::ofstream(scene) << R"({"objects": [{"type": "null", "name": "two\nlines", "data": {"7": {"string": "a\r\nb \"c\""}}}]})";
  const HostRun r = Host("scene " + scene);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n  object null \"two\\nlines\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n    7: string \"a\\r\\nb \\\"c\\\"\"\n"), std::string::npos) << r.out;
}

TEST_F(PantorhostDescribeTest, BadInputGivesOneLine)
{
  const struct
  {
    std::string args;
    int status;
    std::string reason;
  } rows[] = {
    {"describe " + scene + " --demo fulldome tag", 2, "a scene file or --demo NAME, not both"},
    {"describe " + scene + " lamp", 2, "unknown node \"lamp\""},
    {"describe " + scene + " tag --answer maybe", 2, "maybe not in {yes,no}"},
    {"describe " + scene + " tag --press tag", 2, "--press tag: expected NODE.ID"},
    {"describe " + scene + " tag --set tag.1002", 2, "--set tag.1002: expected NODE.ID=VALUE"},
    {"scene " + scene + " --press effect.x", 2, "the parameter ID must be a positive whole number"},
    {"describe --demo world tag", 1, "the scene has no tag of type " + std::to_string(ID_PANTORTAG)},
    {"describe " + scene, 2, "describe " + scene + ": the node is missing after the scene file"},
    {"describe " + scene + " tag --press tag.9999", 2, "--press tag.9999: no parameter 9999"},
    {"describe " + scene + " tag --press tag.1002", 2, "--press tag.1002: 1002 \"Mode\" is a long element, not a button"},
    {"scene " + scene + " --press tag.1011", 2, "1011 \"Banner\" is a bitmapbutton element, not a button"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.args);
    const HostRun r = Host(row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// The plug-in itself, in its demo world: its nodes are described, and a button pressed after an edit acts on
// what the view shows after that edit, as a user's click does.
TEST(PantorhostDescribePlugin, DescribesTheDemoAndPressesAfterAnEdit)
{
  const std::string errFile =
    (std::filesystem::temp_directory_path() / ("pantor-describe-plugin-" + std::to_string(::getpid()) + ".txt"))
      .string();
  for (const char* node : {"tag", "effect"})
  {
    SCOPED_TRACE(node);
    const HostRun r = RunPantorhost(std::string("describe --demo fulldome ") + node + " </dev/null", errFile);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(std::string(node) + " \"", 0), 0u) << r.out;
  }
  // The cubemap demo (1536 x 1152, 4:3) switched to the full panorama: keeping the height, the width
  // becomes that of 2:1, not the cubemap's ratio that the tag held before the edit.
  const HostRun r = RunPantorhost("describe --demo cubemap tag --set " + Param("tag", PANTORTAG_PROJECTION) + "=" +
                                      std::to_string(PANTORTAG_PROJECTION_PANORAMA) + " --press " +
                                      Param("tag", PANTORTAG_SET_RES_KEEP_HEIGHT) + " --answer yes </dev/null",
                                  errFile);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("to 2304 x 1152"), std::string::npos) << r.out;
  std::filesystem::remove(errFile);
}
}  // namespace
