// Texts of the frame overlays, line splitting and host-string conversion.
#pragma once

#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "c4d_basetime.h"
#include "c4d_string.h"

// Frame number n as at least six characters, zero-filled on the left ("000042"; -5 gives "0000-5"). Wider than
// a frame's Int32 so that a count of frames between two far-apart frames is written whole.
std::string FormatFrameNumber(Int64 n);

// The current local date and time as "DD/MM/YYYY HH:MM:SS".
std::string FormatDateTime();
// A broken-down calendar time as "DD/MM/YYYY HH:MM:SS".
std::string FormatDateTime(const std::tm& local);

// Time t at fps frames per second as "MMM:SS.FF": minutes, seconds, frame within the second.
std::string FormatTimecode(const BaseTime& t, Float fps);

// The pieces of s between line feeds, empty ones included; s without a line feed is one piece.
std::vector<String> SplitLines(const String& s);

// printf-style formatting into a string as long as the text needs: nothing is cut, nothing overruns.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What one printf conversion consumes.
enum class FormatArgument
{
  Integer,  // d i o u x X c: an int
  Double,   // f F e E g G a A, also with the length l
};

// True when the conversions of format take exactly the given arguments, in their order: each with optional
// flags (- + blank # 0 '), a width and a precision written as digits; "%%" takes nothing. Anything else (%s,
// %n, %p, a width or precision of "*", numbered arguments, other length modifiers, a lone '%' at the end)
// makes it false. A format that comes from a resource is checked so before it reaches printf.
bool FormatTakes(const char* format, std::initializer_list<FormatArgument> arguments);

// s as an 8-bit standard string in the host's XBIT encoding; empty when the host makes no copy.
std::string StringToStd(const String& s);
