// The camera tag's output aspect and its render-resolution and render-settings buttons, through the module.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host_messagebox.h"
#include "pantorhost_run.h"
#include "tagged_camera_scene.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
// Used both as a projection and as a cubemap layout; the rows that carry it expect a ratio of 0
// and empty texts for every stereo merge.
constexpr Int32 kUnknown = 9;  // a projection or cubemap layout outside the known ones

// The mono aspect of one projection set-up, with the texts of both eyes side by side and one over the other.
struct MonoRow
{
  const char* name;
  Int32 projection;
  Int32 layout;  // cubemap layout
  Bool customPanorama;
  // The expected mono ratio, width over height; 0 where the module yields no ratio.
  Float ratio;
  // Empty where the ratio has no short text, as for the custom panorama and the cylindrical
  // projection, whose expected mono text is then just " (custom)".
  const char* ratioText;
  // Joined to ratioText with one space, so a plain panorama expects "2:1 " with a trailing space.
  const char* note;
  // Doubled width, e.g. cross horizontal 4:3 becomes 8:3.
  const char* sideBySide;
  // Doubled height, e.g. cross horizontal 4:3 becomes 4:6.
  const char* overUnder;
};

// The custom panorama row relies on Use setting 180 degrees across and -45 to 45 degrees of
// latitude, so its ratio is PI / (PI / 2) = 2.
const MonoRow kMonoRows[] = {
  {"panorama", PANTORTAG_PROJECTION_PANORAMA, 0, false, 2.0, "2:1", "", "4:1", "1:1"},
  {"panorama 180x90", PANTORTAG_PROJECTION_PANORAMA, 0, true, 2.0, "", "(custom)", "", ""},
  {"fisheye", PANTORTAG_PROJECTION_FISHEYE, 0, false, 1.0, "1:1", "", "2:1", "1:2"},
  {"cylindrical", PANTORTAG_PROJECTION_CYLINDRICAL, 0, false, PI2, "", "(custom)", "", ""},
  {"cross horizontal", PANTORTAG_PROJECTION_CUBEMAP, 0, false, 4.0 / 3.0, "4:3", "(cross horizontal)", "8:3", "4:6"},
  {"cross vertical", PANTORTAG_PROJECTION_CUBEMAP, 1, false, 0.75, "3:4", "(cross vertical)", "6:4", "3:8"},
  {"strip horizontal", PANTORTAG_PROJECTION_CUBEMAP, 2, false, 6.0, "6:1", "(horizontal)", "12:1", "6:2"},
  {"grid 3x2", PANTORTAG_PROJECTION_CUBEMAP, 3, false, 1.5, "3:2", "(horizontal)", "6:2", "3:4"},
  {"strip vertical", PANTORTAG_PROJECTION_CUBEMAP, 4, false, 1.0 / 6.0, "1:6", "(vertical)", "2:6", "1:12"},
  {"grid 2x3", PANTORTAG_PROJECTION_CUBEMAP, 5, false, 2.0 / 3.0, "2:3", "(vertical)", "4:3", "2:6"},
  {"single face", PANTORTAG_PROJECTION_CUBEMAP, 6, false, 1.0, "1:1", "(single channel)", "2:1", "1:2"},
  {"unknown layout", PANTORTAG_PROJECTION_CUBEMAP, kUnknown, false, 0.0, "", "", "", ""},
  {"unknown projection", kUnknown, 0, false, 0.0, "", "", "", ""},
};

// How the render settings and the render effect combine the eyes.
struct StereoRow
{
  const char* name;
  Bool stereo;
  // The rows with the anaglyph mode, the interlaced mode or layout 2 fall into StereoOf's merged
  // case.
  Int32 mode;
  // Only horizontal and vertical are told apart; any other value, such as the 2 below, counts as
  // merged.
  Int32 layout;  // side-by-side layout
};

