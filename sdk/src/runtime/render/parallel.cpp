// The render's worker threads on oneTBB.
#include "parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "host_render.h"

namespace hostrt
{
namespace
{
std::mutex g_schedulerMutex;
std::unique_ptr<tbb::task_scheduler_handle> g_scheduler;
}  // namespace

void ParallelRanges(Int32 count, Int32 threads, void (*body)(void* context, Int32 begin, Int32 end), void* context)
{
  auto run = [&] {
    tbb::parallel_for(tbb::blocked_range<Int32>(0, count, 1),
                      [&](const tbb::blocked_range<Int32>& r) { body(context, r.begin(), r.end()); });
  };
  // More threads than cores only share the cores.
  const Int32 cores = Int32(std::max(1u, std::thread::hardware_concurrency()));
  if (threads > 0)
  {
    tbb::task_arena arena(std::min(threads, cores));
    arena.execute(run);
  }
  else
  {
    run();
  }
}

void AttachRenderThreads()
{
  std::lock_guard<std::mutex> lock(g_schedulerMutex);
  if (!g_scheduler)
    g_scheduler = std::make_unique<tbb::task_scheduler_handle>(tbb::attach{});
}

void FinishRenderThreads()
{
  std::lock_guard<std::mutex> lock(g_schedulerMutex);
  if (!g_scheduler)
    return;
  // Waits until every worker thread has ended; false (nothing to wait for) is as good.
  (void)tbb::finalize(*g_scheduler, std::nothrow);
  g_scheduler.reset();
}
}  // namespace hostrt
