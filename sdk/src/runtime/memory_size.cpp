// Sizes of memory as the host's refusals name them.
#include "memory_size.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace hostrt
{
unsigned long long MachineMemory()
{
  // What the kernel says a new allocation can have now without swapping: free memory and the caches it can drop.
  if (std::FILE* info = std::fopen("/proc/meminfo", "re"))
  {
    char line[256];
    unsigned long long kb = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, info))
      found = std::strncmp(line, "MemAvailable:", 13) == 0 && std::sscanf(line + 13, "%llu", &kb) == 1;
    std::fclose(info);
    if (found)
      return kb * 1024;
  }
  // A system that does not say: its physical memory.
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? (unsigned long long)pages * (unsigned long long)pageSize : 0;
}

std::string ByteText(long double bytes)
{
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
  int unit = 0;
  while (bytes >= 1024.0L && unit < 6)
  {
    bytes /= 1024.0L;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0Lf %s" : "%.1Lf %s", bytes, units[unit]);
  return text;
}
}  // namespace hostrt