const StereoRow kStereoRows[] = {
  {"mono", false, PANTOR360CAM_STEREO_SIDE_BY_SIDE, PANTOR360CAM_SIDE_BY_SIDE_HORIZONTAL},
  {"anaglyph", true, PANTOR360CAM_STEREO_ANAGLYPH, PANTOR360CAM_SIDE_BY_SIDE_HORIZONTAL},
  {"side by side", true, PANTOR360CAM_STEREO_SIDE_BY_SIDE, PANTOR360CAM_SIDE_BY_SIDE_HORIZONTAL},
  {"over-under", true, PANTOR360CAM_STEREO_SIDE_BY_SIDE, PANTOR360CAM_SIDE_BY_SIDE_VERTICAL},
  {"side by side, other layout", true, PANTOR360CAM_STEREO_SIDE_BY_SIDE, 2},
  {"interlaced", true, PANTOR360CAM_STEREO_INTERLACED, PANTOR360CAM_SIDE_BY_SIDE_HORIZONTAL},
  {"single eye", true, PANTOR360CAM_STEREO_SINGLE_EYE, PANTOR360CAM_SIDE_BY_SIDE_VERTICAL},
};

struct ExpectedStereo
{
  Float ratio;
  std::string text;
};

// The stereo output follows the mono one: doubled width or height for side by side and over-under,
// the mono frame for every other merge.
ExpectedStereo StereoOf(const MonoRow& m, const StereoRow& s)
{
  // The merged default keeps the mono frame, e.g. fisheye gives 1.0 and "1:1 (merged)".
  ExpectedStereo e{m.ratio, std::string(m.ratioText) + " (merged)"};
  // Without stereo there is no stereo output at all, whatever the mode.
  if (!s.stereo)
    e = {0.0, ""};
  else if (s.mode == PANTOR360CAM_STEREO_SIDE_BY_SIDE && s.layout == PANTOR360CAM_SIDE_BY_SIDE_HORIZONTAL)
    e = {m.ratio * 2.0, std::string(m.sideBySide) + " (horizontal)"};
  else if (s.mode == PANTOR360CAM_STEREO_SIDE_BY_SIDE && s.layout == PANTOR360CAM_SIDE_BY_SIDE_VERTICAL)
    e = {m.ratio * 0.5, std::string(m.overUnder) + " (vertical)"};
  else if (s.mode == PANTOR360CAM_STEREO_SINGLE_EYE)
    e.text = std::string(m.ratioText) + " (single channel)";
  // Written as a negated comparison so that NaN, as well as the 0 of the unknown rows, clears the
  // text, even for a side-by-side text such as " (horizontal)".
  if (!(e.ratio > 0.0))
    e.text.clear();
  return e;
}

class TagAspectTest : public TaggedCameraScene
{
protected:
  // Turns off the message-box echo and empties the message-box record so each test sees only its
  // own boxes, then loads the plug-in's "strings" table so expected texts come from the same
  // resource the module reads.
  void SetUp() override
  {
    TaggedCameraScene::SetUp();
    hostrt::SetMessageBoxEcho(false);
    hostrt::ClearMessageBoxes();
    std::ifstream in(std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23/res/strings.json");
    strings = nlohmann::json::parse(in)["strings"];
  }
  void TearDown() override
  {
    // Every answer a test queues must be used by a box, so a question the module never asked fails
    // here.
    EXPECT_EQ(hostrt::PendingMessageBoxAnswers(), 0u);
    hostrt::ClearMessageBoxes();
    TaggedCameraScene::TearDown();
  }

  // Every set-up gets the same custom panorama range, so only the custom flag decides whether it
  // counts.
  void Use(const MonoRow& m)
  {
    Tag().SetInt32(PANTORTAG_PROJECTION, m.projection);
    Effect().SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, m.layout);
    Tag().SetBool(PANTORTAG_PANORAMA_CUSTOM, m.customPanorama);
    Tag().SetFloat(PANTORTAG_PANORAMA_HFOV, PI);
    Tag().SetFloat(PANTORTAG_PANORAMA_LAT_MIN, -PI / 4.0);
    Tag().SetFloat(PANTORTAG_PANORAMA_LAT_MAX, PI / 4.0);
  }
  Float RenderWidth() { return doc->GetActiveRenderData()->GetData().GetFloat(RDATA_XRES); }
  Float RenderHeight() { return doc->GetActiveRenderData()->GetData().GetFloat(RDATA_YRES); }
  // A text of the plug-in's string resource.
  std::string Text(Int32 id) { return strings.at(std::to_string(id)).get<std::string>(); }

  nlohmann::json strings;
};

