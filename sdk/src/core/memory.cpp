// The host allocator. Tests can make the next allocations fail to reach out-of-memory paths.
#include <atomic>
#include <cstdlib>

#include "c4d_memory.h"
#include "host_memory.h"

namespace
{
std::atomic<Int32> g_failCount{0};
}

void* NewMemClear(Int size)
{
  Int32 pending = g_failCount.load();
  while (pending > 0)
  {
    if (g_failCount.compare_exchange_weak(pending, pending - 1))
      return nullptr;
  }
  return std::calloc(1, size_t(size > 0 ? size : 1));
}

void DeleteMem(void* p)
{
  std::free(p);
}

namespace hostrt
{
void FailNextAllocations(Int32 count)
{
  g_failCount.store(count);
}
}  // namespace hostrt
