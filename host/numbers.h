// Numbers written on the command line.
#pragma once

#include <string>

namespace pantorhost
{
// The whole text as one whole number; false for anything else.
bool ParseInt(const std::string& s, long long* out);
// The whole text as one finite number; false for anything else.
bool ParseFloat(const std::string& s, double* out);
}  // namespace pantorhost
