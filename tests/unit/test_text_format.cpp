/*
 * Checks the plugin's text helpers: console logging behind a fixed prefix with a length cut,
 * overlay texts for frame numbers, dates and timecodes, float-to-int truncation, line splitting,
 * string copying, unbounded printf-style formatting, and the check that a format string fits a
 * list of argument kinds. Most cases are tables of input and expected output, walked by a loop
 * that streams the input when a check fails. The console tests silence echo and clear the
 * collected lines first, so ConsoleLines holds only that test's output.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "c4d_basetime.h"
#include "c4d_string.h"
#include "host_console.h"
#include "pantor_log.h"
#include "text_format.h"
#include "truncation.h"

namespace
{
// Every printed line starts with these 18 characters, and they count toward the length cut.
const std::string kPrefix = "--- Pantor360Cam: ";

// ---------------------------------------------------------------------------------------------
// PluginLog

// Collects the console's lines without echoing them to the test output.
class PluginLogTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // Echo goes off before the clear, so nothing from this test reaches the test output while
    // lines are still collected.
    hostrt::SetConsoleEcho(false);
    hostrt::ClearConsole();
  }
  // Echo is turned back on so later tests print to the console again.
  void TearDown() override { hostrt::SetConsoleEcho(true); }
};

TEST_F(PluginLogTest, PrintsOneLineBehindThePrefix)
{
  PluginLog("Merge error: out of memory!");
  // Only three lines are expected, so this call must add nothing to the console.
  DebugLog("trace %d", 1);  // the debug trace never prints
  PluginLog("Error loading example [%s]", "Dome.c4d");
  PluginLog("Merge error: channel [%d] size differ [%d/%d]", 1, 640, 480);

  const std::vector<std::string> expected = {
    kPrefix + "Merge error: out of memory!",
    kPrefix + "Error loading example [Dome.c4d]",
    kPrefix + "Merge error: channel [1] size differ [640/480]",
  };
  EXPECT_EQ(hostrt::ConsoleLines(), expected);
}

// The 18-character prefix plus 2000 characters are cut to 1023, which leaves 1005 of the x
// characters.
TEST_F(PluginLogTest, CutsLongTextAt1023Characters)
{
  const std::string longText(2000, 'x');
  PluginLog("%s", longText.c_str());

  const std::vector<std::string> lines = hostrt::ConsoleLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_EQ(lines[0], (kPrefix + longText).substr(0, 1023));
}

// ---------------------------------------------------------------------------------------------
// Overlay texts

TEST(FormatFrameNumber, ZeroFillsToSixInFrontOfTheSign)
{
  // The width of six counts the minus sign, so -5 becomes "0000-5". Values wider than six
  // characters, such as 1234567 or INT32_MIN, are written whole.
  const struct { Int32 n; const char* text; } rows[] = {
    {0, "000000"},       {42, "000042"},          {-5, "0000-5"},
    {999999, "999999"},  {1234567, "1234567"},    {-123456, "-123456"},
    {INT32_MIN, "-2147483648"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(FormatFrameNumber(row.n), row.text) << row.n;
}

TEST(FormatDateTime, WritesDayMonthYearAndTime)
{
  // std::tm counts years from 1900 and months from 0, so 121 and 2 give March 2021.
  std::tm t{};
  t.tm_mday = 5;
  t.tm_mon = 2;  // March
  t.tm_year = 121;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 2;
  EXPECT_EQ(FormatDateTime(t), "05/03/2021 09:07:02");

  t = {};
  t.tm_mday = 31;
  t.tm_mon = 11;
  // A three-digit year is zero-filled to four digits.
  t.tm_year = 999 - 1900;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 59;
  EXPECT_EQ(FormatDateTime(t), "31/12/0999 23:59:59");
}

TEST(FormatDateTime, UsesTheCurrentLocalTime)
{
  // The clock may tick between the readings: the text must match one of them.
  const auto formatAt = [](std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return FormatDateTime(local);
  };
  // Reading the clock before and after brackets the call, so a second boundary in between cannot
  // fail the test.
  const std::time_t before = std::time(nullptr);
  const std::string text = FormatDateTime();
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(text == formatAt(before) || text == formatAt(after)) << text;
}

TEST(FormatTimecode, WritesMinutesSecondsAndFrameWithinTheSecond)
{
  // Time is num/den seconds. For 151/2 = 75.5 s this gives minute 1, second 15, and frame 0.5 x 25
  // = 12.5, truncated to 12. For 5/4 s at 24 fps it gives second 1 and frame 6, which is 30 frames
  // less the 24 of the first second.
  const struct { Float num, den, fps; const char* text; } rows[] = {
    {0.0, 1.0, 25.0, "000:00.00"},
    {151.0, 2.0, 25.0, "001:15.12"},    // 75.5 s
    {59.99, 1.0, 25.0, "000:59.24"},
    {3600.0, 1.0, 30.0, "060:00.00"},
    {6000.0, 1.0, 24.0, "100:00.00"},   // wider minutes are written in full
    {10.0, 1.0, 29.97, "000:10.00"},    // frame 299 less 299.7 truncates toward zero, not down
    {5.0, 4.0, 24.0, "000:01.06"},      // frame floor(120) / floor(4) = 30
  };
  for (const auto& row : rows)
    EXPECT_EQ(FormatTimecode(BaseTime(row.num, row.den), row.fps), row.text) << row.num << "/" << row.den;
}

TEST(FormatTimecode, ZeroDenominatorCountsAsZeroSeconds)
{
  // The frame field carries no meaning then, but the text is still made.
  const std::string text = FormatTimecode(BaseTime(10.0, 0.0), 25.0);
  // Only the minutes and seconds are compared, because the frame field is left unchecked.
  EXPECT_EQ(text.substr(0, 7), "000:00.") << text;
}

TEST(TruncateToInt32, TruncatesTowardZeroAndAnswersOutsideForWhatAnIntCannotHold)
{
  const Float inf = std::numeric_limits<Float>::infinity();
  // The second argument of TruncateToInt32 is returned for infinities, NaN and anything whose
  // truncation leaves the Int32 range. 2147483647.9 still truncates to INT_MAX, but 2147483648.0
  // falls outside.
  const struct { Float x; Int32 truncated; } rows[] = {
    {2.9, 2},
    {-2.9, -2},
    {-0.5, 0},
    {2147483647.9, INT_MAX},
    {-2147483648.9, INT_MIN},
    {2147483648.0, -7},
    {-2147483649.0, -7},
    {inf, -7},
    {-inf, -7},
    {std::numeric_limits<Float>::quiet_NaN(), -7},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TruncateToInt32(row.x, -7), row.truncated) << row.x;
  // Without a second argument, the fallback is INT_MIN.
  EXPECT_EQ(TruncateToInt32(std::numeric_limits<Float>::quiet_NaN()), INT_MIN);
}

// ---------------------------------------------------------------------------------------------
// SplitLines and StringToStd

TEST(SplitLines, SplitsAtEveryLineFeedOnly)
{
  // N line feeds always give N+1 parts, so empty text is one empty line and "\r" stays on its
  // line.
  const struct { const char* text; std::vector<std::string> lines; } rows[] = {
    {"a\nb", {"a", "b"}},
    {"a\n", {"a", ""}},
    {"", {""}},
    {"\n\n", {"", "", ""}},
    {"a\r\nb", {"a\r", "b"}},
    {"TITLE\nDirected by\nProduced by\nMusic by\nLicence",
     {"TITLE", "Directed by", "Produced by", "Music by", "Licence"}},
  };
  for (const auto& row : rows)
  {
    std::vector<std::string> got;
    for (const String& line : SplitLines(String(row.text)))
      got.push_back(line.GetStd());
    EXPECT_EQ(got, row.lines) << '"' << row.text << '"';
  }
}

TEST(StringToStd, CopiesTheBytes)
{
  EXPECT_EQ(StringToStd(String("Examples/Dome scene.c4d")), "Examples/Dome scene.c4d");
  // Bytes above 127 come back unchanged.
  EXPECT_EQ(StringToStd(String("Gr\xC3\xBC\xC3\x9F" "e")), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(StringToStd(String()), "");
}
TEST(FormatText, HoldsTextOfAnyLength)
{
  // A translated question may be longer than any fixed buffer; the text comes out whole.
  const std::string word(3000, 'x');
  // The 3000-character word goes past any fixed buffer, and the whole text must still come back.
  const std::string text = FormatText("%s %d x %d (%.4f)", word.c_str(), 1920, 1080, 16.0 / 9.0);
  EXPECT_EQ(text, word + " 1920 x 1080 (1.7778)");
  EXPECT_EQ(FormatText("%s", ""), "");
}

TEST(FormatTakes, AcceptsOnlyConversionsOfTheArgumentsInTheirOrder)
{
  // The kinds are given in the order the arguments will be passed. A format fits only when its
  // conversions match them one for one.
  constexpr FormatArgument kInt = FormatArgument::Integer, kDouble = FormatArgument::Double;
  const struct
  {
    const char* format;
    bool takes;  // int, int, double, int, int, double
  } rows[] = {
    {"Set render resolution from %d x %d (aspect %.4f) to %d x %d (aspect %.4f)?", true},
    {"%i%%%5i %-+ #0'12.3lf %x %X %.2e", true},
    {"%d %d %f %d %d %f %s", false},  // one more placeholder than arguments
    {"%d %d %f %d %d", false},        // one fewer
    {"%d %d %d %d %d %f", false},     // an int where a double is passed
    {"%d %d %f %d %d %Lf", false},    // a long double
    {"%ld %d %f %d %d %f", false},    // a long
    {"%*d %d %f %d %d %f", false},    // a width that takes an argument
    {"%2$d %1$d %f %d %d %f", false}, // numbered arguments
    {"%d %d %f %d %d %f %n", false},
    {"%d %d %f %d %d %f %", false},   // a lone '%' at the end
    {"", false},
  };
  // Each format is checked against int, int, double, int, int, double.
  for (const auto& row : rows)
    EXPECT_EQ(FormatTakes(row.format, {kInt, kInt, kDouble, kInt, kInt, kDouble}), row.takes) << row.format;
  // "%%" writes a literal percent sign and takes no argument, so it fits an empty list.
  EXPECT_TRUE(FormatTakes("no placeholders, 100%% sure", {}));
  // A null format never fits, not even an empty list.
  EXPECT_FALSE(FormatTakes(nullptr, {}));
}
}  // namespace
