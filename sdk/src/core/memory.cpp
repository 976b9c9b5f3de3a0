// The host allocator. Tests can make the next allocations fail to reach out-of-memory paths.
#include <atomic>
#include <cstdlib>

#include "c4d_memory.h"
#include "host_memory.h"

namespace
{
std::atomic<Int32> g_passCount{0};  // allocations still served before the failures
std::atomic<Int32> g_failCount{0};

// Takes one from counter when it is above zero; false when it was zero.
bool TakeOne(std::atomic<Int32>& counter)
{
  Int32 pending = counter.load();
  while (pending > 0)
    if (counter.compare_exchange_weak(pending, pending - 1))
      return true;
  return false;
}
}  // namespace

void* NewMemClear(Int size)
{
  if (!TakeOne(g_passCount) && TakeOne(g_failCount))
    return nullptr;
  return std::calloc(1, size_t(size > 0 ? size : 1));
}

void DeleteMem(void* p)
{
  std::free(p);
}

namespace hostrt
{
void FailNextAllocations(Int32 count, Int32 after)
{
  g_failCount.store(0);
  g_passCount.store(after);
  g_failCount.store(count);
}
}  // namespace hostrt
