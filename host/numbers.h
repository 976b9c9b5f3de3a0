// Numbers written on the command line.
#pragma once

#include <string>

#include "c4d_basetime.h"
#include "c4d_basictypes.h"

namespace pantorhost
{
// The whole text as one whole number; false for anything else.
bool ParseInt(const std::string& s, long long* out);
// The whole text as one finite number; false for anything else.
bool ParseFloat(const std::string& s, double* out);
// "N/D": a time of N/D seconds, two finite numbers with D above 0 (as a scene file's {"time": [N, D]});
// false for anything else.
bool ParseTime(const std::string& s, BaseTime* out);
// An input as a reason echoes it: a long one (a number of 300 digits) cut to its start, with its length.
std::string Shown(const std::string& input);
// A message that may echo inputs (the command-line parser's) with every run of more than 40 digits cut so.
std::string ShownNumbers(const std::string& message);
// "WxH": two whole numbers from 1 to the largest side of a picture the host makes; false for anything else.
bool ParseImageSize(const std::string& s, Int32* w, Int32* h);
}  // namespace pantorhost
