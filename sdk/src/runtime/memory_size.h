// Sizes of memory as the host's refusals name them.
#pragma once

#include <string>

namespace hostrt
{
// The machine's physical memory in bytes; 0 when the system does not say.
unsigned long long MachineMemory();
// Bytes as "1.5 GB" (bytes, KB, MB, GB, TB, PB, EB in steps of 1024).
std::string ByteText(long double bytes);
}  // namespace hostrt
