// The render's worker threads on oneTBB.
#include "parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace hostrt
{
void ParallelRanges(Int32 count, Int32 threads, void (*body)(void* context, Int32 begin, Int32 end), void* context)
{
  auto run = [&] {
    tbb::parallel_for(tbb::blocked_range<Int32>(0, count, 1),
                      [&](const tbb::blocked_range<Int32>& r) { body(context, r.begin(), r.end()); });
  };
  if (threads > 0)
  {
    tbb::task_arena arena(threads);
    arena.execute(run);
  }
  else
  {
    run();
  }
}
}  // namespace hostrt