TEST_F(TagAspectTest, RatiosAndTextsFollowProjectionLayoutAndStereoMerge)
{
  // Every mono row meets every stereo row, 13 x 7 runs, each set from scratch so no state carries
  // over.
  for (const MonoRow& m : kMonoRows)
    for (const StereoRow& s : kStereoRows)
    {
      SCOPED_TRACE(std::string(m.name) + ", " + s.name);
      Use(m);
      SetStereo(s.stereo);
      Effect().SetInt32(PANTOR360CAM_STEREO_MODE, s.mode);
      Effect().SetInt32(PANTOR360CAM_SIDE_BY_SIDE_LAYOUT, s.layout);
      Evaluate();

      // A row without a ratio expects an empty text rather than a lone space.
      const std::string monoText = m.ratio > 0.0 ? std::string(m.ratioText) + " " + m.note : "";
      EXPECT_DOUBLE_EQ(Tag().GetFloat(PANTORTAG_RATIO_MONO), m.ratio);
      EXPECT_EQ(Tag().GetString(PANTORTAG_RATIO_MONO_TEXT).GetStd(), monoText);
      const ExpectedStereo stereo = StereoOf(m, s);
      EXPECT_DOUBLE_EQ(Tag().GetFloat(PANTORTAG_RATIO_STEREO), stereo.ratio);
      EXPECT_EQ(Tag().GetString(PANTORTAG_RATIO_STEREO_TEXT).GetStd(), stereo.text);
    }
}

TEST_F(TagAspectTest, SwitchedOffEffectGivesNoRatioButTheVerticalFieldOfView)
{
  // 180 degrees over 90 degrees of latitude.
  Use(kMonoRows[1]);  // custom panorama from -45 to 45 degrees
  SetStereo(true);
  // The vertical field of view is checked against PI / 2 below, even with the effect disabled and
  // no ratio given.
  effect->SetBit(BIT_VPDISABLED);
  Evaluate();
  EXPECT_EQ(Tag().GetFloat(PANTORTAG_RATIO_MONO), 0.0);
  EXPECT_EQ(Tag().GetFloat(PANTORTAG_RATIO_STEREO), 0.0);
  EXPECT_EQ(Tag().GetString(PANTORTAG_RATIO_MONO_TEXT).GetStd(), "");
  EXPECT_EQ(Tag().GetString(PANTORTAG_RATIO_STEREO_TEXT).GetStd(), "");
  EXPECT_DOUBLE_EQ(Tag().GetFloat(PANTORTAG_PANORAMA_VFOV), PI / 2.0);
}

TEST_F(TagAspectTest, ResolutionButtonsAskAndSetTheOtherSide)
{
  struct Case
  {
    const char* name;
    Int32 button;
    Int32 row;  // of kMonoRows
    Bool sideBySide;
    Int32 w, h;
    Float target;
    Int32 newW, newH;
  };
  // The new side is the kept side over or times the target, e.g. 1920 / 2.0 = 960 and 1000 * 1.5 =
  // 1500.
  const Case cases[] = {
    {"keep width, panorama", PANTORTAG_SET_RES_KEEP_WIDTH, 0, false, 1920, 1080, 2.0, 1920, 960},
    // A stereo render takes the stereo ratio: a vertical cross side by side is 6:4.
    {"keep height, stereo cross", PANTORTAG_SET_RES_KEEP_HEIGHT, 5, true, 1000, 1000, 1.5, 1500, 1000},
    // A horizontal strip of 6:1 reaches close to the largest render side.
    {"keep height, widest strip", PANTORTAG_SET_RES_KEEP_HEIGHT, 6, false, 1000, 10922, 6.0, 65532, 10922},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Cleared per case so boxes[0] is the question of this press.
    hostrt::ClearMessageBoxes();
    Use(kMonoRows[size_t(c.row)]);
    // Stereo with the horizontal side-by-side mode set below, so the target is the mono ratio
    // doubled.
    SetStereo(c.sideBySide);
    Effect().SetInt32(PANTOR360CAM_STEREO_MODE, PANTOR360CAM_STEREO_SIDE_BY_SIDE);
    Effect().SetInt32(PANTOR360CAM_SIDE_BY_SIDE_LAYOUT, PANTOR360CAM_SIDE_BY_SIDE_HORIZONTAL);
    Evaluate();
    SetSize(c.w, c.h);
    const Int32 events = hostrt::EventCount();

    // One yes is queued for the single question; TearDown fails if it stays unused.
    hostrt::QueueMessageBoxAnswers({GEMB_R::V_YES});
    EXPECT_TRUE(Press(c.button));

    const std::vector<hostrt::MessageBox> boxes = hostrt::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    char question[512];
    // The question takes the current width, height and aspect, then the new width, height and the
    // target ratio, in that order, so the resource string must take these six values.
    std::snprintf(question, sizeof question, Text(IDS_SET_RESOLUTION_QUESTION).c_str(), c.w, c.h, Float(c.w) / c.h,
                  c.newW, c.newH, c.target);
    EXPECT_EQ(boxes[0].text, question);
    EXPECT_EQ(boxes[0].flags, GEMB::YESNO | GEMB::ICONQUESTION);
    EXPECT_EQ(RenderWidth(), c.newW);
    EXPECT_EQ(RenderHeight(), c.newH);
    // Accepting the change raises exactly one event.
    EXPECT_EQ(hostrt::EventCount(), events + 1);
  }
}

