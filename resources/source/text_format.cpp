#include "text_format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "c4d_memory.h"
#include "truncation.h"

namespace
{
// Decimal text of n, right-aligned in a field of the given width and filled with '0'.
// The fill goes in front of a minus sign; a longer number is written in full.
std::string ZeroFilled(Int64 n, std::size_t width)
{
  std::string digits = std::to_string(n);
  if (digits.size() < width)
    digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string FormatFrameNumber(Int64 n)
{
  return ZeroFilled(n, 6);
}

std::string FormatDateTime(const std::tm& local)
{
  return ZeroFilled(local.tm_mday, 2) + "/" + ZeroFilled(local.tm_mon + 1, 2) + "/" +
         ZeroFilled(Int64(local.tm_year) + 1900, 4) + " " + ZeroFilled(local.tm_hour, 2) + ":" +
         ZeroFilled(local.tm_min, 2) + ":" + ZeroFilled(local.tm_sec, 2);
}

std::string FormatDateTime()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FormatDateTime(local);
}

std::string FormatTimecode(const BaseTime& t, Float fps)
{
  const Float num = t.GetNumerator();
  const Float den = t.GetDenominator();

  // Whole seconds, split into minutes and the second within the minute.
  const Float seconds = den != 0.0 ? num / den : 0.0;
  const Int32 s = TruncateToInt32(seconds);
  const Int32 minutes = s / 60;
  const Int32 rest = s - 60 * minutes;

  // Frame number of t, then the frame within the current second.
  const Int32 frame = TruncateToInt32(std::floor(num * fps) / std::floor(den));
  const Int32 frames = TruncateToInt32(Float(frame) - Float(s) * fps);

  return ZeroFilled(minutes, 3) + ":" + ZeroFilled(rest, 2) + "." + ZeroFilled(frames, 2);
}

std::vector<String> SplitLines(const String& s)
{
  std::vector<String> lines;
  Int start = 0;
  for (;;)
  {
    const Int lf = s.FindFirst('\n', start);
    if (lf < 0)
    {
      lines.push_back(s.SubStr(start, s.GetLength() - start));
      return lines;
    }
    lines.push_back(s.SubStr(start, lf - start));
    start = lf + 1;
  }
}

std::string StringToStd(const String& s)
{
  Char* copy = s.GetCStringCopy(STRINGENCODING::XBIT);
  if (!copy)
    return {};
  std::string result(copy);
  DeleteMem(copy);
  return result;
}

bool FormatTakes(const char* format, std::initializer_list<FormatArgument> arguments)
{
  if (!format)
    return false;
  const FormatArgument* next = arguments.begin();
  for (const char* p = format; *p; ++p)
  {
    if (*p != '%')
      continue;
    ++p;
    if (*p == '%')
      continue;
    while (*p && std::strchr("-+ #0'", *p))
      ++p;
    while (*p >= '0' && *p <= '9')
      ++p;
    if (*p == '.')
      for (++p; *p >= '0' && *p <= '9';)
        ++p;
    // A '$' after the digits would number the argument; it is no conversion letter and fails below.
    const bool longModifier = *p == 'l';
    if (longModifier)
      ++p;
    FormatArgument takes;
    if (*p && std::strchr("diouxXc", *p) && !longModifier)
      takes = FormatArgument::Integer;
    else if (*p && std::strchr("fFeEgGaA", *p))
      takes = FormatArgument::Double;
    else
      return false;
    if (next == arguments.end() || *next != takes)
      return false;
    ++next;
  }
  return next == arguments.end();
}

std::string FormatText(const char* format, ...)
{
  // The first pass measures the text, the second writes it into a string of that size.
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0)
  {
    text.resize(size_t(length));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}
