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
// "WxH": two whole numbers from 1 to 65536; false for anything else.
bool ParseImageSize(const std::string& s, Int32* w, Int32* h);
}  // namespace pantorhost