TEST_F(TagAspectTest, ResolutionLeftAloneWhenAlreadySetOrDeclined)
{
  // A cross layout of 4:3 on 1600 x 1200 is right already; a 360 panorama on it is declined.
  Use(kMonoRows[4]);
  Evaluate();
  // 1600 / 1200 equals 4:3, so keep width finds nothing to change and shows only an OK box, with
  // no answer queued.
  SetSize(1600, 1200);
  EXPECT_TRUE(Press(PANTORTAG_SET_RES_KEEP_WIDTH));
  // A 2:1 panorama with the height kept would ask for 2400 x 1200, which is declined.
  Use(kMonoRows[0]);
  Evaluate();
  hostrt::QueueMessageBoxAnswers({GEMB_R::V_NO});
  EXPECT_TRUE(Press(PANTORTAG_SET_RES_KEEP_HEIGHT));

  const std::vector<hostrt::MessageBox> boxes = hostrt::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, Text(IDS_RESOLUTION_ALREADY_SET));
  EXPECT_EQ(boxes[0].flags, GEMB::OK);
  EXPECT_EQ(boxes[1].flags, GEMB::YESNO | GEMB::ICONQUESTION);
  // The record keeps the answer given, so the decline is seen to have reached the module.
  EXPECT_EQ(boxes[1].answer, GEMB_R::V_NO);
  EXPECT_EQ(RenderWidth(), 1600);
  EXPECT_EQ(RenderHeight(), 1200);
}

TEST_F(TagAspectTest, UnusableRatioWritesNoSize)
{
  struct Case
  {
    const char* name;
    Int32 projection;
    Float hfov, latMin, latMax;
  };
  // Latitude limits that meet give an infinite ratio, with no horizontal range not a number; an unknown
  // projection gives 0. A panorama of all longitudes over a sliver of latitude (ratio 62832) gives a width
  // beyond what the host renders, or a height below one pixel.
  const Case cases[] = {
    {"a ratio too wide for a render size", PANTORTAG_PROJECTION_PANORAMA, PI2, 0.0, 1.0e-4},
    {"limits meet at the north pole", PANTORTAG_PROJECTION_PANORAMA, PI, PI05, PI05},
    {"limits meet at the south pole", PANTORTAG_PROJECTION_PANORAMA, PI, -PI05, -PI05},
    {"no range at all", PANTORTAG_PROJECTION_PANORAMA, 0.0, 0.0, 0.0},
    {"unknown projection", kUnknown, PI, -PI05, PI05},
  };
  // Each case runs with both buttons, and each run must show the one OK box with the no-aspect
  // text and leave 1920 x 1080 as it was.
  for (const Case& c : cases)
    for (Int32 button : {PANTORTAG_SET_RES_KEEP_WIDTH, PANTORTAG_SET_RES_KEEP_HEIGHT})
    {
      SCOPED_TRACE(std::string(c.name) + (button == PANTORTAG_SET_RES_KEEP_WIDTH ? ", keep width" : ", keep height"));
      hostrt::ClearMessageBoxes();
      Tag().SetInt32(PANTORTAG_PROJECTION, c.projection);
      // Custom is on so the field-of-view and latitude values of the case take effect.
      Tag().SetBool(PANTORTAG_PANORAMA_CUSTOM, true);
      Tag().SetFloat(PANTORTAG_PANORAMA_HFOV, c.hfov);
      Tag().SetFloat(PANTORTAG_PANORAMA_LAT_MIN, c.latMin);
      Tag().SetFloat(PANTORTAG_PANORAMA_LAT_MAX, c.latMax);
      Evaluate();
      SetSize(1920, 1080);

      EXPECT_TRUE(Press(button));
      const std::vector<hostrt::MessageBox> boxes = hostrt::MessageBoxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, Text(IDS_RESOLUTION_NO_ASPECT));
      EXPECT_EQ(boxes[0].flags, GEMB::OK);
      EXPECT_EQ(RenderWidth(), 1920);
      EXPECT_EQ(RenderHeight(), 1080);
    }
}

