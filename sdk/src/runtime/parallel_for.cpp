// GeParallelFor: the host's worker threads for a plug-in's loop, on the render's thread scheduler.
#include <atomic>
#include <thread>

#include "c4d_parallel.h"
#include "host_threads.h"
#include "render/parallel.h"

namespace
{
// The thread count set on this thread by the innermost WorkerThreadScope; 0: all cores.
thread_local Int32 t_workerThreads = 0;

// Hand-over tokens between the calling thread and the worker threads. The scheduler hands the work over inside
// oneTBB, which a ThreadSanitizer build does not see (render/parallel.h); the release on the caller's side and
// the acquire before each body, and the same back, are the order it can see.
std::atomic<Int32> g_handOver{0};
std::atomic<Int32> g_handBack{0};

// The plug-in's body and context, reached through the hand-over.
struct Loop
{
  void (*body)(void* context, Int32 begin, Int32 end);
  void* context;
};

void LoopEntry(void* loop, Int32 begin, Int32 end)
{
  (void)g_handOver.load(std::memory_order_acquire);
  const auto* l = static_cast<const Loop*>(loop);
  l->body(l->context, begin, end);
  g_handBack.fetch_add(1, std::memory_order_release);
}
}  // namespace

namespace hostrt
{
WorkerThreadScope::WorkerThreadScope(Int32 threads) : _previous(t_workerThreads)
{
  t_workerThreads = threads > 0 ? threads : 0;
}

WorkerThreadScope::~WorkerThreadScope()
{
  t_workerThreads = _previous;
}
}  // namespace hostrt

Int32 GeGetCurrentThreadCount()
{
  if (t_workerThreads > 0)
    return t_workerThreads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? Int32(cores) : 1;
}

void GeParallelFor(Int32 count, void (*body)(void* context, Int32 begin, Int32 end), void* context)
{
  if (count <= 0 || !body)
    return;
  // One thread, or one piece of work: no hand-over
  if (count == 1 || GeGetCurrentThreadCount() == 1)
  {
    body(context, 0, count);
    return;
  }
  Loop loop{body, context};
  g_handOver.store(-1, std::memory_order_release);
  hostrt::ParallelRanges(count, t_workerThreads, &LoopEntry, &loop);
  (void)g_handBack.load(std::memory_order_acquire);
}
