// GeParallelFor: the host's worker threads for a plug-in's loop, on the render's thread scheduler.
#include <thread>

#include "c4d_parallel.h"
#include "host_threads.h"
#include "render/parallel.h"

namespace
{
// The thread count set on this thread by the innermost WorkerThreadScope; 0: all cores.
thread_local Int32 t_workerThreads = 0;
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
  hostrt::ParallelRanges(count, t_workerThreads, body, context);
}
