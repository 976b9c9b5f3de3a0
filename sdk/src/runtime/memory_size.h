// Sizes of memory as the host's refusals name them.
#pragma once

#include <string>

namespace hostrt
{
// The memory the machine has available now (MemAvailable: free, and caches it can drop) in bytes; its physical
// memory where the system does not say that; 0 when it says neither.
unsigned long long MachineMemory();
// Bytes as "1.5 GB" (bytes, KB, MB, GB, TB, PB, EB in steps of 1024).
std::string ByteText(long double bytes);
}  // namespace hostrt
