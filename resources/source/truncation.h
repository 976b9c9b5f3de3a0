// Float to integer conversion, truncating toward zero and defined for every input.
#pragma once

#include <limits>

#include "c4d_basictypes.h"

// x truncated toward zero; outside for a value that is not a number or lies beyond the Int32 range. The default,
// INT32_MIN, is what the processor's own conversion gives for such a value.
inline Int32 TruncateToInt32(Float x, Int32 outside = std::numeric_limits<Int32>::min())
{
  constexpr Float lowest = Float(std::numeric_limits<Int32>::min()) - 1.0;
  constexpr Float highest = Float(std::numeric_limits<Int32>::max()) + 1.0;
  if (!(x > lowest && x < highest))
    return outside;
  return Int32(x);
}
