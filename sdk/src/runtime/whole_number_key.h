// Keys of the host's JSON files that stand for IDs (container entries, choices, string numbers): the whole
// text as one decimal whole number within Int32's range, a minus sign allowed, nothing else.
#pragma once

#include <charconv>
#include <string>

#include "c4d_basictypes.h"

namespace hostrt
{
inline bool ParseWholeNumberKey(const std::string& key, Int32* value)
{
  Int32 v = 0;
  const char* end = key.data() + key.size();
  const auto [ptr, ec] = std::from_chars(key.data(), end, v);
  if (key.empty() || ec != std::errc() || ptr != end)
    return false;
  *value = v;
  return true;
}
}  // namespace hostrt