TEST_F(TagAspectTest, RenderSettingsButtonsOpenTheRenderSettings)
{
  // Counted from the current length so commands issued before the presses do not count.
  const size_t before = hostrt::CalledCommands().size();
  for (Int32 button :
       {PANTORTAG_FISHEYE_RENDER_SETTINGS, PANTORTAG_CUBEMAP_RENDER_SETTINGS, PANTORTAG_STEREO_RENDER_SETTINGS})
    EXPECT_TRUE(Press(button));
  const std::vector<Int32> called = hostrt::CalledCommands();
  // Each of the three buttons issues exactly one command, and each is the render-settings command.
  ASSERT_EQ(called.size(), before + 3);
  for (size_t i = before; i < called.size(); ++i)
    EXPECT_EQ(called[i], IDM_RENDERSETTINGS);
}

// A translated question is used only when its placeholders take what the question passes (int, int, double,
// int, int, double); any other gives way to the built-in question, with a console line, and never reaches
// printf.
TEST(TranslatedQuestion, OtherPlaceholdersGiveWayToTheBuiltInText)
{
  namespace fs = std::filesystem;
  const fs::path built = fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23";
  // The directory name carries the process id so concurrent runs do not share it; leftovers are
  // removed first.
  const fs::path dir = fs::temp_directory_path() / ("pantor-question-" + std::to_string(::getpid()));
  const fs::path copy = dir / "pantor360camr23";
  fs::remove_all(dir);
  fs::create_directories(copy);
  // The module is run from a copy so the rewritten string table leaves the built resources
  // untouched.
  fs::copy_file(built / "pantor360camr23.so", copy / "pantor360camr23.so");
  fs::copy(built / "res", copy / "res", fs::copy_options::recursive);
  std::ifstream in(built / "res" / "strings.json");
  nlohmann::json table = nlohmann::json::parse(in);

  // The built-in question as the Cylindrical example scene prints it before its target part; rows
  // that fall back must show this start.
  const std::string builtIn = "question: Set render resolution from 2048 x 326 (aspect 6.2822) to ";
  const struct
  {
    const char* text;
    std::string question;  // how the question starts
  } rows[] = {
    {"Aufl\u00f6sung %d x %d (%.2f) auf %d x %d (%.2f) setzen?", "question: Aufl\u00f6sung 2048 x 326 (6.28) auf "},
    {"From %d x %d (%.4f) to %d x %d (%.4f) in %s?", builtIn},  // one placeholder more than passed
    {"From %d x %d (%d) to %d x %d (%.4f)?", builtIn},        // an int where a double is passed
    {"From %f x %d?", builtIn},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.text);
    table["strings"][std::to_string(IDS_SET_RESOLUTION_QUESTION)] = row.text;
    // The whole table is written back with only the question changed, then the host loads it from
    // the copy.
    std::ofstream(copy / "res" / "strings.json") << table.dump();
    // The host opens the example scene, presses keep height and answers no, so the render size is
    // left unchanged and only the printed question matters.
    const HostRun r = RunPantorhost("scene " + (built / "Examples" / "Cylindrical.json").string() + " --plugins " +
                                      copy.string() + " --press " + Param("tag", PANTORTAG_SET_RES_KEEP_HEIGHT) +
                                      " --answer no",
                                    (dir / "err.txt").string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(row.question), std::string::npos) << r.out;
    // A row falls back exactly when its expected start is the built-in one, and only then must the
    // error output hold the placeholder complaint.
    const bool fellBack = row.question == builtIn;
    EXPECT_EQ(r.err.find("String " + std::to_string(IDS_SET_RESOLUTION_QUESTION) + " does not take") !=
                std::string::npos,
              fellBack)
      << r.err;
  }
  fs::remove_all(dir);
}
}  // namespace
