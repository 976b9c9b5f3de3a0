// Host-side control of the allocator.
#pragma once

#include "c4d_basictypes.h"

namespace hostrt
{
// The next count host allocations answer null, once the after allocations before them have been served.
void FailNextAllocations(Int32 count, Int32 after = 0);
}
