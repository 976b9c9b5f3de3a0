// Host-side control of the allocator.
#pragma once

#include "c4d_basictypes.h"

namespace hostrt
{
// The next count host allocations answer null.
void FailNextAllocations(Int32 count);
}
